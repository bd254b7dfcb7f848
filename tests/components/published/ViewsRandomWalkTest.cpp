// A random walk of the grid's view state: seeded sequences of routes over a grid on a plain, a
// grouped, a tree-mode or a master-detail table with a calculated and a looked-up field and
// footers over both (sums, averages, the count, a field's value). The routes change the data
// underneath (sorts, filters by text, event, the filter row and the search panel, edits that move
// a record or hide it, inserts posted and cancelled, deletes, loads that copy or append, the table
// emptied, reopened, freed and made anew, its structure copied, changes through a table sharing
// its records or inside DisableControls, the lookup's list changed, the master moved), the view
// (groups and tree nodes folded and opened, columns hidden, moved and made anew, another data
// source, the size) and what the user does (selections of every kind, keys, a tick, Locate and
// GotoBookmark, the copy and the delete of the selection). After every step what the grid shows
// is what its next operation takes: the export of the selection is what is painted selected, the
// current row is the dataset's record, the search panel's text is what its rows hold, every
// footer and group sum is a fresh total of the records shown; operations that act on what is
// shown (a key, a tick, the copy, the delete) are checked as they act.
//
// Each seed runs in a process of its own, so a crash or an abort fails its seed, named with its
// step. The process prints each step as "step N id:choice name" before it runs it; the list
// replays with DOV_WALK_SEED=S DOV_WALK_REPLAY=id:choice,id:choice,... (scripts/walk runs many
// seeds and shortens a failing one's list). DOV_WALK_STEPS sets the steps of a seed.
#include "ViewsWalk.h"
#include "support/FilterFeatures.h"
#include "support/GroupedGrid.h"

#include <QKeySequence>
#include <QProcess>
#include <cstdio>
#include <random>

namespace viewswalk {
namespace {

constexpr int kStepsPerSeed = 150;
constexpr const char* kChildSeed = "DOV_WALK_SEED";

enum TShape { shPlain, shGrouped, shTree, shMasterDetail };
const char* const kShapeNames[] = {"plain", "grouped", "tree", "master-detail"};

// The grid's columns and where their footers go: the count, a field's value, sums and averages
// (row 0, row 1).
struct TColumnPlan {
    const char* Field;
    TFooterValueType Row0, Row1;
};
const TColumnPlan kColumns[] = {{"Code", fvtCount, fvtNon},      {"Name", fvtFieldValue, fvtNon},
                                {"Kind", fvtNon, fvtNon},        {"KindName", fvtNon, fvtFieldValue},
                                {"Amount", fvtSum, fvtAvg},      {"Gross", fvtSum, fvtAvg},
                                {"Done", fvtNon, fvtNon}};

class TRandomWalk {
public:
    QTemporaryDir Dir;
    TViewPlace P{TDBGridEh::StaticClassInfo(), Dir};
    std::mt19937 Rnd;   // the step's own choices
    int NextCode = 30;
    // Rows to append from, with fresh codes.
    TMemTableEh* Fresh = nullptr;
    // A table showing the records of the one the grid shows.
    TMemTableEh* Sharing = nullptr;
    TBookmark Kept;
    TDataSet* KeptOf = nullptr;
    QStringList Gaps;
    QStringList Notes;

    explicit TRandomWalk(unsigned Seed)
    {
        Rnd.seed(Seed);
        P.Grid->SetBounds(8, 8, 760, 240);
        MakeColumns(false);
        P.Grid->SetFooterRowCount(2);
        P.Grid->SumList()->SetActive(true);
        P.Grid->SetOptions(P.Grid->Options() << dgEditing);
        P.Grid->SetAllowedOperations(P.Grid->AllowedOperations() << alopInsertEh << alopAppendEh);
        P.Grid->SearchPanel()->SetEnabled(true);
        P.Grid->SearchPanel()->SetFilterEnabled(true);
        P.Grid->STFilter()->SetVisible(true);
        Fresh = Create<TMemTableEh>(P.Root.get());
        TViewPlace::AddDataDefs(Fresh);
        Fresh->CreateDataSet();
        for (int n = 4 + Pick(12); n > 0; --n)
            AddRecord(P.Table, false);
        P.Table->First();
        switch (TShape(Seed % 4)) {
        case shPlain: break;
        case shGrouped: Group(QStringLiteral("Kind")); break;
        case shTree: ShowAsTree(P.Table, true); break;
        case shMasterDetail: ShowAsDetail(P.Table, true); break;
        }
        Pump();
    }
    ~TRandomWalk() { P.Grid->DataGrouping()->SetActive(false); }

    int Pick(int N) { return N > 0 ? int(Rnd() % unsigned(N)) : 0; }
    bool Coin() { return Rnd() % 2 == 0; }
    template <class T, size_t N> const T& OneOf(const T (&A)[N]) { return A[size_t(Pick(int(N)))]; }
    void Note(const QString& S) { Notes << S; }

    // The in-memory table the grid is bound to (the walk's own or the other one).
    TMemTableEh* Data()
    {
        TDataSource* s = P.Grid->DataSource();
        auto* t = s ? dynamic_cast<TMemTableEh*>(s->DataSet()) : nullptr;
        return t ? t : P.Table;
    }
    TMemTableEh* NotData() { return Data() == P.Other ? P.Table : P.Other; }

