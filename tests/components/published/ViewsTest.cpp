// What a view keeps over its dataset, over every registered class that shows a dataset as a
// grid or as a lookup's list: the selection of every kind (records, a block, a column,
// everything), the current record and column with the scroll position, the search panel's
// filter and text, the footers, the group rows, the open find dialog and a lookup's place in its
// list. Each is set up on a table of eight records, then one route changes the dataset
// underneath (a sort, a filter by text or by event, close and open, a refresh, a file or another
// dataset loaded, the table emptied, records deleted, inserted or appended, a master record
// moved, the grouping changed, another data source, the table freed), and what the view shows
// must be what its next operation acts on (the export of the selection, its delete, a find, a
// key), or the state must be gone where the user sees it. DOV_WALK_TRACE=1 names each case on
// the error output as it starts.
#include "RegisteredClasses.h"

#include "components/dbgrid/DBGridEh_Grouping.h"

#include "platform/rtl/Guards.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <set>

using namespace published;

// Named: the suite is built as one unit with the other walks.
namespace viewswalk {
namespace {

const char* const kNames[] = {"Дуб", "Вяз", "Кедр", "Бук", "Ель", "Ясень", "Клён", "Ива"};

// A form with the table of Code, Name, Kind and Amount (codes 1..8, kinds A and B in turn),
// another table with records of its own, a master table of the kinds, and the walked holder
// bound to the first one.
struct TViewPlace {
    std::unique_ptr<TWalkForm> Root = CreateUnique<TWalkForm>(nullptr);
    TMemTableEh* Table = nullptr;
    TDataSource* Source = nullptr;
    TMemTableEh* Other = nullptr;
    TDataSource* OtherSource = nullptr;
    TMemTableEh* Master = nullptr;
    TDataSource* MasterSource = nullptr;
    TCustomDBGridEh* Grid = nullptr;
    // A lookup combo box takes its list from the table and writes the key into Data.
    TCustomDBLookupComboboxEh* Lookup = nullptr;
    TMemTableEh* Data = nullptr;
    QTemporaryDir* Dir = nullptr;

    static TMemTableEh* MakeTable(TComponent* Owner, const QString& Name, int FirstCode)
    {
        auto* t = Create<TMemTableEh>(Owner);
        t->SetName(Name);
        t->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        t->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        t->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 5);
        t->FieldDefs()->Add(QStringLiteral("Amount"), ftCurrency);
        t->CreateDataSet();
        for (int i = 0; i < 8; ++i)
            t->AppendRecord({Variant(FirstCode + i),
                             Variant(QString::fromUtf8(kNames[i]) + (FirstCode > 1 ? QStringLiteral("-2") : QString())),
                             Variant(QString::fromLatin1(i % 2 ? "B" : "A")), Variant(Currency::FromInt(10 * (i + 1)))});
        t->First();
        return t;
    }

