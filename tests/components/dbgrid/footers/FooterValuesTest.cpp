// Footer cell texts from the grid's sum list, the default footer drawing, the sum list in a
// stored form, and the availability of the clipboard and delete operations.
#include "platform/rtl/Filer.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Clipbrd.h"
#include "support/DBGridFixtures.h"
#include "support/DataSetJob.h"
#include "support/GroupedGrid.h"
#include "support/QStringPrint.h"
#include "support/TypedTables.h"

#include <QTemporaryDir>
#include <thread>

using namespace testsupport;

namespace {

// Columns Code, Name and Sum with the grid's sum list on.
template <class Regime>
class FooterTexts : public Regime {
public:
    // Set by SetUp to the first, second and third columns, so Items(0), Items(1) and Items(2) are
    // code, name and sum. The index mapping in EachKindOfFooterShowsItsText depends on that order.
    TColumnEh* code = nullptr;
    TColumnEh* name = nullptr;
    TColumnEh* sum = nullptr;

    // Clears whatever columns the regime made before adding its three, so these footers are the
    // only ones the sum list tracks. The footer row count is set before the sum list is switched
    // on.
    void SetUp() override
    {
        Regime::SetUp();
        this->grid->Columns()->Clear();
        code = AddColumn(QStringLiteral("Code"));
        name = AddColumn(QStringLiteral("Name"));
        sum = AddColumn(QStringLiteral("Sum"));
        this->grid->SetFooterRowCount(1);
        this->grid->SumList()->SetActive(true);
    }
    // Appends at the end of the grid's columns. A Kind column added later by the grouping tests
    // therefore becomes the fourth column, after Code, Name and Sum.
    TColumnEh* AddColumn(const QString& Field)
    {
        TColumnEh* c = this->grid->Columns()->Add();
        c->SetFieldName(Field);
        return c;
    }
    // The text starts as a non-empty marker. An expected empty result then shows that
    // GetFooterValue wrote an empty string, not that it left the text untouched. Row 0 is the
    // first footer row.
    QString Text(TColumnEh* Column, int Row = 0)
    {
        QString text = QStringLiteral("junk");
        this->grid->GetFooterValue(Row, Column, text);
        return text;
    }
    // Writes all three footer properties on every call. An empty Format or Field therefore clears
    // what an earlier call left on the same column, which the case loop relies on because it
    // reuses the columns.
    void SetFooter(TColumnEh* Column, TFooterValueType Type, const QString& Format = QString(),
                   const QString& Field = QString())
    {
        Column->Footer()->SetValueType(Type);
        Column->Footer()->SetDisplayFormat(Format);
        Column->Footer()->SetFieldName(Field);
    }
};

using Regimes = ::testing::Types<DBGridOverMemTable, DBGridOverAdoQuery>;
// Each typed test runs once per regime, over the memory table and over the ADO query, with the
// same expected texts.
TYPED_TEST_SUITE(FooterTexts, Regimes);

// The expected texts imply Sum values totalling 30,5, with one null among three records: the
// average 15,25 is 30,5 divided by 2, not 3. Code totals 6. A footer's own field name overrides
// the column's, so a sum footer on the Sum column naming Code shows 6. A sum over the string field
// Name shows 0. A field-value footer with no field, and fvtNon, show an empty text.
TYPED_TEST(FooterTexts, EachKindOfFooterShowsItsText)
{
    struct Case {
        const char* Column;
        TFooterValueType Type;
        const char* Format;
        const char* Field;
        const char* Expected;
    } cases[] = {
        {"Sum", fvtSum, "", "", "30,5"},
        {"Sum", fvtSum, "#,##0.00", "", "30,50"},
        {"Sum", fvtAvg, "", "", "15,25"},
        {"Code", fvtSum, "", "", "6"},
        {"Code", fvtSum, "0.00", "", "6,00"},
        {"Sum", fvtSum, "", "Code", "6"},
        {"Name", fvtSum, "", "", "0"},
        {"Name", fvtCount, "", "", "3"},
        {"Name", fvtCount, "0 \"шт.\"", "", "3 шт."},
        {"Name", fvtFieldValue, "", "Name", "Альфа"},
        {"Name", fvtFieldValue, "", "", ""},
        {"Code", fvtNon, "", "", ""},
    };
    for (const Case& c : cases) {
        // Maps the case's column name to its position: Sum to 2, Name to 1, anything else (Code)
        // to 0.
        TColumnEh* column = this->grid->Columns()->Items(c.Column == QStringLiteral("Sum")    ? 2
                                                         : c.Column == QStringLiteral("Name") ? 1
                                                                                              : 0);
        // The format and field come from UTF-8 literals because the count format carries a
        // Cyrillic suffix in quotes.
        this->SetFooter(column, c.Type, QString::fromUtf8(c.Format), QString::fromUtf8(c.Field));
        // The message names the column, footer kind and format, so a failing row of the table can
        // be told apart from the others.
        EXPECT_EQ(this->Text(column), QString::fromUtf8(c.Expected))
            << c.Column << " " << GetEnumName(c.Type).toStdString() << " " << c.Format;
    }
}

TYPED_TEST(FooterTexts, TotalsFollowEditsAndTheCurrentRecord)
{
    // A sum footer on Sum, plus a field-value footer on Name that shows the current record's Name.
    this->SetFooter(this->sum, fvtSum);
    this->SetFooter(this->name, fvtFieldValue, QString(), QStringLiteral("Name"));
    TDataSet* ds = this->DataSet();
    ds->Edit();
    // Nulling the current record's Sum takes 30,5 down to 20. So the record the dataset rests on
    // held 10,5, and a null is left out of the sum, not counted as zero.
    ds->FieldByName(QStringLiteral("Sum"))->SetValue(Variant::Null());
    ds->Post();
    EXPECT_EQ(this->Text(this->sum), QStringLiteral("20"));
    ds->Next();
    // After Next, the field-value footer shows the second record's Name, so it follows the cursor
    // rather than keeping the first value.
    EXPECT_EQ(this->Text(this->name), QStringLiteral("Бета"));
}

TYPED_TEST(FooterTexts, AStaticTextShowsExactlyItsValue)
{
    // A static text is shown as it was set: leading and trailing spaces and the number-like
    // content are neither trimmed nor reformatted.
    this->SetFooter(this->sum, fvtStaticText);
    this->sum->Footer()->SetValue(QStringLiteral(" 1 234,50 "));
    EXPECT_EQ(this->Text(this->sum), QStringLiteral(" 1 234,50 "));
}

TYPED_TEST(FooterTexts, AnInactiveSumListOrNoDatasetShowsZero)
{
    this->SetFooter(this->sum, fvtSum);
    this->SetFooter(this->name, fvtCount);
    // With the sum list inactive, both a sum and a count footer report "0", not an empty text.
    this->grid->SumList()->SetActive(false);
    EXPECT_EQ(this->Text(this->sum), QStringLiteral("0"));
    EXPECT_EQ(this->Text(this->name), QStringLiteral("0"));
    this->grid->SumList()->SetActive(true);
    // With the sum list active but no data source, both footers again show "0".
    this->grid->SetDataSource(nullptr);
    EXPECT_EQ(this->Text(this->sum), QStringLiteral("0"));
    EXPECT_EQ(this->Text(this->name), QStringLiteral("0"));
    // Once the grid is detached, the dataset's AfterPost must be unassigned, so no handler is left
    // behind on it.
    EXPECT_FALSE(this->DataSet()->AfterPost.Assigned());
}

// Further footer rows take their own footers; the rest fall back to the column's footer.
TYPED_TEST(FooterTexts, EachFooterRowUsesItsOwnFooter)
{
    // The two footer rows are read at indexes 0 and 1, and row 2 is read as well to show the
    // fallback.
    this->grid->SetFooterRowCount(2);
    this->SetFooter(this->sum, fvtStaticText);
    this->sum->Footer()->SetValue(QStringLiteral("Итого"));
    // The first footer added to Footers answers row 0 and the second answers row 1, whatever order
    // their value types are set in. Row 2, past the Footers collection, falls back to Footer() and
    // its static text.
    TColumnFooterEh* second = this->sum->Footers()->Add();
    this->sum->Footers()->Add()->SetValueType(fvtAvg);
    second->SetValueType(fvtSum);
    // Row 0 is the sum footer: 30,5.
    EXPECT_EQ(this->Text(this->sum, 0), QStringLiteral("30,5"));
    // Row 1 is the average footer: 30,5 over the two non-null values gives 15,25.
    EXPECT_EQ(this->Text(this->sum, 1), QStringLiteral("15,25"));
    EXPECT_EQ(this->Text(this->sum, 2), QStringLiteral("Итого"));
}

// ---------------------------------------------------------------- number formats by field type

class FooterNumberFormats : public DBGridOnForm {
public:
    // The memory table made in SetUp, and the grid columns bound to its Amount and Pieces fields.
    TMemTableEh* table = nullptr;
    TColumnEh* amount = nullptr;
    TColumnEh* count = nullptr;

