// The published properties of the library's main classes, as their descriptions list them,
// against what the classes publish: every listed one is published (in the listed order where the
// description gives the stream order), and where the list is the whole of it nothing else is.
#include "RegisteredClasses.h"

using namespace published;

namespace {

// The kinds differ in how much the test checks. lkNamed only requires each listed name to be
// published. lkWhole also flags any published name the list lacks, apart from Tag. lkWholeInOrder
// also requires the published order to match the list.
enum TListKind {
    lkWholeInOrder,   // the whole list, in stream order
    lkWhole,          // the whole list, order not given
    lkNamed           // the properties the description names beside the base's usual ones
};

// One class's expectation: the class whose Properties() are read, how strictly they are checked,
// and the names it should publish.
struct TPublishedList {
    const TClassInfo* Class;
    TListKind Kind;
    QStringList Names;
};

// A fresh vector is built on each call, and the test walks it once.
std::vector<TPublishedList> Lists()
{
    return {
        {&TDBLookupDataEh::StaticClassInfo(), lkWholeInOrder,
         {"KeyFieldNames", "LookupCache", "LookupDataSet", "LookupDisplayFieldName", "LookupKeyFieldNames"}},
        // The column's stream format; the two in-row line values last, which the column writes itself.
        {&TDBGridColumnEh::StaticClassInfo(), lkWholeInOrder,
         {"LookupParams", "Alignment", "AlwaysShowEditButton", "AutoDropDown", "AutoFitColWidth", "BiDiMode",
          "ButtonStyle", "CaseInsensitiveTextSearch", "Checkboxes", "Color", "DblClickNextVal", "DisplayFormat",
          "DynProps", "DropDownBox", "DropDownRows", "DropDownShowTitles", "DropDownSizing", "DropDownSpecRow",
          "DropDownWidth", "DropDownFormParams", "EditButton", "EditButtons", "EditMask", "EndEllipsis", "FieldName",
          "Font", "Footer", "Footers", "HideDuplicates", "HighlightRequired", "ImageList", "ImeMode", "ImeName",
          "Increment", "KeyList", "Layout", "LimitTextToListValues", "LimitTextToListValuesStored",
          "LookupDisplayFields", "MaxWidth", "MinWidth", "MRUList", "NotInKeyListIndex", "PickList", "PopupMenu",
          "ReadOnly", "ShowImageAndText", "STFilter", "Tag", "TextEditing", "Title", "ToolTips", "Visible", "Width",
          "WordWrap", "OnAdvDrawDataCell", "OnCheckDrawRequiredState", "OnDataGroupFooterAggregateValue",
          "OnDataGroupFooterFinalizeValue", "OnDataGroupFooterToDisplayText", "OnDataHintShow",
          "OnDropDownBoxApplyTextFilter", "OnDropDownBoxCheckButton", "OnDropDownBoxDrawColumnCell",
          "OnDropDownBoxGetCellParams", "OnDropDownBoxSortMarkingChanged", "OnDropDownBoxTitleBtnClick",
          "OnEditButtonClick", "OnEditButtonDown", "OnFillSTFilterListValues", "OnGetCellParams",
          "OnGetHideDuplicatesValue", "OnGroupGetKeyValue", "OnGroupGetKeyValueAsText", "OnHintShowPause",
          "OnNotInList", "OnUpdateData", "OnOpenDropDownForm", "OnCloseDropDownForm", "InRowLinePos",
          "InRowLineHeight"}},
        {&TDBGridEhStyle::StaticClassInfo(), lkWholeInOrder,
         {"LuminateSelection", "IsDrawFocusRect", "InTitleFitlerButtonStyle", "ThemeTitleFillElement",
          "OnGetSubtitleRowColor", "SelectionColor", "SelectionFontColor", "SelectionInactiveColor", "SortMarkerStyle",
          "DataCellHorzOffset", "GradientEnabledInClassicTheme", "DefaultSortMarkerStyle",
          "StartLoadingStatusRenderDuration", "FinishLoadingStatusRenderDuration"}},
        {&TPrintDBGridEh::StaticClassInfo(), lkWhole,
         {"DBGridEh", "Options", "Page", "PageHeader", "PageFooter", "PrintFontName", "Title", "Units",
          "OnBeforePrint", "OnAfterPrint", "OnPrinterSetupDialog"}},
        {&TDBGridEhSumList::StaticClassInfo(), lkWhole,
         {"Active", "ExternalRecalc", "OnRecalcAll", "OnAfterRecalcAll", "SumListChanged", "VirtualRecords"}},
        {&TMemTableEh::StaticClassInfo(), lkNamed,
         {"Active", "AggregatesActive", "AutoCalcFields", "AutoIncrement", "CachedUpdates", "DetailFields",
          "ExternalMemData", "FieldDefs", "Filter", "Filtered", "FetchAllOnOpen", "IndexDefs", "MasterDetailSide",
          "MasterFields", "MasterSource", "Params", "DataDriver", "Options", "ReadOnly", "SortOrder", "StoreDefs",
          "TreeList", "BeforeOpen", "AfterOpen", "BeforeClose", "AfterClose", "BeforeInsert", "AfterInsert",
          "BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeCancel", "AfterCancel", "BeforeDelete",
          "AfterDelete", "BeforeScroll", "AfterScroll", "BeforeRefresh", "AfterRefresh", "OnCalcFields",
          "OnDeleteError", "OnEditError", "OnFilterRecord", "OnNewRecord", "OnPostError", "OnGetFieldValue",
          "OnSetFieldValue"}},
        {&TDBEditEh::StaticClassInfo(), lkNamed,
         {"ControlLabel", "ControlLabelLocation", "Alignment", "AlwaysShowBorder", "DataField", "DataSource",
          "DynProps", "EditButtons", "EmptyDataInfo", "EditMask", "Flat", "HighlightRequired", "Images", "MRUList",
          "ReadOnly", "ShowHint", "Text", "Tooltips", "WantTabs", "WantReturns", "WordWrap",
          "OnCheckDrawRequiredState", "OnCloseDropDownForm", "OnGetFieldData", "OnGetImageIndex",
          "OnOpenDropDownForm", "OnUpdateData", "AutoSize", "AutoSelect"}},
        {&TDBLookupComboboxEh::StaticClassInfo(), lkNamed,
         {"KeyField", "ListField", "ListFieldIndex", "ListSource", "DataField", "DataSource", "Style",
          "CaseInsensitiveTextSearch", "DropDownBox", "DynProps", "EditButton", "EditButtons", "OnButtonClick",
          "OnButtonDown", "OnCloseUp", "OnDropDown", "OnKeyValueChanged"}},
        {&TDBGridSearchPanelEh::StaticClassInfo(), lkNamed,
         {"Enabled", "PersistentShowing", "ShortCut", "Location", "FilterOnTyping", "FilterEnabled"}},
        {&TDBGridEh::StaticClassInfo(), lkNamed,
         {"Options", "OptionsEh", "IndicatorOptions", "AllowedSelections", "DataSource", "Columns", "ColumnDefValues",
          "TitleParams", "IndicatorParams", "FooterParams", "TreeViewParams", "EmptyDataInfo", "SearchPanel",
          "SumList", "BackgroundData", "FooterRowCount", "RowHeight", "RowLines", "RowSizingAllowed", "FrozenCols",
          "ContraColCount", "AutoFitColWidths", "MinAutoFitWidth", "EvenRowColor", "OddRowColor",
          "EditButtonsShowOptions", "GridLineParams", "HorzScrollBar", "VertScrollBar", "UseMultiTitle",
          "VTitleMargin", "TitleHeight", "TitleLines", "OnCellClick", "OnColEnter", "OnColExit", "OnColumnMoved",
          "OnColWidthsChanged", "OnTitleClick", "OnTitleBtnClick", "OnCheckButton", "OnGetCellParams",
          "OnGetFooterParams", "OnSelectionChanged", "OnSumListRecalcAll", "OnSumListAfterRecalcAll",
          "OnIndicatorTitleMouseDown", "OnBuildIndicatorTitleMenu", "OnNavigatorPanelButtonClick", "OnGetRowHeight",
          "OnDataGroupFooterAggregateValue", "OnDataGroupFooterFinalizeValue", "OnDataGroupFooterToDisplayText"}},
    };
}

// What the lists name that the classes do not publish yet: found by this check, not mended yet
// (the lead has the list). A property published later must leave this table.
const std::map<QString, QStringList>& NotPublishedYet()
{
    // While this map is empty, a class has no excused names, so every name its list holds must be
    // published. An entry turns a missing name from a gap into an expected absence and drops it
    // from the expected order. Once the class publishes that name, the entry is reported as stale.
    static const std::map<QString, QStringList> missing;
    // The function-local static hands back the same map on every call, so comparing a find result
    // with end() compares iterators of that one map.
    return missing;
}

}  // namespace

