// The navigator panel, the search panel and their buttons.
#include "DBGridEhToolCtrls.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/winapi/Messages.h"
#include "platform/winapi/WinUser.h"

#include <algorithm>

// The placeholder shown in the empty search editor and the hints of the search buttons.
const QString SSearchPanelEditorEmptyTextEh = QStringLiteral("Поиск...");
const QString SSearchPanelApplyFilterHintEh = QStringLiteral("Показать все записи, которые содержат текст");
const QString SSearchPanelFindNextHintEh = QStringLiteral("Искать следующее совпадение");
const QString SSearchPanelFindPrevHintEh = QStringLiteral("Искать предыдущее совпадение");
const QString SSearchPanelOptionsHintEh = QStringLiteral("Показать опции поиска");
const QString SSearchPanelCancelFilterHintEh = QStringLiteral("Отменить фильтр и очистить строку поиска");

QString NavigatorDefaultHintEh(TNavigateBtnEh Button)
{
    // One default hint per navigator button, in the order of the button values 0 to 9.
    static const char* const hints[] = {
        "Первая запись",        "Предыдущая запись",    "Следующая запись",           "Последняя запись",
        "Вставить запись",      "Удалить запись",       "Редактировать запись",       "Подтвердить редактирование",
        "Отменить редактирование", "Обновить данные"};
    // The value of Button picks the hint by position.
    return QString::fromUtf8(hints[int(Button)]);
}

namespace {

// Captions of the selection totals, in the order in which UpdateSelectionInfo asks for the
// aggregates.
const QString SSelSumEh = QStringLiteral("Sum");
const QString SSelCountEh = QStringLiteral("Count");
const QString SSelAvgEh = QStringLiteral("Average");
const QString SSelMinEh = QStringLiteral("Min");
const QString SSelMaxEh = QStringLiteral("Max");

// Each picture's background is filled with this colour, and AddMasked makes that colour
// transparent.
constexpr TColor MaskColorEh = TColor(0xFF00FF);

// The pictures: arrows to the first, prior, next and last record, plus, minus, a pen, a tick, a
// cross, a refresh arrow; then cancel, next, previous, options and apply-filter.
void DrawNavPicture(TCanvas* C, int Index, TColor Ink)
{
    C->Brush()->SetColor(Ink);
    C->Pen()->SetColor(Ink);
    // Polygons are filled with the brush and outlined with the pen, both in the ink colour.
    // Coordinates stay within 0 to 9, so on a 12-pixel list the picture sits in the top-left
    // corner.
    auto tri = [&](std::vector<TPoint> P) { C->Polygon(P); };
    auto bar = [&](int L, int T, int R, int B) { C->FillRect(TRect(L, T, R, B)); };
    switch (Index) {
    case 0: bar(1, 1, 3, 9); tri({{8, 1}, {8, 8}, {4, 5}}); break;
    case 1: tri({{7, 1}, {7, 8}, {3, 5}}); break;
    case 2: tri({{2, 1}, {2, 8}, {6, 5}}); break;
    case 3: bar(7, 1, 9, 9); tri({{1, 1}, {1, 8}, {5, 5}}); break;
    case 4: bar(4, 1, 6, 9); bar(1, 4, 9, 6); break;
    case 5: bar(1, 4, 9, 6); break;
    case 6: tri({{1, 8}, {2, 6}, {7, 1}, {8, 2}, {3, 7}}); break;
    case 7: tri({{1, 5}, {3, 7}, {8, 2}, {9, 3}, {3, 9}, {0, 6}}); break;
    case 8:
    // Pictures 8 and 10 are the same cross.
    case 10: tri({{1, 2}, {2, 1}, {5, 4}, {8, 1}, {9, 2}, {6, 5}, {9, 8}, {8, 9}, {5, 6}, {2, 9}, {1, 8}, {4, 5}}); break;
    // The circle is an outline only. The brush is made solid again so the arrow head that follows
    // is filled.
    case 9: C->Brush()->SetStyle(bsClear); C->Ellipse(TRect(1, 1, 9, 9)); C->Brush()->SetStyle(bsSolid);
        tri({{6, 0}, {9, 2}, {6, 4}}); break;
    case 11: tri({{1, 2}, {9, 2}, {5, 7}}); break;
    case 12: tri({{1, 7}, {9, 7}, {5, 2}}); break;
    case 13: bar(1, 2, 9, 3); bar(1, 5, 9, 6); bar(1, 8, 9, 9); break;
    case 14: tri({{0, 1}, {9, 1}, {6, 5}, {6, 9}, {3, 9}, {3, 5}}); break;
    default: break;
    }
}

TImageList* MakeNavImages(TComponent* Owner, int Size, TColor Ink)
{
    auto* list = Create<TImageList>(Owner);
    list->SetSize(Size, Size);
    // Fifteen pictures, 0 to 14. The navigator buttons use 0 to 9, the search buttons 10 to 13,
    // and the apply-filter face of the first search button uses 14.
    for (int i = 0; i < 15; ++i) {
        TBitmap bmp;
        bmp.SetSize(Size, Size);
        TCanvas* c = bmp.Canvas();
        c->Brush()->SetColor(MaskColorEh);
        c->FillRect(TRect(0, 0, Size, Size));
        DrawNavPicture(c, i, Ink);
        list->AddMasked(&bmp, MaskColorEh);
    }
    return list;
}

// The single shared resource holder, made on first use by DBGridEhRes.
TDBGridEhRes* gRes = nullptr;

bool DataSetEditingEh(TDataSet* DataSet)
{
    return DataSet->State() == dsEdit || DataSet->State() == dsInsert;
}

}  // namespace

// ============================================================================================
// TDBGridEhRes
// ============================================================================================

TDBGridEhRes::TDBGridEhRes(TComponent* AOwner) : TComponent(AOwner)
{
    // Enabled pictures are drawn in black and disabled ones in grey. The Bmp lists are drawn the
    // same way as the themed ones.
    IMList10 = MakeNavImages(this, 10, clBlack);
    IMList10D = MakeNavImages(this, 10, clGray);
    IMList10Bmp = MakeNavImages(this, 10, clBlack);
    IMList10DBmp = MakeNavImages(this, 10, clGray);
    IMList12 = MakeNavImages(this, 12, clBlack);
    IMList12_D = MakeNavImages(this, 12, clGray);
    PopupMenu1 = Create<TPopupMenu>(this);
    Copy1 = Create<TMenuItem>(PopupMenu1);
    Copy1->Caption = QStringLiteral("Copy");
    Copy1->OnClick = TNotifyEvent(this, &TDBGridEhRes::Copy1Click);
    PopupMenu1->Items()->Add(Copy1);
}

void TDBGridEhRes::Copy1Click(TObject* Sender)
{
    // The item copies its own hint, which SelectionInfoMouseUp sets to the clicked value just
    // before showing the menu.
    if (auto* item = dynamic_cast<TMenuItem*>(Sender))
        Clipboard()->SetAsText(item->Hint);
}

TDBGridEhRes* DBGridEhRes()
{
    // The holder is made on the first call, with no owner. When it is freed as the application
    // goes, the pointer is reset, so a later call builds a new one.
    if (!gRes) {
        gRes = Create<TDBGridEhRes>(nullptr);
        FreeWhenApplicationGoesEh([] {
            delete gRes;
            gRes = nullptr;
        });
    }
    return gRes;
}

// ============================================================================================
// TNavButtonEh
// ============================================================================================

DOV_PUBLISHED(TNavButtonEh) {}
DOV_PUBLISHED(TNavFindButtonEh) {}

TNavButtonEh::TNavButtonEh(TComponent* AOwner) : TSpeedButton(AOwner) { SetColor(clMenu); }

TNavButtonEh::~TNavButtonEh() = default;

void TNavButtonEh::SetImageIndex(int Value)
{
    if (Value == FImageIndex)
        return;
    FImageIndex = Value;
    Invalidate();
}

void TNavButtonEh::SetImages(TCustomImageList* Value)
{
    FImages = Value;
    Invalidate();
}

void TNavButtonEh::SetDisabledImages(TCustomImageList* Value)
{
    FDisabledImages = Value;
    Invalidate();
}

