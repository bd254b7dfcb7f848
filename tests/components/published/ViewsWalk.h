// What the walks over a view's state share: the place (a form with the walked table, another
// table, a table of kinds that is the master of the first and the list of its lookup field, and a
// grid or a lookup over the first), reading what the grid shows without moving the cursor, the
// checks that what a view shows is what its next operation takes, and the routes that change
// the dataset underneath.
#pragma once

#include "RegisteredClasses.h"

#include "components/dbgrid/DBGridEh_Grouping.h"

#include "platform/rtl/Guards.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <set>

// Named: the suite is built as one unit with the other walks.
namespace viewswalk {
namespace {

using namespace published;

const char* const kNames[] = {"Дуб", "Вяз", "Кедр", "Бук", "Ель", "Ясень", "Клён", "Ива"};

// The Gross of an amount: a fifth more, in whole ten-thousandths.
Variant GrossOf(TField* Amount)
{
    return Amount->IsNull() ? Variant::Null() : Variant(Currency::FromRaw(Amount->AsCurrency().Value * 6 / 5));
}

// A form with the table of Code, Parent (a tree by Code), Name, Kind, Amount and Done, with the
// calculated Gross and the looked-up title of the kind (codes 1..8, kinds A and B in turn),
// another table with records of its own, a master table of the kinds (the list of the lookup),
// and the walked holder bound to the first one.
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

    // The data fields as fields of the table, then the calculated and the looked-up ones.
    static void AddDerivedFields(TMemTableEh* T, TDataSet* Kinds)
    {
        for (int i = 0; i < T->FieldDefs()->Count(); ++i)
            T->FieldDefs()->Items(i)->CreateField(T);
        auto* gross = Create<TCurrencyField>(T);
        gross->SetFieldName(QStringLiteral("Gross"));
        gross->SetFieldKind(fkCalculated);
        gross->SetDataSet(T);
        auto* title = Create<TStringField>(T);
        title->SetFieldName(QStringLiteral("KindName"));
        title->SetFieldKind(fkLookup);
        title->SetKeyFields(QStringLiteral("Kind"));
        title->SetLookupDataSet(Kinds);
        title->SetLookupKeyFields(QStringLiteral("Kind"));
        title->SetLookupResultField(QStringLiteral("Title"));
        title->SetSize(20);
        title->SetDataSet(T);
        // The fields may be made anew without it (the structure of another table copied).
        T->OnCalcFields = [](TDataSet* D) {
            if (TField* gross = D->FindField(QStringLiteral("Gross")))
                gross->SetValue(GrossOf(D->FieldByName(QStringLiteral("Amount"))));
        };
    }

    static void AddDataDefs(TMemTableEh* T)
    {
        T->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        T->FieldDefs()->Add(QStringLiteral("Parent"), ftInteger);
        T->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        T->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 5);
        T->FieldDefs()->Add(QStringLiteral("Amount"), ftCurrency);
        T->FieldDefs()->Add(QStringLiteral("Done"), ftBoolean);
    }

    // Eight records; parents: 1 over 2 and 3, 2 over 5, 3 over 6, 4 over 8.
    static TMemTableEh* MakeTable(TComponent* Owner, const QString& Name, int FirstCode, TDataSet* Kinds)
    {
        auto* t = Create<TMemTableEh>(Owner);
        t->SetName(Name);
        AddDataDefs(t);
        AddDerivedFields(t, Kinds);
        t->CreateDataSet();
        for (int i = 0; i < 8; ++i)
            t->AppendRecord({Variant(FirstCode + i), i == 0 || i % 3 == 0 ? Variant::Null() : Variant(FirstCode + (i - 1) / 2),
                             Variant(QString::fromUtf8(kNames[i]) + (FirstCode > 1 ? QStringLiteral("-2") : QString())),
                             Variant(QString::fromLatin1(i % 2 ? "B" : "A")), Variant(Currency::FromInt(10 * (i + 1))),
                             Variant(i % 4 == 0)});
        t->First();
        return t;
    }

