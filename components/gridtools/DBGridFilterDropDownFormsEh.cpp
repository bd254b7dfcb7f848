// The grid's filter drop-down under a column title.
#include "DBGridFilterDropDownFormsEh.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

const QString SClearColumnFilterEh = QStringLiteral("(Очистить фильтр в столбце)");

namespace {

// The shared drop-down made by GetDBGridFilterDropDownForm. Its destructor sets this back to null,
// so the next call makes a new form. Commands run without a listbox fall back to it.
TDBGridFilterDropDownForm* gGridFilterForm = nullptr;

// Two command objects shared by every form, made on first use and kept for the program's run. Any
// state other than smUpEh gets the descending one.
TDDFormListboxItemEhSort* SortItem(TSortMarkerEh State)
{
    static const std::unique_ptr<TDDFormListboxItemEhSort> up(new TDDFormListboxItemEhSort(smUpEh));
    static const std::unique_ptr<TDDFormListboxItemEhSort> down(new TDDFormListboxItemEhSort(smDownEh));
    return State == smUpEh ? up.get() : down.get();
}

TDDFormListboxItemEhSpec* SpecItem(TDDFormListboxItemEhSpec::TType Type)
{
    using T = TDDFormListboxItemEhSpec;
    // Indexed by int(Type), so this order must follow the TType enum: clear filter, clear column
    // filter, dialog, apply.
    static const std::unique_ptr<T> items[] = {std::make_unique<T>(T::ptFilterSpecItemClearFilter),
                                               std::make_unique<T>(T::ptFilterSpecItemClearColumnFilter),
                                               std::make_unique<T>(T::ptFilterSpecItemDialog),
                                               std::make_unique<T>(T::ptFilterApply)};
    return items[int(Type)].get();
}

// Gives the grid's procedure pointer the shared form, seen through its IDBGridFilterDropDownFormEh
// base.
IDBGridFilterDropDownFormEh* GridFilterFormProc() { return GetDBGridFilterDropDownForm(); }

}  // namespace

// ============================================================================================
// Buttons and commands
// ============================================================================================

DOV_PUBLISHED(TDBGridMenuButtonEh) {}

// The marker is centred in a square as wide as the button is high, at the left or, with
// right-to-left alignment, at the right. For a button 21 high and a marker 8 by 9, it starts
// (21-8)/2 = 6 right and (21-9)/2 = 6 down from the square's corner. Without a grid, the default
// style and marker style are used.
void TDBGridMenuButtonEh::DrawGlyphArea(TCanvas* Canvas, const TRect& ARect)
{
    if (FSortState == smNoneEh)
        return;
    auto* form = dynamic_cast<TDBGridFilterDropDownForm*>(DropDownForm());
    TColumnEh* column = form ? form->Column() : nullptr;
    TCustomDBGridEh* grid = column ? column->Grid() : nullptr;
    TDBGridEhStyle* style = grid && grid->Style() ? grid->Style() : DBGridEhDefaultStyle();
    const TSortMarkerStyleEh markerStyle = grid ? grid->TitleParams()->SortMarkerStyle() : smstDefaultEh;
    const int side = ARect.Height();
    const TRect square = UseRightToLeftAlignment() ? TRect(ARect.Right - side, ARect.Top, ARect.Right, ARect.Bottom)
                                                   : TRect(ARect.Left, ARect.Top, ARect.Left + side, ARect.Bottom);
    const TSize size = style->GetSortMarkerSize(Canvas, markerStyle);
    TRect r(square.Left + (square.Width() - size.cx) / 2, square.Top + (square.Height() - size.cy) / 2, 0, 0);
    r.Right = r.Left + size.cx;
    r.Bottom = r.Top + size.cy;
    style->DrawSortMarker(Canvas, markerStyle, column, FSortState, false, r);
}

TDBGridFilterDropDownForm* TDBGridDDFormFilterPopupListboxItemEh::Form(TCustomListboxEh* Listbox)
{
    // A null listbox falls back to the shared form. Otherwise the listbox's owner must be a grid
    // filter form, or the result is null and the command does nothing.
    return Listbox ? dynamic_cast<TDBGridFilterDropDownForm*>(Listbox->Owner()) : gGridFilterForm;
}

TColumnEh* TDBGridDDFormFilterPopupListboxItemEh::Column(TCustomListboxEh* Listbox)
{
    TDBGridFilterDropDownForm* form = Form(Listbox);
    return form ? form->Column() : nullptr;
}

void TDDFormListboxItemEhSort::Execute(TCustomListboxEh* Listbox, int, TShiftState, TPoint)
{
    TColumnEh* column = Column(Listbox);
    TCustomDBGridEh* grid = column ? column->Grid() : nullptr;
    if (!grid)
        return;
    // The marker is set on the title first, so that ApplySortMarking sees the new state.
    column->Title()->SetSortMarker(FSortState);
    grid->ApplySortMarking();
}

void TDDFormListboxItemEhSpec::Execute(TCustomListboxEh* Listbox, int, TShiftState, TPoint)
{
    TColumnEh* column = Column(Listbox);
    TCustomDBGridEh* grid = column ? column->Grid() : nullptr;
    if (!grid)
        return;
    switch (FType) {
    case ptFilterSpecItemClearFilter:
        grid->ClearFilter();
        grid->ApplyFilter();
        break;
    case ptFilterSpecItemClearColumnFilter:
        // Only this column's expression is emptied, then the whole grid filter is applied again.
        column->STFilter()->SetExpressionStr(QString());
        grid->ApplyFilter();
        break;
    case ptFilterSpecItemDialog:
        // The dialog procedure may be unset. The filter is applied only when the dialog returned
        // true and the grid's filter applies instantly.
        if (ShowSimpleFilterDialogProc && ShowSimpleFilterDialogProc(column) && grid->STFilter()->InstantApply())
            grid->ApplyFilter();
        break;
    case ptFilterApply:
        grid->ApplyFilter();
        break;
    }
}