    // Two rows: Amount 1000,25 + 234,25 = 1234,5, and Pieces 1 + 2 = 3, whose average is 1,5.
    void SetUp() override
    {
        DBGridOnForm::SetUp();
        table = Create<TMemTableEh>(form.get());
        // Amount is a BCD field with a size of 2, so it can carry its own display format.
        table->FieldDefs()->Add(QStringLiteral("Amount"), ftBCD, 2);
        table->FieldDefs()->Add(QStringLiteral("Pieces"), ftInteger);
        table->CreateDataSet();
        for (auto [a, p] : {std::pair{1000.25, 1}, {234.25, 2}}) {
            table->Append();
            table->FieldByName(QStringLiteral("Amount"))->SetAsFloat(a);
            table->FieldByName(QStringLiteral("Pieces"))->SetAsInteger(p);
            table->Post();
        }
        Bind(table);
        grid->Columns()->Clear();
        amount = grid->Columns()->Add();
        amount->SetFieldName(QStringLiteral("Amount"));
        count = grid->Columns()->Add();
        count->SetFieldName(QStringLiteral("Pieces"));
        grid->SumList()->SetActive(true);
    }
    QString Text(TColumnEh* Column)
    {
        QString text;
        grid->GetFooterValue(0, Column, text);
        return text;
    }
};

TEST_F(FooterNumberFormats, AmountsUseTheFieldsFormatsAndIntegersAreTruncated)
{
    amount->Footer()->SetValueType(fvtSum);
    // Without any display format the sum drops its trailing zero: 1234,50 shows as 1234,5.
    EXPECT_EQ(Text(amount), QStringLiteral("1234,5"));
    // The field's own display format is used when the footer has none: "0.000" gives 1234,500.
    static_cast<TBCDField*>(table->FieldByName(QStringLiteral("Amount")))->SetDisplayFormat(QStringLiteral("0.000"));
    EXPECT_EQ(Text(amount), QStringLiteral("1234,500"));
    // A footer display format overrides the field's. "0" rounds 1234,5 up to 1235.
    amount->Footer()->SetDisplayFormat(QStringLiteral("0"));
    EXPECT_EQ(Text(amount), QStringLiteral("1235"));

    // An average of 1 and 2 on an integer field shows its whole part.
    count->Footer()->SetValueType(fvtAvg);
    // The average 1,5 on an integer field shows as 1, so the whole part is kept rather than
    // rounded.
    EXPECT_EQ(Text(count), QStringLiteral("1"));
    count->Footer()->SetDisplayFormat(QStringLiteral("0.00"));
    // With an explicit "0.00" format on the footer, the same average shows its fraction: 1,50.
    EXPECT_EQ(Text(count), QStringLiteral("1,50"));
}

// The table sums every type of number it holds: large integers, extended and byte values too,
// when it recalculates the totals (here for a filter) as when the edits add them up.
TEST_F(FooterNumberFormats, EveryNumberTypeIsSummedWhenTheTableRecalculates)
{
    // Three rows of large-integer, extended and byte values. The 4000000000 on its own is beyond a
    // 32-bit integer.
    auto* typed = MakeTypedTable(form.get(), {{"Large", ftLargeint}, {"Ext", ftExtended}, {"Byte", ftByte}},
                                 {{Variant(int64_t(1000000000)), Variant(0.1), Variant(1)},
                                  {Variant(int64_t(2000000000)), Variant(0.2), Variant(2)},
                                  {Variant(int64_t(4000000000)), Variant(0.4), Variant(4)}});
    Bind(typed);
    grid->Columns()->Clear();
    // Each column gets a sum footer formatted "0.00", so every type is printed with two decimals.
    for (const char* f : {"Large", "Ext", "Byte"}) {
        TColumnEh* c = grid->Columns()->Add();
        c->SetFieldName(QString::fromLatin1(f));
        c->Footer()->SetValueType(fvtSum);
        c->Footer()->SetDisplayFormat(QStringLiteral("0.00"));
    }
    grid->SumList()->SetActive(true);
    // Collects the three footer texts in column order: Large, Ext, Byte.
    auto texts = [&] {
        QStringList out;
        for (int i = 0; i < 3; ++i) {
            QString text;
            grid->GetFooterValue(0, grid->Columns()->Items(i), text);
            out << text;
        }
        return out;
    };
    // "Byte < 4" keeps the first two rows, which forces a recalculation over the rows shown.
    // Large: 1000000000 + 2000000000 = 3000000000, again past a 32-bit integer. Ext: 0,1 + 0,2 =
    // 0,30. Byte: 1 + 2 = 3,00.
    typed->SetFilter(QStringLiteral("Byte < 4"));
    typed->SetFiltered(true);
    EXPECT_EQ(texts(), QStringList({"3000000000,00", "0,30", "3,00"}));
}

// ---------------------------------------------------------------- drawing and repaints

class FooterDrawing : public FooterTexts<DBGridOverMemTable> {};

TEST_F(FooterDrawing, FooterCellsPaintTheSumListsTotalsAndTheDefaultDrawingServesHandlers)
{
    // Only the Sum column's footer is checked in both handlers, so events for the other columns
    // are ignored.
    SetFooter(sum, fvtSum);
    QStringList painted;
    grid->OnGetFooterParams = [&](TObject*, int, int, TColumnEh* Column, TFont*, TColor&, TAlignment&,
                                  TGridDrawState, QString& Text) {
        if (Column == sum)
            painted << Text;
    };
    int redrawn = 0;
    // The draw handler counts its calls for the Sum column and hands the drawing back to
    // DefaultDrawFooterCell, which must still fetch the total.
    grid->OnDrawFooterCell = [&](TObject*, int DataCol, int Row, TColumnEh* Column, const TRect& Rect,
                                 TGridDrawState State) {
        if (Column != sum)
            return;
        ++redrawn;
        grid->DefaultDrawFooterCell(Rect, DataCol, Row, Column, State);
    };
    // Invalidate before Repaint, so the whole grid, footer included, is painted now.
    grid->Invalidate();
    grid->Repaint();
    // At least one Sum footer cell must have been painted.
    ASSERT_GE(painted.size(), 2);
    // Each call of the draw handler is expected to come with two params events for the same cell.
    EXPECT_EQ(redrawn * 2, painted.size());
    EXPECT_TRUE(painted.contains(QStringLiteral("30,5")));
    // Every text the params event received is the total 30,5, with no other value in between.
    EXPECT_EQ(painted.count(QStringLiteral("30,5")), painted.size());

    // A post changes the total and the next paint shows it.
    painted.clear();
    // Setting the current record's Sum from 10,5 to 1,5 makes 30,5 − 10,5 + 1,5 = 21,5.
    table->Edit();
    table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(1.5);
    table->Post();
    grid->Repaint();
    EXPECT_TRUE(painted.contains(QStringLiteral("21,5")));
}

// Models a background job. The UI thread disables the table's controls, the job posts a row, and
// the footers must catch up only once the controls are enabled again.
TEST_F(FooterDrawing, RowsAJobAddsCountOnceTheTableIsHandedBack)
{
    SetFooter(sum, fvtSum);
    SetFooter(name, fvtCount);
    // The UI thread hands the table over, as a job's synchronised call does.
    table->DisableControls();
    // The job adds row 4 with Sum 4,5. join() makes sure the row is posted before anything is
    // checked.
    std::thread job([this] {
        AddDBGridRow(table, 4, QStringLiteral("Дельта"), Variant(4.5), QStringLiteral("B"));
    });
    job.join();
    // While the job owns the table the footers keep what they showed.
    EXPECT_EQ(Text(sum), QStringLiteral("30,5"));
    // Enabling the controls hands the table back: 30,5 + 4,5 = 35, and the count of Name rises
    // from 3 to 4.
    table->EnableControls();
    EXPECT_EQ(Text(sum), QStringLiteral("35"));
    EXPECT_EQ(Text(name), QStringLiteral("4"));
}

TEST_F(FooterDrawing, TheGridsRecalculationEventsComeWithTheSumList)
{
    SetFooter(sum, fvtSum);
    std::vector<TObject*> senders;
    // Both grid events record their sender. The recalculation event is expected first and the
    // after-recalculation event second.
    grid->OnSumListRecalcAll = [&](TObject* Sender) { senders.push_back(Sender); };
    grid->OnSumListAfterRecalcAll = [&](TObject* Sender) { senders.push_back(Sender); };
    // A direct RecalcAll call fires each event once, and the sender of both is the sum list, not
    // the grid.
    grid->SumList()->RecalcAll();
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_EQ(senders[0], grid->SumList());
    EXPECT_EQ(senders[1], grid->SumList());
}

// ---------------------------------------------------------------- the rows shown

// Six rows, of which 1, 3 and 5 are of kind A and named "Кит": 31,5 over all six, 13,5 over
// those three. A sum footer on Sum, a count footer on Name.
class FooterTotalsOfRowsShown : public FooterTexts<DBGridOverMemTable> {
public:
    // Every test of this fixture starts on the six rows, with a sum footer on Sum and a count
    // footer on Name.
    void SetUp() override
    {
        FooterTexts<DBGridOverMemTable>::SetUp();
        SetFooter(sum, fvtSum);
        SetFooter(name, fvtCount);
        Refill();
    }
    // The six rows afresh, no filter of any kind on.
    void Refill()
    {
        // Every kind of filter is undone first: search panel, filter event, filter text, status
        // filter and cached updates. A filter left by an earlier case therefore cannot hide any of
        // the new rows.
        grid->SearchPanelCancelFilter();
        table->SetOnFilterRecord(nullptr);
        table->SetFiltered(false);
        table->SetFilter(QString());
        // The status filter is widened to unmodified, modified and inserted records, so records
        // changed by an earlier case stay visible.
        table->SetStatusFilter(TUpdateStatusSet{usUnmodified, usModified, usInserted});
        table->SetCachedUpdates(false);
        // Empties the table before adding, so repeated calls don't accumulate rows.
        table->EmptyTable();
        const struct {
            const char* Name;
            Variant Sum;
        } rows[] = {{"Кит-1", Variant(10.5)}, {"Бор", Variant(20.0)},  {"Кит-3", Variant::Null()},
                    {"Лес", Variant(1.0)},    {"Кит-5", Variant(3.0)}, {"Дуб", Variant(-3.0)}};
        for (int i = 0; i < 6; ++i)
            AddDBGridRow(table, i + 1, QString::fromUtf8(rows[i].Name), rows[i].Sum, QString::fromLatin1(i % 2 ? "B" : "A"));
        table->First();
    }
    // The Sum total, then the Name count.
    QStringList Footers() { return {Text(sum), Text(name)}; }
    // Every row of From appended to To, To's controls disabled meanwhile.
    static void AddRowsOf(TDataSet* From, TDataSet* To)
    {
        To->DisableControls();
        auto enable = Finally([To] { To->EnableControls(); });
        for (From->First(); !From->Eof(); From->Next())
            AddDBGridRow(To, From->FieldByName(QStringLiteral("Code"))->AsInteger(),
                         From->FieldByName(QStringLiteral("Name"))->AsString(),
                         From->FieldByName(QStringLiteral("Sum"))->Value(),
                         From->FieldByName(QStringLiteral("Kind"))->AsString());
    }
    // The search text «кит» over the rows of the grouped grid: rows 1, 3 and 5 alone, their
    // totals, and their one group (kind A).
    void ExpectTheKitRowsAlone()
    {
        // Reads the dataset currently bound to the grid's source, which can be the copy rather
        // than the table.
        TDataSet* shown = src->DataSet();
        EXPECT_EQ(grid->SearchPanel()->SearchingText(), QStringLiteral("кит"));
        EXPECT_NE(grid->SearchFilterObj(), nullptr);
        QList<int> codes;
        // The walk runs with controls disabled so the grid doesn't follow each step, and it
        // returns to the first row before enabling them.
        shown->DisableControls();
        for (shown->First(); !shown->Eof(); shown->Next())
            codes << shown->FieldByName(QStringLiteral("Code"))->AsInteger();
        shown->First();
        shown->EnableControls();
        EXPECT_EQ(codes, (QList<int>{1, 3, 5}));
        EXPECT_EQ(Footers(), (QStringList{QStringLiteral("13,5"), QStringLiteral("3")}));
        // The grouping tree should hold one top node. Kind B has no visible row, so its group must
        // be dropped rather than kept empty.
        TGroupDataTreeNodeEh* root = grid->DataGrouping()->GroupDataTree()->Root();
        EXPECT_EQ(root->Count(), 1) << "the group of kind B holds no row";
        if (root->Count() > 0) {
            EXPECT_EQ(root->GetDataItem(0)->DisplayValue(), QStringLiteral("A"));
            EXPECT_EQ(root->GetDataItem(0)->Count(), 3);
        }
    }
    // Locates the record by Code and posts a new Name. A failed Locate ends only this helper,
    // through ASSERT_TRUE.
    void SetName(int Code, const QString& Value)
    {
        ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(Code), {}));
        table->Edit();
        table->FieldByName(QStringLiteral("Name"))->SetAsString(Value);
        table->Post();
    }
};