    TViewPlace(const TClassInfo& C, QTemporaryDir& D) : Dir(&D)
    {
        Root->SetBounds(0, 0, 900, 500);
        Master = Create<TMemTableEh>(Root.get());
        Master->SetName(QStringLiteral("Master"));
        Master->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 5);
        Master->FieldDefs()->Add(QStringLiteral("Title"), ftString, 20);
        Master->CreateDataSet();
        Master->AppendRecord({Variant(QStringLiteral("A")), Variant(QStringLiteral("Приход"))});
        Master->AppendRecord({Variant(QStringLiteral("B")), Variant(QStringLiteral("Расход"))});
        Master->First();
        MasterSource = Create<TDataSource>(Root.get());
        MasterSource->SetName(QStringLiteral("MasterSource"));
        MasterSource->SetDataSet(Master);
        Table = MakeTable(Root.get(), QStringLiteral("Table"), 1, Master);
        Source = Create<TDataSource>(Root.get());
        Source->SetName(QStringLiteral("Source"));
        Source->SetDataSet(Table);
        Other = MakeTable(Root.get(), QStringLiteral("Other"), 11, Master);
        OtherSource = Create<TDataSource>(Root.get());
        OtherSource->SetName(QStringLiteral("OtherSource"));
        OtherSource->SetDataSet(Other);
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
    // it shows groups, those of open groups.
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
    // The same with the records of closed groups, in the groups' order: what the grid holds.
    std::vector<int> HeldRows()
    {
        std::vector<int> rows;
        if (!Shown() || !Grid->IntMemTable())
            return rows;
        if (Grid->GroupingRowsShown()) {
            Grid->DataGrouping()->GroupDataTree()->RecordRowsInOrder(rows);
            return rows;
        }
        return ShownRows();
    }
    // What a field holds in a view row, read without moving the cursor.
    Variant At(int ViewRow, const char* Field)
    {
        TInstantReadGuardEh read(Grid->IntMemTable(), ViewRow);
        TField* f = Shown()->FindField(QLatin1String(Field));
        return f ? f->AsVariant() : Variant::Null();
    }
    std::vector<int> ShownCodes()
    {
        std::vector<int> codes;
        for (int r : ShownRows())
            codes.push_back(At(r, "Code").AsInteger());
        return codes;
    }
    TBookmark BookmarkAt(int ViewRow)
    {
        TInstantReadGuardEh read(Grid->IntMemTable(), ViewRow);
        return Shown()->Bookmark();
    }
    // The grid's columns as the user sees them, left to right.
    std::vector<TColumnEh*> VisibleColumns() const
    {
        std::vector<TColumnEh*> columns;
        for (int i = 0; i < Grid->Columns()->Count(); ++i)
            if (Grid->Columns()->Items(i)->Visible())
                columns.push_back(Grid->Columns()->Items(i));
        return columns;
    }
    void ToCode(int Code) { Shown()->Locate(QStringLiteral("Code"), Variant(Code), {}); }
};

// ---- the checks: what differs between the view and its next operation goes into Gaps

// The cells painted as selected, as rows of the selected columns' texts: a block's records as
// the screen shows them, the other kinds' over every record the grid holds (closed groups
// too). Record lists go out in their own order, so their rows come sorted.
QStringList PaintedSelection(TViewPlace& P, QStringList* Titles = nullptr)
{
    QStringList lines;
    TDBGridEhSelection* sel = P.Grid->Selection();
    TDataSet* ds = P.Shown();
    if (!ds || ds->IsEmpty() || sel->SelectionType() == gstNon)
        return lines;
    const std::vector<TColumnEh*> columns = P.VisibleColumns();
    std::set<TColumnEh*> titled;
    for (int r : sel->SelectionType() == gstRectangle ? P.ShownRows() : P.HeldRows()) {
        TInstantReadGuardEh read(P.Grid->IntMemTable(), r);
        QStringList cells;
        for (TColumnEh* c : columns)
            if (sel->DataCellSelected(c->Index(), ds->Bookmark())) {
                cells << c->DisplayText();
                titled.insert(c);
            }
        if (!cells.isEmpty())
            lines << cells.join(u'\t');
    }
    if (sel->SelectionType() == gstRecordBookmarks)
        lines.sort();
    if (Titles)
        for (TColumnEh* c : columns)
            if (titled.count(c))
                *Titles << c->Title()->Caption();
    return lines;
}

