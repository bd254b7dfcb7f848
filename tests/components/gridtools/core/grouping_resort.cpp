// Re-sorts of a grouped grid, each followed by another change, against a model: a tree built
// afresh over a copy of the table, with the same levels, footers and expanded groups. A re-sort
// leaves its records' places and rows with their groups until they are asked for, so every
// question is asked in a random order right after the change, before anything else reads them;
// the model has a table and a grid of its own, so that building it tells the live tree nothing.
#include "support/DBGridFixtures.h"

#include "components/dbgrid/DBGridEh_Grouping.h"
#include "components/foundation/core/ToolCtrlsEh_Core.h"

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>

using namespace testsupport;

namespace {

// "Kind/Name" of a group, "Kind/Name/R<row>" of a record: the same in both trees.
std::string KeyText(const Variant& Key) { return Key.IsNull() ? "<null>" : VarToStr(Key).toStdString(); }

// Builds the path from the node up to the root and stops before the root itself, so the root gives
// "". Each level adds a part: records add "R" and their row number, footers add "F", and groups
// add their key text. For example, the record at row 5 under the group "A" gives "A/R5", and that
// group's footer gives "A/F".
std::string PathOf(TGroupDataTreeNodeEh* Node)
{
    std::string s;
    for (TGroupDataTreeNodeEh* n = Node; n && n->ParentNode(); n = n->ParentNode()) {
        const std::string part = n->NodeType() == dntDataSetRecordEh ? "R" + std::to_string(n->DataSetRecordViewNo())
                                 : n->NodeType() == dntDataGroupFooterEh ? "F"
                                                                         : KeyText(n->KeyValue());
        // Each part goes in front of what was already built, so the finished path reads from the
        // outermost group down to the node.
        s = s.empty() ? part : part + "/" + s;
    }
    return s;
}

// Every group node by its path, parents before children.
std::vector<std::pair<std::string, TGroupDataTreeNodeEh*>> GroupsOf(TGridGroupDataTreeEh* Tree)
{
    // Lists groups in preorder, so a parent always comes before its children. Paths are built like
    // PathOf's group parts, which lets both trees' lists be matched by path.
    std::vector<std::pair<std::string, TGroupDataTreeNodeEh*>> out;
    std::function<void(TGroupDataTreeNodeEh*, const std::string&)> walk = [&](TGroupDataTreeNodeEh* node,
                                                                             const std::string& path) {
        for (int i = 0; i < node->Count(); ++i) {
            TGroupDataTreeNodeEh* c = node->GetDataItem(i);
            // Records are skipped, so the walk lists and descends only into group nodes.
            if (c->NodeType() != dntDataGroupEh)
                continue;
            const std::string p = path.empty() ? KeyText(c->KeyValue()) : path + "/" + KeyText(c->KeyValue());
            out.emplace_back(p, c);
            walk(c, p);
        }
    };
    walk(Tree->Root(), std::string());
    return out;
}

// The live grid over the fixture's table, grouped by Kind. It also holds a second grid and table,
// created on first use, that Model rebuilds over.
class GroupedReSorts : public DBGridOverMemTable {
public:
    TDBGridEhDataGroupsEh* groups() { return grid->DataGrouping(); }
    TGridGroupDataTreeEh* Tree() { return groups()->GroupDataTree(); }
    TColumnEh* Col(const char* FieldName) { return grid->FindFieldColumn(QString::fromLatin1(FieldName)); }
    // The fixed seed makes the records, the orders, the changes and the order of the questions the
    // same on every run, so a failing round repeats.
    std::mt19937 random{20240611};
    // Returns a value from 0 to Below - 1. Below must be at least 1.
    int Random(int Below) { return std::uniform_int_distribution<int>(0, Below - 1)(random); }
    // Each record added here or by the insert change takes the next Code. The codes therefore
    // never repeat, and a footer's maximum of Code points at one record.
    int nextCode = 4;

