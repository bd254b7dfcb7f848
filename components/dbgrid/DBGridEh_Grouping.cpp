// Grouping in the data grid: the grid's grouping settings and levels, and the group panel
// above the titles (layout, painting and the mouse on its level boxes).
#include "DBGridEh.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"

#include <algorithm>
#include <typeinfo>

namespace {

// Text of the exception thrown in EndGroupPanelMoving when the center reports that the dragged
// column's values cannot be compared.
const char* const SGroupingNotPossible = "Группировка по этому полю невозможна";
// Hint painted by DrawTopOutBoundary while the panel shows no level boxes.
const char* const SGroupPanelHint = "Перетащите сюда заголовок, чтобы сгруппировать по столбцу";

// Measures text in AFont on the canvas MeasureCanvasEh gives for it. The panel code uses the width
// of "o" as its spacing unit and the height of "Wg" as one line of text.
int TextHeightIn(TFont* AFont, const QString& Text) { return MeasureCanvasEh(AFont)->TextHeight(Text); }
int TextWidthIn(TFont* AFont, const QString& Text) { return MeasureCanvasEh(AFont)->TextWidth(Text); }

}  // namespace

// Acts on the whole level of Node, not on Node alone: an open Node collapses every node of its
// level, and a closed one expands them all. Node must be non-null and belong to a level.
void ToggleGroupLevelNodesEh(TGroupDataTreeNodeEh* Node)
{
    TGridDataGroupLevelEh* level = Node->DataGroupLevel();
    if (Node->Expanded())
        level->CollapseNodes();
    else
        level->ExpandNodes();
}

// ============================================================================================
// Parameter objects of group rows and group footers
// ============================================================================================

TGroupRowParamsEh::TGroupRowParamsEh() : FFont(Create<TFont>()) {}
// The font is owned here and freed with the params. SetFont copies Value's settings into it and
// never keeps Value, so the caller still owns its font.
TGroupRowParamsEh::~TGroupRowParamsEh() { delete FFont; }
void TGroupRowParamsEh::SetFont(TFont* Value) { FFont->Assign(Value); }

// Works the same way as the group row params above: an owned font, and a SetFont that copies.
TGroupFooterParamsEh::TGroupFooterParamsEh() : FFont(Create<TFont>()) {}
TGroupFooterParamsEh::~TGroupFooterParamsEh() { delete FFont; }
void TGroupFooterParamsEh::SetFont(TFont* Value) { FFont->Assign(Value); }

// ============================================================================================
// TDBGridEhGroupingPanelEh
// ============================================================================================

DOV_PUBLISHED(TDBGridEhGroupingPanelEh)
{
    // The raw field is streamed, not the resolved Color(). An unset panel keeps clDefault and
    // writes nothing, so it goes on following the grid's style.
    P.Prop("Color", &TDBGridEhGroupingPanelEh::StoredColor, &TDBGridEhGroupingPanelEh::SetColor).Default(clDefault);
}

// Only the stored color is copied, so a source that follows the style makes this panel follow it
// too. Any other kind of source is passed to TPersistent::Assign.
void TDBGridEhGroupingPanelEh::Assign(TPersistent* Source)
{
    if (auto* src = dynamic_cast<TDBGridEhGroupingPanelEh*>(Source))
        SetColor(src->StoredColor());
    else
        TPersistent::Assign(Source);
}

// Resolves in three steps: an explicit color wins; otherwise the style of the owning grid supplies
// one; with no grid or no style the result is clBtnFace.
TColor TDBGridEhGroupingPanelEh::Color() const
{
    if (FColor != clDefault)
        return FColor;
    TCustomDBGridEh* grid = FDataGroups ? FDataGroups->Grid() : nullptr;
    if (grid && grid->Style())
        return grid->Style()->GetGroupPanelColor(grid);
    return clBtnFace;
}

// Repaints only on a real change, and only when the panel belongs to groups that have a grid.
void TDBGridEhGroupingPanelEh::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    if (TCustomDBGridEh* grid = FDataGroups ? FDataGroups->Grid() : nullptr)
        grid->Invalidate();
}

// ============================================================================================
// TDBGridEhDataGroupLevelEh
// ============================================================================================

DOV_PUBLISHED(TDBGridEhDataGroupLevelEh)
{
    using L = TDBGridEhDataGroupLevelEh;
    using B = TGridDataGroupLevelEh;
    // Stored alone decides whether Color is written: NoDefault means no default value can drop it.
    // The row height and row lines properties below follow the same pattern.
    P.Prop("Color", &B::Color, &B::SetColor).NoDefault().Stored(&B::IsColorStored);
    // The column is streamed by name, because a column pointer cannot be written. SetColumnName
    // binds the name once the grid's columns exist.
    P.Prop("ColumnName", &L::ColumnName, &L::SetColumnName);
    P.Prop("Font", &B::Font, &B::SetFont).Stored(&B::IsFontStored);
    P.Prop("ParentColor", &B::ParentColor, &B::SetParentColor).Default(true);
    P.Prop("ParentFont", &B::ParentFont, &B::SetParentFont).Default(true);
    P.Prop("RowHeight", &B::RowHeight, &B::SetRowHeight).NoDefault().Stored(&B::IsRowHeightStored);
    P.Prop("RowHeightStored", &B::RowHeightStored, &B::SetRowHeightStored).Default(false);
    P.Prop("RowLines", &B::RowLines, &B::SetRowLines).NoDefault().Stored(&B::IsRowLinesStored);
    P.Prop("RowLinesStored", &B::RowLinesStored, &B::SetRowLinesStored).Default(false);
    // Key, key-text and row-text hooks of the level. They run after the column's own hooks of the
    // same kind, so they see and may overwrite what those produced.
    P.Prop("OnGetKeyValue", &L::OnGetKeyValue);
    P.Prop("OnGetKeyValueAsText", &L::OnGetKeyValueAsText);
    P.Prop("OnGetGroupRowText", &L::OnGetGroupRowText);
}

