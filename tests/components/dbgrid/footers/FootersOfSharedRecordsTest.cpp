// Footer totals of an in-memory table against the rows it shows, after every change: through the
// grid's own table or through a second table that shows the same records, in a plain, tree,
// filtered or sorted view.
#include "components/gridtools/core/DBSumLst.h"
#include "support/DBGridFixtures.h"
#include "support/GroupedGrid.h"
#include "support/QStringPrint.h"

#include <QRegularExpression>
#include <QWidget>

#include <cmath>
#include <functional>

using namespace testsupport;

namespace {

// Code, Parent (for the tree), Name and Sum; footers: the sum and the average of Sum, the count
// of rows.
class FootersOfSharedRecords : public DBGridOnFormOf<> {
public:
    TMemTableEh* table = nullptr;
    TMemTableEh* sharing = nullptr;

    void SetUp() override
    {
        DBGridOnFormOf<>::SetUp();
        // The grid's table holds the records; the sharing table opened on it reads and changes the
        // same records through its own cursor, so a change through either table reaches the grid.
        table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Parent"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        table->FieldDefs()->Add(QStringLiteral("Sum"), ftFloat);
        table->CreateDataSet();
        // The table is bound before the columns are added, so each column's field name is resolved
        // against an open table with these four fields.
        Bind(table);
        for (const char* field : {"Code", "Name", "Sum"})
            grid->Columns()->Add()->SetFieldName(QString::fromLatin1(field));
        // One footer row gives each column one footer. Column 0 shows the average of Sum, column 1
        // the row count with no field, and column 2 the sum of Sum.
        grid->SetFooterRowCount(1);
        Footer(0, fvtAvg, QStringLiteral("Sum"));
        Footer(1, fvtCount);
        Footer(2, fvtSum);
        // The sum list is switched on only after all three footers are set, so its totals cover
        // every footer from the start.
        grid->SumList()->SetActive(true);
        sharing = Create<TMemTableEh>(form.get());
        sharing->SetExternalMemData(table);
        sharing->Open();
    }
    void Footer(int Column, TFooterValueType Type, const QString& Field = QString())
    {
        TColumnFooterEh* f = grid->Columns()->Items(Column)->Footer();
        f->SetValueType(Type);
        f->SetFieldName(Field);
    }

    // Eight rows: 1 -> 2 -> 4, 1 -> 3; 5 -> 6; 7 -> 8, with a null sum on 6.
    void Refill()
    {
        // The records are shared, so emptying them here empties the sharing table too; each test
        // pass starts again from the same eight rows.
        table->EmptyTable();
        const struct {
            int Code;
            Variant Parent;
            Variant Sum;
        } rows[] = {{1, Variant::Null(), 10.5}, {2, 1, 2.0},  {3, 1, 4.25}, {4, 2, 1.0},
                    {5, Variant::Null(), 3.0},  {6, 5, Variant::Null()},    {7, Variant::Null(), -5.0},
                    {8, 7, 20.0}};
        // Name is "n" followed by the code, so record 5 is named "n5"; the checks on Records rely
        // on this.
        for (const auto& r : rows)
            table->AppendRecord({Variant(r.Code), r.Parent, Variant(QStringLiteral("n%1").arg(r.Code)), r.Sum});
        table->First();
    }

    // The record of the code gets the sum, posted through the table.
    static void PostSum(TDataSet* ds, int Code, const Variant& Sum)
    {
        // A failed ASSERT here returns only from this helper, and the caller goes on with the edit
        // at whatever record is current.
        ASSERT_TRUE(ds->Locate(QStringLiteral("Code"), Variant(Code), {}));
        ds->Edit();
        ds->FieldByName(QStringLiteral("Sum"))->SetValue(Sum);
        ds->Post();
    }

    // Every node expanded.
    void ShowAsTree()
    {
        table->TreeList()->SetKeyFieldName(QStringLiteral("Code"));
        table->TreeList()->SetRefParentFieldName(QStringLiteral("Parent"));
        table->TreeList()->SetDefaultNodeExpanded(true);
        table->TreeList()->SetActive(true);
    }

