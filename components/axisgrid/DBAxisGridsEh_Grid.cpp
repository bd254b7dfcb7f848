// The axis grid: construction, the update and layout locks, the rebuild of the bars from the
// dataset, properties, timer and the window messages the grid handles itself.
#include "DBAxisGridsEh_Grid.h"

#include "DBAxisGridsEh_CellParams.h"
#include "DBAxisGridsEh_Collections.h"
#include "DBAxisGridsEh_Draw.h"
#include "DBAxisGridsEh_Inplace.h"
#include "components/foundation/core/DynVarsEh.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Streams.h"
#include "platform/winapi/WinUser.h"

DOV_PUBLISHED(TCustomDBAxisGridEh) {}

// ---------------------------------------------------------------- construction

TCustomDBAxisGridEh::TCustomDBAxisGridEh(TComponent* AOwner) : TCustomGridEh(AOwner)
{
    // The grid starts with all four operations allowed: insert, update, delete and append.
    FAllowedOperations = TDBGridEhAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh};
}

// Creates the owned parts after the base grid's own AfterConstruction has run. The destructor
// frees each of them, plus the edit-buttons box, which is made on first request, and the hint
// font.
void TCustomDBAxisGridEh::AfterConstruction()
{
    TCustomGridEh::AfterConstruction();
    FAcquireFocus = true;
    FColumnDefValues = CreateAxisBarDefValues();
    FAxisBars = CreateAxisBars();
    FVisibleAxisBars = new TAxisBarsEhList();
    SetRowCount(2);
    SetColCount(2);
    FDataLink = CreateDataLink();
    SetColor(clWindow);
    SetParentColor(false);
    FUserChange = true;
    FDefaultDrawing = true;
    // Four is the non-flat spacing; FlatChanged switches it between 2 and 4 later.
    FInterlinear = 4;
    FColCellParamsEh = CreateColCellParams();
    FDummiFont = new TFont();
    FDynProps = Create<TDynVarsEh>(this);
    FBorder = Create<TControlBorderEh>(this);
}

TCustomDBAxisGridEh::~TCustomDBAxisGridEh()
{
    // Destroying puts csDestroying into the component state, so BeingDestroyed is true from here
    // on. EndUpdate, Invalidate, InternalLayout and SetAllowedOperations then skip their work.
    Destroying();
    // Detach first, so no notification of the link reaches bars that are being freed.
    SetDataSource(nullptr);
    // The memory table is only forgotten, not deleted: the grid does not free it.
    FIntMemTable = nullptr;
    delete FColCellParamsEh;
    FColCellParamsEh = nullptr;
    delete FAxisBars;
    FAxisBars = nullptr;
    delete FColumnDefValues;
    FColumnDefValues = nullptr;
    delete FVisibleAxisBars;
    FVisibleAxisBars = nullptr;
    delete FDataLink;
    FDataLink = nullptr;
    delete FDynProps;
    FDynProps = nullptr;
    delete FBorder;
    FBorder = nullptr;
    delete FEditButtonsBox;
    FEditButtonsBox = nullptr;
    delete FHintFont;
    FHintFont = nullptr;
    delete FDummiFont;
    FDummiFont = nullptr;
}

bool TCustomDBAxisGridEh::BeingDestroyed() const { return ComponentState().Contains(csDestroying); }
bool TCustomDBAxisGridEh::IsLoading() const { return ComponentState().Contains(csLoading); }

// ---------------------------------------------------------------- update and layout locks

void TCustomDBAxisGridEh::BeginUpdate()
{
    // Only the outermost BeginUpdate clears the pending flag, so a request left from an earlier
    // round cannot fire in this one.
    if (FUpdateLock == 0)
        FLayoutChangedInUpdateLock = false;
    ++FUpdateLock;
}

void TCustomDBAxisGridEh::EndUpdate()
{
    // An unmatched EndUpdate leaves the counter at zero rather than wrapping the unsigned byte.
    if (FUpdateLock > 0)
        --FUpdateLock;
    // A layout requested during the update lock runs once when the last lock goes, however many
    // requests came in.
    if (FUpdateLock == 0 && FLayoutChangedInUpdateLock && !BeingDestroyed()) {
        LayoutChanged();
        FLayoutChangedInUpdateLock = false;
    }
}

// Every layout lock also holds one update lock. The bars' collection is put into update only by
// the outermost layout lock.
void TCustomDBAxisGridEh::BeginLayout()
{
    BeginUpdate();
    if (FLayoutLock == 0 && FAxisBars)
        FAxisBars->BeginUpdate();
    ++FLayoutLock;
}

