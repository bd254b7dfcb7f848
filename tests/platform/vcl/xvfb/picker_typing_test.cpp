// On the X server: a date typed into the picker is read as the whole text typed, checked once it
// is complete, on Enter or when the picker is left; a date that does not exist is an error, and
// the picker keeps and shows the date it had.
#include "support/XvfbEnvironment.h"

#include "platform/rtl/Guards.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "support/ScreenPictures.h"
#include "support/WidgetInput.h"
#include "support/QStringPrint.h"

#include <QApplication>

using namespace testsupport;

namespace {

QString D(TDateTime d) { return FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), d); }

struct TPickerOnX {
    std::unique_ptr<TForm> Form = CreateUnique<TForm>(nullptr);
    TDateTimePicker* P = nullptr;
    TEdit* Other = nullptr;
    int Changes = 0;
    QStringList Errors;
    struct Sink {
        QStringList* errors;
        void Run(TObject*, Exception* e) { errors->push_back(e->Message()); }
    } sink{&Errors};

    TPickerOnX()
    {
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(60, 60, 300, 120);
        P = Create<TDateTimePicker>(Form.get());
        P->SetParent(Form.get());
        P->SetBounds(10, 10, 120, 23);
        Other = Create<TEdit>(Form.get());
        Other->SetParent(Form.get());
        Other->SetBounds(10, 50, 120, 21);
        P->OnChange = TNotifyEvent([this](TObject*) { ++Changes; });
        Application->OnException = TExceptionEvent(&sink, &Sink::Run);
        Form->Show();
        ActivateUntil(
            Form->Widget(), [&] { return QApplication::focusWidget() == P->Widget(); }, [&] { P->SetFocus(); });
    }
    ~TPickerOnX() { Application->OnException = TExceptionEvent(); }
    // The picker holding Start, the keyboard on its first part.
    void Reset(TDateTime Start)
    {
        P->SetDateTime(Start);
        while (P->FocusedPart() > 0)
            PressKey(P->Widget(), Qt::Key_Left);
        Changes = 0;
        Errors.clear();
    }
};

}  // namespace

TEST(PickerTypingOnX, TheTypedDateIsTakenWholeNeverANearbyOne)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no X server";
    TPickerOnX f;
    ASSERT_TRUE(f.P->Focused());
    const TDateTime noon = EncodeTime(12, 0, 0, 0);
    struct Case {
        const char* what;
        TDateTime start;
        const char* typed;
        Qt::Key then;   // Qt::Key_unknown: nothing
        const char* value;   // what the picker holds afterwards
        const char* shown;   // what it shows
        const char* error;   // nullptr: none
    } cases[] = {
        {"29 February of a leap year typed over a common year", EncodeDate(2023, 3, 15) + noon, "29022024",
         Qt::Key_unknown, "29.02.2024 12:00", "29.02.2024", nullptr},
        {"the day of a longer month kept while a short month is typed", EncodeDate(2024, 1, 31) + noon, "30042024",
         Qt::Key_unknown, "30.04.2024 12:00", "30.04.2024", nullptr},
        {"a whole date that does not exist", EncodeDate(2024, 3, 15) + noon, "30022024", Qt::Key_unknown,
         "15.03.2024 12:00", "15.03.2024", "Дата \"30.02.2024\" введена неверно."},
        {"a day past the month's end, then Enter", EncodeDate(2023, 2, 10) + noon, "31", Qt::Key_Return,
         "10.02.2023 12:00", "10.02.2023", "Дата \"31.02.2023\" введена неверно."},
        {"a day and a month, then Enter", EncodeDate(2023, 2, 10) + noon, "0503", Qt::Key_Return,
         "05.03.2023 12:00", "05.03.2023", nullptr},
        {"a day that does not exist, then Esc", EncodeDate(2023, 2, 10) + noon, "30", Qt::Key_Escape,
         "10.02.2023 12:00", "10.02.2023", nullptr},
        {"a year of three digits, then Enter", EncodeDate(2023, 2, 10) + noon, "1002024", Qt::Key_Return,
         "10.02.2023 12:00", "10.02.2023", "Дата \"10.02.0024\" введена неверно."},
    };
    for (const Case& c : cases) {
        f.Reset(c.start);
        Type(f.P, QString::fromLatin1(c.typed));
        if (c.then != Qt::Key_unknown)
            PressKey(f.P->Widget(), c.then);
        WaitEvents(20);
        EXPECT_EQ(D(f.P->DateTime()), QString::fromLatin1(c.value)) << c.what;
        EXPECT_EQ(f.P->DisplayText(), QString::fromLatin1(c.shown)) << c.what;
        EXPECT_EQ(f.Changes, c.error || f.P->DateTime() == c.start ? 0 : 1) << c.what;
        EXPECT_EQ(f.Errors.join(u'\n'), c.error ? QString::fromUtf8(c.error) : QString()) << c.what;
    }
}

TEST(PickerTypingOnX, EnterTakesAYearStillBeingTyped)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no X server";
    TPickerOnX f;
    f.Reset(EncodeDate(2024, 5, 20));
    PressKey(f.P->Widget(), Qt::Key_Right);
    PressKey(f.P->Widget(), Qt::Key_Right);
    Type(f.P, QStringLiteral("19"));
    EXPECT_EQ(f.P->DateTime(), EncodeDate(2024, 5, 20));
    PressKey(f.P->Widget(), Qt::Key_Return);
    EXPECT_EQ(f.P->DateTime(), EncodeDate(2019, 5, 20));
    EXPECT_EQ(f.Changes, 1);
    EXPECT_TRUE(f.Errors.isEmpty()) << f.Errors.join(u'\n').toStdString();
}

// Leaving with a date that does not exist: the error is shown once, in Russian, and the picker
// shows and holds the date it had, so what it shows is what it gives.
TEST(PickerTypingOnX, LeavingWithADateThatDoesNotExistShowsTheDateHeld)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no X server";
    TPickerOnX f;
    f.Reset(EncodeDate(2023, 2, 10));
    Type(f.P, QStringLiteral("29"));
    try {
        f.Other->SetFocus();
    } catch (EConvertError& e) {
        f.Errors << e.Message();
    }
    WaitEvents(50);
    EXPECT_EQ(f.Errors.join(u'\n'), QStringLiteral("Дата \"29.02.2023\" введена неверно."));
    EXPECT_EQ(f.P->DateTime(), EncodeDate(2023, 2, 10));
    EXPECT_EQ(f.P->DisplayText(), QStringLiteral("10.02.2023"));
    EXPECT_EQ(f.Changes, 0);
}