// Null when the level belongs to no groups object, or to one that is not the grid's
// TDBGridEhDataGroupsEh.
TCustomDBGridEh* TDBGridEhDataGroupLevelEh::DBGrid() const
{
    auto* groups = dynamic_cast<TDBGridEhDataGroupsEh*>(DataGroups());
    return groups ? groups->Grid() : nullptr;
}

TColumnEh* TDBGridEhDataGroupLevelEh::Column() const
{
    return dynamic_cast<TColumnEh*>(TGridDataGroupLevelEh::Column());
}

void TDBGridEhDataGroupLevelEh::SetColumn(TColumnEh* Value) { TGridDataGroupLevelEh::SetColumn(Value); }

// A level bound to a column in a grid reports the name the columns give it. Otherwise it reports
// the name still waiting from loading, so a level saved before its column was resolved writes its
// name back unchanged.
QString TDBGridEhDataGroupLevelEh::ColumnName() const
{
    if (TColumnEh* column = Column())
        if (TCustomDBGridEh* grid = column->Grid())
            return grid->Columns()->BarNameOf(column);
    return FLoadingColumnName;
}

// While the grid is loading, or when there is no grid, the name is only kept, since the columns
// may not exist yet; GridColumnsLoaded binds it later. Otherwise the pending name is dropped and
// the level is bound at once to what FindColumnByName returns.
void TDBGridEhDataGroupLevelEh::SetColumnName(const QString& Value)
{
    TCustomDBGridEh* grid = DBGrid();
    if (!grid || grid->ComponentState().Contains(csLoading)) {
        FLoadingColumnName = Value;
        return;
    }
    FLoadingColumnName.clear();
    SetColumn(grid->Columns()->FindColumnByName(Value));
}

// Called for each level by GridColumnsLoaded. The name is copied and cleared before binding, so it
// is used once and ColumnName then reads it from the column. Without a grid the name is dropped
// and the column stays unbound.
void TDBGridEhDataGroupLevelEh::ResolveLoadingColumnName()
{
    if (FLoadingColumnName.isEmpty())
        return;
    const QString name = FLoadingColumnName;
    FLoadingColumnName.clear();
    if (TCustomDBGridEh* grid = DBGrid())
        SetColumn(grid->Columns()->FindColumnByName(name));
}

// Only another data group level is copied field by field; any other source goes to the base class.
void TDBGridEhDataGroupLevelEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TDBGridEhDataGroupLevelEh*>(Source);
    if (!src) {
        TGridDataGroupLevelEh::Assign(Source);
        return;
    }
    if (src == this)
        return;   // each setter below would drop the parent flag before it is read
    // The parent flags are set after Color and Font. By the comment above, those setters clear
    // them, so the source's flags are what remains.
    SetColor(src->Color());
    SetColumnName(src->ColumnName());
    SetFont(src->Font());
    SetParentColor(src->ParentColor());
    SetParentFont(src->ParentFont());
    SetSortOrder(src->SortOrder());
    SetRowHeight(src->RowHeight());
    SetRowHeightStored(src->RowHeightStored());
    SetRowLines(src->RowLines());
    SetRowLinesStored(src->RowLinesStored());
    // The event handlers are copied as values, so both levels then call the same handlers.
    OnGetKeyValue = src->OnGetKeyValue;
    OnGetKeyValueAsText = src->OnGetKeyValueAsText;
    OnGetGroupRowText = src->OnGetGroupRowText;
}

// Starts from the base key. The column's OnGroupGetKeyValue may change it in place, and then the
// level's OnGetKeyValue sees and may change that result. A level without a column returns the base
// key and runs no hook.
Variant TDBGridEhDataGroupLevelEh::GetKeyValue()
{
    Variant key = TGridDataGroupLevelEh::GetKeyValue();
    TColumnEh* column = Column();
    if (!column)
        return key;
    TCustomDBGridEh* grid = DBGrid();
    if (column->OnGroupGetKeyValue)
        column->OnGroupGetKeyValue(grid, column, key);
    if (OnGetKeyValue)
        OnGetKeyValue(grid, this, key);
    return key;
}

// Offers the stored field of the column only when the key is exactly the base one. A subclass
// could override GetKeyValue, and either hook could rewrite the key, so in those cases null is
// returned.
TField* TDBGridEhDataGroupLevelEh::StoredKeyField()
{
    TColumnEh* column = Column();
    if (typeid(*this) != typeid(TDBGridEhDataGroupLevelEh) || OnGetKeyValue || (column && column->OnGroupGetKeyValue))
        return nullptr;
    return StoredFieldOfColumn();
}

// The text starts as the column's DisplayText. The column hook and then the level hook may rewrite
// it. A null Node is allowed here: the hooks then get an empty Variant as the key.
QString TDBGridEhDataGroupLevelEh::GetKeyValueAsText(TGroupDataTreeNodeEh* Node)
{
    TColumnEh* column = Column();
    if (!column)
        return TGridDataGroupLevelEh::GetKeyValueAsText(Node);
    QString text = column->DisplayText();
    TCustomDBGridEh* grid = DBGrid();
    const Variant key = Node ? Node->KeyValue() : Variant();
    if (column->OnGroupGetKeyValueAsText)
        column->OnGroupGetKeyValueAsText(grid, column, Node, key, text);
    if (OnGetKeyValueAsText)
        OnGetKeyValueAsText(grid, Node, key, text);
    return text;
}

// Builds "caption: value (count)". For example, title "City", display value "Paris" and 12 records
// give "City: Paris (12)". Node must be non-null. The hooks, first the grid's and then the
// level's, run only when the level has a column.
QString TDBGridEhDataGroupLevelEh::GetGroupRowText(TGroupDataTreeNodeEh* Node)
{
    TColumnEh* column = Column();
    QString text;
    if (column)
        text = column->Title()->Caption() + QStringLiteral(": ");
    text += Node->DisplayValue() + QStringLiteral(" (") + QString::number(Node->Count()) + QStringLiteral(")");
    if (column) {
        TCustomDBGridEh* grid = DBGrid();
        if (grid && grid->OnDataGroupGetRowText)
            grid->OnDataGroupGetRowText(grid, Node, text);
        if (OnGetGroupRowText)
            OnGetGroupRowText(grid, Node, text);
    }
    return text;
}