void TCustomDBAxisGridEh::EndLayout()
{
    if (FLayoutLock == 0)
        return;
    // Only releasing the outermost layout lock rebuilds; nested releases just count down.
    // UpdateBoundaries runs on every release.
    auto end = [this] {
        // A failed rebuild still leaves both counters and the bars' update balanced.
        auto release = Finally([this] {
            if (FLayoutLock == 1) {
                if (FAxisBars)
                    FAxisBars->EndUpdate();
                // The rebuild just done answers any request noted meanwhile. Without clearing the
                // flag, the EndUpdate below would run LayoutChanged a second time.
                FLayoutChangedInUpdateLock = false;
            }
            if (FLayoutLock > 0)
                --FLayoutLock;
            EndUpdate();
            UpdateBoundaries();
        });
        if (FLayoutLock == 1)
            InternalLayout();
    };
    // The rebuild moves and reloads an open editor: what was typed into it stays where the
    // cell it was typed into stays current.
    if (FLayoutLock == 1 && FDataLink)
        FDataLink->KeepTyping(end);
    else
        end();
}

bool TCustomDBAxisGridEh::TryBeginLayout()
{
    // Fails while any lock is held, so a rebuild never starts inside another rebuild or inside an
    // update.
    if (FUpdateLock != 0 || FLayoutLock != 0)
        return false;
    BeginLayout();
    return true;
}

void TCustomDBAxisGridEh::LayoutChanged()
{
    // There are three cases. With no lock held, it rebuilds now. Under an update lock alone, it
    // notes the request for EndUpdate. Under a layout lock, it drops the request, because the
    // outermost EndLayout rebuilds anyway.
    if (TryBeginLayout())
        EndLayout();
    else if (FUpdateLock > 0 && FLayoutLock == 0)
        FLayoutChangedInUpdateLock = true;
}

void TCustomDBAxisGridEh::EndLayoutNoNotify()
{
    // Releases the same locks as EndLayout, but skips InternalLayout and UpdateBoundaries.
    if (FLayoutLock == 0)
        return;
    if (FLayoutLock == 1 && FAxisBars)
        FAxisBars->EndUpdate();
    --FLayoutLock;
    EndUpdate();
}

void TCustomDBAxisGridEh::PostDeferredLayout()
{
    // Without a window nothing is queued, and the request is not kept anywhere else.
    if (!HandleAllocated())
        return;
    TMsg msg{};
    // PM_NOREMOVE only looks, so at most one deferred request waits in the queue.
    if (PeekMessage(msg, HandleIfAllocated(), WM_DEFERREDLAYOUT_EH, WM_DEFERREDLAYOUT_EH, PM_NOREMOVE))
        return;
    // The active drop-down list goes along as wParam; this class returns null for it.
    PostMessage(HandleIfAllocated(), WM_DEFERREDLAYOUT_EH, WPARAM(GetActiveDropDownListbox()), 0);
}

// Releases the one layout lock (with its update lock) that the caller took, and leaves the
// rebuild to the message queue.
void TCustomDBAxisGridEh::EndLayoutDeferred()
{
    // The post comes first: if EndUpdate then rebuilds at once, InternalLayout removes the message
    // just posted.
    PostDeferredLayout();
    EndLayoutNoNotify();
}

void TCustomDBAxisGridEh::WMDeferredLayout(TMessage&)
{
    // The message holds no lock of its own: while someone else holds one, ask again later.
    if (TryBeginLayout())
        EndLayout();
    else
        PostDeferredLayout();
}

// ---------------------------------------------------------------- rebuilding the bars