    // The grid's columns of the plan with their footers, in the plan's order or shuffled. Values
    // and totals are shown only of fields the table has: an unknown name raises.
    void MakeColumns(bool Shuffled)
    {
        TDataSet* ds = P.Grid->DataSource() ? P.Grid->DataSource()->DataSet() : nullptr;
        std::vector<const TColumnPlan*> plan;
        for (const TColumnPlan& c : kColumns)
            plan.push_back(&c);
        if (Shuffled)
            std::shuffle(plan.begin(), plan.end(), Rnd);
        TDBGridColumnsEh* columns = P.Grid->Columns();
        columns->BeginUpdate();
        columns->Clear();
        for (const TColumnPlan* c : plan) {
            TColumnEh* column = columns->Add();
            column->SetFieldName(QLatin1String(c->Field));
            column->SetWidth(90);
            for (TFooterValueType type : {c->Row0, c->Row1}) {
                TColumnFooterEh* footer = column->Footers()->Add();
                if (type != fvtCount && !(ds && ds->FindField(column->FieldName())))
                    continue;
                footer->SetValueType(type);
                if (type == fvtFieldValue)
                    footer->SetFieldName(column->FieldName());
            }
        }
        columns->EndUpdate();
    }

    // Fills the record being edited: a name, a kind, an amount (null now and then), a tick;
    // with Keys the code and a parent of the records there are.
    void FillRecord(TDataSet* DS, bool Keys)
    {
        if (Keys) {
            DS->FieldByName(QStringLiteral("Code"))->SetAsInteger(NextCode++);
            TField* parent = DS->FieldByName(QStringLiteral("Parent"));
            if (Coin() || NextCode < 33)
                parent->Clear();
            else
                parent->SetAsInteger(NextCode - 2 - Pick(NextCode - 32));
        }
        DS->FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromUtf8(OneOf(kNames)) +
                                                           (Coin() ? QString() : QString::number(Pick(10))));
        DS->FieldByName(QStringLiteral("Kind"))->SetAsString(QString::fromLatin1(OneOf({"A", "B", "A", "B", "C"})));
        TField* amount = DS->FieldByName(QStringLiteral("Amount"));
        if (Pick(8) == 0)
            amount->Clear();
        else
            amount->SetAsCurrency(Currency::FromRaw(int64_t(Pick(2000) - 300) * 500));
        DS->FieldByName(QStringLiteral("Done"))->SetAsBoolean(Coin());
    }
    void AddRecord(TDataSet* DS, bool Insert)
    {
        if (Insert)
            DS->Insert();
        else
            DS->Append();
        FillRecord(DS, true);
        DS->Post();
    }

    // The dataset the grid shows at one of the records it shows.
    bool ToRandomShown()
    {
        TDataSet* ds = P.Shown();
        const std::vector<int> rows = ds ? P.ShownRows() : std::vector<int>();
        if (rows.empty())
            return false;
        ds->GotoBookmark(P.BookmarkAt(rows[size_t(Pick(int(rows.size())))]));
        return true;
    }
    TColumnEh* RandomVisibleColumn()
    {
        const std::vector<TColumnEh*> columns = P.VisibleColumns();
        return columns.empty() ? nullptr : columns[size_t(Pick(int(columns.size())))];
    }

    void Group(const QString& Field)
    {
        TDBGridEhDataGroupsEh* groups = P.Grid->DataGrouping();
        groups->GroupLevels()->Clear();
        if (TColumnEh* c = P.Grid->FindFieldColumn(Field))
            testsupport::GroupRowsBy(static_cast<TDBGridEh*>(P.Grid), c);
        if (groups->Footers()->Count() == 0) {
            TGridDataGroupFooterEh* footer = groups->Footers()->Add();
            footer->SetVisible(true);
        }
        // The sums of the amounts under each group.
        TGridDataGroupFooterColumnItemsEh* items = groups->Footers()->Items(0)->ColumnItems();
        for (int i = 0; i < items->Count(); ++i) {
            auto* column = static_cast<TColumnEh*>(items->Items(i)->Column());
            if (column && (column->FieldName() == QStringLiteral("Amount") || column->FieldName() == QStringLiteral("Gross")))
                items->Items(i)->SetValueType(gfvSumEh);
        }
    }
    static void ShowAsTree(TMemTableEh* T, bool On)
    {
        T->TreeList()->SetKeyFieldName(QStringLiteral("Code"));
        T->TreeList()->SetRefParentFieldName(QStringLiteral("Parent"));
        T->TreeList()->SetDefaultNodeExpanded(true);
        T->TreeList()->SetActive(On);
    }
    void ShowAsDetail(TMemTableEh* T, bool On)
    {
        T->SetMasterFields(QStringLiteral("Kind"));
        T->SetDetailFields(QStringLiteral("Kind"));
        T->SetMasterSource(On ? P.MasterSource : nullptr);
    }

