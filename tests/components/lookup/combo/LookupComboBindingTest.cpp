// The lookup combo box bound to a dataset: setting its key edits the record, a lookup field of
// the dataset brings its own list, several master fields take a key of several values, and
// settings that cannot work are refused with the dataset framework's errors.
#include "components/lookup/DBLookupEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "support/AppEnvironment.h"
#include "support/EditorFixtures.h"
#include "support/ErrorCapture.h"
#include "support/WidgetInput.h"

#include "CounterpartyCombo.h"
#include "support/QStringPrint.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::PlaceOn;
using testsupport::ShowActive;
using testsupport::Type;

class LookupComboBinding : public ::testing::Test, public TCounterpartyCombo {
public:
    TMemTableEh* invoices = nullptr;
    TDataSource* invoiceSource = nullptr;

    void SetUp() override
    {
        MakeListAndControls();
        // the invoices name their sender by key, and show it through a lookup field
        invoices = Create<TMemTableEh>(form.get());
        auto* sender = Create<TIntegerField>(form.get());
        sender->SetFieldName(QStringLiteral("idSender"));
        sender->SetDataSet(invoices);
        auto* senderName = Create<TStringField>(form.get());
        senderName->SetFieldName(QStringLiteral("SenderName"));
        senderName->SetFieldKind(fkLookup);
        senderName->SetKeyFields(QStringLiteral("idSender"));
        senderName->SetLookupDataSet(list);
        senderName->SetLookupKeyFields(QStringLiteral("idPredpr"));
        senderName->SetLookupResultField(QStringLiteral("NamePredprShort"));
        senderName->SetSize(60);
        senderName->SetDataSet(invoices);
        invoices->CreateDataSet();
        invoices->AppendRecord({Variant(30)});
        invoices->AppendRecord({Variant::Null()});
        invoices->First();
        invoiceSource = Create<TDataSource>(form.get());
        invoiceSource->SetDataSet(invoices);
        ShowActive(form.get());
    }

    void BindToTheKey()
    {
        combo->SetKeyField(QStringLiteral("idPredpr"));
        combo->SetListField(QStringLiteral("NamePredprShort"));
        combo->SetListSource(listSource);
        combo->SetDataSource(invoiceSource);
        combo->SetDataField(QStringLiteral("idSender"));
    }
    TField* Sender() const { return invoices->FieldByName(QStringLiteral("idSender")); }
    void LeaveAndPost()
    {
        other->SetFocus();
        QApplication::processEvents();
        invoices->Post();
    }
};

TEST_F(LookupComboBinding, SettingTheKeyPutsTheRecordIntoEdit)
{
    BindToTheKey();
    ASSERT_EQ(invoices->State(), dsBrowse);
    ASSERT_EQ(combo->Text(), QStringLiteral("Беларусбанк"));
    combo->SetKeyValue(Variant(40));
    EXPECT_EQ(invoices->State(), dsEdit);
    EXPECT_EQ(Sender()->AsInteger(), 40);
    EXPECT_EQ(combo->Text(), QStringLiteral("ЗАО Вега"));
    invoices->Post();
    EXPECT_EQ(Sender()->AsInteger(), 40);

    combo->SetKeyValue(Variant::Null());
    EXPECT_EQ(invoices->State(), dsEdit);
    EXPECT_TRUE(Sender()->IsNull());
    EXPECT_EQ(combo->Text(), QString());
    invoices->Cancel();
    EXPECT_EQ(combo->Text(), QStringLiteral("ЗАО Вега"));
    EXPECT_EQ(combo->KeyValue().AsInteger(), 40);
}