// However the table comes to show rows 1, 3 and 5, the footers total them, without a scroll.
TEST_F(FooterTotalsOfRowsShown, EveryWayOfShowingSomeRowsTotalsThoseRows)
{
    // Each case shows the three odd-coded rows a different way. Refill runs before each case, so
    // no case sees another's filter.
    const struct {
        const char* What;
        std::function<void()> Show;
    } cases[] = {
        {"a filter text set while filtered",
         [&] {
             // The filter text is changed while filtering is already on. That change alone must
             // bring the totals to the kind-A rows.
             table->SetFilter(QStringLiteral("Code > 0"));
             table->SetFiltered(true);
             table->SetFilter(QStringLiteral("Kind = 'A'"));
         }},
        {"a filter event",
         [&] {
             // Filtering is switched on before the event is assigned, so assigning the event has
             // to refilter.
             table->SetFiltered(true);
             table->SetOnFilterRecord([](TDataSet* DS, bool& Accept) {
                 // Odd codes 1, 3 and 5 are accepted.
                 Accept = DS->FieldByName(QStringLiteral("Code"))->AsInteger() % 2 == 1;
             });
         }},
        {"the search panel's filter", [&] { grid->SearchPanelApplyFilter(QStringLiteral("кит")); }},
        {"the status filter",
         [&] {
             // With cached updates on, posting a name marks the record modified. That holds even
             // though each name is set to the value it already holds.
             table->SetCachedUpdates(true);
             for (int code : {1, 3, 5})
                 SetName(code, QStringLiteral("Кит-%1").arg(code));
             // Only modified records remain, which are codes 1, 3 and 5.
             table->SetStatusFilter(TUpdateStatusSet{usModified});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Refill();
        // Checks the full totals first, so a case can't pass on totals left over from the previous
        // one.
        EXPECT_EQ(Footers(), (QStringList{QStringLiteral("31,5"), QStringLiteral("6")}));
        c.Show();
        // Exactly three records are visible before the totals are compared.
        EXPECT_EQ(table->RecordCount(), 3);
        EXPECT_EQ(Footers(), (QStringList{QStringLiteral("13,5"), QStringLiteral("3")}));
    }
}

// A record posted so that a filter hides it leaves the totals, and the record the cursor then
// rests on stays counted once; one inserted hidden never enters them.
TEST_F(FooterTotalsOfRowsShown, ARecordAFilterHidesAtItsPostLeavesTheTotals)
{
    // Each case applies a filter that keeps codes 1, 3 and 5, then posts a change that hides code
    // 1.
    const struct {
        const char* What;
        std::function<void()> Filter;
        std::function<void()> Hide;
    } cases[] = {
        {"the table's filter, the kind changed",
         [&] {
             table->SetFilter(QStringLiteral("Kind = 'A'"));
             table->SetFiltered(true);
         },
         [&] {
             // The record is located while the filter already shows it.
             ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(1), {}));
             table->Edit();
             // Kind B no longer passes "Kind = 'A'", so the post hides the record.
             table->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("B"));
             table->Post();
         }},
        {"the search panel's filter, the name changed", [&] { grid->SearchPanelApplyFilter(QStringLiteral("кит")); },
         [&] { SetName(1, QStringLiteral("Бор")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Refill();
        c.Filter();
        c.Hide();
        // Codes 3 and 5 remain: Sum null + 3 = 3, and a Name count of 2.
        EXPECT_EQ(table->RecordCount(), 2);
        EXPECT_EQ(Footers(), (QStringList{QStringLiteral("3"), QStringLiteral("2")}));
        // Row 7 is kind B and named "Ель", which neither filter passes. The 100 must not enter the
        // total and the count must stay 2.
        AddDBGridRow(table, 7, QStringLiteral("Ель"), Variant(100.0), QStringLiteral("B"));
        EXPECT_EQ(table->RecordCount(), 2);
        EXPECT_EQ(Footers(), (QStringList{QStringLiteral("3"), QStringLiteral("2")}));
    }
}

// The search panel's text and the rows shown agree however the rows come to be read again: the
// rows 1, 3 and 5 holding «кит», their totals and their one group (kind A).
TEST_F(FooterTotalsOfRowsShown, TheSearchPanelsFilterStaysOnTheRowsReadAgain)
{
    // Groups the rows by a new fourth column, Kind. The group tree is then checked by
    // ExpectTheKitRowsAlone.
    GroupRowsBy(grid, AddColumn(QStringLiteral("Kind")));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rows.dat"));
    // A second table that each case refills with the six rows, used as a source to reload from and
    // as an alternative dataset for the grid.
    TMemTableEh* copy = MakeDBGridTable(form.get());
    // A master table holding the kinds A and B, for the master-detail case. Its cursor starts on
    // A.
    auto* master = Create<TMemTableEh>(form.get());
    master->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 5);
    master->CreateDataSet();
    master->AppendRecord({Variant(QStringLiteral("A"))});
    master->AppendRecord({Variant(QStringLiteral("B"))});
    master->First();
    auto* masterSource = Create<TDataSource>(form.get());
    masterSource->SetDataSet(master);
    // Before runs ahead of applying the search text, and Route reloads or reopens the rows
    // afterwards.
    const struct {
        const char* What;
        std::function<void()> Before;   // before the text is applied
        std::function<void()> Route;
    } cases[] = {
        {"filtering off and on", nullptr,
         [&] {
             table->SetFiltered(true);
             table->SetFiltered(false);
         }},
        {"a record appended", nullptr, [&] { AddDBGridRow(table, 7, QStringLiteral("Ель"), Variant(100.0), QStringLiteral("B")); }},
        {"LoadFromDataSet", nullptr, [&] { table->LoadFromDataSet(copy, -1, lmCopy, false); }},
        {"the master moved away and back",
         [&] {
             // Links Kind to the master's Kind. With the master on A, the table shows only kind-A
             // rows, which are the same 1, 3 and 5.
             table->SetMasterSource(masterSource);
             table->SetMasterFields(QStringLiteral("Kind"));
             table->SetDetailFields(QStringLiteral("Kind"));
         },
         [&] {
             // Moving the master to B and back to A reads the detail rows twice. The search filter
             // must survive both reads.
             master->Next();
             master->First();
         }},
        {"emptied and filled again", nullptr,
         [&] {
             // Emptying and refilling through AddRowsOf appends with the controls disabled.
             table->EmptyTable();
             AddRowsOf(copy, table);
         }},
        {"closed and opened", nullptr,
         [&] {
             table->Close();
             table->Open();
         }},
        {"LoadFromFile", [&] { table->SaveToFile(file); }, [&] { table->LoadFromFile(file); }},
        {"another table of the rows bound", nullptr, [&] { src->SetDataSet(copy); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Rebinds the table and drops the master link first, because the previous case may have
        // left either one changed.
        src->SetDataSet(table);
        table->SetMasterSource(nullptr);
        Refill();
        // The copy is refilled from the freshly refilled table so each case starts from the same
        // six rows.
        copy->EmptyTable();
        copy->LoadFromDataSet(table, -1, lmCopy, false);
        if (c.Before)
            c.Before();
        grid->SearchPanel()->SetSearchingText(QStringLiteral("кит"));
        grid->SearchPanel()->ApplySearchFilter();
        // ASSERT: if the text was not applied, the route being checked can't be judged, so the
        // case stops.
        ASSERT_EQ(Footers(), (QStringList{QStringLiteral("13,5"), QStringLiteral("3")}));
        c.Route();
        // Lets the grid process anything pending from the route before the rows are checked.
        PumpDBGrid();
        ExpectTheKitRowsAlone();
    }
    // The table is bound again and unlinked from the master after the loop, since the last cases
    // changed both.
    src->SetDataSet(table);
    table->SetMasterSource(nullptr);
}

// A job reads the rows again while the table's controls are disabled, with «кит» applied in the
// search panel: the panel's filter, which reads the grid's columns, waits for the UI thread, and
// once the table is handed back the rows shown, their totals and their group follow the text.
TEST_F(FooterTotalsOfRowsShown, RowsAJobReadsAgainFollowTheTextOnceHandedBack)
{
    // Same grouping by Kind as the previous test, so the group tree is checked too.
    GroupRowsBy(grid, AddColumn(QStringLiteral("Kind")));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rows.dat"));
    TMemTableEh* copy = MakeDBGridTable(form.get());
    const struct {
        const char* What;
        std::function<void()> Job;
    } cases[] = {
        {"closed, opened and sorted",
         [&] {
             // Closing, reopening and sorting by Kind then Code inside the job. First leaves the
             // cursor on a kind-A row.
             table->Close();
             table->Open();
             table->SortByFields(QStringLiteral("Kind,Code"));
             table->First();
         }},
        {"a row added that does not hold the text",
         [&] { AddDBGridRow(table, 7, QStringLiteral("Ель"), Variant(100.0), QStringLiteral("B")); }},
        {"emptied and filled again",
         [&] {
             table->EmptyTable();
             AddRowsOf(copy, table);
         }},
        {"LoadFromDataSet", [&] { table->LoadFromDataSet(copy, -1, lmCopy, false); }},
        {"LoadFromFile", [&] { table->LoadFromFile(file); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The rows, the copy and the saved file are all rebuilt before each case, so every job
        // reads the same six rows.
        Refill();
        copy->EmptyTable();
        copy->LoadFromDataSet(table, -1, lmCopy, false);
        table->SaveToFile(file);
        grid->SearchPanel()->SetSearchingText(QStringLiteral("кит"));
        grid->SearchPanel()->ApplySearchFilter();
        ASSERT_EQ(Footers(), (QStringList{QStringLiteral("13,5"), QStringLiteral("3")}));
        // RunAsJob runs the case's work, and its returned QString must be empty.
        EXPECT_EQ(RunAsJob(table, c.Job), QString());
        ExpectTheKitRowsAlone();
    }
}

// A sum footer over a calculated field, Twice = Sum times two, which only a walk over the records
// can total: every way of leaving the current record out of the rows shown, or of emptying the
// table, totals the rows shown without an error.
class FooterOverCalculatedField : public DBGridOnForm {
public:
    TMemTableEh* table = nullptr;
    TColumnEh* twice = nullptr;

    // Builds a table with a calculated field whose totals can only come from a walk over the
    // records.
    void SetUp() override
    {
        DBGridOnForm::SetUp();
        table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        table->FieldDefs()->Add(QStringLiteral("Sum"), ftFloat);
        // Each defined field gets a field object on the table, and the calculated Twice is then
        // added beside them.
        for (int i = 0; i < table->FieldDefs()->Count(); ++i)
            table->FieldDefs()->Items(i)->CreateField(table);
        auto* calc = Create<TFloatField>(table);
        calc->SetFieldName(QStringLiteral("Twice"));
        calc->SetFieldKind(fkCalculated);
        calc->SetDataSet(table);
        // A null Sum gives a null Twice, so the sum list sees a null rather than zero.
        table->OnCalcFields = [](TDataSet* d) {
            TField* sum = d->FieldByName(QStringLiteral("Sum"));
            d->FieldByName(QStringLiteral("Twice"))->SetValue(sum->IsNull() ? Variant::Null() : Variant(sum->AsFloat() * 2));
        };
        table->CreateDataSet();
        const struct {
            const char* Name;
            double Sum;
        } rows[] = {{"Кит-1", 1.5}, {"Бор", 20}, {"Кит-3", 3}};
        for (int i = 0; i < 3; ++i)
            table->AppendRecord({Variant(i + 1), Variant(QString::fromUtf8(rows[i].Name)), Variant(rows[i].Sum)});
        Bind(table);
        grid->Columns()->Clear();
        for (const char* f : {"Code", "Name", "Twice"})
            grid->Columns()->Add()->SetFieldName(QString::fromLatin1(f));
        twice = grid->Columns()->Items(2);
        // Only the Twice column gets a footer: a sum.
        twice->Footer()->SetValueType(fvtSum);
        grid->SetFooterRowCount(1);
        grid->SumList()->SetActive(true);
    }
    QString Total()
    {
        QString text;
        grid->GetFooterValue(0, twice, text);
        return text;
    }
    // Lists the visible codes in order. Controls are disabled during the walk, and the Finally
    // guard enables them again. The cursor is left past the last row.
    QList<int> Codes()
    {
        QList<int> codes;
        table->DisableControls();
        auto enable = Finally([this] { table->EnableControls(); });
        for (table->First(); !table->Eof(); table->Next())
            codes << table->FieldByName(QStringLiteral("Code"))->AsInteger();
        return codes;
    }
};

TEST_F(FooterOverCalculatedField, RowsLeavingTheCurrentRecordOutOrNoneAtAllAreTotalled)
{
    // Every case starts from the full total 49.
    ASSERT_EQ(Total(), QStringLiteral("49"));
    const struct {
        const char* What;
        std::function<void()> Show;
        QList<int> Codes;
        const char* Total;
    } cases[] = {
        {"the table's filter",
         [&] {
             // Hides code 2, the record the cursor was placed on, so the filter removes the
             // current record.
             table->SetFilter(QStringLiteral("Code <> 2"));
             table->SetFiltered(true);
         },
         {1, 3}, "9"},
        {"the table's filter event",
         [&] {
             // The same exclusion of code 2, done by the filter event. Here the event is assigned
             // before filtering is switched on, the opposite order from the earlier test.
             table->SetOnFilterRecord([](TDataSet* DS, bool& Accept) {
                 Accept = DS->FieldByName(QStringLiteral("Code"))->AsInteger() != 2;
             });
             table->SetFiltered(true);
         },
         {1, 3}, "9"},
        {"the search panel's text", [&] { grid->SearchPanelApplyFilter(QStringLiteral("кит")); }, {1, 3}, "9"},
        {"the table emptied", [&] { table->EmptyTable(); }, {}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Puts the cursor on code 2 before each case, so every case has to leave the current
        // record out.
        ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(2), {}));
        EXPECT_NO_THROW(c.Show());
        EXPECT_EQ(Codes(), c.Codes);
        EXPECT_EQ(Total(), QString::fromLatin1(c.Total));
        // Undoes the search panel filter, the table filter and the filter event after each case,
        // so the next case starts from all three rows.
        grid->SearchPanelCancelFilter();
        table->SetFiltered(false);
        table->SetOnFilterRecord(nullptr);
    }
}

// The search text judged again when the column it is found in is hidden and shown: the totals
// follow the rows shown.
TEST_F(FooterOverCalculatedField, TheTotalsFollowTheSearchTextJudgedAgain)
{
    TColumnEh* name = grid->Columns()->Items(1);
    // Only the Name column holds the text, so rows 1 and 3 remain and total 3 + 6 = 9.
    grid->SearchPanelApplyFilter(QStringLiteral("кит"));
    ASSERT_EQ(Codes(), (QList<int>{1, 3}));
    ASSERT_EQ(Total(), QStringLiteral("9"));
    // With Name hidden, no visible column holds "кит". The search is judged again, no row passes,
    // and the total drops to 0.
    name->SetVisible(false);
    EXPECT_EQ(Codes(), QList<int>{});
    EXPECT_EQ(Total(), QStringLiteral("0"));
    // Showing Name again brings back rows 1 and 3 and their total of 9.
    name->SetVisible(true);
    EXPECT_EQ(Codes(), (QList<int>{1, 3}));
    EXPECT_EQ(Total(), QStringLiteral("9"));
}

// ---------------------------------------------------------------- two grids over one dataset

// Grids with a footer total of Sum over a dataset whose eight events the sum lists take over
// carry handlers of the application's own, which write down what they hear.
template <class Regime>
class TwoFooterGrids : public Regime {
public:
    // The names of the events in the order the application's handlers heard them. own keeps each
    // handler beside its event member, to compare after the grids are gone.
    QStringList heard;
    std::vector<std::pair<TDataSetNotifyEvent TDataSet::*, TDataSetNotifyEvent>> own;

    void SetUp() override
    {
        Regime::SetUp();
        // Eight dataset events, each given a handler that appends its short name to heard.
        const std::pair<TDataSetNotifyEvent TDataSet::*, const char*> events[] = {
            {&TDataSet::AfterEdit, "edit"},     {&TDataSet::AfterInsert, "insert"},
            {&TDataSet::AfterOpen, "open"},     {&TDataSet::AfterPost, "post"},
            {&TDataSet::AfterScroll, "scroll"}, {&TDataSet::BeforeDelete, "delete"},
            {&TDataSet::AfterClose, "close"},   {&TDataSet::AfterCancel, "cancel"},
        };
        for (auto [event, name] : events) {
            // The name is a pointer to a string literal, so capturing it by value stays valid.
            const TDataSetNotifyEvent handler = [this, name](TDataSet*) { heard << QString::fromLatin1(name); };
            // Assigns through the pointer to member, which sets this event on the regime's
            // dataset.
            this->DataSet()->*event = handler;
            own.emplace_back(event, handler);
        }
    }
    // Each grid is placed on the form with its own Sum column and an active sum list, over the
    // shared data source.
    TDBGridEh* MakeGrid()
    {
        auto* g = Create<TDBGridEh>(this->form.get());
        g->SetParent(this->form.get());
        g->SetBounds(5, 5, 280, 380);
        g->SetDataSource(this->src);
        g->Columns()->Clear();
        TColumnEh* c = g->Columns()->Add();
        c->SetFieldName(QStringLiteral("Sum"));
        c->Footer()->SetValueType(fvtSum);
        g->SetFooterRowCount(1);
        g->SumList()->SetActive(true);
        return g;
    }
    static QString Footer(TDBGridEh* Grid)
    {
        // Seeded with a marker so an untouched text shows up as "junk" instead of passing for an
        // empty one.
        QString text = QStringLiteral("junk");
        Grid->GetFooterValue(0, Grid->Columns()->Items(0), text);
        return text;
    }
    // Locates the record by Code and posts a new Sum. A failed Locate ends only this helper.
    void SetSum(int Code, double Value)
    {
        TDataSet* ds = this->DataSet();
        ASSERT_TRUE(ds->Locate(QStringLiteral("Code"), Variant(Code), {}));
        ds->Edit();
        ds->FieldByName(QStringLiteral("Sum"))->SetAsFloat(Value);
        ds->Post();
    }
};

TYPED_TEST_SUITE(TwoFooterGrids, Regimes);

// Either grid goes first, freed or with its sum list switched off: the other's footer stays right
// after every change, nothing calls a grid that is gone, and the application's handlers keep
// running and are the dataset's own again at the end.
TYPED_TEST(TwoFooterGrids, EitherGoesFirstAndTheOtherKeepsItsFooterRight)
{
    TDataSet* ds = this->DataSet();
    struct Case {
        int first;
        bool free;
    } cases[] = {{0, true}, {1, true}, {0, false}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.free ? "freed" : "switched off") + (c.first == 0 ? ", first first" : ", second first"));
        // Fresh grids per case. Both are built over the same dataset whose events the sum lists
        // hook.
        TDBGridEh* grids[2] = {this->MakeGrid(), this->MakeGrid()};
        auto release = [&](TDBGridEh* g) {
            if (c.free)
                delete g;
            else
                g->SumList()->SetActive(false);
        };
        // The grid released second, whose footer must stay right after the other goes.
        TDBGridEh* kept = grids[1 - c.first];
        EXPECT_EQ(this->Footer(grids[0]), QStringLiteral("30,5"));
        EXPECT_EQ(this->Footer(grids[1]), QStringLiteral("30,5"));
        // heard is cleared here, so the event counts checked at the end cover this case only.
        this->heard.clear();
        // Code 1 holds 10,5: 30,5 − 10,5 + 110,5 = 130,5 on both grids.
        this->SetSum(1, 110.5);
        EXPECT_EQ(this->Footer(grids[0]), QStringLiteral("130,5"));
        EXPECT_EQ(this->Footer(grids[1]), QStringLiteral("130,5"));

        release(grids[c.first]);
        if (!c.free) {
            // A grid whose sum list is switched off shows "0".
            EXPECT_EQ(this->Footer(grids[c.first]), QStringLiteral("0"));
        }
        EXPECT_EQ(this->Footer(kept), QStringLiteral("130,5"));
        // 130,5 − 110,5 + 210,5 = 230,5.
        this->SetSum(1, 210.5);
        EXPECT_EQ(this->Footer(kept), QStringLiteral("230,5"));
        // Appending row 4 with Sum 5 gives 235,5.
        AddDBGridRow(ds, 4, QStringLiteral("Дельта"), Variant(5.0), QStringLiteral("B"));
        EXPECT_EQ(this->Footer(kept), QStringLiteral("235,5"));
        // An edit that is cancelled changes nothing. Delete then removes the current record, row
        // 4, bringing the total back to 230,5.
        ds->Edit();
        ds->Cancel();
        ds->Delete();
        EXPECT_EQ(this->Footer(kept), QStringLiteral("230,5"));

        // Releases the second grid too. The edit, close and open after this run with no sum list
        // of these grids attached.
        release(kept);
        this->SetSum(1, 10.5);
        ds->Close();
        ds->Open();
        // After both grids are released, each event must again hold the handler the test assigned.
        for (const auto& [event, handler] : this->own)
            EXPECT_TRUE(ds->*event == handler);
        for (const char* name : {"edit", "insert", "open", "scroll", "delete", "close", "cancel"})
            EXPECT_TRUE(this->heard.contains(QString::fromLatin1(name))) << name;
        // Four posts: the three SetSum calls and the appended row.
        EXPECT_EQ(this->heard.count(QStringLiteral("post")), 4);
        // Four edits: the three SetSum calls and the cancelled Edit.
        EXPECT_EQ(this->heard.count(QStringLiteral("edit")), 4);
        // Switched-off grids are still alive, show "0", and are deleted here. In the freed cases
        // both were already deleted.
        if (!c.free) {
            EXPECT_EQ(this->Footer(grids[0]), QStringLiteral("0"));
            EXPECT_EQ(this->Footer(grids[1]), QStringLiteral("0"));
            delete grids[0];
            delete grids[1];
        }
    }
}

// A grid's sum list copied from another's takes its settings, and keeps its own dataset, the
// totals of its own footers and its events: both footers stay right and either grid can go.
TYPED_TEST(TwoFooterGrids, ASumListCopiedFromAnotherGridsKeepsItsOwnTotals)
{
    // Two grids over the same dataset.
    TDBGridEh* grids[2] = {this->MakeGrid(), this->MakeGrid()};
    // External recalculation is set on the source sum list only, so Assign can be seen carrying it
    // over.
    grids[1]->SumList()->SetExternalRecalc(true);
    grids[0]->SumList()->Assign(grids[1]->SumList());
    EXPECT_TRUE(grids[0]->SumList()->ExternalRecalc());
    // The copied sum list keeps the dataset it had, the shared one, rather than taking anything of
    // the other grid's.
    EXPECT_EQ(grids[0]->SumList()->DataSet(), this->DataSet());
    // External recalculation is switched off on both, so both sum lists total the edits
    // themselves.
    grids[1]->SumList()->SetExternalRecalc(false);
    grids[0]->SumList()->SetExternalRecalc(false);
    // 30,5 − 10,5 + 110,5 = 130,5 on each grid's own footer.
    this->SetSum(1, 110.5);
    EXPECT_EQ(this->Footer(grids[0]), QStringLiteral("130,5"));
    EXPECT_EQ(this->Footer(grids[1]), QStringLiteral("130,5"));
    // Deleting the grid the settings came from must not disturb the copy: 230,5 after the next
    // edit.
    delete grids[1];
    this->SetSum(1, 210.5);
    EXPECT_EQ(this->Footer(grids[0]), QStringLiteral("230,5"));
    delete grids[0];
}

// ---------------------------------------------------------------- a stored form

TEST(FooterSumListInAForm, ASumListSwitchedOnInAStoredFormStartsWhenLoadingEnds)
{
    // Registers the grid class so the reader can create the object named by type in the text.
    RegisterClasses<TDBGridEh>();
    auto form = CreateUnique<TForm>(nullptr);
    // The form's name must match the outer object in the text, so the reader fills this form.
    form->SetName(QStringLiteral("Form1"));
    auto* table = MakeDBGridTable(form.get(), QStringLiteral("Table"));
    AddDBGridRow(table, 1, QStringLiteral("Альфа"), Variant(10.5), QStringLiteral("A"));
    AddDBGridRow(table, 2, QStringLiteral("Бета"), Variant(20.0), QStringLiteral("B"));
    auto* src = Create<TDataSource>(form.get());
    // The text refers to the data source by the name "Source", which must be set on a component of
    // the form.
    src->SetName(QStringLiteral("Source"));
    src->SetDataSet(table);
    const QString text = QStringLiteral(
        "object Form1: TForm\n"
        "  object Grid: TDBGridEh\n"
        "    DataSource = Source\n"
        "    FooterRowCount = 1\n"
        "    SumList.Active = True\n"
        "    Columns = <\n"
        "      item\n"
        "        FieldName = 'Sum'\n"
        "        Footer.ValueType = fvtSum\n"
        "      end\n"
        "      item\n"
        "        FieldName = 'Name'\n"
        "        Footer.ValueType = fvtCount\n"
        "      end>\n"
        "  end\n"
        "end\n");
    // Reads the text into the existing form. The grid is created, and its sum list is activated
    // once loading has finished.
    ReadComponentRes(text.toUtf8(), form.get());
    auto* grid = dynamic_cast<TDBGridEh*>(form->FindComponent(QStringLiteral("Grid")));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->SumList()->Active());
    QString total, records;
    grid->GetFooterValue(0, grid->Columns()->Items(0), total);
    grid->GetFooterValue(0, grid->Columns()->Items(1), records);
    // The two rows give 10,5 + 20 = 30,5 and a count of 2.
    EXPECT_EQ(total, QStringLiteral("30,5"));
    EXPECT_EQ(records, QStringLiteral("2"));

    // The grid writes it back.
    EXPECT_TRUE(ComponentToText(form.get()).contains(QStringLiteral("SumList.Active = True")));
}

// ---------------------------------------------------------------- clipboard and delete operations

class FooterEditActions : public DBGridOverMemTable {};

TEST_F(FooterEditActions, NothingIsOfferedWithoutAnOpenDataset)
{
    // With the table closed, copy, paste, cut and select-all are all refused.
    table->Close();
    EXPECT_FALSE(grid->CheckCopyAction());
    EXPECT_FALSE(grid->CheckPasteAction());
    EXPECT_FALSE(grid->CheckCutAction());
    EXPECT_FALSE(grid->CheckSelectAllAction());
    // Reopening the table is enough to offer copy again.
    table->Open();
    EXPECT_TRUE(grid->CheckCopyAction());
}

TEST_F(FooterEditActions, PastingNeedsAWritableGridAndTextOnTheClipboard)
{
    // The update right plus text on the clipboard makes paste available.
    grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopUpdateEh});
    Clipboard()->SetAsText(QStringLiteral("4\tДельта"));
    EXPECT_TRUE(grid->CheckPasteAction());
    // A read-only grid refuses paste whatever its rights are.
    grid->SetReadOnly(true);
    EXPECT_FALSE(grid->CheckPasteAction());
    grid->SetReadOnly(false);
    // Without the update right, paste is refused on a browsed record.
    grid->SetAllowedOperations(TDBGridEhAllowedOperations{});
    EXPECT_FALSE(grid->CheckPasteAction());
    // An inserted record takes a paste without the update right.
    table->Insert();
    EXPECT_TRUE(grid->CheckPasteAction());
    table->Cancel();
    // Once the clipboard is empty, paste is refused even with the update right.
    Clipboard()->Clear();
    grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopUpdateEh});
    EXPECT_FALSE(grid->CheckPasteAction());
}