// Every mismatch over all classes is gathered into one list, and the test fails once at the end,
// so a single run reports every class.
TEST(PublishedLists, TheMainClassesPublishWhatTheirDescriptionsList)
{
    RegisterEverything();
    QStringList gaps;
    for (const TPublishedList& list : Lists()) {
        QStringList published;
        // The published names keep the order Properties() gives, and the order check below
        // compares against exactly that order.
        for (const TPropInfo* p : list.Class->Properties())
            published << p->Name;
        const QString cls = list.Class->Name;
        const auto known = NotPublishedYet().find(cls);
        // A class without an entry gets an empty list here.
        const QStringList notYet = known == NotPublishedYet().end() ? QStringList() : known->second;
        for (const QString& name : list.Names) {
            // Presence ignores case: "Tooltips" in TDBEditEh's list is found if the class
            // publishes "ToolTips".
            const bool isPublished = published.contains(name, Qt::CaseInsensitive);
            // Each listed name adds at most one line: either it is missing and not excused, or it
            // is excused yet now published.
            if (!isPublished && !notYet.contains(name))
                gaps << cls + QStringLiteral(" does not publish ") + name;
            if (isPublished && notYet.contains(name))
                gaps << cls + QStringLiteral(" publishes ") + name + QStringLiteral(" now: take it from the table");
        }
        // For lkNamed, the base class's usual properties are published too, so names outside the
        // list are not checked.
        if (list.Kind == lkNamed)
            continue;
        // Every published name must appear in the list, ignoring case, except Tag.
        for (const QString& name : published)
            // Tag is every component's own.
            if (!list.Names.contains(name, Qt::CaseInsensitive) && name != QLatin1String("Tag"))
                gaps << cls + QStringLiteral(" publishes ") + name + QStringLiteral(", which its list does not name");
        // inOrder keeps Tag only when the list names it exactly, as TDBGridColumnEh's does.
        // expected leaves out the names excused as not yet published.
        if (list.Kind == lkWholeInOrder) {
            QStringList inOrder, expected;
            for (const QString& name : published)
                if (name != QLatin1String("Tag") || list.Names.contains(name))
                    inOrder << name;
            for (const QString& name : list.Names)
                if (!notYet.contains(name))
                    expected << name;
            // Both sequences are joined with spaces, so a failure shows them side by side, and
            // this comparison is case-sensitive. For example, if TDBLookupDataEh published
            // LookupCache before KeyFieldNames, "LookupCache KeyFieldNames …" would differ from
            // "KeyFieldNames LookupCache …", and the message would carry the class name.
            EXPECT_EQ(inOrder.join(u' ').toStdString(), expected.join(u' ').toStdString()) << cls.toStdString();
        }
    }
    // The gaps are printed one per line. An order mismatch is reported by the EXPECT_EQ above and
    // is not added to them.
    EXPECT_TRUE(gaps.isEmpty()) << gaps.join(u'\n').toStdString();
}
