// Message boxes and common dialogs: answered by a scripted user through the dialog hook, and
// shown for real (Qt's own dialogs, offscreen) and worked through their widgets.
#include "platform/vcl/VclTestSupport.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Printers.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/rtl/Guards.h"
#include "support/DialogScript.h"

#include <gtest/gtest-spi.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using testsupport::TDialogScript;

namespace {

// Runs Action on the first modal dialog that comes up (polling, as the dialog's own loop runs).
void WhenModal(std::function<void(QWidget*)> Action)
{
    // The timer has no parent and deletes itself once a modal widget is found. It must be armed
    // before the call that opens the dialog, because that call blocks in the dialog's own loop and
    // the 10 ms ticks are then handled inside it.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, Action] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopping before Action means a tick handled while Action runs cannot run it a second
            // time.
            timer->stop();
            timer->deleteLater();
            Action(w);
        }
    });
    timer->start();
}

// Captions come in the box's own button order, which is why callers sort them before comparing.
QStringList ButtonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* b : box->buttons())
        texts << b->text();
    return texts;
}

// The match is exact, mnemonic ampersand included. A missing caption gives nullptr, which callers
// click without checking.
QAbstractButton* ButtonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Only a key press is sent, with no release, and it is delivered synchronously to the given
// widget.
void PressKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

}  // namespace

// ---------------------------------------------------------------- message boxes

TEST(MessageBox, RealBoxShowsRussianButtonsAndTheIcon)
{
    QStringList texts;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    // The handler runs inside the box's loop. Clicking "&Нет" closes the box, so MessageBox
    // returns only after the captures are taken.
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        texts = ButtonTexts(box);
        icon = box->icon();
        title = box->windowTitle();
        ButtonWithText(box, QStringLiteral("&Нет"))->click();
    });
    const int r = Application->MessageBox(QStringLiteral("Вы действительно хотите удалить запись?"),
                                          QStringLiteral("Удаление записи"), MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(r, IDNO);
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(title, QStringLiteral("Удаление записи"));
    // The sort removes the dependence on the layout's button order.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
}

TEST(MessageBox, KeyboardEscapeAndEnterFollowThePlatform)
{
    struct Case {
        UINT Type;
        int Key;
        int Expected;
    };
    // Escape maps to Cancel when there is one, to the only button of an OK box, and to No
    // otherwise. Return picks the MB_DEFBUTTONn button, counting from the first.
    const Case cases[] = {
        {MB_OKCANCEL | MB_ICONWARNING, Qt::Key_Escape, IDCANCEL},
        {MB_OK | MB_ICONERROR, Qt::Key_Escape, IDOK},
        {MB_YESNOCANCEL, Qt::Key_Return, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, Qt::Key_Return, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, Qt::Key_Return, IDCANCEL},
        {MB_YESNO, Qt::Key_Escape, IDNO},
    };
    for (const Case& c : cases) {
        // WhenModal is re-armed on each pass because its timer deletes itself after the first
        // dialog it sees.
        WhenModal([&](QWidget* w) { PressKey(w, c.Key); });
        EXPECT_EQ(::MessageBox(nullptr, QStringLiteral("text"), QStringLiteral("caption"), c.Type), c.Expected)
            << "type " << c.Type << " key " << c.Key;
    }
}

TEST(MessageBox, HookSeesTheBoxAndItsAnswerIsReturned)
{
    // A TDialogScript takes the dialogs in place of a user: each Then queues one answer, and Calls
    // records every dialog it was shown.
    TDialogScript user;
    user.Then(IDRETRY);
    EXPECT_EQ(::MessageBox(nullptr, QStringLiteral("Диск не готов"), QStringLiteral("Ошибка"),
                           MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON2),
              IDRETRY);
    ASSERT_EQ(user.Calls.size(), 1u);
    const TDialogCall& c = user.Calls[0];
    EXPECT_EQ(c.Kind, TDialogKind::MessageBox);
    // Only the icon flag is recorded here, without the button and default flags of the type.
    EXPECT_EQ(c.Icon, UINT(MB_ICONERROR));
    EXPECT_EQ(c.Buttons, (std::vector<int>{IDABORT, IDRETRY, IDIGNORE}));
    EXPECT_EQ(c.ButtonCaptions,
              (QStringList{QStringLiteral("&Прервать"), QStringLiteral("&Повторить"), QStringLiteral("&Пропустить")}));
    // The default is a zero-based index, so MB_DEFBUTTON2 on Abort, Retry, Ignore gives 1, which
    // is Retry.
    EXPECT_EQ(c.DefaultButton, 1);
}