void TNavButtonEh::Paint()
{
    TCanvas* c = Canvas();
    const TRect r = ClientRect();
    if (OnPaint) {
        OnPaint(this, c, r);
        return;
    }
    TSpeedButton::Paint();
    // A disabled button falls back to the normal list when there is no disabled list.
    TCustomImageList* list = Enabled() ? FImages : (FDisabledImages ? FDisabledImages : FImages);
    if (list && FImageIndex >= 0 && FImageIndex < list->Count()) {
        // The picture is centred and moves one pixel right and down while pressed. Example: an
        // 18-pixel button with a 10-pixel list gives x 4, or 5 when pressed.
        int x = (r.Width() - list->Width()) / 2;
        int y = (r.Height() - list->Height()) / 2;
        if (FState == bsDown) {
            ++x;
            ++y;
        }
        // Right to left the picture is the mirror image, at the mirrored place.
        if (UseRightToLeftAlignment())
            list->DrawTurned(c, r.Width() - x - list->Width(), y, FImageIndex);
        else
            list->Draw(c, x, y, FImageIndex, true);
    }
    // ShowFocus is set by the navigator panel's WndProc for its focused button.
    if (ShowFocus) {
        TRect f = r;
        InflateRect(f, -3, -3);
        c->DrawFocusRect(f);
    }
}

void TNavButtonEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TSpeedButton::MouseDown(Button, Shift, X, Y);
    // Only buttons allowed a timer repeat (in the navigator, prior and next). The timer is made
    // once and owned by the button, and every press restarts it with a 400 ms first delay.
    if (Button == mbLeft && FAllowTimer && Enabled()) {
        if (!FRepeatTimer) {
            FRepeatTimer = Create<TTimer>(this);
            FRepeatTimer->SetOnTimer(TNotifyEvent(this, &TNavButtonEh::TimerExpired));
        }
        FRepeatTimer->SetEnabled(false);
        FRepeatTimer->SetInterval(400);
        FRepeatTimer->SetEnabled(true);
    }
}

void TNavButtonEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FRepeatTimer)
        FRepeatTimer->SetEnabled(false);
    TSpeedButton::MouseUp(Button, Shift, X, Y);
}

void TNavButtonEh::TimerExpired(TObject*)
{
    // After the first delay the timer fires every 100 ms until MouseUp stops it.
    FRepeatTimer->SetInterval(100);
    // Only while the button stays pressed: dragged off it, it comes up.
    if (FState == bsDown && Enabled()) {
        if (OnClick)
            OnClick(this);
    }
}

// ============================================================================================
// TNavFindEditEh
// ============================================================================================

DOV_PUBLISHED(TNavFindEditEh) {}

TNavFindEditEh::TNavFindEditEh(TComponent* AOwner) : TDBComboBoxEh(AOwner) {}

TDBGridSearchPanelControlEh* TNavFindEditEh::Panel() const
{
    // Null when the editor is not placed on a search panel, so the find keys do nothing then.
    return dynamic_cast<TDBGridSearchPanelControlEh*>(Parent());
}

TColor TNavFindEditEh::IdleColor() const
{
    const TWinControl* p = Parent();
    // The idle colour is the parent's colour, or the button face without a parent, blended with
    // the window colour.
    return BlendColors(p ? p->Color() : clBtnFace, clWindow, 170);
}

void TNavFindEditEh::UpdateModified()
{
    if (OnUpdateModified)
        OnUpdateModified(this);
}

int TNavFindEditEh::GetTextHeight()
{
    TTextMetric tm;
    GetTextMetrics(MeasureCanvasEh(Font())->Handle(), tm);
    // Example: a font with tmHeight 13 gives 18, or 16 at mini height. CalcAutoHeight then adds 7,
    // so the panel is 25 or 23 high.
    return tm.tmHeight + (FMiniHeight ? 0 : 2) + 3;
}

TRect TNavFindEditEh::GetEditRect()
{
    // The text area is inset 2 pixels at the sides, and 1 at the top and bottom unless at mini
    // height.
    TRect r = TDBComboBoxEh::GetEditRect();
    r.Left += 2;
    r.Right -= 2;
    if (!FMiniHeight) {
        r.Top += 1;
        r.Bottom -= 1;
    }
    return r;
}

void TNavFindEditEh::AddToHistory(const QString& Value)
{
    // Empty texts and texts already in the list are not added.
    if (Value.isEmpty() || Items()->IndexOf(Value) >= 0)
        return;
    Items()->Add(Value);
}

void TNavFindEditEh::SetTextSilently(const QString& Value)
{
    {
        // The flag makes Change skip the search. It is restored to its earlier value, not cleared,
        // so a nested call keeps the outer setting, and it is reset even if SetText throws.
        const bool was = FInternalChanging;
        FInternalChanging = true;
        auto reset = Finally([&] { FInternalChanging = was; });
        SetText(Value);
        Modified = false;
    }
    // The listener is told only after the flag is back, and it sees Modified already cleared.
    UpdateModified();
}

void TNavFindEditEh::SetSearchingText(const QString& Value)
{
    SetTextSilently(Value);
    SetIsEmptyState(Value.isEmpty());
}

void TNavFindEditEh::Change()
{
    TDBComboBoxEh::Change();
    // A silent change, or an editor with no grid, stops after the base handling.
    if (FInternalChanging || !FGrid)
        return;
    // The typed text becomes the panel's search text and the find restarts within the time limit.
    // Marking the text as not applied turns the first search button to its apply face.
    FGrid->SearchPanel()->SetSearchingTextSilent(Text());
    FGrid->SearchPanel()->RestartFind(unsigned(DBGridEhSearchPanelSearchTimeLimit));
    FTextAppliedAsFilter = false;
    UpdateModified();
    // The found text is painted in every cell that holds it.
    FGrid->Invalidate();
}

void TNavFindEditEh::ApplySearchFilter()
{
    if (!FGrid)
        return;
    // Once applied, the first search button shows its cancel face, and the text joins the history.
    FGrid->SearchPanelApplyFilter(Text());
    Modified = false;
    FTextAppliedAsFilter = true;
    UpdateModified();
    AddToHistory(Text());
}

void TNavFindEditEh::CancelSearchEditorMode()
{
    if (!FGrid)
        return;
    // The empty text is pushed to the panel before the filter mode is turned off and the filter
    // cancelled.
    SetTextSilently(QString());
    FGrid->SearchPanel()->SetSearchingTextSilent(Text());
    FGrid->SetSearchPanelFilterOn(false);
    FGrid->SearchPanelCancelFilter();
    Modified = false;
    // The first button keeps its cancel face, enabled only while the grid is in search editor mode
    // or has a search filter object.
    FTextAppliedAsFilter = true;
    UpdateModified();
}

void TNavFindEditEh::KeyPress(QChar& Key)
{
    if (FGrid && !ListVisible()) {
        // Esc and Enter are taken only while the drop-down list is closed. Otherwise they go to
        // the list through the base handler.
        if (Key == QChar(27)) {
            CancelSearchEditorMode();
            Key = QChar();
            return;
        }
        // Enter applies the filter when filtering is enabled; otherwise it searches forward, or
        // backward with Shift held. A negative GetKeyState means the key is down. The key is
        // swallowed in both cases.
        if (Key == QChar(13)) {
            if (FGrid->SearchPanel()->FilterEnabled())
                ApplySearchFilter();
            else if (TDBGridSearchPanelControlEh* panel = Panel()) {
                if (GetKeyState(VK_SHIFT) < 0)
                    panel->FindPrev();
                else
                    panel->FindNext();
            }
            Key = QChar();
            return;
        }
    }
    TDBComboBoxEh::KeyPress(Key);
}

void TNavFindEditEh::KeyDown(Word& Key, TShiftState Shift)
{
    TDBGridSearchPanelControlEh* panel = Panel();
    // Only unmodified keys are taken, with the list closed: Down and Up step through matches, and
    // Tab leaves the search panel's filter mode.
    const bool plain = !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    if (panel && FGrid && plain && !ListVisible()) {
        if (Key == VK_DOWN) {
            panel->FindNext();
            Key = 0;
            return;
        }
        if (Key == VK_UP) {
            panel->FindPrev();
            Key = 0;
            return;
        }
        if (Key == VK_TAB) {
            FGrid->SetSearchPanelFilterOn(false);
            Key = 0;
            return;
        }
    }
    TDBComboBoxEh::KeyDown(Key, Shift);
}