    TViewPlace(const TClassInfo& C, QTemporaryDir& D) : Dir(&D)
    {
        Root->SetBounds(0, 0, 900, 500);
        Table = MakeTable(Root.get(), QStringLiteral("Table"), 1);
        Source = Create<TDataSource>(Root.get());
        Source->SetName(QStringLiteral("Source"));
        Source->SetDataSet(Table);
        Other = MakeTable(Root.get(), QStringLiteral("Other"), 11);
        OtherSource = Create<TDataSource>(Root.get());
        OtherSource->SetName(QStringLiteral("OtherSource"));
        OtherSource->SetDataSet(Other);
        Master = Create<TMemTableEh>(Root.get());
        Master->SetName(QStringLiteral("Master"));
        Master->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 5);
        Master->CreateDataSet();
        for (const char* k : {"A", "B"})
            Master->AppendRecord({Variant(QString::fromLatin1(k))});
        Master->First();
        MasterSource = Create<TDataSource>(Root.get());
        MasterSource->SetName(QStringLiteral("MasterSource"));
        MasterSource->SetDataSet(Master);
        TComponent* holder = MakeHolder(C, Root.get(), QStringLiteral("Holder"));
        Grid = dynamic_cast<TCustomDBGridEh*>(holder);
        Lookup = dynamic_cast<TCustomDBLookupComboboxEh*>(holder);
        if (Lookup) {
            Data = Create<TMemTableEh>(Root.get());
            Data->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
            Data->CreateDataSet();
            Data->AppendRecord({Variant(3)});
            auto* dataSource = Create<TDataSource>(Root.get());
            dataSource->SetDataSet(Data);
            Lookup->SetKeyField(QStringLiteral("Code"));
            Lookup->SetListField(QStringLiteral("Name"));
            Lookup->SetListSource(Source);
            Lookup->SetDataSource(dataSource);
            Lookup->SetDataField(QStringLiteral("Code"));
            Root->Show();
            Lookup->Handle();
            Pump();
            return;
        }
        if (!Grid)
            return;
        Grid->SetBounds(8, 8, 700, 400);
        Grid->SetDataSource(Source);
        // Columns of its own, as the program's forms store them: they outlive a rebinding.
        Grid->Columns()->Clear();
        for (const char* f : {"Code", "Name", "Kind", "Amount"})
            Grid->Columns()->Add()->SetFieldName(QLatin1String(f));
        Grid->SetOptions(Grid->Options().Include(dgMultiSelect).Exclude(dgConfirmDelete));
        TDBGridEhAllowedOperations ops = Grid->AllowedOperations();
        Grid->SetAllowedOperations(ops << alopDeleteEh << alopUpdateEh);
        Grid->SetReadOnly(false);
        Root->Show();
        Grid->Handle();
        Pump();
    }

    TDataSet* Shown() const
    {
        return Grid && Grid->DataLink() && Grid->DataLink()->Active() ? Grid->DataLink()->DataSet() : nullptr;
    }
    TColumnEh* Column(const char* Field) const { return Grid->FindFieldColumn(QLatin1String(Field)); }
    int DataCol(const char* Field) const
    {
        TColumnEh* c = Column(Field);
        return c ? c->Index() : -1;
    }

    // The view rows of the records the grid shows, top to bottom: the group tree's records when
    // it shows groups.
    std::vector<int> ShownRows()
    {
        std::vector<int> rows;
        if (!Shown() || !Grid->IntMemTable())
            return rows;
        if (Grid->GroupingRowsShown()) {
            TGridGroupDataTreeEh* tree = Grid->DataGrouping()->GroupDataTree();
            for (int i = 0; i < tree->FlatVisibleCount(); ++i)
                if (tree->GetFlatVisibleType(i) == dntDataSetRecordEh)
                    rows.push_back(tree->GetFlatVisibleItem(i)->DataSetRecordViewNo());
            return rows;
        }
        for (int r = 0; r < Grid->IntMemTable()->InstantReadRowCount(); ++r)
            rows.push_back(r);
        return rows;
    }
    // What a field holds in a view row, read without moving the cursor.
    Variant At(int ViewRow, const char* Field)
    {
        TInstantReadGuardEh read(Grid->IntMemTable(), ViewRow);
        return Shown()->FieldByName(QLatin1String(Field))->AsVariant();
    }
    std::vector<int> ShownCodes()
    {
        std::vector<int> codes;
        for (int r : ShownRows())
            codes.push_back(At(r, "Code").AsInteger());
        return codes;
    }
    // The codes of the shown records whose Name cell paints as selected, top to bottom.
    std::vector<int> PaintedCodes()
    {
        std::vector<int> codes;
        TDataSet* ds = Shown();
        if (!ds || ds->IsEmpty() || Grid->Selection()->SelectionType() == gstNon)
            return codes;
        for (int r : ShownRows()) {
            TInstantReadGuardEh read(Grid->IntMemTable(), r);
            if (Grid->Selection()->DataCellSelected(DataCol("Name"), ds->Bookmark()))
                codes.push_back(ds->FieldByName(QStringLiteral("Code"))->AsInteger());
        }
        return codes;
    }
    // The codes of the records the export of the selection writes, in its order.
    std::vector<int> ExportedCodes()
    {
        TBytesStream out;
        ExportGridToStream(MakeExporter<TDBGridEhExportAsUnicodeText>, Grid, &out, false);
        const QByteArray b = out.Bytes();
        QStringList lines = QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2)
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        std::vector<int> codes;
        if (lines.isEmpty())
            return codes;
        const qsizetype at = lines.takeFirst().split(u'\t').indexOf(QStringLiteral("Name"));
        for (const QString& line : lines)
            codes.push_back(at < 0 ? -1 : CodeOfName(line.split(u'\t').value(at)));
        return codes;
    }
    static int CodeOfName(const QString& Name)
    {
        for (int i = 0; i < 8; ++i) {
            if (Name == QString::fromUtf8(kNames[i]))
                return i + 1;
            if (Name == QString::fromUtf8(kNames[i]) + QStringLiteral("-2"))
                return i + 11;
        }
        return Name == QStringLiteral("Новая") ? 20 : Name == QStringLiteral("Последняя") ? 21 : -1;
    }
    void ToCode(int Code) { Shown()->Locate(QStringLiteral("Code"), Variant(Code), {}); }
};

