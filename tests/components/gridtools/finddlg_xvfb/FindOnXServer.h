// A data grid on a real X server for the find dialog's suites: shown with the keyboard in the
// grid, and the dialog, which outlives the grid it searched, closed after each test. The dialog
// serves the whole run and keeps its choices from one opening to the next, so a test sets the
// choices it relies on.
#pragma once

#include "support/GridOnXServer.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/gridtools/DBGridEhFindDlgs.h"

namespace testsupport {

class FindGridOnXServer : public GridOnXServer {
protected:
    void TearDown() override
    {
        if (TDBGridEhFindDlg* dlg = DBGridEhFindDlg())
            dlg->Close();
        WaitEvents(20);
        GridOnXServer::TearDown();
    }
    void ShowGrid()
    {
        ShowAndFocus(form.get(), grid);
        grid->SetFocus();
        WaitEvents(50);
    }
    int Code() { return table->FieldByName(QStringLiteral("Code"))->AsInteger(); }
    // The choices a dialog made anew offers.
    static void FreshChoices(TDBGridEhFindDlg* Dlg)
    {
        Dlg->cbMatchinType->SetItemIndex(0);
        Dlg->cbFindDirection->SetItemIndex(2);
        Dlg->cbCharCase->SetChecked(false);
        Dlg->cbUseFormat->SetChecked(true);
    }
    // Closed as the user closes it, the keyboard back in the grid's window: a window manager
    // hands it there, a bare server leaves it nowhere (and a window shown again at once may
    // never be told that it has it).
    void CloseDialog(TDBGridEhFindDlg* Dlg)
    {
        Dlg->Close();
        EXPECT_TRUE(ActivateUntil(form->Widget(), [&] { return Focus() == grid->Widget(); }, [&] { grid->SetFocus(); }))
            << "the keyboard did not come back to the grid";
    }
    // The next opening makes the dialog anew, as the first one of a run does.
    static void ForgetDialog() { delete DBGridEhFindDlg(); }
};

}  // namespace testsupport
