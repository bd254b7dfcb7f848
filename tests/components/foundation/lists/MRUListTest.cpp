/*
 * Tests for TMRUListEh, a list of recently used texts. Each test builds a list with no owner,
 * feeds it texts through Add and compares Items with the expected order through Texts. The cases
 * cover how known texts are matched with and without case and moved to the end, how blank texts
 * are skipped, and how the limit trims the oldest entries. They also cover filtering by a typed
 * head into a TStringList, where OnFilterItem gets the final say and a key press waiting in the
 * queue can stop the filter. Assign is checked for carrying the settings over and firing the
 * target's events.
 */
#include "platform/vcl/VclTestSupport.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/vcl/Forms.h"
#include "platform/winapi/WinUser.h"
#include "support/StringsText.h"

namespace {

using testsupport::Texts;

TEST(MRUList, AddMovesKnownTextsToTheEnd)
{
    TMRUListEh mru(nullptr);
    for (const char* s : {"Alpha", "beta", "ALPHA", "gamma"})
        mru.Add(QString::fromLatin1(s));
    // Without regard to case "ALPHA" is "Alpha", which moved to the end and kept its spelling.
    EXPECT_EQ(Texts(mru.Items()), (QStringList{"beta", "Alpha", "gamma"}));
    // Once the list is case sensitive, "BETA" no longer matches "beta", so it is appended as a
    // fourth entry instead of moving the existing one.
    mru.SetCaseSensitive(true);
    mru.Add("BETA");
    EXPECT_EQ(Texts(mru.Items()), (QStringList{"beta", "Alpha", "gamma", "BETA"}));
}

TEST(MRUList, EmptyAndBlankTextsChangeNothing)
{
    TMRUListEh mru(nullptr);
    mru.Add("x");
    // A null string, spaces only, and a mix of space, tab, CR and LF all count as blank here; the
    // list must still hold only "x".
    for (const QString& s : {QString(), QStringLiteral("   "), QStringLiteral("\t \r\n")})
        mru.Add(s);
    EXPECT_EQ(Texts(mru.Items()), QStringList{"x"});
    // A text with blanks around it is kept as typed.
    mru.Add(" y ");
    // Index 1 because "x" keeps index 0 and a new text is appended after it.
    EXPECT_EQ(mru.Items()->Strings(1), QStringLiteral(" y "));
}

TEST(MRUList, LimitDropsTheOldest)
{
    TMRUListEh mru(nullptr);
    // With the default limit, as the assertions show, adding 101 texts drops "1", the oldest, so
    // "2" becomes the first entry.
    for (int i = 1; i <= 101; ++i)
        mru.Add(QString::number(i));
    EXPECT_EQ(mru.Items()->Count(), 100);
    EXPECT_EQ(mru.Items()->Strings(0), QStringLiteral("2"));
    // Shrinking the limit trims from the front and keeps the newest five: 97 to 101.
    mru.SetLimit(5);
    EXPECT_EQ(Texts(mru.Items()), (QStringList{"97", "98", "99", "100", "101"}));
    // A negative limit keeps nothing instead of failing on an empty list.
    mru.SetLimit(-3);
    EXPECT_EQ(mru.Limit(), 0);
    EXPECT_EQ(mru.Items()->Count(), 0);
    // With the limit at 0, Add stores nothing.
    mru.Add("z");
    EXPECT_EQ(mru.Items()->Count(), 0);
}

TEST(MRUList, HugeTextsAreKeptWhole)
{
    TMRUListEh mru(nullptr);
    // About four million characters followed by "end", to check that nothing gets truncated.
    const QString huge = QString(4 * 1024 * 1024, QChar(u'я')) + QStringLiteral("end");
    mru.Add(huge);
    mru.Add(QStringLiteral("я"));
    mru.Add(huge);   // known: moved, not doubled
    // The two entries are "я" at index 0 and the huge text, which was moved behind it at index 1.
    ASSERT_EQ(mru.Items()->Count(), 2);
    EXPECT_EQ(mru.Items()->Strings(1).size(), huge.size());
    TStringList out;
    // Without case, the head "ЯЯ" matches the huge text, which starts with two "я". The single "я"
    // is shorter than the head, so only one item passes.
    EXPECT_TRUE(mru.FilterItemsTo(&out, QStringLiteral("ЯЯ")));
    ASSERT_EQ(out.Count(), 1);
    EXPECT_EQ(out.Strings(0), huge);
}

TEST(MRUList, FilterByHead)
{
    TMRUListEh mru(nullptr);
    for (const char* s : {"abc", "Abd", "b", "ab"})
        mru.Add(QString::fromLatin1(s));
    TStringList out;
    out.Add("stale");
    // "stale" is expected to be gone, so the target is cleared first; an empty head lets every
    // item through in list order.
    EXPECT_TRUE(mru.FilterItemsTo(&out, QString()));
    EXPECT_EQ(Texts(&out), (QStringList{"abc", "Abd", "b", "ab"}));
    mru.FilterItemsTo(&out, "ab");
    EXPECT_EQ(Texts(&out), (QStringList{"abc", "Abd", "ab"}));
    mru.FilterItemsTo(&out, "abcd");   // longer than every item
    EXPECT_EQ(out.Count(), 0);
    mru.SetCaseSensitive(true);
    mru.FilterItemsTo(&out, "ab");
    // Case sensitive, "Abd" no longer starts with "ab", so only "abc" and "ab" remain.
    EXPECT_EQ(Texts(&out), (QStringList{"abc", "ab"}));

    // The event has the last word.
    mru.OnFilterItem = [](TObject*, bool& accept) { accept = !accept; };
    mru.FilterItemsTo(&out, "ab");
    EXPECT_EQ(Texts(&out), (QStringList{"Abd", "b"}));
}

TEST(MRUList, WaitingKeyPressStopsTheFilterEvery100Items)
{
    TMRUListEh mru(nullptr);
    // Raised above 250 so that none of the 250 texts is trimmed away.
    mru.SetLimit(1000);
    for (int i = 0; i < 250; ++i)
        mru.Add(QString::number(i));
    TStringList out;
    auto* target = Create<TForm>(nullptr);
    // A key-down waits in the form's queue, so the filter returns false and keeps only what it
    // collected before it stopped.
    ASSERT_TRUE(PostMessage(target->Handle(), WM_KEYDOWN, VK_DOWN, 0));
    EXPECT_FALSE(mru.FilterItemsTo(&out, QString()));
    EXPECT_EQ(out.Count(), 1);   // stopped after the first item
    // With cancelling off, the same waiting key no longer stops the filter, and all 250 items come
    // through.
    mru.SetCancelIfKeyInQueue(false);
    EXPECT_TRUE(mru.FilterItemsTo(&out, QString()));
    EXPECT_EQ(out.Count(), 250);
    TMsg m;
    // Drains the key-downs so that, with cancelling turned back on, the filter finds no waiting
    // key and completes.
    while (PeekMessage(m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
    }
    mru.SetCancelIfKeyInQueue(true);
    EXPECT_TRUE(mru.FilterItemsTo(&out, QString()));
    delete target;
}

TEST(MRUList, AssignAndEvents)
{
    TMRUListEh a(nullptr), b(nullptr);
    int activeChanged = 0;
    b.OnActiveChanged = [&](TObject*) { ++activeChanged; };
    a.SetActive(true);
    a.Add("one");
    a.SetLimit(10);
    a.SetRows(3);
    a.SetCaseSensitive(true);
    a.SetAutoAdd(false);
    a.SetWidth(77);
    // b's Active goes from false to true, so its OnActiveChanged fires exactly once during Assign.
    b.Assign(&a);
    EXPECT_TRUE(b.Active());
    EXPECT_EQ(activeChanged, 1);
    EXPECT_EQ(Texts(b.Items()), QStringList{"one"});
    EXPECT_EQ(b.Limit(), 10);
    EXPECT_EQ(b.Rows(), 3);
    EXPECT_TRUE(b.CaseSensitive());
    EXPECT_FALSE(b.AutoAdd());
    EXPECT_EQ(b.Width(), 77);

    QStringList log;
    b.OnSetDropDown = [&](TObject*) { log << "drop"; };
    b.OnSetCloseUp = [&](TObject*, bool accept) { log << (accept ? "accept" : "cancel"); };
    // The events fire in call order, and CloseUp passes its accept flag on to OnSetCloseUp.
    b.DropDown();
    b.CloseUp(false);
    EXPECT_EQ(log, (QStringList{"drop", "cancel"}));
}

}  // namespace