// A level with no column, or whose column is in no grid, changes nothing on screen. Otherwise the
// grid is repainted and its data row heights are recomputed, since font or line settings may
// change them.
void TDBGridEhDataGroupLevelEh::AppearanceChanged()
{
    TColumnEh* column = Column();
    TCustomDBGridEh* grid = column ? column->Grid() : nullptr;
    if (!grid)
        return;
    grid->Invalidate();
    grid->UpdateAllDataRowHeights();
}

// ============================================================================================
// TDBGridEhDataGroupsEh
// ============================================================================================

DOV_PUBLISHED(TDBGridEhDataGroupsEh)
{
    // Read and written through SetGroupPanel, so loading copies into the owned panel instead of
    // replacing it.
    P.Prop("GroupPanel", &TDBGridEhDataGroupsEh::GroupPanel, &TDBGridEhDataGroupsEh::SetGroupPanel);
}

// The panel is created here and owned for the groups' lifetime. It gets this object so that its
// Color and SetColor can reach the grid.
TDBGridEhDataGroupsEh::TDBGridEhDataGroupsEh(TCustomDBGridEh* AGrid)
    : TGridDataGroupsEh(AGrid), FDBGrid(AGrid), FGroupPanel(new TDBGridEhGroupingPanelEh(this))
{
}

TDBGridEhDataGroupsEh::~TDBGridEhDataGroupsEh() = default;

// The base settings are copied first, then the panel's color. Self-assignment skips the panel
// copy.
void TDBGridEhDataGroupsEh::Assign(TPersistent* Source)
{
    TGridDataGroupsEh::Assign(Source);
    if (auto* src = dynamic_cast<TDBGridEhDataGroupsEh*>(Source); src && src != this)
        FGroupPanel->Assign(src->FGroupPanel.get());
}

// The static_cast relies on CreateGroupLevels, which makes every item a TDBGridEhDataGroupLevelEh.
// Index runs over all levels, while ActiveDBGroupLevel's index runs over the active ones only.
TDBGridEhDataGroupLevelEh* TDBGridEhDataGroupsEh::DBGroupLevel(int Index) const
{
    return static_cast<TDBGridEhDataGroupLevelEh*>(GroupLevels()->Items(Index));
}

TDBGridEhDataGroupLevelEh* TDBGridEhDataGroupsEh::ActiveDBGroupLevel(int Index) const
{
    return static_cast<TDBGridEhDataGroupLevelEh*>(ActiveGroupLevels(Index));
}

TGridDataGroupLevelsEh* TDBGridEhDataGroupsEh::CreateGroupLevels()
{
    return Create<TGridDataGroupLevelsEh>(this, TDBGridEhDataGroupLevelEh::StaticClassInfo());
}

TColor TDBGridEhDataGroupsEh::GetFooterParentColor() const { return FDBGrid->FooterParams()->Color(); }

TFont* TDBGridEhDataGroupsEh::GetFooterParentFont() const { return FDBGrid->FooterParams()->Font(); }

// Grouping works only when it is switched on, the grid has its in-memory table, and a data link
// exists and is active. Any one missing condition turns off the group rows.
bool TDBGridEhDataGroupsEh::IsGroupingWorks() const
{
    return Active() && FDBGrid->GridHasIntMemTable() && FDBGrid->DataLink() && FDBGrid->DataLink()->Active();
}

// Group rows also need at least one active level; GroupingRowsShown checks this.
bool TDBGridEhDataGroupsEh::IsGroupingWorksWithLevel()
{
    return IsGroupingWorks() && ActiveGroupLevelsCount() > 0;
}

TGroupDataTreeNodeEh* TDBGridEhDataGroupsEh::CurDataNode() const { return FDBGrid->CurGroupDataNode(); }

// Nothing happens while the grid is being destroyed. Otherwise the grid is relinked to the current
// state of its data link, the panel is laid out again and the application is told.
void TDBGridEhDataGroupsEh::ActiveChanged()
{
    if (FDBGrid->ComponentState().Contains(csDestroying))
        return;
    FDBGrid->LinkActive(FDBGrid->DataLink() && FDBGrid->DataLink()->Active());
    FDBGrid->GroupPanelChanged();
    if (FDBGrid->OnActiveGroupingStructChanged)
        FDBGrid->OnActiveGroupingStructChanged(FDBGrid);
}

// The change is handed to the grid as a view-data change, the same entry that table events use.
// Then the panel is laid out again for the new set of levels.
void TDBGridEhDataGroupsEh::ActiveGroupingStructChanged()
{
    if (FDBGrid->ComponentState().Contains(csDestroying))
        return;
    FDBGrid->MTEventReceived(-1, mtViewDataChangedEh, -1);
    FDBGrid->GroupPanelChanged();
    if (FDBGrid->OnActiveGroupingStructChanged)
        FDBGrid->OnActiveGroupingStructChanged(FDBGrid);
}

void TDBGridEhDataGroupsEh::AppearanceChanged()
{
    FDBGrid->Invalidate();
    FDBGrid->UpdateAllDataRowHeights();
}

// Sort markers in the titles are refreshed only with active data and the dghAutoSortMarking option
// set.
void TDBGridEhDataGroupsEh::ApplySortMarking()
{
    if (FDBGrid->DataLink() && FDBGrid->DataLink()->Active() && FDBGrid->OptionsEh().Contains(dghAutoSortMarking))
        FDBGrid->ApplySortMarking();
}

// The active indexes may now point to other levels, so the hot-tracked box is reset to -1, which
// means none.
void TDBGridEhDataGroupsEh::RebuildActiveGroupLevels()
{
    TGridDataGroupsEh::RebuildActiveGroupLevels();
    FHotTrackGroupLevelIdx = -1;
    ApplySortMarking();
}

