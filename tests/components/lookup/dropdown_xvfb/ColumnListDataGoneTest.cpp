// A drop-down data list open when its data goes: its table freed or closed, its list source or
// its lookup unset. The next Escape or click elsewhere closes the list taking nothing, and the
// control can be used on: a grid column's list in the cell editor, and the lookup combo box's.
#include "LookupOnXServer.h"

#include "support/DialogScript.h"
#include "support/GridOnXServer.h"
#include "support/ServerInput.h"

#include "components/axisgrid/DBAxisGridsEh_Inplace.h"

using namespace testsupport;

namespace {

// Where the Kind column takes its list from. LookedUp sets the column's lookup params over kinds,
// and BoxSource gives its drop-down box a data source over kinds. SetUp branches on the value held
// by the current loss.
enum class TListFrom { LookedUp, BoxSource };
// How the open list is ended after its data is lost. Combine crosses each ending with every loss.
enum class TEnding { Escape, ClickElsewhere };

// A case's name: the loss, then the ending.
const auto RouteName = [](const auto& Info) {
    // Builds the case's name from the loss name and the ending, for example {"LookupTableClosed",
    // Escape} gives "LookupTableClosed_Escape". gtest needs names that are unique within a suite,
    // so each Name appears once per table.
    return std::string(std::get<0>(Info.param).Name) +
           (std::get<1>(Info.param) == TEnding::Escape ? "_Escape" : "_ClickElsewhere");
};

// One way of losing the list's data while the list is open, applied only to columns set up from
// the matching TListFrom.
struct TDataLoss {
    const char* Name;
    TListFrom From;
    // Gets the Kind column and the fixture's kinds pointer by reference, so the freeing losses
    // leave the fixture holding nullptr rather than a deleted table.
    void (*Lose)(TColumnEh* Kind, TMemTableEh*& Kinds);
};

// For each source there are three losses: the table deleted, the table closed, and the link to it
// unset.
const TDataLoss kLosses[] = {
    {"LookupTableFreed", TListFrom::LookedUp, [](TColumnEh*, TMemTableEh*& k) { delete std::exchange(k, nullptr); }},
    {"LookupTableClosed", TListFrom::LookedUp, [](TColumnEh*, TMemTableEh*& k) { k->Close(); }},
    {"LookupUnset", TListFrom::LookedUp, [](TColumnEh* c, TMemTableEh*&) { c->LookupParams()->SetLookupDataSet(nullptr); }},
    {"ListTableFreed", TListFrom::BoxSource, [](TColumnEh*, TMemTableEh*& k) { delete std::exchange(k, nullptr); }},
    {"ListTableClosed", TListFrom::BoxSource, [](TColumnEh*, TMemTableEh*& k) { k->Close(); }},
    {"ListSourceUnset", TListFrom::BoxSource, [](TColumnEh* c, TMemTableEh*&) { c->DropDownBox()->SetListSource(nullptr); }},
};

class ColumnListDataGone : public GridOnXServer,
                           public ::testing::WithParamInterface<std::tuple<TDataLoss, TEnding>> {
protected:
    // The three-record list table (A, B, C) behind the Kind column, which the freeing losses set
    // to nullptr.
    TMemTableEh* kinds = nullptr;

    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Code"), ftInteger}, {QStringLiteral("Name"), ftString, 20},
                  {QStringLiteral("Kind"), ftString, 5}});
        // Makes the other control that the ClickElsewhere ending clicks to take the focus away.
        AddOtherControl();
        table->AppendRecord({Variant(1), Variant(QStringLiteral("Петров")), Variant(QStringLiteral("A"))});
        table->AppendRecord({Variant(2), Variant(QStringLiteral("Иванов")), Variant(QStringLiteral("B"))});
        // The test edits the first record. Its Kind "A" is the value that must survive the lost
        // list.
        table->First();
        kinds = Create<TMemTableEh>(form.get());
        kinds->FieldDefs()->Add(QStringLiteral("K"), ftString, 5);
        kinds->FieldDefs()->Add(QStringLiteral("Caption"), ftString, 20);
        kinds->CreateDataSet();
        for (auto [k, caption] : {std::pair{u"A", u"Аванс"}, std::pair{u"B", u"Безнал"}, std::pair{u"C", u"Касса"}})
            kinds->AppendRecord({Variant(QString::fromUtf16(k)), Variant(QString::fromUtf16(caption))});
        // The list's current record starts on A, matching the cell's value.
        kinds->First();
        TColumnEh* kind = Column(QStringLiteral("Kind"));
        if (std::get<0>(GetParam()).From == TListFrom::LookedUp) {
            // Matches the grid's Kind field to the list's K field and shows the Caption field.
            kind->LookupParams()->SetKeyFieldNames(QStringLiteral("Kind"));
            kind->LookupParams()->SetLookupDataSet(kinds);
            kind->LookupParams()->SetLookupKeyFieldNames(QStringLiteral("K"));
            kind->LookupParams()->SetLookupDisplayFieldName(QStringLiteral("Caption"));
        } else {
            auto* source = Create<TDataSource>(form.get());
            source->SetDataSet(kinds);
            kind->DropDownBox()->SetListSource(source);
            // The box list shows two columns, K and Caption.
            kind->DropDownBox()->SetListFieldNames(QStringLiteral("K;Caption"));
        }
        // The grid needs the focus so that the F2 sent to its widget opens the cell editor.
        ShowAndFocus(form.get(), grid);
    }

    // The Kind column's drop-down list. Visible means it is dropped down.
    TCustomControl* List() { return Column(QStringLiteral("Kind"))->DataList()->ListControl(); }
    // Gives nullptr while the grid has no in-place editor, which the asserts rely on.
    QWidget* Editor() { return grid->InplaceEditor() ? grid->InplaceEditor()->Widget() : nullptr; }
    // The value stored in the record, not the text the editor shows.
    QString Kind() { return table->FieldByName(QStringLiteral("Kind"))->AsString(); }
    QString KindShown() { return grid->InplaceEditor() ? grid->InplaceEditor()->Text() : QString(); }

    // The first record's Kind cell in the editor, and its list dropped down by Alt+Down.
    void DropKindListDown()
    {
        // The current record is the first one, so the cell edited is its Kind.
        SelectColumn(QStringLiteral("Kind"));
        ServerKey(grid->Widget(), Qt::Key_F2);
        ASSERT_NE(Editor(), nullptr);
        ASSERT_TRUE(Editor()->hasFocus());
        // Alt+Down drops the list. A plain Down, as sent later, moves the selection inside the
        // open list.
        ServerKey(Editor(), Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(List()->Visible());
    }
};

