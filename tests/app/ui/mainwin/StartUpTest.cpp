// The window as it opens: read from its form resource over the data module, the branch
// selector filled from the organisation's branch numbers, branch mode, the period and the
// one setting kept in "Config.ini".
#include "MainWindowFixture.h"

#include "platform/rtl/IniFiles.h"
#include "support/AsOtherUser.h"
#include "support/FileSizeLimit.h"
#include "support/WriteLeftover.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QRegularExpression>
#include <optional>

using namespace mainwintest;

namespace {

QString IniValue(const QString& path)
{
    TIniFile ini(path);
    return ini.ReadString(QStringLiteral("Settings"), QStringLiteral("SelfProv"), QStringLiteral("<absent>"));
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString WithSelfProv(QString ini, const QString& value)
{
    ini.replace(QRegularExpression(QStringLiteral("SelfProv=[^\n]*")), QStringLiteral("SelfProv=") + value);
    return ini;
}

}  // namespace

TEST_F(MainWindow, OpensOnTheLiveResultWithTheBranchesAndTodayAsThePeriod)
{
    const TDateTime before = Now();
    Start();
    EXPECT_EQ(w->Caption(), QStringLiteral("Сверка камерального контроля V1.3.1"));
    EXPECT_EQ(w->ClientWidth(), 1087);
    EXPECT_EQ(w->ClientHeight(), 669);

    QStringList branches;
    for (const auto& b : model.Branches)
        branches << QString::number(b.Number);
    QStringList items;
    for (int i = 0; i < w->FilialRG->Items()->Count(); ++i)
        items << w->FilialRG->Items()->Strings(i);
    EXPECT_EQ(items, branches);
    EXPECT_TRUE(w->FilialRG->Enabled());
    EXPECT_TRUE(w->SaveStateMMBtn->Enabled());
    EXPECT_TRUE(w->DuplicatesOblpoTabSheet->TabVisible);

    EXPECT_TRUE(dm->SelectPlatPredpr->Active());
    EXPECT_EQ(w->PredprDBLCBEh->ListSource(), dm->SelectPlatPredprDS);
    EXPECT_EQ(w->MainPageControl->ActivePage(), w->InvTabSheet);
    EXPECT_EQ(w->InvDBGridEh->DataSource(), dm->CompareMemTableEhDS);
    EXPECT_EQ(w->SubInvDBGridEh->DataSource(), dm->SelectSprProvDS);
    EXPECT_FALSE(w->UpdateBtn->Enabled());
    EXPECT_FALSE(w->FiltersPanel->Visible());
    EXPECT_EQ(w->StateMMBtn->ImageIndex, 5);
    EXPECT_EQ(w->ExportMMBtn->ImageIndex, 8);
    EXPECT_EQ(w->SettingsMMBtn->ImageIndex, 10);

    EXPECT_GE(w->FirstDTP->DateTime(), before);
    EXPECT_LE(w->FirstDTP->DateTime(), Now());
    EXPECT_EQ(w->SecondDTP->DateTime(), w->FirstDTP->DateTime());
    EXPECT_TRUE(user.Calls.empty());
}

TEST_F(MainWindow, BranchModeHidesTheOrganisationDuplicatesAndNamesTheBranch)
{
    Start(QStringLiteral("5"));
    ASSERT_TRUE(dm->IsFilial);
    EXPECT_TRUE(w->Caption().endsWith(QStringLiteral(" - 5"))) << w->Caption().toStdString();
    EXPECT_FALSE(w->DuplicatesOblpoTabSheet->TabVisible);
    EXPECT_FALSE(w->FilialRG->Enabled());
    EXPECT_FALSE(w->SaveStateMMBtn->Enabled());
    EXPECT_TRUE(w->LoadStateMMBtn->Enabled());
}

// "SelfProv" as the file holds it, the check box after start-up, the box changed by the
// user, and what the file holds after closing.
struct SelfProvCase {
    const char* stored;
    bool checkedAtStart;
    bool userSets;
    const char* storedAfterClose;
};

class SelfProvSetting : public MainWindow, public ::testing::WithParamInterface<SelfProvCase> {};

TEST_P(SelfProvSetting, IsReadAtStartAndWrittenAtClose)
{
    const SelfProvCase c = GetParam();
    Start(QString(), [&](QString ini) { return WithSelfProv(ini, QString::fromUtf8(c.stored)); });
    EXPECT_EQ(w->SelfProvCB->Checked(), c.checkedAtStart);
    w->SelfProvCB->SetChecked(c.userSets);
    TCloseAction action = caFree;
    w->FormClose(w.get(), action);
    EXPECT_EQ(action, caFree);
    EXPECT_EQ(IniValue(IniPath()), QString::fromUtf8(c.storedAfterClose));
}

INSTANTIATE_TEST_SUITE_P(Values, SelfProvSetting,
                         ::testing::Values(SelfProvCase{"-1", true, true, "-1"}, SelfProvCase{"0", false, true, "-1"},
                                           SelfProvCase{"1", true, false, "0"}, SelfProvCase{"true", true, true, "-1"}));

TEST_F(MainWindow, AbsentSelfProvMeansUncheckedAndIsWrittenAtClose)
{
    Start(QString(), [](QString ini) {
        ini.remove(QRegularExpression(QStringLiteral("SelfProv=[^\n]*\n?")));
        return ini;
    });
    EXPECT_FALSE(w->SelfProvCB->Checked());
    w->SelfProvCB->SetChecked(true);
    TCloseAction action = caFree;
    w->FormClose(w.get(), action);
    EXPECT_EQ(IniValue(IniPath()), QStringLiteral("-1"));
}

TEST_F(MainWindow, NonBooleanSelfProvIsReportedAndTheWindowOpensUnchecked)
{
    user.Then(IDOK);
    Start(QString(), [](QString ini) { return WithSelfProv(ini, QStringLiteral("maybe")); });
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("В файле настроек \"%1\" в разделе [Settings] значение SelfProv=\"maybe\" "
                                                 "не является логическим (0 или -1). Флажок \"Исключить из выборки "
                                                 "проводки на себя\" снят.")
                                      .arg(IniPath()));
    EXPECT_FALSE(w->SelfProvCB->Checked());
    // everything before the setting was done
    EXPECT_GT(w->FilialRG->Items()->Count(), 0);
    EXPECT_EQ(w->StateMMBtn->ImageIndex, 5);
}

