// The value list drop-down form with its search box and tick boxes, and its menu buttons.
#include "FilterDropDownFormsEh.h"

#include "components/dbgrid/DBGridEhToolCtrls.h"
#include "components/editors/DBCtrlsEh.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/winapi/WinUser.h"

static void InitFilterDropDownFormsResource() { Q_INIT_RESOURCE(FilterDropDownFormsEh); }

const QString SSelectAllEh = QStringLiteral("(Выбрать все элементы)");
// The getter other units call for the shared value-list form; FilterDropDownFormsUnitStartUp sets
// it.
TGetFilterDropDownFormProcEh FilterDropDownFormProc = nullptr;

namespace {

// The shared form made by GetFilterDropDownForm. The destructor clears it, so a later call makes a
// new one.
TFilterDropDownForm* gFilterDropDownForm = nullptr;

// The tick box's width plus 2. Each row's text starts this far right of the row's left edge.
int GlyphAreaWidth() { return CheckBoxGlyphSize().cx + 2; }

// The tick box of a row in the glyph area at the row's left.
void DrawTickBox(TCustomListboxEh* Listbox, const TRect& ARect, TCheckBoxState State, bool Pressed, bool InDrag)
{
    // Rows inside a drag range get the highlight colour under their box. The box is centred in the
    // glyph area: a 13 by 13 box in a row 18 high gets a 15-wide area and sits 1 right and 2 down.
    TCanvas* c = Listbox->Canvas();
    const TRect glyph(ARect.Left, ARect.Top, ARect.Left + GlyphAreaWidth(), ARect.Bottom);
    c->Brush()->SetColor(InDrag ? clHighlight : Listbox->Color());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(glyph);
    const TSize box = CheckBoxGlyphSize();
    TRect r(glyph.Left + (glyph.Width() - box.cx) / 2, glyph.Top + (glyph.Height() - box.cy) / 2, 0, 0);
    r.Right = r.Left + box.cx;
    r.Bottom = r.Top + box.cy;
    DrawCheckBoxGlyph(c->Handle(), r, State, false, Pressed, false, true);
}

// The row's text after the glyph area; with Search, every occurrence of it lit (without case).
void DrawRowText(TCustomListboxEh* Listbox, int Index, const TRect& ARect, TGridDrawState State, bool Highlight,
                 const QString& Search)
{
    TCanvas* c = Listbox->Canvas();
    c->Font()->Assign(Listbox->Font());
    // A row is drawn selected when it lies in a drag range, is selected in the draw state, or is
    // the listbox's current item.
    const bool selected = Highlight || State.Contains(gdSelected) || Index == Listbox->ItemIndex();
    const TColor back = selected ? TColor(clHighlight) : Listbox->Color();
    c->Brush()->SetColor(back);
    c->Font()->SetColor(selected ? clHighlightText : Listbox->Font()->GetColor());
    TRect r = ARect;
    r.Left += GlyphAreaWidth();
    QString text;
    Listbox->GetItemDisplayText(Index, text);
    const int x = r.Left + 2;
    c->TextRect(r, x, r.Top, text);
    if (Search.isEmpty())
        return;
    const QString upper = AnsiUpperCase(text);
    const QString upperSearch = AnsiUpperCase(Search);
    // Matches are found without case by comparing upper-cased copies. Each next match is sought
    // after the end of the previous one, so searching "aa" in "aaaa" lights the matches at 0 and
    // 2, not 1.
    for (int at = int(upper.indexOf(upperSearch)); at >= 0; at = int(upper.indexOf(upperSearch, at + upperSearch.size()))) {
        // Each match is painted again over the plain text, in a light fill with the list's font
        // colour. It starts at the width of the text before it and is clipped at the row's right.
        const int left = x + c->TextWidth(text.left(at));
        const QString part = text.mid(at, upperSearch.size());
        c->Brush()->SetColor(TColor(RGB(255, 255, 150)));
        c->Font()->SetColor(Listbox->Font()->GetColor());
        const TRect lit(left, r.Top, std::min(r.Right, left + c->TextWidth(part)), r.Bottom);
        c->TextRect(lit, left, r.Top, part);
    }
}

}  // namespace