TEST_P(ColumnListDataGone, TheListClosesTakingNothingAndTheCellEditsOn)
{
    const auto& [loss, ending] = GetParam();
    TDialogScript noBoxes;
    DropKindListDown();
    // The list moves to another row: taking it would write that row's key.
    ServerKey(Editor(), Qt::Key_Down);
    // The list is still open after Down, so the selection has moved without closing it.
    ASSERT_TRUE(List()->Visible());

    // kinds is passed by reference, so a freeing loss clears the fixture's pointer too.
    loss.Lose(Column(QStringLiteral("Kind")), kinds);
    if (ending == TEnding::Escape)
        ServerKey(Editor(), Qt::Key_Escape);
    else
        ServerClick(other->Widget(), QPoint(5, 5));
    // Kind still "A" proves that the row the list moved to (B) was not written back.
    EXPECT_FALSE(List()->Visible());
    EXPECT_EQ(Kind(), QStringLiteral("A")) << "the list took a value";
    EXPECT_NE(table->State(), dsEdit) << "the list put the record in edit";

    // The cell takes a typed value as a plain text cell would.
    if (ending == TEnding::ClickElsewhere) {
        // The click elsewhere took the focus from the grid. A click on the first data row's Kind
        // cell, at TopDataOffset, brings it back.
        const TPoint cell = CellPoint(RawCol(QStringLiteral("Kind")), grid->TopDataOffset());
        ServerClick(grid->Widget(), QPoint(cell.X, cell.Y));
        ASSERT_TRUE(grid->Focused());
    }
    // After Escape the editor may still be shown. F2 reopens it only when it is hidden.
    if (!grid->InplaceEditorVisible())
        ServerKey(grid->Widget(), Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    // Ctrl+A selects the whole editor text, so the typed "C" replaces "A" rather than being added
    // to it.
    ServerKey(Editor(), Qt::Key_A, Qt::ControlModifier);
    ServerType(Editor(), QStringLiteral("C"));
    // Return posts the edit. For every loss the typed text must reach the record without a list.
    ServerKey(Editor(), Qt::Key_Return);
    EXPECT_FALSE(List()->Visible());
    EXPECT_EQ(Kind(), QStringLiteral("C"));
}

// Six losses times two endings gives twelve cases.
INSTANTIATE_TEST_SUITE_P(Routes, ColumnListDataGone,
                         ::testing::Combine(::testing::ValuesIn(kLosses),
                                            ::testing::Values(TEnding::Escape, TEnding::ClickElsewhere)),
                         RouteName);

// ---- the lookup combo box ----

struct TComboDataLoss {
    const char* Name;
    bool LookupField;   // bound to a lookup field, whose lookup table is the list
    // Gets the combo and the base fixture's list pointer by reference, like TDataLoss::Lose.
    void (*Lose)(TDBLookupComboboxEh* Combo, TMemTableEh*& List);
};

// Three losses cut the list source and two cut a lookup field's table.
const TComboDataLoss kComboLosses[] = {
    {"ListTableFreed", false, [](TDBLookupComboboxEh*, TMemTableEh*& l) { delete std::exchange(l, nullptr); }},
    {"ListTableClosed", false, [](TDBLookupComboboxEh*, TMemTableEh*& l) { l->Close(); }},
    {"ListSourceUnset", false, [](TDBLookupComboboxEh* c, TMemTableEh*&) { c->SetListSource(nullptr); }},
    {"LookupTableFreed", true, [](TDBLookupComboboxEh*, TMemTableEh*& l) { delete std::exchange(l, nullptr); }},
    {"LookupTableClosed", true, [](TDBLookupComboboxEh*, TMemTableEh*& l) { l->Close(); }},
};

class ComboListDataGone : public LookupOnXServer,
                          public ::testing::WithParamInterface<std::tuple<TComboDataLoss, TEnding>> {
protected:
    TDBLookupComboboxEh* combo = nullptr;
    TEdit* other = nullptr;
    // Stays nullptr unless the case binds the combo to a lookup field. Held branches on it.
    TMemTableEh* invoices = nullptr;

    void SetUp() override
    {
        // The base may skip for lack of a display server, and nothing is built then.
        LookupOnXServer::SetUp();
        if (IsSkipped())
            return;
        Fill(5);
        combo = Create<TDBLookupComboboxEh>(form.get());
        combo->SetParent(form.get());
        combo->SetBounds(10, 10, 200, 24);
        other = Create<TEdit>(form.get());
        other->SetParent(form.get());
        other->SetBounds(10, 200, 200, 24);
        // The lookup field branch: one invoice with Sender 2 whose SenderName looks up Code to
        // Name in the base's list, with the combo bound to that field.
        if (std::get<0>(GetParam()).LookupField) {
            invoices = Create<TMemTableEh>(form.get());
            auto* sender = Create<TIntegerField>(form.get());
            sender->SetFieldName(QStringLiteral("Sender"));
            sender->SetDataSet(invoices);
            auto* senderName = Create<TStringField>(form.get());
            senderName->SetFieldName(QStringLiteral("SenderName"));
            senderName->SetFieldKind(fkLookup);
            senderName->SetKeyFields(QStringLiteral("Sender"));
            senderName->SetLookupDataSet(list);
            senderName->SetLookupKeyFields(QStringLiteral("Code"));
            senderName->SetLookupResultField(QStringLiteral("Name"));
            senderName->SetSize(30);
            senderName->SetDataSet(invoices);
            // Creates the dataset only after both fields are attached to invoices.
            invoices->CreateDataSet();
            invoices->AppendRecord({Variant(2)});
            auto* source = Create<TDataSource>(form.get());
            source->SetDataSet(invoices);
            combo->SetDataSource(source);
            combo->SetDataField(QStringLiteral("SenderName"));
        } else {
            // The plain branch: the combo reads the list directly and holds key 2.
            combo->SetKeyField(QStringLiteral("Code"));
            combo->SetListField(QStringLiteral("Name"));
            combo->SetListSource(listSource);
            combo->SetKeyValue(Variant(2));
        }
        ShowAndFocus(form.get(), combo);
    }
    // Gives the key the case must keep, 2: the invoice's Sender for a lookup field, else the
    // combo's own key.
    Variant Held()
    {
        return invoices ? invoices->FieldByName(QStringLiteral("Sender"))->Value() : combo->KeyValue();
    }
};

TEST_P(ComboListDataGone, TheListClosesTakingNothingAndTheBoxIsUsedOn)
{
    const auto& [loss, ending] = GetParam();
    TDialogScript noBoxes;
    ASSERT_TRUE(combo->Focused());
    ServerKey(combo->Widget(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->ListVisible());
    // Keeps the popup that was shown, so that after the loss the test checks this popup itself is
    // hidden.
    TPopupDataGridEh* shown = combo->DataList();
    // Moves the selection off key 2 inside the open list, so that taking it would change Held.
    ServerKey(combo->Widget(), Qt::Key_Down);

    // list is passed by reference, so a freeing loss clears the base fixture's pointer.
    loss.Lose(combo, list);
    if (ending == TEnding::Escape)
        ServerKey(combo->Widget(), Qt::Key_Escape);
    else
        ServerClick(other->Widget(), QPoint(5, 5));
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_FALSE(shown->Visible());
    EXPECT_TRUE(VarSameValue(Held(), Variant(2))) << "the list took a value";

    // The box takes the focus and keys again (leaving it wrote nothing), and opens no list
    // without one.
    if (ending == TEnding::ClickElsewhere)
        ServerKey(other->Widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(combo->Focused());
    // Alt+Down again must open nothing, since the list has no data left.
    ServerKey(combo->Widget(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_TRUE(VarSameValue(Held(), Variant(2)));
}

// Five losses times two endings gives ten cases.
INSTANTIATE_TEST_SUITE_P(Routes, ComboListDataGone,
                         ::testing::Combine(::testing::ValuesIn(kComboLosses),
                                            ::testing::Values(TEnding::Escape, TEnding::ClickElsewhere)),
                         RouteName);

}  // namespace
