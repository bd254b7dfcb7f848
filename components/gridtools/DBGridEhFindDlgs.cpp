// The find dialog.
#include "DBGridEhFindDlgs.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/winapi/WinUser.h"

// Kept as a free function outside the namespace below, because Q_INIT_RESOURCE cannot expand
// inside a namespace.
static void InitFindDlgsResource() { Q_INIT_RESOURCE(DBGridEhFindDlgs); }

namespace {

// Caption of the row standing for all columns. FillColumnsList always adds it last, so the rest of
// the dialog identifies it as the row at Count() - 1.
const QString SAllColumnsEh = QStringLiteral("<Все>");

// The one dialog of the process; its destructor resets this to nullptr so ShowDBGridEhFindDialog
// makes a new one instead of using a freed pointer.
TDBGridEhFindDlg* gFindDlg = nullptr;

}  // namespace

void DBGridEhFindDlgsUnitStartUp()
{
    // The function-local static runs the setup once per process, and later calls do nothing. It
    // registers the classes of the form's controls and points DBGridEhFindDialogProc at
    // ShowDBGridEhFindDialog.
    static const bool done = [] {
        InitFindDlgsResource();
        RegisterClasses<TLabel, TButton, TDBComboBoxEh, TDBCheckBoxEh, TDBGridEhFindDlg>();
        DBGridEhFindDialogProc = &ShowDBGridEhFindDialog;
        return true;
    }();
    (void)done;
}

// The strings here must match the member names in the form resource, so renaming a member means
// changing its string too. The client size is published but not stored.
DOV_PUBLISHED(TDBGridEhFindDlg)
{
    using T = TDBGridEhFindDlg;
    P.Prop("ClientHeight", [](T* f) { return f->ClientHeight(); }, [](T* f, int v) { f->SetClientHeight(v); })
        .Stored(false);
    P.Prop("ClientWidth", [](T* f) { return f->ClientWidth(); }, [](T* f, int v) { f->SetClientWidth(v); })
        .Stored(false);
    P.Field("Label1", &T::Label1);
    P.Field("Label2", &T::Label2);
    P.Field("Label3", &T::Label3);
    P.Field("Label4", &T::Label4);
    P.Field("Label5", &T::Label5);
    P.Field("cbText", &T::cbText);
    P.Field("cbFindIn", &T::cbFindIn);
    P.Field("cbMatchinType", &T::cbMatchinType);
    P.Field("cbFindDirection", &T::cbFindDirection);
    P.Field("cbCharCase", &T::cbCharCase);
    P.Field("cbUseFormat", &T::cbUseFormat);
    P.Field("bFind", &T::bFind);
    P.Field("bCancel", &T::bCancel);
    P.Field("dbcTreeFindRange", &T::dbcTreeFindRange);
    P.Method("bFindClick", &T::bFindClick);
    P.Method("bCancelClick", &T::bCancelClick);
    P.Method("cbFindInChange", &T::cbFindInChange);
    P.Method("cbTextChange", &T::cbTextChange);
    P.Method("FormKeyDown", &T::FormKeyDown);
    P.Method("FormCreate", &T::FormCreate);
    P.Method("FormDestroy", &T::FormDestroy);
}

TDBGridEhFindDlg::TDBGridEhFindDlg(TComponent* AOwner)
    : TForm(AOwner), FFindColumnsList(std::make_unique<TColumnsEhList>())
{
    // Running the start-up here keeps registration in place even when nothing called it before the
    // first dialog.
    DBGridEhFindDlgsUnitStartUp();
}

TDBGridEhFindDlg::~TDBGridEhFindDlg()
{
    if (gFindDlg == this)
        gFindDlg = nullptr;
    // Unregisters from the grid so it does not notify a dialog that no longer exists.
    if (FGrid)
        FGrid->RemoveFreeNotification(this);
}

