// Pasting into the cell editor of a number column by the keys: the pasted text reads as the
// same number or is refused; no character of it is dropped on the way.
#include "EditorOnXServer.h"

#include "platform/vcl/Clipbrd.h"

using namespace testsupport;

namespace {

class EditorPaste : public EditorOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Code"), ftInteger}, {QStringLiteral("Sum"), ftFloat}});
        table->AppendRecord({Variant(7), Variant(7.0)});
        table->First();
        ShowAndFocus(form.get(), grid);
    }
};

TEST_F(EditorPaste, APastedNumberKeepsItsValueOrIsRefused)
{
    const QString nbsp(QChar(0x00A0));
    const struct {
        const char* Field;
        QString Text;
        const char* Edited;   // the editor's text after the paste; nullptr: refused
        double Posted;
    } cases[] = {
        {"Sum", QStringLiteral("1234.5"), "1234,5", 1234.5},
        {"Sum", QStringLiteral("1,234.50"), nullptr, 7},
        {"Sum", QStringLiteral("NaN"), nullptr, 7},
        {"Sum", QStringLiteral("1") + nbsp + QStringLiteral("234,50"), "1234,50", 1234.5},
        {"Sum", QStringLiteral("-0,5"), "-0,5", -0.5},
        {"Sum", QStringLiteral("12abc"), nullptr, 7},
        {"Code", QStringLiteral("1 234"), "1234", 1234},
        {"Code", QStringLiteral("1234.5"), nullptr, 7},
    };
    const struct {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
    } pastes[] = {{"Ctrl+V", Qt::Key_V, Qt::ControlModifier}, {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier}};
    for (const auto& paste : pastes)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(paste.Name) + " " + c.Field + " " + c.Text.toStdString());
            const QString field = QString::fromLatin1(c.Field);
            OpenOn(field);
            Clipboard()->SetAsText(c.Text);
            Key(paste.Key, paste.Mods);
            if (c.Edited) {
                EXPECT_EQ(EditorText(), QString::fromUtf8(c.Edited));
                Enter();
            } else {
                EXPECT_EQ(EditorText(), QStringLiteral("7"));
            }
            EXPECT_DOUBLE_EQ(table->FieldByName(field)->AsFloat(), c.Posted);
            // Back to the starting value for the next case.
            Esc();
            table->Edit();
            table->FieldByName(field)->SetAsFloat(7);
            table->Post();
            WaitEvents(10);
        }
}

}  // namespace
