// A data grid on a real X server for the find dialog's suites: shown with the keyboard in the
// grid, and the dialog, which outlives the grid it searched, closed after each test.
#pragma once

#include "support/GridOnXServer.h"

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
};

}  // namespace testsupport
