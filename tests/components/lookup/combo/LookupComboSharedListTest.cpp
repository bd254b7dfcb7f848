// A list dataset the lookup combo box shares with others: a grid over the same list, another
// combo box, the program walking it. The box shows its key's text and leaves the list's cursor
// to whoever moves it.
#include "components/dbgrid/DBGridEh.h"
#include "components/lookup/DBLookupEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "support/AppEnvironment.h"
#include "support/EditorFixtures.h"
#include "support/QStringPrint.h"
#include "support/WidgetInput.h"

#include "CounterpartyCombo.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Key;
using testsupport::PlaceOn;
using testsupport::ShowActive;
using testsupport::Type;

class LookupComboSharedList : public ::testing::Test, public TCounterpartyCombo {
public:
    TDBLookupComboboxEh* second = nullptr;

    void SetUp() override
    {
        MakeListAndControls();
        second = PlaceOn<TDBLookupComboboxEh>(form.get(), 10, 100, 200, 22);
        for (TDBLookupComboboxEh* c : {combo, second}) {
            c->SetKeyField(QStringLiteral("idPredpr"));
            c->SetListField(QStringLiteral("NamePredprShort"));
            c->SetListSource(listSource);
        }
        ShowActive(form.get());
    }

    static int KeyOf(TDBLookupComboboxEh* c) { return c->KeyValue().IsNull() ? 0 : c->KeyValue().AsInteger(); }
    TField* Name() const { return list->FieldByName(QStringLiteral("NamePredprShort")); }
};

// A grid over the list the box shows: its rows move under the keys and the row it edits is
// the one it is on; a walk over the list visits every row.
TEST_F(LookupComboSharedList, AGridOverTheListMovesAndEditsItsOwnRows)
{
    combo->SetKeyValue(Variant(40));
    auto* grid = PlaceOn<TDBGridEh>(form.get(), 220, 10, 170, 150);
    grid->SetDataSource(listSource);
    grid->SetFocus();
    QApplication::processEvents();
    list->First();
    Key(grid, Qt::Key_Down);
    EXPECT_EQ(list->RecNo(), 2) << "the grid's Down moved its row";
    list->Edit();
    Name()->SetAsString(QStringLiteral("Альфа-Плюс"));
    list->Post();
    EXPECT_EQ(list->RecNo(), 2);
    EXPECT_EQ(combo->Text(), QStringLiteral("ЗАО Вега")) << "the box's row kept its name";

    QStringList names;
    for (list->First(); !list->Eof() && names.size() < 10; list->Next())
        names << Name()->AsString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Абв"), QStringLiteral("Альфа-Плюс"), QStringLiteral("Беларусбанк"),
                                  QStringLiteral("ЗАО Вега")}));

    // The box's own row renamed elsewhere: it shows the new name, the cursor stays put.
    list->Last();
    list->Edit();
    Name()->SetAsString(QStringLiteral("ООО Вега"));
    list->Post();
    list->First();
    list->Edit();
    Name()->SetAsString(QStringLiteral("Абвгд"));
    list->Post();
    EXPECT_EQ(list->RecNo(), 1);
    EXPECT_EQ(combo->Text(), QStringLiteral("ООО Вега"));
}

// Two boxes over one list: what one of them searches, steps to or is given is its own key
// only, and the other keeps its key and text.
TEST_F(LookupComboSharedList, TwoBoxesKeepTheirOwnKeys)
{
    combo->SetKeyValue(Variant(10));
    second->SetKeyValue(Variant(40));
    const struct {
        const char* what;
        std::function<void()> step;
        int key;
        const char* text;
    } steps[] = {
        {"text set", [&] { combo->SetText(QStringLiteral("Беларусбанк")); }, 30, "Беларусбанк"},
        {"typed",
         [&] {
             combo->SelectAll();
             Type(combo, QStringLiteral("ал"));
         },
         20, "Альфа-Торг"},
        {"stepped down", [&] { Key(combo, Qt::Key_Down); }, 30, "Беларусбанк"},
        {"key given", [&] { combo->SetKeyValue(Variant(20)); }, 20, "Альфа-Торг"},
    };
    combo->SetFocus();
    QApplication::processEvents();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        EXPECT_EQ(KeyOf(combo), s.key);
        EXPECT_EQ(combo->Text(), QString::fromUtf8(s.text));
        EXPECT_EQ(KeyOf(second), 40);
        EXPECT_EQ(second->Text(), QStringLiteral("ЗАО Вега"));
    }
}

}  // namespace