// The rows of the selection's records in a text the export or the copy wrote: the title row
// and the footer rows taken off.
QStringList RecordLines(const QString& Text, int FooterRows, bool Sorted, QString* Titles = nullptr)
{
    // Rows are separated, not ended: a footer row of columns without footers is an empty one.
    QStringList lines = Text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty()) {
        const QString titles = lines.takeFirst();
        if (Titles)
            *Titles = titles;
    }
    for (int i = 0; i < FooterRows && !lines.isEmpty(); ++i)
        lines.removeLast();
    if (Sorted)
        lines.sort();
    return lines;
}

QString Lines(const QStringList& L)
{
    return L.isEmpty() ? QStringLiteral("nothing") : u'{' + L.join(QStringLiteral(" | ")) + u'}';
}

// What the export of the selection writes is what the grid paints as selected, cell by cell.
void CheckSelectionExported(TViewPlace& P, QStringList& Gaps)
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
    QStringList titles;
    const QStringList painted = PaintedSelection(P, &titles);
    TBytesStream out;
    try {
        ExportGridToStream(MakeExporter<TDBGridEhExportAsUnicodeText>, P.Grid, &out, false);
    } catch (const Exception& e) {
        Gaps << QStringLiteral("the export of the selection raised ") + e.Message();
        return;
    }
    const QByteArray b = out.Bytes();
    QString exportedTitles;
    const QStringList exported =
        RecordLines(QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2),
                    P.Grid->FooterRowCount(), sel->SelectionType() == gstRecordBookmarks, &exportedTitles);
    if (exported != painted)
        Gaps << QStringLiteral("%1 painted %2, exported %3")
                    .arg(GetEnumName(sel->SelectionType()), Lines(painted), Lines(exported));
    else if (!painted.isEmpty() && exportedTitles != titles.join(u'\t'))
        Gaps << QStringLiteral("the export's titles are %1, the painted columns %2").arg(exportedTitles, titles.join(u'\t'));
}

// What the copy puts on the clipboard is what the grid paints as selected.
void CheckSelectionCopied(TViewPlace& P, QStringList& Gaps)
{
    TDBGridEhSelection* sel = P.Grid->Selection();
    TDataSet* ds = P.Shown();
    if (!ds || ds->IsEmpty() || sel->SelectionType() == gstNon)
        return;
    const QStringList painted = PaintedSelection(P);
    QGuiApplication::clipboard()->clear();
    try {
        CopyGridSelectionToClipboard(P.Grid, false);
    } catch (const Exception& e) {
        Gaps << QStringLiteral("the copy of the selection raised ") + e.Message();
        return;
    }
    const QStringList copied = RecordLines(QGuiApplication::clipboard()->text(), P.Grid->FooterRowCount(),
                                           sel->SelectionType() == gstRecordBookmarks);
    if (copied != painted)
        Gaps << QStringLiteral("%1 painted %2, copied %3").arg(GetEnumName(sel->SelectionType()), Lines(painted), Lines(copied));
}

