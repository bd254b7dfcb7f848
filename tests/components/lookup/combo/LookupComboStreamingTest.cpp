// The lookup combo box read from a form: every setting it publishes, those all edits of the
// family share (binding, label, buttons, read-only state, empty-data text) and its own list and
// drop-down box settings, comes back from the form text, and the box is written out again as it
// was read.
#include "components/lookup/DBLookupEh.h"
#include "components/lookup/DBLookupGridsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/PopupMenus.h"
#include "support/AppEnvironment.h"
#include "support/EditFormSettings.h"

#include <gtest/gtest.h>

using namespace testsupport;

EDIT_FORM_SETTINGS_PUBLISHED

// The handlers of the events only the lookup combo box has.
class TLookupSettingsForm : public TEditSettingsForm {
    // Pairs the form class with its base, giving the class info that DOV_PUBLISHED below fills and
    // that the form reader needs once RegisterClasses in the test has named this class.
    DOV_PERSISTENT(TLookupSettingsForm, TEditSettingsForm)
public:
    explicit TLookupSettingsForm(TComponent* AOwner) : TEditSettingsForm(AOwner) {}
    // Empty bodies are enough here: EventSetting in LookupComboSettings pairs each event with one
    // of these methods by its name and member address, so only their signatures have to match the
    // events.
    void FieldKeyValueChanged(TObject*) {}
    void FieldApplyTextFilter(TObject*, TDataSet*, const QString&, TLSAutoFilterTypeEh, const QString&) {}
    void FieldCheckButton(TObject*, int, TColumnEh*, bool&) {}
    void FieldDrawColumnCell(TObject*, const TRect&, int, TColumnEh*, TGridDrawState) {}
    void FieldGetCellParams(TObject*, TColumnEh*, TFont*, TColor&, TGridDrawState) {}
    void FieldSortMarkingChanged(TObject*) {}
    void FieldTitleBtnClick(TObject*, int, TColumnEh*) {}
};

// Publishes each handler under the name the form text uses, so that a line such as
// OnKeyValueChanged = FieldKeyValueChanged can be resolved to the member of the form being read.
DOV_PUBLISHED(TLookupSettingsForm)
{
    using F = TLookupSettingsForm;
    // Each string must equal the name later passed to EventSetting; FieldCloseUp, FieldDropDown
    // and FieldNotInList are not declared here and are taken from the base form.
    P.Method("FieldKeyValueChanged", &F::FieldKeyValueChanged);
    P.Method("FieldApplyTextFilter", &F::FieldApplyTextFilter);
    P.Method("FieldCheckButton", &F::FieldCheckButton);
    P.Method("FieldDrawColumnCell", &F::FieldDrawColumnCell);
    P.Method("FieldGetCellParams", &F::FieldGetCellParams);
    P.Method("FieldSortMarkingChanged", &F::FieldSortMarkingChanged);
    P.Method("FieldTitleBtnClick", &F::FieldTitleBtnClick);
}

