// The vertical scroll bar driven by the mouse: over an SQL query or another dataset without an
// in-memory table it moves the dataset (record numbers when the dataset has them, five positions
// when not); over an in-memory table it scrolls the rows and leaves the current record.
#include "MouseDrag.h"

#include "components/foundation/GridToolCtrlsEh.h"
#include "platform/ado/ADODB.h"
#include "platform/ado/SqlFixture.h"
#include "support/ArrayDataSet.h"
#include "support/DriverRows.h"

#include <QTemporaryDir>
#include <memory>

using namespace testsupport;

namespace {

// Records without numbers, as a server cursor gives them.
class TUnnumberedDataSet : public TArrayDataSet {
public:
    using TArrayDataSet::TArrayDataSet;
    bool IsSequenced() override { return false; }
};

class VertScrollBarMouse : public GridMouseDrag {
protected:
    QTemporaryDir dir;
    TDataSet* ds = nullptr;

    int InitialRecords() override { return 60; }
    void UseQuery()
    {
        auto* conn = Create<TADOConnection>(form.get());
        conn->SetLoginPrompt(false);
        conn->SetConnectionString(ConnStr(dir.path(), QStringLiteral("bar"), true));
        conn->Open();
        QStringList rows;
        for (int i = 1; i <= 60; ++i)
            rows << QStringLiteral("(%1, 'Имя %1')").arg(i);
        conn->Execute(QStringLiteral("CREATE TABLE Lines(Code int NOT NULL PRIMARY KEY, Name varchar(20) NOT NULL)\n"
                                     "INSERT INTO Lines VALUES ") + rows.join(QStringLiteral(", ")));
        auto* q = Create<TADOQuery>(form.get());
        q->SetConnection(conn);
        q->SQL()->Add(QStringLiteral("SELECT Code, Name FROM Lines ORDER BY Code"));
        q->Open();
        Use(q);
    }
    void UseUnnumbered()
    {
        auto* a = Create<TUnnumberedDataSet>(form.get());
        a->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        a->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        for (int i = 1; i <= 60; ++i)
            a->AddRow({Variant(i), Variant(QStringLiteral("Имя %1").arg(i))});
        a->Open();
        Use(a);
    }
    void Use(TDataSet* D)
    {
        ds = D;
        grid->DataSource()->SetDataSet(ds);
        ShowAndFocus(form.get(), grid);
        WaitEvents(50);
    }
    TScrollBar* Bar() { return grid->VertScrollBarPanelControl()->ScrollBar(); }
    int Code() { return ds->FieldByName(QStringLiteral("Code"))->AsInteger(); }
    void ClickBar(TPoint P)
    {
        Send(QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, Bar());
        Send(QEvent::MouseButtonRelease, P, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, Bar());
        WaitEvents(30);
    }
    // Drags the thumb to a fraction of the track (0 top, 1 bottom; the ends pulled past the
    // track) and lets it go.
    void DragThumb(double Fraction)
    {
        const TRect thumb = Bar()->ThumbRect();
        const TPoint from((thumb.Left + thumb.Right) / 2, (thumb.Top + thumb.Bottom) / 2);
        const int top = Bar()->FirstButtonRect().Bottom, bottom = Bar()->SecondButtonRect().Top;
        const int room = bottom - top - thumb.Height();
        const int past = Fraction <= 0 ? -20 : Fraction >= 1 ? 20 : 0;
        const TPoint to(from.X, top + thumb.Height() / 2 + int(room * Fraction) + past);
        DragThumbTo(from, to);
    }
    // A thumb dragged a little and let go where it stood.
    void NudgeThumb()
    {
        const TRect thumb = Bar()->ThumbRect();
        const TPoint from((thumb.Left + thumb.Right) / 2, (thumb.Top + thumb.Bottom) / 2);
        DragThumbTo(from, TPoint(from.X, from.Y + 1));
    }
    void DragThumbTo(TPoint from, TPoint to)
    {
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, Bar());
        Send(QEvent::MouseMove, TPoint(from.X, (from.Y + to.Y) / 2), Qt::NoButton, Qt::LeftButton, Qt::NoModifier, Bar());
        Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier, Bar());
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, Bar());
        WaitEvents(30);
    }
};