void TDBGridEhDataGroupsEh::ResortGroupLevel(int LevelIndex, TSortOrderEh SortOrder)
{
    TGridDataGroupsEh::ResortGroupLevel(LevelIndex, SortOrder);
    ApplySortMarking();
}

// Clears the pointers in the grid's footers, in the group tree and in each level's footers. A
// level grouped by the column is kept but unbound; its ColumnName then falls back to its pending
// loading name.
void TDBGridEhDataGroupsEh::ColumnRemoved(TColumnEh* Column)
{
    // Footer items keep a pointer to their column: a freed column leaves them without one, so
    // their values are empty until the footers are synchronised with the columns again.
    const auto forget = [Column](TGridDataGroupFootersEh* footers) {
        for (int f = 0; f < footers->Count(); ++f) {
            TGridDataGroupFooterColumnItemsEh* items = footers->Items(f)->ColumnItems();
            for (int i = 0; i < items->Count(); ++i)
                if (items->Items(i)->Column() == Column)
                    items->Items(i)->SetColumn(nullptr);
        }
    };
    forget(Footers());
    GroupDataTree()->ColumnGone(Column);
    for (int i = 0; i < GroupLevels()->Count(); ++i) {
        if (DBGroupLevel(i)->Column() == Column)
            DBGroupLevel(i)->SetColumn(nullptr);
        forget(GroupLevels()->Items(i)->Footers());
    }
}

// Pending names are bound before ColumnsLoaded runs, so the base class already sees the levels'
// columns.
void TDBGridEhDataGroupsEh::GridColumnsLoaded()
{
    for (int i = 0; i < GroupLevels()->Count(); ++i)
        DBGroupLevel(i)->ResolveLoadingColumnName();
    ColumnsLoaded();
}

// ============================================================================================
// The grid: settings and the group panel
// ============================================================================================

void TCustomDBGridEh::SetDataGrouping(TDBGridEhDataGroupsEh* Value) { FDataGrouping->Assign(Value); }

// False as well when there is no grouping object.
bool TCustomDBGridEh::GroupingRowsShown() { return FDataGrouping && FDataGrouping->IsGroupingWorksWithLevel(); }

// An empty panel holds one line of hint text plus margins. For example, an "o" 6 wide, a text
// height of 16 and FInterlinear 2 give 4 + 16 + 2 + 8 = 30. With levels, the height is the lowest
// box bottom plus 5.
int TCustomDBGridEh::GroupPanelHeight()
{
    if (!FDataGrouping || !FDataGrouping->GroupPanelVisible())
        return 0;
    const int count = FDataGrouping->ActiveGroupLevelsCount();
    if (count == 0) {
        const int o = TextWidthIn(Font(), QStringLiteral("o"));
        return 2 * o / 3 + TextHeightIn(Font(), QStringLiteral("Wg")) + FInterlinear + 8;
    }
    int bottom = 0;
    for (int i = 0; i < count; ++i)
        bottom = std::max(bottom, FDataGrouping->ActiveDBGroupLevel(i)->GroupPanelRect().Bottom);
    return bottom + 5;
}

// LayoutChanged runs before the boxes are placed, since LayoutGroupPanel reads FTitleRowHeight.
// The panel top is set just under the search panel, and the rows are indented by the panel's top
// plus its height. LayoutChanged then runs again so the new indent takes effect.
void TCustomDBGridEh::GroupPanelChanged()
{
    LayoutChanged();
    if (FDataGrouping->GroupPanelVisible())
        LayoutGroupPanel();
    FDataGrouping->SetTop(SearchPanel()->InGridVertCaptureSize());
    OutBoundaryData()->SetTopIndent(FDataGrouping->Top() + GroupPanelHeight());
    LayoutChanged();
}

// Without a window handle the boxes keep their old rectangles. The box height is the title row
// height capped at one title text line: tmHeight 13 with no leading gives 20, so a title row
// height of 30 or of 0 both give 20 + 2 = 22.
void TCustomDBGridEh::LayoutGroupPanel()
{
    if (!HandleAllocated())
        return;
    const int o = TextWidthIn(Font(), QStringLiteral("o"));
    const int c = 2 * o / 3;
    TTextMetric tm;
    GetTextMetrics(MeasureCanvasEh(TitleFont())->Handle(), tm);
    const int h = std::min(FTitleRowHeight > 0 ? FTitleRowHeight : tm.tmHeight + tm.tmExternalLeading + 7,
                           tm.tmHeight + tm.tmExternalLeading + 7) +
                  2;
    // Boxes form a staircase. With an "o" 6 wide, c is 4: the first box starts at (6, 4), the next
    // one starts 4 to the right of the previous right edge and h/2 lower, so 11 lower when h is
    // 22.
    int left = o;
    int top = c;
    for (int i = 0; i < FDataGrouping->ActiveGroupLevelsCount(); ++i) {
        TDBGridEhDataGroupLevelEh* level = FDataGrouping->ActiveDBGroupLevel(i);
        TColumnEh* column = level->Column();
        // A level without a column gets no box and keeps its old rectangle.
        if (!column)
            continue;
        QString caption;
        if (TDBGridEhCenter* center = ActualCenter())
            center->GetGroupLevelCaption(this, column, caption);
        // The width is the caption plus room for the title image, spacing and the sort marker,
        // plus the filter button width when there is one.
        int right = left + TextWidthIn(Font(), caption) + column->Title()->ImageAreaWidth() + FInterlinear + 7 + 16;
        right += column->Title()->GetFilterButtonAreaWidth();
        level->SetGroupPanelRect(TRect(left, top, right, top + h));
        left = right + c;
        top += h / 2;
    }
}

