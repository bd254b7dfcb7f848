// The grid's popup menus (a cell's menu, the aggregate menu of group footer cells, the shared
// menu built anew at each popup), the indicator's title with its menu, and the "Loading..."
// overlay with its fade.
#include "DBGridEh.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Forms.h"
#include "platform/winapi/WinGdi.h"

#include <chrono>
#include <cmath>

namespace {

// Captions for the indicator title menu items, built in DefaultBuildIndicatorTitleMenu. SLoadingEh
// is the overlay text StartLoadingStatus uses when it gets an empty caption.
const QString SVisibleColumnsEh = QStringLiteral("Видимые столбцы");
const QString SCutEh = QStringLiteral("Вырезать");
const QString SCopyEh = QStringLiteral("Копировать");
const QString SPasteEh = QStringLiteral("Вставить");
const QString SDeleteEh = QStringLiteral("Удалить");
const QString SSelectAllEh = QStringLiteral("Выбрать все");
const QString SLoadingEh = QStringLiteral("Loading...");

// One indicator title menu shared by every grid. SharedMenu creates it on first use, and
// DefaultBuildIndicatorTitleMenu empties and refills it whenever it is called with no menu.
TPopupMenuEh* gIndicatorTitleMenu = nullptr;
// The menu returned for every cell popup when BuildMenuOnPopup is set. It is emptied and rebuilt
// on each popup.
TPopupMenuEh* gGlobalPopupMenu = nullptr;
// One reusable item per indicator title menu kind, indexed by int(Kind). They are owned by Screen,
// not by a menu. They are moved from menu to menu, so each must be taken out of its old parent
// before it is added again.
TDBGridEhMenuItem* gTitleMenuItems[6] = {};

// Empties a shared menu: its own items are freed, shared ones only taken out.
void EmptyMenu(TPopupMenu* Menu)
{
    // Items are taken from the end so the remaining indices stay valid. Items owned by another
    // component, such as the gTitleMenuItems entries owned by Screen, are only detached, so they
    // survive for the next build.
    TMenuItem* root = Menu->Items();
    while (root->Count() > 0) {
        TMenuItem* item = root->Items(root->Count() - 1);
        root->Remove(item);
        if (item->Owner() == Menu)
            delete item;
    }
}

// Creates the menu on first call, owned by Screen, and registers a cleanup that deletes it and
// resets the pointer at application shutdown. Menu is a reference to a namespace-level pointer, so
// the reference captured by the lambda remains valid until then.
TPopupMenuEh* SharedMenu(TPopupMenuEh*& Menu, const char* Name)
{
    if (!Menu) {
        Menu = Create<TPopupMenuEh>(Screen);
        Menu->SetName(QString::fromLatin1(Name));
        FreeWhenApplicationGoesEh([&Menu] {
            delete Menu;
            Menu = nullptr;
        });
    }
    return Menu;
}

// Lazily creates the item for Kind, owned by Screen. Later calls return the same item with
// whatever caption and sub-items the last build left on it.
TDBGridEhMenuItem* TitleMenuItem(TDBGridEhStyleIndicatorTitleMenuEh Kind)
{
    TDBGridEhMenuItem*& item = gTitleMenuItems[int(Kind)];
    if (!item) {
        item = Create<TDBGridEhMenuItem>(Screen);
        FreeWhenApplicationGoesEh([&item] {
            // At shutdown the item may still sit in a menu, so it is detached from that menu
            // before it is deleted.
            if (item && item->Parent())
                item->Parent()->Remove(item);
            delete item;
            item = nullptr;
        });
    }
    return item;
}

// A separator after the menu's last item; one already there is not doubled (the shared menu
// ends its copied items with one before the indicator items are added).
void AddSeparator(TPopupMenu* Menu)
{
    TMenuItem* root = Menu->Items();
    // A trailing item whose caption is "-" counts as a separator, so calling this twice in a row
    // adds only one.
    if (root->Count() > 0 && root->Items(root->Count() - 1)->Caption == QStringLiteral("-"))
        return;
    auto* line = Create<TMenuItem>(Menu);
    line->Caption = QStringLiteral("-");
    Menu->Items()->Add(line);
}

// Copies the fields common to every menu item, including OnClick, so the copy runs the same
// handler as its source. Sub-items are not copied here.
void CopyItemFields(TMenuItem* From, TMenuItem* To)
{
    To->Caption = From->Caption;
    To->Break = From->Break;
    To->Checked = From->Checked;
    To->SetEnabled(From->Enabled());
    To->GroupIndex = From->GroupIndex;
    To->Hint = From->Hint;
    To->ImageIndex = From->ImageIndex;
    To->RadioItem = From->RadioItem;
    To->AutoCheck = From->AutoCheck;
    To->ShortCut = From->ShortCut;
    To->SetVisible(From->Visible());
    To->OnClick = From->OnClick;
}

// A copy of Item and its sub-items, each made by its own class, owned by Owner.
TMenuItem* CopyMenuItem(TMenuItem* Item, TComponent* Owner)
{
    TMenuItem* copy = nullptr;
    // Only an exact TMenuItem is built directly. Other classes go through their class info
    // factory, and the code falls back to a plain TMenuItem when there is no factory or the
    // factory yields no menu item.
    if (typeid(*Item) == typeid(TMenuItem)) {
        copy = Create<TMenuItem>(Owner);
        CopyItemFields(Item, copy);
    } else {
        const TClassInfo& info = Item->ClassInfo();
        copy = info.CreateComponent ? dynamic_cast<TMenuItem*>(info.CreateComponent(Owner)) : nullptr;
        if (!copy)
            copy = Create<TMenuItem>(Owner);
        // A class that cannot assign its kind still gets the common fields below.
        try {
            // Assign runs first so the class can copy its own fields. An EConvertError from it is
            // swallowed.
            copy->Assign(Item);
        } catch (const EConvertError&) {
        }
        // The common fields are written after Assign, so they match the source whatever Assign
        // did.
        CopyItemFields(Item, copy);
        if (auto* from = dynamic_cast<TDBGridEhMenuItem*>(Item))
            if (auto* to = dynamic_cast<TDBGridEhMenuItem*>(copy)) {
                // These fields are what GroupFooterMenuItemClick, IndicatorTitleMenuItemClick and
                // VisibleColumnsMenuItemClick read from the Sender, so a copy must carry them to
                // act like its source.
                to->Grid = from->Grid;
                to->TitleMenu = from->TitleMenu;
                to->TagObject = from->TagObject;
                to->ValueType = from->ValueType;
            }
        if (auto* from = dynamic_cast<TColumnEhMenuItem*>(Item))
            if (auto* to = dynamic_cast<TColumnEhMenuItem*>(copy)) {
                to->ColumnEh = from->ColumnEh;
                to->ColumnID = from->ColumnID;
                to->SetCloseMenuOnClick(from->CloseMenuOnClick());
            }
    }
    // Sub-items are copied recursively, and every copy at every level is owned by Owner.
    for (int i = 0; i < Item->Count(); ++i)
        copy->Add(CopyMenuItem(Item->Items(i), Owner));
    return copy;
}

}  // namespace