// ============================================================================================
// TMenuButtonEh
// ============================================================================================

DOV_PUBLISHED(TMenuButtonEh) {}

TMenuButtonEh::TMenuButtonEh(TComponent* AOwner) : TBitBtn(AOwner) {}

void TMenuButtonEh::SetCaptionMargin(int Value)
{
    // Repainted because DrawItem places the caption by this margin.
    FCaptionMargin = Value;
    Invalidate();
}

void TMenuButtonEh::CMMouseEnter(TMessage& M)
{
    TBitBtn::CMMouseEnter(M);
    // The hover highlight depends on FMouseInControl, so entering and leaving both repaint.
    FMouseInControl = true;
    Invalidate();
}

void TMenuButtonEh::CMMouseLeave(TMessage& M)
{
    TBitBtn::CMMouseLeave(M);
    FMouseInControl = false;
    Invalidate();
}

void TMenuButtonEh::DrawItem(const DRAWITEMSTRUCT& DrawItemStruct)
{
    TCanvas* c = Canvas();
    const TRect r = DrawItemStruct.rcItem;
    c->Brush()->SetColor(Parent() ? Parent()->Color() : Color());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
    // A caption of "-" makes the button a separator: a shadow line with a highlight line under it,
    // running from the caption margin to 2 pixels short of the right edge.
    if (Caption() == u"-") {
        const int y = (r.Top + r.Bottom) / 2;
        c->Pen()->SetColor(clBtnShadow);
        c->MoveTo(r.Left + FCaptionMargin, y);
        c->LineTo(r.Right - 2, y);
        c->Pen()->SetColor(clBtnHighlight);
        c->MoveTo(r.Left + FCaptionMargin, y + 1);
        c->LineTo(r.Right - 2, y + 1);
        return;
    }
    // The highlight shows only on an enabled button, under the mouse or holding focus. A disabled
    // button draws its caption in the grey-text colour.
    const bool hot = Enabled() && (FMouseInControl || (DrawItemStruct.itemState & ODS_FOCUS));
    if (hot) {
        c->Brush()->SetColor(clHighlight);
        c->FillRect(r);
    }
    c->Font()->Assign(Font());
    c->Font()->SetColor(!Enabled() ? clGrayText : hot ? clHighlightText : Font()->GetColor());
    c->Brush()->SetStyle(bsClear);
    const int y = r.Top + (r.Height() - c->TextHeight(Caption())) / 2;
    // Right-to-left alignment places the caption against the right edge with the same margin.
    if (UseRightToLeftAlignment())
        c->TextOut(r.Right - FCaptionMargin - c->TextWidth(Caption()), y, Caption());
    else
        c->TextOut(r.Left + FCaptionMargin, y, Caption());
    c->Brush()->SetStyle(bsSolid);
    // The brush is reset to solid before DrawGlyphArea, which subclasses use to draw a sort marker
    // in the margin.
    DrawGlyphArea(c, r);
}

// ============================================================================================
// Rows
// ============================================================================================

TFilterDropDownForm* TDDFormFilterPopupListboxItemEh::Form(TCustomListboxEh* Listbox)
{
    // The list is made with the form as its owner. Any other owner gives null, and every row
    // method then does nothing.
    return dynamic_cast<TFilterDropDownForm*>(Listbox->Owner());
}

void TDDFormListboxItemEhData::GetDisplayText(TCustomListboxEh* Listbox, int Index, QString& Text)
{
    Listbox->GetItemText(Index, Text);
    // An empty value is shown with a fixed caption rather than as a blank row.
    if (Text.isEmpty())
        Text = QStringLiteral("(Пустые)");
}

