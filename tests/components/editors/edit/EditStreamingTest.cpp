// Every published edit of the family goes with its form: its data binding, the settings all
// edits share (its label among them, written inline as a part of the edit) and its own come
// back when the form is read again.
#include "support/AppEnvironment.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/rtl/Filer.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

struct EditClass {
    const char* name;
    std::function<TCustomDBEditEh*(TComponent*)> make;
    // What the class publishes of its own, set and then checked on the copy.
    std::function<void(TCustomDBEditEh*)> setOwn;
    std::function<void(TCustomDBEditEh*)> checkOwn;
};

TEST(EditStreaming, BindingAndSharedSettingsComeBackForEveryEdit)
{
    RegisterClasses<TDBEditEh, TDBDateTimeEditEh, TDBComboBoxEh, TDBNumberEditEh, TMemTableEh, TDataSource>();
    const EditClass classes[] = {
        {"plain", [](TComponent* o) { return Create<TDBEditEh>(o); }, nullptr, nullptr},
        {"date", [](TComponent* o) { return Create<TDBDateTimeEditEh>(o); },
         [](TCustomDBEditEh* e) { e->SetWordWrap(true); }, [](TCustomDBEditEh* e) { EXPECT_TRUE(e->WordWrap()); }},
        {"combo", [](TComponent* o) { return Create<TDBComboBoxEh>(o); },
         [](TCustomDBEditEh* e) { e->EditButton()->SetStyle(ebsEllipsisEh); },
         [](TCustomDBEditEh* e) { EXPECT_EQ(e->EditButton()->Style(), ebsEllipsisEh); }},
        {"number", [](TComponent* o) { return Create<TDBNumberEditEh>(o); },
         [](TCustomDBEditEh* e) { static_cast<TDBNumberEditEh*>(e)->SetDecimalPlaces(0); },
         [](TCustomDBEditEh* e) { EXPECT_EQ(static_cast<TDBNumberEditEh*>(e)->DecimalPlaces(), 0u); }},
    };
    for (const EditClass& c : classes) {
        SCOPED_TRACE(c.name);
        auto form = CreateUnique<TForm>(nullptr);
        auto* table = Create<TMemTableEh>(form.get());
        table->SetName(QStringLiteral("Docs"));
        auto* source = Create<TDataSource>(form.get());
        source->SetName(QStringLiteral("DocsSource"));
        source->SetDataSet(table);
        TCustomDBEditEh* edit = c.make(form.get());
        edit->SetName(QStringLiteral("Field"));
        edit->SetParent(form.get());
        edit->SetDataSource(source);
        edit->SetDataField(QStringLiteral("Sum"));
        edit->SetFlat(true);
        edit->SetAlwaysShowBorder(true);
        edit->SetTooltips(true);
        edit->SetHighlightRequired(true);
        edit->SetReadOnly(true);
        edit->EmptyDataInfo()->SetText(QStringLiteral("Сумма не задана"));
        edit->ControlLabel()->SetCaption(QStringLiteral("Сумма"));
        edit->ControlLabel()->SetVisible(true);
        if (c.setOwn)
            c.setOwn(edit);
        const QString text = ComponentToText(form.get());

        auto copyForm = CreateUnique<TForm>(nullptr);
        ReadComponentRes(text.toUtf8(), copyForm.get());
        auto* copy = dynamic_cast<TCustomDBEditEh*>(copyForm->FindComponent(QStringLiteral("Field")));
        ASSERT_NE(copy, nullptr) << text.toStdString();
        EXPECT_EQ(copy->DataSource(), copyForm->FindComponent(QStringLiteral("DocsSource"))) << text.toStdString();
        EXPECT_EQ(copy->DataField(), QStringLiteral("Sum"));
        EXPECT_TRUE(copy->Flat());
        EXPECT_TRUE(copy->AlwaysShowBorder());
        EXPECT_TRUE(copy->Tooltips());
        EXPECT_TRUE(copy->HighlightRequired());
        EXPECT_TRUE(copy->ReadOnly());
        EXPECT_EQ(copy->EmptyDataInfo()->Text(), QStringLiteral("Сумма не задана"));
        EXPECT_EQ(copy->ControlLabel()->Caption(), QStringLiteral("Сумма")) << text.toStdString();
        EXPECT_TRUE(copy->ControlLabel()->Visible());
        if (c.checkOwn)
            c.checkOwn(copy);
    }
}

}  // namespace
