// The grid's text search over both data regimes (an in-memory table read in place, an ADO query
// walked by its cursor): what matches, where the walk starts, wraps and stops, what a search
// inside a selection sees, and where a search that finds nothing leaves the grid.
#include "support/DBGridFixtures.h"
#include "support/DataSetJob.h"
#include "support/GroupedGrid.h"

#include "components/memtable/DataDriverEh.h"

#include "platform/rtl/Guards.h"
#include "platform/winapi/Messages.h"
#include "platform/winapi/WinUser.h"

#include <QTemporaryDir>
#include <QThread>
#include <functional>

using namespace testsupport;

namespace {

//   Code  Name            Amount   Day         Note
struct TRowEh {
    int Code;
    const char* Name;
    const char* Amount;   // SQL literal, NULL for none
    const char* Day;      // ISO date, nullptr for none
    const char* Note;
};
const TRowEh Rows[] = {
    {1, "Альфа", "1234.5", "2024-02-01", "50% скидка"},
    {2, "Бета", "20", "2024-03-15", "a_b"},
    {3, "Гамма", "NULL", nullptr, "O'Brien"},
    {4, "ёлка", "7", "2024-02-01", ""},
    {5, "ЁЛКА зелёная", "0.25", "2023-12-31", "Alpha"},
    {6, "Дельта", "100", "2024-01-02", "abc"},
    {7, "альфа-2", "-3", "2024-01-03", "ABD"},
    {8, "Эпсилон", "8", "2024-01-04", "x"},
};

TDateTime DayOf(const char* Iso)
{
    const QString s = QString::fromLatin1(Iso);
    return EncodeDate(s.mid(0, 4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt());
}

class SearchOverMemTable : public DBGridOnFormOf<> {
public:
    TMemTableEh* table = nullptr;
    void SetUp() override
    {
        DBGridOnFormOf<>::SetUp();
        table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        table->FieldDefs()->Add(QStringLiteral("Amount"), ftFloat);
        table->FieldDefs()->Add(QStringLiteral("Day"), ftDate);
        table->FieldDefs()->Add(QStringLiteral("Note"), ftString, 20);
        table->CreateDataSet();
        for (const TRowEh& r : Rows) {
            table->Append();
            table->FieldByName(QStringLiteral("Code"))->SetAsInteger(r.Code);
            table->FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromUtf8(r.Name));
            if (QByteArray(r.Amount) != "NULL")
                table->FieldByName(QStringLiteral("Amount"))->SetAsFloat(QByteArray(r.Amount).toDouble());
            if (r.Day)
                table->FieldByName(QStringLiteral("Day"))->SetAsDateTime(DayOf(r.Day));
            table->FieldByName(QStringLiteral("Note"))->SetAsString(QString::fromUtf8(r.Note));
            table->Post();
        }
        table->First();
        Bind(table);
    }
    TDataSet* DataSet() { return table; }
    static constexpr bool HasMemTable = true;
};

class SearchOverAdoQuery : public DBGridOnFormOf<> {
public:
    QTemporaryDir dir;
    TADOConnection* conn = nullptr;
    TADOQuery* query = nullptr;
    void SetUp() override
    {
        DBGridOnFormOf<>::SetUp();
        conn = Create<TADOConnection>(form.get());
        conn->SetLoginPrompt(false);
        conn->SetConnectionString(
            QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=search;Data Source=%1;Create Catalog=True")
                .arg(dir.path()));
        conn->Open();
        conn->Execute(QStringLiteral(
            "CREATE TABLE rows_t(Code int PRIMARY KEY, Name nvarchar(20), Amount float, Day date, Note nvarchar(20))"));
        for (const TRowEh& r : Rows) {
            const QString day = r.Day ? QStringLiteral("'%1'").arg(QString::fromLatin1(r.Day).remove(u'-'))
                                      : QStringLiteral("NULL");
            QString note = QString::fromUtf8(r.Note);
            note.replace(u'\'', QStringLiteral("''"));
            conn->Execute(QStringLiteral("INSERT INTO rows_t VALUES (%1, N'%2', %3, %4, N'%5')")
                              .arg(r.Code)
                              .arg(QString::fromUtf8(r.Name), QString::fromLatin1(r.Amount), day, note));
        }
        query = Create<TADOQuery>(form.get());
        query->SetConnection(conn);
        query->SQL()->Add(QStringLiteral("SELECT Code, Name, Amount, Day, Note FROM rows_t ORDER BY Code"));
        query->Open();
        Bind(query);
    }
    TDataSet* DataSet() { return query; }
    static constexpr bool HasMemTable = false;
};

template <class Regime>
class SearchGridText : public Regime {
public:
    int Code() { return this->DataSet()->FieldByName(QStringLiteral("Code"))->AsInteger(); }
    void GoTo(int Code)
    {
        this->DataSet()->First();
        while (this->Code() != Code)
            this->DataSet()->Next();
    }
    int ColumnIndex(const char* Field)
    {
        return this->grid->GetFieldColumns(QString::fromLatin1(Field))->Index();
    }
    void SelectColumn(const char* Field) { this->grid->SetSelectedIndex(ColumnIndex(Field)); }
    bool Search(const QString& Text, TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                TLocateTextMatchingEh Matching = ltmAnyPartEh, const QString& FieldName = QString(),
                unsigned TimeOut = 0)
    {
        return SearchGridDataSetText(this->grid, FieldName, Text, Options, Direction, Matching, TimeOut);
    }
    void FormatAmounts()
    {
        static_cast<TNumericField*>(this->DataSet()->FieldByName(QStringLiteral("Amount")))
            ->SetDisplayFormat(QStringLiteral("#,##0.00"));
        this->grid->Invalidate();
    }
};

using Regimes = ::testing::Types<SearchOverMemTable, SearchOverAdoQuery>;
TYPED_TEST_SUITE(SearchGridText, Regimes);

const TLocateTextOptionsEh AllCi{ltoAllFieldsEh, ltoCaseInsensitiveEh};
const TLocateTextOptionsEh AllShown{ltoAllFieldsEh, ltoCaseInsensitiveEh, ltoMatchFormatEh};

TYPED_TEST(SearchGridText, WhatATextMatchesFromTheFirstRecord)
{
    struct Case {
        const char* text;
        TLocateTextMatchingEh matching;
        TLocateTextOptionsEh options;
        int code;          // 0: nothing found
        const char* column;
    };
    const Case cases[] = {
        // Cyrillic letters in either case, ё and Ё alike.
        {"АЛЬФА", ltmAnyPartEh, AllCi, 1, "Name"},
        {"ЁЛКА", ltmAnyPartEh, AllCi, 4, "Name"},
        {"зелёная", ltmAnyPartEh, AllCi, 5, "Name"},
        {"ЁЛКА", ltmAnyPartEh, TLocateTextOptionsEh{ltoAllFieldsEh}, 5, "Name"},
        // Case aside, е and ё are one letter, as the sort has them; with case they differ.
        {"елка", ltmAnyPartEh, AllCi, 4, "Name"},
        {"ЗЕЛЕНАЯ", ltmWholeEh, AllCi, 0, nullptr},
        {"ЕЛКА ЗЕЛЕНАЯ", ltmWholeEh, AllCi, 5, "Name"},
        {"елка", ltmAnyPartEh, TLocateTextOptionsEh{ltoAllFieldsEh}, 0, nullptr},
        {"зелен", ltmAnyPartEh, TLocateTextOptionsEh{ltoAllFieldsEh}, 0, nullptr},
        {"альфа", ltmFromBegingEh, TLocateTextOptionsEh{ltoAllFieldsEh}, 7, "Name"},
        {"альфа", ltmWholeEh, AllCi, 1, "Name"},
        // Pattern characters of a filter are plain characters here.
        {"%", ltmAnyPartEh, AllCi, 1, "Note"},
        {"_", ltmAnyPartEh, AllCi, 2, "Note"},
        {"a_b", ltmWholeEh, AllCi, 2, "Note"},
        {"O'B", ltmFromBegingEh, AllCi, 3, "Note"},
        {"'", ltmAnyPartEh, AllCi, 3, "Note"},
        // An empty text: whole cells find the first empty cell, any part finds nothing.
        {"", ltmWholeEh, AllCi, 3, "Amount"},
        {"", ltmAnyPartEh, AllCi, 0, nullptr},
        {"ab", ltmFromBegingEh, TLocateTextOptionsEh{ltoAllFieldsEh}, 6, "Note"},
        {"ab", ltmFromBegingEh, AllCi, 6, "Note"},
        {"Ж", ltmAnyPartEh, AllCi, 0, nullptr},
        {"альфа-2x", ltmAnyPartEh, AllCi, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        this->GoTo(8);
        this->SelectColumn("Note");
        const bool found = this->Search(QString::fromUtf8(c.text), c.options, ltdAllEh, c.matching);
        EXPECT_EQ(found, c.code != 0);
        EXPECT_EQ(this->Code(), c.code ? c.code : 8);
        if (c.column)
            EXPECT_EQ(this->grid->SelectedIndex(), this->ColumnIndex(c.column));
        else
            EXPECT_EQ(this->grid->SelectedIndex(), this->ColumnIndex("Note")) << "a failed search moved the column";
    }
}

TYPED_TEST(SearchGridText, DatesAndAmountsAreFoundAsTheUserSeesThem)
{
    // The field's format is its edit text as well: shown "1 234,50" with a no-break space, the
    // user types a plain one.
    this->FormatAmounts();
    for (TLocateTextOptionsEh options : {AllShown, AllCi}) {
        EXPECT_TRUE(this->Search(QStringLiteral("1 234,50"), options, ltdAllEh));
        EXPECT_EQ(this->Code(), 1);
        EXPECT_TRUE(this->Search(QStringLiteral("0,25"), options, ltdAllEh));
        EXPECT_EQ(this->Code(), 5);
        EXPECT_TRUE(this->Search(QStringLiteral("31.12.2023"), options, ltdAllEh));
        EXPECT_EQ(this->Code(), 5);
        EXPECT_EQ(this->grid->SelectedIndex(), this->ColumnIndex("Day"));
    }
}

TYPED_TEST(SearchGridText, AColumnsOwnFormatCountsOnlyWhenTheFormatIsMatched)
{
    this->grid->GetFieldColumns(QStringLiteral("Amount"))->SetDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_TRUE(this->Search(QStringLiteral("1 234,50"), AllShown, ltdAllEh));
    EXPECT_EQ(this->Code(), 1);
    this->GoTo(8);
    EXPECT_FALSE(this->Search(QStringLiteral("1 234,50"), AllCi, ltdAllEh));
    EXPECT_TRUE(this->Search(QStringLiteral("1234,5"), AllCi, ltdAllEh));
    EXPECT_EQ(this->Code(), 1);
}

TYPED_TEST(SearchGridText, AllStartsAtTheFirstRecordDownStepsAndWrapsOnce)
{
    // The only «Эпсилон» is in the current cell.
    this->GoTo(8);
    this->SelectColumn("Name");
    EXPECT_TRUE(this->Search(QStringLiteral("Эпсилон"), TLocateTextOptionsEh{}, ltdAllEh));
    EXPECT_EQ(this->Code(), 8);
    // Down leaves the current cell for last: past the end, from the top, back to it.
    EXPECT_TRUE(this->Search(QStringLiteral("Эпсилон"), TLocateTextOptionsEh{}, ltdDownEh));
    EXPECT_EQ(this->Code(), 8);
    // Down from «Альфа» goes on to the next «альфа», up from there comes back.
    this->GoTo(1);
    EXPECT_TRUE(this->Search(QStringLiteral("альфа"), TLocateTextOptionsEh{ltoCaseInsensitiveEh}, ltdDownEh));
    EXPECT_EQ(this->Code(), 7);
    EXPECT_TRUE(this->Search(QStringLiteral("альфа"), TLocateTextOptionsEh{ltoCaseInsensitiveEh}, ltdUpEh));
    EXPECT_EQ(this->Code(), 1);
    // Up from the first record wraps to the last.
    EXPECT_TRUE(this->Search(QStringLiteral("эпс"), TLocateTextOptionsEh{ltoCaseInsensitiveEh}, ltdUpEh));
    EXPECT_EQ(this->Code(), 8);
}

TYPED_TEST(SearchGridText, AFailedSearchLeavesTheRecordAndTheColumn)
{
    this->GoTo(6);
    this->SelectColumn("Day");
    for (TLocateTextDirectionEh d : {ltdUpEh, ltdDownEh, ltdAllEh}) {
        EXPECT_FALSE(this->Search(QStringLiteral("нет такого"), AllShown, d));
        EXPECT_EQ(this->Code(), 6);
        EXPECT_EQ(this->grid->SelectedIndex(), this->ColumnIndex("Day"));
    }
}

TYPED_TEST(SearchGridText, CellsOfARecordAreWalkedInTheDirectionOfTheSearch)
{
    // Record 6 holds «abc» in Note; record 7 «ABD» in Note and «альфа-2» in Name.
    this->GoTo(8);
    this->SelectColumn("Code");
    EXPECT_TRUE(this->Search(QStringLiteral("а"), AllCi, ltdUpEh));
    EXPECT_EQ(this->Code(), 7);
    EXPECT_EQ(this->grid->SelectedIndex(), this->ColumnIndex("Name"));
    // Forward from Code of record 7 the same search stops at Name too, backward from Note of 7
    // it finds Name of 7 before anything of 6.
    this->SelectColumn("Note");
    EXPECT_TRUE(this->Search(QStringLiteral("b"), AllCi, ltdUpEh));
    EXPECT_EQ(this->Code(), 6);
    EXPECT_EQ(this->grid->SelectedIndex(), this->ColumnIndex("Note"));
}

TYPED_TEST(SearchGridText, InsideARectangleOnlyItsCellsAreExamined)
{
    this->grid->SetOptions(this->grid->Options() | TDBGridOptions{dgMultiSelect});
    TDataSet* ds = this->DataSet();
    // Rows 3 to 5, columns Name and Amount.
    this->GoTo(3);
    const TBookmark top = ds->GetBookmark();
    this->GoTo(5);
    const TBookmark bottom = ds->GetBookmark();
    this->grid->Selection()->Rect()->Select(this->ColumnIndex("Name"), top, false);
    this->grid->Selection()->Rect()->Select(this->ColumnIndex("Amount"), bottom, true);
    ASSERT_EQ(this->grid->Selection()->SelectionType(), gstRectangle);
    const TLocateTextOptionsEh inside{ltoAllFieldsEh, ltoCaseInsensitiveEh, ltoInsideSelection};
    this->GoTo(1);
    // «Альфа» lies above, «Alpha» (Note) and «Дельта» below or beside: none is found.
    for (const char* outside : {"альфа", "Alpha", "Дельта", "2024"}) {
        EXPECT_FALSE(this->Search(QString::fromUtf8(outside), inside, ltdAllEh)) << outside;
        EXPECT_EQ(this->Code(), 1);
    }
    EXPECT_TRUE(this->Search(QStringLiteral("ёлка"), inside, ltdAllEh));
    EXPECT_EQ(this->Code(), 4);
    EXPECT_TRUE(this->Search(QStringLiteral("ёлка"), inside, ltdDownEh));
    EXPECT_EQ(this->Code(), 5);
    EXPECT_TRUE(this->Search(QStringLiteral("ёлка"), inside, ltdDownEh));
    EXPECT_EQ(this->Code(), 4) << "past the rectangle's bottom the search starts again at its top";
}

TYPED_TEST(SearchGridText, InsideSelectedRowsTheWalkFollowsTheList)
{
    this->grid->SetOptions(this->grid->Options() | TDBGridOptions{dgMultiSelect});
    for (int code : {2, 5, 7}) {
        this->GoTo(code);
        this->grid->SelectedRows()->SetCurrentRowSelected(true);
    }
    const TLocateTextOptionsEh inside{ltoAllFieldsEh, ltoCaseInsensitiveEh, ltoInsideSelection};
    // The current record is the second selected one; All begins with the first, which matches.
    this->GoTo(5);
    EXPECT_TRUE(this->Search(QStringLiteral("a"), inside, ltdAllEh));
    EXPECT_EQ(this->Code(), 2);
    EXPECT_TRUE(this->Search(QStringLiteral("a"), inside, ltdDownEh));
    EXPECT_EQ(this->Code(), 5) << "Alpha";
    EXPECT_TRUE(this->Search(QStringLiteral("a"), inside, ltdDownEh));
    EXPECT_EQ(this->Code(), 7) << "альфа-2 / ABD";
    // «Дельта» is not selected: never found.
    EXPECT_FALSE(this->Search(QStringLiteral("Дельта"), inside, ltdAllEh));
    EXPECT_EQ(this->Code(), 7);
}

TYPED_TEST(SearchGridText, AFailedSearchInsideSelectedRowsComesBackToAnUnselectedRecord)
{
    // The search first makes the first selected row current; the position kept before that is
    // where a failed search returns.
    this->grid->SetOptions(this->grid->Options() | TDBGridOptions{dgMultiSelect});
    for (int code : {2, 5}) {
        this->GoTo(code);
        this->grid->SelectedRows()->SetCurrentRowSelected(true);
    }
    this->GoTo(6);
    const TLocateTextOptionsEh inside{ltoAllFieldsEh, ltoCaseInsensitiveEh, ltoInsideSelection};
    EXPECT_FALSE(this->Search(QStringLiteral("нет такого"), inside, ltdDownEh));
    EXPECT_EQ(this->Code(), 6);
}

TYPED_TEST(SearchGridText, NoColumnToSearchAnswersFalse)
{
    this->GoTo(4);
    // A field the grid has no column for.
    this->grid->Columns()->Add()->SetFieldName(QStringLiteral("Code"));
    this->grid->Columns()->Add()->SetFieldName(QStringLiteral("Name"));
    EXPECT_FALSE(this->Search(QStringLiteral("O'Brien"), AllCi, ltdAllEh, ltmAnyPartEh, QStringLiteral("Note")));
    EXPECT_EQ(this->Code(), 4);
    // No visible column at all.
    for (int i = 0; i < this->grid->Columns()->Count(); ++i)
        this->grid->Columns()->Items(i)->SetVisible(false);
    EXPECT_FALSE(this->Search(QStringLiteral("Бета"), AllCi, ltdAllEh));
    EXPECT_EQ(this->Code(), 4);
}

TYPED_TEST(SearchGridText, AFieldNameRestrictsTheSearchToItsColumn)
{
    this->GoTo(1);
    this->SelectColumn("Code");
    EXPECT_TRUE(this->Search(QStringLiteral("a"), AllCi, ltdAllEh, ltmAnyPartEh, QStringLiteral("Note")));
    EXPECT_EQ(this->Code(), 2);
    EXPECT_EQ(this->grid->SelectedIndex(), this->ColumnIndex("Note"));
}

TYPED_TEST(SearchGridText, NothingIsReadWhileAJobFillsTheTable)
{
    this->GoTo(3);
    TDataSet* ds = this->DataSet();
    ds->DisableControls();
    EXPECT_FALSE(this->Search(QStringLiteral("Бета"), AllCi, ltdAllEh));
    ds->EnableControls();
    EXPECT_EQ(this->Code(), 3);
    EXPECT_TRUE(this->Search(QStringLiteral("Бета"), AllCi, ltdAllEh));
}

TYPED_TEST(SearchGridText, AnEmptyOrClosedDataSetFindsNothing)
{
    TDataSet* ds = this->DataSet();
    ds->Close();
    EXPECT_FALSE(this->Search(QStringLiteral("Бета"), AllCi, ltdAllEh));
    ds->Open();
    ds->SetFilter(QStringLiteral("Code > 100"));
    ds->SetFiltered(true);
    EXPECT_FALSE(this->Search(QString(), AllCi, ltdAllEh, ltmWholeEh));
}

TYPED_TEST(SearchGridText, ASearchThatOverrunsItsTimeLimitIsCutAndComesBack)
{
    // Every read of a Note cell costs 5 ms; a search without a hit reads each twice (it wraps).
    TDataSet* ds = this->DataSet();
    int reads = 0;
    ds->FieldByName(QStringLiteral("Note"))->OnGetText = TFieldGetTextEvent(
        [&reads](TField* Sender, QString& Text, bool) {
            ++reads;
            QThread::msleep(5);
            Text = Sender->AsString();
        });
    this->GoTo(4);
    this->SelectColumn("Note");
    reads = 0;
    const int wholeWalk = 2 * int(std::size(Rows));
    EXPECT_FALSE(this->Search(QStringLiteral("нет такого"), TLocateTextOptionsEh{ltoMatchFormatEh}, ltdAllEh,
                              ltmAnyPartEh, QString(), 20));
    EXPECT_EQ(this->Code(), 4);
    EXPECT_GT(reads, 0);
    EXPECT_LT(reads, wholeWalk) << "the search ran past its limit";
    // Without a limit the same search reads every cell.
    this->GoTo(4);
    reads = 0;
    EXPECT_FALSE(this->Search(QStringLiteral("нет такого"), TLocateTextOptionsEh{ltoMatchFormatEh}, ltdAllEh));
    EXPECT_EQ(reads, wholeWalk);
}

TYPED_TEST(SearchGridText, AnEscapeWaitingForTheGridStopsASearchThatAllowsIt)
{
    this->GoTo(2);
    PostMessage(this->grid->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(this->Search(QStringLiteral("нет такого"), TLocateTextOptionsEh{ltoAllFieldsEh, ltoStopOnEscape},
                              ltdAllEh));
    EXPECT_EQ(this->Code(), 2);
    TMsg msg;
    EXPECT_TRUE(PeekMessage(msg, this->grid->Handle(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
        << "the key is left for the grid";
}

// ---------------------------------------------------------------- the center's road

// An in-memory table whose driver still holds most of the rows: the grid has read only those
// it shows.
class SearchOverPartlyFetchedTable : public DBGridOnFormOf<> {
public:
    TMemTableEh* table = nullptr;
    void SetUp() override
    {
        DBGridOnFormOf<>::SetUp();
        TMemTableEh* source = MakeDBGridTable(form.get());
        for (int i = 1; i <= 300; ++i)
            AddDBGridRow(source, i, QStringLiteral("Имя %1").arg(i), Variant(double(i)), QStringLiteral("A"));
        source->First();
        auto* driver = Create<TDataSetDriverEh>(form.get());
        driver->SetProviderDataSet(source);
        table = Create<TMemTableEh>(form.get());
        table->SetDataDriver(driver);
        table->Open();
        Bind(table);
        grid->SetSelectedIndex(1);
    }
    int Read() { return table->RecordsStore()->RecordsList()->Count(); }
    int Code() { return table->FieldByName(QStringLiteral("Code"))->AsInteger(); }
};

// The walk reads on as the dataset's own moves would: down past the rows read so far, and up
// from the first record to the driver's last.
TEST_F(SearchOverPartlyFetchedTable, RecordsTheDriverStillHoldsAreSearchedToo)
{
    ASSERT_LT(Read(), 100);
    EXPECT_TRUE(SearchGridDataSetText(grid, QString(), QStringLiteral("Имя 250"), {}, ltdDownEh, ltmWholeEh, 0));
    EXPECT_EQ(Code(), 250);
    EXPECT_LT(Read(), 300) << "no more is read than the walk reached";

    table->First();
    EXPECT_TRUE(SearchGridDataSetText(grid, QString(), QStringLiteral("Имя 300"), {}, ltdUpEh, ltmWholeEh, 0));
    EXPECT_EQ(Code(), 300);

    table->First();
    EXPECT_FALSE(SearchGridDataSetText(grid, QString(), QStringLiteral("Имя 301"), {}, ltdAllEh, ltmWholeEh, 0));
    EXPECT_EQ(Code(), 1);
}

// With a standing order the rows read on land among those already walked; the walk still
// reaches every record.
TEST_F(SearchOverPartlyFetchedTable, ASortedTableIsSearchedWhereverTheRowsReadOnLand)
{
    table->SetSortOrder(QStringLiteral("Code DESC"));
    table->First();
    ASSERT_LT(Read(), 100);
    for (int code : {120, 299, 3}) {
        const QString name = QStringLiteral("Имя %1").arg(code);
        EXPECT_TRUE(SearchGridDataSetText(grid, QString(), name, {}, ltdDownEh, ltmWholeEh, 0)) << code;
        EXPECT_EQ(Code(), code);
    }
}

class LocateTextRoad : public DBGridOverMemTable {};

class TRecordingFeaturesEh : public TDataSetFeaturesEh {
public:
    using TDataSetFeaturesEh::TDataSetFeaturesEh;
    int Located = 0;
    QString LastText;
    TLocateTextTreeFindRangeEh LastRange = lttInAllNodesEh;
    bool LocateText(TCustomDBGridEh*, const QString&, const QString& Text, TLocateTextOptionsEh,
                    TLocateTextDirectionEh, TLocateTextMatchingEh, TLocateTextTreeFindRangeEh TreeFindRange,
                    unsigned) override
    {
        ++Located;
        LastText = Text;
        LastRange = TreeFindRange;
        return true;
    }
};

TEST_F(LocateTextRoad, NoDataSetHasFeaturesSoTheGridSearchesItself)
{
    EXPECT_EQ(LookupDataSetFeatures(table), nullptr);
    EXPECT_TRUE(grid->LocateText(QString(), QStringLiteral("гамма"), AllCi, ltdAllEh, ltmAnyPartEh,
                                 lttInExpandedNodesEh, 0));
    EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), 3);
}

TEST_F(LocateTextRoad, AFeatureObjectOfTheDataSetClassTakesTheSearchOver)
{
    auto owned = std::make_unique<TRecordingFeaturesEh>(TMemTableEh::StaticClassInfo());
    TRecordingFeaturesEh* features = owned.get();
    RegisterDataSetFeaturesEh(std::move(owned));
    auto unregister = Finally([] { UnregisterDataSetFeaturesEh(TMemTableEh::StaticClassInfo()); });
    EXPECT_TRUE(grid->LocateText(QString(), QStringLiteral("нет такого"), AllCi, ltdAllEh, ltmAnyPartEh,
                                 lttInCurrentLevelEh, 0));
    EXPECT_EQ(features->Located, 1);
    EXPECT_EQ(features->LastText, QStringLiteral("нет такого"));
    EXPECT_EQ(features->LastRange, lttInCurrentLevelEh);
}

TEST_F(LocateTextRoad, TheCentersEventReplacesTheDefault)
{
    TDBGridEhCenter center;
    int asked = 0;
    center.OnLocateText = [&asked](TCustomDBGridEh*, const QString&, const QString&, TLocateTextOptionsEh,
                                   TLocateTextDirectionEh, TLocateTextMatchingEh, TLocateTextTreeFindRangeEh,
                                   unsigned) {
        ++asked;
        return false;
    };
    grid->SetCenter(&center);
    EXPECT_FALSE(grid->LocateText(QString(), QStringLiteral("Бета"), AllCi, ltdAllEh, ltmAnyPartEh,
                                  lttInAllNodesEh, 0));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), 1);
    grid->SetCenter(nullptr);
}

}  // namespace

// ---------------------------------------------------------------- the search panel's filter

namespace {

template <class Regime>
class SearchPanelFilter : public SearchGridText<Regime> {
public:
    // The grid's own columns in place of those it made for the dataset, on the same fields.
    void MakeColumnsAnew()
    {
        QStringList fields;
        for (int i = 0; i < this->grid->Columns()->Count(); ++i)
            fields << this->grid->Columns()->Items(i)->FieldName();
        this->grid->Columns()->Clear();
        for (const QString& f : fields)
            this->grid->Columns()->Add()->SetFieldName(f);
    }
    QList<int> Codes()
    {
        QList<int> codes;
        TDataSet* ds = this->DataSet();
        ds->DisableControls();
        for (ds->First(); !ds->Eof(); ds->Next())
            codes << this->Code();
        ds->EnableControls();
        return codes;
    }
};
TYPED_TEST_SUITE(SearchPanelFilter, Regimes);

TYPED_TEST(SearchPanelFilter, OnlyRecordsWithACellHoldingTheTextStay)
{
    this->grid->SearchPanelApplyFilter(QStringLiteral("альфа"));
    EXPECT_EQ(this->Codes(), (QList<int>{1, 7}));
    // A no-break space of a shown amount, case aside, a quote as it is.
    this->FormatAmounts();
    this->grid->SearchPanelApplyFilter(QStringLiteral("1 234"));
    EXPECT_EQ(this->Codes(), (QList<int>{1}));
    this->grid->SearchPanelApplyFilter(QStringLiteral("o'b"));
    EXPECT_EQ(this->Codes(), (QList<int>{3}));
    // An empty text is held by every text: it filters nothing, though records 3 and 4 have an
    // empty cell.
    this->grid->SearchPanelApplyFilter(QString());
    EXPECT_EQ(this->Codes().size(), int(std::size(Rows)));
    EXPECT_TRUE(this->grid->SearchFilterText().isEmpty());
    // Blanks alone are no text either, though no cell holds three of them.
    this->grid->SearchPanelApplyFilter(QStringLiteral("альфа"));
    this->grid->SearchPanelApplyFilter(QStringLiteral("   "));
    EXPECT_EQ(this->Codes().size(), int(std::size(Rows)));
    EXPECT_TRUE(this->grid->SearchFilterText().isEmpty());
    this->grid->SearchPanelApplyFilter(QStringLiteral("альфа"));
    this->grid->SearchPanelCancelFilter();
    EXPECT_EQ(this->Codes().size(), int(std::size(Rows)));
}

// The text stays applied over the dataset closed and opened again: the same records stay.
TYPED_TEST(SearchPanelFilter, TheTextStaysAppliedOverTheDataSetClosedAndOpened)
{
    this->grid->SearchPanelApplyFilter(QStringLiteral("альфа"));
    ASSERT_EQ(this->Codes(), (QList<int>{1, 7}));
    this->DataSet()->Close();
    this->DataSet()->Open();
    EXPECT_EQ(this->grid->SearchFilterText(), QStringLiteral("альфа"));
    EXPECT_EQ(this->Codes(), (QList<int>{1, 7}));
    this->grid->SearchPanelCancelFilter();
    EXPECT_EQ(this->Codes().size(), int(std::size(Rows)));
}

// A job reopens the dataset on its own thread while the grid's controls are disabled: the filter
// leaves the columns to the UI thread, and the text applied, or cancelled, while the job had the
// dataset decides the records once the dataset is handed back.
TYPED_TEST(SearchPanelFilter, TheRecordsFollowTheTextOnceAJobHandsTheDataSetBack)
{
    TDataSet* ds = this->DataSet();
    const QList<int> every = this->Codes();
    const struct {
        const char* What;
        std::function<void()> Before;   // before the job, the text applied first
        std::function<void()> During;   // while the job has the dataset
        QList<int> Codes;
    } cases[] = {
        {"applied before", [&] { this->grid->SearchPanelApplyFilter(QStringLiteral("альфа")); }, nullptr, {1, 7}},
        {"applied meanwhile", nullptr, [&] { this->grid->SearchPanelApplyFilter(QStringLiteral("альфа")); }, {1, 7}},
        {"another text applied meanwhile", [&] { this->grid->SearchPanelApplyFilter(QStringLiteral("альфа")); },
         [&] { this->grid->SearchPanelApplyFilter(QStringLiteral("o'b")); }, {3}},
        {"cancelled meanwhile", [&] { this->grid->SearchPanelApplyFilter(QStringLiteral("альфа")); },
         [&] { this->grid->SearchPanelCancelFilter(); }, every},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Before)
            c.Before();
        const auto reopen = [ds] {
            ds->Close();
            ds->Open();
        };
        EXPECT_EQ(RunAsJob(ds, reopen, c.During), QString());
        EXPECT_EQ(this->Codes(), c.Codes);
        this->grid->SearchPanelCancelFilter();
        EXPECT_EQ(this->Codes(), every);
    }
}

TYPED_TEST(SearchPanelFilter, SelectedColumnsAreTheOnlyOnesLookedAt)
{
    this->grid->SetOptions(this->grid->Options() | TDBGridOptions{dgMultiSelect});
    this->grid->Selection()->Columns()->Select(this->grid->GetFieldColumns(QStringLiteral("Note")), false);
    ASSERT_EQ(this->grid->Selection()->SelectionType(), gstColumns);
    this->grid->SearchPanelApplyFilter(QStringLiteral("a"));
    EXPECT_EQ(this->Codes(), (QList<int>{2, 5, 6, 7})) << "Note only: a_b, Alpha, abc, ABD";
    this->grid->SearchPanelCancelFilter();
}

// A block chosen, the text applied (the block ends), the selection cleared, another text: the
// second is applied as the first was.
TYPED_TEST(SearchPanelFilter, ASecondTextAfterABlockIsAppliedAsTheFirst)
{
    TDataSet* ds = this->DataSet();
    this->grid->SetOptions(this->grid->Options() | TDBGridOptions{dgMultiSelect});
    this->GoTo(2);
    const TBookmark top = ds->Bookmark();
    this->GoTo(4);
    this->grid->Selection()->Rect()->Select(this->ColumnIndex("Name"), top, false);
    this->grid->Selection()->Rect()->Select(this->ColumnIndex("Note"), ds->Bookmark(), true);
    ASSERT_EQ(this->grid->Selection()->SelectionType(), gstRectangle);
    this->grid->SearchPanelApplyFilter(QStringLiteral("альфа"));
    EXPECT_EQ(this->Codes(), (QList<int>{1, 7}));
    EXPECT_EQ(this->grid->Selection()->SelectionType(), gstNon);
    this->grid->Selection()->Clear();
    this->grid->SearchPanelApplyFilter(QStringLiteral("o'b"));
    EXPECT_EQ(this->Codes(), (QList<int>{3}));
    this->grid->SearchPanelCancelFilter();
    EXPECT_EQ(this->Codes().size(), int(std::size(Rows)));
}

// The text looks in the columns shown (or in those selected): a column hidden or shown, or the
// columns made anew, judge every record again. «5» is in Note of 1, in the date of 2 and in
// the amounts and codes of 1 and 5.
TYPED_TEST(SearchPanelFilter, TheColumnsLookedInChangingJudgeEveryRecordAgain)
{
    TColumnEh* day = this->grid->GetFieldColumns(QStringLiteral("Day"));
    this->grid->SearchPanelApplyFilter(QStringLiteral("5"));
    ASSERT_EQ(this->Codes(), (QList<int>{1, 2, 5}));
    day->SetVisible(false);
    EXPECT_EQ(this->Codes(), (QList<int>{1, 5}));
    day->SetVisible(true);
    EXPECT_EQ(this->Codes(), (QList<int>{1, 2, 5}));
    this->grid->SearchPanelCancelFilter();

    // Note selected: only record 1 holds «5» there. The columns made anew select none: the
    // text then looks in every column shown; cancelled, nothing of the old columns comes back.
    this->grid->SetOptions(this->grid->Options() | TDBGridOptions{dgMultiSelect});
    this->grid->Selection()->Columns()->Select(this->grid->GetFieldColumns(QStringLiteral("Note")), false);
    this->grid->SearchPanelApplyFilter(QStringLiteral("5"));
    ASSERT_EQ(this->Codes(), (QList<int>{1}));
    this->MakeColumnsAnew();
    EXPECT_EQ(this->grid->Selection()->SelectionType(), gstNon);
    EXPECT_EQ(this->Codes(), (QList<int>{1, 2, 5}));
    this->grid->SearchPanelCancelFilter();
    EXPECT_EQ(this->grid->Selection()->SelectionType(), gstNon);
    EXPECT_EQ(this->grid->Selection()->Columns()->Count(), 0);
    this->grid->SearchPanelApplyFilter(QStringLiteral("5"));
    EXPECT_EQ(this->Codes(), (QList<int>{1, 2, 5}));
    this->grid->SearchPanelCancelFilter();
}

// A column bound to another field, or a new column given its field, judges every record again
// by what the columns show now.
TYPED_TEST(SearchPanelFilter, AColumnTakingAnotherFieldJudgesEveryRecordAgain)
{
    this->MakeColumnsAnew();
    // «5» of record 2 is in its day alone (15.03.2024).
    TColumnEh* day = this->grid->GetFieldColumns(QStringLiteral("Day"));
    this->grid->SearchPanelApplyFilter(QStringLiteral("5"));
    ASSERT_EQ(this->Codes(), (QList<int>{1, 2, 5}));
    day->SetFieldName(QStringLiteral("Code"));
    EXPECT_EQ(this->Codes(), (QList<int>{1, 5}));
    day->SetFieldName(QStringLiteral("Day"));
    EXPECT_EQ(this->Codes(), (QList<int>{1, 2, 5}));
    delete day;
    EXPECT_EQ(this->Codes(), (QList<int>{1, 5}));
    this->grid->Columns()->Add()->SetFieldName(QStringLiteral("Day"));
    EXPECT_EQ(this->Codes(), (QList<int>{1, 2, 5}));
    this->grid->SearchPanelCancelFilter();
}

// A text applied over a block, then columns selected: the next text looks in those columns; the
// columns made anew leave it looking at every column.
TYPED_TEST(SearchPanelFilter, ColumnsSelectedAfterABlockAndThenMadeAnew)
{
    TCustomDBGridEh* grid = this->grid;
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    this->GoTo(2);
    grid->Selection()->Rect()->Select(this->ColumnIndex("Name"), this->DataSet()->Bookmark(), false);
    this->GoTo(5);
    grid->Selection()->Rect()->Select(this->ColumnIndex("Note"), this->DataSet()->Bookmark(), true);
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    grid->SearchPanelApplyFilter(QStringLiteral("a"));
    grid->Selection()->Columns()->Select(grid->GetFieldColumns(QStringLiteral("Note")), false);
    grid->SearchPanelApplyFilter(QStringLiteral("a"));
    EXPECT_EQ(this->Codes(), (QList<int>{2, 5, 6, 7})) << "Note only";
    grid->SearchPanelApplyFilter(QStringLiteral("альфа"));
    EXPECT_EQ(this->Codes(), QList<int>()) << "Note only";

    // The rows read again are judged with the columns made anew.
    grid->Columns()->Clear();
    grid->Columns()->SetState(csDefault);
    this->DataSet()->Refresh();
    EXPECT_EQ(this->Codes(), (QList<int>{1, 7})) << "every column";
    grid->SearchPanelCancelFilter();
}

class SearchPanelFilterRows : public SearchGridText<SearchOverMemTable> {};
class SearchPanelFilterEvent : public SearchGridText<SearchOverAdoQuery> {};

// The rows the search leaves, or leaves when a column hidden judges them again, show the grid's
// current row on the screen and on the table's record, in a low grid grouped by Name from the
// last name down: the table's first record («2024» in the date: Альфа) has its row at the
// bottom, below the rows of the others.
TEST_F(SearchPanelFilterRows, TheCurrentRowStaysOnTheScreenAndOnTheTablesRecord)
{
    grid->SetBounds(5, 5, 580, 110);
    GroupRowsBy(grid, grid->GetFieldColumns(QStringLiteral("Name")));
    grid->DataGrouping()->GroupLevels()->Items(0)->SetSortOrder(soDescEh);
    PumpDBGrid();
    auto checkRow = [&](const char* What) {
        EXPECT_TRUE(grid->Row() >= grid->TopRow() && grid->Row() < grid->TopRow() + grid->VisibleRowCount())
            << What << ": row " << grid->Row() << ", rows " << grid->TopRow() << " to "
            << grid->TopRow() + grid->VisibleRowCount() - 1;
        TGroupDataTreeNodeEh* node = grid->GroupDataNodeOfRow(grid->Row() - grid->TopDataOffset());
        ASSERT_TRUE(node && node->NodeType() == dntDataSetRecordEh) << What;
        EXPECT_EQ(node->DataSetRecordViewNo(), table->GetInstantReadCurRow()) << What;
    };
    grid->SearchPanelApplyFilter(QStringLiteral("2024"));
    ASSERT_EQ(Code(), 1);
    checkRow("the text applied");

    // «5» is in the date of Бета only: hidden, the table moves to another record.
    grid->SearchPanelApplyFilter(QStringLiteral("5"));
    GoTo(2);
    PumpDBGrid();
    grid->GetFieldColumns(QStringLiteral("Day"))->SetVisible(false);
    PumpDBGrid();
    ASSERT_NE(Code(), 2);
    checkRow("the date hidden");
    grid->SearchPanelCancelFilter();
}

TEST_F(SearchPanelFilterRows, OnlyTheSelectedRowsOfAnInMemoryTableAreLookedAt)
{
    // (Without the table's records no row could be told from another: nothing would pass.)
    auto& f = *this;
    f.grid->SetOptions(f.grid->Options() | TDBGridOptions{dgMultiSelect});
    for (int code : {2, 5, 7}) {
        f.GoTo(code);
        f.grid->SelectedRows()->SetCurrentRowSelected(true);
    }
    f.grid->SearchPanelApplyFilter(QStringLiteral("a"));
    QList<int> codes;
    for (f.table->First(); !f.table->Eof(); f.table->Next())
        codes << f.Code();
    EXPECT_EQ(codes, (QList<int>{2, 5, 7}));
    EXPECT_EQ(f.grid->Selection()->SelectionType(), gstNon) << "the user's selection was cleared";
    f.grid->SearchPanelCancelFilter();
}

// A job that reads the rows again leaves none of the selected rows: the text then goes to every
// row, as after a reopening. One that only changes a row keeps the selected rows.
TEST_F(SearchPanelFilterRows, TheSelectedRowsLastAsLongAsAJobKeepsTheirRecords)
{
    auto& f = *this;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rows.dat"));
    f.table->SaveToFile(file);
    const struct {
        const char* What;
        std::function<void()> Job;
        QList<int> Codes;
    } cases[] = {
        {"read again", [&] { f.table->LoadFromFile(file); }, {2, 5, 6, 7}},
        {"a row changed",
         [&] {
             f.GoTo(5);
             f.table->Edit();
             f.table->FieldByName(QStringLiteral("Amount"))->SetAsFloat(9);
             f.table->Post();
         },
         {2, 5, 7}},
    };
    f.grid->SetOptions(f.grid->Options() | TDBGridOptions{dgMultiSelect});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        for (int code : {2, 5, 7}) {
            f.GoTo(code);
            f.grid->SelectedRows()->SetCurrentRowSelected(true);
        }
        f.grid->SearchPanelApplyFilter(QStringLiteral("a"));
        EXPECT_EQ(RunAsJob(f.table, c.Job), QString());
        QList<int> codes;
        for (f.table->First(); !f.table->Eof(); f.table->Next())
            codes << f.Code();
        EXPECT_EQ(codes, c.Codes);
        f.grid->SearchPanelCancelFilter();
    }
}