TEST_F(MainWindow, WithoutConfigIniNothingIsReadOrWritten)
{
    TfrmComparer::ConfigPath = dir.filePath(QStringLiteral("absent/Config.ini"));
    Start();
    EXPECT_FALSE(w->SelfProvCB->Checked());
    w->SelfProvCB->SetChecked(true);
    TCloseAction action = caFree;
    w->FormClose(w.get(), action);
    EXPECT_FALSE(QFile::exists(TfrmComparer::ConfigPath));
}

// A user who may not write the program's folder: the setting cannot be kept, which is said
// once, in Russian, naming the file, and the window closes all the same. An unchanged setting
// needs no writing and says nothing. Runs as a user who is not root, for whom permissions count.
TEST_F(MainWindow, AConfigIniThatCannotBeWrittenIsSaidOnceAndTheWindowCloses)
{
    if (!testsupport::InUnprivilegedRun()) {
        testsupport::RunAgainAsUnprivileged(dir.path());
        return;
    }
    Start();
    const QByteArray before = FileBytes(IniPath());
    ASSERT_TRUE(QFile::setPermissions(IniPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    // nothing changed: nothing to write, nothing said
    w->Show();
    w->Close();
    EXPECT_FALSE(w->Visible());
    EXPECT_TRUE(user.Calls.empty());

    w->Show();
    w->SelfProvCB->SetChecked(!w->SelfProvCB->Checked());
    user.Then(IDOK);
    w->Close();
    EXPECT_FALSE(w->Visible());
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Настройка \"Исключить из выборки проводки на себя\" не сохранена: не удаётся "
                                                 "записать файл настроек \"%1\": файл доступен только для чтения.")
                                      .arg(IniPath()));
    EXPECT_EQ(FileBytes(IniPath()), before);
}

