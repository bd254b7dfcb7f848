// The edits of the family read from a form text that gives every setting their class publishes
// a value of its own: the form is read, each value is checked on the control, and the control is
// written out again exactly as it was read. A suite lists its classes' settings in tables; the
// check that a table leaves no stored property out runs over the class's published properties.
//
// One source file of each test executable that includes this expands EDIT_FORM_SETTINGS_PUBLISHED
// once (the form's handlers, which the events of the text name).
#pragma once

#include "components/editors/DBCtrlsEh.h"
#include "components/foundation/core/DynVarsEh.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Persistent.h"
#include "platform/vcl/Forms.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

// The form the controls are read into: a handler of its own for each event of the family, so
// that each event is seen to be bound to the handler its line names.
class TEditSettingsForm : public TForm {
    DOV_PERSISTENT(TEditSettingsForm, TForm)
public:
    explicit TEditSettingsForm(TComponent* AOwner) : TForm(AOwner) {}
    void FieldClick(TObject*) {}
    void FieldDblClick(TObject*) {}
    void FieldResize(TObject*) {}
    void FieldEnter(TObject*) {}
    void FieldExit(TObject*) {}
    void FieldChange(TObject*) {}
    void FieldSelectionChange(TObject*) {}
    void FieldDropDown(TObject*) {}
    void FieldMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
    void FieldMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
    void FieldMouseMove(TObject*, TShiftState, int, int) {}
    void FieldKeyDown(TObject*, Word&, TShiftState) {}
    void FieldKeyUp(TObject*, Word&, TShiftState) {}
    void FieldKeyPress(TObject*, QChar&) {}
    void FieldButtonClick(TObject*, bool&) {}
    void FieldButtonDown(TObject*, bool, bool&, bool&) {}
    void FieldCheckDrawRequiredState(TObject*, bool&) {}
    void FieldUpdateData(TObject*, bool&) {}
    void FieldCloseUp(TObject*, bool) {}
    void FieldCloseDropDownForm(TControl*, TEditButtonEh*, bool, TCustomForm*, TDynVarsEh*) {}
    void FieldOpenDropDownForm(TControl*, TEditButtonEh*, TCustomForm*&, TDynVarsEh*) {}
    void FieldGetFieldData(TObject*, Variant&, bool&) {}
    void FieldGetImageIndex(TObject*, int&) {}
    void FieldGetItemImageIndex(TObject*, int, int&) {}
    void FieldNotInList(TObject*, QString, bool&) {}
};

#define EDIT_FORM_SETTINGS_PUBLISHED                                                   \
    DOV_PUBLISHED(TEditSettingsForm)                                                   \
    {                                                                                  \
        using F = TEditSettingsForm;                                                   \
        P.Method("FieldClick", &F::FieldClick);                                        \
        P.Method("FieldDblClick", &F::FieldDblClick);                                  \
        P.Method("FieldResize", &F::FieldResize);                                      \
        P.Method("FieldEnter", &F::FieldEnter);                                        \
        P.Method("FieldExit", &F::FieldExit);                                          \
        P.Method("FieldChange", &F::FieldChange);                                      \
        P.Method("FieldSelectionChange", &F::FieldSelectionChange);                    \
        P.Method("FieldDropDown", &F::FieldDropDown);                                  \
        P.Method("FieldMouseDown", &F::FieldMouseDown);                                \
        P.Method("FieldMouseUp", &F::FieldMouseUp);                                    \
        P.Method("FieldMouseMove", &F::FieldMouseMove);                                \
        P.Method("FieldKeyDown", &F::FieldKeyDown);                                    \
        P.Method("FieldKeyUp", &F::FieldKeyUp);                                        \
        P.Method("FieldKeyPress", &F::FieldKeyPress);                                  \
        P.Method("FieldButtonClick", &F::FieldButtonClick);                            \
        P.Method("FieldButtonDown", &F::FieldButtonDown);                              \
        P.Method("FieldCheckDrawRequiredState", &F::FieldCheckDrawRequiredState);      \
        P.Method("FieldUpdateData", &F::FieldUpdateData);                              \
        P.Method("FieldCloseUp", &F::FieldCloseUp);                                    \
        P.Method("FieldCloseDropDownForm", &F::FieldCloseDropDownForm);                \
        P.Method("FieldOpenDropDownForm", &F::FieldOpenDropDownForm);                  \
        P.Method("FieldGetFieldData", &F::FieldGetFieldData);                          \
        P.Method("FieldGetImageIndex", &F::FieldGetImageIndex);                        \
        P.Method("FieldGetItemImageIndex", &F::FieldGetItemImageIndex);                \
        P.Method("FieldNotInList", &F::FieldNotInList);                                \
    }

