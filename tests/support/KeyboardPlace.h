// Where the keyboard is, as tests that follow it through windows ask: the control that has it
// by name, waiting until it gets there, and whether the keys reach a grid.
#pragma once

#include "components/foundation/GridsEh.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "support/ScreenPictures.h"
#include "support/ServerInput.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

// The name of the control with the keyboard, for messages (the toolkit's class when none of
// ours has it).
inline std::string KeyboardAt()
{
    QWidget* f = QApplication::focusWidget();
    if (!f)
        return "nothing";
    TWinControl* c = Screen->ActiveControl();
    if (c && c->Widget() == f)
        return c->Name().toStdString();
    return f->metaObject()->className();
}

// The window that has the activation and the modal one over it, by title, for messages.
inline std::string ActiveAndModal()
{
    auto title = [](QWidget* w) { return w ? "\"" + w->windowTitle().toStdString() + "\"" : std::string("none"); };
    return "active: " + title(QApplication::activeWindow()) + ", modal: " + title(QApplication::activeModalWidget());
}

// The control has the keyboard, once its window has come back.
inline ::testing::AssertionResult HasKeyboard(TWinControl* c)
{
    if (WaitFor([&] { return c->Widget()->isActiveWindow() && QApplication::focusWidget() == c->Widget(); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the keyboard is in " << KeyboardAt() << ", not in " << c->Name().toStdString();
}

// Down pressed in the grid's window moves its current row one on, and Up back.
inline ::testing::AssertionResult DownMovesTheRow(TCustomGridEh* Grid)
{
    const int row = Grid->Row();
    ServerKey(Grid->Widget(), Qt::Key_Down);
    const int down = Grid->Row();
    ServerKey(Grid->Widget(), Qt::Key_Up);
    if (down == row + 1 && Grid->Row() == row)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "Down moved the row from " << row << " to " << down << ", Up to "
                                         << Grid->Row() << "; the keyboard is in " << KeyboardAt();
}

}  // namespace testsupport
