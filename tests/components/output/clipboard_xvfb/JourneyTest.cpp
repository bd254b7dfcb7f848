// A user's way through copy, paste, cut and delete between two grids with the mouse and the
// keys, and a grouped grid with footers written to RTF and read back by an outside reader.
#include "ClipboardFixtures.h"
#include "../export/RtfReadBack.h"

#include "components/dbgrid/DBGridEh_Grouping.h"

using namespace cliptest;
using namespace rtfreadback;

namespace {

class ClipboardJourney : public TwoGrids {};

TEST_F(ClipboardJourney, ABlockGoesFromOneGridToAnotherWithItsTypesAndIsCutAndDeletedByKeys)
{
    const std::initializer_list<TFieldSpec> fields = {
        {"Code", ftInteger}, {"Name", ftString, 30}, {"Sum", ftCurrency}, {"Date", ftDate}};
    TDBGridEh* source = MakeGrid(
        5, fields,
        {{Variant(1), Variant(QStringLiteral("ООО \"Альфа\"")), Variant(Currency::FromRaw(1234500)), Variant::FromDate(43922)},
         {Variant(2), Variant(QStringLiteral("ИП Ёлкин")), Variant(Currency::FromRaw(-2500)), Variant::FromDate(43951)},
         {Variant(3), Variant(QStringLiteral("Гамма {1}\\2")), Variant::Null(), Variant::FromDate(43952)},
         {Variant(4), Variant(QStringLiteral("Дельта")), Variant(Currency::FromInt(7)), Variant::Null()}});
    TDBGridEh* target = MakeGrid(500, fields);
    for (TDBGridEh* g : {source, target}) {
        g->SetOptions(g->Options() | TDBGridOptions{dgMultiSelect});
        g->SetEditActions(AllEditActions);
    }
    ShowFocused(source);

    // Name to Date of records 2 and 3, dragged with the mouse, then Ctrl+C.
    Drag(source, CellPoint(source, 1, 1), CellPoint(source, 3, 2));
    ASSERT_EQ(source->Selection()->SelectionType(), gstRectangle);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(SystemClipboard()->text().startsWith(QStringLiteral("Name\tSum\tDate\r\nИП Ёлкин\t-0,25 ₽\t30.04.2020\r\n")))
        << SystemClipboard()->text().toStdString();

    // Into the empty grid from its Name column: two new records, Code left empty.
    FocusGrid(target);
    target->SetSelectedIndex(1);
    Key(Qt::Key_V, Qt::ControlModifier);
    TDataSet* ds = Table(target);
    EXPECT_EQ(Dump(ds).toStdString(), "Null | String ИП Ёлкин | Currency -0,25 | Date 30.04.2020\n"
                                      "Null | String Гамма {1}\\2 | Null | Date 01.05.2020");

    // Again with Shift+Insert on the last record: it is overwritten and one record appended.
    ds->Last();
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Dump(ds).toStdString(), "Null | String ИП Ёлкин | Currency -0,25 | Date 30.04.2020\n"
                                      "Null | String ИП Ёлкин | Currency -0,25 | Date 30.04.2020\n"
                                      "Null | String Гамма {1}\\2 | Null | Date 01.05.2020");

    // Ctrl+X of the Sum cells of the first two records: on the clipboard, and cleared here.
    TDialogScript script;
    script.Then(mrOk).Then(mrOk);
    Drag(target, CellPoint(target, 2, 0), CellPoint(target, 2, 1));
    ASSERT_EQ(target->Selection()->SelectionType(), gstRectangle);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(SystemClipboard()->text().toStdString(), "Sum\r\n-0,25 ₽\r\n-0,25 ₽");
    EXPECT_EQ(Dump(ds).toStdString(), "Null | String ИП Ёлкин | Null | Date 30.04.2020\n"
                                      "Null | String ИП Ёлкин | Null | Date 30.04.2020\n"
                                      "Null | String Гамма {1}\\2 | Null | Date 01.05.2020");