void TDBGridEhFindDlg::Loaded()
{
    TForm::Loaded();
    // If the form text made any of these controls missing, handlers and first choices are all
    // skipped.
    if (!cbText || !cbFindIn || !cbFindDirection || !dbcTreeFindRange || !cbMatchinType || !cbCharCase ||
        !cbUseFormat)
        return;
    // The change handlers are the dialog's own; the form resource names only the buttons'.
    cbText->OnChange = TNotifyEvent(this, &TDBGridEhFindDlg::cbTextChange);
    // Direction and tree range share cbTextChange, so changing them also makes the next search a
    // first try.
    cbFindIn->OnChange = TNotifyEvent(this, &TDBGridEhFindDlg::cbFindInChange);
    cbFindDirection->OnChange = TNotifyEvent(this, &TDBGridEhFindDlg::cbTextChange);
    dbcTreeFindRange->OnChange = TNotifyEvent(this, &TDBGridEhFindDlg::cbTextChange);
    // Matching row 0 is "any part" and direction row 2 is "all", per the switches in bFindClick;
    // tree range row 0 is all nodes.
    cbMatchinType->SetItemIndex(0);
    cbFindDirection->SetItemIndex(2);
    dbcTreeFindRange->SetItemIndex(0);
    cbCharCase->SetChecked(false);
    cbUseFormat->SetChecked(true);
}

void TDBGridEhFindDlg::FormCreate(TObject*)
{
    Font()->SetName(QStringLiteral("MS Sans Serif"));
    // The designed height includes the tree range row. Execute restores it for tree tables and
    // otherwise cuts the client area at dbcTreeFindRange's top.
    FSourceHeight = Height();
}

// The form's destructor runs this after the dialog's own members are gone; the column list goes
// with them.
void TDBGridEhFindDlg::FormDestroy(TObject*) {}

void TDBGridEhFindDlg::DoShow()
{
    TForm::DoShow();
    // FTextFirst stays set until the text box can take focus, so a show where it cannot still
    // leaves the focus move pending.
    if (FTextFirst && cbText->CanFocus()) {
        FTextFirst = false;
        SetActiveControl(cbText);
    }
}

void TDBGridEhFindDlg::Notification(TComponent* AComponent, TOperation Operation)
{
    TForm::Notification(AComponent, Operation);
    // The grid's columns go with it, so their pointers are dropped from both lists before any
    // later call can reach them.
    if (Operation == opRemove && AComponent == FGrid) {
        FGrid = nullptr;
        if (FFindColumnsList)
            FFindColumnsList->Clear();
        cbFindIn->Items()->Clear();
    }
}

void TDBGridEhFindDlg::Execute(TCustomDBGridEh* Grid, const QString& Text, bool Modal, TColumnsEhList*,
                               const QString&)
{
    // The tree range row shows only for an active data set that implements IMemTableEh and views
    // its data as a tree list.
    TDataSet* ds = Grid && Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
    auto* table = ds && ds->Active() ? dynamic_cast<IMemTableEh*>(ds) : nullptr;
    const bool tree = table && table->GetViewAsTreeList();
    Label4->SetVisible(tree);
    dbcTreeFindRange->SetVisible(tree);
    if (tree)
        SetHeight(FSourceHeight);
    else
        SetClientHeight(dbcTreeFindRange->Top());

    cbText->SetText(Text);
    // Only the current grid stays registered for free notification; switching grids unregisters
    // from the old one first.
    if (FGrid != Grid) {
        if (FGrid)
            FGrid->RemoveFreeNotification(this);
        FGrid = Grid;
        if (FGrid)
            FGrid->FreeNotification(this);
    }
    FillColumnsList();

    // Every opening looks in the grid's current column (all of them when it is not listed).
    int row = -1;
    if (FGrid) {
        const int selected = FGrid->SelectedIndex();
        if (selected >= 0 && selected < FGrid->Columns()->Count())
            row = cbFindIn->Items()->IndexOf(FGrid->ColumnListCaption(FGrid->Columns()->Items(selected)));
    }
    {
        // The handler is detached so setting the index does not rebuild the search list here;
        // FillFindColumnsList runs once below after the form closes.
        TRestoreGuard<TNotifyEvent> detached(cbFindIn->OnChange, TNotifyEvent());
        cbFindIn->SetItemIndex(row);
    }

    // A new opening makes the next search a first try, so an "all" direction starts from the top.
    FIsFirstTry = true;
    if (Visible())
        Close();
    // The text box becomes the active control once the form shows (a hidden form takes none).
    FTextFirst = true;
    FillFindColumnsList();
    if (Modal) {
        SetFormStyle(fsNormal);
        ShowModal();
    } else {
        SetFormStyle(fsStayOnTop);
        Show();
        SetFocus();
    }
}

