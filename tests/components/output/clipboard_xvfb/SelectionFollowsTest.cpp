// A selection of every kind, then the table sorted, filtered or emptied underneath: the records
// painted as selected are those that the copy (Ctrl+C), the export of the selection and the
// selection's delete (Ctrl+Delete) take, in the order shown.
#include "ClipboardFixtures.h"
#include "components/dbgrid/DBGridEh_Grouping.h"
#include "support/GroupedGrid.h"
#include "support/ServerKeyboard.h"

#include <algorithm>
#include <functional>
#include <map>

using namespace cliptest;

namespace {

// Codes 1..6; sorted by name the rows read 4 2 1 5 3 6.
const char* const kNames[] = {"Дуб", "Вяз", "Кедр", "Бук", "Ель", "Ясень"};

// The codes of the records the grid shows, top to bottom.
std::vector<int> CodesShown(TDBGridEh* Grid)
{
    std::vector<int> codes;
    TDataSet* ds = Grid->DataSource()->DataSet();
    for (int r = 0; r < Grid->IntMemTable()->InstantReadRowCount(); ++r) {
        TInstantReadGuardEh read(Grid->IntMemTable(), r);
        codes.push_back(ds->FieldByName(QStringLiteral("Code"))->AsInteger());
    }
    return codes;
}

class SelectionFollows : public EditGrid {
protected:
    void SetUp() override
    {
        if (!SetUpGrid({{"Code", ftInteger}, {"Name", ftString, 20}, {"Sum", ftInteger}}))
            return;
        grid->SetOptions(grid->Options().Exclude(dgConfirmDelete));
        grid->Columns()->Items(1)->SetWidth(140);
        ShowFocused(grid);
    }
    TMemTableEh* DS() { return static_cast<TMemTableEh*>(Table(grid)); }
    void Reset()
    {
        grid->Selection()->Clear();
        TMemTableEh* ds = DS();
        ds->SetFiltered(false);
        ds->SortByFields(QString());
        ds->EmptyTable();
        for (int i = 0; i < 6; ++i)
            ds->AppendRecord({Variant(i + 1), Variant(QString::fromUtf8(kNames[i])), Variant(10 * (i + 1))});
        ds->First();
        grid->SetSelectedIndex(0);
        WaitEvents(20);
    }
    static int CodeOfName(const QString& Name)
    {
        for (int i = 0; i < 6; ++i)
            if (Name == QString::fromUtf8(kNames[i]))
                return i + 1;
        return Name == QStringLiteral("Новый") ? 7 : -1;
    }
    std::vector<int> ShownCodes() { return CodesShown(grid); }
    // The codes of the records whose Name cell the screen paints as selected: a blank part of
    // it in another colour than the column's own.
    std::vector<int> PaintedCodes()
    {
        grid->Repaint();
        const QImage shot = ScreenShot(grid);
        const uint32_t plain = PixelOf(grid->Columns()->Items(1)->Color());
        const std::vector<int> codes = ShownCodes();
        std::vector<int> painted;
        for (size_t r = 0; r < codes.size(); ++r) {
            const TRect name = grid->CellRect(grid->DataToRawColumn(1), grid->TopDataOffset() + int(r));
            if ((shot.pixel(name.Right - 4, (name.Top + name.Bottom) / 2) & 0xFFFFFF) != plain)
                painted.push_back(codes[r]);
        }
        return painted;
    }
    // The records of a text the copy or the export wrote, by the Name column of its title line.
    static std::vector<int> CodesOfText(const QString& Text)
    {
        QStringList lines = Text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (lines.isEmpty())
            return {};
        const qsizetype at = lines.takeFirst().split(u'\t').indexOf(QStringLiteral("Name"));
        std::vector<int> codes;
        for (const QString& line : lines)
            codes.push_back(at < 0 ? -1 : CodeOfName(line.split(u'\t').value(at)));
        return codes;
    }
    std::vector<int> ExportedCodes()
    {
        TBytesStream s;
        ExportGridToStream(MakeExporter<TDBGridEhExportAsUnicodeText>, grid, &s, false);
        const QByteArray b = s.Bytes();
        return CodesOfText(QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2));
    }
    // The records Ctrl+Delete took: those gone and those whose name it cleared.
    std::vector<int> DeletedCodes(const std::vector<int>& Before)
    {
        std::vector<int> after = ShownCodes(), taken;
        for (int code : Before) {
            if (std::find(after.begin(), after.end(), code) == after.end()) {
                taken.push_back(code);
                continue;
            }
            DS()->Locate(QStringLiteral("Code"), Variant(code), {});
            if (DS()->FieldByName(QStringLiteral("Name"))->IsNull())
                taken.push_back(code);
        }
        return taken;
    }
};