void TNavFindEditEh::WndProc(TMessage& Message)
{
    TDBComboBoxEh::WndProc(Message);
    if (Message.Msg != WM_CHAR || !FGrid)
        return;
    TDBGridSearchPanelEh* sp = FGrid->SearchPanel();
    // Filtering on typing reacts after the base has put the character in. It reacts to codes above
    // 32 and to backspace, and only with Ctrl and Alt up. An empty text then cancels the filter
    // instead of applying it.
    const char16_t ch = char16_t(Message.WParam);
    if (sp->FilterOnTyping() && sp->FilterEnabled() && (ch > 32 || ch == 8) && GetKeyState(VK_CONTROL) >= 0 &&
        GetKeyState(VK_MENU) >= 0) {
        if (!Text().isEmpty())
            ApplySearchFilter();
        else
            FGrid->SearchPanelCancelFilter();
    }
}

void TNavFindEditEh::CMWantSpecialKey(TMessage& M)
{
    const Word key = Word(M.WParam);
    // Claiming Tab, and Enter and Esc while the list is closed, lets them reach KeyDown and
    // KeyPress instead of moving the focus.
    if (key == VK_TAB || ((key == VK_RETURN || key == VK_ESCAPE) && !ListVisible())) {
        M.Result = 1;
        return;
    }
    TDBComboBoxEh::CMWantSpecialKey(M);
}

void TNavFindEditEh::WMSetFocus(TMessage& M)
{
    // Only the search editor mode lets the editor hold the input.
    if (FGrid && !FGrid->SearchEditorMode()) {
        // The focus is sent back to the grid instead.
        FGrid->SetFocus();
        return;
    }
    TDBComboBoxEh::WMSetFocus(M);
}

void TNavFindEditEh::CreateWnd()
{
    TDBComboBoxEh::CreateWnd();
    // Dimmed into the panel until the mouse or the focus comes.
    if (!Focused())
        SetColor(IdleColor());
}

void TNavFindEditEh::CMEnter(TMessage& M)
{
    SetColor(clWindow);
    Font()->SetColor(clWindowText);
    // In the empty state the text is cleared silently on entry, so editing starts from nothing.
    if (FIsEmptyState)
        SetTextSilently(QString());
    TDBComboBoxEh::CMEnter(M);
    // The grid repaints on entry and on exit, as the panel's painting depends on whether the
    // editor has the focus.
    if (FGrid)
        FGrid->Invalidate();
}

void TNavFindEditEh::CMExit(TMessage& M)
{
    TDBComboBoxEh::CMExit(M);
    SetColor(IdleColor());
    // On exit the empty state follows whether any text was left.
    FIsEmptyState = Text().isEmpty();
    if (FGrid)
        FGrid->Invalidate();
}

void TNavFindEditEh::CMMouseEnter(TMessage& M)
{
    TDBComboBoxEh::CMMouseEnter(M);
    SetColor(clWindow);
}

void TNavFindEditEh::CMMouseLeave(TMessage& M)
{
    TDBComboBoxEh::CMMouseLeave(M);
    // A focused editor keeps the window colour when the mouse leaves.
    if (!Focused())
        SetColor(IdleColor());
}

void TNavFindEditEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The filter mode is switched on before the base handler takes the focus, since WMSetFocus
    // refuses the focus outside search editor mode.
    if (Button == mbLeft && FGrid && CanFocus())
        FGrid->SetSearchPanelFilterOn(true);
    TDBComboBoxEh::MouseDown(Button, Shift, X, Y);
}

// ============================================================================================
// TDBGridSearchPanelControlEh
// ============================================================================================

DOV_PUBLISHED(TDBGridSearchPanelControlEh) {}

TDBGridSearchPanelControlEh::TDBGridSearchPanelControlEh(TComponent* AOwner)
    : TCustomControl(AOwner), FGrid(dynamic_cast<TCustomDBGridEh*>(AOwner))
{
    ControlStyle.Exclude(csSetCaption);
    DoubleBuffered = true;
}

void TDBGridSearchPanelControlEh::AfterConstruction()
{
    TCustomControl::AfterConstruction();
    // The child controls are made only after construction ends.
    InitItems();
}

void TDBGridSearchPanelControlEh::InitItems()
{
    FFindEditor = Create<TNavFindEditEh>(this);
    FFindEditor->SetParent(this);
    FFindEditor->SetFlat(true);
    FFindEditor->SetBorderStyle(bsNone);
    FFindEditor->SetTabStop(false);
    FFindEditor->SetAutoSize(false);
    FFindEditor->EmptyDataInfo()->SetText(SSearchPanelEditorEmptyTextEh);
    FFindEditor->Font()->SetColor(clGrayText);
    FFindEditor->SetGrid(FGrid);
    // Every change of the editor's modified state refreshes the first button's face.
    FFindEditor->OnUpdateModified = TNotifyEvent(this, &TDBGridSearchPanelControlEh::UpdateFindButtons);
    FFindEditor->EditButton()->SetVisible(false);
    FFindEditor->SetCaseInsensitiveTextSearch(false);
    // When the history list is a string list, it is kept sorted, with duplicates ignored.
    if (auto* items = dynamic_cast<TStringList*>(FFindEditor->Items())) {
        items->SetSorted(true);
        items->SetDuplicates(dupIgnore);
    }
    FFindEditor->SetIsEmptyState(true);
    const QString hints[] = {SSearchPanelApplyFilterHintEh, SSearchPanelFindNextHintEh, SSearchPanelFindPrevHintEh,
                             SSearchPanelOptionsHintEh};
    // Four buttons with indices 0 to 3 and pictures 10 to 13: apply or cancel filter, next,
    // previous, options. The bounds are placeholders until ArrangeControls runs.
    for (int i = 0; i < 4; ++i) {
        auto* b = Create<TNavFindButtonEh>(this);
        b->SetParent(this);
        b->SetFlat(true);
        b->SetIndex(i);
        b->SetImageIndex(10 + i);
        b->SetBounds(85 + 10 * i, 0, 10, 10);
        b->Hint = hints[i];
        b->SetShowHint(true);
        b->OnClick = TNotifyEvent(this, &TDBGridSearchPanelControlEh::ButtonClick);
        b->OnMouseDown = TMouseEvent(this, &TDBGridSearchPanelControlEh::ButtonMouseDown);
        FindButtons[size_t(i)] = b;
    }
    ResetVisibleControls();
}

void TDBGridSearchPanelControlEh::SetLocation(TSearchPanelLocationEh Value)
{
    FLocation = Value;
    // Mini height applies only when the panel sits in the extra panel of the horizontal scroll
    // bar.
    FFindEditor->SetMiniHeight(Value == splHorzScrollBarExtraPanelEh);
    if (HandleAllocated())
        ArrangeControls(ClientWidth(), ClientHeight());
}

int TDBGridSearchPanelControlEh::CalcAutoHeight() { return FFindEditor->GetTextHeight() + 7; }

void TDBGridSearchPanelControlEh::ResetVisibleControls()
{
    TDBGridEhRes* res = DBGridEhRes();
    // The first button shows only when filtering is enabled or there is no grid. The options
    // button is always hidden.
    const bool filterButton = !FGrid || FGrid->SearchPanel()->FilterEnabled();
    for (TNavFindButtonEh* b : FindButtons) {
        b->SetImages(res->IMList10);
        b->SetDisabledImages(res->IMList10D);
    }
    const bool changed = FindButtons[0]->Visible() != filterButton;
    FindButtons[0]->SetVisible(filterButton);
    FindButtons[3]->SetVisible(false);
    // A layout pass is needed only when the first button appeared or disappeared.
    if (changed && HandleAllocated())
        ArrangeControls(ClientWidth(), ClientHeight());
    UpdateFindButtons(nullptr);
}