void TDDFormListboxItemEhData::DrawItem(TCustomListboxEh* Listbox, int Index, const TRect& ARect,
                                        TGridDrawState State)
{
    TFilterDropDownForm* form = Form(Listbox);
    bool ticked = false, pressed = false, inDrag = false;
    QString search;
    if (form) {
        // A row index maps through ListRefCheckingState to a base list index, whose flag in
        // ListValuesCheckingState is the tick. The select-all row maps to -1. The bounds checks
        // make a stale row draw unticked.
        const auto& refs = form->ListRefCheckingState();
        const int base = Index < int(refs.size()) ? refs[size_t(Index)] : -1;
        ticked = base >= 0 && base < int(form->ListValuesCheckingState().size()) &&
                 form->ListValuesCheckingState()[size_t(base)];
        const int down = form->FPopupListboxDownIndex;
        const int hover = form->FPopupListboxDragHoverIndex;
        // A row shows pressed only while the mouse is still on the row it went down on. Once down
        // and hover differ, every row between them is lit; for example, down on 2 and hover on 5
        // lights rows 2 to 5.
        pressed = down == Index && hover == Index;
        inDrag = down >= 0 && hover >= 0 && down != hover && Index >= std::min(down, hover) &&
                 Index <= std::max(down, hover);
        // The search text is passed on so matches in the row are lit.
        search = form->SearchEdit() ? form->SearchEdit()->Text() : QString();
    }
    DrawTickBox(Listbox, ARect, ticked ? cbChecked : cbUnchecked, pressed, inDrag);
    DrawRowText(Listbox, Index, ARect, State, inDrag, search);
}

void TDDFormListboxItemEhData::MouseDown(TCustomListboxEh* Listbox, int Index, TMouseButton Button, TShiftState,
                                         TPoint)
{
    TFilterDropDownForm* form = Form(Listbox);
    if (!form || Button != mbLeft)
        return;
    // Left button only. Down and hover both start on this row; a down index of -1 means no press
    // is held.
    form->FPopupListboxDownIndex = Index;
    form->FPopupListboxDragHoverIndex = Index;
    Listbox->InvalidateIndex(Index);
}

void TDDFormListboxItemEhData::MouseMove(TCustomListboxEh* Listbox, int Index, TShiftState, TPoint)
{
    TFilterDropDownForm* form = Form(Listbox);
    // Moves count only while a press is held and only when the hovered row changes. The whole list
    // repaints, since the lit range can grow or shrink.
    if (!form || form->FPopupListboxDownIndex < 0 || Index == form->FPopupListboxDragHoverIndex)
        return;
    form->FPopupListboxDragHoverIndex = Index;
    Listbox->Invalidate();
}

void TDDFormListboxItemEhData::MouseUp(TCustomListboxEh* Listbox, int Index, TShiftState Shift, TMouseButton,
                                       TPoint Pos)
{
    TFilterDropDownForm* form = Form(Listbox);
    if (!form)
        return;
    const int down = form->FPopupListboxDownIndex;
    const int hover = form->FPopupListboxDragHoverIndex;
    // However the release ends, the press is cleared and the list repainted.
    auto reset = Finally([form, Listbox] {
        form->FPopupListboxDownIndex = -1;
        Listbox->Invalidate();
    });
    // A release on the pressed row is a click. FEnterNotClearData keeps the other ticks, so
    // Execute flips only this row, which then becomes current.
    if (down == Index) {
        form->FEnterNotClearData = true;
        Execute(Listbox, Index, Shift, Pos);
        Listbox->SetItemIndex(Index);
    } else if (down >= 0 && hover >= 0) {
        const auto& refs = form->ListRefCheckingState();
        std::vector<bool>& ticks = form->ListValuesCheckingState();
        const auto baseOf = [&refs](int Row) { return Row >= 0 && Row < int(refs.size()) ? refs[size_t(Row)] : -1; };
        const int downBase = baseOf(down);
        // A drag sets every row in the range to the opposite of the pressed row's tick. Pressing
        // on ticked row 3 and releasing on row 6 unticks rows 3 to 6. A pressed row without a base
        // entry gives ticked.
        const bool value = downBase >= 0 && downBase < int(ticks.size()) ? !ticks[size_t(downBase)] : true;
        for (int row = std::min(down, hover); row <= std::max(down, hover); ++row) {
            const int base = baseOf(row);
            if (base >= 0 && base < int(ticks.size()))
                ticks[size_t(base)] = value;
        }
        form->UpdateSelectAllState();
    }
}