DOV_PUBLISHED(TDBGridEhMenuItem) {}
DOV_PUBLISHED(TColumnEhMenuItem) {}

// ============================================================================================
// The center
// ============================================================================================

TPopupMenu* TDBGridEhCenter::GetCellPopupMenu(TCustomDBGridEh* Grid, const TDBGridEhCellPopupInfo& Info)
{
    // The center only forwards to the grid. It is the point where a center can step in between the
    // grid and its default behaviour.
    return Grid->InternalGetCellPopupMenu(Info);
}

void TDBGridEhCenter::BuildCellPopupMenu(TCustomDBGridEh* Grid, TPopupMenu* Menu, const TDBGridEhCellPopupInfo& Info)
{
    Grid->InternalBuildCellPopupMenu(Menu, Info);
}

void TDBGridEhCenter::BuildIndicatorTitleMenu(TCustomDBGridEh* Grid, TPopupMenu*& Menu)
{
    // An assigned event replaces the default build entirely; the default does not run after it.
    if (OnBuildIndicatorTitleMenu)
        OnBuildIndicatorTitleMenu(Grid, Menu);
    else
        DefaultBuildIndicatorTitleMenu(Grid, Menu);
}

void TDBGridEhCenter::DefaultBuildIndicatorTitleMenu(TCustomDBGridEh* Grid, TPopupMenu*& Menu)
{
    // With no menu passed, the shared menu is emptied and filled from scratch. A caller's
    // non-empty menu instead gets a separator, and the indicator items follow its own items.
    if (!Menu) {
        Menu = SharedMenu(gIndicatorTitleMenu, "DBGridEhIndicatorTitlePopupMenu");
        EmptyMenu(Menu);
    } else if (Menu->Items()->Count() > 0) {
        AddSeparator(Menu);
    }
    if (Grid->IndicatorTitle()->UseGlobalMenu) {
        struct TKind {
            TDBGridEhStyleIndicatorTitleMenuEh Kind;
            const QString* Caption;
            TGridEditActionEh Action;
            char Key;
        };
        // Each row holds the item kind, its caption, the edit action it runs and the letter
        // combined with Ctrl for its shortcut. For example, itmCopy gets Ctrl+C and runs
        // geaCopyEh.
        const TKind kinds[] = {{itmCut, &SCutEh, geaCutEh, 'X'},         {itmCopy, &SCopyEh, geaCopyEh, 'C'},
                               {itmPaste, &SPasteEh, geaPasteEh, 'V'},   {itmDelete, &SDeleteEh, geaDeleteEh, 'D'},
                               {itmSelectAll, &SSelectAllEh, geaSelectAllEh, 'A'}};
        if (IndicatorTitleMenus.Contains(itmVisibleColumnsEh)) {
            TDBGridEhMenuItem* item = TitleMenuItem(itmVisibleColumnsEh);
            // An item can have only one parent, and the previous build left it in some menu.
            if (item->Parent())
                item->Parent()->Remove(item);
            // The column sub-items from the previous build are owned by this item and are deleted
            // here. Otherwise each popup would add a second set.
            while (item->Count() > 0) {
                TMenuItem* sub = item->Items(item->Count() - 1);
                item->Remove(sub);
                delete sub;
            }
            item->Caption = SVisibleColumnsEh;
            item->Grid = Grid;
            item->TitleMenu = itmVisibleColumnsEh;
            // The parent item only opens its submenu; the column sub-items carry the click
            // handler.
            item->OnClick = nullptr;
            for (int i = 0; i < Grid->Columns()->Count(); ++i) {
                TColumnEh* column = Grid->Columns()->Items(i);
                // Columns whose title caption is empty get no entry.
                if (column->Title()->Caption().isEmpty())
                    continue;
                const QString caption = Grid->ColumnListCaption(column);
                auto* sub = Create<TColumnEhMenuItem>(item);
                sub->Caption = caption;
                sub->ColumnEh = column;
                // The ID lets VisibleColumnsMenuItemClick find the column again, and check that it
                // still exists, before touching it.
                sub->ColumnID = column->ID();
                sub->Checked = column->Visible();
                sub->SetCloseMenuOnClick(false);
                sub->OnClick = TNotifyEvent(Grid, &TCustomDBGridEh::VisibleColumnsMenuItemClick);
                item->Add(sub);
            }
            Menu->Items()->Add(item);
        }
        for (const TKind& k : kinds) {
            if (!IndicatorTitleMenus.Contains(k.Kind))
                continue;
            TDBGridEhMenuItem* item = TitleMenuItem(k.Kind);
            if (item->Parent())
                item->Parent()->Remove(item);
            item->Caption = *k.Caption;
            item->Grid = Grid;
            item->TitleMenu = k.Kind;
            item->ShortCut = TShortCut(scCtrl | k.Key);
            // Enabled state is read when the menu is built, not when the item is clicked.
            item->SetEnabled(Grid->EditActionEnabled(k.Action));
            item->OnClick = TNotifyEvent(Grid, &TCustomDBGridEh::IndicatorTitleMenuItemClick);
            Menu->Items()->Add(item);
        }
    }
    // The indicator title's own dropdown items are copied in, not moved, so that menu keeps its
    // items. The copies are owned by Menu, so EmptyMenu frees them at the next build.
    if (TPopupMenu* own = Grid->IndicatorTitle()->DropdownMenu) {
        if (Menu->Items()->Count() > 0)
            AddSeparator(Menu);
        for (int i = 0; i < own->Items()->Count(); ++i)
            Menu->Items()->Add(CopyMenuItem(own->Items()->Items(i), Menu));
        if (own->Images())
            Menu->SetImages(own->Images());
    }
}