void TCustomDBAxisGridEh::InternalLayout()
{
    // Nothing is rebuilt while streaming; Loaded asks for the layout once the properties are in.
    if (IsLoading() || BeingDestroyed())
        return;
    // The rebuild in progress satisfies a request still waiting in the queue.
    if (HandleAllocated()) {
        TMsg msg{};
        // Every queued deferred request is removed, not just one.
        while (PeekMessage(msg, HandleIfAllocated(), WM_DEFERREDLAYOUT_EH, WM_DEFERREDLAYOUT_EH, PM_REMOVE)) {
        }
    }
    // Painting stays locked for the whole rebuild; Finally unlocks it even if a step throws.
    LockPaint();
    auto unlock = Finally([this] { UnlockPaint(); });

    // Automatic bars placed before a stored one: the collection is no longer a default one.
    bool seenAuto = false;
    // Take bars [auto A, stored S]: A sets seenAuto, then S triggers removal of every unstored
    // bar, leaving [S]. The order [S, A] keeps both. Deleting from the end keeps the indices of
    // the remaining bars valid.
    for (int i = 0; i < FAxisBars->Count(); ++i) {
        TAxisBarEh* bar = FAxisBars->Items(i);
        if (!bar->Stored()) {
            seenAuto = true;
        } else if (seenAuto) {
            for (int j = FAxisBars->Count() - 1; j >= 0; --j)
                if (!FAxisBars->Items(j)->Stored())
                    delete FAxisBars->Items(j);
            break;
        }
    }

    // The map is rebuilt from nothing on each layout and filled only while the link is active.
    FDataLink->ClearMapping();
    if (FDataLink->Active())
        DefineFieldMap();

    const bool bind = FDataLink->Active() || !FDataLink->DefaultFields();
    // Customized bars are all kept: each is bound again by its own settings, or detached when
    // there is nothing to bind to.
    if (FAxisBars->State() == csCustomized) {
        for (int i = 0; i < FAxisBars->Count(); ++i) {
            TAxisBarEh* bar = FAxisBars->Items(i);
            if (bind)
                bar->BindField();
            else
                bar->SetField(nullptr);
        }
    } else {
        if (bind) {
            // Default bars whose field is not among the mapped fields, or that have no field, are
            // deleted; the loop runs backwards so deletions do not skip bars.
            for (int i = FAxisBars->Count() - 1; i >= 0; --i) {
                TAxisBarEh* bar = FAxisBars->Items(i);
                TField* f = bar->Field();
                bool mapped = false;
                for (int k = 0; f && k < FDataLink->FieldCount() && !mapped; ++k)
                    mapped = FDataLink->GetFields(k) == f;
                if (!mapped)
                    delete bar;
            }
        } else {
            FAxisBars->Clear();
        }
        // One bar per mapped field. When the map is empty, the code above has deleted or cleared
        // every bar, so exactly one bar with no field remains.
        int positions = FDataLink->FieldCount();
        if (positions == 0 && FAxisBars->Count() == 0)
            positions = 1;
        for (int i = 0; i < positions; ++i) {
            TField* f = FDataLink->GetFields(i);
            TAxisBarEh* bar = nullptr;
            if (f) {
                // The search starts at i because positions before i are already settled. Take
                // fields [X, Y] and bars [Y, X]: i=0 finds X at 1 and moves it to 0; i=1 finds Y
                // at 1.
                for (int j = i; j < FAxisBars->Count() && !bar; ++j)
                    if (FAxisBars->Items(j)->Field() == f)
                        bar = FAxisBars->Items(j);
                if (!bar) {
                    bar = FAxisBars->AddDefaultBar();
                    bar->SetField(f);
                }
            } else {
                bar = FAxisBars->AddDefaultBar();
            }
            bar->SetIndex(i);
        }
    }
    // The visible list may still point at bars deleted above, so it is emptied.
    FVisibleAxisBars->Clear();
}

void TCustomDBAxisGridEh::DefineFieldMap()
{
    // Customized bars give a sparse map with one entry per bar, in bar order. Otherwise the map
    // holds the dataset's visible fields in field order.
    if (FAxisBars->State() == csCustomized) {
        FDataLink->SetSparseMap(true);
        for (int i = 0; i < FAxisBars->Count(); ++i)
            FDataLink->AddMapping(FAxisBars->Items(i)->FieldName());
    } else {
        FDataLink->SetSparseMap(false);
        TDataSet* ds = FDataLink->DataSet();
        for (int i = 0; i < ds->Fields()->Count(); ++i) {
            TField* f = ds->Fields()->Fields(i);
            if (f->Visible())
                FDataLink->AddMapping(f->FieldName());
        }
    }
}

void TCustomDBAxisGridEh::GetBarFieldList(std::vector<TField*>& List)
{
    // Appends to List without clearing it; adds nothing when there is no dataset.
    if (TDataSet* ds = FDataLink->DataSet())
        for (int i = 0; i < ds->Fields()->Count(); ++i)
            List.push_back(ds->Fields()->Fields(i));
}

// ---------------------------------------------------------------- properties