void TDDFormListboxItemEhData::Execute(TCustomListboxEh* Listbox, int Index, TShiftState, TPoint)
{
    TFilterDropDownForm* form = Form(Listbox);
    if (!form)
        return;
    // FInFilterListBox is true only while this runs; the guard restores the old value on exit,
    // including on exceptions.
    TRestoreGuard<bool> inList(form->FInFilterListBox);
    form->FInFilterListBox = true;
    std::vector<bool>& ticks = form->ListValuesCheckingState();
    // Without FEnterNotClearData, every tick is cleared first, so the chosen row ends up the only
    // one ticked.
    if (!form->FEnterNotClearData)
        std::fill(ticks.begin(), ticks.end(), false);
    const auto& refs = form->ListRefCheckingState();
    const int base = Index >= 0 && Index < int(refs.size()) ? refs[size_t(Index)] : -1;
    if (base >= 0 && base < int(ticks.size()))
        ticks[size_t(base)] = !ticks[size_t(base)];
    form->UpdateSelectAllState();
    Listbox->Invalidate();
}

void TDDFormListboxItemEhSelectAll::DrawItem(TCustomListboxEh* Listbox, int Index, const TRect& ARect,
                                             TGridDrawState State)
{
    TFilterDropDownForm* form = Form(Listbox);
    // The select-all box shows the form's three-state summary of the shown rows.
    const TCheckBoxState state = form ? form->SelectAllState() : cbUnchecked;
    const bool pressed = form && form->FPopupListboxDownIndex == Index;
    DrawTickBox(Listbox, ARect, state, pressed, false);
    DrawRowText(Listbox, Index, ARect, State, false, QString());
}

void TDDFormListboxItemEhSelectAll::MouseDown(TCustomListboxEh* Listbox, int Index, TMouseButton Button,
                                              TShiftState, TPoint)
{
    if (TFilterDropDownForm* form = Form(Listbox); form && Button == mbLeft) {
        form->FPopupListboxDownIndex = Index;
        form->FPopupListboxDragHoverIndex = Index;
        Listbox->InvalidateIndex(Index);
    }
}

void TDDFormListboxItemEhSelectAll::MouseUp(TCustomListboxEh* Listbox, int Index, TShiftState Shift, TMouseButton,
                                            TPoint Pos)
{
    TFilterDropDownForm* form = Form(Listbox);
    if (!form)
        return;
    // Execute runs only when the release lands on the pressed row; pressing and dragging off does
    // nothing.
    const bool same = form->FPopupListboxDownIndex == Index;
    form->FPopupListboxDownIndex = -1;
    if (same)
        Execute(Listbox, Index, Shift, Pos);
    Listbox->Invalidate();
}

void TDDFormListboxItemEhSelectAll::Execute(TCustomListboxEh* Listbox, int, TShiftState, TPoint)
{
    TFilterDropDownForm* form = Form(Listbox);
    if (!form)
        return;
    // Rows the search hides keep their ticks.
    const bool tick = form->SelectAllState() == cbUnchecked;
    std::vector<bool>& ticks = form->ListValuesCheckingState();
    for (int base : form->ListRefCheckingState())
        if (base >= 0 && base < int(ticks.size()))
            ticks[size_t(base)] = tick;
    form->UpdateSelectAllState();
    Listbox->Invalidate();
}

TDDFormListboxItemEhData* DDFormListboxItemEhData()
{
    // One data item, shared by every row of every form, made on first use.
    static const std::unique_ptr<TDDFormListboxItemEhData> item(new TDDFormListboxItemEhData);
    return item.get();
}