// ---- the states a view keeps

struct TViewState {
    const char* Name;
    bool ForLookup;
    void (*Set)(TViewPlace&);
    // What differs between the view and its next operation; nothing when they agree.
    void (*Check)(TViewPlace&, QStringList& Gaps);
};

QString Codes(const std::vector<int>& C)
{
    QStringList s;
    for (int c : C)
        s << QString::number(c);
    return u'[' + s.join(u' ') + u']';
}

// A selection: painted as its records are, exported and deleted so; with no data left, gone.
void CheckSelection(TViewPlace& P, QStringList& Gaps)
{
    TDBGridEhSelection* sel = P.Grid->Selection();
    TDataSet* ds = P.Shown();
    if (!ds || ds->IsEmpty()) {
        if (sel->SelectionType() != gstNon && sel->SelectionType() != gstColumns)
            Gaps << QStringLiteral("a selection of %1 is kept over no records").arg(GetEnumName(sel->SelectionType()));
        return;
    }
    if (sel->SelectionType() == gstNon)
        return;
    const std::vector<int> painted = P.PaintedCodes();
    std::vector<int> exported;
    try {
        exported = P.ExportedCodes();
    } catch (const Exception& e) {
        Gaps << QStringLiteral("the export of the selection raised ") + e.Message();
    }
    // Selected records go out in their list's order, not the screen's.
    if (sel->SelectionType() == gstRecordBookmarks) {
        std::sort(exported.begin(), exported.end());
        std::vector<int> sorted = painted;
        std::sort(sorted.begin(), sorted.end());
        if (exported != sorted)
            Gaps << QStringLiteral("painted %1, exported %2").arg(Codes(sorted), Codes(exported));
    } else if (exported != painted) {
        Gaps << QStringLiteral("painted %1, exported %2").arg(Codes(painted), Codes(exported));
    }
    // The delete: records gone, or their name cleared.
    const std::vector<int> before = P.ShownCodes();
    try {
        DeleteGridSelection(P.Grid, false);
    } catch (const Exception& e) {
        Gaps << QStringLiteral("the delete of the selection raised ") + e.Message();
        return;
    }
    Pump();
    const std::vector<int> after = P.ShownCodes();
    std::vector<int> taken;
    for (int code : before) {
        if (std::find(after.begin(), after.end(), code) == after.end()) {
            taken.push_back(code);
            continue;
        }
        P.ToCode(code);
        if (ds->FieldByName(QStringLiteral("Name"))->IsNull())
            taken.push_back(code);
    }
    std::vector<int> want = painted;
    std::sort(want.begin(), want.end());
    std::sort(taken.begin(), taken.end());
    if (taken != want)
        Gaps << QStringLiteral("painted %1, the delete took %2").arg(Codes(want), Codes(taken));
}