namespace testsupport {

// One setting in a control's block of a form text: the published property it gives (or the
// name of a property the control writes itself), its lines as the writer writes them, without
// the block's indentation (nested lines keep theirs), and the check of the value read.
struct TFormSetting {
    QString Property;
    QString Lines;
    std::function<void(TComponent* Control, TComponent* Form)> Check;
};
using TFormSettings = std::vector<TFormSetting>;

// A short text as a form text writes it: printable ASCII characters quoted (a quote doubled),
// every other character as its code after "#".
inline QString FormString(const QString& Text)
{
    QString out;
    bool quoted = false;
    for (QChar c : Text) {
        const bool plain = c.unicode() >= 32 && c.unicode() < 127;
        if (plain != quoted) {
            out += u'\'';
            quoted = plain;
        }
        out += plain ? (c == u'\'' ? QStringLiteral("''") : QString(c)) : u'#' + QString::number(c.unicode());
    }
    return quoted ? out + u'\'' : (out.isEmpty() ? QStringLiteral("''") : out);
}

// The settings of Base, each replaced by the one of Own for the same property, then Own's others.
inline TFormSettings WithSettings(TFormSettings Base, const TFormSettings& Own)
{
    for (const TFormSetting& s : Own) {
        auto same = std::find_if(Base.begin(), Base.end(), [&](const TFormSetting& b) {
            return b.Property.compare(s.Property, Qt::CaseInsensitive) == 0;
        });
        if (same != Base.end())
            *same = s;
        else
            Base.push_back(s);
    }
    return Base;
}

inline TFormSettings WithoutSettings(TFormSettings Base, const QStringList& Properties)
{
    std::erase_if(Base, [&](const TFormSetting& s) { return Properties.contains(s.Property, Qt::CaseInsensitive); });
    return Base;
}

// An event of the control bound to the form's handler of that name.
template <class C, class D, class F, class M>
TFormSetting EventSetting(const char* Property, D C::*Event, const char* Handler, M F::*Method)
{
    return {QString::fromLatin1(Property), QStringLiteral("%1 = %2").arg(QLatin1String(Property), QLatin1String(Handler)),
            [Event, Method, Property](TComponent* c, TComponent* f) {
                EXPECT_TRUE(dynamic_cast<C*>(c)->*Event == D(dynamic_cast<F*>(f), Method)) << Property;
            }};
}

// The control's block as the writer writes it: the settings in the order of the class's
// properties, those it writes itself last in the table's order.
inline QString ControlBlock(const TClassInfo& Class, const QString& Name, const TFormSettings& Settings)
{
    const std::vector<const TPropInfo*>& props = Class.Properties();
    const auto rank = [&](const TFormSetting& s) {
        for (size_t i = 0; i < props.size(); ++i)
            if (props[i]->Name.compare(s.Property, Qt::CaseInsensitive) == 0)
                return i;
        return props.size();
    };
    TFormSettings ordered = Settings;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const TFormSetting& a, const TFormSetting& b) { return rank(a) < rank(b); });
    QString block = QStringLiteral("  object %1: %2\n").arg(Name, Class.Name);
    for (const TFormSetting& s : ordered)
        for (const QString& line : s.Lines.split(u'\n'))
            block += QStringLiteral("    ") + line + u'\n';
    return block + QStringLiteral("  end\n");
}

// The block of the root's component Name in a written form text.
inline QString BlockOf(const QString& FormText, const QString& Name)
{
    const int start = int(FormText.indexOf(QStringLiteral("\n  object %1: ").arg(Name)));
    if (start < 0)
        return QString();
    const QString end = QStringLiteral("\n  end\n");
    const int stop = int(FormText.indexOf(end, start + 1));
    return stop < 0 ? QString() : FormText.mid(start + 1, stop + end.size() - start - 1);
}