struct TKind {
    const char* Name;
    std::function<void(TDBGridEh*)> Select;
};

struct TRoute {
    const char* Name;
    std::function<void(TMemTableEh*, TDBGridEh*)> Run;
    std::vector<int> Painted[4];   // by kind: the codes left painted, top to bottom
};

TEST_F(SelectionFollows, WhatIsPaintedSelectedIsWhatCopyExportAndDeleteTakeAfterTheTableChanges)
{
    const TKind kinds[] = {
        {"records 3 and 4",
         [](TDBGridEh* g) {
             for (int n : {3, 4}) {
                 Table(g)->SetRecNo(n);
                 g->SelectedRows()->SetCurrentRowSelected(true);
             }
         }},
        {"a block over records 3 and 4", [](TDBGridEh* g) {
             Drag(g, CellPoint(g, 1, 2), CellPoint(g, 2, 3));
         }},
        {"the column Name", [](TDBGridEh* g) {
             g->Selection()->Columns()->Select(g->Columns()->Items(1), false);
         }},
        {"everything", [](TDBGridEh*) { Key(Qt::Key_A, Qt::ControlModifier); }},
    };
    const TRoute routes[] = {
        {"sorted by name",
         [](TMemTableEh* t, TDBGridEh*) { t->SortByFields(QStringLiteral("Name")); },
         {{4, 3}, {4, 2, 1, 5, 3}, {4, 2, 1, 5, 3, 6}, {4, 2, 1, 5, 3, 6}}},
        {"record 4 filtered out",
         [](TMemTableEh* t, TDBGridEh*) {
             t->SetFilter(QStringLiteral("Code <> 4"));
             t->SetFiltered(true);
         },
         {{3}, {}, {1, 2, 3, 5, 6}, {1, 2, 3, 5, 6}}},
        {"record 2 filtered out, inside the block",
         [](TMemTableEh* t, TDBGridEh*) {
             t->SortByFields(QStringLiteral("Name"));
             t->SetFilter(QStringLiteral("Code <> 2"));
             t->SetFiltered(true);
         },
         {{4, 3}, {4, 1, 5, 3}, {4, 1, 5, 3, 6}, {4, 1, 5, 3, 6}}},
        {"every record deleted through the selection's delete, one appended",
         [](TMemTableEh* t, TDBGridEh* g) {
             DeleteGridSelection(g, true);
             t->AppendRecord({Variant(7), Variant(QStringLiteral("Новый")), Variant(70)});
         },
         {{}, {}, {}, {}}},
    };
    for (const TRoute& route : routes)
        for (size_t k = 0; k < std::size(kinds); ++k) {
            SCOPED_TRACE(testing::Message() << kinds[k].Name << ", " << route.Name);
            Reset();
            FocusGrid(grid);
            kinds[k].Select(grid);
            if (grid->Selection()->SelectionType() == gstNon) {
                ADD_FAILURE() << "nothing was selected";
                continue;
            }
            route.Run(DS(), grid);
            WaitEvents(20);
            const std::vector<int> painted = PaintedCodes();
            EXPECT_EQ(painted, route.Painted[k]);
            // Nothing selected: the copy and the delete take the current cell or record.
            if (grid->Selection()->SelectionType() == gstNon)
                continue;
            Key(Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(CodesOfText(SystemClipboard()->text()), painted) << "the copy";
            EXPECT_EQ(ExportedCodes(), painted) << "the export of the selection";
            const std::vector<int> before = ShownCodes();
            Key(Qt::Key_Delete, Qt::ControlModifier);
            std::vector<int> sorted = painted;
            std::sort(sorted.begin(), sorted.end());
            std::vector<int> deleted = DeletedCodes(before);
            std::sort(deleted.begin(), deleted.end());
            EXPECT_EQ(deleted, sorted) << "the delete";
        }
}

// A detail table shown as a tree, at the master's kind A: a record of kind B is shown as the
// parent of one of kind A, to reach it by. Records 1 A; 2 B under 1; 3 A under 2; 4 B; 5 B
// under 3: the rows read 1 2 3. Ctrl+A, then Ctrl+Delete by the X server's keyboard: every
// record shown and selected goes, whatever order the delete takes them in; those not shown stay.
class TreeDetailDelete : public EditGrid {
protected:
    TDataSource* masterSource = nullptr;

    void SetUp() override
    {
        if (!SetUpGrid({{"Code", ftInteger}, {"Parent", ftInteger}, {"Kind", ftString, 5}}))
            return;
        grid->SetOptions(grid->Options().Exclude(dgConfirmDelete));
        TMemTableEh* master = MakeTypedTable(form.get(), {{"Kind", ftString, 5}},
                                             {{Variant(QStringLiteral("A"))}, {Variant(QStringLiteral("B"))}});
        master->First();
        masterSource = Create<TDataSource>(form.get());
        masterSource->SetDataSet(master);
        TMemTableEh* t = DS();
        t->TreeList()->SetKeyFieldName(QStringLiteral("Code"));
        t->TreeList()->SetRefParentFieldName(QStringLiteral("Parent"));
        t->TreeList()->SetDefaultNodeExpanded(true);
        t->SetMasterFields(QStringLiteral("Kind"));
        t->SetDetailFields(QStringLiteral("Kind"));
        ShowFocused(grid);
    }
    TMemTableEh* DS() { return static_cast<TMemTableEh*>(Table(grid)); }
    void Fill()
    {
        TMemTableEh* t = DS();
        grid->Selection()->Clear();
        t->EmptyTable();
        const char* kinds = "ABABB";
        const int parents[] = {0, 1, 2, 0, 3};
        for (int i = 0; i < 5; ++i)
            t->AppendRecord({Variant(i + 1), parents[i] ? Variant(parents[i]) : Variant::Null(),
                             Variant(QString(QChar::fromLatin1(kinds[i])))});
        t->TreeList()->SetActive(true);
        t->SetMasterSource(masterSource);
        t->First();
        WaitEvents(20);
    }
    std::vector<int> ShownCodes() { return CodesShown(grid); }
    // Every record the table holds, the master and the tree let go: its code and its kind.
    std::map<int, std::string> Stored()
    {
        TMemTableEh* t = DS();
        t->SetMasterSource(nullptr);
        t->TreeList()->SetActive(false);
        std::map<int, std::string> kinds;
        for (t->First(); !t->Eof(); t->Next())
            kinds[t->FieldByName(QStringLiteral("Code"))->AsInteger()] = t->FieldByName(QStringLiteral("Kind"))->AsString().toStdString();
        return kinds;
    }
    std::vector<int> StoredCodes()
    {
        std::vector<int> codes;
        for (const auto& [code, kind] : Stored())
            codes.push_back(code);
        return codes;
    }
    void FocusedForServerKeys(TServerKeyboard& Keyboard)
    {
        FocusGrid(grid);
        ASSERT_TRUE(WaitFor([&] { return Keyboard.FocusWindow() == form->Widget()->effectiveWinId(); }));
    }
};

TEST_F(TreeDetailDelete, EveryRecordShownAndSelectedGoesAndNoOther)
{
    TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
    const xcb_keycode_t ctrl = keyboard.KeyCodeOf(xkey::ControlL), del = keyboard.KeyCodeOf(xkey::Delete),
                        a = keyboard.KeyCodeOf('a');
    struct Case {
        const char* What;
        bool SelectAllAction;   // Ctrl+A selects everything; without it, the rows shown
        bool FoldFirst;         // record 1 folded: 2 and 3 are under it
        TDBGridEhSelectionType Kind;
        std::vector<int> Shown, ShownAfter, Left;
    };
    const Case cases[] = {
        {"the rows", false, false, gstRecordBookmarks, {1, 2, 3}, {}, {4, 5}},
        {"the rows, 1 folded", false, true, gstRecordBookmarks, {1}, {2, 3}, {2, 3, 4, 5}},
        {"everything", true, false, gstAll, {1, 2, 3}, {}, {4, 5}},
        // A parent's children come up as it goes: everything takes those under folded nodes too.
        {"everything, 1 folded", true, true, gstAll, {1}, {}, {4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Fill();
        if (c.FoldFirst)
            DS()->SetTreeNodeExpanded(false);
        grid->SetEditActions(c.SelectAllAction ? AllEditActions : TGridEditActionsEh(AllEditActions).Exclude(geaSelectAllEh));
        ASSERT_EQ(ShownCodes(), c.Shown);
        ASSERT_NO_FATAL_FAILURE(FocusedForServerKeys(keyboard));
        keyboard.Click(a, {ctrl});
        ASSERT_TRUE(WaitFor([&] { return grid->Selection()->SelectionType() == c.Kind; }))
            << GetEnumName(grid->Selection()->SelectionType()).toStdString();
        keyboard.Click(del, {ctrl});
        ASSERT_TRUE(WaitFor([&] { return grid->Selection()->SelectionType() == gstNon; }));
        EXPECT_EQ(ShownCodes(), c.ShownAfter);
        EXPECT_EQ(StoredCodes(), c.Left);
    }
}

// A block over the kinds of records 1 to 2 clears every kind it shows: grouped by kind, the rows
// read 1 3 (group A) 2 (group B), and record 2, shown only to reach 3, goes from the rows once
// 3 is cleared out of them.
TEST_F(TreeDetailDelete, ABlockClearsEveryCellItShows)
{
    TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
    const xcb_keycode_t ctrl = keyboard.KeyCodeOf(xkey::ControlL), del = keyboard.KeyCodeOf(xkey::Delete);
    for (bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "grouped by kind" : "not grouped");
        Fill();
        TDBGridEhDataGroupsEh* groups = grid->DataGrouping();
        groups->GroupLevels()->Clear();
        if (grouped)
            GroupRowsBy(grid, grid->FindFieldColumn(QStringLiteral("Kind")));
        ASSERT_EQ(grid->GroupingRowsShown(), grouped);
        const int kind = grid->FindFieldColumn(QStringLiteral("Kind"))->Index();
        TDBGridEhSelectionRect* rect = grid->Selection()->Rect();
        rect->Select(kind, BookmarkWhere(DS(), QStringLiteral("Code"), Variant(1)), false);
        rect->Select(kind, BookmarkWhere(DS(), QStringLiteral("Code"), Variant(grouped ? 2 : 3)), true);
        ASSERT_EQ(rect->ShownRecords().size(), 3u);
        ASSERT_NO_FATAL_FAILURE(FocusedForServerKeys(keyboard));
        keyboard.Click(del, {ctrl});
        ASSERT_TRUE(WaitFor([&] { return CodesShown(grid).empty(); })) << testing::PrintToString(CodesShown(grid));
        EXPECT_EQ(Stored(), (std::map<int, std::string>{{1, ""}, {2, ""}, {3, ""}, {4, "B"}, {5, "B"}}));
        groups->SetActive(false);
    }
}

}  // namespace