// Every record a table's store holds, filtered out or not, by code: its data fields' texts.
std::map<int, std::map<QString, QString>> StoredRecords(TDataSet* DS)
{
    std::map<int, std::map<QString, QString>> records;
    auto* t = dynamic_cast<TCustomMemTableEh*>(DS);
    if (!t || !t->Active())
        return records;
    TMTDataStructEh* st = t->RecordsStore()->DataStruct();
    TRecordsListEh* list = t->RecordsStore()->RecordsList();
    const int code = st->FieldByName(QStringLiteral("Code")) ? st->FieldByName(QStringLiteral("Code"))->Index() : -1;
    for (int i = 0; code >= 0 && i < list->Count(); ++i) {
        const TRecDataValues& values = list->Rec(i)->Data();
        if (values[size_t(code)].IsNull())
            continue;
        auto& fields = records[values[size_t(code)].AsInteger()];
        for (int f = 0; f < st->Count(); ++f)
            fields[st->DataFields(f)->GetFieldName()] = VarToStr(values[size_t(f)]);
    }
    return records;
}

// The delete of the selection: the records painted selected are gone (records, everything), or
// the painted cells of the fields a user may change are cleared (a block, columns); nothing else
// changes.
void CheckSelectionDeleted(TViewPlace& P, QStringList& Gaps)
{
    TDBGridEhSelection* sel = P.Grid->Selection();
    TDataSet* ds = P.Shown();
    if (!ds || ds->IsEmpty() || sel->SelectionType() == gstNon)
        return;
    const TDBGridEhSelectionType kind = sel->SelectionType();
    const bool records = kind == gstRecordBookmarks || kind == gstAll;
    // By code: the fields the delete must clear; for records, none, as the record must go.
    std::map<int, std::set<QString>> want;
    const std::vector<TColumnEh*> columns = P.VisibleColumns();
    for (int r : kind == gstRectangle ? P.ShownRows() : P.HeldRows()) {
        TInstantReadGuardEh read(P.Grid->IntMemTable(), r);
        TField* code = ds->FieldByName(QStringLiteral("Code"));
        for (TColumnEh* c : columns) {
            if (code->IsNull() || !sel->DataCellSelected(c->Index(), ds->Bookmark()))
                continue;
            TField* f = c->Field();
            if (records)
                want[code->AsInteger()];
            else if (c->CanModify(false) && f && f->FieldKind() == fkData && !f->IsNull())
                want[code->AsInteger()].insert(f->FieldName());
            // A looked-up cell is cleared through its key.
            else if (c->CanModify(false) && f && f->FieldKind() == fkLookup)
                for (const QString& key : f->KeyFields().split(u';', Qt::SkipEmptyParts))
                    if (TField* k = ds->FindField(key); k && !k->IsNull())
                        want[code->AsInteger()].insert(k->FieldName());
        }
    }
    // Everything takes the records under folded tree nodes too: they come up as their parents go.
    auto* tree = dynamic_cast<TCustomMemTableEh*>(ds);
    if (kind == gstAll && tree && tree->TreeList()->Active()) {
        TMemoryTreeListEh* nodes = tree->RecordsView()->MemoryTreeList();
        TMTDataFieldEh* code = tree->RecordsStore()->DataStruct()->FieldByName(QStringLiteral("Code"));
        for (int i = 0; code && i < nodes->AccountableCount(); ++i)
            if (const Variant& v = nodes->GetAccountableItem(i)->Rec()->Data()[size_t(code->Index())]; !v.IsNull())
                want[v.AsInteger()];
    }
    const auto before = StoredRecords(ds);
    try {
        DeleteGridSelection(P.Grid, false);
    } catch (const Exception& e) {
        Gaps << QStringLiteral("the delete of the selection raised ") + e.Message();
        return;
    }
    Pump();
    const auto after = StoredRecords(ds);
    QStringList wrong;
    for (const auto& [code, fields] : before) {
        const auto w = want.find(code);
        const auto now = after.find(code);
        if (now == after.end()) {
            // A record whose code was cleared is no longer known by it.
            const bool codeCleared = !records && w != want.end() && w->second.count(QStringLiteral("Code"));
            if (!codeCleared && (!records || w == want.end()))
                wrong << QStringLiteral("%1 deleted").arg(code);
            continue;
        }
        if (records && w != want.end()) {
            wrong << QStringLiteral("%1 kept").arg(code);
            continue;
        }
        std::set<QString> changed;
        for (const auto& [name, value] : fields)
            if (now->second.at(name) != value)
                changed.insert(name);
        const std::set<QString> wanted = w == want.end() ? std::set<QString>() : w->second;
        if (changed != wanted)
            wrong << QStringLiteral("%1 changed in %2 fields, %3 painted").arg(code).arg(changed.size()).arg(wanted.size());
    }
    if (!wrong.isEmpty())
        Gaps << QStringLiteral("the delete of %1: %2").arg(GetEnumName(kind), wrong.join(QStringLiteral(", ")));
}