// The setting changed and the window closed by Close under what keeps it from being written (a
// folder taking no new file, a full disk): one box says which setting was not kept and why, and
// "Config.ini" and its folder stay as they were, nothing left beside the file.
class UnkeptSetting : public MainWindow {
protected:
    // Prepare arranges the files once the window is open.
    void CloseExpecting(const QString& Why, const std::function<void()>& Close, const std::function<void()>& Prepare = {})
    {
        Start();
        if (Prepare)
            Prepare();
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const QByteArray text = FileBytes(IniPath());
        w->Show();
        w->SelfProvCB->SetChecked(!w->SelfProvCB->Checked());
        user.Then(IDOK);
        Close();
        EXPECT_FALSE(w->Visible());
        ASSERT_EQ(user.Calls.size(), 1u);
        EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Настройка \"Исключить из выборки проводки на себя\" не сохранена: не "
                                                     "удаётся записать файл настроек \"%1\": %2.")
                                          .arg(IniPath(), Why));
        EXPECT_EQ(FileBytes(IniPath()), text);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }
};

// A program folder the user may not create files in, with a "Config.ini" the user may write (a
// shared installation): the file is never written in place, where a write stopped halfway would
// leave it cut or empty. Runs as a user who is not root, for whom permissions count.
TEST_F(UnkeptSetting, AFolderThatTakesNoNewFile)
{
    if (!testsupport::InUnprivilegedRun()) {
        testsupport::RunAgainAsUnprivileged(dir.path());
        return;
    }
    CloseExpecting(QStringLiteral("нет прав на запись в папку \"%1\"").arg(dir.path()), [&] {
        testsupport::TFolderTakingNoNewFile closed(dir.path());
        w->Close();
    });
}

// The disk full as the window closes.
TEST_F(UnkeptSetting, AFullDisk)
{
    CloseExpecting(QStringLiteral("на диске нет свободного места"), [&] {
        TFileSizeLimit full(16);
        w->Close();
    });
}

// "Config.ini" a link to the file in a folder that takes no new file (settings kept with another
// program's): the reason is that folder, where the file would be written, not a disk error.
TEST_F(UnkeptSetting, ALinkIntoAFolderThatTakesNoNewFile)
{
    if (!testsupport::InUnprivilegedRun()) {
        testsupport::RunAgainAsUnprivileged(dir.path());
        return;
    }
    const QString folder = dir.filePath(QStringLiteral("общие настройки"));
    std::optional<testsupport::TFolderTakingNoNewFile> closed;
    CloseExpecting(
        QStringLiteral("нет прав на запись в папку \"%1\"").arg(folder), [&] { w->Close(); },
        [&] {
            ASSERT_TRUE(QDir(dir.path()).mkdir(QFileInfo(folder).fileName()));
            ASSERT_TRUE(QFile::rename(IniPath(), folder + QStringLiteral("/Config.ini")));
            ASSERT_TRUE(QFile::link(folder + QStringLiteral("/Config.ini"), IniPath()));
            closed.emplace(folder);
        });
}

// What a killed write of "Config.ini" left beside it goes with the next write, at closing; what
// another instance is writing at that moment stays, and so does a file of the user's own.
TEST_F(MainWindow, ClosingRemovesWhatAKilledWriteOfConfigIniLeft)
{
    Start();
    const testsupport::TWriteLeftover killed(IniPath(), "0k2x9y7w5v3u1", false);
    const testsupport::TWriteLeftover underWay(IniPath(), "1a2b3c4d5e6f7", true);
    const testsupport::TWriteLeftover users(IniPath(), "bak", false);
    w->Show();
    w->SelfProvCB->SetChecked(!w->SelfProvCB->Checked());
    const QString value = BoolToStr(w->SelfProvCB->Checked());
    w->Close();
    EXPECT_TRUE(user.Calls.empty());
    EXPECT_EQ(IniValue(IniPath()), value);
    EXPECT_FALSE(killed.Exists());
    EXPECT_TRUE(underWay.Exists());
    EXPECT_TRUE(users.Exists());
}
