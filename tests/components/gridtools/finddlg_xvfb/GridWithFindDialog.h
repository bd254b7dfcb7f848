// A grid on a real X server whose find dialog, when a test left it open, is closed before the
// grid goes: the dialog is shared by every grid and would outlive this one.
#pragma once

#include "support/GridOnXServer.h"

#include "components/gridtools/DBGridEhFindDlgs.h"

namespace testsupport {

class GridWithFindDialog : public GridOnXServer {
protected:
    void TearDown() override
    {
        if (TDBGridEhFindDlg* dlg = DBGridEhFindDlg())
            dlg->Close();
        WaitEvents(20);
        GridOnXServer::TearDown();
    }
    int Code() { return table->FieldByName(QStringLiteral("Code"))->AsInteger(); }
};

}  // namespace testsupport