QString TDBGridSearchPanelControlEh::GetSearchingText() { return FFindEditor->Text(); }

bool TDBGridSearchPanelControlEh::IsSearchingState()
{
    // The panel counts as searching only while the editor has the focus and holds text.
    return FFindEditor->Focused() && !FFindEditor->Text().isEmpty();
}

void TDBGridSearchPanelControlEh::UpdateFindButtons(TObject*)
{
    if (!Parent() || !FGrid)
        return;
    TNavFindButtonEh* first = FindButtons[0];
    // The first button has two faces. Applied text shows the cancel picture 10, which is enabled
    // only in search editor mode or with a filter object. Unapplied text shows the apply picture
    // 14, always enabled.
    if (FFindEditor->TextAppliedAsFilter()) {
        first->SetImageIndex(10);
        first->SetEnabled(FGrid->SearchEditorMode() || FGrid->SearchFilterObj() != nullptr);
        first->Hint = SSearchPanelCancelFilterHintEh;
        FFindEditor->ClearUndo();
    } else {
        first->SetImageIndex(14);
        first->SetEnabled(true);
        first->Hint = SSearchPanelApplyFilterHintEh;
    }
}

void TDBGridSearchPanelControlEh::FindNext()
{
    FGrid->SearchPanel()->FindNext();
    FFindEditor->Modified = false;
    FFindEditor->ClearUndo();
}

void TDBGridSearchPanelControlEh::FindPrev()
{
    FGrid->SearchPanel()->FindPrev();
    FFindEditor->Modified = false;
    FFindEditor->ClearUndo();
}

void TDBGridSearchPanelControlEh::ArrangeControls(int AWidth, int AHeight)
{
    if (ComponentState().Contains(csLoading) || !FFindEditor)
        return;
    // The buttons are square, one pixel less than the panel's height, and never negative.
    FButtonWidth = std::max(0, AHeight - 1);
    const bool rtl = UseRightToLeftAlignment();
    // Buttons are laid out from 3, then 2, 1 and 0, starting 3 pixels in from the right edge and
    // moving left. Right to left they start 3 pixels in from the left edge and move right. Hidden
    // buttons get zero bounds and take no room.
    int pos = rtl ? 3 : AWidth - 3;
    for (int i = 3; i >= 0; --i) {
        TNavFindButtonEh* b = FindButtons[size_t(i)];
        if (!b->Visible()) {
            b->SetBounds(0, 0, 0, 0);
            continue;
        }
        if (rtl) {
            pos += FButtonWidth;
            b->SetBounds(pos - FButtonWidth, 0, FButtonWidth, FButtonWidth);
        } else {
            // Example: width 200 and height 25 with buttons 0 to 2 shown. Each button is 24 wide,
            // so button 2 is at 173, button 1 at 149, button 0 at 125, and pos ends at 125.
            b->SetBounds(pos - FButtonWidth, 0, FButtonWidth, FButtonWidth);
            pos -= FButtonWidth;
        }
    }
    int top, height;
    // At the top of the grid the editor fills the height less 7. Elsewhere it is as high as its
    // text and centred.
    if (FLocation == splGridTopEh) {
        top = 3;
        height = AHeight - 7;
    } else {
        int th = FFindEditor->GetTextHeight();
        if (TDBGridEhStyle* style = FGrid ? FGrid->Style() : nullptr)
            if (style->IsCustomStyleActive() && !rtl)
                ++th;
        height = th;
        // Example: height 25 and text height 18 give (25+18)/2-18, which is 3. A text at least as
        // high as the panel starts at 0.
        top = th < AHeight ? (AHeight + th) / 2 - th : 0;
    }
    int left, width;
    if (rtl) {
        left = pos + (FLocation == splGridTopEh ? 1 : 0);
        width = AWidth - left - 4;
    } else {
        left = 3;
        // Continuing the example above, the editor takes left 3 and width 121, ending 4 pixels
        // before the first button.
        width = pos - 4;
    }
    // A panel too small for its buttons gets a zero-size editor, not a negative one.
    FFindEditor->SetBounds(left, top, std::max(0, width), std::max(0, height));
}

void TDBGridSearchPanelControlEh::Resize()
{
    TCustomControl::Resize();
    if (HandleAllocated())
        ArrangeControls(Width(), Height());
}

void TDBGridSearchPanelControlEh::WndProc(TMessage& Message)
{
    TCustomControl::WndProc(Message);
    // A WM_SIZE lays the children out again.
    if (Message.Msg == WM_SIZE)
        ArrangeControls(ClientWidth(), ClientHeight());
}

void TDBGridSearchPanelControlEh::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    // The last column, and at the top the last row, are kept for the border lines drawn below.
    r.Right -= 1;
    if (FLocation == splGridTopEh)
        r.Bottom -= 1;
    TColor from = FGrid ? FGrid->Color() : clWindow;
    TColor to = FGrid ? FGrid->FixedColor() : clBtnFace;
    if (FFindEditor->Focused()) {
        TDBGridEhStyle* style = FGrid ? FGrid->Style() : nullptr;
        const TColor hl = style && style->IsCustomStyleActive() ? style->GetSelectionColor() : clHighlight;
        const TColor light = style ? style->LightenColor(from, hl, true) : from;
        // With the focus in the editor, the panel is one flat colour lightened towards the
        // highlight. GetNearestColor snaps it to a colour the device can show.
        from = to = TColor(GetNearestColor(c->Handle(), ColorToRGB(light)));
    }
    // Without themes the gradient collapses to the fixed colour.
    if (!ThemesEnabledEh())
        from = to;
    FillGradientRect(c, r, from, to);
    if (FLocation == splGridTopEh && FGrid) {
        c->Pen()->SetColor(FGrid->GridLineParams()->GetDarkColor());
        // The line runs along the bottom and up the right edge to -1, so that row 0 is covered
        // despite Polyline leaving out its last point.
        c->Polyline({TPoint(0, r.Bottom), TPoint(r.Right, r.Bottom), TPoint(r.Right, -1)});
    }
    // The editor's frame, one pixel around it in the grid's dark line colour.
    if (FGrid && FFindEditor->Visible() && FFindEditor->Width() > 0) {
        TRect e = FFindEditor->BoundsRect();
        // The frame sits one pixel outside the editor's bounds.
        InflateRect(e, 1, 1);
        c->Brush()->SetColor(FGrid->GridLineParams()->GetDarkColor());
        c->FrameRect(e);
    }
}

void TDBGridSearchPanelControlEh::PaintBorder()
{
    TCanvas* c = Canvas();
    c->Brush()->SetColor(TColor(0x00C5DEE2));
    c->FrameRect(ClientRect());
}

void TDBGridSearchPanelControlEh::ExecuteButton(int Index)
{
    // Buttons do nothing without an open dataset. Otherwise they first switch the search panel's
    // filter on.
    TDataSet* ds = FGrid && FGrid->DataSource() ? FGrid->DataSource()->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    if (!FGrid->SearchEditorMode())
        FGrid->SetSearchPanelFilterOn(true);
    switch (Index) {
    case gnfbCancelSearchFilterEh:
        // The first button toggles: applied text is cancelled, unapplied text is applied.
        if (FFindEditor->TextAppliedAsFilter())
            FFindEditor->CancelSearchEditorMode();
        else
            FFindEditor->ApplySearchFilter();
        break;
    case gnfbFindNextEh: FindNext(); break;
    case gnfbFindPrevEh: FindPrev(); break;
    default: break;
    }
}

void TDBGridSearchPanelControlEh::ButtonClick(TObject* Sender)
{
    if (auto* b = dynamic_cast<TNavFindButtonEh*>(Sender))
        ExecuteButton(b->Index());
}

void TDBGridSearchPanelControlEh::ButtonMouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
    // The grid takes the focus first. The panel itself then takes it only if it is a tab stop.
    if (FGrid)
        FGrid->AcquireFocus();
    if (TabStop() && !Focused() && CanFocus())
        SetFocus();
}

// ============================================================================================
// TDBGridEhNavigatorPanel
// ============================================================================================

DOV_PUBLISHED(TDBGridEhNavigatorPanel) {}