// Reads Head (the root's line and the components the control refers to), the control's block
// and the root's end into Form; checks every setting on the control named "Field" and that it
// is written out again as it was read.
inline void ExpectSettingsComeBack(TComponent* Form, const QString& Head, const TClassInfo& Class,
                                   const TFormSettings& Settings)
{
    const QString block = ControlBlock(Class, QStringLiteral("Field"), Settings);
    const QString text = Head + block + QStringLiteral("end\n");
    ASSERT_NO_THROW(ReadComponentRes(text.toUtf8(), Form)) << text.toStdString();
    TComponent* control = Form->FindComponent(QStringLiteral("Field"));
    ASSERT_NE(control, nullptr) << text.toStdString();
    ASSERT_EQ(&control->ClassInfo(), &Class);
    for (const TFormSetting& s : Settings) {
        SCOPED_TRACE(s.Property.toStdString());
        if (s.Check)
            s.Check(control, Form);
    }
    EXPECT_EQ(BlockOf(ComponentToText(Form), QStringLiteral("Field")).toStdString(), block.toStdString());
}

// Every property the class writes to a form is given a value by one of the forms' settings.
inline void ExpectEveryStoredPropertySet(const TClassInfo& Class, const std::vector<TFormSettings>& Forms)
{
    QStringList missing;
    for (const TPropInfo* p : Class.Properties()) {
        if (!p->StoredFlag)
            continue;
        const bool given = std::any_of(Forms.begin(), Forms.end(), [&](const TFormSettings& f) {
            return std::any_of(f.begin(), f.end(), [&](const TFormSetting& s) {
                return s.Property.compare(p->Name, Qt::CaseInsensitive) == 0;
            });
        });
        if (!given)
            missing << p->Name;
    }
    EXPECT_TRUE(missing.isEmpty()) << Class.Name.toStdString() << " leaves out " << missing.join(u", ").toStdString();
}

// The components a control's settings refer to, after the root's line: a dataset and its
// source, an image list and a popup menu.
inline QString EditSettingsFormHead(const QString& RootClass = QStringLiteral("TEditSettingsForm"))
{
    return QStringLiteral("object SettingsForm: %1\n"
                          "  object Docs: TMemTableEh\n"
                          "  end\n"
                          "  object DocsSource: TDataSource\n"
                          "    DataSet = Docs\n"
                          "  end\n"
                          "  object Icons: TImageList\n"
                          "  end\n"
                          "  object Menu: TPopupMenu\n"
                          "  end\n")
        .arg(RootClass);
}

