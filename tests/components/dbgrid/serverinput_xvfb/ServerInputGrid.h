// The data grid on a real X server given keys and clicks as the hand gives them: through the
// server's test extension, so they arrive in the program's queue as the keyboard's and the
// mouse's do. Code, Name and a check box Done over four records, the grid focused.
#pragma once

#include "support/GridOnXServer.h"
#include "support/ServerKeyboard.h"

#include <QPoint>

namespace testsupport {

class ServerInputGrid : public GridOnXServer {
protected:
    TServerPointer mouse;
    TServerKeyboard keyboard;

    void SetUp() override
    {
        if (!XvfbEnvironment::Available() || !mouse.Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Code"), ftInteger},
                  {QStringLiteral("Name"), ftString, 20},
                  {QStringLiteral("Done"), ftBoolean}},
                 420, 200);
        const char* names[] = {"Abc", "Abd", "Bcd", "Bce"};
        for (int i = 0; i < 4; ++i)
            table->AppendRecord({Variant(i + 1), Variant(QString::fromLatin1(names[i])), Variant(false)});
        table->First();
        ShowAndFocus(form.get(), grid);
    }
    QPoint OnScreen(TPoint P)
    {
        const TPoint s = grid->ClientToScreen(P);
        return QPoint(s.X, s.Y);
    }
    // The middle of a cell of the field's column, clicked Times times in a row; back once the
    // program has taken the clicks.
    void ClickCell(const QString& FieldName, int ARow, int Times = 1)
    {
        mouse.Click(OnScreen(CellPoint(RawCol(FieldName), ARow)), Times);
        WaitEvents(100);
    }
    // The next click is no double click of the last one.
    void PauseClicks() { WaitEvents(int(GetDoubleClickTime()) + 50); }
    // A key (an X key symbol: a Latin letter is its lower-case code) pressed and let go.
    void KeyClick(xcb_keysym_t Sym)
    {
        keyboard.Click(keyboard.KeyCodeOf(Sym));
        WaitEvents(60);
    }
    bool Done(int Code) { return table->Lookup(QStringLiteral("Code"), Variant(Code), QStringLiteral("Done")).AsBoolean(); }
};

}  // namespace testsupport