// The grid's current row shows the dataset's current record, on the screen; a Down key moves
// the dataset to the record shown below it.
void CheckCurrent(TViewPlace& P, QStringList& Gaps)
{
    TCustomDBGridEh* g = P.Grid;
    TDataSet* ds = P.Shown();
    if (g->SelectedIndex() < 0 || g->SelectedIndex() >= g->Columns()->Count())
        Gaps << QStringLiteral("the current column %1 of %2").arg(g->SelectedIndex()).arg(g->Columns()->Count());
    if (!ds || ds->IsEmpty())
        return;
    auto rowRecord = [&]() -> int {
        const int dataRow = g->Row() - g->TopDataOffset();
        if (g->GroupingRowsShown()) {
            TGroupDataTreeNodeEh* node = g->GroupDataNodeOfRow(dataRow);
            return node && node->NodeType() == dntDataSetRecordEh ? P.At(node->DataSetRecordViewNo(), "Code").AsInteger()
                                                                   : 0;
        }
        return dataRow >= 0 && dataRow < g->IntMemTable()->InstantReadRowCount() ? P.At(dataRow, "Code").AsInteger() : -1;
    };
    const int shown = rowRecord();
    const int current = ds->FieldByName(QStringLiteral("Code"))->AsInteger();
    if (shown != 0 && shown != current)
        Gaps << QStringLiteral("the current row shows %1, the dataset stands on %2").arg(shown).arg(current);
    if (g->Row() < g->TopRow() || g->Row() >= g->TopRow() + std::max(1, g->VisibleRowCount()))
        Gaps << QStringLiteral("the current row %1 is off the screen (rows %2 to %3)")
                    .arg(g->Row())
                    .arg(g->TopRow())
                    .arg(g->TopRow() + g->VisibleRowCount() - 1);
    const std::vector<int> codes = P.ShownCodes();
    const auto at = std::find(codes.begin(), codes.end(), current);
    if (at == codes.end() || at + 1 == codes.end())
        return;
    g->SetFocus();
    testsupport::PressKey(g->Widget(), Qt::Key_Down);
    Pump();
    if (ds->FieldByName(QStringLiteral("Code"))->AsInteger() != *(at + 1))
        Gaps << QStringLiteral("Down from %1 went to %2, the record shown below is %3")
                    .arg(current)
                    .arg(ds->FieldByName(QStringLiteral("Code"))->AsInteger())
                    .arg(*(at + 1));
}

// Every shown record holds the text the search panel filters by.
void CheckSearchPanel(TViewPlace& P, QStringList& Gaps)
{
    const QString text = P.Grid->SearchFilterText();
    const QString panel = P.Grid->SearchPanel()->SearchingText();
    if (!P.Shown())
        return;
    if (text.isEmpty() && !panel.isEmpty())
        return;   // shown, not applied: the panel's own choice
    for (int r : P.ShownRows()) {
        const QString name = P.At(r, "Name").AsString();
        if (!text.isEmpty() && !name.contains(text, Qt::CaseInsensitive))
            Gaps << QStringLiteral("the search panel filters by \"%1\" and shows %2").arg(text, name);
    }
    if (text != panel && !text.isEmpty())
        Gaps << QStringLiteral("the search panel shows \"%1\" and filters by \"%2\"").arg(panel, text);
}

// The footer's sum is the sum of the records shown.
void CheckFooter(TViewPlace& P, QStringList& Gaps)
{
    if (!P.Shown())
        return;
    // What the screen shows: a paint counts the footers anew where they were marked stale.
    P.Grid->Repaint();
    Currency fresh;
    for (int r : P.ShownRows())
        fresh = fresh + P.At(r, "Amount").AsCurrency();
    TDBSum* sum = P.Grid->SumList()->SumCollection()->GetSumByOpAndFName(goSum, QStringLiteral("Amount"));
    if (!sum || sum->SumValue() != fresh)
        Gaps << QStringLiteral("the footer sums %1, the records shown %2")
                    .arg(sum ? CurrToStr(sum->SumValue()) : QStringLiteral("nothing"), CurrToStr(fresh));
}