// Bound to a lookup field alone, the control takes the field's list and key and writes the
// field's key field.
TEST_F(LookupComboBinding, ALookupFieldBringsItsListAndWritesItsKeyField)
{
    combo->SetDataSource(invoiceSource);
    combo->SetDataField(QStringLiteral("SenderName"));
    ASSERT_TRUE(combo->ListActive());
    EXPECT_EQ(combo->Text(), QStringLiteral("Беларусбанк"));
    EXPECT_EQ(combo->KeyValue().AsInteger(), 30);
    EXPECT_EQ(combo->KeyField(), QString());
    EXPECT_EQ(combo->ListSource(), nullptr);
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { combo->SetKeyField(QStringLiteral("idPredpr")); }),
              QStringLiteral("Property already defined by lookup field"));
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { combo->SetListSource(listSource); }),
              QStringLiteral("Property already defined by lookup field"));

    combo->SetFocus();
    QApplication::processEvents();
    Type(combo, QStringLiteral("зао"));
    EXPECT_EQ(combo->Text(), QStringLiteral("ЗАО Вега"));
    LeaveAndPost();
    EXPECT_EQ(Sender()->AsInteger(), 40);
    EXPECT_EQ(invoices->FieldByName(QStringLiteral("SenderName"))->AsString(), QStringLiteral("ЗАО Вега"));

    combo->SetKeyValue(Variant(20));
    EXPECT_EQ(invoices->State(), dsEdit);
    EXPECT_EQ(Sender()->AsInteger(), 20);
    invoices->Post();

    // The next record follows.
    invoices->Next();
    EXPECT_EQ(combo->Text(), QString());
    EXPECT_TRUE(combo->KeyValue().IsNull());

    // A plain field again: no list until one is given.
    combo->SetDataField(QStringLiteral("idSender"));
    EXPECT_FALSE(combo->ListActive());
    EXPECT_EQ(combo->KeyField(), QString());
    combo->SetKeyField(QStringLiteral("idPredpr"));
    combo->SetListSource(listSource);
    EXPECT_TRUE(combo->ListActive());
}

// Two data fields are the master fields of a list keyed by two fields: the key is the pair.
TEST_F(LookupComboBinding, SeveralMasterFieldsTakeAKeyOfAsManyValues)
{
    auto* rates = Create<TMemTableEh>(form.get());
    rates->FieldDefs()->Add(QStringLiteral("Y"), ftInteger);
    rates->FieldDefs()->Add(QStringLiteral("K"), ftInteger);
    rates->FieldDefs()->Add(QStringLiteral("Title"), ftString, 20);
    rates->CreateDataSet();
    rates->AppendRecord({Variant(2023), Variant(1), Variant(QStringLiteral("Основная 2023"))});
    rates->AppendRecord({Variant(2024), Variant(1), Variant(QStringLiteral("Основная 2024"))});
    rates->AppendRecord({Variant(2024), Variant(2), Variant(QStringLiteral("Льготная 2024"))});
    auto* rateSource = Create<TDataSource>(form.get());
    rateSource->SetDataSet(rates);
    auto* lines = Create<TMemTableEh>(form.get());
    lines->FieldDefs()->Add(QStringLiteral("RateYear"), ftInteger);
    lines->FieldDefs()->Add(QStringLiteral("RateKind"), ftInteger);
    lines->CreateDataSet();
    lines->AppendRecord({Variant(2024), Variant(1)});
    lines->First();
    auto* lineSource = Create<TDataSource>(form.get());
    lineSource->SetDataSet(lines);

    combo->SetKeyField(QStringLiteral("Y;K"));
    combo->SetListField(QStringLiteral("Title"));
    combo->SetListSource(rateSource);
    combo->SetDataSource(lineSource);
    combo->SetDataField(QStringLiteral("RateYear;RateKind"));
    EXPECT_EQ(combo->Text(), QStringLiteral("Основная 2024"));
    ASSERT_TRUE(combo->KeyValue().IsArray());
    EXPECT_EQ(combo->KeyValue().GetElement(1).AsInteger(), 1);

    combo->SetKeyValue(VarArrayOf({Variant(2024), Variant(2)}));
    EXPECT_EQ(lines->State(), dsEdit);
    EXPECT_EQ(lines->FieldByName(QStringLiteral("RateKind"))->AsInteger(), 2);
    EXPECT_EQ(combo->Text(), QStringLiteral("Льготная 2024"));
    lines->Post();

    combo->SetFocus();
    QApplication::processEvents();
    Type(combo, QStringLiteral("основная 2023"));
    EXPECT_EQ(combo->Text(), QStringLiteral("Основная 2023"));
    other->SetFocus();
    QApplication::processEvents();
    lines->Post();
    EXPECT_EQ(lines->FieldByName(QStringLiteral("RateYear"))->AsInteger(), 2023);
    EXPECT_EQ(lines->FieldByName(QStringLiteral("RateKind"))->AsInteger(), 1);
}