    Currency Total(TGroupOperation Op, const QString& Field = QString())
    {
        // A total the sum list does not hold comes back as raw -1, which can never match a count
        // counted afresh, so a missing footer fails the comparison rather than reading as zero.
        TDBSum* s = grid->SumList()->SumCollection()->GetSumByOpAndFName(Op, Field);
        return s ? s->SumValue() : Currency::FromRaw(-1);
    }
    // The footers, and the same totals counted afresh over the rows the table shows.
    QString Footers()
    {
        // Each Currency Value is compared as a whole number against RowsShown, which gives its
        // totals in ten-thousandths.
        return QStringLiteral("sum %1, avg %2, count %3")
            .arg(Total(goSum, QStringLiteral("Sum")).Value)
            .arg(Total(goAvg, QStringLiteral("Sum")).Value)
            .arg(Total(goCount).Value);
    }
    QString RowsShown()
    {
        long double sum = 0;
        int values = 0;
        // Only the rows the table shows are counted, so a folded node or a filter lowers the
        // count. The count includes rows with a null sum, but the average does not.
        const int rows = table->InstantReadRowCount();
        for (int i = 0; i < rows; ++i) {
            // While the guard lives, FieldByName reads row i rather than the current record, so
            // the cursor does not move and no scroll reaches the grid.
            TInstantReadGuardEh g(table, i);
            TField* f = table->FieldByName(QStringLiteral("Sum"));
            if (!f->IsNull()) {
                // Each value is scaled to ten-thousandths and rounded as it is added. After Refill
                // the sum is 357500 from seven non-null values, the average is 357500/7 rounded to
                // 51071, and the count of eight rows is 80000.
                sum = std::nearbyint(f->AsFloat() * 10000.0L + sum);
                ++values;
            }
        }
        // With no non-null sums the average is 0 rather than a division by zero.
        const long double avg = values ? std::nearbyint(sum / values) : 0;
        return QStringLiteral("sum %1, avg %2, count %3").arg(qint64(sum)).arg(qint64(avg)).arg(qint64(rows) * 10000);
    }
};

TEST_F(FootersOfSharedRecords, FootersTotalTheRowsShownAfterEveryChange)
{
    const struct {
        const char* What;
        std::function<void()> Show;
    } views[] = {
        {"plain", [] {}},
        {"tree", [&] { ShowAsTree(); }},
        {"tree with a node folded",
         [&] {
             ShowAsTree();
             // A failed ASSERT inside a lambda returns from that lambda only. Folding code 1 hides
             // codes 2, 3 and 4, which leaves five rows shown.
             ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(1), {}));
             table->SetTreeNodeExpanded(false);
         }},
        {"filtered",
         [&] {
             // The filter keeps every refilled code. Only code 150, appended later, is hidden, so
             // the footers must leave it out.
             table->SetFilter(QStringLiteral("Code < 100"));
             table->SetFiltered(true);
         }},
        {"sorted", [&] { table->SetSortOrder(QStringLiteral("Sum DESC")); }},
    };
    const struct {
        const char* What;
        std::function<void(TDataSet*)> Change;
    } changes[] = {
        {"post", [&](TDataSet* ds) { PostSum(ds, 5, Variant(100.0)); }},
        {"post a null", [&](TDataSet* ds) { PostSum(ds, 7, Variant::Null()); }},
        {"post a value into a null", [&](TDataSet* ds) { PostSum(ds, 6, Variant(0.5)); }},
        {"delete",
         [](TDataSet* ds) {
             ASSERT_TRUE(ds->Locate(QStringLiteral("Code"), Variant(8), {}));
             ds->Delete();
         }},
        {"insert",
         [](TDataSet* ds) {
             ASSERT_TRUE(ds->Locate(QStringLiteral("Code"), Variant(5), {}));
             ds->Insert();
             ds->FieldByName(QStringLiteral("Code"))->SetAsInteger(20);
             ds->FieldByName(QStringLiteral("Parent"))->SetAsInteger(5);
             ds->FieldByName(QStringLiteral("Sum"))->SetAsFloat(7.0);
             ds->Post();
         }},
        {"append a child",
         [](TDataSet* ds) { ds->AppendRecord({Variant(21), Variant(3), Variant("n21"), Variant(9.0)}); }},
        {"append at the top",
         [](TDataSet* ds) { ds->AppendRecord({Variant(22), Variant::Null(), Variant("n22"), Variant(1.25)}); }},
        {"append a row the filter hides",
         [](TDataSet* ds) { ds->AppendRecord({Variant(150), Variant::Null(), Variant("n150"), Variant(50.0)}); }},
    };
    for (const auto& v : views)
        for (TDataSet* through : {static_cast<TDataSet*>(table), static_cast<TDataSet*>(sharing)}) {
            SCOPED_TRACE(std::string(v.What) + (through == table ? ", the grid's table" : ", the sharing table"));
            // The table is closed before the filter, sort and tree are cleared, and then reopened.
            // Each view starts from a plain table, whatever the view before it left.
            table->Close();
            table->SetFiltered(false);
            table->SetSortOrder(QString());
            table->TreeList()->SetActive(false);
            table->Open();
            Refill();
            v.Show();
            // The view alone must already leave the footers right; otherwise every later change
            // would be checked against a wrong start.
            ASSERT_EQ(Footers(), RowsShown());
            for (const auto& c : changes) {
                SCOPED_TRACE(c.What);
                c.Change(through);
                EXPECT_EQ(Footers(), RowsShown());
            }
        }
}

}  // namespace