void TCustomDBAxisGridEh::SetAllowedOperations(TDBGridEhAllowedOperations Value)
{
    if (FAllowedOperations == Value)
        return;
    FAllowedOperations = Value;
    // The link is told of the change so it can react to the new set of operations.
    if (!BeingDestroyed())
        FDataLink->LayoutChanged();
}

// These setters copy the contents into the grid's own objects via Assign; the argument stays the
// caller's.
void TCustomDBAxisGridEh::SetAxisBars(TGridAxisBarsEh* Value) { FAxisBars->Assign(Value); }
void TCustomDBAxisGridEh::SetAxisBarDefValues(TAxisBarDefValuesEh* Value) { FColumnDefValues->Assign(Value); }
void TCustomDBAxisGridEh::SetDynProps(TDynVarsEh* Value) { FDynProps->Assign(Value); }
void TCustomDBAxisGridEh::SetBorder(TControlBorderEh* Value) { FBorder->Assign(Value); }

void TCustomDBAxisGridEh::SetReadOnly(bool Value)
{
    if (FReadOnly == Value)
        return;
    FReadOnly = Value;
    // Both calls are empty in this class and do work only where overridden.
    DataChanged();
    UpdateColWidths();
}

void TCustomDBAxisGridEh::SetDrawMemoText(bool Value)
{
    if (FDrawMemoText == Value)
        return;
    FDrawMemoText = Value;
    // Goes through LayoutChanged, so under a lock the rebuild waits for the lock's release.
    LayoutChanged();
}

void TCustomDBAxisGridEh::SetDrawGraphicData(bool Value)
{
    if (FDrawGraphicData == Value)
        return;
    FDrawGraphicData = Value;
    LayoutChanged();
}

// ---------------------------------------------------------------- timer 1

void TCustomDBAxisGridEh::StartTimer(int Interval)
{
    // Timer id 1 on the grid's window. An active timer is restarted only when the interval
    // differs; otherwise it keeps running.
    if (!FTimerActive) {
        SetTimer(Handle(), 1, UINT(Interval));
    } else if (Interval != FTimerInterval) {
        KillTimer(Handle(), 1);
        SetTimer(Handle(), 1, UINT(Interval));
        FTimerInterval = Interval;
    }
    FTimerActive = true;
}

void TCustomDBAxisGridEh::StopTimer()
{
    // The state is reset even when there is no window; -1 marks no interval.
    if (FTimerActive && HandleAllocated())
        KillTimer(HandleIfAllocated(), 1);
    FTimerActive = false;
    FTimerInterval = -1;
}

// ---------------------------------------------------------------- small operations

void TCustomDBAxisGridEh::Invalidate()
{
    // Skipped while destroying, or when InvalidateWhenUnlocked returns true. Otherwise the child
    // controls are repainted too.
    if (BeingDestroyed() || InvalidateWhenUnlocked())
        return;
    TCustomGridEh::Invalidate();
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->Invalidate();
}

bool TCustomDBAxisGridEh::IsMouseInRect(const TRect& ARect)
{
    TPoint p;
    // Reads the cursor at call time in client coordinates, not the position from a message.
    GetCursorPos(p);
    p = ScreenToClient(p);
    return PtInRect(ARect, p);
}

bool TCustomDBAxisGridEh::InplaceEditorVisible() { return InplaceEditor() && InplaceEditor()->Visible(); }

TDBAxisGridEhCenter* TCustomDBAxisGridEh::GetCenter() { return DBAxisGridEhDefaultCenter(); }

void TCustomDBAxisGridEh::SetFocus() { TCustomGridEh::SetFocus(); }

TSortMarkerStyleEh TCustomDBAxisGridEh::GetSortMarkerStyle() { return smstDefaultEh; }
TAlignment TCustomDBAxisGridEh::GetDefaultTitleAlignment() { return taLeftJustify; }
TColor TCustomDBAxisGridEh::GetDefaultTitleColor() { return FixedColor(); }

TColor TCustomDBAxisGridEh::GetGrayHighlightColor() { return GrayColor(clHighlight); }

QString TCustomDBAxisGridEh::GetAxisBarsPropertyName() { return QStringLiteral("<Define property Name>"); }
bool TCustomDBAxisGridEh::IsFixed3D() { return true; }

void TCustomDBAxisGridEh::GetThemeTitleFillRect(TRect& ARect, bool IncVert, bool IncHorz)
{
    // Grows the rectangle by 2 pixels: IncHorz moves Bottom, IncVert moves Right. Example:
    // (0,0,50,20) with both becomes (0,0,52,22).
    if (IncHorz)
        ARect.Bottom += 2;
    if (IncVert)
        ARect.Right += 2;
}