TEST_F(FooterEditActions, CuttingNeedsSomethingThatCanBeDeleted)
{
    grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopDeleteEh});
    // The delete right alone isn't enough while nothing is selected.
    EXPECT_FALSE(grid->CheckDeleteAction());   // nothing selected
    grid->Selection()->SelectAll();
    // SelectAll must produce an all-rows selection before delete and cut are checked.
    ASSERT_EQ(grid->Selection()->SelectionType(), gstAll);
    EXPECT_TRUE(grid->CheckDeleteAction());
    EXPECT_TRUE(grid->CheckCutAction());
    // Deleting whole records needs the delete right; the update right is for cell ranges.
    grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopUpdateEh});
    EXPECT_FALSE(grid->CheckCutAction());
    grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopDeleteEh});
    // Read-only refuses both delete and cut even with the delete right.
    grid->SetReadOnly(true);
    EXPECT_FALSE(grid->CheckDeleteAction());
    EXPECT_FALSE(grid->CheckCutAction());
}

TEST_F(FooterEditActions, SelectingAllNeedsRowsAndTheRightToSelectAll)
{
    // Select-all is allowed with the fixture's default selections and rows present.
    EXPECT_TRUE(grid->CheckSelectAllAction());
    // A set of allowed selections without gstAll refuses select-all.
    grid->SetAllowedSelections(TDBGridEhAllowedSelections{gstRecordBookmarks, gstRectangle});
    EXPECT_FALSE(grid->CheckSelectAllAction());
    grid->SetAllowedSelections(TDBGridEhAllowedSelections{gstAll});
    // With gstAll allowed, an empty table still refuses select-all.
    table->EmptyTable();
    EXPECT_FALSE(grid->CheckSelectAllAction());
}

}  // namespace