TDDFormListboxItemEhSelectAll* DDFormListboxItemEhSelectAll()
{
    static const std::unique_ptr<TDDFormListboxItemEhSelectAll> item(new TDDFormListboxItemEhSelectAll);
    return item.get();
}

// ============================================================================================
// TFilterDropDownForm
// ============================================================================================

DOV_PUBLISHED(TFilterDropDownForm)
{
    // Client size is readable and settable but not stored when the form is written.
    P.Prop("ClientHeight", [](TFilterDropDownForm* f) { return f->ClientHeight(); },
           [](TFilterDropDownForm* f, int v) { f->SetClientHeight(v); })
        .Stored(false);
    P.Prop("ClientWidth", [](TFilterDropDownForm* f) { return f->ClientWidth(); },
           [](TFilterDropDownForm* f, int v) { f->SetClientWidth(v); })
        .Stored(false);
    P.Prop("FormElements", &TFilterDropDownForm::FormElements, &TFilterDropDownForm::SetFormElements);
    P.Field("Panel1", &TFilterDropDownForm::Panel1);
    P.Field("bOk", &TFilterDropDownForm::bOk);
    P.Field("bCancel", &TFilterDropDownForm::bCancel);
    P.Method("bOkClick", &TFilterDropDownForm::bOkClick);
    P.Method("bCancelClick", &TFilterDropDownForm::bCancelClick);
}

TFilterDropDownForm::TFilterDropDownForm(TComponent* AOwner) : TCustomDropDownFormEh(AOwner) {}

TFilterDropDownForm::~TFilterDropDownForm()
{
    if (gFilterDropDownForm == this)
        gFilterDropDownForm = nullptr;
    delete FBaseList;
}

void TFilterDropDownForm::AfterConstruction()
{
    FilterDropDownFormsUnitStartUp();
    TCustomDropDownFormEh::AfterConstruction();
    // Menu items are the system menu height plus 2, and the left margin equals that. This leaves a
    // square, as wide as a menu button is high, for the sort marker: a menu height of 19 gives
    // items and margin of 21.
    FMenuItemHeight = GetSystemMetrics(SM_CYMENU) + 2;
    FLeftMargin = FMenuItemHeight;
    FBaseList = new TStringList;

    // The search edit and the list are the form's own make: its text leaves them out.
    FSearchEdit = Create<TDBEditEh>(this);
    FSearchEdit->SetSubComponent(true);
    FSearchEdit->SetParent(this);
    FSearchEdit->SetBounds(FLeftMargin, 5, std::max(10, ClientWidth() - FLeftMargin - 5), FSearchEdit->Height());
    FSearchEdit->SetAnchors(TAnchors{akLeft, akTop, akRight});
    FSearchEdit->SetFlat(true);
    TEditButtonEh* clear = FSearchEdit->EditButtons()->Add();
    clear->SetStyle(ebsGlyphEh);
    // The grid tools' cancel picture.
    TDBGridEhRes* res = DBGridEhRes();
    clear->Images()->SetNormalImages(ThemesEnabledEh() ? res->IMList10 : res->IMList10Bmp);
    clear->Images()->SetNormalIndex(10);
    // The clear button stays disabled until the search has text; SearchEditChange switches it.
    clear->SetEnabled(false);
    clear->SetOnClick(TButtonClickEventEh(this, &TFilterDropDownForm::SearchEditButtonClick));
    FSearchEdit->OnChange = TNotifyEvent(this, &TFilterDropDownForm::SearchEditChange);

    FFilterList = Create<TCustomListboxEh>(this);
    FFilterList->SetSubComponent(true);
    FFilterList->SetParent(this);
    // The list goes 5 pixels below the edit and down to Panel1's top, or to the client bottom
    // without Panel1. Both width and height are at least 10.
    const int top = FSearchEdit->Top() + FSearchEdit->Height() + 5;
    const int bottom = Panel1 ? Panel1->Top() : ClientHeight();
    FFilterList->SetBounds(FLeftMargin, top, std::max(10, ClientWidth() - FLeftMargin - 5), std::max(10, bottom - top));
    // With item objects, each row's object is the list item that draws it and takes its mouse and
    // key actions.
    FFilterList->SetUseItemObjects(true);
    FFilterList->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
    FFilterList->OnKeyPress = TKeyPressEvent(this, &TFilterDropDownForm::FilterListKeyPress);
}