TEST_F(VertScrollBarMouse, OverAQueryTheBarMovesTheCursorByRecordNumbers)
{
    UseQuery();
    ASSERT_TRUE(Bar()->Visible());
    const int page = grid->VisibleDataRowCount();
    ASSERT_GT(page, 3);
    EXPECT_EQ(Bar()->Min(), 1);
    EXPECT_EQ(Bar()->MaxPos(), 60);

    ClickBar(TPoint(Bar()->ClientWidth() / 2, (Bar()->SecondButtonRect().Top + Bar()->SecondButtonRect().Bottom) / 2));
    EXPECT_EQ(Code(), grid->DataLink()->RecordCount() + 1) << "one record below the last row shown";
    ds->First();
    WaitEvents(30);
    const TRect thumb = Bar()->ThumbRect();
    ClickBar(TPoint(Bar()->ClientWidth() / 2, thumb.Bottom + 3));
    EXPECT_EQ(Code(), 1 + page) << "a page below the thumb";
    EXPECT_EQ(Bar()->Position(), Code());

    DragThumb(1.0);
    EXPECT_EQ(Code(), 60);
    DragThumb(0.5);
    EXPECT_NEAR(Code(), 30, 3);
    EXPECT_EQ(Bar()->Position(), Code());
    DragThumb(0.0);
    EXPECT_EQ(Code(), 1);
}

TEST_F(VertScrollBarMouse, WithoutRecordNumbersOnlyTheEndsOfTheThumbMove)
{
    UseUnnumbered();
    EXPECT_EQ(Bar()->Min(), 0);
    EXPECT_EQ(Bar()->Max(), 4);
    ds->MoveBy(20);
    WaitEvents(30);
    const int code = Code();
    EXPECT_EQ(Bar()->Position(), 2);
    NudgeThumb();
    EXPECT_EQ(Code(), code) << "the middle means no record";
    DragThumb(1.0);
    EXPECT_EQ(Code(), 60);
    EXPECT_EQ(Bar()->Position(), 4);
    DragThumb(0.0);
    EXPECT_EQ(Code(), 1);
}

TEST_F(VertScrollBarMouse, OverAnInMemoryTableTheThumbScrollsRowsAndKeepsTheRecord)
{
    Use(table);
    const int top = grid->TopRow();
    DragThumb(1.0);
    EXPECT_GT(grid->TopRow(), top + 40);
    EXPECT_EQ(Code(), 1);
    DragThumb(0.0);
    EXPECT_EQ(grid->TopRow(), top);
}

// A table whose driver still holds most of its records: each pull of the thumb to the bottom
// reads on the records that come into view, the current record stays, and the grid tells of its
// new top row.
TEST_F(VertScrollBarMouse, AtTheBottomOfAPartlyReadTableTheThumbReadsOn)
{
    auto* partly = Create<TMemTableEh>(form.get());
    partly->SetDataDriver(MakeDriverOverNamedRows(form.get(), 300));
    partly->Open();
    Use(partly);
    // (the grid outlives this body: the count goes with the handler)
    auto topLeftChanges = std::make_shared<int>(0);
    grid->OnTopLeftChanged = [topLeftChanges](TObject*) { ++*topLeftChanges; };
    const auto read = [partly] { return partly->RecordsStore()->RecordsList()->Count(); };
    const int before = read();
    ASSERT_LT(before, 100);

    DragThumb(1.0);
    const int once = read();
    const int top = grid->TopRow();
    EXPECT_GT(once, before);
    EXPECT_GT(*topLeftChanges, 0);
    DragThumb(1.0);
    EXPECT_GT(read(), once);
    EXPECT_GT(grid->TopRow(), top) << "the rows read on are scrolled to";
    EXPECT_EQ(Code(), 1);
}

}  // namespace