    // A table freed: the grid and the others let go of it; one of the same name takes its place.
    void FreeAndMakeAnew(TMemTableEh* T)
    {
        const bool table = T == P.Table;
        if (KeptOf == T)
            KeptOf = nullptr;
        delete T;
        Pump();
        P.Grid->Repaint();
        T = TViewPlace::MakeTable(P.Root.get(), table ? QStringLiteral("Table") : QStringLiteral("Other"), table ? 1 : 11,
                                  P.Master);
        (table ? P.Table : P.Other) = T;
        (table ? P.Source : P.OtherSource)->SetDataSet(T);
    }
};

// ---- the routes

struct TWalkRoute {
    const char* Id;
    const char* Name;
    int Weight;
    void (*Run)(TRandomWalk&);
};

// The routes that change the records inside DisableControls too.
void EditRecord(TRandomWalk& W, bool Cancel)
{
    TDataSet* ds = W.P.Shown();
    if (!ds || !W.ToRandomShown())
        return;
    ds->Edit();
    // One field or all: a name or an amount that moves it in the sort or out of a filter, a
    // kind that moves it to another group or master.
    switch (W.Pick(4)) {
    case 0: ds->FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromUtf8(W.OneOf(kNames))); break;
    case 1: ds->FieldByName(QStringLiteral("Amount"))->SetAsCurrency(Currency::FromInt(W.Pick(200) - 20)); break;
    case 2: ds->FieldByName(QStringLiteral("Kind"))->SetAsString(QString::fromLatin1(W.OneOf({"A", "B", "C"}))); break;
    default: W.FillRecord(ds, false);
    }
    W.Note(QStringLiteral("record %1").arg(ds->FieldByName(QStringLiteral("Code"))->AsString()));
    if (Cancel)
        ds->Cancel();
    else
        ds->Post();
}
void InsertRecord(TRandomWalk& W, bool Cancel)
{
    TDataSet* ds = W.P.Shown();
    if (!ds)
        return;
    W.ToRandomShown();
    if (W.Coin())
        ds->Insert();
    else
        ds->Append();
    W.FillRecord(ds, true);
    if (Cancel)
        ds->Cancel();
    else
        ds->Post();
}
void DeleteRecords(TRandomWalk& W)
{
    TDataSet* ds = W.P.Shown();
    for (int n = 1 + W.Pick(2); n > 0 && ds && W.ToRandomShown(); --n) {
        W.Note(QStringLiteral("record %1").arg(ds->FieldByName(QStringLiteral("Code"))->AsString()));
        ds->Delete();
    }
}
void SortData(TRandomWalk& W)
{
    const char* orders[] = {"Name", "Amount DESC", "Code", "Gross DESC", "Kind, Name", ""};
    const QString order = QString::fromLatin1(W.OneOf(orders));
    W.Note(order.isEmpty() ? QStringLiteral("none") : order);
    W.Data()->SortByFields(order);
}
void FilterByText(TRandomWalk& W)
{
    const char* texts[] = {"Code <> 4", "Amount > 300", "Kind = 'A'", "Kind <> 'B'", "Done = True"};
    const QString text = QString::fromLatin1(W.OneOf(texts));
    W.Note(text);
    W.Data()->SetFilter(text);
    W.Data()->SetFiltered(true);
}
void FilterOff(TRandomWalk& W)
{
    if (W.Coin())
        W.Data()->SetOnFilterRecord(nullptr);
    W.Data()->SetFiltered(false);
}
void AppendLoaded(TRandomWalk& W)
{
    W.Fresh->EmptyTable();
    for (int n = 1 + W.Pick(4); n > 0; --n)
        W.AddRecord(W.Fresh, false);
    W.Data()->LoadFromDataSet(W.Fresh, -1, lmAppend, W.Coin());
}

const TWalkRoute kBulkRoutes[] = {
    {"edit", "an edit posted", 1, [](TRandomWalk& W) { EditRecord(W, false); }},
    {"insert", "an insert posted", 1, [](TRandomWalk& W) { InsertRecord(W, false); }},
    {"delete", "records deleted", 1, DeleteRecords},
    {"sort", "a sort", 1, SortData},
    {"filter", "a filter by text", 1, FilterByText},
    {"unfilter", "the filter off", 1, FilterOff},
    {"append", "rows appended from another table", 1, AppendLoaded},
};