// Only the top indent is painted here: the panel is filled with its resolved color and closed by a
// line in the title's horizontal line color.
void TCustomDBGridEh::DrawTopOutBoundary(const TRect& ARect)
{
    if (!FDataGrouping || !FDataGrouping->GroupPanelVisible()) {
        TCustomDBAxisGridEh::DrawTopOutBoundary(ARect);
        return;
    }
    TCanvas* cv = Canvas();
    const int panelTop = ARect.Top + FDataGrouping->Top();
    const TRect panel(ARect.Left, panelTop, ARect.Right, panelTop + GroupPanelHeight());
    cv->Brush()->SetStyle(bsSolid);
    cv->Brush()->SetColor(FDataGrouping->GroupPanel()->Color());
    cv->FillRect(panel);
    cv->Pen()->SetColor(TitleParams()->GetHorzLineColor());
    cv->Polyline({TPoint(panel.Left, panel.Bottom - 1), TPoint(panel.Right, panel.Bottom - 1)});

    const int count = FDataGrouping->ActiveGroupLevelsCount();
    const int o = TextWidthIn(Font(), QStringLiteral("o"));
    const int c = 2 * o / 3;
    // An empty panel shows the hint at one sixth of the panel height from its left and top edges,
    // in the font color blended toward the dark line color. The brush is made clear so the hint
    // has no background box, and solid is restored afterwards.
    if (count == 0) {
        const int h6 = (panel.Bottom - panel.Top) / 6;
        cv->Font()->Assign(Font());
        cv->Font()->SetColor(BlendColors(GridLineParams()->DarkColor(), Font()->GetColor(), 128));
        cv->Brush()->SetStyle(bsClear);
        cv->TextOut(panel.Left + h6, panel.Top + h6, QString::fromUtf8(SGroupPanelHint));
        cv->Brush()->SetStyle(bsSolid);
        return;
    }
    for (int i = 0; i < count; ++i) {
        TDBGridEhDataGroupLevelEh* level = FDataGrouping->ActiveDBGroupLevel(i);
        TRect box = level->GroupPanelRect();
        OffsetRect(box, ARect.Left, panelTop);
        DrawGroupPanelLevel(box, level);
        // The connector drops from the box bottom, o inside its right edge, by c, and then runs
        // right to box.Right + c, which is the next box's left edge. The next box starts h/2
        // lower, so the line meets its side whenever c is less than h/2.
        if (i + 1 < count) {
            cv->Pen()->SetColor(GridLineParams()->DarkColor());
            cv->Polyline({TPoint(box.Right - o, box.Bottom), TPoint(box.Right - o, box.Bottom + c),
                          TPoint(box.Right + c, box.Bottom + c)});
        }
    }
}

// The frame is painted in the dark line color and the inside in the grid color, then the column
// title is drawn in the inner rectangle. A level without a column shows an empty frame.
void TCustomDBGridEh::DrawGroupPanelLevel(const TRect& ARect, TDBGridEhDataGroupLevelEh* Level)
{
    TCanvas* cv = Canvas();
    TColumnEh* column = Level->Column();
    cv->Brush()->SetStyle(bsSolid);
    cv->Brush()->SetColor(GridLineParams()->DarkColor());
    cv->FrameRect(ARect);
    TRect inner = ARect;
    InflateRect(inner, -1, -1);
    cv->Brush()->SetColor(Color());
    cv->FillRect(inner);
    if (!column)
        return;

    const int levelIdx = Level->ActiveIndex();
    TDBGirdDrawTitleStateEh st;
    // The box is drawn pressed only while this level is the pressed one and the button is still
    // held on it.
    st.Down = FDBGridEhState == dgsGroupPanelTitleDown && FPressedDataGroupLevelIdx == levelIdx && FGroupPanelPressed;
    st.The3DRect = OptionsEh().Contains(dghFixed3D);
    if (TDBGridEhCenter* center = ActualCenter())
        center->GetGroupLevelCaption(this, column, st.Caption);
    st.BackColor = column->Title()->Color();
    st.DrawFilterButton = TitleFilterShown(column);
    // The marker shows the level's own sort order, not the column's, and no sort index is drawn.
    st.SortMarker = Level->SortOrder() == soAscEh ? smUpEh : smDownEh;
    st.DrawSortIndex = false;
    st.FontCharset = Font()->GetCharset();
    st.FontColor = Font()->GetColor();
    st.FontHeight = Font()->GetHeight();
    st.FontName = Font()->GetName();
    st.FontStyle = Font()->GetStyle();
    st.Layout = tlCenter;
    st.Highlight = FDataGrouping->HotTrackGroupLevelIdx() == levelIdx;
    DrawTitleCell(column, inner, st, TGridDrawState{gdFixed});
}

// ---------------------------------------------------------------- mouse on the panel

namespace {

// The level box of a point in panel coordinates (mirrored in right-to-left mode), -1 for none.
int GroupPanelLevelAt(TDBGridEhDataGroupsEh* Groups, int X, int Y, int PanelTop)
{
    // The box loses its one-pixel frame, and the test is half-open, so a point on the frame or on
    // a right or bottom edge misses. The first box that matches wins.
    for (int i = 0; i < Groups->ActiveGroupLevelsCount(); ++i) {
        TRect box = Groups->ActiveDBGroupLevel(i)->GroupPanelRect();
        OffsetRect(box, 0, PanelTop);
        InflateRect(box, -1, -1);
        if (X >= box.Left && X < box.Right && Y >= box.Top && Y < box.Bottom)
            return i;
    }
    return -1;
}

}  // namespace

