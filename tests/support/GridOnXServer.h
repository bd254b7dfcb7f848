// A data grid on a shown form of a real X server over an in-memory table, driven by events as
// the keyboard and the mouse send them. `MakeGrid` builds the form, the table and the grid; the
// suites fill the table and show the form themselves. `GridKeys` is the ready-made keyboard
// suite: four columns of Cyrillic names, an edit to take the focus away, the grid focused.
#pragma once

#include "support/XvfbEnvironment.h"

#include "components/dbgrid/DBGridEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/winapi/WinUser.h"

#include "support/ScreenPictures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <utility>

namespace testsupport {

struct GridField {
    QString Name;
    TFieldType Type;
    int Size = 0;
};

class GridOnXServer : public ::testing::Test {
protected:
    std::unique_ptr<TForm> form;
    TDBGridEh* grid = nullptr;
    TMemTableEh* table = nullptr;
    TEdit* other = nullptr;  // made by AddOtherControl

    // A grid of Width x Height at (5, 5) of a form just big enough for it.
    void MakeGrid(std::initializer_list<GridField> Fields, int Width = 400, int Height = 200)
    {
        form = CreateUnique<TForm>(nullptr);
        form->SetBounds(60, 320, Width + 20, Height + 20);
        table = Create<TMemTableEh>(form.get());
        for (const GridField& f : Fields)
            table->FieldDefs()->Add(f.Name, f.Type, f.Size);
        table->CreateDataSet();
        auto* src = Create<TDataSource>(form.get());
        src->SetDataSet(table);
        grid = Create<TDBGridEh>(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(5, 5, Width, Height);
        grid->SetDataSource(src);
    }
    // Code and Name, and Sum when asked.
    void MakeGrid(bool WithSum)
    {
        if (WithSum)
            MakeGrid({{QStringLiteral("Code"), ftInteger}, {QStringLiteral("Name"), ftString, 20},
                      {QStringLiteral("Sum"), ftInteger}});
        else
            MakeGrid({{QStringLiteral("Code"), ftInteger}, {QStringLiteral("Name"), ftString, 20}});
    }
    // Code, Name, Sum, Kind and Done (every Done set to DoneValue) in the table order R1(B) R2(A)
    // R3(B) R4(A) R5(A), grouped by Kind with every group open:
    //   0 G:A  1 R2  2 R4  3 R5  4 G:B  5 R1  6 R3
    // The table's first record stands in the middle of the rows, its last in the first group.
    void MakeGroupedByKind(int Width, int Height, bool DoneValue)
    {
        MakeGrid({{QStringLiteral("Code"), ftInteger},
                  {QStringLiteral("Name"), ftString, 20},
                  {QStringLiteral("Sum"), ftFloat},
                  {QStringLiteral("Kind"), ftString, 5},
                  {QStringLiteral("Done"), ftBoolean}},
                 Width, Height);
        const char* kinds = "BABAA";
        for (int i = 0; i < 5; ++i)
            table->AppendRecord({Variant(i + 1), Variant(QStringLiteral("Имя %1").arg(i + 1)), Variant(10.0 * (i + 1)),
                                 Variant(QString(QChar::fromLatin1(kinds[i]))), Variant(DoneValue)});
        table->First();
        GroupOpenBy(QStringLiteral("Kind"));
    }
    // One grouping level on the column of the field, its groups open.
    void GroupOpenBy(const QString& FieldName)
    {
        TDBGridEhDataGroupsEh* groups = grid->DataGrouping();
        groups->SetDefaultStateExpanded(true);
        static_cast<TDBGridEhDataGroupLevelEh*>(groups->GroupLevels()->Add())->SetColumn(Column(FieldName));
        groups->SetActive(true);
    }
    // An edit under the grid that can take the focus away from it.
    void AddOtherControl()
    {
        const TRect g = grid->BoundsRect();
        form->SetBounds(form->Left(), form->Top(), form->Width(), form->Height() + 40);
        other = Create<TEdit>(form.get());
        other->SetParent(form.get());
        other->SetBounds(5, g.Bottom + 10, 200, 24);
    }
    void TearDown() override
    {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WaitEvents(100);
    }

    TColumnEh* Column(const QString& FieldName)
    {
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            if (grid->Columns()->Items(i)->FieldName() == FieldName)
                return grid->Columns()->Items(i);
        return nullptr;
    }
    int RawCol(const QString& FieldName) { return grid->DataToRawColumn(Column(FieldName)->Index()); }
    void SelectColumn(const QString& FieldName)
    {
        if (TColumnEh* c = Column(FieldName))
            grid->SetSelectedIndex(c->Index());
    }
    QString SelectedField() { return grid->Columns()->Items(grid->SelectedIndex())->FieldName(); }
    QString CurrentName() { return table->FieldByName(QStringLiteral("Name"))->AsString(); }
    TPoint CellPoint(int ACol, int ARow, int DY = 0)
    {
        const TRect r = grid->CellRect(ACol, ARow);
        return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2 + DY);
    }