namespace {

// The ADO regime, with the grid in design mode for its single test.
class FooterInADesigner : public FooterTexts<DBGridOverAdoQuery> {};

TEST_F(FooterInADesigner, TotalsComeFromFullPassesAndTheDesignersDatasetKeepsItsEvents)
{
    // The sum list is switched off before the design state changes and on again only after the
    // footer is set.
    grid->SumList()->SetActive(false);
    grid->SetDesigning(true, false);
    SetFooter(sum, fvtSum);
    grid->SumList()->SetActive(true);
    // The total is still 30,5 in design mode.
    EXPECT_EQ(Text(sum), QStringLiteral("30,5"));
    // In design mode the sum list must leave the query's AfterPost and AfterScroll unassigned.
    EXPECT_FALSE(query->AfterPost.Assigned());
    EXPECT_FALSE(query->AfterScroll.Assigned());
    // The sum list is switched off before the grid leaves design mode, the reverse of the order
    // used to enter it.
    grid->SumList()->SetActive(false);
    grid->SetDesigning(false, false);
}

}  // namespace

namespace {

// A footer's total follows its column: to the column's new field, away with the column when the
// columns are cleared, and back on the columns made anew for a reopened table.
TEST_F(DBGridOverMemTable, FooterTotalsFollowTheirColumnsFieldAndGoWithTheColumn)
{
    // One Code column with a single footer row, so the sum list follows this footer alone.
    grid->Columns()->Clear();
    TColumnEh* c = grid->Columns()->Add();
    c->SetFieldName(QStringLiteral("Code"));
    grid->SetFooterRowCount(1);
    grid->SumList()->SetActive(true);
    c->Footer()->SetValueType(fvtSum);
    // Codes total 6.
    EXPECT_EQ(c->Footer()->SumValue().AsInteger(), 6);
    // Rebinding the column to Sum moves its footer's total to that field once the grid has
    // processed the change: 30,5.
    c->SetFieldName(QStringLiteral("Sum"));
    PumpDBGrid();
    EXPECT_DOUBLE_EQ(c->Footer()->SumValue().AsDouble(), 30.5);
    // A second footer added to the same column counts the three records.
    TColumnFooterEh* count = c->Footers()->Add();
    count->SetValueType(fvtCount);
    EXPECT_EQ(count->SumValue().AsInteger(), 3);

    // Clearing the columns removes their footers from the sum list's collection. The row added
    // next then updates nothing that is gone.
    grid->Columns()->Clear();
    EXPECT_EQ(grid->SumList()->SumCollection()->Count(), 0);
    AddDBGridRow(table, 9, QStringLiteral("Дельта"), Variant(1.0), QStringLiteral("B"));

    // Reopening the table lets the grid build its columns again, which the ASSERT checks before a
    // footer is set on the first one.
    table->Close();
    table->Open();
    PumpDBGrid();
    ASSERT_GT(grid->Columns()->Count(), 0);
    grid->Columns()->Items(0)->Footer()->SetValueType(fvtCount);
    AddDBGridRow(table, 10, QStringLiteral("Эпсилон"), Variant(2.0), QStringLiteral("B"));
    // Compared with RecordCount rather than a fixed number, since the appended rows 9 and 10 come
    // on top of the original ones.
    EXPECT_EQ(grid->Columns()->Items(0)->Footer()->SumValue().AsInteger(), table->RecordCount());
}

}  // namespace