    // Records with a Kind among 9 (one of them Null), a Name among 5 and sums that add up exactly.
    void AddRecord()
    {
        const int code = nextCode++;
        // Amounts are whole quarters, for example Random(400) = 7 gives 1.75. Quarters are exact
        // in binary, so a group's sum does not depend on the order it is added in, and the live
        // and model footers compare equal. Kinds here are A to H.
        AddDBGridRow(table, code, QStringLiteral("N%1").arg(Random(5)),
                     Random(11) == 0 ? Variant::Null() : Variant(double(Random(400)) / 4),
                     Random(9) == 0 ? QString() : QString(QChar(u'A' + Random(8))));
    }
    void SetField(int Row, const char* Field, const Variant& Value)
    {
        // Row is zero-based and RecNo is one-based. Edit and Post send a single change through the
        // table's notices.
        table->SetRecNo(Row + 1);
        table->Edit();
        table->FieldByName(QString::fromLatin1(Field))->SetValue(Value);
        table->Post();
    }

    // A fresh tree over a copy of the table as it is now, with the live grouping's levels and
    // footers and its groups expanded or collapsed alike.
    TDBGridEh* modelGrid = nullptr;
    // Created once and owned by the form. Each call to Model empties this table and refills it, so
    // only one model is meaningful at a time.
    TMemTableEh* modelTable = nullptr;
    std::unique_ptr<TGridDataGroupsEh> Model()
    {
        if (!modelTable) {
            modelTable = MakeDBGridTable(form.get());
            modelGrid = Create<TDBGridEh>(form.get());
            auto* source = Create<TDataSource>(form.get());
            source->SetDataSet(modelTable);
            modelGrid->SetDataSource(source);
        }
        // Emptied on every call, so the model copies the table as it stands now.
        modelTable->EmptyTable();
        for (int row = 0; row < table->RecordCount(); ++row) {
            // Read where it lies, without moving the live table's cursor.
            TInstantReadGuardEh read(table, row);
            // Records are appended in the live table's order, so each record keeps its row number
            // and the "R<row>" paths agree between the trees.
            modelTable->Append();
            // Fields are copied by position, so both tables must have the same fields in the same
            // order.
            for (int f = 0; f < table->FieldCount(); ++f)
                modelTable->Fields()->Fields(f)->SetValue(table->Fields()->Fields(f)->AsVariant());
            modelTable->Post();
        }
        // A grouping of its own on the model grid, returned to the caller, who owns it. Building
        // it does not touch the live grouping.
        auto model = CreateUnique<TGridDataGroupsEh>(modelGrid);
        model->SetDefaultStateExpanded(true);
        // Copies only the active levels, found by field name, each with its sort order.
        for (int i = 0; i < groups()->ActiveGroupLevelsCount(); ++i) {
            TGridDataGroupLevelEh* level = model->GroupLevels()->Add();
            level->SetColumn(modelGrid->FindFieldColumn(groups()->ActiveGroupLevels(i)->Column()->FieldName()));
            level->SetSortOrder(groups()->ActiveGroupLevels(i)->SortOrder());
        }
        // Only the first live footer is copied, and its column items are matched by index. The
        // test always adds exactly one footer before grouping.
        TGridDataGroupFooterEh* live = groups()->Footers()->Items(0);
        TGridDataGroupFooterEh* footer = model->Footers()->Add();
        footer->SetVisible(true);
        for (int j = 0; j < live->ColumnItems()->Count(); ++j)
            footer->ColumnItems()->Items(j)->SetValueType(live->ColumnItems()->Items(j)->ValueType());
        TGridGroupDataTreeEh* tree = model->GroupDataTree();
        // Built from the model grid's internal table, which holds the copied records.
        tree->RebuildDataTreeEx(modelGrid->IntMemTable());
        // Model groups by path, so the live tree's states can be copied onto groups with the same
        // keys.
        std::map<std::string, TGroupDataTreeNodeEh*> byPath;
        for (const auto& [path, node] : GroupsOf(tree))
            byPath[path] = node;
        // Groups found only in the model keep the default expanded state. Live groups missing from
        // the model are ignored.
        tree->BeginUpdate();
        for (const auto& [path, node] : GroupsOf(Tree()))
            if (byPath.count(path))
                byPath[path]->SetExpanded(node->Expanded());
        tree->EndUpdate();
        // Rebuilt explicitly so the model's flat list shows the copied expanded states.
        tree->RebuildFlatVisibleList();
        return model;
    }

