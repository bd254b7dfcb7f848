// The grid's search and filter short cuts on a real X server: a second Ctrl+F during an
// incremental search, in the grid or in its cell editor, opens the find dialog; Ctrl+T in the
// grid the drop-down of the current column's filter in the titles.
#include "platform/winapi/WinUser.h"
#include "support/DialogScript.h"
#include "support/FilterFeatures.h"
#include "FindOnXServer.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/gridtools/DBGridFilterDropDownFormsEh.h"

using namespace testsupport;

namespace {

class GridShortcuts : public FindGridOnXServer {
protected:
    void SetUp() override
    {
        // The first Ctrl+F tests and the display checks need an X server, so the whole suite is
        // skipped without one.
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Code"), ftInteger}, {QStringLiteral("Name"), ftString, 20}}, 400, 200);
        // Two of the names share the prefix "Ива", so an incremental search has to pick one of
        // them. Петров, which does not match, comes first.
        const QStringList names{QStringLiteral("Петров"), QStringLiteral("Иванов"), QStringLiteral("Иваненко")};
        for (int i = 0; i < names.size(); ++i)
            table->AppendRecord({Variant(i + 1), Variant(names[i])});
        // The search then starts on Петров, a record that does not match, so it has to move.
        table->First();
        ShowGrid();
    }
    // The text the find dialog opened with, or a null string when none opened.
    QString CtrlFOpensTheDialogWith()
    {
        // The script answers the dialog in place of the user. Because it returns Cancel, the
        // Ctrl+F key press below returns as well.
        TDialogScript user;
        QString text;
        user.Then([&](TDialogCall& call) {
            if (auto* dlg = dynamic_cast<TDBGridEhFindDlg*>(call.Form))
                text = dlg->cbText->Text().isNull() ? QStringLiteral("") : dlg->cbText->Text();
            return int(mrCancel);
        });
        Key(Qt::Key_F, Qt::ControlModifier);
        // Exactly one form may have been shown for the one key press.
        EXPECT_EQ(user.Calls.size(), 1u) << "no dialog";
        return text;
    }
};

TEST_F(GridShortcuts, ASecondCtrlFHandsTheTypedTextToTheFindDialog)
{
    // Both options are needed: the incremental search catches the first Ctrl+F, and the find
    // dialog the second.
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghIncSearch, dghDialogFind});
    SelectColumn(QStringLiteral("Name"));
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(grid->InplaceSearching()) << "the first press starts an incremental search";
    Type(QStringLiteral("Ива"));
    // Иванов (record 2) is the first match in table order, ahead of Иваненко (record 3).
    EXPECT_EQ(CurrentName(), QStringLiteral("Иванов"));
    EXPECT_EQ(CtrlFOpensTheDialogWith(), QStringLiteral("Ива"));
    EXPECT_FALSE(grid->InplaceSearching()) << "the dialog takes the search over";
}

TEST_F(GridShortcuts, ASecondCtrlFInTheCellEditorOpensTheFindDialog)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghIncSearch, dghDialogFind});
    SelectColumn(QStringLiteral("Name"));
    // Moves to Иванов before F2 opens the cell editor on it.
    table->Next();
    Key(Qt::Key_F2);
    ASSERT_TRUE(grid->InplaceEditorVisible());
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(grid->InplaceSearching());
    // Only that a dialog opened is checked here, whatever text it opened with.
    EXPECT_FALSE(CtrlFOpensTheDialogWith().isNull());
    EXPECT_FALSE(grid->InplaceSearching());
}

TEST_F(GridShortcuts, CtrlTDropsTheCurrentColumnsTitleFilterDown)
{
    // The filter drop-down form and the filter features for in-memory tables are set up first, so
    // that the title filter has a drop-down to show.
    DBGridFilterDropDownFormsUnitStartUp();
    TFilterFeaturesScope features(TMemTableEh::StaticClassInfo());
    grid->STFilter()->SetVisible(true);
    grid->STFilter()->SetLocation(stflInTitleFilterEh);
    SelectColumn(QStringLiteral("Name"));
    // Lets the title filter row be laid out before Ctrl+T asks for its drop-down.
    WaitEvents(30);
    Key(Qt::Key_T, Qt::ControlModifier);
    TDBGridFilterDropDownForm* dropDown = GetDBGridFilterDropDownForm();
    ASSERT_TRUE(dropDown && dropDown->Showing());
    EXPECT_EQ(dropDown->Column(), Column(QStringLiteral("Name")));
    // Presses the drop-down's cancel button as the user would; the title's list box must then be
    // gone.
    dropDown->bCancelClick(nullptr);
    WaitEvents(30);
    EXPECT_FALSE(grid->InTitleFilterListboxVisible());
}

}  // namespace
