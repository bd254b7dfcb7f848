// A bound edit entered with its text selected, by Tab or in code, and typed into: the typed
// word replaces the selection when the first keystroke puts the record into edit.
#include "support/QStringPrint.h"
#include "support/ScreenPictures.h"
#include "support/ServerInput.h"
#include "support/XvfbEnvironment.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"

using namespace testsupport;

namespace {

// The two ways focus reaches the tested control: Tab from the edit before it, or SetFocus followed
// by SelectAll in code.
enum class TEntry { Tab, SetFocusAndSelectAll };

// One case: which control is tested, the field it binds, how it is entered, the text typed and the
// field value expected after posting.
struct TTypingCase {
    const char* Name;
    bool Combo;
    bool KeyItems;       // the combo box writes the key of the item typed
    const char* Field;
    TEntry Entry;
    const char16_t* Typed;
    const char* Written;
};

class SelectedTextTyping : public ::testing::TestWithParam<TTypingCase> {
protected:
    std::unique_ptr<TForm> form;
    TMemTableEh* table = nullptr;
    // An edit with no data source, placed first; focus starts here and must come back here on
    // Shift+Tab.
    TDBEditEh* before = nullptr;
    TCustomDBEditEh* edit = nullptr;

    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        const TTypingCase& c = GetParam();
        form = CreateUnique<TForm>(nullptr);
        form->SetBounds(480, 340, 300, 120);
        table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        table->FieldDefs()->Add(QStringLiteral("Kind"), ftInteger);
        table->CreateDataSet();
        table->AppendRecord({Variant(QStringLiteral("Два")), Variant(2)});
        auto* source = Create<TDataSource>(form.get());
        source->SetDataSet(table);
        before = Create<TDBEditEh>(form.get());
        before->SetParent(form.get());
        before->SetBounds(10, 10, 200, 24);
        // With KeyItems set, typing the text of the third item writes its key "3" to the integer
        // field Kind instead of the text.
        if (c.Combo) {
            auto* combo = Create<TDBComboBoxEh>(form.get());
            combo->Items()->SetText(QStringLiteral("Один\nДва\nГамма"));
            if (c.KeyItems)
                combo->KeyItems()->SetText(QStringLiteral("1\n2\n3"));
            edit = combo;
        } else {
            edit = Create<TDBEditEh>(form.get());
        }
        edit->SetParent(form.get());
        edit->SetBounds(10, 50, 200, 24);
        edit->SetDataSource(source);
        edit->SetDataField(QString::fromLatin1(c.Field));
        // Focus starts on before, so the entry step under test is what moves it into edit.
        ShowAndFocus(form.get(), before);
    }
};

TEST_P(SelectedTextTyping, TheTypedWordReplacesTheSelectedText)
{
    const TTypingCase& c = GetParam();
    // The record must still be browsing, so that the first typed key is what puts it into edit.
    ASSERT_EQ(table->State(), dsBrowse);
    if (c.Entry == TEntry::Tab) {
        ServerKey(before->Widget(), Qt::Key_Tab);
    } else {
        edit->SetFocus();
        edit->SelectAll();
        WaitEvents(50);
    }
    ASSERT_EQ(QApplication::focusWidget(), edit->Widget());
    // Both entry paths must leave the whole text selected, so typing replaces it rather than
    // adding to it.
    ASSERT_EQ(edit->SelText(), edit->Text()) << "entered with the whole text selected";
    ServerType(edit->Widget(), QString::fromUtf16(c.Typed));
    // Leaving writes the text; the record is then posted.
    ServerKey(edit->Widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    // Reaching before proves the edit let go of focus, which is the point where its text goes to
    // the field.
    ASSERT_EQ(QApplication::focusWidget(), before->Widget());
    // Post commits the record that typing put into edit, so the stored value is what gets read.
    table->Post();
    EXPECT_EQ(table->FieldByName(QString::fromLatin1(c.Field))->AsString(), QString::fromUtf8(c.Written));
}

const TTypingCase kTypingCases[] = {
    {"EditByTab", false, false, "Name", TEntry::Tab, u"Гамма", "Гамма"},
    {"ComboByTab", true, false, "Name", TEntry::Tab, u"Гамма", "Гамма"},
    {"ComboSelectedInCode", true, false, "Name", TEntry::SetFocusAndSelectAll, u"Гамма", "Гамма"},
    {"KeyedComboByTab", true, true, "Kind", TEntry::Tab, u"Гамма", "3"},
};

// The generator names each instance after its case, for example
// Controls/SelectedTextTyping.TheTypedWordReplacesTheSelectedText/EditByTab.
INSTANTIATE_TEST_SUITE_P(Controls, SelectedTextTyping, ::testing::ValuesIn(kTypingCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