// The record of the grid's current row; an empty bookmark on a group row.
TBookmark CurrentRowRecord(TViewPlace& P)
{
    TCustomDBGridEh* g = P.Grid;
    const int dataRow = g->Row() - g->TopDataOffset();
    if (g->GroupingRowsShown()) {
        TGroupDataTreeNodeEh* node = g->GroupDataNodeOfRow(dataRow);
        return node && node->NodeType() == dntDataSetRecordEh ? P.BookmarkAt(node->DataSetRecordViewNo()) : TBookmark();
    }
    if (dataRow >= 0 && dataRow < g->IntMemTable()->InstantReadRowCount())
        return P.BookmarkAt(dataRow);
    return TBookmark();
}

QString CodeOf(TViewPlace& P, const TBookmark& B)
{
    TDataSet* ds = P.Shown();
    if (B.isEmpty() || !ds->BookmarkValid(B))
        return QStringLiteral("none");
    const TBookmark here = ds->Bookmark();
    ds->GotoBookmark(B);
    const QString code = ds->FieldByName(QStringLiteral("Code"))->AsString();
    ds->GotoBookmark(here);
    return code;
}

// The grid's current row shows the dataset's current record, on the screen, in a column the
// user sees.
void CheckCurrentShown(TViewPlace& P, QStringList& Gaps)
{
    TCustomDBGridEh* g = P.Grid;
    TDataSet* ds = P.Shown();
    if (g->SelectedIndex() < 0 || g->SelectedIndex() >= g->Columns()->Count())
        Gaps << QStringLiteral("the current column %1 of %2").arg(g->SelectedIndex()).arg(g->Columns()->Count());
    if (!ds || ds->IsEmpty() || !g->IntMemTable())
        return;
    const TBookmark shown = CurrentRowRecord(P);
    if (!shown.isEmpty() && ds->CompareBookmarks(shown, ds->Bookmark()) != 0)
        Gaps << QStringLiteral("the current row shows %1, the dataset stands on %2")
                    .arg(CodeOf(P, shown), ds->FieldByName(QStringLiteral("Code"))->AsString());
    if (g->Row() < g->TopRow() || g->Row() >= g->TopRow() + std::max(1, g->VisibleRowCount()))
        Gaps << QStringLiteral("the current row %1 is off the screen (rows %2 to %3)")
                    .arg(g->Row())
                    .arg(g->TopRow())
                    .arg(g->TopRow() + g->VisibleRowCount() - 1);
}