// A list that follows the control's own record through its master source would move under the
// control's hands: refused, whichever side is set last.
TEST_F(LookupComboBinding, CircularLinksAreRefused)
{
    auto* details = Create<TMemTableEh>(form.get());
    details->FieldDefs()->Add(QStringLiteral("idSender"), ftInteger);
    details->FieldDefs()->Add(QStringLiteral("Note"), ftString, 20);
    details->CreateDataSet();
    details->AppendRecord({Variant(30), Variant(QStringLiteral("к счёту"))});
    details->SetMasterSource(invoiceSource);
    auto* detailSource = Create<TDataSource>(form.get());
    detailSource->SetDataSet(details);
    const QString circular = QStringLiteral("Circular datalinks are not allowed");

    combo->SetDataSource(invoiceSource);
    combo->SetDataField(QStringLiteral("idSender"));
    combo->SetKeyField(QStringLiteral("idSender"));
    combo->SetListField(QStringLiteral("Note"));
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { combo->SetListSource(detailSource); }), circular);
    EXPECT_FALSE(combo->ListActive());

    auto* second = PlaceOn<TDBLookupComboboxEh>(form.get(), 10, 100, 200, 22);
    second->SetKeyField(QStringLiteral("idSender"));
    second->SetListField(QStringLiteral("Note"));
    second->SetListSource(detailSource);
    second->SetDataSource(invoiceSource);
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { second->SetDataField(QStringLiteral("idSender")); }), circular);
}

// Without a data source, data field, list source, list field and key field the control is a
// plain edit; any one of them makes it a lookup control, and taking it away again undoes that.
TEST_F(LookupComboBinding, KeyTextIndependenceFollowsEachOfTheFiveProperties)
{
    struct Case {
        const char* name;
        std::function<void(bool)> set;
    };
    const std::vector<Case> cases = {
        {"DataSource", [&](bool on) { combo->SetDataSource(on ? invoiceSource : nullptr); }},
        {"DataField", [&](bool on) { combo->SetDataField(on ? QStringLiteral("idSender") : QString()); }},
        {"ListSource", [&](bool on) { combo->SetListSource(on ? listSource : nullptr); }},
        {"ListField", [&](bool on) { combo->SetListField(on ? QStringLiteral("NamePredprShort") : QString()); }},
        {"KeyField", [&](bool on) { combo->SetKeyField(on ? QStringLiteral("idPredpr") : QString()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(combo->KeyTextIndependent());
        c.set(true);
        EXPECT_FALSE(combo->KeyTextIndependent());
        c.set(false);
        EXPECT_TRUE(combo->KeyTextIndependent());
    }
    // all five at once, and taken away at once
    BindToTheKey();
    ASSERT_TRUE(combo->ListActive());
    combo->ClearDataProps();
    EXPECT_TRUE(combo->KeyTextIndependent());
    EXPECT_FALSE(combo->ListActive());
    EXPECT_EQ(combo->DataSource(), nullptr);
    EXPECT_EQ(combo->DataField(), QString());
    combo->SetText(QStringLiteral("свободный текст"));
    EXPECT_EQ(combo->Text(), QStringLiteral("свободный текст"));
}

// A key or list field the list lacks is the dataset framework's error, as in the lookup grid;
// the control is left without a list until the name is put right.
TEST_F(LookupComboBinding, AFieldTheListLacksIsAnError)
{
    BindToTheKey();
    ASSERT_TRUE(combo->ListActive());
    struct Case {
        const char* name;
        std::function<void(const QString&)> set;
        QString good;
    };
    const std::vector<Case> cases = {
        {"key field", [&](const QString& v) { combo->SetKeyField(v); }, QStringLiteral("idPredpr")},
        {"list field", [&](const QString& v) { combo->SetListField(v); }, QStringLiteral("NamePredprShort")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf<EDatabaseError>([&] { c.set(QStringLiteral("NoSuchField")); }),
                  QStringLiteral("Field 'NoSuchField' not found"));
        EXPECT_FALSE(combo->ListActive());
        EXPECT_EQ(combo->Text(), QString());
        c.set(c.good);
        EXPECT_TRUE(combo->ListActive());
        EXPECT_EQ(combo->Text(), QStringLiteral("Беларусбанк"));
    }
}

}  // namespace
