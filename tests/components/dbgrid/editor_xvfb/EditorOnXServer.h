// The data grid's cell editor on a real X server: the grid of Code, Name and Sum over three
// records, a second control to take the focus away, and keys sent as the keyboard sends them to
// whatever window has the focus.
#pragma once

#include "support/GridOnXServer.h"

#include "components/axisgrid/DBAxisGridsEh_Inplace.h"
#include "platform/vcl/StdCtrls.h"

#include <QKeyEvent>

namespace testsupport {

class EditorOnXServer : public GridOnXServer {
protected:
    TEdit* other = nullptr;

    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid(true);
        Fill();
        table->First();
        other = Create<TEdit>(form.get());
        other->SetParent(form.get());
        other->SetBounds(5, 190, 200, 24);
        grid->SetHeight(180);
        ShowAndFocus(form.get(), grid);
    }

    virtual void Fill()
    {
        const char16_t* names[] = {u"Петров", u"Иванов", u"Сидоров"};
        for (int i = 0; i < 3; ++i)
            table->AppendRecord({Variant(i + 1), Variant(QString::fromUtf16(names[i])), Variant(10 * (i + 1))});
    }

    static QWidget* Focus() { return QApplication::focusWidget(); }
    // A key as the keyboard sends it to the focused window, with its character when it has one.
    static void Key(Qt::Key K, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString& Text = QString())
    {
        QWidget* target = Focus();
        if (!target)
            return;
        QKeyEvent down(QEvent::KeyPress, K, Mods, Text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, K, Mods, Text);
        QApplication::sendEvent(target, &up);
        WaitEvents(10);
    }
    static void Enter() { Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); }
    static void Esc() { Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")); }
    static void Type(const QString& Text)
    {
        for (QChar c : Text)
            Key(Qt::Key_unknown, Qt::NoModifier, QString(c));
    }

    // Tab moves between cells; the editor shown always or on demand.
    void AlwaysShowEditor(bool On)
    {
        TDBGridOptions o = grid->Options() | TDBGridOptions{dgTabs};
        if (On)
            o = o | TDBGridOptions{dgAlwaysShowEditor};
        else
            o = o - TDBGridOptions{dgAlwaysShowEditor};
        grid->SetOptions(o);
        WaitEvents(20);
    }
    TInplaceEdit* Editor() { return grid->InplaceEditor(); }
    QString EditorText() { return Editor() ? Editor()->Text() : QString(); }
    bool EditorShown() { return grid->InplaceEditorVisible(); }
    bool EditorFocused() { return Editor() && Focus() == Editor()->Widget(); }
    QString Value(const char* FieldName) { return table->FieldByName(QString::fromLatin1(FieldName))->AsString(); }
    void SelectColumn(const QString& FieldName)
    {
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            if (grid->Columns()->Items(i)->FieldName() == FieldName)
                grid->SetSelectedIndex(i);
        WaitEvents(10);
    }
    QString SelectedField() { return grid->Columns()->Items(grid->SelectedIndex())->FieldName(); }
    // Opens the editor on a column of the current record with all its text selected.
    void OpenOn(const QString& FieldName)
    {
        SelectColumn(FieldName);
        Key(Qt::Key_F2);
        ASSERT_TRUE(EditorShown()) << FieldName.toStdString();
        Key(Qt::Key_A, Qt::ControlModifier);
    }
};

}  // namespace testsupport
