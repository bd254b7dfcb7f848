// Two data grids side by side on one form of the private X server, each over an in-memory
// table, with the keyboard and the mouse as real events and the system clipboard between them.
#pragma once

#include "support/XvfbEnvironment.h"

#include "components/memtable/MemTableEh.h"
#include "components/output/DBGridEhImpExp.h"
#include "platform/vcl/Forms.h"
#include "support/DialogScript.h"
#include "support/ScreenPictures.h"
#include "support/TypedTables.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <memory>

namespace cliptest {

using namespace testsupport;

class TwoGrids : public ::testing::Test {
protected:
    std::unique_ptr<TForm> form;
    TDBGridEh* left = nullptr;
    TDBGridEh* right = nullptr;

    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        form = CreateUnique<TForm>(nullptr);
        form->SetBounds(40, 40, 1000, 320);
    }
    void TearDown() override
    {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WaitEvents(50);
    }

    TDBGridEh* MakeGrid(int X, std::initializer_list<TFieldSpec> Fields,
                        std::initializer_list<std::vector<Variant>> Rows = {})
    {
        return MakeTypedGrid(form.get(), TRect(X, 5, X + 480, 305), Fields, Rows);
    }
    static TDataSet* Table(TDBGridEh* Grid) { return Grid->DataSource()->DataSet(); }
    void ShowFocused(TDBGridEh* Focused)
    {
        ShowAndFocus(form.get(), Focused);
        ASSERT_EQ(QApplication::focusWidget(), Focused->Widget());
    }
    void FocusGrid(TDBGridEh* Grid)
    {
        ActivateUntil(
            Grid->Widget()->window(), [&] { return QApplication::focusWidget() == Grid->Widget(); },
            [&] { Grid->SetFocus(); });
        ASSERT_EQ(QApplication::focusWidget(), Grid->Widget());
    }

    static void Key(Qt::Key K, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QKeyEvent down(QEvent::KeyPress, K, Mods);
        QApplication::sendEvent(QApplication::focusWidget(), &down);
        QKeyEvent up(QEvent::KeyRelease, K, Mods);
        QApplication::sendEvent(QApplication::focusWidget(), &up);
        WaitEvents(20);
    }
    static TPoint CellPoint(TDBGridEh* Grid, int DataCol, int DataRow)
    {
        const TRect r = Grid->CellRect(Grid->DataToRawColumn(DataCol), Grid->TopDataOffset() + DataRow);
        return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    // One mouse event at a point of the grid, without modifier keys.
    static void SendMouse(TDBGridEh* Grid, QEvent::Type Type, TPoint P, Qt::MouseButton Button, Qt::MouseButtons Buttons)
    {
        QWidget* w = Grid->Widget();
        const QPointF at(P.X, P.Y);
        QMouseEvent e(Type, at, w->mapToGlobal(at), Button, Buttons, Qt::NoModifier);
        if (Type == QEvent::MouseButtonPress)
            SendSinglePress(w, e);
        else
            QApplication::sendEvent(w, &e);
        WaitEvents(20);
    }
    // The left button pressed on one cell, dragged to another and released there.
    static void Drag(TDBGridEh* Grid, TPoint From, TPoint To)
    {
        SendMouse(Grid, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
        SendMouse(Grid, QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
        SendMouse(Grid, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
    }

    static QString Dump(TDataSet* DS) { return DumpWithTypes(DS).join(u'\n'); }

    static const QMimeData* SystemClipboard() { return QGuiApplication::clipboard()->mimeData(); }
    static void SetSystemClipboard(QMimeData* Data)
    {
        QGuiApplication::clipboard()->setMimeData(Data);
        WaitEvents(20);
    }
};

inline constexpr TGridEditActionsEh AllEditActions{geaCutEh, geaCopyEh, geaPasteEh, geaDeleteEh, geaSelectAllEh};

// One grid at the left that selects several records and offers every edit action.
class EditGrid : public TwoGrids {
protected:
    TDBGridEh* grid = nullptr;

    // False when the suite is skipped.
    bool SetUpGrid(std::initializer_list<TFieldSpec> Fields, std::initializer_list<std::vector<Variant>> Rows = {})
    {
        TwoGrids::SetUp();
        if (IsSkipped())
            return false;
        grid = MakeGrid(5, Fields, Rows);
        grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
        grid->SetEditActions(AllEditActions);
        return true;
    }
};

}  // namespace cliptest