const TWalkRoute kRoutes[] = {
    // ---- the data underneath
    {"sort", "a sort", 4, SortData},
    {"filter", "a filter by text", 3, FilterByText},
    {"unfilter", "the filter off", 3, FilterOff},
    {"event", "a filter by event",
     2,
     [](TRandomWalk& W) {
         const int m = 2 + W.Pick(3);
         W.Note(QStringLiteral("codes not divisible by %1").arg(m));
         W.Data()->SetOnFilterRecord([m](TDataSet* DS, bool& Accept) {
             Accept = DS->FieldByName(QStringLiteral("Code"))->AsInteger() % m != 0;
         });
         W.Data()->SetFiltered(true);
     }},
    {"reopen", "closed and opened",
     2,
     [](TRandomWalk& W) {
         W.Data()->Close();
         W.Data()->Open();
     }},
    {"refresh", "a refresh", 2, [](TRandomWalk& W) { W.Data()->Refresh(); }},
    {"file", "a file loaded",
     1,
     [](TRandomWalk& W) {
         const QString file = W.Dir.filePath(QStringLiteral("other.dat"));
         W.NotData()->SaveToFile(file);
         W.Data()->LoadFromFile(file);
     }},
    {"copy", "another dataset loaded", 1, [](TRandomWalk& W) { W.Data()->LoadFromDataSet(W.NotData(), -1, lmCopy, false); }},
    {"append", "rows appended from another table", 3, AppendLoaded},
    {"empty", "the table emptied", 1, [](TRandomWalk& W) { W.Data()->EmptyTable(); }},
    {"delete", "records deleted", 3, DeleteRecords},
    {"insert", "an insert posted", 5, [](TRandomWalk& W) { InsertRecord(W, false); }},
    {"uninsert", "an insert cancelled", 2, [](TRandomWalk& W) { InsertRecord(W, true); }},
    {"edit", "an edit posted", 6, [](TRandomWalk& W) { EditRecord(W, false); }},
    {"unedit", "an edit cancelled", 2, [](TRandomWalk& W) { EditRecord(W, true); }},
    {"master", "the master moved",
     3,
     [](TRandomWalk& W) {
         TMemTableEh* t = W.Data();
         if (!t->MasterSource()) {
             W.Note(QStringLiteral("on"));
             W.ShowAsDetail(t, true);
         } else if (W.Pick(3) == 0) {
             W.Note(QStringLiteral("off"));
             W.ShowAsDetail(t, false);
         } else if (W.P.Master->Eof() || W.Coin()) {
             W.P.Master->First();
         } else {
             W.P.Master->Next();
         }
     }},
    {"bulk", "changes inside DisableControls",
     3,
     [](TRandomWalk& W) {
         TDataSet* ds = W.P.Shown();
         if (!ds)
             return;
         TDisableControlsGuard<TDataSet> controls(ds);
         for (int n = 2 + W.Pick(4); n > 0; --n) {
             const TWalkRoute& r = W.OneOf(kBulkRoutes);
             W.Note(QString::fromLatin1(r.Id));
             r.Run(W);
         }
     }},
    {"lookup", "the lookup's list changed",
     2,
     [](TRandomWalk& W) {
         TMemTableEh* m = W.P.Master;
         if (m->Locate(QStringLiteral("Kind"), Variant(QStringLiteral("C")), {}) && W.Coin()) {
             W.Note(QStringLiteral("kind C deleted"));
             m->Delete();
         } else if (!m->Locate(QStringLiteral("Kind"), Variant(QStringLiteral("C")), {}) && W.Coin()) {
             W.Note(QStringLiteral("kind C added"));
             m->AppendRecord({Variant(QStringLiteral("C")), Variant(QStringLiteral("Сторно"))});
         } else {
             const char* titles[] = {"Приход", "Расход", "Возврат", "Аванс"};
             m->SetRecNo(1 + W.Pick(m->RecordCount()));
             m->Edit();
             m->FieldByName(QStringLiteral("Title"))->SetAsString(QString::fromUtf8(W.OneOf(titles)));
             W.Note(QStringLiteral("the title of %1").arg(m->FieldByName(QStringLiteral("Kind"))->AsString()));
             m->Post();
         }
     }},
    {"sharing", "a change through a table sharing the records",
     3,
     [](TRandomWalk& W) {
         if (!W.Sharing) {
             W.Sharing = Create<TMemTableEh>(W.P.Root.get());
             W.Sharing->SetName(QStringLiteral("Sharing"));
         }
         TMemTableEh* s = W.Sharing;
         if (s->ExternalMemData() != W.Data() || !s->Active()) {
             s->Close();
             s->SetExternalMemData(W.Data());
             s->Open();
         }
         if (s->IsEmpty() || W.Pick(4) == 0) {
             W.Note(QStringLiteral("an insert"));
             W.AddRecord(s, W.Coin());
             return;
         }
         s->SetRecNo(1 + W.Pick(s->RecordCount()));
         W.Note(QStringLiteral("record %1").arg(s->FieldByName(QStringLiteral("Code"))->AsString()));
         if (W.Pick(4) == 0) {
             s->Delete();
             return;
         }
         s->Edit();
         W.FillRecord(s, false);
         s->Post();
     }},
    {"structure", "the structure copied",
     1,
     [](TRandomWalk& W) {
         TMemTableEh* t = W.Data();
         TMemTableEh* from = W.NotData();
         if (W.KeptOf == t)
             W.KeptOf = nullptr;
         t->Close();
         t->CopyStructure(from);
         const bool derived = W.Coin();
         W.Note(derived ? QStringLiteral("with the calculated and looked-up fields") : QStringLiteral("data fields alone"));
         if (derived)
             TViewPlace::AddDerivedFields(t, W.P.Master);
         t->CreateDataSet();
         t->LoadFromDataSet(from, -1, lmAppend, false);
         // The form's columns for the new structure.
         W.MakeColumns(false);
     }},
    {"free", "the table freed and made anew", 1, [](TRandomWalk& W) { W.FreeAndMakeAnew(W.Data()); }},
    {"source", "another data source",
     1,
     [](TRandomWalk& W) {
         W.P.Grid->SetDataSource(W.P.Grid->DataSource() == W.P.Source ? W.P.OtherSource : W.P.Source);
         // The columns stay; a footer over a field the new table lacks raises as FieldByName does
         // (painted, and in the sum list on every post and delete), so the form shows none of it.
         TDataSet* ds = W.P.Grid->DataSource()->DataSet();
         for (int i = 0; ds && i < W.P.Grid->Columns()->Count(); ++i) {
             TColumnEh* column = W.P.Grid->Columns()->Items(i);
             for (int f = 0; f < column->Footers()->Count(); ++f) {
                 TColumnFooterEh* footer = column->Footers()->Items(f);
                 const TFooterValueType type = footer->ValueType();
                 const QString name = footer->FieldName().isEmpty() && type != fvtFieldValue ? column->FieldName()
                                                                                             : footer->FieldName();
                 if ((type == fvtFieldValue || type == fvtSum || type == fvtAvg) && !ds->FindField(name))
                     footer->SetValueType(fvtNon);
             }
         }
     }},
    {"rowfilter", "the filter row",
     3,
     [](TRandomWalk& W) {
         TCustomDBGridEh* g = W.P.Grid;
         if (W.Pick(3) == 0) {
             W.Note(QStringLiteral("cleared"));
             g->ClearFilter();
         } else {
             struct {
                 const char* Field;
                 const char* Text;
             } const filters[] = {{"Name", "~б"}, {"Name", "Ель"}, {"Amount", "> 300"}, {"Amount", "< 0"},
                                  {"Kind", "A"},  {"Code", "> 5"},  {"KindName", "Приход"}};
             const auto& f = W.OneOf(filters);
             if (TColumnEh* c = g->FindFieldColumn(QLatin1String(f.Field))) {
                 W.Note(QStringLiteral("%1 %2").arg(QLatin1String(f.Field), QString::fromUtf8(f.Text)));
                 c->STFilter()->SetExpressionStr(QString::fromUtf8(f.Text));
             }
         }
         g->ApplyFilter();
     }},
    {"search", "the search panel's filter",
     4,
     [](TRandomWalk& W) {
         TCustomDBGridEh* g = W.P.Grid;
         if (W.Pick(3) == 0) {
             W.Note(QStringLiteral("cancelled"));
             g->SearchPanel()->SetSearchingText(QString());
             g->SearchPanelCancelFilter();
             return;
         }
         const char* texts[] = {"б", "ель", "Ия", "0", "1", "Прих", "к"};
         const QString text = QString::fromUtf8(W.OneOf(texts));
         W.Note(text);
         g->SearchPanel()->SetSearchingText(text);
         g->SearchPanelApplyFilter(text);
     }},
    // ---- the view
    {"group", "the grouping changed",
     3,
     [](TRandomWalk& W) {
         TDBGridEhDataGroupsEh* groups = W.P.Grid->DataGrouping();
         if (groups->Active() && W.Coin()) {
             W.Note(QStringLiteral("off"));
             groups->SetActive(false);
             return;
         }
         const char* fields[] = {"Kind", "KindName", "Done", "Name"};
         const QString field = QString::fromLatin1(W.OneOf(fields));
         W.Note(QStringLiteral("by ") + field);
         W.Group(field);
     }},
    {"fold", "groups folded or opened",
     4,
     [](TRandomWalk& W) {
         TDBGridEhDataGroupsEh* groups = W.P.Grid->DataGrouping();
         if (!W.P.Grid->GroupingRowsShown() || groups->GroupLevels()->Count() == 0)
             return;
         TGroupDataTreeNodeEh* root = groups->GroupDataTree()->Root();
         switch (W.Pick(3)) {
         case 0:
             W.Note(QStringLiteral("all folded"));
             groups->GroupLevels()->Items(0)->CollapseNodes();
             break;
         case 1:
             W.Note(QStringLiteral("all opened"));
             groups->GroupLevels()->Items(0)->ExpandNodes();
             break;
         default:
             if (root->Count() > 0) {
                 TGroupDataTreeNodeEh* node = root->GetDataItem(W.Pick(root->Count()));
                 W.Note(QStringLiteral("the group %1").arg(VarToStr(node->KeyValue())));
                 node->SetExpanded(!node->Expanded());
             }
         }
     }},
    {"tree", "the tree shown or not",
     2,
     [](TRandomWalk& W) {
         TMemTableEh* t = W.Data();
         const bool on = !t->TreeList()->Active();
         W.Note(on ? QStringLiteral("on") : QStringLiteral("off"));
         TRandomWalk::ShowAsTree(t, on);
     }},
    {"node", "a tree node folded or opened",
     4,
     [](TRandomWalk& W) {
         TMemTableEh* t = W.Data();
         if (!t->TreeList()->Active() || !W.ToRandomShown())
             return;
         W.Note(QStringLiteral("record %1").arg(t->FieldByName(QStringLiteral("Code"))->AsString()));
         if (W.Coin()) {
             t->SetTreeNodeExpanded(!t->TreeNodeExpanded());
             return;
         }
         const Qt::Key keys[] = {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Asterisk};
         const Qt::Key key = W.OneOf(keys);
         W.Note(QKeySequence(key).toString());
         W.P.Grid->SetFocus();
         testsupport::Type(W.P.Grid->Widget(), QKeySequence(key).toString());
     }},
    {"hide", "a column hidden or shown",
     3,
     [](TRandomWalk& W) {
         TDBGridColumnsEh* columns = W.P.Grid->Columns();
         if (columns->Count() == 0)
             return;
         TColumnEh* c = columns->Items(W.Pick(columns->Count()));
         if (c->Visible() && W.P.VisibleColumns().size() < 2)
             return;
         W.Note(QStringLiteral("%1 %2").arg(c->FieldName(), c->Visible() ? QStringLiteral("hidden") : QStringLiteral("shown")));
         c->SetVisible(!c->Visible());
     }},
    {"move", "a column moved",
     2,
     [](TRandomWalk& W) {
         TDBGridColumnsEh* columns = W.P.Grid->Columns();
         if (columns->Count() < 2)
             return;
         TColumnEh* c = columns->Items(W.Pick(columns->Count()));
         const int to = W.Pick(columns->Count());
         W.Note(QStringLiteral("%1 to %2").arg(c->FieldName()).arg(to));
         c->SetIndex(to);
     }},
    {"columns", "the columns made anew",
     1,
     [](TRandomWalk& W) {
         if (W.Pick(3) == 0) {
             W.Note(QStringLiteral("by the grid"));
             W.P.Grid->Columns()->SetState(csDefault);
         } else {
             W.Note(QStringLiteral("from the plan"));
             W.MakeColumns(true);
         }
     }},
    {"size", "the grid resized",
     1,
     [](TRandomWalk& W) {
         const int height = 90 + W.Pick(300);
         W.Note(QString::number(height));
         W.P.Grid->SetBounds(8, 8, 760, height);
     }},
    // ---- what the user does
    {"rows", "records selected",
     5,
     [](TRandomWalk& W) {
         TDataSet* ds = W.P.Shown();
         for (int n = 1 + W.Pick(3); n > 0 && ds && W.ToRandomShown(); --n) {
             W.Note(ds->FieldByName(QStringLiteral("Code"))->AsString());
             W.P.Grid->SelectedRows()->SetCurrentRowSelected(!W.P.Grid->SelectedRows()->CurrentRowSelected());
         }
     }},
    {"block", "a block selected",
     5,
     [](TRandomWalk& W) {
         const std::vector<int> rows = W.P.Shown() ? W.P.ShownRows() : std::vector<int>();
         TColumnEh* from = W.RandomVisibleColumn();
         TColumnEh* to = W.RandomVisibleColumn();
         if (rows.empty() || !from)
             return;
         const int a = rows[size_t(W.Pick(int(rows.size())))], b = rows[size_t(W.Pick(int(rows.size())))];
         W.Note(QStringLiteral("%1 %2 to %3 %4").arg(from->FieldName()).arg(a).arg(to->FieldName()).arg(b));
         TDBGridEhSelectionRect* rect = W.P.Grid->Selection()->Rect();
         rect->Select(from->Index(), W.P.BookmarkAt(a), false);
         rect->Select(to->Index(), W.P.BookmarkAt(b), true);
     }},
    {"colsel", "a column selected",
     3,
     [](TRandomWalk& W) {
         if (TColumnEh* c = W.RandomVisibleColumn()) {
             const bool add = W.Coin();
             W.Note(c->FieldName() + (add ? QStringLiteral(" added") : QString()));
             W.P.Grid->Selection()->Columns()->Select(c, add);
         }
     }},
    {"all", "everything selected",
     2,
     [](TRandomWalk& W) {
         // As the menu does it.
         if (W.Coin()) {
             if (W.P.Grid->CheckSelectAllAction())
                 W.P.Grid->Selection()->SelectAll();
             return;
         }
         W.Note(QStringLiteral("Ctrl+A"));
         W.P.Grid->SetFocus();
         testsupport::PressKey(W.P.Grid->Widget(), Qt::Key_A, Qt::ControlModifier);
     }},
    {"unselect", "the selection cleared",
     2,
     [](TRandomWalk& W) {
         if (W.Coin()) {
             W.P.Grid->Selection()->Clear();
             return;
         }
         W.Note(QStringLiteral("Escape"));
         W.P.Grid->SetFocus();
         testsupport::PressKey(W.P.Grid->Widget(), Qt::Key_Escape);
     }},
    {"arrow", "Down or Up",
     6,
     [](TRandomWalk& W) {
         const Qt::Key key = W.Coin() ? Qt::Key_Down : Qt::Key_Up;
         W.Note(key == Qt::Key_Down ? QStringLiteral("Down") : QStringLiteral("Up"));
         CheckArrowKey(W.P, key, W.Gaps);
     }},
    {"key", "a key",
     5,
     [](TRandomWalk& W) {
         struct {
             Qt::Key Key;
             Qt::KeyboardModifiers Mods;
         } const keys[] = {{Qt::Key_PageDown, {}},         {Qt::Key_PageUp, {}},           {Qt::Key_Home, {}},
                           {Qt::Key_End, {}},              {Qt::Key_Home, Qt::ControlModifier},
                           {Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Down, Qt::ShiftModifier},
                           {Qt::Key_Up, Qt::ShiftModifier}, {Qt::Key_Right, {}},           {Qt::Key_Left, {}},
                           {Qt::Key_Tab, {}},              {Qt::Key_Right, Qt::ShiftModifier}};
         const auto& k = W.OneOf(keys);
         W.Note(QKeySequence(QKeyCombination(k.Mods, k.Key)).toString());
         W.P.Grid->SetFocus();
         testsupport::PressKey(W.P.Grid->Widget(), k.Key, k.Mods);
         // A new record nobody typed into stays no record of the walk's.
         if (TDataSet* ds = W.P.Shown(); ds && ds->State() == dsInsert)
             ds->Cancel();
     }},
    {"tick", "a tick by Space",
     4,
     [](TRandomWalk& W) {
         TCustomDBGridEh* g = W.P.Grid;
         TDataSet* ds = W.P.Shown();
         TColumnEh* done = g->FindFieldColumn(QStringLiteral("Done"));
         if (!ds || ds->IsEmpty() || !done || !done->Visible() || !done->Field())
             return;
         g->SetSelectedIndex(done->Index());
         const TBookmark shown = CurrentRowRecord(W.P);
         if (shown.isEmpty())
             return;
         const QString code = CodeOf(W.P, shown);
         W.Note(QStringLiteral("record %1").arg(code));
         // A record whose code a delete cleared is known by its store record alone.
         auto* table = static_cast<TCustomMemTableEh*>(ds);
         TMemRecViewEh* const view = code.isEmpty() ? table->BookmarkToRec(shown) : nullptr;
         TMemoryRecordEh* const uncoded = view ? view->Rec() : nullptr;
         const auto doneOf = [table](TMemoryRecordEh* r) {
             TMTDataFieldEh* f = table->RecordsStore()->DataStruct()->FieldByName(QStringLiteral("Done"));
             return VarToStr(r->Data()[size_t(f->Index())]);
         };
         const QString uncodedDone = uncoded ? doneOf(uncoded) : QString();
         // Every record of the table, shown or not: the tick may take its record out of a filter.
         const auto before = StoredRecords(ds);
         g->SetFocus();
         testsupport::Type(g->Widget(), QStringLiteral(" "));
         Pump();
         if (ds->State() == dsEdit)
             ds->Post();
         const auto after = StoredRecords(ds);
         QStringList changed;
         for (const auto& [c, fields] : before) {
             const auto now = after.find(c);
             if (now == after.end() || now->second.at(QStringLiteral("Done")) != fields.at(QStringLiteral("Done")))
                 changed << QString::number(c);
         }
         if (uncoded && doneOf(uncoded) == uncodedDone)
             changed << QStringLiteral("not the record without a code");
         if (changed != (uncoded ? QStringList() : QStringList{code}))
             W.Gaps << QStringLiteral("Space on the row of %1 ticked %2").arg(code, changed.join(u' '));
     }},
    {"locate", "Locate",
     4,
     [](TRandomWalk& W) {
         if (TDataSet* ds = W.P.Shown()) {
             const int code = 1 + W.Pick(W.NextCode);
             W.Note(QString::number(code));
             ds->Locate(QStringLiteral("Code"), Variant(code), {});
         }
     }},
    {"bookmark", "a bookmark kept or gone to",
     3,
     [](TRandomWalk& W) {
         TDataSet* ds = W.P.Shown();
         if (!ds || ds->IsEmpty())
             return;
         if (W.KeptOf != ds || W.Coin()) {
             W.Kept = ds->Bookmark();
             W.KeptOf = ds;
             W.Note(QStringLiteral("kept at ") + ds->FieldByName(QStringLiteral("Code"))->AsString());
             return;
         }
         // As a program does: asked first, or gone to and the error shown.
         if (W.Coin() && !ds->BookmarkValid(W.Kept)) {
             W.Note(QStringLiteral("not valid"));
             return;
         }
         W.Note(QStringLiteral("gone to"));
         ds->GotoBookmark(W.Kept);
     }},
    {"delsel", "the selection deleted", 2, [](TRandomWalk& W) { CheckSelectionDeleted(W.P, W.Gaps); }},
    {"clip", "the selection copied", 2, [](TRandomWalk& W) { CheckSelectionCopied(W.P, W.Gaps); }},
};