// Returns true when the press belongs to the panel. X is mirrored first, because the boxes are
// kept in left-to-right coordinates.
bool TCustomDBGridEh::GroupPanelMouseDown(int X, int Y)
{
    if (!FDataGrouping->GroupPanelVisible())
        return false;
    if (UseRightToLeftAlignment())
        X = ClientWidth() - X;
    const int idx = GroupPanelLevelAt(FDataGrouping.get(), X, Y, FDataGrouping->Top());
    if (idx < 0)
        return false;
    TDBGridEhDataGroupLevelEh* level = FDataGrouping->ActiveDBGroupLevel(idx);
    TColumnEh* column = level->Column();
    // The box shows the filter button of its column while the filter row is in the titles: a
    // press there opens (or closes) that column's list below the box, and nothing else.
    if (TitleFilterShown(column)) {
        TRect box = level->GroupPanelRect();
        OffsetRect(box, 0, FDataGrouping->Top());
        InflateRect(box, -1, -1);
        const bool frame = OptionsEh().Contains(dghFixed3D);
        TRect inner = box;
        if (frame)
            InflateRect(inner, -1, -1);
        const TRect button = TitleFilterButtonRect(inner, box, frame);
        if (PtInRect(button, TPoint(X, Y))) {
            if (FInTitleFilterListboxVisible) {
                CloseInTitleFilterDropDown();
            } else {
                // The drop-down is placed in client coordinates, so in right-to-left mode the box
                // is mirrored back.
                if (UseRightToLeftAlignment())
                    box = TRect(ClientWidth() - box.Right, box.Top, ClientWidth() - box.Left, box.Bottom);
                FInTitleFilterListboxGroupLevel = level;
                ShowInTitleFilterDropDown(column, box);
            }
            Invalidate();
            return true;
        }
    }
    bool enabled = true;
    // A column with a title button gets press and capture state, and its click is acted on in
    // GroupPanelTitleMouseUp. Any other box starts a drag of its level.
    const bool titleButton = column && CheckTitleButton(column->Index(), enabled) && column->Title()->TitleButton();
    if (!titleButton) {
        FGroupDataMovingIndex = idx;
        FGroupDataMovingLevel = level;
        StartGroupPanelLevelMoving(X, Y);
    } else {
        SetMouseCapture(true);
        FGroupPanelPressed = true;
        FDBGridEhState = dgsGroupPanelTitleDown;
        FPressedDataGroupLevelIdx = idx;
        Invalidate();
    }
    return true;
}

// A column title carried into the panel. The column is remembered by ID, so GroupPanelMovingColumn
// finds it again, or gives null if it went while carried. A moving index of -1 and a null level
// mark this kind of drag.
void TCustomDBGridEh::StartGroupPanelColumnMoving(int DataCol, int X, int Y)
{
    FGroupDataMovingIndex = -1;
    FGroupDataMovingLevel = nullptr;
    FGroupPanelMovingColumnID = Columns()->Items(DataCol)->ID();
    StartGroupPanelLevelMoving(X, Y);
}

TColumnEh* TCustomDBGridEh::GroupPanelMovingColumn()
{
    if (FGroupPanelMovingColumnID < 0)
        return nullptr;
    return static_cast<TColumnEh*>(Columns()->FindItemID(FGroupPanelMovingColumnID));
}

// The editor is hidden and the drop mark is shown at once, before the first move. Only X matters
// for the drop position.
void TCustomDBGridEh::StartGroupPanelLevelMoving(int X, int Y)
{
    (void)Y;
    HideEditor();
    TPoint mark;
    int height = 0;
    GetGroupPanelDropPos(X, mark, height);
    ShowMoveLineWindow(mark, true, height);
    FDBGridEhState = dgsGroupPanelTitleMoving;
}

// Returns the index of the first box whose middle is at or right of X, or count if there is none.
// For box centers 40 and 100, X = 70 gives 1, and the mark goes o/2 left of box 1. Past the last
// box, the mark goes o/2 right of it.
int TCustomDBGridEh::GetGroupPanelDropPos(int X, TPoint& MarkPos, int& MarkHeight)
{
    if (UseRightToLeftAlignment())
        X = ClientWidth() - X;
    const int o = TextWidthIn(Font(), QStringLiteral("o"));
    const int c = 2 * o / 3;
    const int count = FDataGrouping->ActiveGroupLevelsCount();
    int idx = 0;
    while (idx < count) {
        const TRect box = FDataGrouping->ActiveDBGroupLevel(idx)->GroupPanelRect();
        if ((box.Left + box.Right) / 2 >= X)
            break;
        ++idx;
    }
    const int top = FDataGrouping->Top();
    if (count == 0) {
        MarkPos = TPoint(o - o / 2, c + top);
    } else if (idx < count) {
        const TRect box = FDataGrouping->ActiveDBGroupLevel(idx)->GroupPanelRect();
        MarkPos = TPoint(box.Left - o / 2, box.Top + top);
    } else {
        const TRect box = FDataGrouping->ActiveDBGroupLevel(count - 1)->GroupPanelRect();
        MarkPos = TPoint(box.Right + o / 2, box.Top + top);
    }
    if (UseRightToLeftAlignment())
        MarkPos.X = ClientWidth() - MarkPos.X;
    // The mark is as tall as one line of panel text plus spacing, whatever the box height.
    MarkHeight = TextHeightIn(Font(), QStringLiteral("Wg")) + FInterlinear + 3;
    return idx;
}

void TCustomDBGridEh::GroupPanelMouseMove(int X, int Y)
{
    if (FDBGridEhState != dgsGroupPanelTitleMoving)
        return;
    // The mark shows only while the pointer is within the panel's part of the top indent. Below
    // that, the line is hidden, which tells the user that a release there removes the level.
    if (Y >= 0 && Y < OutBoundaryData()->TopIndent()) {
        TPoint mark;
        int height = 0;
        GetGroupPanelDropPos(X, mark, height);
        ShowMoveLineWindow(mark, true, height);
    } else {
        HideMoveLine();
    }
}