// The group rows hold every record the table shows, each once.
void CheckGroups(TViewPlace& P, QStringList& Gaps)
{
    TDataSet* ds = P.Shown();
    if (!ds || !P.Grid->IntMemTable() || !P.Grid->GroupingRowsShown())
        return;
    std::multiset<int> grouped, table;
    TGridGroupDataTreeEh* tree = P.Grid->DataGrouping()->GroupDataTree();
    std::function<void(TGroupDataTreeNodeEh*)> walk = [&](TGroupDataTreeNodeEh* N) {
        for (int i = 0; i < N->Count(); ++i) {
            TGroupDataTreeNodeEh* c = N->GetDataItem(i);
            if (c->NodeType() == dntDataSetRecordEh)
                grouped.insert(P.At(c->DataSetRecordViewNo(), "Code").AsInteger());
            else
                walk(c);
        }
    };
    walk(tree->Root());
    for (int r = 0; r < P.Grid->IntMemTable()->InstantReadRowCount(); ++r)
        table.insert(P.At(r, "Code").AsInteger());
    if (grouped != table)
        Gaps << QStringLiteral("the groups hold %1 records, the table shows %2").arg(grouped.size()).arg(table.size());
}

// A search from the find dialog left open finds a shown record whose name holds its text.
void CheckFind(TViewPlace& P, QStringList& Gaps)
{
    TDBGridEhFindDlg* dlg = DBGridEhFindDlg();
    if (!dlg || !dlg->Visible())
        return;
    auto close = Finally([dlg] { dlg->Close(); });
    dlg->bFindClick(dlg->bFind);
    TDataSet* ds = P.Shown();
    if (!ds)
        return;
    bool any = false;
    for (int r : P.ShownRows())
        any = any || P.At(r, "Name").AsString().contains(u'б', Qt::CaseInsensitive);
    if (any && !ds->FieldByName(QStringLiteral("Name"))->AsString().contains(u'б', Qt::CaseInsensitive))
        Gaps << QStringLiteral("the find dialog's search stopped at %1").arg(ds->FieldByName(QStringLiteral("Name"))->AsString());
}

// The lookup shows the name of the list record its key names, or nothing when the list shows
// no such record.
void CheckLookup(TViewPlace& P, QStringList& Gaps)
{
    TCustomDBLookupComboboxEh* l = P.Lookup;
    TDataSet* list = l->ListSource() ? l->ListSource()->DataSet() : nullptr;
    std::vector<std::pair<int, QString>> shown;
    if (list && list->Active()) {
        auto* table = dynamic_cast<IMemTableEh*>(list);
        for (int r = 0; table && r < table->InstantReadRowCount(); ++r) {
            TInstantReadGuardEh read(table, r);
            shown.emplace_back(list->FieldByName(QStringLiteral("Code"))->AsInteger(),
                               list->FieldByName(QStringLiteral("Name"))->AsString());
        }
    }
    TField* key = P.Data->FieldByName(QStringLiteral("Code"));
    auto at = std::find_if(shown.begin(), shown.end(),
                           [&](const auto& R) { return !key->IsNull() && R.first == key->AsInteger(); });
    const QString want = at == shown.end() ? QString() : at->second;
    if (l->Text() != want)
        Gaps << QStringLiteral("the lookup shows \"%1\" for key %2, the list holds \"%3\"")
                    .arg(l->Text(), key->AsString(), want);
}

void SelectRows(TViewPlace& P)
{
    for (int code : {3, 4, 6}) {
        P.ToCode(code);
        P.Grid->SelectedRows()->SetCurrentRowSelected(true);
    }
}

