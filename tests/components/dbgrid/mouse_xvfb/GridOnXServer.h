// A grid of 400 x 200 on a shown form of a real X server, over an in-memory table of Code and
// Name (and Sum when asked); the fixtures fill the table and show the form themselves.
#pragma once

#include "support/XvfbEnvironment.h"

#include "components/dbgrid/DBGridEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"

#include "support/ScreenPictures.h"

#include <QApplication>
#include <memory>

namespace testsupport {

class GridOnXServer : public ::testing::Test {
protected:
    std::unique_ptr<TForm> form;
    TDBGridEh* grid = nullptr;
    TMemTableEh* table = nullptr;

    void MakeGrid(bool WithSum)
    {
        form = CreateUnique<TForm>(nullptr);
        form->SetBounds(60, 320, 420, 220);
        table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        if (WithSum)
            table->FieldDefs()->Add(QStringLiteral("Sum"), ftInteger);
        table->CreateDataSet();
        auto* src = Create<TDataSource>(form.get());
        src->SetDataSet(table);
        grid = Create<TDBGridEh>(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(5, 5, 400, 200);
        grid->SetDataSource(src);
    }
    void TearDown() override
    {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WaitEvents(100);
    }
    TPoint CellPoint(int ACol, int ARow, int DY = 0)
    {
        const TRect r = grid->CellRect(ACol, ARow);
        return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2 + DY);
    }
};

}  // namespace testsupport