// The state and the drag fields are cleared before any test, so every exit, including the
// exception below, leaves the grid in its normal state. The carried level is found again by
// pointer, because active indexes may have shifted during the drag.
void TCustomDBGridEh::EndGroupPanelMoving(bool Accept, int X, int Y)
{
    HideMoveLine();
    FDBGridEhState = dgsNormal;
    TGridDataGroupLevelEh* const carried = FGroupDataMovingLevel;
    int movingLevel = -1;
    for (int i = 0; carried && i < FDataGrouping->ActiveGroupLevelsCount(); ++i)
        if (FDataGrouping->ActiveDBGroupLevel(i) == carried)
            movingLevel = i;
    const bool titleCarried = FGroupPanelMovingColumnID >= 0;
    TColumnEh* const column = GroupPanelMovingColumn();
    FGroupDataMovingIndex = -1;
    FGroupDataMovingLevel = nullptr;
    FGroupPanelMovingColumnID = -1;
    // A level or a column that went while it was carried leaves nothing to drop.
    if (!Accept || (carried && movingLevel < 0) || (titleCarried && !column))
        return;
    HideRowDetailPanel();
    // A level box carried down out of the panel ends its grouping.
    if (Y >= OutBoundaryData()->TopIndent()) {
        if (movingLevel >= 0) {
            DropGroupLevelOnTitles(movingLevel);
            Invalidate();
        }
        return;
    }
    TPoint mark;
    int height = 0;
    int drop = GetGroupPanelDropPos(X, mark, height);
    TGridDataGroupLevelsEh* levels = FDataGrouping->GroupLevels();
    if (movingLevel < 0) {
        if (!column)
            return;
        int existing = -1;
        for (int i = 0; i < FDataGrouping->ActiveGroupLevelsCount(); ++i)
            if (FDataGrouping->ActiveDBGroupLevel(i)->Column() == column)
                existing = i;
        // A column that is already grouped just moves its level. For example, existing 0 dropped
        // after box 1 gives drop 2, which becomes 1, and the level takes level 1's index. Dropping
        // it next to itself gives no move.
        if (existing >= 0) {
            if (existing < drop)
                --drop;
            if (existing != drop)
                FDataGrouping->ActiveDBGroupLevel(existing)->SetIndex(
                    FDataGrouping->ActiveDBGroupLevel(drop)->Index());
            return;
        }
        if (ActualCenter() && !ActualCenter()->ColumnValueTypeIsComparable(this, column))
            throw Exception(QString::fromUtf8(SGroupingNotPossible));
        // The new level is inserted at the index the level under the drop point has in the full
        // list, or appended after all levels.
        const int at = drop < FDataGrouping->ActiveGroupLevelsCount()
                           ? FDataGrouping->ActiveDBGroupLevel(drop)->Index()
                           : levels->Count();
        levels->BeginUpdate();
        {
            // EndUpdate runs even when Add or SetColumn throws, so the levels never stay locked.
            auto end = Finally([levels] { levels->EndUpdate(); });
            auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(levels->Add());
            level->SetColumn(column);
            level->SetIndex(at);
        }
        // The grouped column is hidden unless it is the only visible bar. DropGroupLevelOnTitles
        // shows it again.
        if (VisibleAxisBars()->Count() > 1)
            column->SetVisible(false);
        return;
    }
    // Removing the level from its old place shifts later places left by one, hence the decrement.
    // The range test stops a drop that falls on no level.
    if (movingLevel < drop)
        --drop;
    if (drop != movingLevel && drop >= 0 && drop < FDataGrouping->ActiveGroupLevelsCount())
        FDataGrouping->ActiveDBGroupLevel(movingLevel)->SetIndex(FDataGrouping->ActiveDBGroupLevel(drop)->Index());
}

// All press state is reset before any test, so every exit leaves the grid normal. A click counts
// only when the release happens over the same box that was pressed.
void TCustomDBGridEh::GroupPanelTitleMouseUp(int X, int Y)
{
    const int idx = FPressedDataGroupLevelIdx;
    const bool wasPressed = FGroupPanelPressed;
    FGroupPanelPressed = false;
    FPressedDataGroupLevelIdx = -1;
    FDBGridEhState = dgsNormal;
    if (MouseCapture())
        SetMouseCapture(false);
    Invalidate();
    if (idx < 0 || idx >= FDataGrouping->ActiveGroupLevelsCount() || !wasPressed)
        return;
    if (UseRightToLeftAlignment())
        X = ClientWidth() - X;
    if (GroupPanelLevelAt(FDataGrouping.get(), X, Y, FDataGrouping->Top()) != idx)
        return;
    TDBGridEhDataGroupLevelEh* level = FDataGrouping->ActiveDBGroupLevel(idx);
    if (TColumnEh* column = level->Column())
        TitleBtnClick(column->Index(), column);
    // The click event runs first, then the level's sort order flips. The current group node is
    // then passed to SelectDataGroupNodeOrParent after the resort.
    level->SetSortOrder(level->SortOrder() == soAscEh ? soDescEh : soAscEh);
    SelectDataGroupNodeOrParent(FCurGroupDataNode);
}

// An index outside the active levels does nothing. The column is shown again before its level is
// deleted, undoing the hiding done when it was grouped.
void TCustomDBGridEh::DropGroupLevelOnTitles(int ActiveLevelIndex)
{
    if (ActiveLevelIndex < 0 || ActiveLevelIndex >= FDataGrouping->ActiveGroupLevelsCount())
        return;
    TDBGridEhDataGroupLevelEh* level = FDataGrouping->ActiveDBGroupLevel(ActiveLevelIndex);
    if (TColumnEh* column = level->Column())
        column->SetVisible(true);
    delete level;
}

// The panel spans the whole grid width, so only Y decides.
bool TCustomDBGridEh::InGroupPanel(int X, int Y)
{
    (void)X;
    return FDataGrouping->GroupPanelVisible() && Y >= FDataGrouping->Top() &&
           Y < FDataGrouping->Top() + GroupPanelHeight();
}

// ---------------------------------------------------------------- what the tree asks of the grid

int TDBGridEhDataGroupsEh::GridGroupNodeRowHeight(TGroupDataTreeNodeEh* Node)
{
    // Row heights are reckoned by the grid for the tree.
    return FDBGrid->CalcDataGroupNodeRowHeight(Node);
}

int TDBGridEhDataGroupsEh::GridDataRowHeight() { return FDBGrid->CalcCurrentRowHeight(); }

// Any other subclass might compute its record height in its own way, so for it no fixed height is
// reported.
bool TDBGridEhDataGroupsEh::GridDataRowHeightFixed(int& Height)
{
    // Only the grids whose height of a record is CalcCurrentRowHeight's own.
    if (typeid(*FDBGrid) != typeid(TDBGridEh) && typeid(*FDBGrid) != typeid(TCustomDBGridEh))
        return false;
    return FDBGrid->CurrentRowHeightFixed(Height);
}