namespace {

using L = TDBLookupComboboxEh;

// Returns null when the component is not a lookup combo box; the check lambdas call through it
// directly, so they rely on the settings having been read into one.
L* Combo(TComponent* c)
{
    return dynamic_cast<L*>(c);
}

TComponent* Named(TComponent* Form, const char* Name)
{
    // FindComponent looks up a component the form owns by name, so a reference read from the form
    // text can be compared with the very data source object that LookupFormHead declares.
    return Form->FindComponent(QString::fromLatin1(Name));
}

// The drop-down box: every setting of its own and of the column drop-down box it is made of.
TFormSettings DropDownBoxSettings()
{
    // The column drop-down box's settings first, then the box's own.
    const QString lines = QStringLiteral("DropDownBox.AutoFitColWidths = False\n"
                                         "DropDownBox.ListFieldNames = 'NamePredprShort'\n"
                                         "DropDownBox.ListSource = OwnFirmsSource\n"
                                         "DropDownBox.ListSourceAutoFilter = True\n"
                                         "DropDownBox.ListSourceAutoFilterType = lsftContainsEh\n"
                                         "DropDownBox.UseMultiTitle = True\n"
                                         "DropDownBox.Columns = <\n"
                                         "  item\n"
                                         "    FieldName = 'NamePredprShort'\n"
                                         "  end\n"
                                         "  item\n"
                                         "    FieldName = 'INN'\n"
                                         "  end>\n"
                                         "DropDownBox.ColumnDefValues.AutoDropDown = True\n"
                                         "DropDownBox.Options = [dlgColLinesEh, dlgRowLinesEh]\n"
                                         "DropDownBox.SortLocal = True\n"
                                         "DropDownBox.Align = daRight\n"
                                         "DropDownBox.AutoDrop = True\n"
                                         "DropDownBox.Rows = 12\n"
                                         "DropDownBox.ShowTitles = True\n"
                                         "DropDownBox.Sizable = True\n"
                                         "DropDownBox.SpecRow.CellsText = ") +
                          FormString(QStringLiteral("Все;-")) +
                          QStringLiteral("\n"
                                         "DropDownBox.SpecRow.ShortCut = 16430\n"
                                         "DropDownBox.SpecRow.ShowIfNotInKeyList = False\n"
                                         "DropDownBox.SpecRow.Value = 0\n"
                                         "DropDownBox.SpecRow.Visible = True\n"
                                         "DropDownBox.Width = 300");
    // A single entry holds all the drop-down box lines, so the whole box is set and checked as one
    // setting; its lambda gets the combo box and the form it was read into.
    return {{"DropDownBox", lines,
             [](TComponent* c, TComponent* f) {
                 TLookupComboboxDropDownBoxEh* box = Combo(c)->DropDownBox();
                 EXPECT_EQ(box->Align(), daRight);
                 EXPECT_TRUE(box->AutoDrop());
                 EXPECT_EQ(box->Rows(), 12);
                 EXPECT_TRUE(box->ShowTitles());
                 EXPECT_TRUE(box->Sizable());
                 TSpecRowEh* spec = box->SpecRow();
                 EXPECT_EQ(spec->CellsText(), QStringLiteral("Все;-"));
                 // The shortcut is compared as the raw number written in the form text, not as a
                 // key combination.
                 EXPECT_EQ(spec->ShortCut(), TShortCut(16430));
                 EXPECT_FALSE(spec->ShowIfNotInKeyList());
                 EXPECT_EQ(spec->Value().AsInteger(), 0);
                 EXPECT_TRUE(spec->Visible());
                 EXPECT_EQ(box->Width(), 300);
                 EXPECT_FALSE(box->AutoFitColWidths());
                 EXPECT_EQ(box->ListFieldNames(), QStringLiteral("NamePredprShort"));
                 // The box must point at OwnFirmsSource, not at FirmsSource, which the combo box
                 // itself lists from, so the two references are read independently.
                 EXPECT_EQ(box->ListSource(), Named(f, "OwnFirmsSource"));
                 EXPECT_TRUE(box->ListSourceAutoFilter());
                 EXPECT_EQ(box->ListSourceAutoFilterType(), lsftContainsEh);
                 EXPECT_TRUE(box->UseMultiTitle());
                 // The ASSERTs end the lambda before Items(1) is read when the column collection
                 // is missing or does not hold exactly two items.
                 ASSERT_NE(box->Columns(), nullptr);
                 ASSERT_EQ(box->Columns()->Count(), 2);
                 // Items(1) is the second item in the form text, so this also checks that the
                 // column order is kept.
                 EXPECT_EQ(box->Columns()->Items(1)->FieldName(), QStringLiteral("INN"));
                 EXPECT_TRUE(box->ColumnDefValues()->AutoDropDown());
                 EXPECT_EQ(box->Options(), (TDBLookupGridEhOptions{dlgColLinesEh, dlgRowLinesEh}));
                 EXPECT_TRUE(box->SortLocal());
             }}};
}

TFormSettings LookupComboSettings()
{
    using F = TLookupSettingsForm;
    // The first string of each entry is its key; WithoutSettings in the test drops entries by
    // these keys, including KeyField, ListField and ListSource from this list.
    const TFormSettings own = {
        {"KeyField", "KeyField = 'idPredpr'",
         [](TComponent* c, TComponent*) { EXPECT_EQ(Combo(c)->KeyField(), QStringLiteral("idPredpr")); }},
        {"ListField", "ListField = 'NamePredprShort;INN'",
         [](TComponent* c, TComponent*) { EXPECT_EQ(Combo(c)->ListField(), QStringLiteral("NamePredprShort;INN")); }},
        {"ListFieldIndex", "ListFieldIndex = 1",
         [](TComponent* c, TComponent*) { EXPECT_EQ(Combo(c)->ListFieldIndex(), 1); }},
        {"ListSource", "ListSource = FirmsSource",
         [](TComponent* c, TComponent* f) { EXPECT_EQ(Combo(c)->ListSource(), Named(f, "FirmsSource")); }},
        {"Style", "Style = csDropDownEh", [](TComponent* c, TComponent*) { EXPECT_EQ(Combo(c)->Style(), csDropDownEh); }},
        {"CaseInsensitiveTextSearch", "CaseInsensitiveTextSearch = False",
         [](TComponent* c, TComponent*) { EXPECT_FALSE(Combo(c)->CaseInsensitiveTextSearch()); }},
        EventSetting("OnCloseUp", &L::OnCloseUp, "FieldCloseUp", &F::FieldCloseUp),
        EventSetting("OnDropDown", &L::OnDropDown, "FieldDropDown", &F::FieldDropDown),
        EventSetting("OnKeyValueChanged", &L::OnKeyValueChanged, "FieldKeyValueChanged", &F::FieldKeyValueChanged),
        EventSetting("OnNotInList", &L::OnNotInList, "FieldNotInList", &F::FieldNotInList),
        EventSetting("OnDropDownBoxApplyTextFilter", &L::OnDropDownBoxApplyTextFilter, "FieldApplyTextFilter",
                     &F::FieldApplyTextFilter),
        EventSetting("OnDropDownBoxCheckButton", &L::OnDropDownBoxCheckButton, "FieldCheckButton",
                     &F::FieldCheckButton),
        EventSetting("OnDropDownBoxDrawColumnCell", &L::OnDropDownBoxDrawColumnCell, "FieldDrawColumnCell",
                     &F::FieldDrawColumnCell),
        EventSetting("OnDropDownBoxGetCellParams", &L::OnDropDownBoxGetCellParams, "FieldGetCellParams",
                     &F::FieldGetCellParams),
        EventSetting("OnDropDownBoxSortMarkingChanged", &L::OnDropDownBoxSortMarkingChanged, "FieldSortMarkingChanged",
                     &F::FieldSortMarkingChanged),
        EventSetting("OnDropDownBoxTitleBtnClick", &L::OnDropDownBoxTitleBtnClick, "FieldTitleBtnClick",
                     &F::FieldTitleBtnClick),
    };
    // Layers the sets from the most general to the most specific: the settings every data edit
    // shares, then the edit buttons, then the box's own, and the drop-down box last.
    return WithSettings(WithSettings(WithSettings(DBEditCommonSettings(), EditButtonSettings()), own),
                        DropDownBoxSettings());
}

// The lists the box refers to: the counterparties and the drop-down box's own copy of them.
QString LookupFormHead()
{
    // Appended after the settings form's head so that FirmsSource and OwnFirmsSource, which the
    // settings refer to, already exist when the box is read; each source's DataSet names the table
    // declared just before it.
    return EditSettingsFormHead(QStringLiteral("TLookupSettingsForm")) +
           QStringLiteral("  object Firms: TMemTableEh\n"
                          "  end\n"
                          "  object FirmsSource: TDataSource\n"
                          "    DataSet = Firms\n"
                          "  end\n"
                          "  object OwnFirms: TMemTableEh\n"
                          "  end\n"
                          "  object OwnFirmsSource: TDataSource\n"
                          "    DataSet = OwnFirms\n"
                          "  end\n");
}

// The counterparty selector as a form gives it: each setting, its list's and its drop-down
// box's included, comes back and is written out again as it was read.
TEST(LookupComboStreaming, EverySettingComesBackFromTheForm)
{
    // Every class that an object line of the form text names must be registered before the text is
    // read.
    RegisterClasses<TLookupSettingsForm, TDBLookupComboboxEh, TMemTableEh, TDataSource, TImageList, TPopupMenu>();
    const TFormSettings bound = LookupComboSettings();
    // Without a list and a binding the box is a plain edit: its text is its own.
    const TFormSettings plain =
        WithSettings(FollowingParentColor(WithoutSettings(bound, {"DataSource", "DataField", "KeyField", "ListField", "ListSource"})),
                     {{"Caption", "Caption = " + FormString(QStringLiteral("Новый контрагент")), nullptr},
                      {"Text", "Text = " + FormString(QStringLiteral("Новый контрагент")), [](TComponent* c, TComponent*) {
                           EXPECT_EQ(Combo(c)->Text(), QStringLiteral("Новый контрагент"));
                       }}});
    // Each stored property of the box must be set by one of the two sets, so a published property
    // that neither set covers makes this check fail.
    ExpectEveryStoredPropertySet(TDBLookupComboboxEh::StaticClassInfo(), {bound, plain});
    // The drop-down box's settings are each given too.
    QStringList boxMissing;
    // front() is the sole DropDownBox entry; its Lines text is then searched for each stored
    // property of the drop-down box class, written as DropDownBox.<name>.
    const QString boxLines = DropDownBoxSettings().front().Lines;
    for (const TPropInfo* p : TLookupComboboxDropDownBoxEh::StaticClassInfo().Properties())
        if (p->StoredFlag && !boxLines.contains(QStringLiteral("DropDownBox.%1").arg(p->Name)))
            boxMissing << p->Name;
    // On failure the message lists every stored drop-down box property that no line sets.
    EXPECT_TRUE(boxMissing.isEmpty()) << boxMissing.join(u", ").toStdString();

    // Each set is read into a fresh form of its own, so the bound and the plain settings never
    // share objects or values left over from the previous read.
    for (const TFormSettings& settings : {bound, plain}) {
        auto form = CreateUnique<TLookupSettingsForm>(nullptr);
        // Reads the head and the settings into the form, runs each setting's check, and compares
        // the box as written out again with what was read.
        ExpectSettingsComeBack(form.get(), LookupFormHead(), TDBLookupComboboxEh::StaticClassInfo(), settings);
    }
}

}  // namespace