// What every control publishes: its place, look, state and the events of the mouse, keys and focus.
inline TFormSettings ControlSettings()
{
    using F = TEditSettingsForm;
    const auto ctl = [](TComponent* c) { return dynamic_cast<TControl*>(c); };
    const auto win = [](TComponent* c) { return dynamic_cast<TWinControl*>(c); };
    return {
        {"Tag", "Tag = 7", [](TComponent* c, TComponent*) { EXPECT_EQ(c->Tag(), 7); }},
        {"Left", "Left = 24", [ctl](TComponent* c, TComponent*) { EXPECT_EQ(ctl(c)->Left(), 24); }},
        {"Top", "Top = 32", [ctl](TComponent* c, TComponent*) { EXPECT_EQ(ctl(c)->Top(), 32); }},
        {"Width", "Width = 210", [ctl](TComponent* c, TComponent*) { EXPECT_EQ(ctl(c)->Width(), 210); }},
        {"Height", "Height = 23", [ctl](TComponent* c, TComponent*) { EXPECT_EQ(ctl(c)->Height(), 23); }},
        {"Align", "Align = alCustom", [ctl](TComponent* c, TComponent*) { EXPECT_EQ(ctl(c)->Align(), alCustom); }},
        {"Anchors", "Anchors = [akLeft, akTop, akRight]",
         [ctl](TComponent* c, TComponent*) { EXPECT_EQ(ctl(c)->Anchors(), (TAnchors{akLeft, akTop, akRight})); }},
        {"BiDiMode", "BiDiMode = bdRightToLeftNoAlign",
         [ctl](TComponent* c, TComponent*) { EXPECT_EQ(ctl(c)->BiDiMode(), bdRightToLeftNoAlign); }},
        {"Constraints", "Constraints.MaxWidth = 400\nConstraints.MinHeight = 10",
         [ctl](TComponent* c, TComponent*) {
             EXPECT_EQ(ctl(c)->Constraints()->MaxWidth(), 400);
             EXPECT_EQ(ctl(c)->Constraints()->MinHeight(), 10);
         }},
        {"Color", "Color = 14811135", [ctl](TComponent* c, TComponent*) {
             EXPECT_EQ(ctl(c)->Color(), TColor(14811135));   // a pale yellow
             EXPECT_FALSE(ctl(c)->ParentColor());
         }},
        {"Cursor", "Cursor = -21", [ctl](TComponent* c, TComponent*) { EXPECT_EQ(ctl(c)->Cursor(), crHandPoint); }},
        {"Enabled", "Enabled = False", [ctl](TComponent* c, TComponent*) { EXPECT_FALSE(ctl(c)->Enabled()); }},
        {"Font", "Font.Color = 8388608\nFont.Height = -13\nFont.Name = 'DejaVu Sans'\nFont.Style = [fsBold]",
         [ctl](TComponent* c, TComponent*) {
             TFont* f = ctl(c)->Font();
             EXPECT_EQ(f->GetColor(), clNavy);
             EXPECT_EQ(f->GetHeight(), -13);
             EXPECT_EQ(f->GetName(), QStringLiteral("DejaVu Sans"));
             EXPECT_EQ(f->GetStyle(), TFontStyles{fsBold});
         }},
        {"Hint", "Hint = " + FormString(QStringLiteral("Сумма НДС по счёту")),
         [ctl](TComponent* c, TComponent*) { EXPECT_EQ(ctl(c)->Hint, QStringLiteral("Сумма НДС по счёту")); }},
        {"PopupMenu", "PopupMenu = Menu",
         [ctl](TComponent* c, TComponent* f) { EXPECT_EQ(ctl(c)->PopupMenu(), f->FindComponent(QStringLiteral("Menu"))); }},
        {"ParentFont", "ParentFont = False", [ctl](TComponent* c, TComponent*) { EXPECT_FALSE(ctl(c)->ParentFont()); }},
        {"ParentShowHint", "ParentShowHint = False",
         [ctl](TComponent* c, TComponent*) { EXPECT_FALSE(ctl(c)->ParentShowHint()); }},
        {"ShowHint", "ShowHint = True", [ctl](TComponent* c, TComponent*) { EXPECT_TRUE(ctl(c)->ShowHint()); }},
        {"Visible", "Visible = False", [ctl](TComponent* c, TComponent*) { EXPECT_FALSE(ctl(c)->Visible()); }},
        EventSetting("OnClick", &TControl::OnClick, "FieldClick", &F::FieldClick),
        EventSetting("OnDblClick", &TControl::OnDblClick, "FieldDblClick", &F::FieldDblClick),
        EventSetting("OnResize", &TControl::OnResize, "FieldResize", &F::FieldResize),
        EventSetting("OnMouseDown", &TControl::OnMouseDown, "FieldMouseDown", &F::FieldMouseDown),
        EventSetting("OnMouseUp", &TControl::OnMouseUp, "FieldMouseUp", &F::FieldMouseUp),
        EventSetting("OnMouseMove", &TControl::OnMouseMove, "FieldMouseMove", &F::FieldMouseMove),
        {"TabOrder", "TabOrder = 0", [win](TComponent* c, TComponent*) { EXPECT_EQ(win(c)->TabOrder(), 0); }},
        {"TabStop", "TabStop = False", [win](TComponent* c, TComponent*) { EXPECT_FALSE(win(c)->TabStop()); }},
        EventSetting("OnEnter", &TWinControl::OnEnter, "FieldEnter", &F::FieldEnter),
        EventSetting("OnExit", &TWinControl::OnExit, "FieldExit", &F::FieldExit),
        EventSetting("OnKeyDown", &TWinControl::OnKeyDown, "FieldKeyDown", &F::FieldKeyDown),
        EventSetting("OnKeyPress", &TWinControl::OnKeyPress, "FieldKeyPress", &F::FieldKeyPress),
        EventSetting("OnKeyUp", &TWinControl::OnKeyUp, "FieldKeyUp", &F::FieldKeyUp),
    };
}

// The control's settings with its parent's colour instead of one of its own (a colour of its
// own is written only while it does not follow its parent).
inline TFormSettings FollowingParentColor(const TFormSettings& Base)
{
    return WithSettings(WithoutSettings(Base, {QStringLiteral("Color")}),
                        {{"ParentColor", "ParentColor = True", [](TComponent* c, TComponent*) {
                              EXPECT_TRUE(dynamic_cast<TControl*>(c)->ParentColor());
                          }}});
}