namespace {

// A change through the grid's own table adjusts the totals by its record alone; one through the
// sharing table, which the grid's table hears of only as a row notice, has them counted anew.
TEST_F(FootersOfSharedRecords, OnlyAChangeMadeElsewhereIsCountedAnew)
{
    Refill();
    int recounts = 0;
    // The handler fires on a full recount of the sum list, so the counter tells an incremental
    // update apart from a recount.
    grid->OnSumListRecalcAll = [&](TObject*) { ++recounts; };
    const struct {
        const char* What;
        std::function<void()> Change;
        int Recounts;
    } cases[] = {
        {"a post through the grid's table",
         [&] {
             // After Refill the current record is code 1. The cases run in order on the same
             // records, so each starts where the one before it left.
             table->Edit();
             table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(1.5);
             table->Post();
         },
         0},
        {"an append through the grid's table",
         [&] { table->AppendRecord({Variant(30), Variant::Null(), Variant("n30"), Variant(2.0)}); }, 0},
        {"a delete through the grid's table", [&] { table->Delete(); }, 0},
        {"an append through the sharing table",
         [&] { sharing->AppendRecord({Variant(31), Variant::Null(), Variant("n31"), Variant(2.0)}); }, 1},
        {"a post through the sharing table",
         [&] {
             sharing->Edit();
             sharing->FieldByName(QStringLiteral("Sum"))->SetAsFloat(4.0);
             sharing->Post();
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        recounts = 0;
        c.Change();
        // The counter is reset before each case, so one case's recounts do not carry into the
        // next.
        EXPECT_EQ(recounts, c.Recounts);
        EXPECT_EQ(Footers(), RowsShown());
    }
}

}  // namespace

namespace {

// The grid's table holds an edit or an insert not yet posted while a change is made through the
// sharing table; then the pending record is posted or cancelled. The records, the grid's rows and
// its footers agree after every step, and the post lands on its own record or is refused.
class PendingRecordOfSharedRecords : public FootersOfSharedRecords {
public:
    // Set only by the grouped view and cleared on each reset. It makes CheckGrid read the group
    // tree instead of plain data rows.
    bool grouped = false;

    // Every record a table shows as "Code:Name:Sum", in code order (the sharing table's have no
    // pending record among them).
    QStringList Records(TMemTableEh* Of = nullptr)
    {
        TMemTableEh* t = Of ? Of : table;
        QStringList recs;
        for (int i = 0; i < t->InstantReadRowCount(); ++i) {
            TInstantReadGuardEh g(t, i);
            recs << QStringLiteral("%1:%2:%3").arg(t->FieldByName(QStringLiteral("Code"))->AsString(),
                                                   t->FieldByName(QStringLiteral("Name"))->AsString(),
                                                   t->FieldByName(QStringLiteral("Sum"))->AsString());
        }
        // The order the table shows differs by view, so the codes are sorted as numbers. A string
        // sort would put "20" before "5".
        std::sort(recs.begin(), recs.end(), [](const QString& a, const QString& b) {
            return a.section(u':', 0, 0).toInt() < b.section(u':', 0, 0).toInt();
        });
        return recs;
    }
    // The grid shows a row for every record, its current row is the table's current record, and
    // the footers total the records.
    void CheckGrid()
    {
        // The repaint brings the grid's rows and current row up to date before they are read.
        grid->Widget()->repaint();
        const int rows = table->InstantReadRowCount();
        // The grid's row counts the title rows too, so the offset is taken off to give a data row
        // index from 0.
        const int current = grid->Row() - grid->TopDataOffset();
        if (grouped) {
            TGridGroupDataTreeEh* tree = grid->DataGrouping()->GroupDataTree();
            int records = 0;
            for (int i = 0; i < tree->FlatVisibleCount(); ++i)
                records += tree->GetFlatVisibleType(i) == dntDataSetRecordEh;
            EXPECT_EQ(records, rows);
            if (rows > 0) {
                ASSERT_TRUE(current >= 0 && current < tree->FlatVisibleCount());
                ASSERT_EQ(tree->GetFlatVisibleType(current), dntDataSetRecordEh);
                // RecNo counts from 1 and the view number from 0, so record 1 is view row 0.
                EXPECT_EQ(tree->GetFlatVisibleItem(current)->DataSetRecordViewNo(), table->RecNo() - 1);
            }
        } else {
            // A grid on an empty table still has one data row, hence the minimum of 1.
            EXPECT_EQ(grid->DataRowCount(), std::max(rows, 1));
            if (rows > 0)
                EXPECT_EQ(current, table->RecNo() - 1);
        }
        EXPECT_EQ(Footers(), RowsShown());
    }
    QString CurrentCode() { return table->IsEmpty() ? QString() : table->FieldByName(QStringLiteral("Code"))->AsString(); }
};

TEST_F(PendingRecordOfSharedRecords, ThePendingRecordIsPostedOnItselfOrRefusedAndTheGridFollows)
{
    const struct {
        const char* What;
        std::function<void()> Show;
    } views[] = {
        {"plain", [] {}},
        {"grouped",
         [&] {
             grouped = true;
             // Grouping is by column 1, the Name column. Every name is different, so each group
             // holds a single record.
             GroupRowsBy(grid, grid->Columns()->Items(1));
         }},
        {"tree", [&] { ShowAsTree(); }},
    };
    const struct {
        const char* What;
        std::function<void()> Change;
        // True where the change removes record 5, the record the grid's table holds pending.
        bool TakesRecord5;
    } changes[] = {
        {"the same record changed", [&] { PostSum(sharing, 5, Variant(8.0)); }, false},
        {"another record changed", [&] { PostSum(sharing, 7, Variant(1.0)); }, false},
        {"a record above deleted",
         [&] {
             ASSERT_TRUE(sharing->Locate(QStringLiteral("Code"), Variant(3), {}));
             sharing->Delete();
         },
         false},
        {"a record inserted above",
         [&] {
             ASSERT_TRUE(sharing->Locate(QStringLiteral("Code"), Variant(2), {}));
             sharing->InsertRecord({Variant(40), Variant::Null(), Variant("n40"), Variant(2.5)});
         },
         false},
        {"the record deleted",
         [&] {
             ASSERT_TRUE(sharing->Locate(QStringLiteral("Code"), Variant(5), {}));
             sharing->Delete();
         },
         true},
        {"every record emptied", [&] { sharing->EmptyTable(); }, true},
    };
    for (const auto& v : views)
        for (bool inserting : {false, true})
            for (bool post : {true, false})
                for (const auto& c : changes) {
                    SCOPED_TRACE(std::string(v.What) + (inserting ? ", an insert " : ", an edit ") +
                                 (post ? "posted, " : "cancelled, ") + c.What);
                    table->Close();
                    // Grouping is switched off and its levels cleared, so the grouped view of one
                    // pass does not carry into the next.
                    grid->DataGrouping()->SetActive(false);
                    grid->DataGrouping()->GroupLevels()->Clear();
                    grouped = false;
                    table->TreeList()->SetActive(false);
                    table->Open();
                    Refill();
                    v.Show();
                    // The pending edit is of record 5, and an insert starts at its position.
                    ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(5), {}));
                    if (inserting) {
                        table->Insert();
                        table->FieldByName(QStringLiteral("Code"))->SetAsInteger(50);
                        table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("n50"));
                    } else {
                        table->Edit();
                    }
                    // The pending record gets a Sum of 100 before the sharing table makes its
                    // change, so both are in flight at once.
                    table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(100.0);
                    c.Change();
                    PumpDBGrid();
                    grid->Widget()->repaint();
                    // The expected records start from the sharing table, which does not show the
                    // pending record.
                    QStringList want = Records(sharing);
                    // Only an edit posted after its record is gone is refused. A posted insert
                    // adds code 50 whatever happened to record 5.
                    const bool refused = post && !inserting && c.TakesRecord5;
                    if (post && inserting)
                        want << QStringLiteral("50:n50:100");
                    else if (post && !refused)
                        // the record as edited, the values the user saw in it
                        want.replace(want.indexOf(QRegularExpression(QStringLiteral("^5:.*"))), QStringLiteral("5:n5:100"));
                    // The refused post must throw "Record not found", leave the table in edit and
                    // leave the shared records untouched. Only then is the pending record
                    // cancelled.
                    if (refused) {
                        try {
                            table->Post();
                            ADD_FAILURE() << "a post of a deleted record went through";
                        } catch (const EDatabaseError& e) {
                            EXPECT_EQ(e.Message(), QStringLiteral("Record not found"));
                        }
                        EXPECT_EQ(table->State(), dsEdit);
                        EXPECT_EQ(Records(sharing).join(u' '), want.join(u' '));
                        table->Cancel();
                    } else if (post) {
                        table->Post();
                    } else {
                        table->Cancel();
                    }
                    PumpDBGrid();
                    EXPECT_EQ(table->State(), dsBrowse);
                    // A posted insert was added at the end of the expected list, so the list is
                    // sorted again to match Records.
                    std::sort(want.begin(), want.end(), [](const QString& a, const QString& b) {
                        return a.section(u':', 0, 0).toInt() < b.section(u':', 0, 0).toInt();
                    });
                    EXPECT_EQ(Records().join(u' '), want.join(u' '));
                    // A post leaves its own record current, and a cancel leaves record 5 current
                    // while it exists. Where record 5 is gone, the current record is not checked.
                    if (post && !refused)
                        EXPECT_EQ(CurrentCode(), inserting ? QStringLiteral("50") : QStringLiteral("5"));
                    else if (!c.TakesRecord5)
                        EXPECT_EQ(CurrentCode(), QStringLiteral("5"));
                    CheckGrid();
                }
}

}  // namespace