void TFilterDropDownForm::InitForm(TWinControl* Host, TDynVarsEh* DynParams)
{
    // The base runs first. The item height follows the text height plus 1, the list is built, any
    // press is reset and the layout is redone; Init then empties the search and builds the list
    // again.
    TCustomDropDownFormEh::InitForm(Host, DynParams);
    FFilterList->SetItemHeight(FFilterList->GetTextHeight() + 1);
    UpdateFilterList();
    FPopupListboxDownIndex = -1;
    RealignControls();
    Init();
}

void TFilterDropDownForm::Init()
{
    // FInternalChanging stops SearchEditChange from rebuilding while SetText empties the search.
    // The list is then rebuilt once, explicitly.
    FInternalChanging = true;
    auto done = Finally([this] { FInternalChanging = false; });
    FSearchEdit->SetText(QString());
    FSearchEdit->EditButtons()->Items(0)->SetEnabled(false);
    UpdateFilterList();
    // Focus is moved now only when the form is showing and the list can take it. Otherwise the
    // list is only recorded as the control to activate.
    if (Showing() && FFilterList->CanFocus())
        SetActiveControl(FFilterList);
    else
        FActiveControl = FFilterList;
}

void TFilterDropDownForm::InitDataForBaseList()
{
    // Rows with no list item object get the shared data item; existing objects are kept. Ticks are
    // sized to the base list, all false, and refs reserve one extra entry for the select-all row.
    for (int i = 0; i < FBaseList->Count(); ++i)
        if (!dynamic_cast<TCustomListboxItemEh*>(FBaseList->Objects(i)))
            FBaseList->SetObjects(i, DDFormListboxItemEhData());
    FListValuesCheckingState.assign(size_t(FBaseList->Count()), false);
    FListRefCheckingState.reserve(size_t(FBaseList->Count()) + 1);
}

void TFilterDropDownForm::UpdateFilterList()
{
    TStrings* rows = FFilterList->Items();
    TUpdateGuard<TStrings> update(rows);
    // Row 0 is select-all, with a ref of -1. Each base string containing the search, both
    // upper-cased, follows with its base index as its ref, so ticks stay with values while the
    // search hides rows.
    rows->Clear();
    FListRefCheckingState.clear();
    rows->AddObject(SSelectAllEh, DDFormListboxItemEhSelectAll());
    FListRefCheckingState.push_back(-1);
    const QString search = AnsiUpperCase(FSearchEdit->Text());
    const HWND editWnd = FSearchEdit->HandleIfAllocated();
    for (int i = 0; i < FBaseList->Count(); ++i) {
        if (!search.isEmpty() && !AnsiUpperCase(FBaseList->Strings(i)).contains(search))
            continue;
        rows->AddObject(FBaseList->Strings(i), DDFormListboxItemEhData());
        FListRefCheckingState.push_back(i);
        // Typing goes on: the list is made again on the next change of the text.
        TMsg msg;
        // At every 256th base string (i = 255, 511, …), a key press waiting for the search edit
        // stops the build. The message stays queued, and the rest of the list appears after the
        // next change of the text.
        if (editWnd && (i & 255) == 255 && PeekMessage(msg, editWnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE))
            break;
    }
    UpdateSelectAllState();
}

void TFilterDropDownForm::UpdateSelectAllState()
{
    int ticked = 0, shown = 0;
    for (int base : FListRefCheckingState) {
        if (base < 0 || base >= int(FListValuesCheckingState.size()))
            continue;
        ++shown;
        if (FListValuesCheckingState[size_t(base)])
            ++ticked;
    }
    // Only shown rows count: none ticked gives unchecked, all ticked gives checked, and 2 of 5
    // gives grayed. An empty result is unchecked. Only row 0 repaints.
    FSelectAllState = ticked == 0 ? cbUnchecked : ticked == shown ? cbChecked : cbGrayed;
    FFilterList->InvalidateIndex(0);
}