TEST(MessageDlg, ButtonsCaptionsDefaultsAndIcons)
{
    struct Case {
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        QString Caption;
        UINT Icon;
        std::vector<int> Results;
        QStringList Captions;
        int Default;
    };
    // Results list the buttons in their fixed order, and Default is an index into that order. With
    // OK present OK is the default, as index 2 in the third case; without it Yes is the default.
    // An empty set shows a single OK.
    const Case cases[] = {
        {mtConfirmation, {mbOK, mbCancel}, QStringLiteral("Подтверждение"), MB_ICONQUESTION, {mrOk, mrCancel},
         {QStringLiteral("OK"), QStringLiteral("Отмена")}, 0},
        // Order is the buttons' own, whatever the set was written as; Yes is default without OK.
        {mtError, {mbAll, mbNo, mbYes}, QStringLiteral("Ошибка"), MB_ICONERROR, {mrYes, mrNo, mrAll},
         {QStringLiteral("&Да"), QStringLiteral("&Нет"), QStringLiteral("&Все")}, 0},
        {mtWarning, {mbYes, mbNo, mbOK}, QStringLiteral("Предупреждение"), MB_ICONWARNING, {mrYes, mrNo, mrOk},
         {QStringLiteral("&Да"), QStringLiteral("&Нет"), QStringLiteral("OK")}, 2},
        {mtInformation, {}, QStringLiteral("Информация"), MB_ICONINFORMATION, {mrOk}, {QStringLiteral("OK")}, 0},
        {mtConfirmation, {mbNoToAll, mbYesToAll, mbAbort}, QStringLiteral("Подтверждение"), MB_ICONQUESTION,
         {mrAbort, mrNoToAll, mrYesToAll},
         {QStringLiteral("&Прервать"), QStringLiteral("Н&ет для всех"), QStringLiteral("Д&а для всех")}, 0},
    };
    for (const Case& c : cases) {
        TDialogScript user;
        // Answering with the last button also checks that the result maps back from the last
        // position.
        user.Then(c.Results.back());
        // The caption expected in these cases is the word for the kind: confirmation, error,
        // warning or information.
        EXPECT_EQ(MessageDlg(QStringLiteral("m"), c.Type, c.Buttons), c.Results.back());
        ASSERT_EQ(user.Calls.size(), 1u);
        EXPECT_EQ(user.Calls[0].Caption, c.Caption);
        EXPECT_EQ(user.Calls[0].Icon, c.Icon);
        EXPECT_EQ(user.Calls[0].Buttons, c.Results);
        EXPECT_EQ(user.Calls[0].ButtonCaptions, c.Captions);
        EXPECT_EQ(user.Calls[0].DefaultButton, c.Default);
    }
}

// A program that has a name gives it to every box, whatever its kind; the icon tells the kind.
TEST(MessageDlg, EveryKindCarriesTheProgramsName)
{
    const QString before = Application->Title;
    Application->Title = QStringLiteral("Сверка камерального контроля V1.3.1");
    // Finally restores the title even when an ASSERT below leaves the test early.
    auto restore = Finally([&] { Application->Title = before; });
    // mtCustom is included, so the title replaces the caption for a box that has no kind word of
    // its own too.
    for (TMsgDlgType type : {mtWarning, mtError, mtInformation, mtConfirmation, mtCustom}) {
        TDialogScript user;
        user.Then(mrOk);
        MessageDlg(QStringLiteral("m"), type, {mbOK});
        ASSERT_EQ(user.Calls.size(), 1u);
        EXPECT_EQ(user.Calls[0].Caption, Application->Title) << int(type);
    }
}

TEST(MessageDlg, RealDialogEscapeGivesCancelElseNo)
{
    WhenModal([](QWidget* w) { PressKey(w, Qt::Key_Escape); });
    // Escape gives Cancel when Cancel is offered.
    EXPECT_EQ(MessageDlg(QStringLiteral("Delete record?"), mtConfirmation, {mbOK, mbCancel}), mrCancel);
    WhenModal([](QWidget* w) { PressKey(w, Qt::Key_Escape); });
    // Without Cancel, Escape falls back to No.
    EXPECT_EQ(MessageDlg(QStringLiteral("Ошибка при вставке значения"), mtError, {mbYes, mbNo, mbAll}), mrNo);
    WhenModal([](QWidget* w) {
        ButtonWithText(qobject_cast<QMessageBox*>(w), QStringLiteral("&Все"))->click();
    });
    EXPECT_EQ(MessageDlg(QStringLiteral("Ошибка при вставке значения"), mtError, {mbYes, mbNo, mbAll}), mrAll);
}

// An empty script counts as a failure and answers the box with Cancel.
TEST(DialogScript, AnUnscriptedDialogFailsAndIsCancelled)
{
    // The script's own failure is what is checked here.
    ::testing::TestPartResultArray failures;
    int r = 0;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        TDialogScript user;
        r = Application->MessageBox(QStringLiteral("?"), QStringLiteral("c"), MB_OKCANCEL);
    }
    EXPECT_EQ(r, IDCANCEL);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("unexpected dialog"), std::string::npos);
}

// ---------------------------------------------------------------- filter strings