// The label the family's controls carry, written inline with the control, and its place.
inline TFormSettings ControlLabelSettings()
{
    return {
        // Placed by its location after the form is read, above the control's right end.
        {"ControlLabel",
         "ControlLabel.Left = 198\nControlLabel.Top = 27\nControlLabel.Width = 38\nControlLabel.Height = 13\n"
         "ControlLabel.BiDiMode = bdRightToLeftNoAlign\nControlLabel.Caption = " +
             FormString(QStringLiteral("Сумма")) +
             "\nControlLabel.Font.Height = -11\nControlLabel.Font.Name = 'Tahoma'\nControlLabel.Visible = True",
         [](TComponent* c, TComponent*) {
             TControlLabelEh* label = nullptr;
             for (int i = 0; i < c->ComponentCount() && !label; ++i)
                 label = dynamic_cast<TControlLabelEh*>(c->Components(i));
             ASSERT_NE(label, nullptr);
             EXPECT_EQ(label->Caption(), QStringLiteral("Сумма"));
             EXPECT_TRUE(label->Visible());
             EXPECT_EQ(label->Left() + label->Width(), 24 + 210 + 2);
             EXPECT_EQ(label->Top() + label->Height() + 5, 32 + 13);
         }},
        {"ControlLabelLocation",
         "ControlLabelLocation.LabelSpacingBound = sbFarBoundEh\nControlLabelLocation.Spacing = 5\n"
         "ControlLabelLocation.Offset = 2\nControlLabelLocation.Position = lpAboveRightEh",
         [](TComponent* c, TComponent*) {
             TControlLabelLocationEh* l = nullptr;
             if (auto* e = dynamic_cast<TCustomDBEditEh*>(c))
                 l = e->ControlLabelLocation();
             else if (auto* i = dynamic_cast<TCustomDBImageEh*>(c))
                 l = i->ControlLabelLocation();
             else if (auto* r = dynamic_cast<TCustomDBRichEditEh*>(c))
                 l = r->ControlLabelLocation();
             ASSERT_NE(l, nullptr);
             EXPECT_EQ(l->LabelSpacingBound(), sbFarBoundEh);
             EXPECT_EQ(l->Spacing(), 5);
             EXPECT_EQ(l->Offset(), 2);
             EXPECT_EQ(l->Position(), lpAboveRightEh);
         }},
    };
}

// A data-aware control's binding to the field Field of DocsSource, and one named value of its own.
template <class C>
TFormSettings BindingSettings(const QString& Field)
{
    return {
        {"DataField", QStringLiteral("DataField = '%1'").arg(Field),
         [Field](TComponent* c, TComponent*) { EXPECT_EQ(dynamic_cast<C*>(c)->DataField(), Field); }},
        {"DataSource", "DataSource = DocsSource",
         [](TComponent* c, TComponent* f) {
             EXPECT_EQ(dynamic_cast<C*>(c)->DataSource(), f->FindComponent(QStringLiteral("DocsSource")));
         }},
        {"DynProps", "DynProps = <\n  item\n    Name = 'Filial'\n  end>",
         [](TComponent* c, TComponent*) {
             EXPECT_EQ(dynamic_cast<C*>(c)->DynProps()->Count(), 1);
             EXPECT_TRUE(dynamic_cast<C*>(c)->DynProps()->VarExists(QStringLiteral("Filial")));
         }},
    };
}