// The link only forwards dataset events to the navigator. A scroll updates the buttons alone,
// without the info panels.
void TNavDataLinkEh::EditingChanged() { FNavigator->EditingChanged(); }
void TNavDataLinkEh::DataSetChanged() { FNavigator->DataChanged(); }
void TNavDataLinkEh::DataSetScrolled(int) { FNavigator->UpdateButtonStates(); }
void TNavDataLinkEh::ActiveChanged() { FNavigator->ActiveChanged(); }

TDBGridEhNavigatorPanel::TDBGridEhNavigatorPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    ControlStyle.Exclude(csSetCaption);
    DoubleBuffered = true;
    // The link and the hint list are owned by the navigator and deleted in its destructor.
    FDataLink = new TNavDataLinkEh(this);
    FHints = new TStringList();
}

TDBGridEhNavigatorPanel::~TDBGridEhNavigatorPanel()
{
    delete FDataLink;
    FDataLink = nullptr;
    delete FHints;
}

TCustomDBGridEh* TDBGridEhNavigatorPanel::Grid() const
{
    // Returns the nearest grid up the parent chain, or null when the navigator is not inside one.
    for (TWinControl* p = Parent(); p; p = p->Parent())
        if (auto* g = dynamic_cast<TCustomDBGridEh*>(p))
            return g;
    return nullptr;
}

void TDBGridEhNavigatorPanel::AfterConstruction()
{
    TCustomControl::AfterConstruction();
    auto make = [this](int Index, int ImageIndex) {
        auto* b = Create<TNavButtonEh>(this);
        b->SetParent(this);
        b->SetFlat(true);
        b->SetIndex(Index);
        b->SetImageIndex(ImageIndex);
        return b;
    };
    // The info panels and dividers are buttons with index -1 and no picture, painted by their
    // OnPaint handlers. Each of the ten navigator buttons has index equal to image index equal to
    // its button value.
    RecordsInfoPanel = make(-1, -1);
    RecordsInfoPanel->OnPaint = Delegate<void(TObject*, TCanvas*, const TRect&)>(this, &TDBGridEhNavigatorPanel::RecordsInfoPaint);
    NavButtonsDivider = make(-1, -1);
    NavButtonsDivider->OnPaint = Delegate<void(TObject*, TCanvas*, const TRect&)>(this, &TDBGridEhNavigatorPanel::DividerPaint);
    for (int i = 0; i < 10; ++i) {
        TNavButtonEh* b = make(i, i);
        b->OnClick = TNotifyEvent(this, &TDBGridEhNavigatorPanel::BtnClick);
        b->OnMouseDown = TMouseEvent(this, &TDBGridEhNavigatorPanel::BtnMouseDown);
        // Only prior and next repeat while held.
        b->SetAllowTimer(i == nbPriorEh || i == nbNextEh);
        b->Hint = ButtonHint(TNavigateBtnEh(i));
        b->SetShowHint(true);
        NavButtons[size_t(i)] = b;
    }
    FindEditDivider = make(-1, -1);
    FindEditDivider->OnPaint = Delegate<void(TObject*, TCanvas*, const TRect&)>(this, &TDBGridEhNavigatorPanel::DividerPaint);
    SelectionInfoDivider = make(-1, -1);
    SelectionInfoDivider->OnPaint = Delegate<void(TObject*, TCanvas*, const TRect&)>(this, &TDBGridEhNavigatorPanel::DividerPaint);
    SelectionInfoPanel = make(-1, -1);
    SelectionInfoPanel->OnPaint = Delegate<void(TObject*, TCanvas*, const TRect&)>(this, &TDBGridEhNavigatorPanel::SelectionInfoPaint);
    SelectionInfoPanel->OnMouseUp = TMouseEvent(this, &TDBGridEhNavigatorPanel::SelectionInfoMouseUp);
    // Visibility is set first, then enabled states from the data link.
    UpdateVisibility();
    ActiveChanged();
}

TDataSource* TDBGridEhNavigatorPanel::DataSource() const { return FDataLink->DataSource(); }

void TDBGridEhNavigatorPanel::SetDataSource(TDataSource* Value)
{
    if (Value == FDataLink->DataSource())
        return;
    FDataLink->SetDataSource(Value);
    ActiveChanged();
}

void TDBGridEhNavigatorPanel::SetVisibleButtons(TNavButtonSetEh Value)
{
    FVisibleButtons = Value;
    UpdateVisibility();
}

void TDBGridEhNavigatorPanel::SetVisibleItems(TGridSBItemsEh Value)
{
    FVisibleItems = Value;
    UpdateVisibility();
}

QString TDBGridEhNavigatorPanel::ButtonHint(TNavigateBtnEh Button)
{
    const int i = int(Button);
    // A custom hint is used only if it exists at that position and is not empty. Otherwise the
    // default hint is used.
    if (i < FHints->Count() && !FHints->Strings(i).isEmpty())
        return FHints->Strings(i);
    return NavigatorDefaultHintEh(Button);
}

void TDBGridEhNavigatorPanel::SetHints(TStrings* Value)
{
    // Lines equal to the defaults as a whole are not kept.
    QStringList defaults;
    for (int i = 0; i < 10; ++i)
        defaults << NavigatorDefaultHintEh(TNavigateBtnEh(i));
    QStringList given;
    for (int i = 0; Value && i < Value->Count(); ++i)
        given << Value->Strings(i);
    FHints->Clear();
    // A list equal to the ten defaults, line for line, is dropped, so the buttons keep following
    // the defaults. Any other list is kept, and its empty or missing lines fall back per button.
    if (given != defaults)
        for (const QString& s : given)
            FHints->Add(s);
    for (int i = 0; i < 10; ++i)
        if (NavButtons[size_t(i)])
            NavButtons[size_t(i)]->Hint = ButtonHint(TNavigateBtnEh(i));
}

void TDBGridEhNavigatorPanel::SetFlat(bool Value)
{
    FFlat = Value;
    for (TNavButtonEh* b : NavButtons)
        if (b)
            b->SetFlat(Value);
    Invalidate();
}

void TDBGridEhNavigatorPanel::SetImages(TCustomImageList* Value)
{
    FImages = Value;
    for (TNavButtonEh* b : NavButtons)
        if (b)
            b->SetImages(Value);
}

void TDBGridEhNavigatorPanel::SetDisabledImages(TCustomImageList* Value)
{
    FDisabledImages = Value;
    for (TNavButtonEh* b : NavButtons)
        if (b)
            b->SetDisabledImages(Value);
}

void TDBGridEhNavigatorPanel::SetBorderColor(TColor Value)
{
    if (Value == FBorderColor)
        return;
    FBorderColor = Value;
    Invalidate();
}

void TDBGridEhNavigatorPanel::SetSearchPanelControl(TDBGridSearchPanelControlEh* Value)
{
    FSearchPanelControl = Value;
    UpdateVisibility();
}

void TDBGridEhNavigatorPanel::UpdateVisibility()
{
    // Before AfterConstruction the children do not exist yet, so every layout method returns
    // early.
    if (!RecordsInfoPanel)
        return;
    const bool info = FVisibleItems.Contains(gsbiRecordsInfoEh);
    RecordsInfoPanel->SetVisible(info);
    bool anyButton = false;
    for (int i = 0; i < 10; ++i) {
        // A button shows only when it is among the visible buttons and the navigator item itself
        // is visible.
        const bool shown = FVisibleButtons.Contains(TNavigateBtnEh(i)) && FVisibleItems.Contains(gsbiNavigator);
        NavButtons[size_t(i)]->SetVisible(shown);
        NavButtons[size_t(i)]->SetImages(FImages);
        NavButtons[size_t(i)]->SetDisabledImages(FDisabledImages);
        anyButton = anyButton || shown;
    }
    // Each divider shows only with something on both of its sides.
    NavButtonsDivider->SetVisible(info && anyButton);
    FindEditDivider->SetVisible(FSearchPanelControl && (info || anyButton));
    UpdateInfoPanels();
    ArrangeControls();
    // A change of what is shown can change the navigator's width, so the scroll bar panel lays out
    // again.
    if (auto* owner = dynamic_cast<TDBGridEhScrollBarPanelControl*>(Parent()))
        owner->ArrangeExtraPanel();
}