const TViewState kViewStates[] = {
    {"records 3, 4 and 6 selected", false, SelectRows, CheckSelection},
    {"a block over records 3 to 5", false,
     [](TViewPlace& P) {
         P.ToCode(3);
         const TBookmark from = P.Table->Bookmark();
         P.ToCode(5);
         P.Grid->Selection()->Rect()->Select(P.DataCol("Name"), from, false);
         P.Grid->Selection()->Rect()->Select(P.DataCol("Amount"), P.Table->Bookmark(), true);
     },
     CheckSelection},
    {"the column Name selected", false,
     [](TViewPlace& P) { P.Grid->Selection()->Columns()->Select(P.Column("Name"), false); }, CheckSelection},
    {"everything selected", false, [](TViewPlace& P) { P.Grid->Selection()->SelectAll(); }, CheckSelection},
    {"record 6 current in the Kind column, scrolled", false,
     [](TViewPlace& P) {
         P.Grid->SetBounds(8, 8, 700, 110);
         P.ToCode(6);
         P.Grid->SetSelectedIndex(P.DataCol("Kind"));
         Pump();
     },
     CheckCurrent},
    {"the search panel filtering by \"б\"", false,
     [](TViewPlace& P) {
         P.Grid->SearchPanel()->SetEnabled(true);
         P.Grid->SearchPanel()->SetFilterEnabled(true);
         P.Grid->SearchPanel()->SetSearchingText(QStringLiteral("б"));
         P.Grid->SearchPanelApplyFilter(QStringLiteral("б"));
     },
     CheckSearchPanel},
    {"the find dialog open on names, over columns the grid makes itself", false,
     [](TViewPlace& P) {
         P.Grid->Columns()->SetState(csDefault);
         Pump();
         ShowDBGridEhFindDialog(P.Grid, QStringLiteral("б"), QString(), false, nullptr);
         TDBGridEhFindDlg* dlg = DBGridEhFindDlg();
         dlg->cbFindIn->SetItemIndex(dlg->cbFindIn->Items()->IndexOf(P.Grid->ColumnListCaption(P.Column("Name"))));
         dlg->cbFindInChange(dlg->cbFindIn);
     },
     CheckFind},
    {"a footer summing amounts", false,
     [](TViewPlace& P) {
         P.Grid->SetFooterRowCount(1);
         P.Column("Amount")->Footers()->Add()->SetValueType(fvtSum);
         P.Grid->SumList()->SetActive(true);
     },
     CheckFooter},
    {"grouped by kind, records 3, 4 and 6 selected", false,
     [](TViewPlace& P) {
         TDBGridEhDataGroupsEh* groups = P.Grid->DataGrouping();
         groups->SetDefaultStateExpanded(true);
         auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(groups->GroupLevels()->Add());
         level->SetColumn(P.Column("Kind"));
         groups->SetActive(true);
         Pump();
         SelectRows(P);
     },
     [](TViewPlace& P, QStringList& Gaps) {
         CheckGroups(P, Gaps);
         CheckSelection(P, Gaps);
     }},
    {"the lookup's list at record 3", true, [](TViewPlace&) {}, CheckLookup},
};

// ---- the routes that change the dataset underneath

struct TViewRoute {
    const char* Name;
    void (*Run)(TViewPlace&);
};

