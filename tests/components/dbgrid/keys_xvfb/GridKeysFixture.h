// The data grid on a real X server, driven by key events as the keyboard sends them: a form with
// a four-column in-memory table, the grid and a second control to take the focus away.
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
#include <QWidget>

namespace testsupport {

// Builds, for each test, a form on the X display holding an in-memory table of four records (Code,
// Name, Sum, Kind), a grid bound to it through a data source, and an edit box below the grid; a
// test is skipped when no display server is available. Everything is created with the form as
// owner, and TearDown resets the form and flushes deferred deletes before the next test. Key and
// Type send events to whichever widget holds the focus, so they reach the grid only while it keeps
// the focus SetUp gives it.
class GridKeys : public ::testing::Test {
protected:
    std::unique_ptr<TForm> form;
    TDBGridEh* grid = nullptr;
    TMemTableEh* table = nullptr;
    TEdit* other = nullptr;

    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        form = CreateUnique<TForm>(nullptr);
        form->SetBounds(60, 320, 520, 260);
        table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        table->FieldDefs()->Add(QStringLiteral("Sum"), ftFloat);
        table->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 5);
        table->CreateDataSet();
        const QStringList names{QStringLiteral("Петров"), QStringLiteral("Иванов"), QStringLiteral("Иваненко"),
                                QStringLiteral("Ёлкин")};
        // Record i gets Code i+1 and Sum 10*(i+1), so the third name has Code 3 and Sum 30.0.
        for (int i = 0; i < names.size(); ++i)
            table->AppendRecord({Variant(i + 1), Variant(names[i]), Variant(10.0 * (i + 1)), Variant(QStringLiteral("A"))});
        // Tests assume the cursor starts on record 1 (RecNo 1).
        table->First();
        auto* src = Create<TDataSource>(form.get());
        src->SetDataSet(table);
        grid = Create<TDBGridEh>(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(5, 5, 500, 200);
        grid->SetDataSource(src);
        other = Create<TEdit>(form.get());
        other->SetParent(form.get());
        other->SetBounds(5, 215, 200, 24);
        ShowAndFocus(form.get(), grid);
        // The grid must hold the focus before any Key call, since Key targets the focused widget.
        grid->SetFocus();
        WaitEvents(50);
    }
    void TearDown() override
    {
        form.reset();
        // Without this, widgets queued for deferred deletion would outlive the form and spill into
        // the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WaitEvents(50);
    }
    static QWidget* Focus() { return QApplication::focusWidget(); }
    // A key as the keyboard sends it, with its character when it has one.
    static void Key(Qt::Key K, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString& Text = QString())
    {
        QKeyEvent down(QEvent::KeyPress, K, Mods, Text);
        QApplication::sendEvent(Focus(), &down);
        QKeyEvent up(QEvent::KeyRelease, K, Mods, Text);
        // Focus() is read again here, so a key press that moves the focus sends its release to the
        // new widget.
        QApplication::sendEvent(Focus(), &up);
        WaitEvents(10);
    }
    static void Type(const QString& Text)
    {
        for (QChar c : Text)
            Key(Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
    QString CurrentName() { return table->FieldByName(QStringLiteral("Name"))->AsString(); }
    void SelectColumn(const QString& FieldName)
    {
        // With no break, the last column bound to the field wins; an unknown name leaves the
        // selection unchanged.
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            if (grid->Columns()->Items(i)->FieldName() == FieldName)
                grid->SetSelectedIndex(i);
    }
    QString SelectedField() { return grid->Columns()->Items(grid->SelectedIndex())->FieldName(); }
};

}  // namespace testsupport