// A key moves the dataset to the record shown next to the current row, Down or Up.
void CheckArrowKey(TViewPlace& P, Qt::Key Key, QStringList& Gaps)
{
    TCustomDBGridEh* g = P.Grid;
    TDataSet* ds = P.Shown();
    if (!ds || ds->IsEmpty() || !g->IntMemTable())
        return;
    const std::vector<int> rows = P.ShownRows();
    const TBookmark current = ds->Bookmark();
    int at = -1;
    for (int i = 0; i < int(rows.size()) && at < 0; ++i)
        if (ds->CompareBookmarks(P.BookmarkAt(rows[size_t(i)]), current) == 0)
            at = i;
    const int next = at + (Key == Qt::Key_Down ? 1 : -1);
    // A group row between them is a stop of its own.
    if (at < 0 || next < 0 || next >= int(rows.size()))
        return;
    if (P.Grid->GroupingRowsShown()) {
        // On a group row the key starts from there, not from the record the dataset stands on.
        if (CurrentRowRecord(P).isEmpty())
            return;
        TGridGroupDataTreeEh* tree = g->DataGrouping()->GroupDataTree();
        // The record's own row: a group row starting at the record holds its number too.
        int flat = -1;
        for (int i = 0; i < tree->FlatVisibleCount() && flat < 0; ++i)
            if (tree->GetFlatVisibleType(i) == dntDataSetRecordEh &&
                tree->GetFlatVisibleItem(i)->DataSetRecordViewNo() == rows[size_t(at)])
                flat = i;
        const int step = Key == Qt::Key_Down ? 1 : -1;
        if (flat < 0 || flat + step < 0 || flat + step >= tree->FlatVisibleCount() ||
            tree->GetFlatVisibleType(flat + step) != dntDataSetRecordEh)
            return;
    }
    const TBookmark want = P.BookmarkAt(rows[size_t(next)]);
    const QString from = ds->FieldByName(QStringLiteral("Code"))->AsString();
    g->SetFocus();
    testsupport::PressKey(g->Widget(), Key);
    Pump();
    if (ds->CompareBookmarks(ds->Bookmark(), want) != 0)
        Gaps << QStringLiteral("%1 from %2 went to %3, the record shown there is %4")
                    .arg(Key == Qt::Key_Down ? QStringLiteral("Down") : QStringLiteral("Up"), from,
                         ds->FieldByName(QStringLiteral("Code"))->AsString(), CodeOf(P, want));
}

// The text the search panel filters by is the text it shows, and every record shown holds it in
// one of the grid's columns.
void CheckSearchPanel(TViewPlace& P, QStringList& Gaps)
{
    const QString text = P.Grid->SearchFilterText();
    const QString panel = P.Grid->SearchPanel()->SearchingText();
    if (!P.Shown())
        return;
    if (text.isEmpty() && !panel.isEmpty())
        return;   // shown, not applied: the panel's own choice
    // A tree shows the nodes above a record that holds the text, to reach it by.
    auto* tree = dynamic_cast<TCustomMemTableEh*>(P.Shown());
    if (tree && !tree->TreeList()->Active())
        tree = nullptr;
    if (!text.isEmpty())
        for (int r : P.ShownRows()) {
            TInstantReadGuardEh read(P.Grid->IntMemTable(), r);
            bool holds = tree && tree->TreeNodeHasVisibleChildren();
            QStringList texts;
            for (int i = 0; i < P.Grid->Columns()->Count() && !holds; ++i) {
                texts << P.Grid->Columns()->Items(i)->DisplayText();
                holds = texts.last().contains(text, Qt::CaseInsensitive);
            }
            if (!holds)
                Gaps << QStringLiteral("the search panel filters by \"%1\" and shows %2").arg(text, texts.join(u' '));
        }
    if (text != panel && !text.isEmpty())
        Gaps << QStringLiteral("the search panel shows \"%1\" and filters by \"%2\"").arg(panel, text);
}

// The footer texts the grid paints, by footer row and column.
std::map<std::pair<int, TColumnEh*>, QString> PaintedFooters(TCustomDBGridEh* Grid)
{
    std::map<std::pair<int, TColumnEh*>, QString> painted;
    Grid->OnGetFooterParams = [&](TObject*, int, int Row, TColumnEh* Column, TFont*, TColor&, TAlignment&, TGridDrawState,
                                  QString& Text) { painted[{Row, Column}] = Text; };
    Grid->Invalidate();
    Grid->Repaint();
    Grid->OnGetFooterParams = nullptr;
    return painted;
}