bool TCustomDBAxisGridEh::IsCustomStyleActive() { return false; }
TAxisBarEh* TCustomDBAxisGridEh::GetTitleAxisBarAt(int, int) { return nullptr; }
TWinControl* TCustomDBAxisGridEh::GetActiveDropDownListbox() { return nullptr; }
void TCustomDBAxisGridEh::ResetBarLookupValues(TAxisBarEh*) {}
int TCustomDBAxisGridEh::GetCellTreeElmentsAreaWidth() { return 0; }
bool TCustomDBAxisGridEh::CellHave3DFrame(int ACol, int ARow, TGridDrawState, const TRect&)
{
    // Only fixed cells get a frame. With one fixed column and row, (0,5) is framed and (1,1) is
    // not.
    return ACol < FixedColCount() || ARow < FixedRowCount();
}
void TCustomDBAxisGridEh::GetAxisBarCurrentCell(TAxisBarEh*, int& ACol, int& ARow)
{
    // The bar is ignored: every bar reports the grid's current cell.
    ACol = Col();
    ARow = Row();
}
int TCustomDBAxisGridEh::GetEditorTextIndent(TAxisBarEh*) { return 3; }
void TCustomDBAxisGridEh::AxisBarRemoving(TAxisBarEh* Bar)
{
    // The cell editor keeps the list of recent entries of the bar it last edited.
    if (auto* editor = dynamic_cast<TDBAxisGridInplaceEdit*>(InplaceEditor()))
        editor->AxisBarRemoving(Bar);
}
void TCustomDBAxisGridEh::DataChanged() {}
void TCustomDBAxisGridEh::DataSetScrolled(int) {}
void TCustomDBAxisGridEh::UpdateColWidths() {}
void TCustomDBAxisGridEh::UpdateActiveRow() {}
void TCustomDBAxisGridEh::GetCellParams(TAxisBarEh*, TFont*, TColor&, TGridDrawState&) {}
void TCustomDBAxisGridEh::CancelEditing() {}

TAxisBarDefValuesEh* TCustomDBAxisGridEh::CreateAxisBarDefValues() { return Create<TAxisBarDefValuesEh>(this); }

TGridAxisBarsEh* TCustomDBAxisGridEh::CreateAxisBars()
{
    return Create<TGridAxisBarsEh>(this, TAxisBarEh::StaticClassInfo());
}

TAxisGridDataLinkEh* TCustomDBAxisGridEh::CreateDataLink() { return Create<TAxisGridDataLinkEh>(this); }
TAxisColCellParamsEh* TCustomDBAxisGridEh::GetSharedColCellParams() { return FColCellParamsEh; }
TAxisColCellParamsEh* TCustomDBAxisGridEh::CreateColCellParams() { return Create<TAxisColCellParamsEh>(); }

void TCustomDBAxisGridEh::SetSelectedIndex(int)
{
    // This base class has no selection of its own. Here GetSelectedIndex reports -1, so
    // UpdateEditButtonsBox hides the box.
    throw Exception(QStringLiteral(" TCustomDBAxisGridEh.SetSelectedIndex must be realized in the inherited class."));
}
int TCustomDBAxisGridEh::GetSelectedIndex() { return -1; }

void TCustomDBAxisGridEh::SetTitleFont(TFont*)
{
    throw Exception(QStringLiteral("Write TCustomDBAxisGridEh.SetTitleFont in the inherited class"));
}

TFont* TCustomDBAxisGridEh::GetTitleFont()
{
    throw Exception(QStringLiteral("Write TCustomDBAxisGridEh.GetTitleFont in the inherited class"));
}

// The flat look uses spacing 2; any other uses 4.
void TCustomDBAxisGridEh::FlatChanged() { FInterlinear = Flat() ? 2 : 4; }

void TCustomDBAxisGridEh::CurrentCellMoved(TGridCoord OldCurrent)
{
    TCustomGridEh::CurrentCellMoved(OldCurrent);
    // Both a move of the current cell and a scroll reposition or hide the buttons box.
    UpdateEditButtonsBox();
}

void TCustomDBAxisGridEh::ScrollPositionChanged(int64_t OldHorzPos, int64_t OldVertPos)
{
    TCustomGridEh::ScrollPositionChanged(OldHorzPos, OldVertPos);
    UpdateEditButtonsBox();
}