struct TStep {
    const TWalkRoute* Route;
    unsigned Choice;
};

QString StepsText(const std::vector<TStep>& Steps)
{
    QStringList s;
    for (const TStep& t : Steps)
        s << QStringLiteral("%1:%2").arg(QLatin1String(t.Route->Id)).arg(t.Choice, 8, 16, QLatin1Char('0'));
    return s.join(u',');
}

// The steps of a replay, or random ones by weight.
std::vector<TStep> PlanSteps(unsigned Seed, int Count, const QString& Replay)
{
    std::vector<TStep> steps;
    if (!Replay.isEmpty()) {
        for (const QString& item : Replay.split(u',', Qt::SkipEmptyParts)) {
            const QString id = item.section(u':', 0, 0);
            const auto* r = std::find_if(std::begin(kRoutes), std::end(kRoutes),
                                         [&](const TWalkRoute& R) { return id == QLatin1String(R.Id); });
            if (r == std::end(kRoutes)) {
                ADD_FAILURE() << "no route " << id.toStdString();
                continue;
            }
            steps.push_back({r, item.section(u':', 1).toUInt(nullptr, 16)});
        }
        return steps;
    }
    std::mt19937 rnd(Seed * 7919u + 17u);
    int total = 0;
    for (const TWalkRoute& r : kRoutes)
        total += r.Weight;
    for (int i = 0; i < Count; ++i) {
        int w = int(rnd() % unsigned(total));
        const TWalkRoute* r = kRoutes;
        while (w >= r->Weight)
            w -= (r++)->Weight;
        steps.push_back({r, unsigned(rnd())});
    }
    return steps;
}

}  // namespace
}  // namespace viewswalk