// The sum list's average of a sum in ten-thousandths over Count values: ties to even.
Currency AverageOf(__int128 Units, int Count)
{
    if (Count == 0)
        return Currency();
    __int128 q = Units / Count, r = Units % Count;
    if (r < 0) {
        r = -r;
        if (2 * r > Count || (2 * r == Count && (q & 1)))
            --q;
    } else if (2 * r > Count || (2 * r == Count && (q & 1))) {
        ++q;
    }
    return Currency::FromRaw(int64_t(q));
}

// Every footer the screen paints is a fresh total of the records shown: sums, averages and the
// count over the table's rows, a field's value of the current record.
void CheckFooters(TViewPlace& P, QStringList& Gaps)
{
    TDataSet* ds = P.Shown();
    if (!ds || !P.Grid->IntMemTable() || P.Grid->FooterRowCount() == 0)
        return;
    const auto painted = PaintedFooters(P.Grid);
    IMemTableEh* rows = P.Grid->IntMemTable();
    for (int i = 0; i < P.Grid->Columns()->Count(); ++i) {
        TColumnEh* column = P.Grid->Columns()->Items(i);
        if (!column->Visible())
            continue;
        for (int row = 0; row < P.Grid->FooterRowCount(); ++row) {
            TColumnFooterEh* footer = column->UsedFooter(row);
            if (!footer)
                continue;
            const TFooterValueType type = footer->ValueType();
            // A field's value is of the footer's field alone.
            const QString name =
                footer->FieldName().isEmpty() && type != fvtFieldValue ? column->FieldName() : footer->FieldName();
            TField* field = ds->FindField(name);
            QString want;
            if (type == fvtCount) {
                if (!P.Grid->FooterTotalText(row, column, Currency::FromInt(rows->InstantReadRowCount()), want))
                    want = QStringLiteral("0");
            } else if ((type == fvtSum || type == fvtAvg) && field) {
                __int128 units = 0;
                int filled = 0;
                for (int r = 0; r < rows->InstantReadRowCount(); ++r) {
                    TInstantReadGuardEh read(rows, r);
                    if (!field->IsNull()) {
                        units += field->AsCurrency().Value;
                        ++filled;
                    }
                }
                const Currency total = type == fvtSum ? Currency::FromRaw(int64_t(units)) : AverageOf(units, filled);
                if (!P.Grid->FooterTotalText(row, column, total, want))
                    want = QStringLiteral("0");
            } else if (type == fvtFieldValue && field && ds->Active() && !ds->IsEmpty()) {
                want = field->DisplayText();
            } else {
                continue;
            }
            const auto at = painted.find({row, column});
            const QString shown = at == painted.end() ? QStringLiteral("nothing") : at->second;
            if (shown != want)
                Gaps << QStringLiteral("the footer %1 of %2 shows %3, the records shown give %4")
                            .arg(GetEnumName(type), name, shown, want);
        }
    }
}