// What every edit based on the family's edit publishes besides the control's settings.
inline TFormSettings DBEditCommonSettings()
{
    using F = TEditSettingsForm;
    using E = TCustomDBEditEh;
    const auto ed = [](TComponent* c) { return dynamic_cast<E*>(c); };
    TFormSettings s = {
        {"Alignment", "Alignment = taRightJustify",
         [ed](TComponent* c, TComponent*) { EXPECT_EQ(ed(c)->Alignment(), taRightJustify); }},
        {"AlwaysShowBorder", "AlwaysShowBorder = True",
         [ed](TComponent* c, TComponent*) { EXPECT_TRUE(ed(c)->AlwaysShowBorder()); }},
        {"AutoSelect", "AutoSelect = False", [ed](TComponent* c, TComponent*) { EXPECT_FALSE(ed(c)->AutoSelect); }},
        {"AutoSize", "AutoSize = False", [ed](TComponent* c, TComponent*) { EXPECT_FALSE(ed(c)->AutoSize()); }},
        {"EditButtons", "EditButtons = <\n  item\n    Style = ebsEllipsisEh\n  end>",
         [ed](TComponent* c, TComponent*) {
             ASSERT_EQ(ed(c)->EditButtons()->Count(), 1);
             EXPECT_EQ(ed(c)->EditButtons()->Items(0)->Style(), ebsEllipsisEh);
             EXPECT_TRUE(ed(c)->EditButtons()->Items(0)->GetVisible());
         }},
        {"EmptyDataInfo", "EmptyDataInfo.Text = " + FormString(QStringLiteral("Сумма не задана")),
         [ed](TComponent* c, TComponent*) {
             EXPECT_EQ(ed(c)->EmptyDataInfo()->Text(), QStringLiteral("Сумма не задана"));
         }},
        {"Flat", "Flat = True", [ed](TComponent* c, TComponent*) { EXPECT_TRUE(ed(c)->Flat()); }},
        {"HighlightRequired", "HighlightRequired = True",
         [ed](TComponent* c, TComponent*) { EXPECT_TRUE(ed(c)->HighlightRequired()); }},
        {"Images", "Images = Icons",
         [ed](TComponent* c, TComponent* f) { EXPECT_EQ(ed(c)->Images(), f->FindComponent(QStringLiteral("Icons"))); }},
        {"MRUList", "MRUList.Active = True\nMRUList.Limit = 20",
         [ed](TComponent* c, TComponent*) {
             EXPECT_TRUE(ed(c)->MRUList()->Active());
             EXPECT_EQ(ed(c)->MRUList()->Limit(), 20);
         }},
        {"ReadOnly", "ReadOnly = True", [ed](TComponent* c, TComponent*) { EXPECT_TRUE(ed(c)->ReadOnly()); }},
        {"Tooltips", "Tooltips = True", [ed](TComponent* c, TComponent*) { EXPECT_TRUE(ed(c)->Tooltips()); }},
        {"WantTabs", "WantTabs = True", [ed](TComponent* c, TComponent*) { EXPECT_TRUE(ed(c)->WantTabs()); }},
        {"WantReturns", "WantReturns = True", [ed](TComponent* c, TComponent*) { EXPECT_TRUE(ed(c)->WantReturns()); }},
        EventSetting("OnCheckDrawRequiredState", &E::OnCheckDrawRequiredState, "FieldCheckDrawRequiredState",
                     &F::FieldCheckDrawRequiredState),
        EventSetting("OnCloseDropDownForm", &E::OnCloseDropDownForm, "FieldCloseDropDownForm",
                     &F::FieldCloseDropDownForm),
        EventSetting("OnGetFieldData", &E::OnGetFieldData, "FieldGetFieldData", &F::FieldGetFieldData),
        {"OnGetImageIndex", "OnGetImageIndex = FieldGetImageIndex",
         [ed](TComponent* c, TComponent* f) {
             EXPECT_TRUE(ed(c)->OnGetImageIndex() ==
                         TGetImageIndexEventEh(dynamic_cast<F*>(f), &F::FieldGetImageIndex));
         }},
        EventSetting("OnOpenDropDownForm", &E::OnOpenDropDownForm, "FieldOpenDropDownForm", &F::FieldOpenDropDownForm),
        EventSetting("OnUpdateData", &E::OnUpdateData, "FieldUpdateData", &F::FieldUpdateData),
    };
    return WithSettings(WithSettings(WithSettings(ControlSettings(), ControlLabelSettings()), BindingSettings<E>("Sum")),
                        s);
}

// The main edit button and its events, which the family's descendants publish.
inline TFormSettings EditButtonSettings()
{
    using F = TEditSettingsForm;
    using E = TCustomDBEditEh;
    return {
        {"EditButton", "EditButton.Style = ebsUpDownEh",
         [](TComponent* c, TComponent*) { EXPECT_EQ(dynamic_cast<E*>(c)->EditButton()->Style(), ebsUpDownEh); }},
        EventSetting("OnButtonClick", &E::OnButtonClick, "FieldButtonClick", &F::FieldButtonClick),
        EventSetting("OnButtonDown", &E::OnButtonDown, "FieldButtonDown", &F::FieldButtonDown),
    };
}

}  // namespace testsupport