    // Ctrl+Delete of the first record, selected by a click on its indicator cell.
    Key(Qt::Key_Escape);
    ds->First();
    const TRect indicator = target->CellRect(0, target->TopDataOffset());
    const QPointF at((indicator.Left + indicator.Right) / 2.0, (indicator.Top + indicator.Bottom) / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->Widget()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
    QApplication::sendEvent(target->Widget(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->Widget()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::ControlModifier);
    QApplication::sendEvent(target->Widget(), &release);
    WaitEvents(20);
    ASSERT_EQ(target->Selection()->SelectionType(), gstRecordBookmarks);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Dump(ds).toStdString(), "Null | String ИП Ёлкин | Null | Date 30.04.2020\n"
                                      "Null | String Гамма {1}\\2 | Null | Date 01.05.2020");
    ASSERT_EQ(script.Calls.size(), 2u);
    EXPECT_EQ(script.Calls[0].Text.toStdString(), "Очистить выделенные ячейки?");
    EXPECT_EQ(script.Calls[1].Text.toStdString(), "Delete record?");
    // The source is as it was.
    EXPECT_EQ(Table(source)->RecordCount(), 4);
}

// Ctrl+V of texts the fields do not take asks about each in Russian, naming the text.
TEST_F(ClipboardJourney, APasteAsksAboutEachValueTheFieldsRefuseInRussian)
{
    TDBGridEh* target = MakeGrid(5, {{"Day", ftDate}, {"Sum", ftFloat}, {"Code", ftInteger}, {"Flag", ftBoolean}},
                                 {{Variant::FromDate(43922), Variant(1.5), Variant(7), Variant(true)}});
    target->SetEditActions(AllEditActions);
    ShowFocused(target);
    auto* text = new QMimeData;
    text->setText(QStringLiteral("P1b\tNaN\tx1\tможет быть"));
    SetSystemClipboard(text);
    TDialogScript script;
    script.Then(mrYes).Then(mrYes).Then(mrYes).Then(mrYes);
    Key(Qt::Key_V, Qt::ControlModifier);
    QStringList asked;
    for (const TDialogCall& call : script.Calls)
        asked << call.Text;
    EXPECT_EQ(asked.join(u'|').toStdString(),
              "Ошибка при вставке значения:\n'P1b' — не дата\n\nИгнорировать ошибку?|"
              "Ошибка при вставке значения:\n'NaN' — не число\n\nИгнорировать ошибку?|"
              "Ошибка при вставке значения:\n'x1' — не число\n\nИгнорировать ошибку?|"
              "Ошибка при вставке значения:\n'может быть' — не логическое значение для поля 'Flag'\n\nИгнорировать "
              "ошибку?");
    EXPECT_EQ(Dump(Table(target)).toStdString(), "Date 01.04.2020 | Double 1,5 | Integer 7 | Boolean True");
}

// A grouped grid writes its records as it shows them, group after group, without group rows,
// then its footers.
TEST_F(ClipboardJourney, AGroupedGridWithFootersReadsBackFromRtf)
{
    TDBGridEh* grid = MakeGrid(5, {{"Kind", ftString, 10}, {"Name", ftString, 30}, {"Sum", ftFloat}},
                               {{Variant(QStringLiteral("Счёт")), Variant(QStringLiteral("Альфа")), Variant(10.5)},
                                {Variant(QStringLiteral("Акт")), Variant(QStringLiteral("Бета {x}")), Variant(20.0)},
                                {Variant(QStringLiteral("Счёт")), Variant(QStringLiteral("C:\\Гамма")), Variant(1.0)}});
    grid->SetFooterRowCount(1);
    grid->Columns()->Items(1)->Footer()->SetValueType(fvtCount);
    grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(grid->DataGrouping()->GroupLevels()->Add());
    level->SetColumn(grid->Columns()->Items(0));
    grid->DataGrouping()->SetDefaultStateExpanded(true);
    grid->DataGrouping()->SetActive(true);
    ShowFocused(grid);
    ASSERT_GT(grid->RowCount() - grid->TopDataOffset(), 3) << "group rows are on screen";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Журнал.rtf"));
    ExportGridToFile(MakeExporter<TDBGridEhExportAsRTF>, grid, path, true);
    const TTable expected = {{"Kind", "Name", "Sum"},
                             {"Акт", "Бета {x}", "20"},
                             {"Счёт", "Альфа", "10,5"},
                             {"Счёт", "C:\\Гамма", "1"},
                             {"", "3", "31,5"}};
    if (HasPandoc()) {
        const std::vector<TTable> tables = PandocTables(path);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(Show(tables[0]), Show(expected));
    }
    if (SofficePath().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed: its reading is not checked";
    const std::vector<TTable> tables = LibreOfficeTables(path);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(Show(tables[0]), Show(expected));
}

}  // namespace