TEST_F(SearchPanelFilterEvent, AFilterEventOfThePlainDataSetStillRejectsAndComesBack)
{
    auto& f = *this;
    TDataSet* ds = f.DataSet();
    int asked = 0;
    const TFilterRecordEvent own([&asked](TDataSet* DataSet, bool& Accept) {
        ++asked;
        Accept = DataSet->FieldByName(QStringLiteral("Code"))->AsInteger() != 7;
    });
    ds->SetOnFilterRecord(own);
    ds->SetFiltered(true);
    f.grid->SearchPanelApplyFilter(QStringLiteral("альфа"));
    QList<int> codes;
    for (ds->First(); !ds->Eof(); ds->Next())
        codes << f.Code();
    EXPECT_EQ(codes, (QList<int>{1})) << "record 7 holds альфа but its own filter rejects it";
    EXPECT_GT(asked, 0);
    f.grid->SearchPanelCancelFilter();
    EXPECT_TRUE(ds->OnFilterRecord() == own);
    EXPECT_TRUE(ds->Filtered());
    codes.clear();
    for (ds->First(); !ds->Eof(); ds->Next())
        codes << f.Code();
    EXPECT_EQ(codes.size(), int(std::size(Rows)) - 1);
}

}  // namespace

namespace {
class SearchAsShown : public SearchGridText<SearchOverMemTable> {};

// The walk follows the rows as the table shows them (filtered, sorted) and the columns as the
// grid shows them (moved, hidden); a record being edited is read with its new text.
TEST_F(SearchAsShown, RowsAndColumnsAreWalkedAsShown)
{
    table->SetFilter(QStringLiteral("Code <> 1"));
    table->SetFiltered(true);
    GoTo(8);
    SelectColumn("Name");
    EXPECT_TRUE(Search(QStringLiteral("альфа"), AllCi, ltdAllEh));
    EXPECT_EQ(Code(), 7);
    table->SetFiltered(false);
    table->SetSortOrder(QStringLiteral("Code DESC"));
    GoTo(7);
    SelectColumn("Name");
    EXPECT_TRUE(Search(QStringLiteral("альфа"), TLocateTextOptionsEh{ltoCaseInsensitiveEh}, ltdDownEh));
    EXPECT_EQ(Code(), 1);
    EXPECT_TRUE(Search(QStringLiteral("альфа"), TLocateTextOptionsEh{ltoCaseInsensitiveEh}, ltdDownEh));
    EXPECT_EQ(Code(), 7);
    table->SetSortOrder(QString());
    // Note moved to the front is looked at first.
    grid->GetFieldColumns(QStringLiteral("Note"))->SetIndex(0);
    PumpDBGrid();
    GoTo(8);
    SelectColumn("Code");
    EXPECT_TRUE(Search(QStringLiteral("а"), AllCi, ltdAllEh));
    EXPECT_EQ(Code(), 1);
    EXPECT_EQ(grid->SelectedIndex(), ColumnIndex("Note"));
    grid->GetFieldColumns(QStringLiteral("Name"))->SetVisible(false);
    GoTo(8);
    SelectColumn("Code");
    EXPECT_FALSE(Search(QStringLiteral("ёлка"), AllCi, ltdAllEh));
    EXPECT_EQ(Code(), 8);
    grid->GetFieldColumns(QStringLiteral("Name"))->SetVisible(true);
    GoTo(2);
    table->Edit();
    table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Зета"));
    SelectColumn("Name");
    EXPECT_TRUE(Search(QStringLiteral("зета"), AllCi, ltdAllEh));
    EXPECT_EQ(Code(), 2);
}

// A table shown as a tree is walked row by row through the dataset, both ways.
TEST_F(SearchAsShown, ATreeTableIsSearchedBothWays)
{
    table->Close();
    grid->Columns()->Clear();
    table->FieldDefs()->Add(QStringLiteral("Parent"), ftInteger);
    table->CreateDataSet();
    const struct { int code; int parent; const char* name; } rows[] = {
        {1, 0, "корень"}, {2, 1, "ветка"}, {3, 2, "лист"}, {4, 0, "другой"}};
    for (const auto& r : rows) {
        table->Append();
        table->FieldByName(QStringLiteral("Code"))->SetAsInteger(r.code);
        if (r.parent)
            table->FieldByName(QStringLiteral("Parent"))->SetAsInteger(r.parent);
        table->FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromUtf8(r.name));
        table->Post();
    }
    ShowTableAsTree(table, QStringLiteral("Code"), QStringLiteral("Parent"));
    PumpDBGrid();
    SelectColumn("Name");
    EXPECT_TRUE(Search(QStringLiteral("лист"), AllCi, ltdAllEh));
    EXPECT_EQ(Code(), 3);
    EXPECT_TRUE(Search(QStringLiteral("другой"), AllCi, ltdUpEh));
    EXPECT_EQ(Code(), 4);
    EXPECT_FALSE(Search(QStringLiteral("нет"), AllCi, ltdUpEh));
    EXPECT_EQ(Code(), 4);
}
}  // namespace