TEST(DialogFilter, ParsesNamesAndMasks)
{
    struct Case {
        QString Filter;
        std::vector<std::pair<QString, QStringList>> Items;
    };
    // Items alternate as name|masks, and masks split on ';'. Blanks are trimmed and empty masks
    // dropped. A name without masks gets "*", an empty trailing pair adds nothing, an empty name
    // is kept, and an empty filter gives no items.
    const Case cases[] = {
        {QStringLiteral("Excel|*.xlsx;*.xls;*.csv"),
         {{QStringLiteral("Excel"), {QStringLiteral("*.xlsx"), QStringLiteral("*.xls"), QStringLiteral("*.csv")}}}},
        {QStringLiteral("Rich Text Files (*.RTF)|*.RTF|Text Files (*.TXT)|*.TXT"),
         {{QStringLiteral("Rich Text Files (*.RTF)"), {QStringLiteral("*.RTF")}},
          {QStringLiteral("Text Files (*.TXT)"), {QStringLiteral("*.TXT")}}}},
        {QStringLiteral(" CSV | *.csv ;; *.txt ; "), {{QStringLiteral("CSV"), {QStringLiteral("*.csv"), QStringLiteral("*.txt")}}}},
        {QStringLiteral("All"), {{QStringLiteral("All"), {QStringLiteral("*")}}}},
        {QStringLiteral("A|*.a||"), {{QStringLiteral("A"), {QStringLiteral("*.a")}}}},
        {QStringLiteral("|*.x"), {{QString(), {QStringLiteral("*.x")}}}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        const auto items = ParseDialogFilter(c.Filter);
        ASSERT_EQ(items.size(), c.Items.size()) << c.Filter.toStdString();
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].Name, c.Items[i].first) << c.Filter.toStdString();
            EXPECT_EQ(items[i].Masks, c.Items[i].second) << c.Filter.toStdString();
        }
    }
}

// ---------------------------------------------------------------- lists in boxes