using namespace viewswalk;

// One seed's walk, started by the test below (or scripts/walk) in a process of its own.
TEST(ViewsRandomWalk, OneSeedGivenByItsRunner)
{
    const QString seedText = qEnvironmentVariable(kChildSeed);
    if (seedText.isEmpty())
        GTEST_SKIP() << "one seed of the random walk, run in a process of its own by ViewsRandomWalkSeeds";
    RegisterEverything();
    TQuietDialogs quiet;
    testsupport::TFilterFeaturesScope features(TMemTableEh::StaticClassInfo());
    const unsigned seed = seedText.toUInt();
    const int count = qEnvironmentVariableIsSet("DOV_WALK_STEPS") ? qEnvironmentVariableIntValue("DOV_WALK_STEPS")
                                                                   : kStepsPerSeed;
    const std::vector<TStep> steps = PlanSteps(seed, count, qEnvironmentVariable("DOV_WALK_REPLAY"));
    std::printf("seed %u, a %s table, %zu steps\n", seed, kShapeNames[seed % 4], steps.size());
    std::fflush(stdout);
    TRandomWalk walk(seed);
    int checks = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const TStep& step = steps[i];
        std::printf("step %zu %s:%08x %s\n", i, step.Route->Id, step.Choice, step.Route->Name);
        std::fflush(stdout);
        walk.Rnd.seed(step.Choice);
        walk.Gaps.clear();
        walk.Notes.clear();
        try {
            step.Route->Run(walk);
        } catch (const Exception& e) {
            walk.Note(QStringLiteral("raised ") + e.Message());
            // The error shown, the user gives up the record the step was writing.
            if (TDataSet* ds = walk.P.Shown(); ds && (ds->State() == dsEdit || ds->State() == dsInsert))
                ds->Cancel();
        }
        Pump();
        if (!walk.Notes.isEmpty()) {
            std::printf("  %s\n", qPrintable(walk.Notes.join(QStringLiteral("; "))));
            std::fflush(stdout);
        }
        try {
            CheckSelectionExported(walk.P, walk.Gaps);
            CheckCurrentShown(walk.P, walk.Gaps);
            CheckSearchPanel(walk.P, walk.Gaps);
            CheckFooters(walk.P, walk.Gaps);
            CheckGroups(walk.P, walk.Gaps);
        } catch (const Exception& e) {
            walk.Gaps << QStringLiteral("a check raised ") + e.Message();
        }
        checks += 5;
        if (!walk.Gaps.isEmpty()) {
            ADD_FAILURE() << "seed " << seed << ", step " << i << " (" << step.Route->Name << "): "
                          << walk.Gaps.join(QStringLiteral("\n  ")).toStdString() << "\nreplay: DOV_WALK_SEED=" << seed
                          << " DOV_WALK_REPLAY="
                          << StepsText(std::vector<TStep>(steps.begin(), steps.begin() + std::ptrdiff_t(i) + 1)).toStdString();
            break;
        }
    }
    std::printf("walk done, %d checks\n", checks);
    std::fflush(stdout);
}