TFont* TDBGridEhNavigatorPanel::InfoFont()
{
    // The font is made once, but refreshed from the grid's font on every call: same name and
    // colour, one point smaller.
    if (!FInfoFont)
        FInfoFont = std::make_unique<TFont>();
    if (TCustomDBGridEh* g = Grid()) {
        FInfoFont->SetName(g->Font()->GetName());
        FInfoFont->SetSize(g->Font()->GetSize() - 1);
        FInfoFont->SetColor(g->Font()->GetColor());
    }
    return FInfoFont.get();
}

TDataSet* TDBGridEhNavigatorPanel::OpenDataSet() const
{
    // Null when the link is inactive or its dataset is closed.
    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    return ds && ds->Active() ? ds : nullptr;
}

QString TDBGridEhNavigatorPanel::RecordsInfoText()
{
    TDataSet* ds = OpenDataSet();
    if (!ds)
        return QString();
    // Example: 120 records with 3 selected rows gives "120 (3)".
    QString text = QString::number(ds->RecordCount());
    if (TCustomDBGridEh* g = Grid())
        if (g->SelectedRows()->Count() > 0)
            text += QStringLiteral(" (%1)").arg(g->SelectedRows()->Count());
    return text;
}

void TDBGridEhNavigatorPanel::UpdateSelectionInfo()
{
    FSelectionInfoPanelText.clear();
    SelectionInfoPanelDataEh.clear();
    TCustomDBGridEh* g = Grid();
    // Totals are shown only with the item visible, an internal memory table, and readable rows.
    if (!g || !FVisibleItems.Contains(gsbiSelAggregationInfoEh) || !g->GridHasIntMemTable() || !g->DataRowsReadable())
        return;
    TDBGridEhSelection* sel = g->Selection();
    TColumnEh* column = nullptr;
    // A block takes its left column and a column selection its first column. Any other kind of
    // selection shows no totals.
    const bool block = sel->SelectionType() == gstRectangle;
    TDataSet* ds = g->DataSource()->DataSet();
    if (block) {
        const int left = sel->Rect()->LeftCol();
        if (left >= 0 && left < g->Columns()->Count())
            column = g->Columns()->Items(left);
    } else if (sel->SelectionType() == gstColumns && sel->Columns()->Count() > 0) {
        column = sel->Columns()->Items(0);
    } else {
        return;
    }
    if (!column || !column->Field() || ds->IsEmpty())
        return;
    TAggrResultArr values;
    const TAggrFunctionsEh all{agfSumEh, agfCountEh, agfAvg, agfMin, agfMax};
    if (block) {
        // The rows the block shows, which grouping can take out of the table's order.
        std::vector<int> rows;
        // The block's rows are gathered from the anchor row to the shift row as the grid shows
        // them.
        g->ForEachShownRecord(sel->Rect()->Anchor().Row, sel->Rect()->ShiftCell().Row, [&rows](const TBookmark&, int Row) {
            rows.push_back(Row);
            return true;
        });
        g->IntMemTable()->GetAggregatedValuesForRows(rows, column->FieldName(), values, all);
    } else {
        g->IntMemTable()->GetAggregatedValuesForRange(TBookmark(), TBookmark(), column->FieldName(), values, all);
    }
    const QString names[] = {SSelSumEh, SSelCountEh, SSelAvgEh, SSelMinEh, SSelMaxEh};
    TFont* font = InfoFont();
    QString text;
    // The values come in the order sum, count, average, min, max, and null or empty ones are left
    // out. Each span is measured in the info font. Example: for " Sum: 10", StartPos is the width
    // of " Sum: " and EndPos the width of " Sum: 10". Further items are preceded by three spaces.
    for (int i = 0; i < 5; ++i) {
        if (values[i].IsNull() || values[i].IsEmpty())
            continue;
        if (!text.isEmpty())
            text += QStringLiteral("   ");
        const QString valueText = VarToStr(values[i]);
        text += QStringLiteral(" ") + names[i] + QStringLiteral(": ");
        TSelectionInfoPanelDataItemEh item;
        item.Text = valueText;
        item.StartPos = MeasureCanvasEh(font)->TextWidth(text);
        text += valueText;
        item.EndPos = MeasureCanvasEh(font)->TextWidth(text);
        SelectionInfoPanelDataEh.push_back(item);
    }
    if (!text.isEmpty())
        text += QStringLiteral(" ");
    FSelectionInfoPanelText = text;
}

void TDBGridEhNavigatorPanel::UpdateInfoPanels()
{
    if (!RecordsInfoPanel)
        return;
    UpdateSelectionInfo();
    // The selection panel and its divider show only when there is text.
    const bool sel = !FSelectionInfoPanelText.isEmpty();
    SelectionInfoPanel->SetVisible(sel);
    SelectionInfoDivider->SetVisible(sel);
    ArrangeControls();
    RecordsInfoPanel->Invalidate();
    SelectionInfoPanel->Invalidate();
    // A count or totals of another width resize the navigator, and the bar beside it.
    if (FittedWidth() != Width())
        if (auto* owner = dynamic_cast<TDBGridEhScrollBarPanelControl*>(Parent()))
            owner->ArrangeExtraPanel();
}

void TDBGridEhNavigatorPanel::ArrangeControls()
{
    if (!RecordsInfoPanel)
        return;
    const int h = ClientHeight();
    // Laid out from the left, then turned about the client width right to left, so the
    // navigator shows the mirror image (the first record's button at the right).
    const bool rtl = UseRightToLeftAlignment();
    const int cw = ClientWidth();
    int x = 0;
    // A hidden control gets zero width and takes no room. Right to left, x is mirrored about the
    // client width. Example: client width 300, x 0, width 40 gives a left of 260.
    auto place = [&](TControl* C, int W) {
        if (!C->Visible())
            W = 0;
        C->SetBounds(rtl ? cw - x - W : x, 0, W, h);
        x += W;
    };
    TFont* font = InfoFont();
    // The count gets a space on each side, and is at least as wide as the indicator column when
    // the grid shows one.
    int infoWidth = MeasureCanvasEh(font)->TextWidth(QStringLiteral(" ") + RecordsInfoText() + QStringLiteral(" "));
    if (TCustomDBGridEh* g = Grid())
        if (g->Options().Contains(dgIndicator))
            infoWidth = std::max(infoWidth, g->ColWidths(0));
    place(RecordsInfoPanel, infoWidth);
    place(NavButtonsDivider, DividerWidth());
    for (int i = 0; i < 10; ++i)
        place(NavButtons[size_t(i)], h);
    place(FindEditDivider, DividerWidth());
    // The search panel is placed only while it is a child of the navigator.
    if (FSearchPanelControl && FSearchPanelControl->Parent() == this)
        place(FSearchPanelControl, FSearchPanelControl->CalcAutoWidthForHeight(h));
    place(SelectionInfoDivider, DividerWidth());
    place(SelectionInfoPanel, MeasureCanvasEh(font)->TextWidth(FSelectionInfoPanelText));
    // FContentWidth is the sum of the widths placed.
    FContentWidth = x;
}

int TDBGridEhNavigatorPanel::OptimalWidth()
{
    ArrangeControls();
    // The non-client width is added, so the result is a full control width.
    return FContentWidth + (Width() - ClientWidth());
}

int TDBGridEhNavigatorPanel::FittedWidth()
{
    int w = OptimalWidth();
    // The scroll bar panel caps the width, and the result never goes below 0.
    if (auto* owner = dynamic_cast<TGridScrollBarPanelControlEh*>(Parent()))
        w = std::min(w, owner->MaxSizeForExtraPanel());
    return std::max(0, w);
}

void TDBGridEhNavigatorPanel::ResetWidth() { SetWidth(FittedWidth()); }

void TDBGridEhNavigatorPanel::CMBiDiModeChanged(TMessage& M)
{
    TCustomControl::CMBiDiModeChanged(M);
    // The buttons turn their pictures with the navigator.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* b = dynamic_cast<TNavButtonEh*>(Controls(i)))
            b->SetBiDiMode(BiDiMode());
    ArrangeControls();
}

