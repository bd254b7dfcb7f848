// Every published edit of the family goes with its form: each setting it publishes (its label's
// among them, written inline as a part of the edit) comes back when the form is read again, and
// the edit is written out again as it was read.
#include "support/AppEnvironment.h"
#include "support/EditFormSettings.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/rtl/Filer.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/PopupMenus.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace testsupport;

EDIT_FORM_SETTINGS_PUBLISHED

namespace {

// A form whose handlers an edit button's events are bound to by name.
class TButtonsForm : public TForm {
    // The form's handlers are bound by name when it is read, so this class must be one the reader
    // can create and search for methods. It is registered before reading.
    DOV_PERSISTENT(TButtonsForm, TForm)
public:
    explicit TButtonsForm(TComponent* AOwner) : TForm(AOwner) {}
    // These counters are the only state the handlers change. The round-trip test reads them on the
    // copy to prove that the events read back call that form and not the original.
    int Clicks = 0;
    int Downs = 0;
    // Each handler only counts its calls. Its flag arguments are left untouched, and the test
    // passes throwaway bools just to match the event signatures.
    void FieldButtonClick(TObject*, bool&) { ++Clicks; }
    void FieldButtonDown(TObject*, bool, bool&, bool&) { ++Downs; }
};

DOV_PUBLISHED(TButtonsForm)
{
    // The strings here are the names that event values are written under and looked up by again on
    // reading. Each one matches its method so the copy's events bind to that method.
    P.Method("FieldButtonClick", &TButtonsForm::FieldButtonClick);
    P.Method("FieldButtonDown", &TButtonsForm::FieldButtonDown);
}

// Builds a form whose one edit button refers to an action, a popup menu, two image lists and two
// of the form's handlers. It writes the form to text, reads that text into a fresh form, checks
// that every reference points at the copy's own component, then writes the copy and compares.
TEST(EditStreaming, AnEditButtonsReferencesEventsAndImagesComeBack)
{
    // Every class the written text names is registered first, so reading can create each object
    // from its class name.
    RegisterClasses<TButtonsForm, TDBEditEh, TAction, TPopupMenu, TImageList>();
    auto form = CreateUnique<TButtonsForm>(nullptr);
    // References are written as component names and looked up by name in the copy, so every
    // referenced component gets a distinct name.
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
    // The edit is owned by the form and also shown in it as a child control, as a form built at
    // design time would hold it.
    edit->SetParent(form.get());
    TEditButtonEh* b = edit->EditButtons()->Add();
    b->SetAction(action);
    b->SetDropdownMenu(menu);
    b->SetOnClick(TButtonClickEventEh(form.get(), &TButtonsForm::FieldButtonClick));
    b->SetOnDown(TButtonDownEventEh(form.get(), &TButtonsForm::FieldButtonDown));
    // Only the normal and hot lists are set. The pressed list stays empty, and it is later checked
    // to come back as null rather than as one of the two lists.
    b->Images()->SetNormalImages(normal);
    b->Images()->SetHotImages(hot);
    // The four indexes are distinct (2, 3, 4, 5), so any two that were swapped in writing or
    // reading would fail their checks.
    b->Images()->SetNormalIndex(2);
    b->Images()->SetHotIndex(3);
    b->Images()->SetPressedIndex(4);
    b->Images()->SetDisabledIndex(5);
    // This text is both the input to reading and the expected output of the final write.
    const QString text = ComponentToText(form.get());

    // The copy has the same class and no owner. Handler names then resolve on it, and its counters
    // start at zero.
    auto copy = CreateUnique<TButtonsForm>(nullptr);
    ReadComponentRes(text.toUtf8(), copy.get());
    // The cast gives null both when no component has that name and when it is of another class.
    // The assertion stops the test before any dereference.
    auto* field = dynamic_cast<TDBEditEh*>(copy->FindComponent(QStringLiteral("Field")));
    ASSERT_NE(field, nullptr);
    // The written text is attached to the failure message, so a missing button can be traced to
    // what was written.
    ASSERT_EQ(field->EditButtons()->Count(), 1) << text.toStdString();
    TEditButtonEh* back = field->EditButtons()->Items(0);
    // The expected value is the copy's own component. A reference left pointing at the original
    // form's action would fail here.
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
    // Calling the events read back is the only way to see where they are bound. The copy's
    // counters must each rise from 0 to 1.
    back->OnClick()(back, handled);
    back->OnDown()(back, true, repeat, handled);
    EXPECT_EQ(copy->Clicks, 1);
    EXPECT_EQ(copy->Downs, 1);
    // Writing the copy again must give the same text character for character, so reading lost
    // nothing that writing keeps.
    EXPECT_EQ(ComponentToText(copy.get()).toStdString(), text.toStdString());
}

// One published class of the family: the forms whose texts together give every setting it
// writes a value of its own (two where some settings are written only without a field).
struct EditClassForms {
    // The class whose published settings these forms cover. Its name labels each failure in the
    // trace.
    const TClassInfo* Class;
    // Each entry is read into a fresh form of its own. Together they give every setting a value of
    // its own.
    std::vector<TFormSettings> Forms;
};

// Yields null when the component is not a C. The checks below use it on the control read back for
// their class.
template <class C>
C* As(TComponent* c)
{
    return dynamic_cast<C*>(c);
}

// The lines a control Field of the form writes for Property (a value the writer spreads over
// several lines: binary data, a long text), without the block's indentation.
QString WrittenLines(TComponent* Form, const QString& Property)
{
    // Collects the property's first line and its continuation lines, in order.
    QStringList lines;
    for (const QString& line : BlockOf(ComponentToText(Form), QStringLiteral("Field")).split(u'\n')) {
        // The first line must be the property itself at the control's indentation, four spaces
        // then the name and a space. Later lines are kept while they are indented six spaces. The
        // first line after that which is not indented stops the scan, and a property never written
        // gives an empty text.
        if (lines.isEmpty() ? line.startsWith(QStringLiteral("    ") + Property + u' ')
                            : line.startsWith(QStringLiteral("      ")))
            lines << line.mid(4);
        else if (!lines.isEmpty())
            break;
    }
    // With four spaces cut, continuation lines keep two spaces of indentation relative to the
    // property's line, the way a setting's text is given in the forms below.
    return lines.join(u'\n');
}

// A picture 5 by 3 pixels as a form holds it.
QString PictureLines()
{
    auto form = CreateUnique<TForm>(nullptr);
    auto* image = Create<TDBImageEh>(form.get());
    image->SetName(QStringLiteral("Field"));
    image->SetParent(form.get());
    // A plain red image of 5 by 3 pixels. Its size is what the image edit's Picture check reads
    // back.
    QImage img(5, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The image is saved as PNG into memory and then loaded as a TPngImage, so the picture holds
    // the same kind of graphic a form would.
    img.save(&buffer, "PNG");
    TMemoryStream s;
    s.WriteBytes(bytes);
    // Writing leaves the stream's position at its end. Rewinding makes the load start at the first
    // byte written.
    s.SetPosition(0);
    TPngImage png;
    png.LoadFromStream(&s);
    image->Picture()->Assign(&png);
    // The expected text comes from the writer itself. The Picture setting therefore holds exactly
    // what a form would write, and reading it back is checked by the picture's size.
    return WrittenLines(form.get(), QStringLiteral("Picture.Data"));
}

// A document of one paragraph as a form holds it.
QString RtfLines(const QString& Text)
{
    auto form = CreateUnique<TForm>(nullptr);
    auto* rich = Create<TDBRichEditEh>(form.get());
    rich->SetName(QStringLiteral("Field"));
    rich->SetParent(form.get());
    rich->SetText(Text);
    // Like the picture's text, the document's written lines come from writing an edit holding that
    // text. Reading them back is checked through the edit's Text.
    return WrittenLines(form.get(), QStringLiteral("RtfText"));
}

// For each class, the first set of forms holds the bound settings. The second, built by the
// unbound lambda, holds those written only when the edit has no field.
std::vector<EditClassForms> FamilyForms()
{
    using F = TEditSettingsForm;
    const TFormSettings common = DBEditCommonSettings();
    const TFormSettings withButton = WithSettings(common, EditButtonSettings());
    // Drops the data source and field, lets the control follow its parent's colour, then adds the
    // class's own settings for an edit without a field.
    const auto unbound = [](const TFormSettings& Base, const TFormSettings& Own) {
        return WithSettings(FollowingParentColor(WithoutSettings(Base, {"DataSource", "DataField"})), Own);
    };
    std::vector<EditClassForms> all;

    // Caption has no check of its own (nullptr). Its written value is the text given by the Text
    // setting alongside it, 'AB-12'.
    all.push_back({&TDBEditEh::StaticClassInfo(),
                   {WithSettings(common, {{"WordWrap", "WordWrap = True",
                                           [](TComponent* c, TComponent*) { EXPECT_TRUE(As<TDBEditEh>(c)->WordWrap()); }}}),
                    unbound(common, {{"Caption", "Caption = 'AB-12'", nullptr},
                                     {"EditMask", "EditMask = '>LL-00;1;_'",
                                      [](TComponent* c, TComponent*) {
                                          EXPECT_EQ(As<TDBEditEh>(c)->EditMask(), QStringLiteral(">LL-00;1;_"));
                                      }},
                                     {"Text", "Text = 'AB-12'", [](TComponent* c, TComponent*) {
                                          EXPECT_EQ(As<TDBEditEh>(c)->Text(), QStringLiteral("AB-12"));
                                      }}})}});

    using D = TDBDateTimeEditEh;
    // The date edit takes the button settings, so its edit buttons are written and read back along
    // with its own settings.
    const TFormSettings date = WithSettings(
        withButton, {{"WordWrap", "WordWrap = True", [](TComponent* c, TComponent*) { EXPECT_TRUE(As<D>(c)->WordWrap()); }},
                     {"Kind", "Kind = dtkDateTimeEh",
                      [](TComponent* c, TComponent*) { EXPECT_EQ(As<D>(c)->Kind(), dtkDateTimeEh); }},
                     EventSetting("OnCloseUp", &D::OnCloseUp, "FieldCloseUp", &F::FieldCloseUp),
                     EventSetting("OnDropDown", &D::OnDropDown, "FieldDropDown", &F::FieldDropDown)});
    // In the bound form the value is Null, and the caption is the blank pattern of a date and time
    // with only its separators.
    all.push_back({&D::StaticClassInfo(),
                   {WithSettings(date, {{"Caption", "Caption = '  .  .       :  :  '", nullptr},
                                        {"Value", "Value = Null",
                                         [](TComponent* c, TComponent*) { EXPECT_TRUE(As<D>(c)->Value().IsNull()); }}}),
                    unbound(WithoutSettings(date, {"Kind"}),
                                  {{"Caption", "Caption = '15.03.2024'", nullptr},
                                   {"EditFormat", "EditFormat = 'DD.MM.YYYY'",
                                    [](TComponent* c, TComponent*) {
                                        // Giving an edit format is expected to make the kind
                                        // custom. For that reason the unbound form drops the Kind
                                        // setting, which would write dtkDateTimeEh.
                                        EXPECT_EQ(As<D>(c)->Kind(), dtkCustomEh);
                                        EXPECT_EQ(As<D>(c)->EditFormat(), QStringLiteral("DD.MM.YYYY"));
                                    }},
                                   {"Value", "Value = 45366d", [](TComponent* c, TComponent*) {
                                        EXPECT_EQ(As<D>(c)->Value().VarType(), varDate);
                                        // The value is written as a number with a d suffix. It
                                        // must come back as a date variant with the same number,
                                        // not as a plain double.
                                        EXPECT_EQ(As<D>(c)->Value().AsDateTime(), 45366.0);
                                    }}})}});

    using B = TDBComboBoxEh;
    // The combo box repeats the date edit's button settings and drop-down events, and adds its
    // item search, drop-down box and item events.
    const TFormSettings combo = WithSettings(
        withButton,
        {{"CaseInsensitiveTextSearch", "CaseInsensitiveTextSearch = False",
          [](TComponent* c, TComponent*) { EXPECT_FALSE(As<B>(c)->CaseInsensitiveTextSearch()); }},
         {"DropDownBox", "DropDownBox.AutoDrop = True\nDropDownBox.Rows = 12",
          [](TComponent* c, TComponent*) {
              EXPECT_TRUE(As<B>(c)->DropDownBox()->AutoDrop());
              EXPECT_EQ(As<B>(c)->DropDownBox()->Rows(), 12);
          }},
         {"WordWrap", "WordWrap = True", [](TComponent* c, TComponent*) { EXPECT_TRUE(As<B>(c)->WordWrap()); }},
         EventSetting("OnCloseUp", &B::OnCloseUp, "FieldCloseUp", &F::FieldCloseUp),
         EventSetting("OnDropDown", &B::OnDropDown, "FieldDropDown", &F::FieldDropDown),
         EventSetting("OnGetItemImageIndex", &B::OnGetItemImageIndex, "FieldGetItemImageIndex",
                      &F::FieldGetItemImageIndex),
         {"OnNotInList", "OnNotInList = FieldNotInList", [](TComponent* c, TComponent* f) {
              // OnNotInList is compared directly with the handler bound on the form read back (the
              // second argument) instead of going through EventSetting.
              EXPECT_TRUE(As<B>(c)->OnNotInList() == TNotInListEventEh(As<F>(f), &F::FieldNotInList));
          }}});
    // Listed keys make the text an item's: no length limit of its own then.
    const TFormSettings keyed = {
        {"Items",
         "Items.Strings = (\n  " + FormString(QStringLiteral("Наличные")) + "\n  " +
             FormString(QStringLiteral("Безналичные")) + ")",
         [](TComponent* c, TComponent*) {
             // The items are non-ASCII texts written through FormString. They must come back as
             // the same strings, joined by commas for the comparison.
             EXPECT_EQ(As<B>(c)->Items()->CommaText(), QStringLiteral("Наличные,Безналичные"));
         }},
        {"KeyItems", "KeyItems.Strings = (\n  'N'\n  'B')",
         [](TComponent* c, TComponent*) { EXPECT_EQ(As<B>(c)->KeyItems()->CommaText(), QStringLiteral("N,B")); }},
        {"LimitTextToListValues", "LimitTextToListValues = True",
         [](TComponent* c, TComponent*) { EXPECT_TRUE(As<B>(c)->LimitTextToListValues()); }},
        {"LimitTextToListValuesStored", "LimitTextToListValuesStored = True",
         [](TComponent* c, TComponent*) { EXPECT_TRUE(As<B>(c)->LimitTextToListValuesStored()); }}};
    // The keyed settings go only into the bound form. MaxLength, which a keyed list has no use
    // for, is given only in the unbound form.
    all.push_back({&B::StaticClassInfo(),
                   {WithSettings(combo, keyed),
                    unbound(combo, {{"Caption", "Caption = 'AB-12'", nullptr},
                                    {"EditMask", "EditMask = '>LL-00;1;_'",
                                     [](TComponent* c, TComponent*) {
                                         EXPECT_EQ(As<B>(c)->EditMask(), QStringLiteral(">LL-00;1;_"));
                                     }},
                                    {"MaxLength", "MaxLength = 40",
                                     [](TComponent* c, TComponent*) { EXPECT_EQ(As<B>(c)->MaxLength(), 40); }},
                                    {"Text", "Text = 'AB-12'", [](TComponent* c, TComponent*) {
                                         EXPECT_EQ(As<B>(c)->Text(), QStringLiteral("AB-12"));
                                     }}})}});

    using N = TDBNumberEditEh;
    const TFormSettings number = WithSettings(
        withButton,
        {{"WordWrap", "WordWrap = True", [](TComponent* c, TComponent*) { EXPECT_TRUE(As<N>(c)->WordWrap()); }},
         {"currency", "currency = True", [](TComponent* c, TComponent*) { EXPECT_TRUE(As<N>(c)->currency()); }},
         {"DecimalPlaces", "DecimalPlaces = 3",
          [](TComponent* c, TComponent*) { EXPECT_EQ(As<N>(c)->DecimalPlaces(), 3u); }},
         {"DisplayFormat", "DisplayFormat = '#,##0.000'",
          [](TComponent* c, TComponent*) { EXPECT_EQ(As<N>(c)->DisplayFormat(), QStringLiteral("#,##0.000")); }},
         {"Increment", "Increment = 0.5", [](TComponent* c, TComponent*) { EXPECT_EQ(As<N>(c)->Increment(), 0.5); }},
         {"MaxValue", "MaxValue = 1000.0", [](TComponent* c, TComponent*) { EXPECT_EQ(As<N>(c)->MaxValue(), 1000.0); }},
         {"MinValue", "MinValue = -5.0", [](TComponent* c, TComponent*) { EXPECT_EQ(As<N>(c)->MinValue(), -5.0); }}});
    // In the unbound form the caption is the value 12.5 shown with the three decimal places set
    // above, '12,500'.
    all.push_back({&N::StaticClassInfo(),
                   {WithSettings(number, {{"Value", "Value = Null",
                                           [](TComponent* c, TComponent*) { EXPECT_TRUE(As<N>(c)->Value().IsNull()); }}}),
                    unbound(number, {{"Caption", "Caption = '12,500'", nullptr},
                                             {"Value", "Value = 12.5", [](TComponent* c, TComponent*) {
                                                  EXPECT_EQ(As<N>(c)->Value().AsDouble(), 12.5);
                                              }}})}});

    using K = TDBCheckBoxEh;
    // The check box is bound to the Checked field. It takes the plain control settings instead of
    // the edit settings and has no edit buttons.
    const TFormSettings box = WithSettings(
        WithSettings(ControlSettings(), BindingSettings<K>("Checked")),
        {{"Alignment", "Alignment = taLeftJustify",
          [](TComponent* c, TComponent*) { EXPECT_EQ(As<K>(c)->Alignment(), taLeftJustify); }},
         {"AllowGrayed", "AllowGrayed = True", [](TComponent* c, TComponent*) { EXPECT_TRUE(As<K>(c)->AllowGrayed()); }},
         {"AlwaysShowBorder", "AlwaysShowBorder = True",
          [](TComponent* c, TComponent*) { EXPECT_TRUE(As<K>(c)->AlwaysShowBorder()); }},
         {"Caption", "Caption = " + FormString(QStringLiteral("Проверено")),
          [](TComponent* c, TComponent*) { EXPECT_EQ(As<K>(c)->Caption(), QStringLiteral("Проверено")); }},
         {"Flat", "Flat = True", [](TComponent* c, TComponent*) { EXPECT_TRUE(As<K>(c)->Flat()); }},
         {"ReadOnly", "ReadOnly = True", [](TComponent* c, TComponent*) { EXPECT_TRUE(As<K>(c)->ReadOnly()); }},
         {"TabStop", "TabStop = False", [](TComponent* c, TComponent*) { EXPECT_FALSE(As<K>(c)->TabStop()); }},
         // A box starts with its parent's colour: a colour of its own turns that off.
         {"ParentColor", "ParentColor = False", [](TComponent* c, TComponent*) { EXPECT_FALSE(As<K>(c)->ParentColor()); }},
         {"ValueChecked", "ValueChecked = " + FormString(QStringLiteral("Да")),
          [](TComponent* c, TComponent*) { EXPECT_EQ(As<K>(c)->ValueChecked(), QStringLiteral("Да")); }},
         {"ValueUnchecked", "ValueUnchecked = " + FormString(QStringLiteral("Нет")),
          [](TComponent* c, TComponent*) { EXPECT_EQ(As<K>(c)->ValueUnchecked(), QStringLiteral("Нет")); }}});
    // The unbound form follows its parent's colour, so the box's own ParentColor = False is
    // removed from it. Otherwise the two settings would clash.
    all.push_back({&K::StaticClassInfo(),
                   {box, WithoutSettings(unbound(box, {{"State", "State = cbGrayed", [](TComponent* c, TComponent*) {
                                                             EXPECT_EQ(As<K>(c)->State(), cbGrayed);
                                                         }}}),
                                         {"ParentColor"})}});

    using I = TDBImageEh;
    // The image edit also takes the control label settings, so its label's settings are written
    // and read back with it.
    const TFormSettings image = WithSettings(
        WithSettings(WithSettings(ControlSettings(), ControlLabelSettings()), BindingSettings<I>("Photo")),
        {{"AutoDisplay", "AutoDisplay = False", [](TComponent* c, TComponent*) { EXPECT_FALSE(As<I>(c)->AutoDisplay()); }},
         {"Caption", "Caption = 'Logo'",
          [](TComponent* c, TComponent*) { EXPECT_EQ(As<I>(c)->Caption(), QStringLiteral("Logo")); }},
         {"BorderStyle", "BorderStyle = bsNone",
          [](TComponent* c, TComponent*) { EXPECT_EQ(As<I>(c)->BorderStyle(), bsNone); }},
         {"EditButton", "EditButton.Style = ebsEllipsisEh",
          [](TComponent* c, TComponent*) { EXPECT_EQ(As<I>(c)->EditButton()->Style(), ebsEllipsisEh); }},
         {"PicturePlacement", "PicturePlacement = ipStretchEh",
          [](TComponent* c, TComponent*) { EXPECT_EQ(As<I>(c)->PicturePlacement(), ipStretchEh); }},
         {"ReadOnly", "ReadOnly = True", [](TComponent* c, TComponent*) { EXPECT_TRUE(As<I>(c)->ReadOnly()); }},
         {"SelectionDrawStyle", "SelectionDrawStyle = sdsFramedEh",
          [](TComponent* c, TComponent*) { EXPECT_EQ(As<I>(c)->SelectionDrawStyle(), sdsFramedEh); }},
         EventSetting("OnButtonClick", &I::OnButtonClick, "FieldButtonClick", &F::FieldButtonClick),
         EventSetting("OnButtonDown", &I::OnButtonDown, "FieldButtonDown", &F::FieldButtonDown)});
    all.push_back({&I::StaticClassInfo(),
                   {image, unbound(image, {{"Picture", PictureLines(), [](TComponent* c, TComponent*) {
                                                EXPECT_EQ(As<I>(c)->Picture()->Width(), 5);
                                                EXPECT_EQ(As<I>(c)->Picture()->Height(), 3);
                                            }}})}});

    // The rich edit publishes no settings of its own: a form holds its control's settings and
    // its document.
    using R = TDBRichEditEh;
    // The first form holds only the control settings. The second adds a caption and a document
    // holding the same text, 'Примечание'.
    all.push_back({&R::StaticClassInfo(),
                   {ControlSettings(),
                    WithSettings(FollowingParentColor(ControlSettings()), {{"Caption", "Caption = " + FormString(QStringLiteral("Примечание")), nullptr},
                                                     {"RtfText", RtfLines(QStringLiteral("Примечание")),
                                                      [](TComponent* c, TComponent*) {
                                                          EXPECT_EQ(As<R>(c)->Text(), QStringLiteral("Примечание"));
                                                      }}})}});
    return all;
}

// Each published edit of the family read from form texts that give every setting it writes a
// value of its own: each value comes back, and the edit is written out again as it was read.
TEST(EditStreaming, EverySettingOfEveryEditComesBackFromItsForm)
{
    // The memory table, data source, image list and popup menu are registered along with the
    // edits, because the forms' common head and settings refer to them.
    RegisterClasses<TEditSettingsForm, TDBEditEh, TDBDateTimeEditEh, TDBComboBoxEh, TDBNumberEditEh, TDBCheckBoxEh,
                    TDBImageEh, TDBRichEditEh, TMemTableEh, TDataSource, TImageList, TPopupMenu>();
    for (const EditClassForms& c : FamilyForms()) {
        SCOPED_TRACE(c.Class->Name.toStdString());
        // Given the class and all its forms together, it checks coverage across the whole set,
        // since no single form holds every setting.
        ExpectEveryStoredPropertySet(*c.Class, c.Forms);
        for (size_t i = 0; i < c.Forms.size(); ++i) {
            SCOPED_TRACE(i);
            // Each set of settings gets a form of its own, so settings from one set cannot leak
            // into the next.
            auto form = CreateUnique<TEditSettingsForm>(nullptr);
            ExpectSettingsComeBack(form.get(), EditSettingsFormHead(), *c.Class, c.Forms[i]);
        }
    }
}

// A form written by hand gives a control's label its location but no place of its own: the
// label is placed by that location once the form is read, as it would be when set in code.
TEST(EditStreaming, ALabelIsPlacedByTheLocationReadWithItsControl)
{
    RegisterClasses<TForm, TDBEditEh, TDBImageEh>();
    for (const char* cls : {"TDBEditEh", "TDBImageEh"}) {
        SCOPED_TRACE(cls);
        // The same hand-written text is used for both classes, with %1 replaced by the class name.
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
        // The label is found among the components the control owns. The first one of the label
        // class is taken.
        for (int i = 0; i < control->ComponentCount() && !label; ++i)
            label = dynamic_cast<TControlLabelEh*>(control->Components(i));
        ASSERT_NE(label, nullptr);
        // A label of zero width would let the Left check pass for the wrong reason, so a real
        // width is required first.
        ASSERT_GT(label->Width(), 0);
        // The label sits left of the control with the 5-pixel spacing between them. For a label 60
        // wide its Left is 100 - 60 - 5 = 35.
        EXPECT_EQ(label->Left(), control->Left() - label->Width() - 5);
        // The label is centred vertically on the control with integer division. For a label 13
        // high its Top is 50 + (21 - 13) / 2 = 54.
        EXPECT_EQ(label->Top(), control->Top() + (control->Height() - label->Height()) / 2);
    }
}

}  // namespace
