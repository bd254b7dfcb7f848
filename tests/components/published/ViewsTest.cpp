// What a view keeps over its dataset, over every registered class that shows a dataset as a
// grid or as a lookup's list: the selection of every kind (records, a block, a column,
// everything), the current record and column with the scroll position, the search panel's
// filter and text, the footers, the group rows, the open find dialog and a lookup's place in its
// list. Each is set up on a table of eight records, then one route changes the dataset
// underneath (a sort, a filter by text or by event, close and open, a refresh, a file or another
// dataset loaded, the table emptied, records deleted, inserted or appended, a master record
// moved, the grouping changed, another data source, the table freed), and what the view shows
// must be what its next operation acts on (the export of the selection, its delete, a find, a
// key), or the state must be gone where the user sees it. DOV_WALK_TRACE=1 names each case on
// the error output as it starts.
#include "ViewsWalk.h"

using namespace published;

namespace viewswalk {
namespace {

// ---- the states a view keeps

struct TViewState {
    const char* Name;
    bool ForLookup;
    void (*Set)(TViewPlace&);
    // What differs between the view and its next operation; nothing when they agree.
    void (*Check)(TViewPlace&, QStringList& Gaps);
};

// A selection: painted as its records are, exported and deleted so; with no data left, gone.
void CheckSelection(TViewPlace& P, QStringList& Gaps)
{
    CheckSelectionExported(P, Gaps);
    CheckSelectionDeleted(P, Gaps);
}

// The grid's current row shows the dataset's current record, on the screen; a Down key moves
// the dataset to the record shown below it.
void CheckCurrent(TViewPlace& P, QStringList& Gaps)
{
    CheckCurrentShown(P, Gaps);
    CheckArrowKey(P, Qt::Key_Down, Gaps);
}

void SelectRows(TViewPlace& P)
{
    for (int code : {3, 4, 6}) {
        P.ToCode(code);
        P.Grid->SelectedRows()->SetCurrentRowSelected(true);
    }
}

const TViewState kViewStates[] = {
    {"records 3, 4 and 6 selected", false, SelectRows, CheckSelection},
    {"a block over records 3 to 5", false,
     [](TViewPlace& P) {
         P.ToCode(3);
         const TBookmark from = P.Table->Bookmark();
         P.ToCode(5);
         P.Grid->Selection()->Rect()->Select(P.DataCol("Name"), from, false);
         P.Grid->Selection()->Rect()->Select(P.DataCol("Amount"), P.Table->Bookmark(), true);
     },
     CheckSelection},
    {"the column Name selected", false,
     [](TViewPlace& P) { P.Grid->Selection()->Columns()->Select(P.Column("Name"), false); }, CheckSelection},
    {"everything selected", false, [](TViewPlace& P) { P.Grid->Selection()->SelectAll(); }, CheckSelection},
    {"record 6 current in the Kind column, scrolled", false,
     [](TViewPlace& P) {
         P.Grid->SetBounds(8, 8, 700, 110);
         P.ToCode(6);
         P.Grid->SetSelectedIndex(P.DataCol("Kind"));
         Pump();
     },
     CheckCurrent},
    {"the search panel filtering by \"б\"", false,
     [](TViewPlace& P) {
         P.Grid->SearchPanel()->SetEnabled(true);
         P.Grid->SearchPanel()->SetFilterEnabled(true);
         P.Grid->SearchPanel()->SetSearchingText(QStringLiteral("б"));
         P.Grid->SearchPanelApplyFilter(QStringLiteral("б"));
     },
     CheckSearchPanel},
    {"the find dialog open on names, over columns the grid makes itself", false,
     [](TViewPlace& P) {
         P.Grid->Columns()->SetState(csDefault);
         Pump();
         ShowDBGridEhFindDialog(P.Grid, QStringLiteral("б"), QString(), false, nullptr);
         TDBGridEhFindDlg* dlg = DBGridEhFindDlg();
         dlg->cbFindIn->SetItemIndex(dlg->cbFindIn->Items()->IndexOf(P.Grid->ColumnListCaption(P.Column("Name"))));
         dlg->cbFindInChange(dlg->cbFindIn);
     },
     CheckFind},
    {"a footer summing amounts", false,
     [](TViewPlace& P) {
         P.Grid->SetFooterRowCount(1);
         P.Column("Amount")->Footers()->Add()->SetValueType(fvtSum);
         P.Grid->SumList()->SetActive(true);
     },
     CheckFooters},
    {"grouped by kind, records 3, 4 and 6 selected", false,
     [](TViewPlace& P) {
         TDBGridEhDataGroupsEh* groups = P.Grid->DataGrouping();
         groups->SetDefaultStateExpanded(true);
         auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(groups->GroupLevels()->Add());
         level->SetColumn(P.Column("Kind"));
         groups->SetActive(true);
         Pump();
         SelectRows(P);
     },
     [](TViewPlace& P, QStringList& Gaps) {
         CheckGroups(P, Gaps);
         CheckSelection(P, Gaps);
     }},
    {"the lookup's list at record 3", true, [](TViewPlace&) {}, CheckLookup},
};

}  // namespace
}  // namespace viewswalk

using namespace viewswalk;

constexpr int kViewParts = 4;

class ViewsWalk : public ::testing::TestWithParam<int> {};

TEST_P(ViewsWalk, WhatAViewShowsIsWhatItsNextOperationTakesAfterEveryRouteUnderneath)
{
    RegisterEverything();
    TQuietDialogs quiet;
    const bool trace = qEnvironmentVariableIsSet("DOV_WALK_TRACE");
    QTemporaryDir dir;
    QStringList walked, gaps;
    int n = 0;
    for (const TClassInfo* c : TComponentStock::Classes()) {
        const bool lookup = c->InheritsFrom(&TCustomDBLookupComboboxEh::StaticClassInfo());
        if (!lookup && !c->InheritsFrom(&TCustomDBGridEh::StaticClassInfo()))
            continue;
        bool shows = false;
        {
            TViewPlace probe(*c, dir);
            shows = lookup ? probe.Lookup && probe.Lookup->ListSource() == probe.Source
                           : probe.Grid && probe.Shown() == probe.Table && probe.Grid->IntMemTable();
        }
        if (!shows)
            continue;
        walked << c->Name;
        for (const TViewState& state : kViewStates)
            for (const TViewRoute& route : kViewRoutes) {
                if (state.ForLookup != lookup)
                    continue;
                if (n++ % kViewParts != GetParam())
                    continue;
                const QString where = QStringLiteral("%1, %2, %3")
                                          .arg(c->Name, QString::fromUtf8(state.Name), QString::fromUtf8(route.Name));
                if (trace)
                    std::fprintf(stderr, "%s\n", qPrintable(where));
                TViewPlace place(*c, dir);
                QStringList found;
                try {
                    state.Set(place);
                    Pump();
                    route.Run(place);
                    Pump();
                    state.Check(place, found);
                } catch (const Exception& e) {
                    found << QStringLiteral("raised ") + e.Message();
                }
                for (const QString& f : found)
                    gaps << where + QStringLiteral(": ") + f;
            }
    }
    RecordProperty("walked", walked.join(u'\n').toStdString());
    EXPECT_FALSE(walked.isEmpty());
    EXPECT_TRUE(gaps.isEmpty()) << gaps.size() << " gaps:\n" << gaps.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Parts, ViewsWalk, ::testing::Range(0, kViewParts));