const TViewRoute kViewRoutes[] = {
    {"a sort", [](TViewPlace& P) { P.Table->SortByFields(QStringLiteral("Name")); }},
    {"a filter by text",
     [](TViewPlace& P) {
         P.Table->SetFilter(QStringLiteral("Code <> 4"));
         P.Table->SetFiltered(true);
     }},
    {"a filter by event",
     [](TViewPlace& P) {
         P.Table->SetOnFilterRecord([](TDataSet* DS, bool& Accept) {
             Accept = DS->FieldByName(QStringLiteral("Code"))->AsInteger() % 3 != 0;
         });
         P.Table->SetFiltered(true);
     }},
    {"closed and opened",
     [](TViewPlace& P) {
         P.Table->Close();
         P.Table->Open();
     }},
    {"a refresh", [](TViewPlace& P) { P.Table->Refresh(); }},
    {"a file loaded",
     [](TViewPlace& P) {
         const QString file = P.Dir->filePath(QStringLiteral("other.dat"));
         P.Other->SaveToFile(file);
         P.Table->LoadFromFile(file);
     }},
    {"another dataset loaded", [](TViewPlace& P) { P.Table->LoadFromDataSet(P.Other, -1, lmCopy, false); }},
    {"the table emptied", [](TViewPlace& P) { P.Table->EmptyTable(); }},
    {"records 3 and 4 deleted",
     [](TViewPlace& P) {
         for (int code : {3, 4})
             if (P.Table->Locate(QStringLiteral("Code"), Variant(code), {}))
                 P.Table->Delete();
     }},
    {"a record inserted and one appended",
     [](TViewPlace& P) {
         P.Table->First();
         P.Table->InsertRecord({Variant(20), Variant(QStringLiteral("Новая")), Variant(QStringLiteral("A")),
                                Variant(Currency::FromInt(5))});
         P.Table->AppendRecord({Variant(21), Variant(QStringLiteral("Последняя")), Variant(QStringLiteral("B")),
                                Variant(Currency::FromInt(7))});
     }},
    {"a master record moved",
     [](TViewPlace& P) {
         P.Table->SetMasterFields(QStringLiteral("Kind"));
         P.Table->SetDetailFields(QStringLiteral("Kind"));
         P.Table->SetMasterSource(P.MasterSource);
         P.Master->Next();
     }},
    {"the grouping changed",
     [](TViewPlace& P) {
         if (!P.Grid)
             return;
         TDBGridEhDataGroupsEh* groups = P.Grid->DataGrouping();
         if (groups->Active()) {
             groups->SetActive(false);
             return;
         }
         auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(groups->GroupLevels()->Add());
         level->SetColumn(P.Column("Kind"));
         groups->SetDefaultStateExpanded(true);
         groups->SetActive(true);
     }},
    {"another data source",
     [](TViewPlace& P) {
         if (P.Lookup)
             P.Lookup->SetListSource(P.OtherSource);
         else
             P.Grid->SetDataSource(P.OtherSource);
     }},
    {"the table freed",
     [](TViewPlace& P) {
         delete P.Table;
         P.Table = nullptr;
     }},
};

}  // namespace
}  // namespace viewswalk

using namespace viewswalk;

constexpr int kViewParts = 4;

class ViewsWalk : public ::testing::TestWithParam<int> {};

TEST_P(ViewsWalk, WhatAViewShowsIsWhatItsNextOperationTakesAfterEveryRouteUnderneath)
{
    RegisterEverything();
    TQuietDialogs quiet;
    const bool trace = qEnvironmentVariableIsSet("DOV_WALK_TRACE");
    QTemporaryDir dir;
    QStringList walked, gaps;
    int n = 0;
    for (const TClassInfo* c : TComponentStock::Classes()) {
        const bool lookup = c->InheritsFrom(&TCustomDBLookupComboboxEh::StaticClassInfo());
        if (!lookup && !c->InheritsFrom(&TCustomDBGridEh::StaticClassInfo()))
            continue;
        bool shows = false;
        {
            TViewPlace probe(*c, dir);
            shows = lookup ? probe.Lookup && probe.Lookup->ListSource() == probe.Source
                           : probe.Grid && probe.Shown() == probe.Table && probe.Grid->IntMemTable();
        }
        if (!shows)
            continue;
        walked << c->Name;
        for (const TViewState& state : kViewStates)
            for (const TViewRoute& route : kViewRoutes) {
                if (state.ForLookup != lookup)
                    continue;
                if (n++ % kViewParts != GetParam())
                    continue;
                const QString where = QStringLiteral("%1, %2, %3")
                                          .arg(c->Name, QString::fromUtf8(state.Name), QString::fromUtf8(route.Name));
                if (trace)
                    std::fprintf(stderr, "%s\n", qPrintable(where));
                TViewPlace place(*c, dir);
                QStringList found;
                try {
                    state.Set(place);
                    Pump();
                    route.Run(place);
                    Pump();
                    state.Check(place, found);
                } catch (const Exception& e) {
                    found << QStringLiteral("raised ") + e.Message();
                }
                for (const QString& f : found)
                    gaps << where + QStringLiteral(": ") + f;
            }
    }
    RecordProperty("walked", walked.join(u'\n').toStdString());
    EXPECT_FALSE(walked.isEmpty());
    EXPECT_TRUE(gaps.isEmpty()) << gaps.size() << " gaps:\n" << gaps.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Parts, ViewsWalk, ::testing::Range(0, kViewParts));
