// The number and date edits bound to a table's fields, typed into with keys the X server hands
// to the program: the first key puts the table into edit, what is typed reaches the field on
// leaving, and Escape gives the field's value back.
#include "EditOnXServer.h"

#include "components/memtable/MemTableEh.h"
#include "platform/rtl/SysUtils.h"

using namespace testsupport;

namespace {

template <class TEdit>
class BoundTyping : public EditOnXServer<TEdit> {
protected:
    using Base = EditOnXServer<TEdit>;
    // Bind must run before ShowFocused. It adds the field definition before CreateDataSet, appends
    // one record holding Value, and moves to it with First. Only then does it give the edit its
    // data source and field name, so the edit starts out showing that record's value.
    void Bind(TFieldType Type, const char* Name, const Variant& Value)
    {
        Table = Create<TMemTableEh>(Base::Form.get());
        Table->FieldDefs()->Add(QLatin1String(Name), Type);
        Table->CreateDataSet();
        Table->AppendRecord({Value});
        Table->First();
        Source = Create<TDataSource>(Base::Form.get());
        Source->SetDataSet(Table);
        Base::Edit->SetDataSource(Source);
        Base::Edit->SetDataField(QLatin1String(Name));
    }
    // Returns the table's only field, the one Bind defined, at index 0.
    TField* F() { return Table->Fields()->Fields(0); }
    TMemTableEh* Table = nullptr;
    TDataSource* Source = nullptr;
};

using NumberBound = BoundTyping<TDBNumberEditEh>;
using DateBound = BoundTyping<TDBDateTimeEditEh>;

// 1.5 shows as "1,5" with a decimal comma, and End puts the caret after it. Typing "2" gives 1,52;
// the "5" would be a third decimal, so the field gets 1.52.
TEST_F(NumberBound, TypedOverAFloatFieldReachesItOnLeaving)
{
    Bind(ftFloat, "Sum", Variant(1.5));
    ShowFocused();
    Key(xkey::End);
    // the third decimal is refused
    Type(QStringLiteral("25"));
    // The first typed key alone puts the table into dsEdit, before the edit is left.
    EXPECT_TRUE(WaitFor([&] { return Table->State() == dsEdit; }));
    // Tab moves the focus to Other, and leaving is what writes the text to the field. The test
    // waits for the focus to arrive before it reads the field.
    Key(xkey::Tab);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Other->Widget(); }));
    EXPECT_DOUBLE_EQ(F()->AsFloat(), 1.52);
    EXPECT_EQ(Edit->EditText(), QStringLiteral("1,52"));
}

// Appending "3" turns 7 into 73. The test waits until the edit's value has moved off 7, so that
// Escape has a change to undo.
TEST_F(NumberBound, EscapeGivesTheFieldsValueBack)
{
    Bind(ftFloat, "Sum", Variant(7.0));
    ShowFocused();
    Key(xkey::End);
    Type(QStringLiteral("3"));
    ASSERT_TRUE(WaitFor([&] { return Edit->Value().AsDouble() != 7.0; }));
    Key(xkey::Escape);
    EXPECT_TRUE(Shows(QStringLiteral("7")));
    EXPECT_DOUBLE_EQ(Edit->Value().AsDouble(), 7.0);
}

TEST_F(NumberBound, ANegativeNumberIsTyped)
{
    Bind(ftFloat, "Sum", Variant::Null());
    ShowFocused();
    // The field starts null, so the minus sign comes first and the comma serves as the decimal
    // separator. On failure the edit's text is printed.
    Type(QStringLiteral("-12,5"));
    EXPECT_TRUE(WaitFor([&] { return !Edit->Value().IsNull() && Edit->Value().AsDouble() == -12.5; })) << Edit->EditText().toStdString();
    Key(xkey::Tab);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Other->Widget(); }));
    EXPECT_DOUBLE_EQ(F()->AsFloat(), -12.5);
}

TEST_F(NumberBound, AnIntegerField)
{
    Bind(ftInteger, "Qty", Variant(3));
    ShowFocused();
    // End, then "4", turns 3 into 34. Up steps it by one to 35, which Tab then writes to the
    // integer field.
    Key(xkey::End);
    Type(QStringLiteral("4"));
    Key(xkey::Up);
    Key(xkey::Tab);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Other->Widget(); }));
    EXPECT_EQ(F()->AsInteger(), 35);
}

TEST_F(DateBound, TypedOverADateFieldReachesItOnLeaving)
{
    Bind(ftDate, "Day", Variant::FromDate(EncodeDate(2024, 3, 15)));
    ShowFocused();
    // With the caret at the start of 15.03.2024, "0702" overwrites the day and the month and
    // leaves the year, giving 07.02.2024.
    Key(xkey::Home);
    Type(QStringLiteral("0702"));
    EXPECT_TRUE(WaitFor([&] { return Table->State() == dsEdit; }));
    Key(xkey::Tab);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Other->Widget(); }));
    EXPECT_EQ(F()->AsDateTime(), EncodeDate(2024, 2, 7));
}