void TFilterDropDownForm::SearchEditChange(TObject*)
{
    // Text set by Init is skipped; Init rebuilds the list itself.
    if (FInternalChanging)
        return;
    UpdateFilterList();
    // The clear button is usable only while there is text to clear.
    FSearchEdit->EditButtons()->Items(0)->SetEnabled(!FSearchEdit->Text().isEmpty());
    FFilterList->Invalidate();
}

void TFilterDropDownForm::SearchEditButtonClick(TObject*, bool& Handled)
{
    // Emptying the text fires OnChange, which rebuilds the full list and disables the button.
    FSearchEdit->SetText(QString());
    Handled = true;
}

void TFilterDropDownForm::FilterListKeyPress(TObject*, QChar& Key)
{
    // Space runs the current row's item like a click, keeping the other ticks. Key is then cleared
    // so the listbox does not act on the space itself.
    if (Key != QChar(u' '))
        return;
    const int index = FFilterList->ItemIndex();
    if (TCustomListboxItemEh* item = FFilterList->ItemObject(index)) {
        FEnterNotClearData = true;
        item->Execute(FFilterList, index, GetShiftState(), TPoint(0, 0));
    }
    Key = QChar();
}

void TFilterDropDownForm::RealignControls()
{
    const int editTop = FSearchEdit->Top();
    // Left-to-right, the edit and list start at the left margin. Right-to-left, they start 5 from
    // the left, so the margin falls on the right. Widths match either way, at least 10.
    if (!UseRightToLeftAlignment()) {
        FSearchEdit->SetBounds(FLeftMargin, editTop, std::max(10, ClientWidth() - FLeftMargin - 5), FSearchEdit->Height());
        FFilterList->SetLeft(FLeftMargin);
        FFilterList->SetWidth(std::max(10, ClientWidth() - FLeftMargin - 5));
    } else {
        FSearchEdit->SetBounds(5, editTop, std::max(10, ClientWidth() - FLeftMargin - 5), FSearchEdit->Height());
        FFilterList->SetLeft(5);
        FFilterList->SetWidth(std::max(10, ClientWidth() - FLeftMargin - 5));
    }
    const int top = FSearchEdit->Top() + FSearchEdit->Height() + 5;
    const int bottom = Panel1 ? Panel1->Top() : ClientHeight();
    FFilterList->SetTop(top);
    FFilterList->SetHeight(std::max(10, bottom - top));
}

void TFilterDropDownForm::bOkClick(TObject*)
{
    // In a modal run, setting the modal result ends it. A non-modal drop-down must be closed by
    // hand.
    SetModalResult(mrOk);
    if (DropDownMode() && !ModalMode())
        Close();
}

void TFilterDropDownForm::bCancelClick(TObject*)
{
    SetModalResult(mrCancel);
    if (DropDownMode() && !ModalMode())
        Close();
}

TFilterDropDownForm* GetFilterDropDownForm()
{
    // Made on the first call with the application as owner; FreeWhenApplicationGoesEh deletes it
    // at shutdown.
    if (!gFilterDropDownForm) {
        gFilterDropDownForm = Create<TFilterDropDownForm>(Application);
        FreeWhenApplicationGoesEh([] { delete gFilterDropDownForm; });
    }
    return gFilterDropDownForm;
}

void FilterDropDownFormsUnitStartUp()
{
    // A function-static initialiser runs the body once. It loads the unit's resource, registers
    // the classes, and points FilterDropDownFormProc at the shared-form getter.
    static const bool done = [] {
        InitFilterDropDownFormsResource();
        RegisterClasses<TPanel, TButton, TFilterDropDownForm>();
        FilterDropDownFormProc = &GetFilterDropDownForm;
        return true;
    }();
    (void)done;
}