    static QWidget* Focus() { return QApplication::focusWidget(); }
    // A key as the keyboard sends it to the focused widget, with its character when it has one.
    static void Key(Qt::Key K, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString& Text = QString())
    {
        // A window that lost the keyboard fails the test, not the whole run.
        if (!Focus()) {
            ADD_FAILURE() << "no window has the keyboard";
            return;
        }
        QKeyEvent down(QEvent::KeyPress, K, Mods, Text);
        QApplication::sendEvent(Focus(), &down);
        QKeyEvent up(QEvent::KeyRelease, K, Mods, Text);
        QApplication::sendEvent(Focus(), &up);
        // The modifiers are let go as the hand lets them go: a Ctrl kept down in the program's
        // key state would turn a later search's direction, in this test or the next.
        Qt::KeyboardModifiers held = Mods;
        for (const auto& [mod, key] : {std::pair{Qt::ControlModifier, Qt::Key_Control},
                                       std::pair{Qt::ShiftModifier, Qt::Key_Shift}, std::pair{Qt::AltModifier, Qt::Key_Alt}})
            if (held & mod) {
                held &= ~mod;
                QKeyEvent let(QEvent::KeyRelease, key, held);
                if (QWidget* f = Focus())
                    QApplication::sendEvent(f, &let);
            }
        WaitEvents(10);
    }
    static void Type(const QString& Text)
    {
        for (QChar c : Text)
            Key(Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
    // A left click at a client point of the grid with the modifiers held.
    void MouseClick(TPoint P, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QWidget* w = grid->Widget();
        const QPointF at(P.X, P.Y);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Mods);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Mods);
        QApplication::sendEvent(w, &release);
        WaitEvents(20);
    }
    // The mouse moved without a button to a client point of the grid.
    void MouseMove(TPoint P, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QWidget* w = grid->Widget();
        const TPoint s = grid->ClientToScreen(P);
        const QPoint g(s.X, s.Y);
        QMouseEvent move(QEvent::MouseMove, w->mapFromGlobal(g), g, Qt::NoButton, Qt::NoButton, Mods);
        QApplication::sendEvent(w, &move);
        WaitEvents(20);
    }
};

class GridKeys : public GridOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Code"), ftInteger},
                  {QStringLiteral("Name"), ftString, 20},
                  {QStringLiteral("Sum"), ftFloat},
                  {QStringLiteral("Kind"), ftString, 5}},
                 500, 200);
        AddOtherControl();
        const QStringList names{QStringLiteral("Петров"), QStringLiteral("Иванов"), QStringLiteral("Иваненко"),
                                QStringLiteral("Ёлкин")};
        for (int i = 0; i < names.size(); ++i)
            table->AppendRecord({Variant(i + 1), Variant(names[i]), Variant(10.0 * (i + 1)), Variant(QStringLiteral("A"))});
        table->First();
        ShowAndFocus(form.get(), grid);
        grid->SetFocus();
        WaitEvents(50);
    }
};

}  // namespace testsupport