// ---- the seeds ctest runs, each in a process of its own: one of each table (the seed modulo 4
// picks it); scripts/walk runs many more

class ViewsRandomWalkSeeds : public ::testing::TestWithParam<unsigned> {};

TEST_P(ViewsRandomWalkSeeds, WhatTheGridShowsIsWhatItsNextOperationTakesAfterEveryStep)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The parts ctest runs would take the one test out of the child's list.
    for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT"})
        env.remove(QString::fromLatin1(name));
    env.insert(QString::fromLatin1(kChildSeed), QString::number(GetParam()));
    child.setProcessEnvironment(env);
    child.setProgram(QStringLiteral("/proc/self/exe"));
    child.setArguments({QStringLiteral("--gtest_filter=ViewsRandomWalk.OneSeedGivenByItsRunner")});
    child.start();
    ASSERT_TRUE(child.waitForStarted());
    child.waitForFinished(-1);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && out.contains(QStringLiteral("walk done")))
        return;
    if (out.contains(QStringLiteral("walk done"))) {
        // The walk's own failure names its seed, step and replay.
        const qsizetype from = out.indexOf(QStringLiteral("Failure"));
        ADD_FAILURE() << out.mid(from < 0 ? 0 : from).toStdString();
        return;
    }
    // A crash or an abort: the last step begun is the one.
    QStringList steps;
    QString last;
    for (const QString& line : out.split(u'\n'))
        if (line.startsWith(QStringLiteral("step "))) {
            last = line;
            steps << line.section(u' ', 2, 2);
        }
    QStringList report;
    for (const QString& line : err.split(u'\n'))
        if (line.contains(QStringLiteral("ERROR:")) || line.contains(QStringLiteral("runtime error")) ||
            line.contains(QStringLiteral("SUMMARY")) || line.startsWith(QStringLiteral("    #")))
            report << line;
    ADD_FAILURE() << "seed " << GetParam() << " ended by "
                  << (child.exitStatus() == QProcess::CrashExit ? "a crash" : "an abort") << " (exit code "
                  << child.exitCode() << ") at " << last.toStdString() << "\n"
                  << report.mid(0, 30).join(u'\n').toStdString() << "\nreplay: DOV_WALK_SEED=" << GetParam()
                  << " DOV_WALK_REPLAY=" << steps.join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Seeds, ViewsRandomWalkSeeds, ::testing::Values(1u, 2u, 3u, 4u));