// ---------------------------------------------------------------- edit-buttons box

bool TCustomDBAxisGridEh::IsEditButtonsBoxVisible() { return FEditButtonsBox && FEditButtonsBox->Visible(); }

TEditButtonsBoxEh* TCustomDBAxisGridEh::GetEditButtonsBox()
{
    // Made on first request as a hidden, zero-size child of the grid; later calls return the same
    // box.
    if (!FEditButtonsBox) {
        FEditButtonsBox = Create<TEditButtonsBoxEh>(this);
        FEditButtonsBox->SetBounds(0, 0, 0, 0);
        FEditButtonsBox->SetVisible(false);
        FEditButtonsBox->SetParent(this);
        FEditButtonsBox->SetOnCreateEditButtonControl(
            TCreateEditButtonControlEvent(this, &TCustomDBAxisGridEh::CreateEditButtonControl));
    }
    return FEditButtonsBox;
}

void TCustomDBAxisGridEh::CreateEditButtonControl(TEditButtonControlEh*& Control)
{
    // Every button control starts visible at 10 by 17 pixels.
    Control = Create<TEditButtonControlEh>(this);
    Control->ControlStyle.Include(csReplicatable);
    Control->SetBounds(0, 0, 10, 17);
    Control->SetVisible(true);
}

void TCustomDBAxisGridEh::UpdateEditButtonsBox()
{
    const int sel = SelectedIndex();
    // An index outside the bars, such as -1, hides the box, as does a bar that needs no box.
    if (sel >= 0 && FAxisBars && sel < FAxisBars->Count()) {
        TAxisBarEh* bar = FAxisBars->Items(sel);
        if (bar->EditButtonsBoxNeeded()) {
            bar->SetupEditButtonsBox(GetEditButtonsBox(), bar->GetEditButtonsBoxRect(CellRect(Col(), Row())));
            return;
        }
    }
    HideEditButtonsBox();
}

void TCustomDBAxisGridEh::HideEditButtonsBox()
{
    if (FEditButtonsBox && FEditButtonsBox->Visible())
        FEditButtonsBox->SetVisible(false);
}

// ---------------------------------------------------------------- streaming

// Equal contents: both collections stream to the same bytes.
static bool SameBars(TGridAxisBarsEh* A, TGridAxisBarsEh* B)
{
    TMemoryStream sa, sb;
    A->SaveToStream(&sa);
    B->SaveToStream(&sb);
    // The size check comes first, so memcmp never reads past the shorter stream.
    return sa.Size() == sb.Size() && memcmp(sa.Memory(), sb.Memory(), size_t(sa.Size())) == 0;
}

void TCustomDBAxisGridEh::DefineProperties(TFiler* Filer)
{
    TCustomGridEh::DefineProperties(Filer);
    bool hasData;
    auto* ancestor = dynamic_cast<TCustomDBAxisGridEh*>(Filer->Ancestor());
    // Under an ancestor, the bars are written only when their state or streamed bytes differ from
    // it. Without one, they are written only when customized.
    if (ancestor)
        hasData = ancestor->FAxisBars->State() != FAxisBars->State() || !SameBars(FAxisBars, ancestor->FAxisBars);
    else
        hasData = FAxisBars->State() == csCustomized;
    Filer->DefineProperty(GetAxisBarsPropertyName(), [this](TReader* R) { ReadAxisBars(R); },
                          [this](TWriter* W) { WriteAxisBars(W); }, hasData);
    // The design-info entry is read and skipped and never written.
    Filer->DefineProperty(QStringLiteral("DesignInfoCollection"), [this](TReader* R) { ReadDesignInfo(R); },
                          TWriterProc(), false);
}

void TCustomDBAxisGridEh::ReadAxisBars(TReader* Reader)
{
    // Cleared first so the streamed bars replace the current ones instead of adding to them.
    FAxisBars->Clear();
    Reader->ReadCollection(FAxisBars);
}

void TCustomDBAxisGridEh::WriteAxisBars(TWriter* Writer) { Writer->WriteCollection(FAxisBars); }

void TCustomDBAxisGridEh::ReadDesignInfo(TReader* Reader) { Reader->SkipValue(); }

void TCustomDBAxisGridEh::Loaded()
{
    TCustomGridEh::Loaded();
    // Rebuilds at once when no lock is held, then posts a deferred rebuild and releases one layout
    // lock if one is held.
    LayoutChanged();
    EndLayoutDeferred();
}