namespace {

// A record taken into edit with nothing typed yet reads through to the stored record; deleted
// through the sharing table, its fields still show what it held, emptied away nothing, until the
// refused post and the cancel.
TEST_F(PendingRecordOfSharedRecords, AnUntouchedEditedRecordGoneElsewhereStillShowsItsValues)
{
    const struct {
        const char* What;
        std::function<void()> Change;
        const char* Name;
    } changes[] = {
        {"deleted",
         [&] {
             ASSERT_TRUE(sharing->Locate(QStringLiteral("Code"), Variant(5), {}));
             sharing->Delete();
         },
         "n5"},
        {"emptied", [&] { sharing->EmptyTable(); }, ""},
    };
    // Each case refills the shared records, which puts back record 5 that the case before it
    // removed.
    for (const auto& c : changes) {
        SCOPED_TRACE(c.What);
        Refill();
        ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(5), {}));
        table->Edit();
        c.Change();
        PumpDBGrid();
        // The pending record keeps "n5" after the delete but reads empty after the table is
        // emptied.
        EXPECT_EQ(table->FieldByName(QStringLiteral("Name"))->AsString(), QString::fromLatin1(c.Name));
        // The post is refused in both cases, because record 5 is gone. The cancel then returns the
        // table to browse before the grid is checked.
        EXPECT_THROW(table->Post(), EDatabaseError);
        table->Cancel();
        CheckGrid();
    }
}

}  // namespace