void TDBGridEhNavigatorPanel::ActiveChanged()
{
    if (!RecordsInfoPanel)
        return;
    // A disabled navigator or an inactive link disables every button. The info panels are still
    // refreshed.
    if (!Enabled() || !FDataLink->Active()) {
        for (TNavButtonEh* b : NavButtons)
            b->SetEnabled(false);
        UpdateInfoPanels();
        return;
    }
    // The editing buttons are set with the others.
    DataChanged();
}

void TDBGridEhNavigatorPanel::DataChanged()
{
    if (!RecordsInfoPanel)
        return;
    UpdateButtonStates();
    UpdateInfoPanels();
}

void TDBGridEhNavigatorPanel::UpdateButtonStates()
{
    if (!RecordsInfoPanel)
        return;
    TDataSet* ds = OpenDataSet();
    TCustomDBGridEh* g = Grid();
    // Backward buttons need not-Bof, and forward buttons need not-Eof.
    const bool active = ds && Enabled();
    const bool back = active && !ds->Bof();
    const bool forward = active && !ds->Eof();
    const bool canModify = active && ds->CanModify() && !(g && g->ReadOnly());
    bool onRecord = true;
    // With grouping shown, a group row blocks insert, delete and edit. Only a dataset record row
    // allows them.
    if (g && g->GroupingRowsShown() && g->CurGroupDataNode())
        onRecord = g->CurGroupDataNode()->NodeType() == dntDataSetRecordEh;
    // Without a grid, every operation counts as allowed.
    const TDBGridEhAllowedOperations ops = g ? g->AllowedOperations() : TDBGridEhAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh};
    const bool empty = ds && ds->Bof() && ds->Eof();
    const bool editing = ds && DataSetEditingEh(ds);
    // Insert is enabled when either inserting or appending is allowed, and NavBtnClick chooses
    // between them.
    const bool insert = canModify && onRecord && (ops.Contains(alopInsertEh) || ops.Contains(alopAppendEh));
    NavButtons[nbFirstEh]->SetEnabled(back);
    NavButtons[nbPriorEh]->SetEnabled(back);
    NavButtons[nbNextEh]->SetEnabled(forward);
    NavButtons[nbLastEh]->SetEnabled(forward);
    NavButtons[nbInsertEh]->SetEnabled(insert);
    NavButtons[nbDeleteEh]->SetEnabled(canModify && ops.Contains(alopDeleteEh) && onRecord && !empty);
    // Edit needs the dataset out of edit and insert, editing allowed, a record row, and either a
    // non-empty dataset or insert enabled. Example: an empty dataset that allows inserting keeps
    // Edit enabled.
    NavButtons[nbEditEh]->SetEnabled(canModify && !editing && ops.Contains(alopUpdateEh) && onRecord &&
                                     !(!insert && empty));
    NavButtons[nbPostEh]->SetEnabled(canModify && editing);
    NavButtons[nbCancelEh]->SetEnabled(canModify && editing);
    // Refresh is enabled whenever this runs.
    NavButtons[nbRefreshEh]->SetEnabled(true);
}

void TDBGridEhNavigatorPanel::EditingChanged() { DataChanged(); }

void TDBGridEhNavigatorPanel::GridSelectionChanged() { UpdateInfoPanels(); }

bool TDBGridEhNavigatorPanel::CheckConfirmDelete()
{
    TCustomDBGridEh* g = Grid();
    if (!g || !g->Options().Contains(dgConfirmDelete))
        return true;
    // Without dgConfirmDelete, deleting goes ahead unasked. Otherwise only Cancel stops it.
    return MessageDlg(QStringLiteral("Delete record?"), mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}) != mrCancel;
}

void TDBGridEhNavigatorPanel::NavBtnClick(TNavigateBtnEh Button)
{
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    TCustomDBGridEh* g = Grid();
    // The dataset actions run only with an open dataset. The grid's handler can set handled to
    // skip them. OnNavClick still fires afterwards, even with no dataset, except at design time.
    if (ds && ds->State() != dsInactive) {
        if (BeforeAction && !ComponentState().Contains(csDesigning))
            BeforeAction(this, Button);
        bool handled = false;
        if (g && g->OnNavigatorPanelButtonClick)
            g->OnNavigatorPanelButtonClick(g, Button, handled);
        if (!handled) {
            switch (Button) {
            case nbFirstEh: ds->First(); break;
            case nbPriorEh: ds->Prior(); break;
            case nbNextEh: ds->Next(); break;
            case nbLastEh: ds->Last(); break;
            case nbInsertEh:
                // Append is used only when a grid does not allow inserting. The button is enabled
                // only when one of the two is allowed.
                if (!g || g->AllowedOperations().Contains(alopInsertEh))
                    ds->Insert();
                else
                    ds->Append();
                break;
            case nbDeleteEh: {
                const TDBGridEhSelectionType kind = g ? g->Selection()->SelectionType() : gstNon;
                // A selection of record bookmarks, or of all records, is deleted by the grid.
                // Otherwise the current record is deleted after confirmation.
                if (g && (kind == gstRecordBookmarks || kind == gstAll)) {
                    g->DeleteSelectionRecords();
                } else if (CheckConfirmDelete()) {
                    ds->Delete();
                }
                break;
            }
            case nbEditEh: ds->Edit(); break;
            case nbPostEh: ds->Post(); break;
            case nbCancelEh: ds->Cancel(); break;
            case nbRefreshEh: ds->Refresh(); break;
            }
        }
    }
    if (OnNavClick && !ComponentState().Contains(csDesigning))
        OnNavClick(this, Button);
}

void TDBGridEhNavigatorPanel::BtnClick(TObject* Sender)
{
    if (auto* b = dynamic_cast<TNavButtonEh*>(Sender))
        NavBtnClick(TNavigateBtnEh(b->Index()));
}

void TDBGridEhNavigatorPanel::BtnMouseDown(TObject* Sender, TMouseButton, TShiftState, int, int)
{
    auto* b = dynamic_cast<TNavButtonEh*>(Sender);
    if (!b)
        return;
    if (TCustomDBGridEh* g = Grid())
        g->AcquireFocus();
    const TNavigateBtnEh old = FFocusedButton;
    FFocusedButton = TNavigateBtnEh(b->Index());
    if (TabStop() && !Focused() && CanFocus())
        SetFocus();
    // The old and new buttons are repainted only while the panel holds the focus, since only then
    // is a focus frame drawn.
    if (old != FFocusedButton && Focused()) {
        NavButtons[size_t(old)]->Invalidate();
        b->Invalidate();
    }
}

void TDBGridEhNavigatorPanel::CMWantSpecialKey(TMessage& M)
{
    const Word key = Word(M.WParam);
    // Claiming Left and Right lets KeyDown move between buttons instead of the focus leaving the
    // panel.
    if (key == VK_LEFT || key == VK_RIGHT) {
        M.Result = 1;
        return;
    }
    TCustomControl::CMWantSpecialKey(M);
}

void TDBGridEhNavigatorPanel::KeyDown(Word& Key, TShiftState Shift)
{
    const TNavigateBtnEh old = FFocusedButton;
    // Hidden buttons are skipped, and the focus stops at either end without wrapping. Example:
    // focus on 3 with 4 and 5 hidden, Right moves it to 6.
    auto move = [&](int Step) {
        int i = int(FFocusedButton);
        for (int n = 0; n < 10; ++n) {
            i += Step;
            if (i < 0 || i > 9)
                return;
            if (NavButtons[size_t(i)]->Visible()) {
                FFocusedButton = TNavigateBtnEh(i);
                return;
            }
        }
    };
    switch (Key) {
    case VK_SPACE:
        // Space clicks the focused button only while it is enabled.
        if (NavButtons[size_t(FFocusedButton)]->Enabled())
            NavBtnClick(FFocusedButton);
        break;
    case VK_LEFT: move(-1); break;
    case VK_RIGHT: move(1); break;
    // Any other key goes to the base handler and skips the repaint below.
    default: TCustomControl::KeyDown(Key, Shift); return;
    }
    if (old != FFocusedButton) {
        NavButtons[size_t(old)]->Invalidate();
        NavButtons[size_t(FFocusedButton)]->Invalidate();
    }
}