namespace {

// Changes made in bulk with the controls disabled, or undone, leave every row counted once.
TEST_F(FooterTotalsOfRowsShown, BulkChangesAndUndoneOnesCountEveryRowOnce)
{
    // Each case starts from the six rows at 31,5 and 6, makes its change, and compares both
    // footers with its expected pair.
    const struct {
        const char* What;
        std::function<void()> Change;
        QStringList Expected;
    } cases[] = {
        {"delete under DisableControls",
         [&] {
             table->DisableControls();
             table->First();
             // Two deletes from the first row remove codes 1 and 2 (10,5 and 20): 31,5 − 30,5 = 1
             // over four rows.
             table->Delete();
             table->Delete();
             table->EnableControls();
         },
         {QStringLiteral("1"), QStringLiteral("4")}},
        {"edits under DisableControls",
         [&] {
             table->DisableControls();
             // Sets every Sum to 1 with the controls disabled: six rows give 6.
             for (table->First(); !table->Eof(); table->Next()) {
                 table->Edit();
                 table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(1.0);
                 table->Post();
             }
             table->EnableControls();
         },
         {QStringLiteral("6"), QStringLiteral("6")}},
        {"EmptyTable under DisableControls",
         [&] {
             table->DisableControls();
             table->EmptyTable();
             table->EnableControls();
         },
         {QStringLiteral("0"), QStringLiteral("0")}},
        {"EmptyTable then one row",
         [&] {
             table->EmptyTable();
             // One row with Sum 2 after the table is emptied: a total of 2 and a count of 1.
             AddDBGridRow(table, 9, QStringLiteral("X"), Variant(2.0), QStringLiteral("A"));
         },
         {QStringLiteral("2"), QStringLiteral("1")}},
        {"insert cancelled",
         [&] {
             table->Append();
             table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(100.0);
             // The cancelled append must not leave its 100 in the total.
             table->Cancel();
         },
         {QStringLiteral("31,5"), QStringLiteral("6")}},
        {"delete while filtered",
         [&] {
             table->SetFilter(QStringLiteral("Kind = 'A'"));
             table->SetFiltered(true);
             table->First();
             // Filtered to kind A (codes 1, 3, 5), the first row, code 1, is deleted. Codes 3 and
             // 5 remain: null + 3 = 3, with 2 rows.
             table->Delete();
         },
         {QStringLiteral("3"), QStringLiteral("2")}},
        {"refresh",
         [&] { table->Refresh(); },
         {QStringLiteral("31,5"), QStringLiteral("6")}},
        {"filtered, then unfiltered under DisableControls",
         [&] {
             // Filtering on and off within one disabled span must leave all six rows counted once.
             table->DisableControls();
             table->SetFilter(QStringLiteral("Kind = 'A'"));
             table->SetFiltered(true);
             table->SetFiltered(false);
             table->EnableControls();
         },
         {QStringLiteral("31,5"), QStringLiteral("6")}},
        {"sorted",
         [&] { table->SetSortOrder(QStringLiteral("Sum DESC")); },
         {QStringLiteral("31,5"), QStringLiteral("6")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Refill();
        // Refill doesn't touch the sort order, so the sort the last case sets is cleared here.
        table->SetSortOrder(QString());
        EXPECT_EQ(Footers(), (QStringList{QStringLiteral("31,5"), QStringLiteral("6")}));
        c.Change();
        PumpDBGrid();
        EXPECT_EQ(Footers(), c.Expected);
    }
}

// Folding the groups leaves the totals; changes made while they are folded reach them.
TEST_F(FooterTotalsOfRowsShown, FoldedGroupsKeepTheTotalsOfEveryRow)
{
    // Groups by a new Kind column: A holds codes 1, 3 and 5, and B the rest.
    GroupRowsBy(grid, AddColumn(QStringLiteral("Kind")));
    PumpDBGrid();
    EXPECT_EQ(Footers(), (QStringList{QStringLiteral("31,5"), QStringLiteral("6")}));
    // Folding every group of the first level changes what is shown but not the totals of all rows.
    grid->DataGrouping()->GroupLevels()->Items(0)->CollapseNodes();
    PumpDBGrid();
    EXPECT_EQ(Footers(), (QStringList{QStringLiteral("31,5"), QStringLiteral("6")}));
    table->DisableControls();
    table->First();
    // Deleting the first row, code 1 with 10,5, while the groups are folded: 31,5 − 10,5 = 21 over
    // 5 rows.
    table->Delete();
    table->EnableControls();
    PumpDBGrid();
    EXPECT_EQ(Footers(), (QStringList{QStringLiteral("21"), QStringLiteral("5")}));
    // Groups are expanded again before the table is emptied. Both footers then fall to 0.
    grid->DataGrouping()->GroupLevels()->Items(0)->ExpandNodes();
    table->EmptyTable();
    PumpDBGrid();
    EXPECT_EQ(Footers(), (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
}

}  // namespace

namespace {
// Sum, average and count of a calculated field follow changes made with the controls disabled,
// in a grouped grid with folded groups, and an emptied table.
TEST_F(FooterOverCalculatedField, TotalsOfACalculatedFieldFollowBulkChanges)
{
    // The first footer added answers row 0 and the second row 1. Row 2 falls back to the column's
    // Footer(), the sum.
    TColumnFooterEh* avg = twice->Footers()->Add();
    avg->SetValueType(fvtAvg);
    TColumnFooterEh* cnt = twice->Footers()->Add();
    cnt->SetValueType(fvtCount);
    grid->SetFooterRowCount(3);
    auto all = [&] {
        QStringList s;
        for (int r = 0; r < 3; ++r) {
            QString text;
            grid->GetFooterValue(r, twice, text);
            s << text;
        }
        return s.join(u' ');
    };
    PumpDBGrid();
    // Average 49 / 3 shows as 16,3333, then the count 3 and the sum 49.
    EXPECT_EQ(all(), "16,3333 3 49");
    table->DisableControls();
    // Every Sum becomes 1, so Twice is 2 on each row: average 2, count 3, sum 6.
    for (table->First(); !table->Eof(); table->Next()) {
        table->Edit();
        table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(1.0);
        table->Post();
    }
    table->EnableControls();
    PumpDBGrid();
    EXPECT_EQ(all(), "2 3 6");
    table->DisableControls();
    table->First();
    // Deletes the first row, then clears Sum on the row the cursor moved to. One row keeps Twice =
    // 2 and the other has a null.
    table->Delete();
    table->Edit();
    table->FieldByName(QStringLiteral("Sum"))->Clear();
    table->Post();
    table->EnableControls();
    PumpDBGrid();
    // The average divides by the one non-null value (2 / 1 = 2), while the count still gives 2
    // rows.
    EXPECT_EQ(all(), "2 2 2");
    // Groups by Name, the second column.
    GroupRowsBy(grid, grid->Columns()->Items(1));
    PumpDBGrid();
    EXPECT_EQ(all(), "2 2 2");
    grid->DataGrouping()->GroupLevels()->Items(0)->CollapseNodes();
    PumpDBGrid();
    EXPECT_EQ(all(), "2 2 2");
    table->Append();
    table->FieldByName(QStringLiteral("Code"))->SetAsInteger(9);
    table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Кит-3"));
    table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(5);
    // Adds Sum 5, Twice 10, while the groups are folded: the sum is 2 + 10 = 12, the count 3, and
    // the average over the two non-null values (2 + 10) / 2 = 6.
    table->Post();
    PumpDBGrid();
    EXPECT_EQ(all(), "6 3 12");
    table->EmptyTable();
    PumpDBGrid();
    // Emptying the table sets all three footers to 0.
    EXPECT_EQ(all(), "0 0 0");
}
}  // namespace

namespace {
// A table shown as a tree: the totals follow edits and a parent deleted with the controls
// disabled (its children move to the top), and the emptied table.
TEST_F(DBGridOnForm, FootersOfATreeTableFollowItsChanges)
{
    auto* table = Create<TMemTableEh>(form.get());
    table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
    table->FieldDefs()->Add(QStringLiteral("Parent"), ftInteger);
    table->FieldDefs()->Add(QStringLiteral("Sum"), ftFloat);
    table->CreateDataSet();
    // Code 1 is a root with child 2, whose child is 3, and code 4 is a second root. Sums 1 + 10 +
    // 100 + 1000 = 1111.
    const struct { int code; int parent; double sum; } rows[] = {{1, 0, 1}, {2, 1, 10}, {3, 2, 100}, {4, 0, 1000}};
    for (const auto& r : rows) {
        table->Append();
        table->FieldByName(QStringLiteral("Code"))->SetAsInteger(r.code);
        // A parent of 0 is left unset, so top-level rows keep a null Parent.
        if (r.parent)
            table->FieldByName(QStringLiteral("Parent"))->SetAsInteger(r.parent);
        table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(r.sum);
        table->Post();
    }
    ShowTableAsTree(table, QStringLiteral("Code"), QStringLiteral("Parent"));
    Bind(table);
    // Looks up the columns bound to Sum and Code, for a sum and a count footer.
    TColumnEh* sum = grid->GetFieldColumns(QStringLiteral("Sum"));
    TColumnEh* code = grid->GetFieldColumns(QStringLiteral("Code"));
    sum->Footer()->SetValueType(fvtSum);
    code->Footer()->SetValueType(fvtCount);
    grid->SetFooterRowCount(1);
    grid->SumList()->SetActive(true);
    auto all = [&] {
        QString a, b;
        grid->GetFooterValue(0, sum, a);
        grid->GetFooterValue(0, code, b);
        return a + " " + b;
    };
    PumpDBGrid();
    EXPECT_EQ(all(), "1111 4");
    table->First();
    table->Edit();
    // Changing code 1's Sum from 1 to 2 makes 1112.
    table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(2);
    table->Post();
    PumpDBGrid();
    EXPECT_EQ(all(), "1112 4");
    table->DisableControls();
    table->First();
    // Deleting code 1 with the controls disabled removes its 2: 1110 over the three rows left,
    // since its child stays in the table.
    table->Delete();
    table->EnableControls();
    PumpDBGrid();
    EXPECT_EQ(all(), "1110 3");
    // Emptying the table sets both footers to 0.
    table->EmptyTable();
    PumpDBGrid();
    EXPECT_EQ(all(), "0 0");
}
}  // namespace