void TDBGridEhCenter::IndicatorTitleMouseDown(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button,
                                              TShiftState Shift, int X, int Y)
{
    bool processed = false;
    // The event can set processed to true, which skips the default handling.
    if (OnIndicatorTitleMouseDown)
        OnIndicatorTitleMouseDown(Grid, Cell, Button, Shift, X, Y, processed);
    if (!processed)
        DefaultIndicatorTitleMouseDown(Grid, Cell, Button, Shift, X, Y);
}

void TDBGridEhCenter::DefaultIndicatorTitleMouseDown(TCustomDBGridEh* Grid, TGridCoord Cell, TMouseButton Button,
                                                     TShiftState Shift, int X, int Y)
{
    Grid->DefaultIndicatorTitleMouseDown(Cell, Button, Shift, X, Y);
}

// ============================================================================================
// Cell popup menus
// ============================================================================================

TDBGridEhCellPopupInfo TCustomDBGridEh::CellPopupInfo(TPoint MousePos)
{
    TDBGridEhCellPopupInfo info;
    info.MousePos = MousePos;
    // The point (-1,-1) marks a popup without a mouse position. The centre of the current cell is
    // used instead: a cell rect (100,40)-(180,60) gives the point (140,50).
    if (MousePos.X == -1 && MousePos.Y == -1) {
        const TRect r = CellRect(Col(), Row());
        MousePos = TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    info.Cell = MouseCoord(MousePos.X, MousePos.Y);
    // Outside any cell, only MousePos and Cell are filled in.
    if (info.Cell.X < 0 || info.Cell.Y < 0)
        return info;
    const TRect r = CellRect(info.Cell.X, info.Cell.Y);
    // Position relative to the cell's top-left corner.
    info.InCellPos = TPoint(MousePos.X - r.Left, MousePos.Y - r.Top);
    int dataCol = 0, dataRow = 0;
    info.CellType = CellAreaType(info.Cell.X, info.Cell.Y, dataCol, dataRow);
    if (info.CellType.HorzType == ::hctDataEh)
        info.Column = PaintedColumn(dataCol);
    // A group tree node is looked up only when group rows are shown and the point lies in the data
    // rows. The row is first made relative to the data area.
    if (GroupingRowsShown() && info.CellType.VertType == ::vctDataEh)
        info.Node = GroupDataNodeOfRow(info.Cell.Y - TopDataOffset());
    return info;
}

TPopupMenu* TCustomDBGridEh::GetCellPopupMenu(const TDBGridEhCellPopupInfo& Info)
{
    TDBGridEhCenter* center = ActualCenter();
    return center->GetCellPopupMenu(this, Info);
}

void TCustomDBGridEh::DoContextPopup(TPoint MousePos, bool& Handled)
{
    const TDBGridEhCellPopupInfo info = CellPopupInfo(MousePos);
    // The menu is chosen before OnContextPopup runs. The event can suppress it by setting Handled,
    // but cannot replace it here.
    TPopupMenu* menu = info.Cell.X >= 0 && info.Cell.Y >= 0 ? GetCellPopupMenu(info) : nullptr;
    if (OnContextPopup)
        OnContextPopup(this, MousePos, Handled);
    if (Handled || !menu || !menu->AutoPopup)
        return;
    // Any window holding the mouse capture is told to cancel its mode before the popup opens.
    if (HWND cap = GetCapture())
        SendMessage(cap, WM_CANCELMODE, 0, 0);
    menu->PopupComponent = this;
    TPoint at = MousePos;
    if (at.X == -1 && at.Y == -1) {
        const TRect r = CellRect(Col(), Row());
        at = TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    const TPoint screen = ClientToScreen(at);
    menu->Popup(screen.X, screen.Y);
    // Setting Handled keeps default processing from showing a second menu.
    Handled = true;
}

TGridDataGroupFooterColumnItemEh* TCustomDBGridEh::GroupFooterItemAt(const TDBGridEhCellPopupInfo& Info)
{
    // Only a group footer row, with a known column, has a footer item. Anything else yields null.
    if (!Info.Node || Info.Node->NodeType() != dntDataGroupFooterEh || !Info.Column)
        return nullptr;
    TGridDataGroupFooterEh* footer = Info.Node->DataGroupFooter();
    const int index = footer ? footer->ColumnItems()->ItemIndexByColumn(Info.Column) : -1;
    return index >= 0 ? footer->ColumnItems()->Items(index) : nullptr;
}

TPopupMenu* TCustomDBGridEh::InternalGetCellPopupMenu(const TDBGridEhCellPopupInfo& Info)
{
    // Without BuildMenuOnPopup, one existing menu is returned as it is. With it, the chosen menu's
    // items are copied into the shared global menu, and the center then appends footer and
    // indicator items.
    const bool build = FPopupMenuParams->BuildMenuOnPopup;
    if (!build)
        if (TGridDataGroupFooterColumnItemEh* item = GroupFooterItemAt(Info))
            if (item->RunTimeCustomizable()) {
                TPopupMenu* menu = nullptr;
                BuildGroupFooterPopupMenu(item, menu);
                return menu;
            }
    TPopupMenu* chosen = nullptr;
    // Precedence: on a title cell, the column title's menu, then the grid's title menu; then the
    // column's own menu; finally the grid's PopupMenu.
    if (TColumnEh* column = Info.Column) {
        if (Info.CellType.VertType == ::vctTitleEh) {
            chosen = column->Title()->PopupMenu();
            if (!chosen)
                chosen = TitleParams()->PopupMenu();
        }
        if (!chosen)
            chosen = column->PopupMenu();
    }
    if (!chosen)
        chosen = PopupMenu();
    if (!build) {
        // The indicator menu is used only when no other menu was found.
        if (!chosen && FPopupMenuParams->UseIndicatorMenu) {
            TPopupMenu* menu = nullptr;
            BuildIndicatorTitleMenu(menu);
            chosen = menu;
        }
        return chosen;
    }
    TPopupMenuEh* global = SharedMenu(gGlobalPopupMenu, "DBGridEhGlobalPopupMenu");
    EmptyMenu(global);
    if (chosen) {
        for (int i = 0; i < chosen->Items()->Count(); ++i)
            global->Items()->Add(CopyMenuItem(chosen->Items()->Items(i), global));
        // The separator divides the copied items from whatever BuildCellPopupMenu adds after them.
        AddSeparator(global);
    }
    TDBGridEhCenter* center = ActualCenter();
    center->BuildCellPopupMenu(this, global, Info);
    return global;
}

void TCustomDBGridEh::InternalBuildCellPopupMenu(TPopupMenu* Menu, const TDBGridEhCellPopupInfo& Info)
{
    // Footer aggregates come first, then the indicator items. Each builder adds a separator when
    // the menu is already non-empty.
    if (TGridDataGroupFooterColumnItemEh* item = GroupFooterItemAt(Info))
        if (item->RunTimeCustomizable())
            BuildGroupFooterPopupMenu(item, Menu);
    if (FPopupMenuParams->UseIndicatorMenu)
        BuildIndicatorTitleMenu(Menu);
}

void TCustomDBGridEh::BuildGroupFooterPopupMenu(TGridDataGroupFooterColumnItemEh* Item, TPopupMenu*& Menu)
{
    // The grid owns one footer menu and reuses it, so it is emptied before each fill.
    if (!Menu) {
        if (!FGroupFooterPopupMenu)
            FGroupFooterPopupMenu = Create<TPopupMenu>(this);
        EmptyMenu(FGroupFooterPopupMenu);
        Menu = FGroupFooterPopupMenu;
    } else if (Menu->Items()->Count() > 0) {
        AddSeparator(Menu);
    }
    struct TAggregate {
        const char* Caption;
        TGroupFooterValueTypeEh Type;
    };
    // Each entry pairs a caption with the value type that GroupFooterMenuItemClick sets on the
    // footer item.
    const TAggregate aggregates[] = {{"Sum", gfvSumEh},     {"Max", gfvMaxEh},     {"Min", gfvMinEh},
                                     {"Count", gfvCountEh}, {"Average", gfvAvgEh}, {"(Empty)", gfvNonEh}};
    auto* column = dynamic_cast<TColumnEh*>(Item->Column());
    for (const TAggregate& a : aggregates) {
        // gfvNonEh is always offered, so a footer value can be cleared. The other types appear
        // only when the column has a field that accepts them.
        if (a.Type != gfvNonEh && !(column && column->CanApplyAggregateFunction(a.Type)))
            continue;
        auto* mi = Create<TDBGridEhMenuItem>(Menu);
        mi->Caption = QString::fromLatin1(a.Caption);
        mi->Grid = this;
        // TagObject carries the footer item to the click handler, which casts it back.
        mi->TagObject = Item;
        mi->ValueType = a.Type;
        mi->OnClick = TNotifyEvent(this, &TCustomDBGridEh::GroupFooterMenuItemClick);
        Menu->Items()->Add(mi);
    }
}

void TCustomDBGridEh::GroupFooterMenuItemClick(TObject* Sender)
{
    auto* mi = dynamic_cast<TDBGridEhMenuItem*>(Sender);
    auto* item = mi ? dynamic_cast<TGridDataGroupFooterColumnItemEh*>(mi->TagObject) : nullptr;
    if (item)
        item->SetValueType(mi->ValueType);
}

// With no field, every type is refused. Sum takes numeric or boolean fields, Average only numeric
// ones; Max, Min and Count take any field. gfvNonEh answers false here, so
// BuildGroupFooterPopupMenu adds that item without asking.
bool TColumnEh::CanApplyAggregateFunction(TGroupFooterValueTypeEh ValueType)
{
    TField* f = Field();
    if (!f)
        return false;
    switch (ValueType) {
    case gfvSumEh: return dynamic_cast<TNumericField*>(f) || dynamic_cast<TBooleanField*>(f);
    case gfvAvgEh: return dynamic_cast<TNumericField*>(f) != nullptr;
    case gfvNonEh: return false;
    default: return true;
    }
}

// ============================================================================================
// The indicator's title
// ============================================================================================

void TCustomDBGridEh::IndicatorTitleMouseDown(TGridCoord Cell, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    bool processed = false;
    // The grid's own event runs first. If it leaves processed false, the center gets the press,
    // with its own event and then its default, which calls back into
    // DefaultIndicatorTitleMouseDown.
    if (OnIndicatorTitleMouseDown)
        OnIndicatorTitleMouseDown(this, Cell, Button, Shift, X, Y, processed);
    if (processed)
        return;
    TDBGridEhCenter* center = ActualCenter();
    center->IndicatorTitleMouseDown(this, Cell, Button, Shift, X, Y);
}

void TCustomDBGridEh::DefaultIndicatorTitleMouseDown(TGridCoord Cell, TMouseButton Button, TShiftState Shift, int X,
                                                     int Y)
{
    if (IndicatorTitle()->TitleButton) {
        // The title is drawn pressed while its menu is open, and drawn up again in the Finally
        // below.
        FIndicatorTitleDown = true;
        InvalidateCell(0, 0);
        TPopupMenu* menu = nullptr;
        BuildIndicatorTitleMenu(menu);
        if (menu && menu->Items()->Count() > 0) {
            const TRect r = CellRect(0, 0);
            // The menu opens at the bottom-left corner of cell (0,0), in screen coordinates.
            const TPoint at = ClientToScreen(TPoint(r.Left, r.Bottom));
            menu->PopupComponent = this;
            {
                // The pressed look and the grid state are restored when the block exits, even if
                // Popup throws.
                auto up = Finally([this] {
                    FIndicatorTitleDown = false;
                    InvalidateCell(0, 0);
                    FDBGridEhState = dgsNormal;
                });
                menu->Popup(at.X, at.Y);
            }
            // A menu with no owner was created by whoever built it for this press, and is freed
            // here. Menus with an owner, such as the shared one, stay.
            if (!menu->Owner())
                delete menu;
        } else {
            FIndicatorTitleDown = false;
            InvalidateCell(0, 0);
            // With no menu to show, the press is tracked like a title button press on column 0.
            if (MouseCapture()) {
                FTracking = true;
                FPressedCol = 0;
                FDBGridEhState = dgsTitleDown;
            }
        }
        return;
    }
    // Without a title button, a press toggles the selection in a multi-select grid that allows
    // record or whole-grid selection. Any existing selection is cleared. Otherwise everything is
    // selected, or all rows when only record selection is allowed.
    const bool rowsOrAll = SelectionAllowed(gstRecordBookmarks) || SelectionAllowed(gstAll);
    if (!Options().Contains(dgMultiSelect) || !FDataLink->Active() || !rowsOrAll)
        return;
    if (Selection()->SelectionType() != gstNon)
        Selection()->Clear();
    else if (SelectionAllowed(gstAll))
        Selection()->SelectAll();
    else
        SelectedRows()->SelectAll();
}

void TCustomDBGridEh::BuildIndicatorTitleMenu(TPopupMenu*& Menu)
{
    if (OnBuildIndicatorTitleMenu)
        OnBuildIndicatorTitleMenu(this, Menu);
    else
        DefaultBuildIndicatorTitleMenu(Menu);
}

void TCustomDBGridEh::DefaultBuildIndicatorTitleMenu(TPopupMenu*& Menu)
{
    TDBGridEhCenter* center = ActualCenter();
    center->BuildIndicatorTitleMenu(this, Menu);
}

void TCustomDBGridEh::IndicatorTitleMenuItemClick(TObject* Sender)
{
    auto* item = dynamic_cast<TDBGridEhMenuItem*>(Sender);
    if (!item)
        return;
    // Each kind maps to the edit action that BuildIndicatorTitleMenu used to enable its item.
    // Other kinds do nothing.
    switch (item->TitleMenu) {
    case itmCut: ExecuteEditAction(geaCutEh); break;
    case itmCopy: ExecuteEditAction(geaCopyEh); break;
    case itmPaste: ExecuteEditAction(geaPasteEh); break;
    case itmDelete: ExecuteEditAction(geaDeleteEh); break;
    case itmSelectAll: ExecuteEditAction(geaSelectAllEh); break;
    default: break;
    }
}

void TCustomDBGridEh::VisibleColumnsMenuItemClick(TObject* Sender)
{
    auto* item = dynamic_cast<TColumnEhMenuItem*>(Sender);
    if (!item || !item->ColumnEh)
        return;
    // Only a column still in the grid is toggled; one freed since the menu was built is not read.
    TColumnEh* column = nullptr;
    // A column with an ID is found by that ID. Otherwise the pointer is looked for among the
    // grid's columns, so a pointer to a freed column is compared but never dereferenced.
    if (item->ColumnID >= 0)
        column = dynamic_cast<TColumnEh*>(Columns()->FindItemID(item->ColumnID));
    else
        for (int i = 0; i < Columns()->Count() && !column; ++i)
            if (Columns()->Items(i) == item->ColumnEh)
                column = item->ColumnEh;
    // A column found by ID must also be the very object stored in the item.
    if (!column || column != item->ColumnEh)
        return;
    // The last visible column stays.
    if (column->Visible() && VisibleAxisBars() && VisibleAxisBars()->Count() <= 1)
        return;
    // The editor is hidden and shown again around the change, so it is placed on the new column
    // layout.
    if (InplaceEditorVisible()) {
        HideEditor();
        column->SetVisible(!column->Visible());
        ShowEditor();
    } else {
        SetFilterEditMode(false);
        column->SetVisible(!column->Visible());
    }
    // The check mark follows the column's new visibility.
    item->Checked = !item->Checked;
}

// ============================================================================================
// The loading overlay
// ============================================================================================

std::unique_ptr<TBitmap> TCustomDBGridEh::GridImage()
{
    // Returns a fresh bitmap of the client area, painted as the grid would look without the
    // overlay.
    auto image = std::make_unique<TBitmap>();
    image->SetSize(ClientWidth(), ClientHeight());
    const bool showing = FShowingLoadingMode;
    // PaintTo consults PaintLoadingOverlay, and turning the flag off keeps the overlay out of the
    // snapshot. The Finally restores it even if painting throws.
    FShowingLoadingMode = false;
    auto back = Finally([&] { FShowingLoadingMode = showing; });
    TCanvas* c = image->Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(TRect(0, 0, image->Width(), image->Height()));
    PaintTo(c, 0, 0);
    return image;
}

void TCustomDBGridEh::ComposeLoadingBitmap(TBitmap* Image)
{
    auto overlay = std::make_unique<TBitmap>();
    overlay->SetSize(Image->Width(), Image->Height());
    TCanvas* c = overlay->Canvas();
    c->Brush()->SetColor(TColor(0x808080));
    c->FillRect(TRect(0, 0, overlay->Width(), overlay->Height()));
    // The grid image is drawn at opacity 102 of 255, about 40 percent, over the fill colour.
    c->Draw(0, 0, Image, 102);
    c->Font()->Assign(Font());
    const TSize text = c->TextExtent(FLoadingModeText);
    // The box is the text size plus 2 pixels of height, centred, then grown 5 pixels per side.
    // Example: 60x14 text on a 400x300 bitmap gives (170,142)-(230,158), then (165,137)-(235,163).
    // The frame is one pixel further out.
    TRect box(0, 0, text.cx, text.cy + 2);
    OffsetRect(box, (overlay->Width() - box.Width()) / 2, (overlay->Height() - box.Height()) / 2);
    InflateRect(box, 5, 5);
    c->Brush()->SetColor(Color());
    c->FillRect(box);
    c->Brush()->SetStyle(bsClear);
    WriteTextInRect(c, box, false, 0, 0, FLoadingModeText, taCenter, tlCenter, false, false, 0, 0, false, true);
    c->Brush()->SetStyle(bsSolid);
    InflateRect(box, 1, 1);
    // The frame colour mixes the font colour and the grid colour with weight 128.
    c->Brush()->SetColor(BlendColors(Font()->GetColor(), Color(), 128));
    c->FrameRect(box);
    // Replaces any previous overlay bitmap.
    FLoadingModeBitmap = std::move(overlay);
}

void TCustomDBGridEh::AnimateLoadingFade(TBitmap* From, TBitmap* To, int Duration)
{
    using clock = std::chrono::steady_clock;
    const auto started = clock::now();
    int frames = 0;
    // The fade runs over t from 1 up to Duration milliseconds. A Duration of 1 or less draws no
    // frame.
    for (int t = 1; t < Duration;) {
        // Example: Duration 200 and t 50 give alpha 64.
        const int alpha = int(std::lround(255.0 * t / Duration));
        TBitmap frame;
        frame.SetSize(To->Width(), To->Height());
        TCanvas* c = frame.Canvas();
        c->Brush()->SetColor(clWindow);
        c->FillRect(TRect(0, 0, frame.Width(), frame.Height()));
        // Each frame draws From at 255-alpha over a window-coloured fill, then To at alpha, so the
        // image moves from From to To as t grows.
        c->Draw(0, 0, From, uint8_t(255 - alpha));
        c->Draw(0, 0, To, uint8_t(alpha));
        LoadingFrameShown(&frame, alpha);
        ++frames;
        // The step is the average time a frame took so far, at least a millisecond.
        const double spent = std::chrono::duration<double, std::milli>(clock::now() - started).count();
        // Example: 5 frames in 40 ms give a step of 8, so the loop lasts about Duration
        // milliseconds of wall time, whatever the frame rate.
        t += std::max(1, int(std::lround(spent / frames)));
    }
}

void TCustomDBGridEh::LoadingFrameShown(TBitmap* Frame, int)
{
    // The pointer is valid only during this call, since the frame lives in one loop iteration of
    // AnimateLoadingFade. It is cleared on exit.
    FLoadingFrame = Frame;
    auto clear = Finally([this] { FLoadingFrame = nullptr; });
    // Repaint paints now, so PaintLoadingOverlay draws this frame before it goes away.
    if (HandleAllocated())
        Repaint();
}

void TCustomDBGridEh::StartLoadingStatus(const QString& Caption, int RenderDuration)
{
    // Nested calls still update the text, but only the outermost call with a window handle runs
    // the fade.
    FLoadingModeText = Caption.isEmpty() ? SLoadingEh : Caption;
    // The count grows even when there is no handle, so each call must be matched by one
    // FinishLoadingStatus.
    if (FLoadingModeCallCount++ > 0 || !HandleAllocated())
        return;
    // A negative duration takes the style's default.
    if (RenderDuration < 0)
        RenderDuration = ActualStyle()->StartLoadingStatusRenderDuration();
    std::unique_ptr<TBitmap> image = GridImage();
    ComposeLoadingBitmap(image.get());
    AnimateLoadingFade(image.get(), FLoadingModeBitmap.get(), RenderDuration);
    // After the fade the composed overlay stays on screen through PaintLoadingOverlay until the
    // matching finish.
    FShowingLoadingMode = true;
    Invalidate();
}

void TCustomDBGridEh::FinishLoadingStatus(int RenderDuration)
{
    // A finish with no pending start is ignored.
    if (FLoadingModeCallCount <= 0)
        return;
    if (--FLoadingModeCallCount > 0)
        return;
    // A start that showed nothing, for example one made without a handle, only resets the state.
    if (!FShowingLoadingMode || !FLoadingModeBitmap) {
        FShowingLoadingMode = false;
        FLoadingModeBitmap.reset();
        return;
    }
    if (RenderDuration < 0)
        RenderDuration = ActualStyle()->FinishLoadingStatusRenderDuration();
    // The target of the fade is a fresh snapshot of the grid as it now stands, taken while the
    // overlay is still flagged on.
    std::unique_ptr<TBitmap> image = GridImage();
    AnimateLoadingFade(FLoadingModeBitmap.get(), image.get(), RenderDuration);
    FShowingLoadingMode = false;
    FLoadingModeBitmap.reset();
    Invalidate();
    // Scroll bars are recomputed for the grid as it now stands.
    UpdateScrollBars();
}

bool TCustomDBGridEh::PaintLoadingOverlay()
{
    // A fade frame in progress takes precedence over the static overlay. With neither, false tells
    // the caller to paint the grid normally.
    TBitmap* picture = FLoadingFrame ? FLoadingFrame : (FShowingLoadingMode ? FLoadingModeBitmap.get() : nullptr);
    if (!picture)
        return false;
    Canvas()->Draw(0, 0, picture);
    return true;
}