TEST(BoxListLines, TheFirstTenThenHowManyMore)
{
    auto items = [](int n) {
        QStringList l;
        for (int i = 1; i <= n; ++i)
            l << QStringLiteral("f%1").arg(i);
        return l;
    };
    struct Case {
        int Kept;
        qsizetype Total;
        QStringList Lines;
    };
    // Kept is how many names are passed. A total of -1 stands for "the list is all there is", so
    // 11 names give ten lines plus "1 more" and 10 000 give 9990 more. With a given total of 25
    // and 3 kept, 25 - 3 = 22 more. Exactly ten of ten adds no summary line.
    const Case cases[] = {
        {0, -1, {}},
        {3, -1, items(3)},
        {10, -1, items(10)},
        {11, -1, items(10) << QStringLiteral("...и ещё 1.")},
        {10'000, -1, items(10) << QStringLiteral("...и ещё 9990.")},
        // the caller kept only the first ones and counted the rest
        {3, 25, items(3) << QStringLiteral("...и ещё 22.")},
        {10, 10, items(10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxListLines(items(c.Kept), c.Total), c.Lines) << c.Kept << " of " << c.Total;
}

// A long item keeps its start and its end, cut in the middle, and no half of a character pair.
TEST(BoxListLines, ALongItemIsCutInItsMiddle)
{
    // The head alone is longer than kBoxItemChars, so only a cut in the middle can keep both the
    // "/home/ппп" start and the whole tail.
    const QString head = QStringLiteral("/home/") + QString(2 * kBoxItemChars, u'п'), tail = QStringLiteral("kk.xls — файл не найден");
    const QStringList lines = BoxListLines({head + tail, QStringLiteral("short")});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), kBoxItemChars);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("/home/ппп"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(tail)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(u'…'));
    EXPECT_EQ(lines[1], QStringLiteral("short"));
    // The UTF-16 literal holds one surrogate pair, so pairs fills up with two-unit characters and
    // any cut could land between the halves of one.
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    QString pairs;
    while (pairs.size() < 3 * kBoxItemChars)
        pairs += emoji;
    const QString cut = BoxListLines({pairs}).front();
    // The limit is at most, not exactly, because the cut may drop one more unit rather than split
    // a pair.
    EXPECT_LE(cut.size(), kBoxItemChars);
    EXPECT_EQ(cut.toUcs4().count(0xFFFD), 0);
    // Each high surrogate must be followed by a low one, and each low one preceded by a high one,
    // so no half pair is left at either side of the ellipsis.
    for (qsizetype i = 0; i < cut.size(); ++i) {
        if (cut[i].isHighSurrogate()) {
            EXPECT_TRUE(i + 1 < cut.size() && cut[i + 1].isLowSurrogate()) << i;
        } else if (cut[i].isLowSurrogate()) {
            EXPECT_TRUE(i > 0 && cut[i - 1].isHighSurrogate()) << i;
        }
    }
}

// ---------------------------------------------------------------- names typed into the open dialog

TEST(NamesInFileBox, QuotedBareAndWholeNames)
{
    QTemporaryDir dir;
    // These files and the folder below must exist, since a name holding quotes is only taken whole
    // when it names something in dir.
    for (const char* n : {"a.xls", "b.xls", "say \"hi\".xls", "x\"y.xls"}) {
        QFile f(dir.filePath(QString::fromUtf8(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("dir \"1\"")));
    struct Case {
        const char* Text;
        QStringList Names;
    };
    // Quoted names are split out and empty quotes dropped. An unclosed quote still gives its name,
    // and spaces inside quotes are kept. Unquoted text between quoted names becomes one name, and
    // a bare line is trimmed and kept whole when it contains no quote or names an existing entry.
    // "say \"no\".xls" names nothing in dir, so it is split at the quotes.
    const Case cases[] = {
        {"a.xls", {"a.xls"}},
        {"  a.xls  ", {"a.xls"}},
        {"my book.xls", {"my book.xls"}},
        {"\"a.xls\" \"b.xls\"", {"a.xls", "b.xls"}},
        {"\"a.xls\"\"b.xls\"", {"a.xls", "b.xls"}},
        {"\"a.xls\" my book.xls \"b.xls\"", {"a.xls", "my book.xls", "b.xls"}},
        {"\"a.xls", {"a.xls"}},
        {"\" a.xls\"", {" a.xls"}},
        // nothing in the quotes is no name
        {"\"\"", {}},
        {"\"\" \"\"", {}},
        {"\"\" \"a.xls\" \"\"", {"a.xls"}},
        // a name that holds quotes: typed alone as it stands, or in quotes among others
        {"say \"hi\".xls", {"say \"hi\".xls"}},
        {"x\"y.xls", {"x\"y.xls"}},
        {"  x\"y.xls ", {"x\"y.xls"}},
        {"dir \"1\"", {"dir \"1\""}},
        {"\"say \"hi\".xls\" \"a.xls\"", {"say \"hi\".xls", "a.xls"}},
        {"\"a.xls\" \"x\"y.xls\"", {"a.xls", "x\"y.xls"}},
        {"\"a.xls\" x\"y.xls", {"a.xls", "x\"y.xls"}},
        // of no file: split as the quotes go
        {"q\"r.xls", {"q\"r.xls"}},
        {"say \"no\".xls", {"say", "no\".xls"}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        EXPECT_EQ(NamesInFileBox(text, dir.path()), c.Names) << c.Text;
    }
}

TEST(NamesInFileBox, PathsOfTypedNames)
{
    // A relative name is joined to the folder and cleaned: "../" climbs one level, a doubled slash
    // collapses and a leading "~" is the home folder.
    EXPECT_EQ(TypedFilePath(QStringLiteral("a.xls"), QStringLiteral("/data/kk")), QStringLiteral("/data/kk/a.xls"));
    EXPECT_EQ(TypedFilePath(QStringLiteral("../a.xls"), QStringLiteral("/data/kk")), QStringLiteral("/data/a.xls"));
    EXPECT_EQ(TypedFilePath(QStringLiteral("/tmp//b.xls"), QStringLiteral("/data/kk")), QStringLiteral("/tmp/b.xls"));
    EXPECT_EQ(TypedFilePath(QStringLiteral("~/b.xls"), QStringLiteral("/data/kk")), QDir::homePath() + QStringLiteral("/b.xls"));
    EXPECT_EQ(TypedFilePath(QStringLiteral("~"), QStringLiteral("/data/kk")), QDir::cleanPath(QDir::homePath()));
}

// ---------------------------------------------------------------- file dialogs

TEST(OpenDialog, SeveralFilesFillFilesAndFileName)
{
    auto owner = CreateUnique<TForm>(nullptr);
    auto* dlg = Create<TOpenDialog>(owner.get());
    dlg->SetFilter(QStringLiteral("Excel|*.xlsx;*.xls;*.csv"));
    dlg->SetOptions(TOpenOptions{ofAllowMultiSelect, ofEnableSizing, ofHideReadOnly});
    dlg->SetInitialDir(QStringLiteral("/data/kk"));
    TDialogScript user;
    // ThenFiles answers OK with these names. Relative ones are resolved against InitialDir,
    // "sub/../" is cleaned away and absolute ones stay as given.
    user.ThenFiles({QStringLiteral("a.xlsx"), QStringLiteral("/other/b.xls"), QStringLiteral("sub/../c.csv")});
    ASSERT_TRUE(dlg->Execute());
    EXPECT_EQ(user.Calls[0].Kind, TDialogKind::OpenFile);
    EXPECT_EQ(user.Calls[0].Filter, QStringLiteral("Excel|*.xlsx;*.xls;*.csv"));
    EXPECT_TRUE(user.Calls[0].MultiSelect);
    EXPECT_EQ(dlg->Files()->ToStringList(),
              (QStringList{QStringLiteral("/data/kk/a.xlsx"), QStringLiteral("/other/b.xls"),
                           QStringLiteral("/data/kk/c.csv")}));
    // FileName is the first of Files.
    EXPECT_EQ(dlg->FileName(), QStringLiteral("/data/kk/a.xlsx"));
}

TEST(OpenDialog, CancelKeepsThePreviousChoice)
{
    auto* dlg = Create<TOpenDialog>(nullptr);
    // The dialog was made with no owner, so owned deletes it.
    std::unique_ptr<TOpenDialog> owned(dlg);
    dlg->SetOptions(TOpenOptions{ofAllowMultiSelect});
    TDialogScript user;
    // The first Execute takes the two files; the second is answered with Cancel.
    user.ThenFiles({QStringLiteral("/x/1.xlsx"), QStringLiteral("/x/2.xlsx")}).Then(IDCANCEL);
    ASSERT_TRUE(dlg->Execute());
    EXPECT_FALSE(dlg->Execute());
    EXPECT_EQ(user.Calls[1].FileName, QStringLiteral("/x/1.xlsx"));   // the dialog starts at the last choice
    EXPECT_EQ(dlg->FileName(), QStringLiteral("/x/1.xlsx"));
    // The cancelled run leaves both the file name and the two-file list from the first run.
    EXPECT_EQ(dlg->Files()->Count(), 2);
}

TEST(OpenDialog, SingleSelectionTakesTheFirstFileAndTheReadOnlyBox)
{
    std::unique_ptr<TOpenDialog> dlg(Create<TOpenDialog>(nullptr));
    TDialogScript user;
    user.Then([](TDialogCall& c) {
        c.Files = {QStringLiteral("/r/a.rtf"), QStringLiteral("/r/b.rtf")};
        c.ReadOnly = true;
        c.FilterIndex = 2;
        return IDOK;
    });
    ASSERT_TRUE(dlg->Execute());
    // No ofAllowMultiSelect was set, so of the two files returned only the first is kept.
    EXPECT_FALSE(user.Calls[0].MultiSelect);
    EXPECT_EQ(dlg->Files()->ToStringList(), QStringList{QStringLiteral("/r/a.rtf")});
    // The read-only box is written back as ofReadOnly in Options, and the chosen filter index as
    // FilterIndex.
    EXPECT_TRUE(dlg->Options().Contains(ofReadOnly));
    EXPECT_EQ(dlg->FilterIndex(), 2);
}

TEST(SaveDialog, DefaultExtensionIsAddedUnlessTheNameHasAKnownOne)
{
    struct Case {
        QString Filter, DefaultExt, Typed, Expected;
    };
    // The default extension works with or without its dot. It is added only when the name's suffix
    // matches none of the filter's masks. "2024" from the dates matches "*.xls", so ".xls" is
    // appended, while ".CSV" matches regardless of case and "*.*" accepts any suffix. With no
    // filter and no extension the name stays as typed.
    const Case cases[] = {
        // the dates of the export's default name are no extension
        {QStringLiteral("Excel|*.xls"), QStringLiteral(".xls"), QStringLiteral("/e/Камеральный контроль 01.01.2024 - 31.01.2024"),
         QStringLiteral("/e/Камеральный контроль 01.01.2024 - 31.01.2024.xls")},
        {QStringLiteral("CSV|*.csv"), QStringLiteral("csv"), QStringLiteral("/e/out"), QStringLiteral("/e/out.csv")},
        {QStringLiteral("CSV|*.csv"), QStringLiteral("csv"), QStringLiteral("/e/out.CSV"), QStringLiteral("/e/out.CSV")},
        {QStringLiteral("Excel|*.xls;*.xlsx"), QStringLiteral(".xls"), QStringLiteral("/e/out.xlsx"), QStringLiteral("/e/out.xlsx")},
        {QStringLiteral("Все|*.*"), QStringLiteral(".xls"), QStringLiteral("/e/out.txt"), QStringLiteral("/e/out.txt")},
        {QString(), QString(), QStringLiteral("/e/out"), QStringLiteral("/e/out")},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TSaveDialog> dlg(Create<TSaveDialog>(nullptr));
        dlg->SetFilter(c.Filter);
        dlg->SetDefaultExt(c.DefaultExt);
        TDialogScript user;
        user.ThenFiles({c.Typed});
        ASSERT_TRUE(dlg->Execute());
        EXPECT_EQ(user.Calls[0].Kind, TDialogKind::SaveFile);
        EXPECT_EQ(dlg->FileName(), c.Expected);
    }
}

TEST(OpenDialog, RealDialogOffersTheFilterAndReturnsTheChosenFiles)
{
    QTemporaryDir dir;
    for (const char* n : {"a.xlsx", "b.xls", "c.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    std::unique_ptr<TOpenDialog> dlg(Create<TOpenDialog>(nullptr));
    dlg->SetFilter(QStringLiteral("Excel|*.xlsx;*.xls;*.csv|Все|*.*"));
    dlg->SetOptions(TOpenOptions{ofAllowMultiSelect});
    dlg->SetInitialDir(dir.path());
    QStringList offered;
    QString title;
    WhenModal([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr);
        offered = fd->nameFilters();
        title = fd->windowTitle();
        // "fileNameEdit" is the name of the name box in Qt's own file dialog. Two quoted names are
        // typed into it and accept is invoked through the meta-object.
        fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("\"a.xlsx\" \"b.xls\""));
        QMetaObject::invokeMethod(fd, "accept");
    });
    ASSERT_TRUE(dlg->Execute());
    // Each filter item becomes "Name (masks)", with the semicolons turned into spaces.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Excel (*.xlsx *.xls *.csv)"), QStringLiteral("Все (*.*)")}));
    EXPECT_EQ(title, QStringLiteral("Открыть"));
    QStringList files = dlg->Files()->ToStringList();
    // Sorting removes any dependence on the order the dialog returns the files in.
    files.sort();
    EXPECT_EQ(files, (QStringList{dir.filePath(QStringLiteral("a.xlsx")), dir.filePath(QStringLiteral("b.xls"))}));
}

// The toolkit's own dialogs speak Russian once the application is initialised.
TEST(OpenDialog, RealDialogSpeaksRussian)
{
    // Initialize is called before the dialog is created; the checks below require the dialog's
    // texts to be in Russian.
    Application->Initialize();
    std::unique_ptr<TOpenDialog> dlg(Create<TOpenDialog>(nullptr));
    QStringList texts;
    WhenModal([&](QWidget* w) {
        // Labels and buttons are collected from the whole dialog, and the dialog is then rejected
        // so Execute returns.
        for (QLabel* l : w->findChildren<QLabel*>())
            texts << l->text();
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            texts << b->text();
        qobject_cast<QDialog*>(w)->reject();
    });
    EXPECT_FALSE(dlg->Execute());
    const QString all = texts.join(u'|');
    EXPECT_TRUE(all.contains(QStringLiteral("Отмена"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Cancel"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Look in"))) << all.toStdString();
}

TEST(OpenDialog, RealDialogRejectedReturnsFalse)
{
    std::unique_ptr<TOpenDialog> dlg(Create<TOpenDialog>(nullptr));
    WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(dlg->Execute());
    // A rejected dialog leaves Files empty.
    EXPECT_EQ(dlg->Files()->Count(), 0);
}

TEST(CommonDialog, ShowAndCloseEventsFrameTheDialog)
{
    std::unique_ptr<TSaveDialog> dlg(Create<TSaveDialog>(nullptr));
    QStringList log;
    dlg->OnShow = TNotifyEvent([&](TObject*) { log << QStringLiteral("show"); });
    dlg->OnClose = TNotifyEvent([&](TObject*) { log << QStringLiteral("close"); });
    TDialogScript user;
    user.Then([&](TDialogCall&) {
        log << QStringLiteral("user");
        return IDCANCEL;
    });
    EXPECT_FALSE(dlg->Execute());
    // OnShow fires before the user answers and OnClose after, even when the answer is Cancel.
    EXPECT_EQ(log, (QStringList{QStringLiteral("show"), QStringLiteral("user"), QStringLiteral("close")}));
}

// ---------------------------------------------------------------- font dialog

TEST(FontDialog, ChosenFontIsWrittenBackOnlyOnConfirmation)
{
    std::unique_ptr<TFontDialog> dlg(Create<TFontDialog>(nullptr));
    dlg->Font()->SetName(QStringLiteral("Tahoma"));
    dlg->Font()->SetSize(8);
    TDialogScript user;
    user.Then([](TDialogCall& c) {
        c.FontName = QStringLiteral("DejaVu Sans");
        c.FontSize = 12;
        c.Bold = true;
        c.FontColor = RGB(255, 0, 0);
        return IDOK;
    });
    user.Then([](TDialogCall& c) {
        c.FontName = QStringLiteral("Ignored");
        return IDCANCEL;
    });
    ASSERT_TRUE(dlg->Execute());
    // The first call shows that the dialog starts at the font's current name and size.
    EXPECT_EQ(user.Calls[0].FontName, QStringLiteral("Tahoma"));
    EXPECT_EQ(user.Calls[0].FontSize, 8);
    EXPECT_EQ(dlg->Font()->GetName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(dlg->Font()->GetSize(), 12);
    EXPECT_EQ(dlg->Font()->GetStyle(), TFontStyles{fsBold});
    // The answer's RGB(255, 0, 0) comes back as clRed.
    EXPECT_EQ(dlg->Font()->GetColor(), clRed);
    // A cancelled run is ignored, including its changed name, so the font keeps the earlier
    // choice.
    EXPECT_FALSE(dlg->Execute());
    EXPECT_EQ(dlg->Font()->GetName(), QStringLiteral("DejaVu Sans"));
}

TEST(FontDialog, RealDialogStartsAtTheFontAndReturnsTheChoice)
{
    std::unique_ptr<TFontDialog> dlg(Create<TFontDialog>(nullptr));
    dlg->Font()->SetName(QStringLiteral("DejaVu Sans"));
    dlg->Font()->SetSize(14);
    int shownSize = 0;
    WhenModal([&](QWidget* w) {
        auto* fd = qobject_cast<QFontDialog*>(w);
        ASSERT_NE(fd, nullptr);
        // The dialog opens at 14 points; only italic is added before accepting.
        shownSize = fd->currentFont().pointSize();
        QFont f = fd->currentFont();
        f.setItalic(true);
        fd->setCurrentFont(f);
        fd->accept();
    });
    ASSERT_TRUE(dlg->Execute());
    EXPECT_EQ(shownSize, 14);
    EXPECT_EQ(dlg->Font()->GetSize(), 14);
    EXPECT_TRUE(dlg->Font()->GetStyle().Contains(fsItalic));
}

// ---------------------------------------------------------------- print dialogs

namespace {
// A printer of the test's own, so the process's printer is left as it was.
struct TLocalPrinter {
    TPrinter Own;
    // Own is declared first, so it is built before SetPrinter is given its address. The destructor
    // body restores the old printer before Own is destroyed.
    TPrinter* Previous = SetPrinter(&Own);
    ~TLocalPrinter() { SetPrinter(Previous); }
};
}  // namespace

TEST(PrintDialog, ChoiceGoesToThePrinterAndThePageRange)
{
    TLocalPrinter printer;
    const int pdf = printer.Own.Printers()->IndexOf(TPrinter::PdfPrinterName());
    std::unique_ptr<TPrintDialog> dlg(Create<TPrintDialog>(nullptr));
    dlg->Options = TPrintDialogOptions{poPageNums};
    dlg->MinPage = 1;
    dlg->MaxPage = 7;
    dlg->FromPage = 1;
    dlg->ToPage = 7;
    TDialogScript user;
    // The lambda captures pdf by reference; the index comes from the printer list of the local
    // printer.
    user.Then([&](TDialogCall& c) {
        c.PrinterIndex = pdf;
        c.Copies = 3;
        c.PageNums = true;
        // After the answer the range is ordered and clamped to MinPage..MaxPage: from 9 and to 2
        // becomes from 2 to 7, since 9 exceeds MaxPage 7.
        c.FromPage = 9;   // backwards and past the end: brought into the document
        c.ToPage = 2;
        return IDOK;
    });
    ASSERT_TRUE(dlg->Execute());
    EXPECT_EQ(user.Calls[0].Kind, TDialogKind::Print);
    EXPECT_EQ(user.Calls[0].MaxPage, 7);
    // poPageNums in Options is what turns on the page-number choice shown to the user.
    EXPECT_TRUE(user.Calls[0].PageNumsEnabled);
    EXPECT_EQ(printer.Own.PrinterIndex(), pdf);
    EXPECT_EQ(printer.Own.Copies(), 3);
    EXPECT_EQ(dlg->PrintRange, prPageNums);
    EXPECT_EQ(dlg->FromPage, 2);
    EXPECT_EQ(dlg->ToPage, 7);
}

TEST(PrintDialog, CancelChangesNothing)
{
    TLocalPrinter printer;
    printer.Own.SetCopies(2);
    std::unique_ptr<TPrintDialog> dlg(Create<TPrintDialog>(nullptr));
    TDialogScript user;
    user.Then([](TDialogCall& c) {
        c.Copies = 5;
        return IDCANCEL;
    });
    EXPECT_FALSE(dlg->Execute());
    // A cancelled answer leaves the printer's copies (2) and the dialog's range untouched.
    EXPECT_EQ(printer.Own.Copies(), 2);
    EXPECT_EQ(dlg->PrintRange, prAllPages);
}

namespace {
// One page with a line on it, printed to the current printer.
void PrintOnePage()
{
    // Printer() is the current printer, which is a TLocalPrinter's Own while one is alive.
    TPrinter* p = Printer();
    p->BeginDoc();
    p->Canvas()->TextOut(100, 100, QStringLiteral("Сверка"));
    p->EndDoc();
}

// The user's home folder moved to a fresh folder for the test's time.
struct TOwnHome {
    QTemporaryDir Dir;
    // Dir is built before HOME is read and changed. Members are destroyed after the destructor
    // body, so HOME is restored before the folder goes away.
    QByteArray Saved = qgetenv("HOME");
    TOwnHome() { qputenv("HOME", Dir.path().toUtf8()); }
    ~TOwnHome() { qputenv("HOME", Saved); }
};
}  // namespace

TEST(PrintDialog, ThePdfFileChosenInTheRealDialogIsTheFileWritten)
{
    TOwnHome home;
    ASSERT_TRUE(QDir(home.Dir.path()).mkdir(QStringLiteral("Documents")));
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath(QStringLiteral("Сверка за март.pdf"));
    TLocalPrinter printer;
    printer.Own.SetPrinterIndex(printer.Own.Printers()->IndexOf(TPrinter::PdfPrinterName()));
    printer.Own.SetTitle(QStringLiteral("Табличная информация"));
    std::unique_ptr<TPrintDialog> dlg(Create<TPrintDialog>(nullptr));
    QString offered;
    WhenModal([&](QWidget* w) {
        // "filename" is the object name of the output-file box in the print dialog shown here; it
        // is read for the offered path and then overwritten.
        auto* name = w->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(name, nullptr);
        offered = name->text();
        name->setText(chosen);
        QMetaObject::invokeMethod(w, "accept");
    });
    ASSERT_TRUE(dlg->Execute());
    // the dialog offers the file the printer would write
    EXPECT_EQ(offered, home.Dir.filePath(QStringLiteral("Documents/Табличная информация.pdf")));
    PrintOnePage();
    EXPECT_TRUE(QFile::exists(chosen));
    // Only the chosen file is written; nothing appears at the default path.
    EXPECT_FALSE(QFile::exists(home.Dir.filePath(QStringLiteral("Documents/Табличная информация.pdf"))));
}

TEST(Printer, WithoutAChosenFileThePdfGoesToAFolderThatExists)
{
    struct TCase {
        const char* Name;
        bool Documents;
        const char* Expected;
    };
    const TCase cases[] = {
        {"documents folder", true, "Documents/Табличная информация.pdf"},
        {"no documents folder", false, "Табличная информация.pdf"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh home and a fresh local printer, so a Documents folder from the
        // first case does not carry into the second.
        TOwnHome home;
        if (c.Documents) {
            ASSERT_TRUE(QDir(home.Dir.path()).mkdir(QStringLiteral("Documents")));
        }
        TLocalPrinter printer;
        printer.Own.SetPrinterIndex(printer.Own.Printers()->IndexOf(TPrinter::PdfPrinterName()));
        printer.Own.SetTitle(QStringLiteral("Табличная информация"));
        ASSERT_NO_THROW(PrintOnePage());
        // With Documents present the PDF goes there, and otherwise into the home folder itself.
        EXPECT_TRUE(QFile::exists(home.Dir.filePath(QString::fromUtf8(c.Expected))));
    }
}

TEST(Printer, APdfThatCannotBeWrittenIsNamedInTheError)
{
    TLocalPrinter printer;
    printer.Own.SetPrinterIndex(printer.Own.Printers()->IndexOf(TPrinter::PdfPrinterName()));
    printer.Own.SetOutputFileName(QStringLiteral("/nonexistent-folder/x.pdf"));
    try {
        PrintOnePage();
        // Reached only if printing did not throw.
        ADD_FAILURE() << "no error";
    } catch (const EPrinter& e) {
        // The message quotes the full path of the file that could not be created.
        EXPECT_EQ(e.Message(), QStringLiteral("Не удаётся создать файл \"/nonexistent-folder/x.pdf\"."));
    }
}

TEST(PrinterSetupDialog, OrientationAndPrinterAreApplied)
{
    TLocalPrinter printer;
    std::unique_ptr<TPrinterSetupDialog> dlg(Create<TPrinterSetupDialog>(nullptr));
    TDialogScript user;
    user.Then([](TDialogCall& c) {
        // A fresh local printer reports 0, and an answer of 1 is applied as landscape.
        EXPECT_EQ(c.Orientation, 0);
        c.Orientation = 1;
        return IDOK;
    });
    ASSERT_TRUE(dlg->Execute());
    EXPECT_EQ(user.Calls[0].Kind, TDialogKind::PrinterSetup);
    EXPECT_EQ(printer.Own.Orientation(), poLandscape);
}

// ---------------------------------------------------------------- modal forms

TEST(ModalForm, ScriptedUserWorksTheFormsControls)
{
    auto form = CreateUnique<TForm>(nullptr);
    form->SetCaption(QStringLiteral("Подписанты"));
    auto* ok = Create<TButton>(form.get());
    ok->SetParent(form.get());
    ok->ModalResult = mrOk;
    TDialogScript user;
    // This runs while the form is shown modally, so the button's widget can receive real events.
    user.Then([&](TDialogCall& c) {
        EXPECT_EQ(c.Form, form.get());
        EXPECT_TRUE(form->Showing());
        // a real click on the button
        QWidget* w = ok->Widget();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // The press and release make a real click, and the button's ModalResult closes the form
        // with mrOk.
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
        // mrNone leaves closing to the click, so the mrOk returned by ShowModal comes from the
        // button.
        return mrNone;
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(user.Calls[0].Caption, QStringLiteral("Подписанты"));
    // The form is hidden again once ShowModal returns.
    EXPECT_FALSE(form->Showing());
}

TEST(ModalForm, RefusedCloseAsksTheUserAgain)
{
    auto form = CreateUnique<TForm>(nullptr);
    int asked = 0;
    // The first close is refused (asked = 1) and the second allowed (asked = 2).
    form->OnCloseQuery = TCloseQueryEvent([&](TObject*, bool& CanClose) { CanClose = ++asked > 1; });
    TDialogScript user;
    // The refused mrCancel makes the script answer again, so ShowModal returns the second answer,
    // mrYes.
    user.Then(mrCancel).Then(mrYes);
    EXPECT_EQ(form->ShowModal(), mrYes);
    EXPECT_EQ(asked, 2);
}