// ============================================================================================
// TDBGridFilterDropDownForm
// ============================================================================================

DOV_PUBLISHED(TDBGridFilterDropDownForm) {}

TDBGridFilterDropDownForm::TDBGridFilterDropDownForm(TComponent* AOwner) : TFilterDropDownForm(AOwner) {}

TDBGridFilterDropDownForm::~TDBGridFilterDropDownForm()
{
    if (gGridFilterForm == this)
        gGridFilterForm = nullptr;
}

TDBGridMenuButtonEh* TDBGridFilterDropDownForm::MakeButton(const QString& Caption, TSortMarkerEh SortState,
                                                            TCustomListboxItemEh* Action)
{
    auto* button = Create<TDBGridMenuButtonEh>(this);
    button->SetSubComponent(true);   // made with every form, not read from its text
    button->SetParent(this);
    button->SetCaption(Caption);
    button->SetCaptionMargin(FLeftMargin);
    button->SetDropDownForm(this);
    button->SetSortState(SortState);
    button->SetActionItem(Action);
    // With an action, the button is a menu item of FMenuItemHeight that runs the action on click.
    // Without one, it is a disabled separator 5 pixels high whose "-" caption is drawn as a line.
    if (Action) {
        button->SetHeight(FMenuItemHeight);
        button->OnClick = TNotifyEvent(this, &TDBGridFilterDropDownForm::MenuButtonClick);
    } else {
        button->SetHeight(5);
        button->SetEnabled(false);
    }
    button->SetTabStop(false);
    return button;
}

// The base AfterConstruction sets FMenuItemHeight, FLeftMargin and FSearchEdit, which MakeButton
// and RealignControls read, so the buttons must be made after it.
void TDBGridFilterDropDownForm::AfterConstruction()
{
    DBGridFilterDropDownFormsUnitStartUp();
    TFilterDropDownForm::AfterConstruction();
    using T = TDDFormListboxItemEhSpec;
    FSortButton1 = MakeButton(SSortAscendingEh, smUpEh, SortItem(smUpEh));
    FSortButton2 = MakeButton(SSortDescendingEh, smDownEh, SortItem(smDownEh));
    FLineMenuButton1 = MakeButton(QStringLiteral("-"), smNoneEh, nullptr);
    FClearFilterButton = MakeButton(SClearFilterEh, smNoneEh, SpecItem(T::ptFilterSpecItemClearFilter));
    FClearColumnFilterButton = MakeButton(SClearColumnFilterEh, smNoneEh, SpecItem(T::ptFilterSpecItemClearColumnFilter));
    FCustomFilterButton = MakeButton(SCustomFilterEh, smNoneEh, SpecItem(T::ptFilterSpecItemDialog));
    FLineMenuButton2 = MakeButton(QStringLiteral("-"), smNoneEh, nullptr);
    RealignControls();
}

void TDBGridFilterDropDownForm::RealignControls()
{
    int top = 0;
    for (TDBGridMenuButtonEh* b : {FSortButton1, FSortButton2, FLineMenuButton1, FClearFilterButton,
                                   FClearColumnFilterButton, FCustomFilterButton, FLineMenuButton2}) {
        // The buttons are made one at a time in AfterConstruction. Until the last one exists,
        // nothing is moved.
        if (!b)
            return;
        b->SetBounds(0, top, ClientWidth(), b->Height());
        b->SetAnchors(TAnchors{akLeft, akTop, akRight});
        top += b->Height();
    }
    // Buttons are stacked from the top. With items 21 high, that gives 5 × 21 + 2 × 5 = 115, so
    // the search edit sits at 120. The base class then places the list under the edit.
    FSearchEdit->SetTop(top + 5);
    TFilterDropDownForm::RealignControls();
}

void TDBGridFilterDropDownForm::MenuButtonClick(TObject* Sender)
{
    auto* button = dynamic_cast<TMenuButtonEh*>(Sender);
    TCustomListboxItemEh* action = button ? button->ActionItem() : nullptr;
    // The form closes as a cancel even when the command throws, so a command never counts as an OK
    // close that would make the grid read the ticks.
    auto close = Finally([this] {
        SetModalResult(mrCancel);
        if (Showing())
            Close();
    });
    // FFilterList is owned by this form, so the command finds the form, and through it the column,
    // from the listbox.
    if (action)
        action->Execute(FFilterList, -1, TShiftState(), TPoint(0, 0));
}

TDBGridFilterDropDownForm* GetDBGridFilterDropDownForm()
{
    // Made on the first call with the application as owner. FreeWhenApplicationGoesEh deletes it
    // at shutdown, and the destructor clears the pointer.
    if (!gGridFilterForm) {
        gGridFilterForm = Create<TDBGridFilterDropDownForm>(Application);
        FreeWhenApplicationGoesEh([] { delete gGridFilterForm; });
    }
    return gGridFilterForm;
}

void DBGridFilterDropDownFormsUnitStartUp()
{
    // A function-static initialiser, so the body runs once however often start-up is called. It
    // starts the base unit first, then points the grid's getter here.
    static const bool done = [] {
        FilterDropDownFormsUnitStartUp();
        RegisterClasses<TDBGridFilterDropDownForm>();
        DBGridFilterDropDownFormProc = &GridFilterFormProc;
        return true;
    }();
    (void)done;
}