void TDBGridEhFindDlg::FillColumnsList()
{
    // The change handler is detached while the rows are rebuilt and comes back when the guard
    // leaves scope.
    TRestoreGuard<TNotifyEvent> detached(cbFindIn->OnChange, TNotifyEvent());
    TStrings* items = cbFindIn->Items();
    {
        TUpdateGuard<TStrings> update(items);
        items->Clear();
        // When FColumnFields has entries, their captions and columns are listed instead of the
        // grid's searchable columns. Each row's object is its column, and the all-columns row
        // carries none.
        if (!FColumnFields.empty()) {
            for (const TColumnFieldEh& f : FColumnFields)
                items->AddObject(f.Caption, f.Column);
        } else if (FGrid) {
            TColumnsEhList columns;
            FGrid->SearchableColumns(&columns);
            for (int i = 0; i < columns.Count(); ++i)
                items->AddObject(FGrid->ColumnListCaption(columns.Items(i)), columns.Items(i));
        }
        items->Add(SAllColumnsEh);
    }
    cbFindIn->KeyItems()->Assign(items);
}

void TDBGridEhFindDlg::FillFindColumnsList()
{
    TStrings* items = cbFindIn->Items();
    // No selection falls back to the last row, all columns.
    if (cbFindIn->ItemIndex() < 0 && items->Count() > 0) {
        TRestoreGuard<TNotifyEvent> detached(cbFindIn->OnChange, TNotifyEvent());
        cbFindIn->SetItemIndex(items->Count() - 1);
    }
    FFindColumnsList->Clear();
    const int index = cbFindIn->ItemIndex();
    // With no rows at all (after the grid was removed), index -1 equals Count() - 1 and the list
    // stays empty. Rows whose object is not a TColumnEh are skipped.
    if (index == items->Count() - 1) {
        for (int i = 0; i < items->Count() - 1; ++i)
            if (auto* column = dynamic_cast<TColumnEh*>(items->Objects(i)))
                FFindColumnsList->Add(column);
    } else if (index >= 0) {
        if (auto* column = dynamic_cast<TColumnEh*>(items->Objects(index)))
            FFindColumnsList->Add(column);
    }
    // A changed scope also makes the next search a first try.
    cbTextChange(cbFindIn);
}

void TDBGridEhFindDlg::FollowGridColumns()
{
    if (!FGrid || !FColumnFields.empty())
        return;
    // The grid makes its own columns anew when its data is bound or opened again: the list may
    // still name columns that are gone. Compared by address only, never reached through.
    TStrings* items = cbFindIn->Items();
    TColumnsEhList columns;
    FGrid->SearchableColumns(&columns);
    // The list matches when it holds one row more than the grid has searchable columns and each
    // row's object is the same column, in order. Three columns need four rows.
    bool same = items->Count() - 1 == columns.Count();
    for (int i = 0; same && i < columns.Count(); ++i)
        same = items->Objects(i) == columns.Items(i);
    if (same)
        return;
    // The choice is kept by its caption, or as all columns.
    const int index = cbFindIn->ItemIndex();
    // The choice is read before FillColumnsList clears the rows; items stays the same TStrings
    // through the refill.
    const bool all = index == items->Count() - 1;
    const QString caption = index >= 0 && !all ? items->Strings(index) : QString();
    FillColumnsList();
    {
        TRestoreGuard<TNotifyEvent> detached(cbFindIn->OnChange, TNotifyEvent());
        // A caption no longer listed gives -1, which FillFindColumnsList turns into all columns.
        cbFindIn->SetItemIndex(all ? items->Count() - 1 : (caption.isEmpty() ? -1 : items->IndexOf(caption)));
    }
    FillFindColumnsList();
}

void TDBGridEhFindDlg::cbFindInChange(TObject*) { FillFindColumnsList(); }

void TDBGridEhFindDlg::cbTextChange(TObject*) { FIsFirstTry = true; }

void TDBGridEhFindDlg::bCancelClick(TObject*) { Close(); }

