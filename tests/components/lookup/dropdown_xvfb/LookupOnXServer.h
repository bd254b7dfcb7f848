// A shown form on the real X server with a list of enterprises (Code, Name) in an in-memory
// table, and the mouse helpers the lookup suites drive it with: events sent to a window at a
// point given in another control's client coordinates, with the pointer moved there first.
#pragma once

#include "support/XvfbEnvironment.h"

#include "components/lookup/DBLookupEh.h"
#include "components/lookup/DBLookupGridsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "support/ScreenPictures.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWheelEvent>
#include <memory>

namespace testsupport {

class LookupOnXServer : public ::testing::Test {
protected:
    std::unique_ptr<TForm> form;
    TMemTableEh* list = nullptr;
    TDataSource* listSource = nullptr;

    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        form = CreateUnique<TForm>(nullptr);
        form->SetBounds(60, 60, 420, 360);
        list = Create<TMemTableEh>(form.get());
        list->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        list->FieldDefs()->Add(QStringLiteral("Name"), ftString, 30);
        list->CreateDataSet();
        listSource = Create<TDataSource>(form.get());
        listSource->SetDataSet(list);
    }
    void TearDown() override
    {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WaitEvents(50);
    }
    // Rows 1..Count named "Имя 1".. unless names are given.
    void Fill(int Count, const QStringList& Names = {})
    {
        list->EmptyTable();
        for (int i = 1; i <= Count; ++i)
            list->AppendRecord({Variant(i), Variant(i <= Names.size() ? Names[i - 1] : QStringLiteral("Имя %1").arg(i))});
        list->First();
    }
    int ListCode() { return list->FieldByName(QStringLiteral("Code"))->AsInteger(); }

    // A mouse event for Target's window at P, a point of Origin's client area.
    static void Send(TWinControl* Target, TControl* Origin, QEvent::Type Type, TPoint P, Qt::MouseButton Button,
                     Qt::MouseButtons Held)
    {
        const TPoint s = Origin->ClientToScreen(P);
        const QPoint g(s.X, s.Y);
        QCursor::setPos(g);
        QWidget* w = Target->Widget();
        QMouseEvent e(Type, QPointF(w->mapFromGlobal(g)), QPointF(g), Button, Held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        WaitEvents(20);
    }
    static void Press(TWinControl* Target, TPoint P) { Send(Target, Target, QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton); }
    static void Release(TWinControl* Target, TPoint P) { Send(Target, Target, QEvent::MouseButtonRelease, P, Qt::LeftButton, Qt::NoButton); }
    static void Wheel(TWinControl* Target, TPoint P, int Delta)
    {
        const TPoint s = Target->ClientToScreen(P);
        QWidget* w = Target->Widget();
        QWheelEvent e(QPointF(P.X, P.Y), QPointF(s.X, s.Y), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        WaitEvents(20);
    }
    // The middle of the data row at Index among the grid's visible rows.
    static TPoint RowPoint(TDBLookupGridEh* Grid, int Index)
    {
        const TRect r = Grid->CellRect(Grid->DataToRawColumn(0), Grid->TopDataOffset() + Index);
        return TPoint(r.Left + 10, (r.Top + r.Bottom) / 2);
    }
};

}  // namespace testsupport