    // The rows a grid shows: group rows by path, records by row, footers by their group; the
    // row each of them stands for, that of a group row only where it is its first record's.
    static std::vector<std::string> FlatOf(TGridGroupDataTreeEh* Tree, bool GroupRows)
    {
        // Each shown node gives its path. Records and footers also get " @" and their row number.
        // Group rows get it only when GroupRows is set, as in "B @3". After an insert or delete a
        // group row may stand for any of its records rather than its first, so its number is
        // compared only after a pure re-sort.
        std::vector<std::string> out;
        for (TGroupDataTreeNodeEh* n : Tree->FlatVisibleList())
            out.push_back(PathOf(n) + (n->NodeType() != dntDataGroupEh || GroupRows
                                           ? " @" + std::to_string(n->DataSetRecordViewNo())
                                           : std::string()));
        return out;
    }

    // A label for SCOPED_TRACE and the action to run. The same struct describes both the questions
    // and the changes.
    struct Question {
        const char* what;
        std::function<void()> ask;
    };
    // Each question takes the live tree's answers first and only then reads what to hold them
    // against, so that no answer comes from a group some earlier reading had settled.
    void AskAll(bool AfterReSort)
    {
        // Built before any question runs and kept until AskAll returns, because the questions
        // capture it by reference.
        std::unique_ptr<TGridDataGroupsEh> model = Model();
        TGridGroupDataTreeEh* fresh = model->GroupDataTree();
        TGridGroupDataTreeEh* tree = Tree();
        const int rows = table->RecordCount();
        std::vector<Question> questions{
            {"each row's first flat position",
             [&] {
                 std::vector<int> answers;
                 // The row equal to rows is one past the last record. No flat node carries it, so
                 // the expected answer is -1, the same as for any row not shown.
                 for (int row = 0; row <= rows; ++row)
                     answers.push_back(tree->IndexOfVisibleRecordViewNo(row));
                 const auto& flat = tree->FlatVisibleList();
                 for (int row = 0; row <= rows; ++row) {
                     int first = -1;
                     // The first flat node carrying the row may be a group row, a record or a
                     // footer. For a flat list "A @3, A/R3 @3", row 3 gives 0.
                     for (size_t i = 0; i < flat.size() && first < 0; ++i)
                         if (flat[i]->DataSetRecordViewNo() == row)
                             first = int(i);
                     ASSERT_EQ(answers[size_t(row)], first) << "row " << row;
                 }
             }},
            {"each row's node",
             [&] {
                 std::vector<TGroupDataTreeNodeEh*> answers;
                 for (int row = 0; row <= rows; ++row)
                     answers.push_back(tree->GetNodeByRecordViewNo(row));
                 // The row one past the last has no node.
                 ASSERT_EQ(answers.back(), nullptr);
                 for (int row = 0; row < rows; ++row) {
                     TGroupDataTreeNodeEh* n = answers[size_t(row)];
                     ASSERT_NE(n, nullptr) << "row " << row;
                     // After the re-sort, a record node's own key and the last element of its full
                     // key must both hold its current row number.
                     ASSERT_EQ(n->KeyValue().AsInteger(), row);
                     const Variant key = n->FullKey();
                     ASSERT_EQ(key.GetElement(key.ArrayHighBound()).AsInteger(), row);
                     // The record sits under the same groups as in a fresh build.
                     ASSERT_EQ(PathOf(n), PathOf(fresh->GetNodeByRecordViewNo(row)));
                 }
             }},
            {"each shown row's flat position",
             [&] {
                 const auto& flat = tree->FlatVisibleList();
                 std::vector<int> answers;
                 for (TGroupDataTreeNodeEh* n : flat)
                     answers.push_back(tree->IndexOfVisibleNode(n));
                 // IndexOfVisibleNode must be the exact inverse of the flat list.
                 for (size_t i = 0; i < flat.size(); ++i)
                     ASSERT_EQ(answers[i], int(i));
             }},
            {"each node's place among its parent's items",
             [&] {
                 std::vector<std::pair<TGroupDataTreeNodeEh*, int>> answers;
                 std::function<void(TGroupDataTreeNodeEh*)> walk = [&](TGroupDataTreeNodeEh* node) {
                     // Items() also includes footers, so their indexes are checked as well. at()
                     // makes a stale index fail as a test error rather than read out of range.
                     for (TBaseTreeNodeEh* c : node->Items()) {
                         answers.emplace_back(static_cast<TGroupDataTreeNodeEh*>(c), c->Index());
                         walk(static_cast<TGroupDataTreeNodeEh*>(c));
                     }
                 };
                 walk(tree->Root());
                 for (const auto& [n, index] : answers)
                     ASSERT_EQ(n->ParentNode()->Items().at(size_t(index)), n);
             }},
            {"the walk through every node",
             [&] {
                 std::vector<std::string> walked;
                 // Walks every node, including nodes under collapsed groups. Matching the model's
                 // sequence checks the order of groups, records and footers in every branch.
                 for (TGroupDataTreeNodeEh* n = tree->GetFirst(); n; n = tree->GetNext(n))
                     walked.push_back(PathOf(n));
                 std::vector<std::string> want;
                 for (TGroupDataTreeNodeEh* n = fresh->GetFirst(); n; n = fresh->GetNext(n))
                     want.push_back(PathOf(n));
                 ASSERT_EQ(walked, want);
             }},
            {"the shown rows", [&] { ASSERT_EQ(FlatOf(tree, AfterReSort), FlatOf(fresh, AfterReSort)); }},
            {"the footers",
             [&] {
                 // Maps each group's path to its footer values as text, with the root under "".
                 // Null and empty values become "-".
                 auto footersOf = [](TGridGroupDataTreeEh* t) {
                     std::map<std::string, std::vector<std::string>> out;
                     auto note = [&](const std::string& path, TGroupDataTreeNodeEh* g) {
                         for (int i = 0; i < g->FooterItemCount(); ++i)
                             for (const Variant& v : g->GetFooterItem(i)->FooterValue())
                                 out[path].push_back(v.IsNull() || v.IsEmpty() ? "-" : VarToStr(v).toStdString());
                     };
                     note("", t->Root());
                     for (const auto& [path, g] : GroupsOf(t))
                         note(path, g);
                     return out;
                 };
                 ASSERT_EQ(footersOf(tree), footersOf(fresh));
             }},
            {"the current row",
             [&] {
                 TGroupDataTreeNodeEh* cur = grid->CurGroupDataNode();
                 ASSERT_NE(cur, nullptr);
                 // The grid's current row, less the rows above the data, must be the current
                 // node's flat position.
                 ASSERT_EQ(tree->IndexOfVisibleNode(cur), grid->Row() - grid->TopDataOffset());
                 // After any other change, only this agreement between the grid and the tree is
                 // checked.
                 if (!AfterReSort)
                     return;
                 // The table's current record, or the group row it is folded into.
                 TGroupDataTreeNodeEh* want = fresh->GetNodeByRecordViewNo(table->RecNo() - 1);
                 // Climbs from the record to its parents until one is shown, stopping at a
                 // top-level group. A record inside a collapsed group B ends at B's group row.
                 while (want && want->ParentNode() != fresh->Root() && !fresh->GetPathVisible(want, true))
                     want = want->ParentNode();
                 ASSERT_EQ(PathOf(cur), PathOf(want));
             }},
        };
        if (AfterReSort)
            questions.push_back({"each group's row is its first record's", [&] {
                                     // Both lists are in preorder, so entry i is the same group in
                                     // both trees once their sizes agree. The walk question checks
                                     // the order itself.
                                     const auto groupsNow = GroupsOf(tree);
                                     std::vector<int> answers;
                                     for (const auto& [path, g] : groupsNow)
                                         answers.push_back(g->DataSetRecordViewNo());
                                     const auto want = GroupsOf(fresh);
                                     ASSERT_EQ(groupsNow.size(), want.size());
                                     for (size_t i = 0; i < want.size(); ++i)
                                         ASSERT_EQ(answers[i], want[i].second->DataSetRecordViewNo()) << want[i].first;
                                 }});
        // Shuffled with the same seeded engine, so a different question reads first in each round,
        // and the order still repeats from run to run.
        std::shuffle(questions.begin(), questions.end(), random);
        for (const Question& q : questions) {
            // An ASSERT inside a question returns only from its lambda, so the remaining questions
            // still run. The caller stops the test through HasFatalFailure.
            SCOPED_TRACE(q.what);
            q.ask();
        }
    }
};

// Rows enough for the table's sort to tell where each record came from (the tree follows it),
// and a few (the tree finds each row's node by its record).
TEST_F(GroupedReSorts, AnswersAfterReSortsAndTheChangesThatFollowThemAreAFreshBuilds)
{
    const char* const orders[] = {"Sum",       "Sum DESC",      "Code DESC",           "Code",
                                  "Name, Sum", "Kind DESC, Code", "Sum DESC, Code DESC", "Name DESC, Code"};
    for (const int size : {640, 48}) {
        SCOPED_TRACE(size);
        // Grouping is switched off and the table emptied before each size. Each size therefore
        // starts from a fresh build with one level and one footer.
        groups()->SetActive(false);
        groups()->GroupLevels()->Clear();
        groups()->Footers()->Clear();
        table->EmptyTable();
        while (table->RecordCount() < size)
            AddRecord();
        groups()->SetDefaultStateExpanded(true);
        TGridDataGroupFooterEh* footer = groups()->Footers()->Add();
        footer->SetVisible(true);
        // Sum is totalled and Code takes its maximum, so the footers depend on both the amounts
        // and which records sit in each group.
        footer->ColumnItems()->Items(footer->ColumnItems()->ItemIndexByColumn(Col("Sum")))->SetValueType(gfvSumEh);
        footer->ColumnItems()->Items(footer->ColumnItems()->ItemIndexByColumn(Col("Code")))->SetValueType(gfvMaxEh);
        groups()->GroupLevels()->Add()->SetColumn(Col("Kind"));
        groups()->SetActive(true);
        // The cursor is put mid-table (row 320 or 24, one-based), so the current-row question does
        // not start at the first row.
        table->SetRecNo(size / 2);
        PumpDBGrid();
        // A first check of the built tree before any re-sort. Passing false leaves group row
        // numbers out of the comparison.
        AskAll(false);

        auto anyGroup = [&]() -> TGroupDataTreeNodeEh* {
            const auto all = GroupsOf(Tree());
            // Returns null when the live tree has no groups.
            return all.empty() ? nullptr : all[size_t(Random(int(all.size())))].second;
        };
        // Index 0 must stay "nothing else", because AskAll(c == 0) treats it as the pure re-sort.
        const Question changes[] = {
            {"nothing else", [] {}},
            {"a record inserted",
             [&] {
                 // Inserts at a random one-based position. Kinds range over A to J, beyond
                 // AddRecord's A to H, so an insert can open a group the tree has never had.
                 table->SetRecNo(1 + Random(table->RecordCount()));
                 table->Insert();
                 table->FieldByName(QStringLiteral("Code"))->SetAsInteger(nextCode++);
                 table->FieldByName(QStringLiteral("Kind"))->SetAsString(QString(QChar(u'A' + Random(10))));
                 table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("N%1").arg(Random(5)));
                 table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(double(Random(400)) / 4);
                 table->Post();
             }},
            {"a record appended", [&] { AddRecord(); }},
            {"a record deleted",
             [&] {
                 table->SetRecNo(1 + Random(table->RecordCount()));
                 table->Delete();
             }},
            {"a record moved to another group",
             [&] { SetField(Random(table->RecordCount()), "Kind", Variant(QString(QChar(u'A' + Random(10))))); }},
            {"an amount changed", [&] { SetField(Random(table->RecordCount()), "Sum", Variant(double(Random(400)) / 4)); }},
            {"records changed unheard",
             [&] {
                 // With controls off, the table sends one notice for everything when
                 // MTEnableControls(true) is called.
                 table->MTDisableControls();
                 SetField(Random(table->RecordCount()), "Kind", Variant(QString(QChar(u'A' + Random(10)))));
                 if (Random(2))
                     AddRecord();
                 table->MTEnableControls(true);
             }},
            {"the outer level reversed",
             [&] {
                 TGridDataGroupLevelEh* level = groups()->GroupLevels()->Items(0);
                 // Flips the outer level between ascending and descending.
                 level->SetSortOrder(level->SortOrder() == soAscEh ? soDescEh : soAscEh);
             }},
            {"a level added or taken away",
             [&] {
                 // Switches between one level and two levels, the second grouping by Name.
                 if (groups()->GroupLevels()->Count() > 1)
                     groups()->GroupLevels()->Delete(1);
                 else
                     groups()->GroupLevels()->Add()->SetColumn(Col("Name"));
             }},
            {"a group expanded or collapsed",
             [&] {
                 if (TGroupDataTreeNodeEh* g = anyGroup())
                     g->SetExpanded(!g->Expanded());
             }},
            {"the outer level collapsed or expanded",
             [&] {
                 TGridDataGroupLevelEh* level = groups()->GroupLevels()->Items(0);
                 // Collapses or expands every group of the outer level, chosen at random.
                 Random(2) ? level->CollapseNodes() : level->ExpandNodes();
             }},
        };
        // One thing read lazily between the re-sort and the change.
        const std::function<void()> peeks[] = {
            [] {},
            [&] { Tree()->IndexOfVisibleRecordViewNo(Random(table->RecordCount())); },
            [&] {
                // Reads a node's place after the re-sort, before the change has been made.
                if (TGroupDataTreeNodeEh* n = Tree()->GetNodeByRecordViewNo(Random(table->RecordCount())))
                    n->Index();
            },
            [&] {
                // Reads the row number of a random shown node while it may still be stale.
                const auto& flat = Tree()->FlatVisibleList();
                if (!flat.empty())
                    flat[size_t(Random(int(flat.size())))]->DataSetRecordViewNo();
            },
        };
        // Each round re-sorts, reads one thing, makes one change and then asks every question
        // against a fresh model.
        for (int round = 0; round < 60; ++round) {
            const char* order = orders[Random(int(std::size(orders)))];
            const int c = Random(int(std::size(changes)));
            const Question& change = changes[c];
            SCOPED_TRACE(std::string("round ") + std::to_string(round) + ": " + order + ", then " + change.what);
            table->SortByFields(QString::fromLatin1(order));
            PumpDBGrid();
            peeks[Random(int(std::size(peeks)))]();
            change.ask();
            PumpDBGrid();
            // Only when the change was "nothing else" are group row numbers and the current row
            // compared with the model.
            AskAll(c == 0);
            // Later rounds build on the tree a failed round left, so the test stops at the first
            // fatal failure.
            if (HasFatalFailure())
                return;
        }
    }
}

}  // namespace