void TDBGridEhFindDlg::bFindClick(TObject*)
{
    // A negative GetKeyState value means Ctrl is held down. Ctrl turns up into down and both down
    // and "all" into up.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const QString text = cbText->Text();
    // The text joins the history before the data set is checked, so it is kept even when no search
    // runs; empty text is added too.
    if (cbText->Items()->IndexOf(text) < 0)
        cbText->Items()->Add(text);
    TDataSet* ds = FGrid && FGrid->DataSource() ? FGrid->DataSource()->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    // Run before the index is read, so findIn refers to the grid's current columns.
    FollowGridColumns();

    const int allRow = cbFindIn->Items()->Count() - 1;
    const int findIn = cbFindIn->ItemIndex();
    TLocateTextOptionsEh options;
    if (!cbCharCase->Checked())
        options << ltoCaseInsensitiveEh;
    if (cbUseFormat->Checked())
        options << ltoMatchFormatEh;
    if (findIn == allRow)
        options << ltoAllFieldsEh;

    TLocateTextDirectionEh direction = ltdAllEh;
    // Rows: 0 up, 1 down, any other value all.
    switch (cbFindDirection->ItemIndex()) {
    case 0: direction = ltdUpEh; break;
    case 1: direction = ltdDownEh; break;
    default: direction = ltdAllEh; break;
    }
    if (ctrl)
        direction = direction == ltdUpEh ? ltdDownEh : ltdUpEh;
    // "All" starts from the top only for the first search; later ones go on down from the hit.
    if (!FIsFirstTry && direction == ltdAllEh)
        direction = ltdDownEh;

    TLocateTextMatchingEh matching = ltmAnyPartEh;
    // Rows: 1 whole, 2 from the beginning, any other value any part.
    switch (cbMatchinType->ItemIndex()) {
    case 1: matching = ltmWholeEh; break;
    case 2: matching = ltmFromBegingEh; break;
    default: break;
    }

    QString fieldName;
    // fieldName stays empty for no selection or for all columns; the all-columns case is carried
    // by ltoAllFieldsEh instead.
    if (findIn >= 0 && findIn != allRow)
        if (auto* column = dynamic_cast<TColumnEh*>(cbFindIn->Items()->Objects(findIn)))
            fieldName = column->FieldName();

    TLocateTextTreeFindRangeEh range = lttInAllNodesEh;
    // Rows: 1 expanded nodes, 2 current level, 3 current node, any other value all nodes.
    switch (dbcTreeFindRange->ItemIndex()) {
    case 1: range = lttInExpandedNodesEh; break;
    case 2: range = lttInCurrentLevelEh; break;
    case 3: range = lttInCurrentNodeEh; break;
    default: break;
    }

    // A search without a hit leaves the record where it was and says nothing.
    if (FGrid->LocateText(fieldName, text, options, direction, matching, range, 0))
        FIsFirstTry = false;
}

void TDBGridEhFindDlg::FormKeyDown(TObject*, Word& Key, TShiftState)
{
    if (Key != VK_RETURN && Key != VK_ESCAPE)
        return;
    // The active control gets the first claim on Enter and Escape; a non-zero reply to
    // CM_WANTSPECIALKEY leaves the key to it.
    if (TWinControl* active = ActiveControl())
        if (active->Perform(CM_WANTSPECIALKEY, Key, 0) != 0)
            return;
    if (Key == VK_ESCAPE) {
        // Escape closes only a modeless dialog; in a modal one it does nothing here.
        if (!Modal())
            Close();
    } else {
        // Enter searches as if bFind were clicked.
        bFindClick(bFind);
    }
    cbText->Modified = false;
}

TDBGridEhFindDlg* DBGridEhFindDlg() { return gFindDlg; }

void ShowDBGridEhFindDialog(TCustomDBGridEh* Grid, const QString& Text, const QString& ColumnFieldName, bool Modal,
                            TColumnsEhList* ColumnList)
{
    if (!gFindDlg) {
        // Made lazily and owned by Application, then deleted when the application goes; the
        // destructor resets gFindDlg.
        gFindDlg = Create<TDBGridEhFindDlg>(Application);
        // Its window goes while the windowing still exists.
        FreeWhenApplicationGoesEh([] { delete gFindDlg; });
    }
    // Execute takes the column list before the field name, the reverse of this function's
    // parameters.
    gFindDlg->Execute(Grid, Text, Modal, ColumnList, ColumnFieldName);
}
