// The window's Excel and CSV commands over a real run: the file of the visible tab read back by
// outside readers, the columns switched only for the export, and the refusals.
#include "app/ui/views/ViewsFixture.h"
#include "components/output/export/ReadBack.h"
#include "platform/vcl/Dialogs.h"
#include "support/AsOtherUser.h"
#include "support/FileSizeLimit.h"
#include "support/WriteLeftover.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace viewstests;
using namespace testsupport;

namespace {

class ExportCommands : public MainWindowViews {
protected:
    TDialogScript script;

    void SetUp() override
    {
        Start();
        if (IsSkipped() || HasFatalFailure())
            return;
        w->FirstDTP->SetDateTime(EncodeDate(2020, 4, 1));
        w->SecondDTP->SetDateTime(EncodeDate(2020, 4, 30));
    }
    TDBGridColumnsEh* Columns() const { return w->InvDBGridEh->Columns(); }
    QString Target(const QString& name) { return dir.filePath(name); }
    QStringList Boxes() const
    {
        QStringList texts;
        for (const TDialogCall& c : script.Calls)
            if (c.Kind == TDialogKind::MessageBox)
                texts << c.Text;
        return texts;
    }
    // The error a command's export of File raises, as its box shows it.
    QString Refusal(void (TfrmComparer::*Command)(TObject*), const QString& File)
    {
        script.ThenFiles({File});
        try {
            (w.get()->*Command)(nullptr);
        } catch (const EFCreateError& e) {
            return e.Message();
        }
        return QStringLiteral("no error");
    }
};

int gWritesToTheFile = 0;

int CountWritesToTheFile(TFileWriteStep Step)
{
    gWritesToTheFile += Step == TFileWriteStep::Write;
    return 0;
}

TEST_F(ExportCommands, TheInformationTabAndAnEmptyResultWriteNoFile)
{
    const QString path = Target(QStringLiteral("нет.xls"));
    w->MainPageControl->SetActivePageIndex(3);
    script.ThenFiles({path}).Then(IDOK);
    w->ExportExcelMMBtnClick(w->ExportExcelMMBtn);
    ASSERT_EQ(script.Calls.size(), 2u);
    EXPECT_EQ(script.Calls[0].FileName, QStringLiteral("Камеральный контроль 01.04.2020 - 30.04.2020"));
    EXPECT_EQ(script.Calls[0].DefaultExt, QStringLiteral(".xls"));
    EXPECT_EQ(script.Calls[1].Text, QStringLiteral("Данная вкладка не учавствует в печати."));
    EXPECT_EQ(script.Calls[1].Icon, UINT(MB_ICONWARNING));

    // Nothing reconciled yet: a warning instead of a completion message.
    w->MainPageControl->SetActivePageIndex(0);
    script.ThenFiles({path}).Then(IDOK);
    w->ExportCSVMMBtnClick(w->ExportCSVMMBtn);
    EXPECT_EQ(Boxes().last(), QStringLiteral("Нет данных для выгрузки. Файл не записан."));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(Columns()->Items(0)->Visible());
}

TEST_F(ExportCommands, TheSavedReconciliationGoesOutWithTheNameColumnAndWithoutTheCheckMark)
{
    Reconcile();
    if (HasFatalFailure())
        return;
    w->SaveStateMMBtnClick(w->SaveStateMMBtn);
    WaitForJob();
    JobBoxes.clear();
    w->LoadStateMMBtnClick(w->LoadStateMMBtn);
    WaitForJob();
    ASSERT_TRUE(w->ShowsSavedResult());
    const QString checkCaption = Columns()->Items(16)->Title()->Caption();
    const QString nameCaption = Columns()->Items(0)->Title()->Caption();

    const QString path = Target(QStringLiteral("Сверка за апрель.xls"));
    script.ThenFiles({path}).Then(IDOK);
    w->ExportExcelMMBtnClick(w->ExportExcelMMBtn);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Выгрузка в Excel завершена.")});
    EXPECT_FALSE(Columns()->Items(0)->Visible());
    EXPECT_TRUE(Columns()->Items(16)->Visible());

    if (!readback::HaveXlrd())
        GTEST_SKIP() << "python3-xlrd is not installed (scripts/setup installs it)";
    const readback::Sheet sheet = readback::ReadWorksheetFile(path);
    const int records = dm->TmpDararedInvMemTableEh->RecordCount();
    EXPECT_EQ(int(sheet.Rows), 1 + records + w->InvDBGridEh->FooterRowCount());
    QStringList titles;
    for (unsigned c = 0; c < sheet.Cols; ++c)
        titles << std::get<QString>(sheet.At(0, int(c)));
    EXPECT_EQ(titles.first(), nameCaption);
    EXPECT_FALSE(titles.contains(checkCaption));
}

TEST_F(ExportCommands, TheLiveResultToCsvAndAFailedExportPutsTheColumnsBack)
{
    Reconcile();
    if (HasFatalFailure())
        return;
    const QString path = Target(QStringLiteral("Камеральный контроль 01.04.2020 - 30.04.2020.csv"));
    script.ThenFiles({path}).Then(IDOK);
    w->ExportCSVMMBtnClick(w->ExportCSVMMBtn);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Выгрузка в CSV завершена.")});
    const std::vector<QStringList> rows = readback::ReadCsv(path);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(int(rows.size()), 1 + dm->CompareMemTableEh->RecordCount() + w->InvDBGridEh->FooterRowCount());
    EXPECT_EQ(rows.front().first(), Columns()->Items(0)->Title()->Caption());

    // a file that cannot be written is named, with the reason, in the user's words
    const auto refusal = [&](const QString& file) { return Refusal(&TfrmComparer::ExportCSVMMBtnClick, file); };
    const QString noFolder = Target(QStringLiteral("нет папки/x.csv"));
    EXPECT_EQ(refusal(noFolder), QStringLiteral("Файл \"%1\" не записан: папка \"%2\" не найдена.").arg(noFolder, Target(QStringLiteral("нет папки"))));
    EXPECT_EQ(Boxes().size(), 1);  // no second completion message
    EXPECT_FALSE(Columns()->Items(0)->Visible());
    // the disk fills up halfway: the file is not left behind half written
    const QString full = Target(QStringLiteral("полный диск.csv"));
    {
        TFileSizeLimit limit(1024);
        EXPECT_EQ(refusal(full), QStringLiteral("Файл \"%1\" не записан: на диске нет свободного места.").arg(full));
    }
    EXPECT_FALSE(QFile::exists(full));
    EXPECT_EQ(Boxes().size(), 1);
    EXPECT_FALSE(Columns()->Items(0)->Visible());
}

// The worksheet reaches the disk in blocks, not in a write or two per cell.
TEST_F(ExportCommands, AnExcelFileGoesOutInBlocks)
{
    Reconcile();
    if (HasFatalFailure())
        return;
    const QString path = Target(QStringLiteral("Сверка.xls"));
    gWritesToTheFile = 0;
    SetFileWriteFault(CountWritesToTheFile);
    struct TSeamOff {
        ~TSeamOff() { SetFileWriteFault(nullptr); }
    } seamOff;
    script.ThenFiles({path}).Then(IDOK);
    w->ExportExcelMMBtnClick(w->ExportExcelMMBtn);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Выгрузка в Excel завершена.")});
    const int records = dm->CompareMemTableEh->RecordCount();
    ASSERT_GT(records, 20);
    EXPECT_LE(gWritesToTheFile, QFileInfo(path).size() / TSaveFileStream::BufferSize + 1) << records << " records";
}

// What a killed export of the same file left beside it goes with the next export; what another
// export is writing at that moment stays, and so does a file of the user's own.
TEST_F(ExportCommands, AnExportRemovesWhatAKilledExportOfTheSameFileLeft)
{
    Reconcile();
    if (HasFatalFailure())
        return;
    const QString path = Target(QStringLiteral("Сверка.xls"));
    const TWriteLeftover killed(path, "0k2x9y7w5v3u1", false);
    const TWriteLeftover underWay(path, "1a2b3c4d5e6f7", true);
    const TWriteLeftover users(path, "bak", false);
    script.ThenFiles({path}).Then(IDOK);
    w->ExportExcelMMBtnClick(w->ExportExcelMMBtn);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Выгрузка в Excel завершена.")});
    EXPECT_FALSE(killed.Exists());
    EXPECT_TRUE(underWay.Exists());
    EXPECT_TRUE(users.Exists());
}

// An export to a link into a folder that takes no new file: the reason is that folder, where the
// file would be written, not a disk error; the file there keeps its bytes. Runs as a user who is
// not root, for whom permissions count.
TEST_F(ExportCommands, ALinkIntoAFolderThatTakesNoNewFileIsRefusedNamingThatFolder)
{
    if (!InUnprivilegedRun()) {
        RunAgainAsUnprivileged(dir.path());
        return;
    }
    Reconcile();
    if (HasFatalFailure())
        return;
    const QString folder = Target(QStringLiteral("общая папка"));
    const QString file = folder + QStringLiteral("/Сверка.xls");
    const QString link = Target(QStringLiteral("Сверка.xls"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QFileInfo(folder).fileName()));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_TRUE(QFile::link(file, link));
    TFolderTakingNoNewFile closed(folder);
    EXPECT_EQ(Refusal(&TfrmComparer::ExportExcelMMBtnClick, link),
              QStringLiteral("Файл \"%1\" не записан: нет прав на запись в папку \"%2\".").arg(link, folder));
    EXPECT_TRUE(Boxes().isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}

}  // namespace