TEST_F(DateBound, ATimeTypedKeepsTheFieldsDate)
{
    // The time kind edits only the time part. "1130" gives 11:30, and the date part of 15 March
    // 2024 stays in the field.
    Bind(ftDateTime, "At", Variant::FromDate(EncodeDate(2024, 3, 15) + EncodeTime(10, 0, 0, 0)));
    Edit->SetKind(dtkTimeEh);
    ShowFocused();
    Key(xkey::Home);
    Type(QStringLiteral("1130"));
    Key(xkey::Tab);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Other->Widget(); }));
    EXPECT_EQ(F()->AsDateTime(), EncodeDate(2024, 3, 15) + EncodeTime(11, 30, 0, 0));
}

TEST_F(DateBound, EscapeGivesTheFieldsValueBack)
{
    Bind(ftDate, "Day", Variant::FromDate(EncodeDate(2024, 3, 15)));
    ShowFocused();
    Key(xkey::Home);
    // Only the day has been typed over when Escape brings back 15.03.2024, both on the screen and
    // as the edit's value.
    Type(QStringLiteral("07"));
    Key(xkey::Escape);
    EXPECT_TRUE(Shows(QStringLiteral("15.03.2024")));
    EXPECT_EQ(Edit->Value().AsDateTime(), EncodeDate(2024, 3, 15));
}

TEST_F(DateBound, CalendarOverABoundField)
{
    Bind(ftDate, "Day", Variant::FromDate(EncodeDate(2024, 3, 15)));
    ShowFocused();
    // A click at the button's centre opens the calendar. Down moves one week on, from 15 to 22
    // March, and Return picks that day and closes it. The table is already in dsEdit before the
    // edit is left.
    Pointer.Click(ButtonCentre());
    ASSERT_TRUE(WaitFor([&] { return Edit->CalendarVisible(); }));
    Key(xkey::Down);
    Key(xkey::Return);
    ASSERT_TRUE(WaitFor([&] { return !Edit->CalendarVisible(); }));
    EXPECT_EQ(Table->State(), dsEdit);
    Key(xkey::Tab);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Other->Widget(); }));
    EXPECT_EQ(F()->AsDateTime(), EncodeDate(2024, 3, 22));
}

TEST_F(NumberBound, CalculatorOverABoundField)
{
    Bind(ftFloat, "Sum", Variant(4.0));
    ShowFocused();
    Pointer.Click(ButtonCentre());
    ASSERT_TRUE(WaitFor([&] { return Edit->CalculatorVisible(); }));
    // The calculator starts from the field's 4. After "*3" and two Returns it is closed, and Tab
    // writes 4*3 = 12 to the field.
    Type(QStringLiteral("*3"));
    Key(xkey::Return);
    Key(xkey::Return);
    ASSERT_TRUE(WaitFor([&] { return !Edit->CalculatorVisible(); }));
    Key(xkey::Tab);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Other->Widget(); }));
    EXPECT_DOUBLE_EQ(F()->AsFloat(), 12.0);
}

TEST_F(DateBound, AStepReachesTheField)
{
    Bind(ftDate, "Day", Variant::FromDate(EncodeDate(2024, 3, 15)));
    ShowFocused();
    Key(xkey::Home);
    // With the caret on the day, Up steps 15 to 16 March.
    Key(xkey::Up);
    EXPECT_TRUE(Shows(QStringLiteral("16.03.2024")));
    Key(xkey::Tab);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Other->Widget(); }));
    EXPECT_EQ(F()->AsDateTime(), EncodeDate(2024, 3, 16));
}

TEST_F(NumberBound, AFieldsDisplayFormatWithASuffix)
{
    Bind(ftFloat, "Sum", Variant(1234.5));
    // The format groups thousands and adds a quoted suffix. ShowFocused(Other) leaves the edit
    // unfocused, so the suffix shows at first.
    static_cast<TFloatField*>(F())->SetDisplayFormat(QStringLiteral("#,##0.00 'руб.'"));
    ShowFocused(Other);
    const QString nbsp = QString(QChar(0x00A0));
    EXPECT_TRUE(Shows(QStringLiteral("1") + nbsp + QStringLiteral("234,50 руб.")));
    Edit->SetFocus();
    // In focus the suffix is dropped, and the thousands are still split by a no-break space.
    EXPECT_TRUE(Shows(QStringLiteral("1") + nbsp + QStringLiteral("234,50")));
    Key(xkey::Home);
    Type(QStringLiteral("9"));
    EXPECT_TRUE(Shows(QStringLiteral("91") + nbsp + QStringLiteral("234,50")));
    const QPoint middle = Screen(Edit, TPoint(Edit->Width() / 3, Edit->Height() / 2));
    // One notch of the wheel at a third of the width takes 91234.5 to 91235.5, and that value
    // reaches the field and the suffixed display on leaving.
    Pointer.Wheel(middle, true, 1);
    EXPECT_TRUE(WaitFor([&] { return Edit->Value().AsDouble() == 91235.5; }));
    Key(xkey::Tab);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Other->Widget(); }));
    EXPECT_DOUBLE_EQ(F()->AsFloat(), 91235.5);
    EXPECT_TRUE(Shows(QStringLiteral("91") + nbsp + QStringLiteral("235,50 руб.")));
}

}  // namespace