void TDBGridEhNavigatorPanel::WndProc(TMessage& Message)
{
    TCustomControl::WndProc(Message);
    if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS)
        for (int i = 0; i < 10; ++i) {
            // Only the focused button of a focused panel draws its focus frame.
            NavButtons[size_t(i)]->ShowFocus = Focused() && i == int(FFocusedButton);
            NavButtons[size_t(i)]->Invalidate();
        }
}

void TDBGridEhNavigatorPanel::Resize()
{
    TCustomControl::Resize();
    ArrangeControls();
}

void TDBGridEhNavigatorPanel::Paint()
{
    TCanvas* c = Canvas();
    const TRect r = ClientRect();
    TCustomDBGridEh* g = Grid();
    if (g && g->Flat()) {
        // A flat grid's internal colours are brought up to date before its colour and fixed colour
        // are read for the gradient.
        g->UpdateInternalColors();
        FillGradientRect(c, r, g->Color(), g->FixedColor());
    } else {
        c->Brush()->SetColor(Color());
        c->FillRect(r);
    }
    // The border along the top and the right edge.
    c->Pen()->SetColor(FBorderColor);
    // Right to left the vertical border stands at x 0, as the panel is mirrored.
    const int right = UseRightToLeftAlignment() ? 0 : r.Right - 1;
    c->Polyline({TPoint(r.Left, 0), TPoint(r.Right, 0)});
    c->Polyline({TPoint(right, 0), TPoint(right, r.Bottom)});
}

void TDBGridEhNavigatorPanel::DividerPaint(TObject*, TCanvas* Canvas, const TRect& Rect)
{
    // At the edge nearer the record count: the right one right to left.
    const int x = UseRightToLeftAlignment() ? Rect.Right - 1 : Rect.Left;
    Canvas->Pen()->SetColor(FBorderColor);
    Canvas->Polyline({TPoint(x, Rect.Top), TPoint(x, Rect.Bottom)});
}

int TDBGridEhNavigatorPanel::InfoTextLeft(TCanvas* Canvas, const TRect& Rect, const QString& Text, bool Centred)
{
    // Right to left the text stands where it stands left to right, mirrored.
    const int room = Rect.Width() - Canvas->TextWidth(Text);
    const int ltr = Centred ? room / 2 : 0;
    return UseRightToLeftAlignment() ? room - ltr : ltr;
}

void TDBGridEhNavigatorPanel::RecordsInfoPaint(TObject*, TCanvas* Canvas, const TRect& Rect)
{
    Canvas->Font()->Assign(InfoFont());
    Canvas->Brush()->SetStyle(bsClear);
    const QString text = RecordsInfoText();
    WriteTextInRect(Canvas, Rect, false, 0, 0, text, taLeftJustify, tlCenter, false, false,
                    InfoTextLeft(Canvas, Rect, text, true), 0, false, true);
    Canvas->Brush()->SetStyle(bsSolid);
}

void TDBGridEhNavigatorPanel::SelectionInfoPaint(TObject*, TCanvas* Canvas, const TRect& Rect)
{
    Canvas->Font()->Assign(InfoFont());
    Canvas->Brush()->SetStyle(bsClear);
    WriteTextInRect(Canvas, Rect, false, 0, 0, FSelectionInfoPanelText, taLeftJustify, tlCenter, false, false,
                    InfoTextLeft(Canvas, Rect, FSelectionInfoPanelText, false), 0, false, true);
    Canvas->Brush()->SetStyle(bsSolid);
}

void TDBGridEhNavigatorPanel::SelectionInfoMouseUp(TObject*, TMouseButton, TShiftState, int X, int Y)
{
    // The spans are measured from the start of the text, wherever the panel shows it.
    const int start = InfoTextLeft(MeasureCanvasEh(InfoFont()), SelectionInfoPanel->ClientRect(), FSelectionInfoPanelText, false);
    for (const TSelectionInfoPanelDataItemEh& item : SelectionInfoPanelDataEh)
        if (X - start >= item.StartPos && X - start < item.EndPos) {
            TDBGridEhRes* res = DBGridEhRes();
            res->Copy1->Hint = item.Text;
            const TPoint p = SelectionInfoPanel->ClientToScreen(TPoint(X, Y));
            res->PopupMenu1->Popup(p.X, p.Y);
            return;
        }
}

// ============================================================================================
// TDBGridEhScrollBarPanelControl
// ============================================================================================

TDBGridEhScrollBarPanelControl::TDBGridEhScrollBarPanelControl(TCustomDBGridEh* AGrid, TScrollBarKind AKind)
    : TGridScrollBarPanelControlEh(AGrid, AKind)
{
}

void TDBGridEhScrollBarPanelControl::AfterConstruction()
{
    TGridScrollBarPanelControlEh::AfterConstruction();
    // The navigator is made hidden and is shown by the grid's settings. It takes the themed
    // picture lists when themes are enabled and the Bmp ones otherwise.
    FExtraPanel = Create<TDBGridEhNavigatorPanel>(this);
    FExtraPanel->SetParent(this);
    FExtraPanel->SetVisible(false);
    FExtraPanel->SetFlat(true);
    FExtraPanel->SetParentColor(true);
    TDBGridEhRes* res = DBGridEhRes();
    const bool themes = ThemesEnabledEh();
    FExtraPanel->SetImages(themes ? res->IMList10 : res->IMList10Bmp);
    FExtraPanel->SetDisabledImages(themes ? res->IMList10D : res->IMList10DBmp);
}

void TDBGridEhScrollBarPanelControl::Resize()
{
    TGridScrollBarPanelControlEh::Resize();
    ArrangeExtraPanel();
}

void TDBGridEhScrollBarPanelControl::ArrangeExtraPanel()
{
    // Only the horizontal bar carries the navigator.
    if (FKind != sbHorizontal || !FExtraPanel)
        return;
    if (!FExtraPanel->Visible()) {
        // With the navigator hidden, the bar takes the full width at the bottom, at its box size.
        const int h = FGrid->HorzScrollBar()->ActualScrollBarBoxSize();
        FScrollBar->SetBounds(0, ClientHeight() - h, ClientWidth(), h);
        return;
    }
    const TRect r = ClientRect();
    // The navigator turns with the grid, as the bar does.
    FExtraPanel->SetBiDiMode(FGrid->UseRightToLeftAlignment() ? bdRightToLeft : bdLeftToRight);
    // The navigator's width is fitted before it is read and placed.
    FExtraPanel->ResetWidth();
    const int w = FExtraPanel->Width();
    if (FGrid->UseRightToLeftAlignment()) {
        FExtraPanel->SetBounds(r.Right - w, 0, w, r.Height());
        FScrollBar->SetBounds(0, FScrollBar->Top(), std::max(0, r.Width() - w), FScrollBar->Height());
    } else {
        FExtraPanel->SetBounds(0, 0, w, r.Height());
        // Example: a 500-pixel panel with a 220-pixel navigator puts the bar at 220, with width
        // 280. Right to left, the navigator sits at 280 and the bar at 0.
        FScrollBar->SetBounds(w, FScrollBar->Top(), std::max(0, r.Width() - w), FScrollBar->Height());
    }
}

void TDBGridEhScrollBarPanelControl::GridSelectionChanged()
{
    // Events reach the navigator only while it is shown.
    if (FExtraPanel && FExtraPanel->Visible())
        FExtraPanel->GridSelectionChanged();
}

void TDBGridEhScrollBarPanelControl::DataSetChanged()
{
    if (FExtraPanel && FExtraPanel->Visible())
        FExtraPanel->DataChanged();
}

void TDBGridEhScrollBarPanelControl::Invalidate()
{
    TGridScrollBarPanelControlEh::Invalidate();
    // The navigator's children are invalidated too, as the panel's own invalidation may not
    // repaint them.
    if (FExtraPanel)
        for (int i = 0; i < FExtraPanel->ControlCount(); ++i)
            FExtraPanel->Controls(i)->Invalidate();
}