void TDBGridEhDataGroupsEh::GridFlatListChanged()
{
    // The counter rises on every change, even while group rows are hidden or the grid is being
    // destroyed. Only a live grid that shows group rows is told.
    ++FFlatListGeneration;
    if (!FDBGrid->ComponentState().Contains(csDestroying) && FDBGrid->GroupingRowsShown())
        FDBGrid->GroupingFlatListChanged();
}

void TDBGridEhDataGroupsEh::GridRowValuesChanged()
{
    if (!FDBGrid->ComponentState().Contains(csDestroying) && FDBGrid->GroupingRowsShown())
        FDBGrid->Invalidate();
}

void TDBGridEhDataGroupsEh::GridRowHeightChanged(int FlatIndex)
{
    if (FDBGrid->GroupingRowsShown())
        FDBGrid->UpdateDataRowHeight(FlatIndex);
}

// Nothing happens during destruction. Otherwise the width of the extra first column is updated and
// the panel is laid out again.
void TDBGridEhDataGroupsEh::GridLayoutChanged()
{
    if (FDBGrid->ComponentState().Contains(csDestroying))
        return;
    FDBGrid->UpdateExtraFirstColumnWidth();
    FDBGrid->GroupPanelChanged();
}

// Moves through the data set are bracketed by the grid: the begin call's result is returned as the
// grid gives it.
bool TDBGridEhDataGroupsEh::BeginGridDataSetMove() { return FDBGrid->BeginGroupDataSetMove(); }

void TDBGridEhDataGroupsEh::EndGridDataSetMove() { FDBGrid->EndGroupDataSetMove(); }

// ---------------------------------------------------------------- the application's footer steps

namespace {

// Runs the column's event, then the grid's unless the column's processed the value.
template <class Call>
bool RunFooterHooksEh(TCustomDBGridEh* Grid, TGridDataGroupFooterColumnItemEh* Item, Call&& CallBoth)
{
    // While the grid is loading, no hook runs and false tells the caller that the value was not
    // processed.
    if (Grid->ComponentState().Contains(csLoading))
        return false;
    bool processed = false;
    // The column is null for an item that lost its column, as ColumnRemoved leaves it; the call
    // then runs only the grid's hook.
    CallBoth(dynamic_cast<TColumnEh*>(Item->Column()), processed);
    return processed;
}

}  // namespace

// Only aggregate and finalize hooks count, on the grid or on any column. Display text hooks are
// not checked here.
bool TDBGridEhDataGroupsEh::FooterValueHooksAssigned() const
{
    if (FDBGrid->OnDataGroupFooterAggregateValue || FDBGrid->OnDataGroupFooterFinalizeValue)
        return true;
    TDBGridColumnsEh* columns = FDBGrid->Columns();
    for (int i = 0; i < columns->Count(); ++i)
        if (columns->Items(i)->OnDataGroupFooterAggregateValue || columns->Items(i)->OnDataGroupFooterFinalizeValue)
            return true;
    return false;
}

// The column's hook runs first, and the grid's hook runs only when the column's did not set
// Processed. The result is Processed, or false during loading.
bool TDBGridEhDataGroupsEh::DataGroupFooterAggregateValue(TGridDataGroupFooterEh* GroupFooter,
                                                          TGridDataGroupFooterColumnItemEh* FooterColumnItem,
                                                          Variant& AValue, TGroupDataTreeNodeEh* Node)
{
    return RunFooterHooksEh(FDBGrid, FooterColumnItem, [&](TColumnEh* Column, bool& Processed) {
        if (Column && Column->OnDataGroupFooterAggregateValue)
            Column->OnDataGroupFooterAggregateValue(FDBGrid, Column, GroupFooter, FooterColumnItem, AValue, Node,
                                                    Processed);
        if (!Processed && FDBGrid->OnDataGroupFooterAggregateValue)
            FDBGrid->OnDataGroupFooterAggregateValue(FDBGrid, Column, GroupFooter, FooterColumnItem, AValue, Node,
                                                     Processed);
    });
}

// Finishes a footer value in the same order: the column's hook, then the grid's unless the value
// was already processed.
bool TDBGridEhDataGroupsEh::DataGroupFooterFinalizeValue(TGridDataGroupFooterEh* GroupFooter,
                                                         TGridDataGroupFooterColumnItemEh* FooterColumnItem,
                                                         Variant& AValue)
{
    return RunFooterHooksEh(FDBGrid, FooterColumnItem, [&](TColumnEh* Column, bool& Processed) {
        if (Column && Column->OnDataGroupFooterFinalizeValue)
            Column->OnDataGroupFooterFinalizeValue(FDBGrid, Column, GroupFooter, FooterColumnItem, AValue, Processed);
        if (!Processed && FDBGrid->OnDataGroupFooterFinalizeValue)
            FDBGrid->OnDataGroupFooterFinalizeValue(FDBGrid, Column, GroupFooter, FooterColumnItem, AValue, Processed);
    });
}

// Either hook may change AValue and DisplayValue in place. The grid's hook is skipped once the
// column's set Processed.
bool TDBGridEhDataGroupsEh::DataGroupFooterToDisplayText(TGridDataGroupFooterEh* GroupFooter,
                                                         TGridDataGroupFooterColumnItemEh* FooterColumnItem,
                                                         Variant& AValue, QString& DisplayValue)
{
    return RunFooterHooksEh(FDBGrid, FooterColumnItem, [&](TColumnEh* Column, bool& Processed) {
        if (Column && Column->OnDataGroupFooterToDisplayText)
            Column->OnDataGroupFooterToDisplayText(FDBGrid, Column, GroupFooter, FooterColumnItem, AValue,
                                                   DisplayValue, Processed);
        if (!Processed && FDBGrid->OnDataGroupFooterToDisplayText)
            FDBGrid->OnDataGroupFooterToDisplayText(FDBGrid, Column, GroupFooter, FooterColumnItem, AValue,
                                                    DisplayValue, Processed);
    });
}