// The group rows hold every record the table shows, each once, and each group's sums are its
// records' sums.
void CheckGroups(TViewPlace& P, QStringList& Gaps)
{
    TDataSet* ds = P.Shown();
    if (!ds || !P.Grid->IntMemTable() || !P.Grid->GroupingRowsShown())
        return;
    std::multiset<QString> grouped, table;
    TGridGroupDataTreeEh* tree = P.Grid->DataGrouping()->GroupDataTree();
    // The rows under a node, every level down.
    std::function<void(TGroupDataTreeNodeEh*, std::vector<int>&)> walk = [&](TGroupDataTreeNodeEh* N, std::vector<int>& Rows) {
        for (int i = 0; i < N->Count(); ++i) {
            TGroupDataTreeNodeEh* c = N->GetDataItem(i);
            if (c->NodeType() == dntDataSetRecordEh)
                Rows.push_back(c->DataSetRecordViewNo());
            else
                walk(c, Rows);
        }
    };
    std::vector<int> all;
    walk(tree->Root(), all);
    for (int r : all)
        grouped.insert(VarToStr(P.At(r, "Code")));
    // Each record under the groups of its own keys.
    std::function<void(TGroupDataTreeNodeEh*)> keys = [&](TGroupDataTreeNodeEh* N) {
        for (int i = 0; i < N->Count(); ++i) {
            TGroupDataTreeNodeEh* c = N->GetDataItem(i);
            if (c->NodeType() != dntDataSetRecordEh) {
                keys(c);
                continue;
            }
            for (TGroupDataTreeNodeEh* g = N; g && g != tree->Root(); g = g->ParentNode()) {
                TAxisBarEh* column = g->DataGroupLevel() ? g->DataGroupLevel()->Column() : nullptr;
                if (!column)
                    continue;
                const QString own = VarToStr(P.At(c->DataSetRecordViewNo(), qPrintable(column->FieldName())));
                if (own != VarToStr(g->KeyValue()))
                    Gaps << QStringLiteral("the record %1 (%2 %3) stands in the group %4")
                                .arg(VarToStr(P.At(c->DataSetRecordViewNo(), "Code")), column->FieldName(), own,
                                     VarToStr(g->KeyValue()));
            }
        }
    };
    keys(tree->Root());
    for (int r = 0; r < P.Grid->IntMemTable()->InstantReadRowCount(); ++r)
        table.insert(VarToStr(P.At(r, "Code")));
    if (grouped != table)
        Gaps << QStringLiteral("the groups hold %1 records, the table shows %2").arg(grouped.size()).arg(table.size());
    // Each group's sum footers over its own records.
    std::function<void(TGroupDataTreeNodeEh*)> sums = [&](TGroupDataTreeNodeEh* N) {
        std::vector<int> own;
        walk(N, own);
        for (int j = 0; j < N->FooterItemCount(); ++j) {
            TGroupDataTreeNodeEh* f = N->GetFooterItem(j);
            TGridDataGroupFooterColumnItemsEh* items = f->DataGroupFooter()->ColumnItems();
            for (int i = 0; i < items->Count(); ++i) {
                TGridDataGroupFooterColumnItemEh* item = items->Items(i);
                auto* column = static_cast<TColumnEh*>(item->Column());
                if (item->ValueType() != gfvSumEh || !column || !ds->FindField(column->FieldName()))
                    continue;
                Currency fresh;
                bool any = false;
                for (int r : own) {
                    const Variant v = P.At(r, qPrintable(column->FieldName()));
                    if (!v.IsNull()) {
                        fresh = fresh + v.AsCurrency();
                        any = true;
                    }
                }
                const Variant shown = item->AggrValue(f);
                const bool empty = shown.IsNull() || shown.IsEmpty();
                if (empty != !any || (any && shown.AsCurrency() != fresh))
                    Gaps << QStringLiteral("the group %1 sums %2 of %3, its records %4")
                                .arg(N == tree->Root() ? QStringLiteral("of all") : VarToStr(N->KeyValue()),
                                     empty ? QStringLiteral("nothing") : VarToStr(shown), column->FieldName(),
                                     any ? CurrToStr(fresh) : QStringLiteral("nothing"));
            }
        }
        for (int i = 0; i < N->Count(); ++i)
            if (N->GetDataItem(i)->NodeType() != dntDataSetRecordEh)
                sums(N->GetDataItem(i));
    };
    sums(tree->Root());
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
         P.Table->InsertRecord({Variant(20), Variant::Null(), Variant(QStringLiteral("Новая")), Variant(QStringLiteral("A")),
                                Variant(Currency::FromInt(5))});
         P.Table->AppendRecord({Variant(21), Variant::Null(), Variant(QStringLiteral("Последняя")),
                                Variant(QStringLiteral("B")), Variant(Currency::FromInt(7))});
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
