// Every published edit of the family goes with its form: its data binding, the settings all
// edits share (its label among them, written inline as a part of the edit) and its own come
// back when the form is read again.
#include "support/AppEnvironment.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/rtl/Filer.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/PopupMenus.h"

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

// A form whose handlers an edit button's events are bound to by name.
class TButtonsForm : public TForm {
    DOV_PERSISTENT(TButtonsForm, TForm)
public:
    explicit TButtonsForm(TComponent* AOwner) : TForm(AOwner) {}
    int Clicks = 0;
    int Downs = 0;
    void FieldButtonClick(TObject*, bool&) { ++Clicks; }
    void FieldButtonDown(TObject*, bool, bool&, bool&) { ++Downs; }
};

DOV_PUBLISHED(TButtonsForm)
{
    P.Method("FieldButtonClick", &TButtonsForm::FieldButtonClick);
    P.Method("FieldButtonDown", &TButtonsForm::FieldButtonDown);
}

TEST(EditStreaming, AnEditButtonsReferencesEventsAndImagesComeBack)
{
    RegisterClasses<TButtonsForm, TDBEditEh, TAction, TPopupMenu, TImageList>();
    auto form = CreateUnique<TButtonsForm>(nullptr);
    form->SetName(QStringLiteral("ButtonsForm"));
    auto* action = Create<TAction>(form.get());
    action->SetName(QStringLiteral("Pick"));
    auto* menu = Create<TPopupMenu>(form.get());
    menu->SetName(QStringLiteral("Choices"));
    auto* normal = Create<TImageList>(form.get());
    normal->SetName(QStringLiteral("Normal"));
    auto* hot = Create<TImageList>(form.get());
    hot->SetName(QStringLiteral("Hot"));
    auto* edit = Create<TDBEditEh>(form.get());
    edit->SetName(QStringLiteral("Field"));
    edit->SetParent(form.get());
    TEditButtonEh* b = edit->EditButtons()->Add();
    b->SetAction(action);
    b->SetDropdownMenu(menu);
    b->SetOnClick(TButtonClickEventEh(form.get(), &TButtonsForm::FieldButtonClick));
    b->SetOnDown(TButtonDownEventEh(form.get(), &TButtonsForm::FieldButtonDown));
    b->Images()->SetNormalImages(normal);
    b->Images()->SetHotImages(hot);
    b->Images()->SetNormalIndex(2);
    b->Images()->SetHotIndex(3);
    b->Images()->SetPressedIndex(4);
    b->Images()->SetDisabledIndex(5);
    const QString text = ComponentToText(form.get());

    auto copy = CreateUnique<TButtonsForm>(nullptr);
    ReadComponentRes(text.toUtf8(), copy.get());
    auto* field = dynamic_cast<TDBEditEh*>(copy->FindComponent(QStringLiteral("Field")));
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->EditButtons()->Count(), 1) << text.toStdString();
    TEditButtonEh* back = field->EditButtons()->Items(0);
    EXPECT_EQ(back->Action(), copy->FindComponent(QStringLiteral("Pick"))) << text.toStdString();
    EXPECT_EQ(back->DropdownMenu(), copy->FindComponent(QStringLiteral("Choices")));
    EXPECT_EQ(back->Images()->NormalImages(), copy->FindComponent(QStringLiteral("Normal")));
    EXPECT_EQ(back->Images()->HotImages(), copy->FindComponent(QStringLiteral("Hot")));
    EXPECT_EQ(back->Images()->PressedImages(), nullptr);
    EXPECT_EQ(back->Images()->NormalIndex(), 2);
    EXPECT_EQ(back->Images()->HotIndex(), 3);
    EXPECT_EQ(back->Images()->PressedIndex(), 4);
    EXPECT_EQ(back->Images()->DisabledIndex(), 5);
    ASSERT_TRUE(back->OnClick().Assigned());
    ASSERT_TRUE(back->OnDown().Assigned());
    bool handled = false, repeat = false;
    back->OnClick()(back, handled);
    back->OnDown()(back, true, repeat, handled);
    EXPECT_EQ(copy->Clicks, 1);
    EXPECT_EQ(copy->Downs, 1);
    EXPECT_EQ(ComponentToText(copy.get()).toStdString(), text.toStdString());
}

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

// A form whose handlers the events every edit shares are bound to by name.
class TEditHandlersForm : public TForm {
    DOV_PERSISTENT(TEditHandlersForm, TForm)
public:
    explicit TEditHandlersForm(TComponent* AOwner) : TForm(AOwner) {}
    QStringList Calls;
    void SumRequired(TObject*, bool&) { Calls << QStringLiteral("required"); }
    void SumFormClosed(TControl*, TEditButtonEh*, bool, TCustomForm*, TDynVarsEh*) { Calls << QStringLiteral("closed"); }
    void SumGetData(TObject*, Variant&, bool&) { Calls << QStringLiteral("get"); }
    void SumImageIndex(TObject*, int&) { Calls << QStringLiteral("image"); }
    void SumFormOpening(TControl*, TEditButtonEh*, TCustomForm*&, TDynVarsEh*) { Calls << QStringLiteral("opening"); }
    void SumUpdateData(TObject*, bool&) { Calls << QStringLiteral("update"); }
};

}  // namespace

DOV_PUBLISHED(TEditHandlersForm)
{
    P.Method("SumRequired", &TEditHandlersForm::SumRequired);
    P.Method("SumFormClosed", &TEditHandlersForm::SumFormClosed);
    P.Method("SumGetData", &TEditHandlersForm::SumGetData);
    P.Method("SumImageIndex", &TEditHandlersForm::SumImageIndex);
    P.Method("SumFormOpening", &TEditHandlersForm::SumFormOpening);
    P.Method("SumUpdateData", &TEditHandlersForm::SumUpdateData);
}

namespace {

// The events every edit of the family shares are read from the form text and bound to the
// form's methods, for each published edit.
TEST(EditStreaming, SharedEventsComeBackBoundToTheFormsMethods)
{
    RegisterClasses<TEditHandlersForm, TDBEditEh, TDBDateTimeEditEh, TDBComboBoxEh, TDBNumberEditEh>();
    for (const char* cls : {"TDBEditEh", "TDBDateTimeEditEh", "TDBComboBoxEh", "TDBNumberEditEh"}) {
        SCOPED_TRACE(cls);
        const QString text = QStringLiteral("object EditHandlersForm: TEditHandlersForm\n"
                                            "  object Sum: %1\n"
                                            "    OnCheckDrawRequiredState = SumRequired\n"
                                            "    OnCloseDropDownForm = SumFormClosed\n"
                                            "    OnGetFieldData = SumGetData\n"
                                            "    OnGetImageIndex = SumImageIndex\n"
                                            "    OnOpenDropDownForm = SumFormOpening\n"
                                            "    OnUpdateData = SumUpdateData\n"
                                            "  end\n"
                                            "end\n")
                                 .arg(QString::fromLatin1(cls));
        auto form = CreateUnique<TEditHandlersForm>(nullptr);
        ASSERT_NO_THROW(ReadComponentRes(text.toUtf8(), form.get()));
        auto* edit = dynamic_cast<TCustomDBEditEh*>(form->FindComponent(QStringLiteral("Sum")));
        ASSERT_NE(edit, nullptr);
        form->Calls.clear();
        bool flag = false;
        Variant value;
        int index = 0;
        TCustomForm* dropDown = nullptr;
        ASSERT_TRUE(edit->OnCheckDrawRequiredState.Assigned());
        edit->OnCheckDrawRequiredState(edit, flag);
        ASSERT_TRUE(edit->OnCloseDropDownForm.Assigned());
        edit->OnCloseDropDownForm(edit, nullptr, true, nullptr, nullptr);
        ASSERT_TRUE(edit->OnGetFieldData.Assigned());
        edit->OnGetFieldData(edit, value, flag);
        ASSERT_TRUE(edit->OnGetImageIndex().Assigned());
        edit->OnGetImageIndex()(edit, index);
        ASSERT_TRUE(edit->OnOpenDropDownForm.Assigned());
        edit->OnOpenDropDownForm(edit, nullptr, dropDown, nullptr);
        ASSERT_TRUE(edit->OnUpdateData.Assigned());
        edit->OnUpdateData(edit, flag);
        EXPECT_EQ(form->Calls, (QStringList{"required", "closed", "get", "image", "opening", "update"}));
        // Written back as they were read.
        EXPECT_TRUE(ComponentToText(form.get()).contains(QStringLiteral("OnUpdateData = SumUpdateData")));
    }
}

// A form written by hand gives a control's label its location but no place of its own: the
// label is placed by that location once the form is read, as it would be when set in code.
TEST(EditStreaming, ALabelIsPlacedByTheLocationReadWithItsControl)
{
    RegisterClasses<TForm, TDBEditEh, TDBImageEh>();
    for (const char* cls : {"TDBEditEh", "TDBImageEh"}) {
        SCOPED_TRACE(cls);
        const QString text = QStringLiteral(
            "object F: TForm\n"
            "  Width = 400\n"
            "  Height = 300\n"
            "  object Field: %1\n"
            "    Left = 100\n"
            "    Top = 50\n"
            "    Width = 150\n"
            "    Height = 21\n"
            "    ControlLabel.Caption = 'Сумма НДС'\n"
            "    ControlLabel.Visible = True\n"
            "    ControlLabelLocation.Spacing = 5\n"
            "    ControlLabelLocation.Position = lpLeftCenterEh\n"
            "  end\n"
            "end\n").arg(QLatin1String(cls));
        auto form = CreateUnique<TForm>(nullptr);
        ReadComponentRes(text.toUtf8(), form.get());
        auto* control = dynamic_cast<TControl*>(form->FindComponent(QStringLiteral("Field")));
        ASSERT_NE(control, nullptr);
        TControlLabelEh* label = nullptr;
        for (int i = 0; i < control->ComponentCount() && !label; ++i)
            label = dynamic_cast<TControlLabelEh*>(control->Components(i));
        ASSERT_NE(label, nullptr);
        ASSERT_GT(label->Width(), 0);
        EXPECT_EQ(label->Left(), control->Left() - label->Width() - 5);
        EXPECT_EQ(label->Top(), control->Top() + (control->Height() - label->Height()) / 2);
    }
}

}  // namespace
