// The look of an axis bar: appearance settings, title, edit buttons, drop-down box and menus.
#include "DBAxisGridsEh.h"

#include "components/memtable/MemTableEh.h"
#include "platform/db/DB.h"
#include "platform/rtl/Guards.h"

namespace {
// Factory that DataList() calls to make a bar's drop-down data list. It is process-wide and stays
// nullptr until a maker registers one; until then every bar's DataList() gives nullptr, and so do
// the drop-down box settings that depend on it.
TLookupListGridFactoryEh GDataListFactory = nullptr;
}

// Each later call replaces the earlier maker. Bars that already hold a data list keep it; only
// bars that make their list afterwards use the new maker.
void SetAxisBarDataListFactoryEh(TLookupListGridFactoryEh Factory) { GDataListFactory = Factory; }
TLookupListGridFactoryEh AxisBarDataListFactoryEh() { return GDataListFactory; }

// ============================================================================================
// TAxisBarLookupGridOwnerEh
// ============================================================================================

void TAxisBarLookupGridOwnerEh::RegisterFreeNotification(TComponent* AComponent)
{
    // The free notification goes to the grid, not to the bar, so the grid hears when the list
    // source or other linked component is freed. Without a grid, nothing is registered.
    if (AComponent && FBar->Grid())
        AComponent->FreeNotification(FBar->Grid());
}

// Makes the bar's data list on first call if a factory is registered.
ILookupListGridEh* TAxisBarLookupGridOwnerEh::GetDataList() { return FBar->DataList(); }

// Unlike GetDataList, never makes the list. The stored tests of the drop-down box use it so that
// writing a form stream does not create a data list.
ILookupListGridEh* TAxisBarLookupGridOwnerEh::ExistingDataList()
{
    return FBar->DataListExists() ? FBar->DataList() : nullptr;
}

// Reading the options goes through DataList(), so it may make the list. With no factory
// registered, it gives an empty option set.
TDBLookupGridEhOptions TAxisBarLookupGridOwnerEh::GetOptions()
{
    ILookupListGridEh* list = FBar->DataList();
    return list ? list->LookupOptions() : TDBLookupGridEhOptions();
}

// With no data list (no factory registered), the options are dropped without notice.
void TAxisBarLookupGridOwnerEh::SetOptions(TDBLookupGridEhOptions Value)
{
    if (ILookupListGridEh* list = FBar->DataList())
        list->SetLookupOptions(Value);
}

// ============================================================================================
// TAxisBarTitleEh
// ============================================================================================

DOV_PUBLISHED(TAxisBarTitleEh)
{
    // Each property with a Stored predicate is written to a stream only when the bar flags it and
    // it differs from the grid-wide title default. NoDefault keeps the streaming code from
    // comparing against a fixed constant.
    P.Prop("Alignment", &TAxisBarTitleEh::Alignment, &TAxisBarTitleEh::SetAlignment)
        .NoDefault()
        .Stored(&TAxisBarTitleEh::IsAlignmentStored);
    // The caption has no NoDefault. Its stored test compares against the field's display name, or
    // against FieldName when no field is bound.
    P.Prop("Caption", &TAxisBarTitleEh::Caption, &TAxisBarTitleEh::SetCaption).Stored(&TAxisBarTitleEh::IsCaptionStored);
    P.Prop("Color", &TAxisBarTitleEh::Color, &TAxisBarTitleEh::SetColor).NoDefault().Stored(&TAxisBarTitleEh::IsColorStored);
    P.Prop("EndEllipsis", &TAxisBarTitleEh::EndEllipsis, &TAxisBarTitleEh::SetEndEllipsis)
        .NoDefault()
        .Stored(&TAxisBarTitleEh::IsEndEllipsisStored);
    P.Prop("Font", &TAxisBarTitleEh::Font, &TAxisBarTitleEh::SetFont).Stored(&TAxisBarTitleEh::IsFontStored);
    P.Prop("Hint", &TAxisBarTitleEh::Hint, &TAxisBarTitleEh::SetHint);
    // A title without an image stores nothing; -1 is the default.
    P.Prop("ImageIndex", &TAxisBarTitleEh::ImageIndex, &TAxisBarTitleEh::SetImageIndex).Default(-1);
    P.Prop("Orientation", &TAxisBarTitleEh::Orientation, &TAxisBarTitleEh::SetOrientation)
        .NoDefault()
        .Stored(&TAxisBarTitleEh::IsOrientationStored);
    P.Prop("PopupMenu", &TAxisBarTitleEh::PopupMenu, &TAxisBarTitleEh::SetPopupMenu);
    P.Prop("TitleButton", &TAxisBarTitleEh::TitleButton, &TAxisBarTitleEh::SetTitleButton)
        .NoDefault()
        .Stored(&TAxisBarTitleEh::IsTitleButtonStored);
    P.Prop("ToolTips", &TAxisBarTitleEh::ToolTips, &TAxisBarTitleEh::SetToolTips)
        .NoDefault()
        .Stored(&TAxisBarTitleEh::IsToolTipsStored);
}

// Copies Source into a font that follows a default, without telling its change handler.
void CopyDefaultFont(TFont* Own, TFont* Source)
{
    // The early return covers three cases: no font, the default being this very font (a bar
    // without a grid, whose default font is its own), and fonts that are already equal. Returning
    // early avoids a needless Assign and its change events.
    if (!Own || !Source || Own == Source || Own->Equals(Source))
        return;
    // The change handler is detached during the copy. Otherwise it would run FontChanged, which
    // flags the font as the owner's own value and stops it from following the default from then
    // on.
    TNotifyEvent saved = Own->OnChange;
    Own->OnChange = nullptr;
    // The handler is restored even if Assign throws.
    auto restore = Finally([&] { Own->OnChange = saved; });
    Own->Assign(Source);
}

namespace {
// The grid-wide title defaults of a bar's grid, nullptr without a grid.
TAxisBarCaptionDefValuesEh* TitleDefValues(const TAxisBarEh* Bar)
{
    // Both the grid and its AxisBarDefValues may be absent; either case yields nullptr, and the
    // callers fall back to fixed defaults.
    TCustomDBAxisGridEh* grid = Bar->Grid();
    return grid && grid->AxisBarDefValues() ? grid->AxisBarDefValues()->Title() : nullptr;
}

TAxisBarDefValuesEh* BarDefValues(const TAxisBarEh* Bar)
{
    TCustomDBAxisGridEh* grid = Bar->Grid();
    return grid ? grid->AxisBarDefValues() : nullptr;
}

bool IsWordWrapFieldType(TFieldType Type)
{
    // Text and memo field types wrap by default. All other types, including numbers, dates and
    // blobs, default to a single line.
    return Type == ftString || Type == ftWideString || Type == ftMemo || Type == ftFmtMemo || Type == ftOraClob ||
           Type == ftWideMemo;
}
}

TAxisBarTitleEh::TAxisBarTitleEh(TAxisBarEh* Bar) : FAxisBar(Bar)
{
    // The title owns its font. The OnChange hook makes any direct edit of the font, for example
    // Font()->SetSize(...), flag cvTitleFont.
    FFont = new TFont;
    FFont->OnChange = TNotifyEvent(this, &TAxisBarTitleEh::FontChanged);
}

TAxisBarTitleEh::~TAxisBarTitleEh()
{
    // The handler is detached before delete so that freeing the font cannot call back into this
    // half-destroyed title.
    FFont->OnChange = nullptr;
    delete FFont;
}

TPersistent* TAxisBarTitleEh::GetOwner() const { return FAxisBar; }

// The title keeps no flags of its own. Its assigned state lives in the owning bar's
// AssignedValues, so the bar's Assign and RestoreDefaults also cover the title flags.
bool TAxisBarTitleEh::Assigned(int Value) const
{
    return FAxisBar->AssignedValues().Contains(TAxisBarEhValue(Value));
}

void TAxisBarTitleEh::Flag(int Value)
{
    // Adds one flag to the bar's set and keeps the others as they are.
    FAxisBar->SetAssignedValues(FAxisBar->AssignedValues() | TAxisBarEhValues{TAxisBarEhValue(Value)});
}

// Tells the bar that its own item changed, not all items of the collection.
void TAxisBarTitleEh::Changed() { FAxisBar->Changed(false); }

void TAxisBarTitleEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TAxisBarTitleEh*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Alignment, color, caption and font are copied only when the source set them itself.
    // Otherwise this title keeps following its own grid's defaults.
    if (src->Assigned(cvTitleAlignment))
        SetAlignment(src->Alignment());
    if (src->Assigned(cvTitleColor))
        SetColor(src->Color());
    if (src->Assigned(cvTitleCaption))
        SetCaption(src->Caption());
    if (src->Assigned(cvTitleFont))
        SetFont(src->Font());
    // The hint is written directly, so copying it does not notify the bar.
    FHint = src->Hint();
    // The remaining values go through their setters unconditionally. Orientation, end ellipsis,
    // title button and tool tips therefore become this title's own values, even when the source
    // only followed its defaults.
    SetOrientation(src->Orientation());
    SetPopupMenu(src->PopupMenu());
    SetImageIndex(src->ImageIndex());
    SetTitleButton(src->TitleButton());
    SetEndEllipsis(src->EndEllipsis());
    SetToolTips(src->ToolTips());
}

void TAxisBarTitleEh::RestoreDefaults()
{
    // Read before the flags are cleared: a change to an own font affects layout, so all items are
    // told (Changed(true)) only in that case.
    const bool fontWasOwn = Assigned(cvTitleFont);
    TAxisBarEhValues values = FAxisBar->AssignedValues();
    // Clears the eight title flags, cvTitleColor through cvTitleOrientation, and leaves every
    // non-title flag of the bar intact.
    for (int v = cvTitleColor; v <= cvTitleOrientation; ++v)
        values.Exclude(TAxisBarEhValue(v));
    FAxisBar->SetAssignedValues(values);
    FCaption.clear();
    // Must follow the flag clearing, because RefreshDefaultFont copies the default only into an
    // unflagged font.
    RefreshDefaultFont();
    FAxisBar->Changed(fontWasOwn);
}

void TAxisBarTitleEh::RefreshDefaultFont()
{
    if (!Assigned(cvTitleFont))
        CopyDefaultFont(FFont, DefaultFont());
}

void TAxisBarTitleEh::FontChanged(TObject*)
{
    // Any edit of the title font, whether through SetFont or directly on the object, makes it an
    // own value that no longer follows the grid's title font.
    Flag(cvTitleFont);
    FAxisBar->Changed(true);
}

TAlignment TAxisBarTitleEh::DefaultAlignment() const
{
    TAxisBarCaptionDefValuesEh* def = TitleDefValues(FAxisBar);
    return def ? def->Alignment() : taLeftJustify;
}

QString TAxisBarTitleEh::DefaultCaption() const
{
    // A bound field's display name, which is its label when set, is the caption. Without a bound
    // field, the plain FieldName is used, so an unbound bar still shows something.
    if (TField* f = FAxisBar->Field())
        return f->DisplayName();
    return FAxisBar->FieldName();
}

TColor TAxisBarTitleEh::DefaultColor() const
{
    TAxisBarCaptionDefValuesEh* def = TitleDefValues(FAxisBar);
    return def ? def->Color() : clBtnFace;
}

TFont* TAxisBarTitleEh::DefaultFont() const
{
    // With a grid, the grid's title font is the default. Without one, the bar's own cell font is
    // used, so a free-standing bar's title matches its cells.
    if (TCustomDBAxisGridEh* grid = FAxisBar->Grid())
        return grid->TitleFont();
    return FAxisBar->Font();
}

bool TAxisBarTitleEh::DefaultEndEllipsis() const
{
    TAxisBarCaptionDefValuesEh* def = TitleDefValues(FAxisBar);
    return def && def->EndEllipsis();
}

bool TAxisBarTitleEh::DefaultTitleButton() const
{
    TAxisBarCaptionDefValuesEh* def = TitleDefValues(FAxisBar);
    return def && def->TitleButton();
}

bool TAxisBarTitleEh::DefaultToolTips() const
{
    TAxisBarCaptionDefValuesEh* def = TitleDefValues(FAxisBar);
    return def && def->ToolTips();
}

TTextOrientationEh TAxisBarTitleEh::DefaultOrientation() const
{
    TAxisBarCaptionDefValuesEh* def = TitleDefValues(FAxisBar);
    return def ? def->Orientation() : tohHorizontal;
}

// Each getter of this form returns the own value only while its flag is set. Otherwise it asks the
// default each time, so changes to the grid defaults show up immediately.
TAlignment TAxisBarTitleEh::Alignment() const { return Assigned(cvTitleAlignment) ? FAlignment : DefaultAlignment(); }

void TAxisBarTitleEh::SetAlignment(TAlignment Value)
{
    // Setting the same value again on a flagged property does nothing. Setting any value on an
    // unflagged one, even the current default, flags it.
    if (Assigned(cvTitleAlignment) && Value == FAlignment)
        return;
    FAlignment = Value;
    Flag(cvTitleAlignment);
    Changed();
}

QString TAxisBarTitleEh::Caption() const { return Assigned(cvTitleCaption) ? FCaption : DefaultCaption(); }

void TAxisBarTitleEh::SetCaption(const QString& Value)
{
    // A default bar has no captions of its own: the field's label is the caption.
    if (FAxisBar->IsDefaultBar()) {
        // For a default bar the caption is written through to the field's label, but only while
        // the grid's data link is active and a field is bound. Otherwise the value is dropped, and
        // no flag is set in either case.
        TCustomDBAxisGridEh* grid = FAxisBar->Grid();
        TField* f = FAxisBar->Field();
        if (grid && grid->DataLink()->Active() && f)
            f->SetDisplayLabel(Value);
        return;
    }
    // Example: an unflagged caption "Name" with a new value "Name" still flags cvTitleCaption.
    // IsCaptionStored then stays false, because the value equals the default.
    if (Assigned(cvTitleCaption) && Value == FCaption)
        return;
    FCaption = Value;
    Flag(cvTitleCaption);
    Changed();
}

TColor TAxisBarTitleEh::Color() const { return Assigned(cvTitleColor) ? FColor : DefaultColor(); }

void TAxisBarTitleEh::SetColor(TColor Value)
{
    if (Assigned(cvTitleColor) && Value == FColor)
        return;
    FColor = Value;
    Flag(cvTitleColor);
    Changed();
}

TFont* TAxisBarTitleEh::Font() const
{
    // The copy is refreshed on every read, so an unassigned title font always mirrors the current
    // default.
    if (!Assigned(cvTitleFont))
        CopyDefaultFont(FFont, DefaultFont());
    return FFont;
}

void TAxisBarTitleEh::SetFont(TFont* Value)
{
    // Assign fires the font's OnChange, and FontChanged then flags the font and notifies the bar.
    // The Flag that follows also covers an Assign that changes nothing and so fires no event.
    FFont->Assign(Value);
    Flag(cvTitleFont);
}

bool TAxisBarTitleEh::EndEllipsis() const { return Assigned(cvTitleEndEllipsis) ? FEndEllipsis : DefaultEndEllipsis(); }

void TAxisBarTitleEh::SetEndEllipsis(bool Value)
{
    if (Assigned(cvTitleEndEllipsis) && Value == FEndEllipsis)
        return;
    FEndEllipsis = Value;
    Flag(cvTitleEndEllipsis);
    Changed();
}

bool TAxisBarTitleEh::TitleButton() const { return Assigned(cvTitleButton) ? FTitleButton : DefaultTitleButton(); }

void TAxisBarTitleEh::SetTitleButton(bool Value)
{
    if (Assigned(cvTitleButton) && Value == FTitleButton)
        return;
    FTitleButton = Value;
    Flag(cvTitleButton);
    Changed();
}

bool TAxisBarTitleEh::ToolTips() const { return Assigned(cvTitleToolTips) ? FToolTips : DefaultToolTips(); }

void TAxisBarTitleEh::SetToolTips(bool Value)
{
    if (Assigned(cvTitleToolTips) && Value == FToolTips)
        return;
    FToolTips = Value;
    Flag(cvTitleToolTips);
}

TTextOrientationEh TAxisBarTitleEh::Orientation() const
{
    return Assigned(cvTitleOrientation) ? FOrientation : DefaultOrientation();
}

void TAxisBarTitleEh::SetOrientation(TTextOrientationEh Value)
{
    if (Assigned(cvTitleOrientation) && Value == FOrientation)
        return;
    FOrientation = Value;
    Flag(cvTitleOrientation);
    Changed();
}

void TAxisBarTitleEh::SetImageIndex(int Value)
{
    // The image index has no assigned flag and is always stored unless it is -1.
    FImageIndex = Value;
    TCustomDBAxisGridEh* grid = FAxisBar->Grid();
    // A layout pass is requested only while the bar collection is not inside
    // BeginUpdate/EndUpdate, so batch edits cost one pass.
    if (grid && FAxisBar->Collection() && FAxisBar->Collection()->UpdateCount() == 0)
        grid->LayoutChanged();
}

void TAxisBarTitleEh::SetPopupMenu(TPopupMenu* Value)
{
    FPopupMenu = Value;
    // Registers the grid for free notification, so the grid can hear when the menu is freed.
    if (Value && FAxisBar->Grid())
        Value->FreeNotification(FAxisBar->Grid());
}

// Stored tests: each value is written when flagged and different from its current default. The
// font is the exception and is written whenever flagged.
bool TAxisBarTitleEh::IsAlignmentStored() const { return Assigned(cvTitleAlignment) && FAlignment != DefaultAlignment(); }
bool TAxisBarTitleEh::IsCaptionStored() const { return Assigned(cvTitleCaption) && FCaption != DefaultCaption(); }
bool TAxisBarTitleEh::IsColorStored() const { return Assigned(cvTitleColor) && FColor != DefaultColor(); }
bool TAxisBarTitleEh::IsFontStored() const { return Assigned(cvTitleFont); }
bool TAxisBarTitleEh::IsEndEllipsisStored() const
{
    return Assigned(cvTitleEndEllipsis) && FEndEllipsis != DefaultEndEllipsis();
}
bool TAxisBarTitleEh::IsTitleButtonStored() const
{
    return Assigned(cvTitleButton) && FTitleButton != DefaultTitleButton();
}
bool TAxisBarTitleEh::IsToolTipsStored() const { return Assigned(cvTitleToolTips) && FToolTips != DefaultToolTips(); }
bool TAxisBarTitleEh::IsOrientationStored() const
{
    return Assigned(cvTitleOrientation) && FOrientation != DefaultOrientation();
}

// ============================================================================================
// TAxisBarMainEditButtonEh
// ============================================================================================

DOV_PUBLISHED(TAxisBarMainEditButtonEh)
{
    // Only the main button's visibility is published here, with its own stream test instead of a
    // default.
    P.Prop("Visible", &TAxisBarMainEditButtonEh::GetVisible, &TAxisBarMainEditButtonEh::SetVisible)
        .NoDefault()
        .Stored(&TAxisBarMainEditButtonEh::IsVisibleStoredInStream);
}

TAxisBarMainEditButtonEh::TAxisBarMainEditButtonEh(TAxisBarEh* Bar)
    : TEditButtonEh(static_cast<TWinControl*>(nullptr)), FAxisBar(Bar)
{
    // The main button routes the read-only check of its drop-down form to the bar. The bar then
    // decides from its field and grid whether the form may edit data.
    DropDownFormParams()->OnCheckDataIsReadOnly = TCheckDataIsReadOnlyEventEh(
        [Bar](TObject*, bool& ReadOnly) { Bar->CheckDataIsReadOnly(ReadOnly); });
}

// While not stored, visibility is computed from the bar's current kind on every read.
bool TAxisBarMainEditButtonEh::GetVisible() const { return FVisibleStored ? FVisible : DefaultVisible(); }

void TAxisBarMainEditButtonEh::Assign(TPersistent* Source)
{
    // Copies the common button settings first. The check after it restores "follow the default"
    // when the source follows its default.
    TEditButtonEh::Assign(Source);
    // A visibility that follows the bar's kind keeps following it in the copy.
    if (auto* src = dynamic_cast<TAxisBarMainEditButtonEh*>(Source); src && src != this && !src->FVisibleStored)
        SetVisibleStored(false);
}

void TAxisBarMainEditButtonEh::SetVisible(bool Value)
{
    if (FVisibleStored && Value == FVisible)
        return;
    FVisibleStored = true;
    FVisible = Value;
    Changed();
}

bool TAxisBarMainEditButtonEh::DefaultVisible() const
{
    TAxisBarEh* bar = FAxisBar;
    // Cases in order: an active lookup always gets a button. A writable pick list or key pick list
    // gets one. A data-list bar gets one. A writable date, date-time or time-stamp field gets one.
    // Otherwise the button shows only when a drop-down form, or the class name of one, is
    // configured.
    if (bar->LookupParams() && bar->LookupParams()->LookupActive())
        return true;
    const TAxisBarEhType type = bar->GetBarType();
    if ((type == ctPickList || type == ctKeyPickList) && !bar->ReadOnly())
        return true;
    if (type == ctDataList)
        return true;
    if (TField* f = bar->Field()) {
        const TFieldType ft = f->DataType();
        if ((ft == ftDate || ft == ftDateTime || ft == ftTimeStamp) && !bar->ReadOnly())
            return true;
    }
    TDropDownFormCallParamsEh* params = bar->DropDownFormParams();
    // An empty class name together with no form gives false, the plain text cell without a button.
    return params->DropDownForm() || !params->DropDownFormClassName().isEmpty();
}

void TAxisBarMainEditButtonEh::SetVisibleStored(bool Value)
{
    // Repeating the current mode does nothing, so the snapshot below is not overwritten.
    if (Value == FVisibleStored)
        return;
    // Either way the button keeps showing what it showed: the default becomes the own value,
    // or the own value gives way to the default.
    FVisible = DefaultVisible();
    // Example: not stored and the default is true (a writable date field). Switching to stored
    // sets FVisible to true, so the button stays visible until SetVisible changes it.
    FVisibleStored = Value;
    Changed();
}

// ============================================================================================
// TColumnDropDownBoxEh
// ============================================================================================

DOV_PUBLISHED(TColumnDropDownBoxEh)
{
    // AutoFitColWidths and the filter settings are stored against constant defaults. The column
    // and data-list settings are stored only while the bar already has a data list.
    P.Prop("AutoFitColWidths", &TColumnDropDownBoxEh::AutoFitColWidths, &TColumnDropDownBoxEh::SetAutoFitColWidths)
        .Default(true);
    P.Prop("ListFieldNames", &TColumnDropDownBoxEh::ListFieldNames, &TColumnDropDownBoxEh::SetListFieldNames);
    P.Prop("ListSource", &TColumnDropDownBoxEh::ListSource, &TColumnDropDownBoxEh::SetListSource);
    P.Prop("ListSourceAutoFilter", &TColumnDropDownBoxEh::ListSourceAutoFilter,
           &TColumnDropDownBoxEh::SetListSourceAutoFilter)
        .Default(false);
    P.Prop("ListSourceAutoFilterType", &TColumnDropDownBoxEh::ListSourceAutoFilterType,
           &TColumnDropDownBoxEh::SetListSourceAutoFilterType)
        .Default(lsftBeginsWithEh);
    P.Prop("UseMultiTitle", &TColumnDropDownBoxEh::UseMultiTitle, &TColumnDropDownBoxEh::SetUseMultiTitle)
        .Default(false);
    P.Prop("Columns", &TColumnDropDownBoxEh::Columns, &TColumnDropDownBoxEh::SetColumns)
        .Stored(&TColumnDropDownBoxEh::IsColumnsStored);
    P.Prop("ColumnDefValues", &TColumnDropDownBoxEh::ColumnDefValues, &TColumnDropDownBoxEh::SetColumnDefValues)
        .Stored(&TColumnDropDownBoxEh::IsDataListStored);
    P.Prop("Options", &TColumnDropDownBoxEh::Options, &TColumnDropDownBoxEh::SetOptions)
        .Default(TDBLookupGridEhOptions{dlgColLinesEh})
        .Stored(&TColumnDropDownBoxEh::IsDataListStored);
    P.Prop("SortLocal", &TColumnDropDownBoxEh::SortLocal, &TColumnDropDownBoxEh::SetSortLocal)
        .Default(false)
        .Stored(&TColumnDropDownBoxEh::IsDataListStored);
}

TColumnDropDownBoxEh::TColumnDropDownBoxEh(TPersistent* AOwner, ILookupGridOwner* OwnerIntf)
    : FOwner(AOwner), FOwnerIntf(OwnerIntf ? OwnerIntf : dynamic_cast<ILookupGridOwner*>(AOwner))
{
    // The special row is owned by the box and freed in the destructor.
    FSpecRow = new TSpecRowEh(this);
}

TColumnDropDownBoxEh::~TColumnDropDownBoxEh() { delete FSpecRow; }

ILookupGridOwner* TColumnDropDownBoxEh::OwnerIntf() const { return FOwnerIntf; }

// Goes through the owner interface, which may create the data list on this call.
ILookupListGridEh* TColumnDropDownBoxEh::DataList() const { return FOwnerIntf ? FOwnerIntf->GetDataList() : nullptr; }

void TColumnDropDownBoxEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TColumnDropDownBoxEh*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Self-assignment returns early, because clearing or assigning the columns below would act on
    // the same collection.
    if (src == this)
        return;
    FAlign = src->FAlign;
    FAutoDrop = src->FAutoDrop;
    FAutoFitColWidths = src->FAutoFitColWidths;
    // Columns and column defaults are copied only when both boxes have a data list. Customized
    // source columns are copied, and default-state source columns clear this box's columns so they
    // are generated again.
    if (src->DataList() && DataList()) {
        if (TAxisBarDefValuesEh* defs = ColumnDefValues())
            defs->Assign(src->ColumnDefValues());
        TGridAxisBarsEh* srcColumns = src->Columns();
        if (TGridAxisBarsEh* columns = Columns()) {
            if (srcColumns && srcColumns->State() == csCustomized)
                columns->Assign(srcColumns);
            else
                columns->Clear();
        }
    }
    // Options and SortLocal go to the data list through the setters, so they are dropped when this
    // box has no list.
    SetOptions(src->Options());
    SetSortLocal(src->SortLocal());
    FRows = src->FRows;
    FWidth = src->FWidth;
    FSizable = src->FSizable;
    FShowTitles = src->FShowTitles;
    FUseMultiTitle = src->FUseMultiTitle;
    // The list fields and the typing filter go too: a bar copied (or read back from a
    // stream) would otherwise drop down a different list.
    FListFieldNames = src->FListFieldNames;
    FListSourceAutoFilter = src->FListSourceAutoFilter;
    FListSourceAutoFilterType = src->FListSourceAutoFilterType;
    // Set through the setter, which registers the grid for free notification of the new source.
    // Assigning the field directly would skip that.
    SetListSource(src->FListSource);
}

QString TColumnDropDownBoxEh::GetActualListField() const
{
    // Example: "Name; Code" yields "Name", the first ';'-separated entry with spaces trimmed. An
    // empty list yields an empty string.
    if (FListFieldNames.isEmpty())
        return {};
    return FListFieldNames.section(QLatin1Char(';'), 0, 0).trimmed();
}

QString TColumnDropDownBoxEh::GetLikeWildcardForSeveralCharacters() const
{
    // A memory table supplies its own "any characters" wildcard for like-filters. Any other
    // dataset, or none, gets "*".
    TDataSet* ds = FListSource ? FListSource->DataSet() : nullptr;
    if (auto* mt = dynamic_cast<IMemTableEh*>(ds))
        return mt->GetLikeWildcardAnyChars();
    return QStringLiteral("*");
}

void TColumnDropDownBoxEh::SetListSource(TDataSource* Value)
{
    // Repeating the same source skips a second free-notification registration.
    if (Value == FListSource)
        return;
    FListSource = Value;
    if (FOwnerIntf)
        FOwnerIntf->RegisterFreeNotification(Value);
}

TGridAxisBarsEh* TColumnDropDownBoxEh::Columns() const
{
    ILookupListGridEh* list = DataList();
    // With no data list, the getter yields nullptr and the setter below ignores the value.
    return list ? list->ListColumns() : nullptr;
}

void TColumnDropDownBoxEh::SetColumns(TGridAxisBarsEh* Value)
{
    if (TGridAxisBarsEh* columns = Columns())
        columns->Assign(Value);
}

bool TColumnDropDownBoxEh::IsColumnsStored() const
{
    // Uses ExistingDataList so that the stream test never creates a list. Columns are written only
    // when customized.
    ILookupListGridEh* list = FOwnerIntf ? FOwnerIntf->ExistingDataList() : nullptr;
    TGridAxisBarsEh* columns = list ? list->ListColumns() : nullptr;
    return columns && columns->State() == csCustomized;
}

bool TColumnDropDownBoxEh::IsDataListStored() const
{
    return FOwnerIntf && FOwnerIntf->ExistingDataList();
}

TAxisBarDefValuesEh* TColumnDropDownBoxEh::ColumnDefValues() const
{
    ILookupListGridEh* list = DataList();
    return list ? list->ListColumnDefValues() : nullptr;
}

void TColumnDropDownBoxEh::SetColumnDefValues(TAxisBarDefValuesEh* Value)
{
    if (TAxisBarDefValuesEh* defs = ColumnDefValues())
        defs->Assign(Value);
}

TDBLookupGridEhOptions TColumnDropDownBoxEh::Options() const
{
    // Without an owner interface the options read as empty and writes are dropped.
    return FOwnerIntf ? FOwnerIntf->GetOptions() : TDBLookupGridEhOptions();
}

void TColumnDropDownBoxEh::SetOptions(TDBLookupGridEhOptions Value)
{
    if (FOwnerIntf)
        FOwnerIntf->SetOptions(Value);
}

bool TColumnDropDownBoxEh::SortLocal() const
{
    ILookupListGridEh* list = DataList();
    // Without a data list, sorting reads as off.
    return list && list->SortLocal();
}

void TColumnDropDownBoxEh::SetSortLocal(bool Value)
{
    if (ILookupListGridEh* list = DataList())
        list->SetSortLocal(Value);
}

// ============================================================================================
// TAxisBarEh: appearance, edit buttons, drop-down and menu settings
// ============================================================================================

namespace {
// True when the bar holds its own value for that property rather than following a default.
bool LookFlag(const TAxisBarEh* Bar, TAxisBarEhValue Value) { return Bar->AssignedValues().Contains(Value); }

// The edit button that a control of a box shows, and its position (0 the main button).
int BoxControlIndex(TObject* Sender, TEditButtonsBoxEh*& Box)
{
    auto* control = dynamic_cast<TControl*>(Sender);
    // The sender must be a control whose parent is an edit-buttons box; anything else yields -1.
    Box = control ? dynamic_cast<TEditButtonsBoxEh*>(control->Parent()) : nullptr;
    if (!Box)
        return -1;
    // Position 0 is the main edit button and positions 1 and up are the extra buttons, the order
    // LayoutEditButtonsBox assigns.
    for (int i = 0; i < Box->ButtonsCount(); ++i)
        if (Box->BtnCtlList()[size_t(i)].EditButtonControl == control)
            return i;
    return -1;
}
}

template <typename T> bool TAxisBarEh::SetLookValue(T& Own, const T& Value, int Flag)
{
    const auto flag = TAxisBarEhValue(Flag);
    // Returns false only when the value is already flagged and unchanged, so callers skip Changed.
    // Example: unflagged color with Value equal to the default still stores it, flags it and
    // returns true.
    if (FAssignedValues.Contains(flag) && Own == Value)
        return false;
    Own = Value;
    FAssignedValues.Include(flag);
    return true;
}

TAxisBarEh::TLookCleanup::~TLookCleanup()
{
    // Bar stays nullptr until EnsureLook or DropDownFormParams makes an owned object. A bar that
    // never made one has nothing to detach.
    if (!Bar)
        return;
    // Runs before the unique_ptr members are destroyed, because this member is declared last.
    // Freeing the objects then cannot call back into the bar through their change handlers.
    if (Bar->FFont)
        Bar->FFont->OnChange = nullptr;
    if (Bar->FEditButton)
        Bar->FEditButton->OnChanged = nullptr;
    if (Bar->FEditButtons)
        Bar->FEditButtons->OnChanged = nullptr;
    if (Bar->FDropDownFormParams)
        Bar->FDropDownFormParams->OnChanged = nullptr;
}

void TAxisBarEh::EnsureLook() const
{
    // Every accessor of a look object calls this. The flag is set before anything is made, so
    // re-entry during construction (DefaultFont calls back here) returns at once.
    if (FLookMade)
        return;
    auto* self = const_cast<TAxisBarEh*>(this);
    self->FLookMade = true;
    // Registers the cleanup only once there are handlers to detach.
    self->FLookCleanup.Bar = self;
    FFont = std::make_unique<TFont>();
    // Without a grid, DefaultFont returns this new font itself, so no copy is made.
    if (TFont* def = DefaultFont(); def && def != FFont.get())
        FFont->Assign(def);
    // The change handler is attached after the initial copy, so taking the default font does not
    // flag cvFont.
    FFont->OnChange = TNotifyEvent(self, &TAxisBarEh::FontChanged);
    FTitle.reset(self->CreateTitle());
    FEditButton.reset(self->CreateMainEditButton());
    // The main button and the extra buttons share one handler, and each change of either tells the
    // bar Changed(false).
    FEditButton->OnChanged = TNotifyEvent(self, &TAxisBarEh::EditButtonChanged);
    FEditButtons.reset(self->CreateEditButtons());
    FEditButtons->OnChanged = TNotifyEvent(self, &TAxisBarEh::EditButtonChanged);
    FLookGridOwner = std::make_unique<TAxisBarLookupGridOwnerEh>(self);
    // The drop-down box reaches the data list through the lookup owner, so the owner must exist
    // before the box is made.
    FDropDownBox = std::make_unique<TColumnDropDownBoxEh>(self, FLookGridOwner.get());
}

// ---- appearance ----

TColor TAxisBarEh::DefaultColor() const
{
    TCustomDBAxisGridEh* grid = Grid();
    // With no grid, the cell color defaults to clWindow.
    return grid ? grid->Color() : clWindow;
}

// The own color is used only while cvColor is flagged.
TColor TAxisBarEh::Color() const { return LookFlag(this, cvColor) ? FColor : DefaultColor(); }

void TAxisBarEh::SetColor(TColor Value)
{
    // Changed runs only when SetLookValue stored something.
    if (SetLookValue(FColor, Value, cvColor))
        Changed(false);
}

TFont* TAxisBarEh::DefaultFont() const
{
    TCustomDBAxisGridEh* grid = Grid();
    // The grid's font is the default. Without a grid, the bar's own font is used, making it its
    // own default.
    if (grid)
        return grid->Font();
    EnsureLook();
    return FFont.get();
}

TFont* TAxisBarEh::Font() const
{
    EnsureLook();
    // An unassigned font is re-copied from the default on each read, so it follows the grid's font
    // without any notification.
    if (!LookFlag(this, cvFont))
        CopyDefaultFont(FFont.get(), DefaultFont());
    return FFont.get();
}

void TAxisBarEh::SetFont(TFont* Value)
{
    EnsureLook();
    // Assign fires FontChanged, which also flags the font and notifies the bar. The Include covers
    // an Assign of an equal font, which fires no event.
    FFont->Assign(Value);
    FAssignedValues.Include(cvFont);
}

void TAxisBarEh::FontChanged(TObject*)
{
    FAssignedValues.Include(cvFont);
    // Without a grid the title's default font is this bar's font, so the title must take the new
    // value.
    Title()->RefreshDefaultFont();
    Changed(false);
}

void TAxisBarEh::RefreshDefaultFont()
{
    // Before the look objects exist there is no font to refresh, and Font() copies the default
    // when it is first read.
    if (!FLookMade)
        return;
    if (!LookFlag(this, cvFont))
        CopyDefaultFont(FFont.get(), DefaultFont());
    // The title is refreshed too, because its default may be the grid's title font or this bar's
    // font.
    FTitle->RefreshDefaultFont();
}

TAlignment TAxisBarEh::DefaultAlignment() const
{
    // A bound field's alignment is the default, for example right-justified for a numeric field.
    // Unbound bars align left.
    TField* f = Field();
    return f ? f->Alignment() : taLeftJustify;
}

TAlignment TAxisBarEh::Alignment() const { return LookFlag(this, cvAlignment) ? FAlignment : DefaultAlignment(); }

void TAxisBarEh::SetAlignment(TAlignment Value)
{
    // A default bar keeps no own alignment. The value is written to the field while the grid's
    // link is active and a field is bound, and dropped otherwise.
    if (IsDefaultBar()) {
        TField* f = Field();
        if (Grid() && Grid()->DataLink()->Active() && f)
            f->SetAlignment(Value);
        return;
    }
    if (SetLookValue(FAlignment, Value, cvAlignment))
        Changed(false);
}

// Without a grid, the stored value is its own default.
TImeMode TAxisBarEh::DefaultImeMode() const { return Grid() ? Grid()->ImeMode() : FImeMode; }
TImeMode TAxisBarEh::ImeMode() const { return LookFlag(this, cvImeMode) ? FImeMode : DefaultImeMode(); }

void TAxisBarEh::SetImeMode(TImeMode Value)
{
    // The value is flagged only when it is already flagged or differs from the default. Example:
    // the grid uses imDontCare, and setting imDontCare on an unflagged bar leaves it following the
    // grid. Changed runs in every case.
    if (LookFlag(this, cvImeMode) || Value != DefaultImeMode()) {
        FImeMode = Value;
        FAssignedValues.Include(cvImeMode);
    }
    Changed(false);
}

TImeName TAxisBarEh::DefaultImeName() const { return Grid() ? Grid()->ImeName() : FImeName; }
TImeName TAxisBarEh::ImeName() const { return LookFlag(this, cvImeName) ? FImeName : DefaultImeName(); }

void TAxisBarEh::SetImeName(const TImeName& Value)
{
    if (LookFlag(this, cvImeName) || Value != DefaultImeName()) {
        FImeName = Value;
        FAssignedValues.Include(cvImeName);
    }
    Changed(false);
}

bool TAxisBarEh::DefaultWordWrap() const
{
    // Without a grid, no field is consulted and word wrap defaults to off.
    TField* f = Grid() ? Field() : nullptr;
    return f && IsWordWrapFieldType(f->DataType());
}

bool TAxisBarEh::WordWrap() const { return LookFlag(this, cvWordWrap) ? FWordWrap : DefaultWordWrap(); }

void TAxisBarEh::SetWordWrap(bool Value)
{
    // The old effective value is read before the flag is set. The setter always flags, but tells
    // the bar only when the effective value changes.
    const bool old = WordWrap();
    FWordWrap = Value;
    FAssignedValues.Include(cvWordWrap);
    if (old != Value)
        Changed(false);
}

bool TAxisBarEh::EndEllipsis() const
{
    if (LookFlag(this, cvEndEllipsis))
        return FEndEllipsis;
    // Values of this form fall back to the grid-wide bar defaults, and to false without them.
    TAxisBarDefValuesEh* def = BarDefValues(this);
    return def && def->EndEllipsis();
}

void TAxisBarEh::SetEndEllipsis(bool Value)
{
    if (SetLookValue(FEndEllipsis, Value, cvEndEllipsis))
        Changed(false);
}

TTextLayout TAxisBarEh::Layout() const
{
    if (LookFlag(this, cvLayout))
        return FLayout;
    TAxisBarDefValuesEh* def = BarDefValues(this);
    // Without grid-wide defaults, the layout is top-aligned.
    return def ? def->Layout() : tlTop;
}

void TAxisBarEh::SetLayout(TTextLayout Value)
{
    if (SetLookValue(FLayout, Value, cvLayout))
        Changed(false);
}

bool TAxisBarEh::HighlightRequired() const
{
    if (LookFlag(this, cvHighlightRequired))
        return FHighlightRequired;
    TAxisBarDefValuesEh* def = BarDefValues(this);
    return def && def->HighlightRequired();
}

void TAxisBarEh::SetHighlightRequired(bool Value)
{
    if (SetLookValue(FHighlightRequired, Value, cvHighlightRequired))
        Changed(false);
}

TBiDiMode TAxisBarEh::BiDiMode() const
{
    // Without a grid, the stored value is used even when it is not flagged.
    if (LookFlag(this, cvBiDiMode) || !Grid())
        return FBiDiMode;
    return Grid()->BiDiMode();
}

void TAxisBarEh::SetBiDiMode(TBiDiMode Value)
{
    if (SetLookValue(FBiDiMode, Value, cvBiDiMode))
        Changed(false);
}

bool TAxisBarEh::ToolTips() const
{
    if (LookFlag(this, cvToolTips))
        return FToolTips;
    TAxisBarDefValuesEh* def = BarDefValues(this);
    return def && def->ToolTips();
}

// Tool tips, auto drop-down, double-click stepping, drop-down sizing and drop-down titles are
// flagged without calling Changed.
void TAxisBarEh::SetToolTips(bool Value) { SetLookValue(FToolTips, Value, cvToolTips); }

bool TAxisBarEh::AlwaysShowEditButton() const
{
    if (LookFlag(this, cvAlwaysShowEditButton))
        return FAlwaysShowEditButton;
    TAxisBarDefValuesEh* def = BarDefValues(this);
    return def && def->AlwaysShowEditButton();
}

void TAxisBarEh::SetAlwaysShowEditButton(bool Value)
{
    if (SetLookValue(FAlwaysShowEditButton, Value, cvAlwaysShowEditButton))
        Changed(false);
}

bool TAxisBarEh::AutoDropDown() const
{
    if (LookFlag(this, cvAutoDropDown))
        return FAutoDropDown;
    TAxisBarDefValuesEh* def = BarDefValues(this);
    return def && def->AutoDropDown();
}

void TAxisBarEh::SetAutoDropDown(bool Value) { SetLookValue(FAutoDropDown, Value, cvAutoDropDown); }

bool TAxisBarEh::DblClickNextVal() const
{
    if (LookFlag(this, cvDblClickNextVal))
        return FDblClickNextVal;
    TAxisBarDefValuesEh* def = BarDefValues(this);
    return def && def->DblClickNextVal();
}

void TAxisBarEh::SetDblClickNextVal(bool Value) { SetLookValue(FDblClickNextVal, Value, cvDblClickNextVal); }

bool TAxisBarEh::DropDownSizing() const
{
    if (LookFlag(this, cvDropDownSizing))
        return FDropDownSizing;
    TAxisBarDefValuesEh* def = BarDefValues(this);
    return def && def->DropDownSizing();
}

void TAxisBarEh::SetDropDownSizing(bool Value) { SetLookValue(FDropDownSizing, Value, cvDropDownSizing); }

bool TAxisBarEh::DropDownShowTitles() const
{
    if (LookFlag(this, cvDropDownShowTitles))
        return FDropDownShowTitles;
    TAxisBarDefValuesEh* def = BarDefValues(this);
    return def && def->DropDownShowTitles();
}

void TAxisBarEh::SetDropDownShowTitles(bool Value)
{
    SetLookValue(FDropDownShowTitles, Value, cvDropDownShowTitles);
}

QString TAxisBarEh::LookupDisplayFields() const
{
    if (LookFlag(this, cvLookupDisplayFields))
        return FLookupDisplayFields;
    // Without its own value, the display fields follow the lookup description's display field
    // name, and are empty when there is no lookup description.
    return LookupParams() ? LookupParams()->LookupDisplayFieldName() : QString();
}

void TAxisBarEh::SetLookupDisplayFields(const QString& Value)
{
    // A new value is flagged when it differs from the current effective value or the property is
    // already flagged.
    if (LookFlag(this, cvLookupDisplayFields) || Value != LookupDisplayFields()) {
        FLookupDisplayFields = Value;
        FAssignedValues.Include(cvLookupDisplayFields);
        // The data list, which this call makes if a factory exists, takes the new display fields
        // at once.
        if (ILookupListGridEh* list = DataList())
            list->SetListFieldName(Value);
    }
    Changed(false);
}

bool TAxisBarEh::DefaultLimitTextToListValues() const
{
    const TAxisBarEhType type = GetBarType();
    // Lookup and key pick-list bars limit text to their list, unless an OnNotInList handler is
    // assigned to deal with unknown text.
    return (type == ctLookupField || type == ctKeyPickList) && !OnNotInList.Assigned();
}

bool TAxisBarEh::LimitTextToListValues() const
{
    return FLimitTextToListValuesStored ? FLimitTextToListValues : DefaultLimitTextToListValues();
}

void TAxisBarEh::SetLimitTextToListValues(bool Value)
{
    // Writing the value always switches it to stored, so it no longer follows the bar's type. The
    // bar is not notified.
    FLimitTextToListValuesStored = true;
    FLimitTextToListValues = Value;
}

void TAxisBarEh::SetLimitTextToListValuesStored(bool Value)
{
    // Same mode again: the value is left alone.
    if (Value == FLimitTextToListValuesStored)
        return;
    // The current default is captured. Switching to stored therefore starts from what the bar
    // showed, and switching back overwrites the own value, which the getter then ignores.
    FLimitTextToListValues = DefaultLimitTextToListValues();
    FLimitTextToListValuesStored = Value;
}

void TAxisBarEh::SetPopupMenu(TPopupMenu* Value)
{
    FPopupMenu = Value;
    // Registers the grid, not the bar, for the menu's free notification.
    if (Value && Grid())
        Value->FreeNotification(Grid());
}

void TAxisBarEh::SetDropDownWidth(int Value)
{
    // Equal widths skip the change notification.
    if (Value == FDropDownWidth)
        return;
    FDropDownWidth = Value;
    Changed(false);
}

TCellButtonStyleEh TAxisBarEh::ButtonStyle() const
{
    TAxisBarMainEditButtonEh* btn = EditButton();
    // An unstored visibility reads as cbsAuto whatever the style, and a stored hidden button reads
    // as cbsNone.
    if (!btn->VisibleStored())
        return cbsAuto;
    if (!btn->GetVisible())
        return cbsNone;
    switch (btn->Style()) {
    case ebsEllipsisEh: return cbsEllipsis;
    case ebsUpDownEh: return cbsUpDown;
    case ebsDropDownEh: return cbsDropDown;
    case ebsAltUpDownEh: return cbsAltUpDown;
    case ebsAltDropDownEh: return cbsAltDropDown;
    // Button styles without a cell style counterpart also read as cbsAuto.
    default: return cbsAuto;
    }
}

void TAxisBarEh::SetButtonStyle(TCellButtonStyleEh Value)
{
    // Writing the style it already reads as is a no-op, so repeating cbsAuto does not snapshot the
    // visibility again.
    if (Value == ButtonStyle())
        return;
    TAxisBarMainEditButtonEh* btn = EditButton();
    switch (Value) {
    // cbsAuto hands visibility back to DefaultVisible and leaves the style as it was.
    case cbsAuto: btn->SetVisibleStored(false); return;
    case cbsNone:
        // cbsNone stores a hidden button and resets its style to drop-down. The style only matters
        // if the button is shown again.
        btn->SetVisible(false);
        btn->SetStyle(ebsDropDownEh);
        return;
    case cbsEllipsis: btn->SetStyle(ebsEllipsisEh); break;
    case cbsUpDown: btn->SetStyle(ebsUpDownEh); break;
    case cbsDropDown: btn->SetStyle(ebsDropDownEh); break;
    case cbsAltUpDown: btn->SetStyle(ebsAltUpDownEh); break;
    case cbsAltDropDown: btn->SetStyle(ebsAltDropDownEh); break;
    }
    // Every visible style ends by storing the button as visible.
    btn->SetVisible(true);
}

// Each setter assigns into the existing owned object and never replaces it, so the change handlers
// attached in EnsureLook stay in place.
TAxisBarTitleEh* TAxisBarEh::Title() const { EnsureLook(); return FTitle.get(); }
void TAxisBarEh::SetTitle(TAxisBarTitleEh* Value) { Title()->Assign(Value); }
TAxisBarMainEditButtonEh* TAxisBarEh::EditButton() const { EnsureLook(); return FEditButton.get(); }
void TAxisBarEh::SetEditButton(TAxisBarMainEditButtonEh* Value) { EditButton()->Assign(Value); }
TEditButtonsEh* TAxisBarEh::EditButtons() const { EnsureLook(); return FEditButtons.get(); }
void TAxisBarEh::SetEditButtons(TEditButtonsEh* Value) { EditButtons()->Assign(Value); }
TColumnDropDownBoxEh* TAxisBarEh::DropDownBox() const { EnsureLook(); return FDropDownBox.get(); }
void TAxisBarEh::SetDropDownBox(TColumnDropDownBoxEh* Value) { DropDownBox()->Assign(Value); }

TDropDownFormCallParamsEh* TAxisBarEh::DropDownFormParams() const
{
    // Made apart from EnsureLook, because DefaultVisible and the read-only check can ask for it
    // before any other look object exists.
    if (!FDropDownFormParams) {
        auto* self = const_cast<TAxisBarEh*>(this);
        FDropDownFormParams.reset(Create<TDropDownFormCallParamsEh>());
        FDropDownFormParams->OnChanged = TNotifyEvent(self, &TAxisBarEh::EditButtonChanged);
        FDropDownFormParams->OnCheckDataIsReadOnly = TCheckDataIsReadOnlyEventEh(
            [self](TObject*, bool& ReadOnly) { self->CheckDataIsReadOnly(ReadOnly); });
        // Registers the cleanup, so its OnChanged handler is detached even when EnsureLook never
        // ran.
        self->FLookCleanup.Bar = self;
    }
    return FDropDownFormParams.get();
}

void TAxisBarEh::SetDropDownFormParams(TDropDownFormCallParamsEh* Value) { DropDownFormParams()->Assign(Value); }

void TAxisBarEh::EditButtonChanged(TObject*) { Changed(false); }

// ---- stored tests ----

bool TAxisBarEh::IsColorStored() const { return LookFlag(this, cvColor) && FColor != DefaultColor(); }
bool TAxisBarEh::IsFontStored() const { return LookFlag(this, cvFont); }
bool TAxisBarEh::IsAlignmentStored() const { return LookFlag(this, cvAlignment) && FAlignment != DefaultAlignment(); }
bool TAxisBarEh::IsImeModeStored() const { return LookFlag(this, cvImeMode) && FImeMode != DefaultImeMode(); }
bool TAxisBarEh::IsImeNameStored() const { return LookFlag(this, cvImeName) && FImeName != DefaultImeName(); }
bool TAxisBarEh::IsWordWrapStored() const { return LookFlag(this, cvWordWrap); }
bool TAxisBarEh::IsBiDiModeStored() const { return LookFlag(this, cvBiDiMode); }
bool TAxisBarEh::IsLookupDisplayFieldsStored() const
{
    // Display fields are compared against the lookup display field name, or an empty string
    // without a lookup description.
    return LookFlag(this, cvLookupDisplayFields) &&
           FLookupDisplayFields != (LookupParams() ? LookupParams()->LookupDisplayFieldName() : QString());
}

// The own value differs from what the bar would follow without it.
#define DOV_DEFAULTED_STORED(Name, Flag, Field, DefExpr)                                      \
    bool TAxisBarEh::Is##Name##Stored() const                                               \
    {                                                                                       \
        if (!LookFlag(this, Flag))                                                          \
            return false;                                                                   \
        TAxisBarDefValuesEh* def = BarDefValues(this);                                      \
        return Field != (def ? DefExpr : decltype(Field){});                                \
    }
// Without grid defaults the comparison is against a value-initialised value: false for the flags,
// and the value 0 for Layout.
DOV_DEFAULTED_STORED(EndEllipsis, cvEndEllipsis, FEndEllipsis, def->EndEllipsis())
DOV_DEFAULTED_STORED(Layout, cvLayout, FLayout, def->Layout())
DOV_DEFAULTED_STORED(HighlightRequired, cvHighlightRequired, FHighlightRequired, def->HighlightRequired())
DOV_DEFAULTED_STORED(ToolTips, cvToolTips, FToolTips, def->ToolTips())
DOV_DEFAULTED_STORED(AlwaysShowEditButton, cvAlwaysShowEditButton, FAlwaysShowEditButton, def->AlwaysShowEditButton())
DOV_DEFAULTED_STORED(AutoDropDown, cvAutoDropDown, FAutoDropDown, def->AutoDropDown())
DOV_DEFAULTED_STORED(DblClickNextVal, cvDblClickNextVal, FDblClickNextVal, def->DblClickNextVal())
DOV_DEFAULTED_STORED(DropDownSizing, cvDropDownSizing, FDropDownSizing, def->DropDownSizing())
DOV_DEFAULTED_STORED(DropDownShowTitles, cvDropDownShowTitles, FDropDownShowTitles, def->DropDownShowTitles())
#undef DOV_DEFAULTED_STORED

void TAxisBarEh::PublishLookProperties(TPublished<TAxisBarEh>& P)
{
    // The published properties of this section, in alphabetical order. Each NoDefault property has
    // a Stored predicate that decides whether it is written.
    P.Prop("Alignment", &TAxisBarEh::Alignment, &TAxisBarEh::SetAlignment)
        .NoDefault()
        .Stored(&TAxisBarEh::IsAlignmentStored);
    P.Prop("AlwaysShowEditButton", &TAxisBarEh::AlwaysShowEditButton, &TAxisBarEh::SetAlwaysShowEditButton)
        .NoDefault()
        .Stored(&TAxisBarEh::IsAlwaysShowEditButtonStored);
    P.Prop("AutoDropDown", &TAxisBarEh::AutoDropDown, &TAxisBarEh::SetAutoDropDown)
        .NoDefault()
        .Stored(&TAxisBarEh::IsAutoDropDownStored);
    P.Prop("BiDiMode", &TAxisBarEh::BiDiMode, &TAxisBarEh::SetBiDiMode).NoDefault().Stored(&TAxisBarEh::IsBiDiModeStored);
    // The button style has no predicate and is written unless it reads as cbsAuto.
    P.Prop("ButtonStyle", &TAxisBarEh::ButtonStyle, &TAxisBarEh::SetButtonStyle).Default(cbsAuto);
    P.Prop("Color", &TAxisBarEh::Color, &TAxisBarEh::SetColor).NoDefault().Stored(&TAxisBarEh::IsColorStored);
    P.Prop("DblClickNextVal", &TAxisBarEh::DblClickNextVal, &TAxisBarEh::SetDblClickNextVal)
        .NoDefault()
        .Stored(&TAxisBarEh::IsDblClickNextValStored);
    P.Prop("DropDownBox", &TAxisBarEh::DropDownBox, &TAxisBarEh::SetDropDownBox);
    // Seven rows match the initial FDropDownRows.
    P.Prop("DropDownRows", &TAxisBarEh::DropDownRows, &TAxisBarEh::SetDropDownRows).Default(7);
    P.Prop("DropDownSpecRow", &TAxisBarEh::DropDownSpecRow, &TAxisBarEh::SetDropDownSpecRow);
    P.Prop("DropDownShowTitles", &TAxisBarEh::DropDownShowTitles, &TAxisBarEh::SetDropDownShowTitles)
        .NoDefault()
        .Stored(&TAxisBarEh::IsDropDownShowTitlesStored);
    P.Prop("DropDownSizing", &TAxisBarEh::DropDownSizing, &TAxisBarEh::SetDropDownSizing)
        .NoDefault()
        .Stored(&TAxisBarEh::IsDropDownSizingStored);
    P.Prop("DropDownWidth", &TAxisBarEh::DropDownWidth, &TAxisBarEh::SetDropDownWidth).Default(0);
    P.Prop("EditButton", &TAxisBarEh::EditButton, &TAxisBarEh::SetEditButton);
    P.Prop("EditButtons", &TAxisBarEh::EditButtons, &TAxisBarEh::SetEditButtons);
    P.Prop("EndEllipsis", &TAxisBarEh::EndEllipsis, &TAxisBarEh::SetEndEllipsis)
        .NoDefault()
        .Stored(&TAxisBarEh::IsEndEllipsisStored);
    // The font has no NoDefault, and its predicate writes it whenever cvFont is flagged.
    P.Prop("Font", &TAxisBarEh::Font, &TAxisBarEh::SetFont).Stored(&TAxisBarEh::IsFontStored);
    P.Prop("HighlightRequired", &TAxisBarEh::HighlightRequired, &TAxisBarEh::SetHighlightRequired)
        .NoDefault()
        .Stored(&TAxisBarEh::IsHighlightRequiredStored);
    P.Prop("ImeMode", &TAxisBarEh::ImeMode, &TAxisBarEh::SetImeMode).NoDefault().Stored(&TAxisBarEh::IsImeModeStored);
    P.Prop("ImeName", &TAxisBarEh::ImeName, &TAxisBarEh::SetImeName).Stored(&TAxisBarEh::IsImeNameStored);
    P.Prop("Layout", &TAxisBarEh::Layout, &TAxisBarEh::SetLayout).NoDefault().Stored(&TAxisBarEh::IsLayoutStored);
    // Written only while the value is stored, not when it follows the bar's type.
    P.Prop("LimitTextToListValues", &TAxisBarEh::LimitTextToListValues, &TAxisBarEh::SetLimitTextToListValues)
        .NoDefault()
        .Stored(&TAxisBarEh::IsLimitTextToListValuesStored);
    P.Prop("LookupDisplayFields", &TAxisBarEh::LookupDisplayFields, &TAxisBarEh::SetLookupDisplayFields)
        .Stored(&TAxisBarEh::IsLookupDisplayFieldsStored);
    P.Prop("MRUList", &TAxisBarEh::MRUList, &TAxisBarEh::SetMRUList);
    P.Prop("PopupMenu", &TAxisBarEh::PopupMenu, &TAxisBarEh::SetPopupMenu);
    P.Prop("Title", &TAxisBarEh::Title, &TAxisBarEh::SetTitle);
    P.Prop("ToolTips", &TAxisBarEh::ToolTips, &TAxisBarEh::SetToolTips).NoDefault().Stored(&TAxisBarEh::IsToolTipsStored);
    P.Prop("WordWrap", &TAxisBarEh::WordWrap, &TAxisBarEh::SetWordWrap).NoDefault().Stored(&TAxisBarEh::IsWordWrapStored);
    P.Event("OnEditButtonClick", &TAxisBarEh::OnEditButtonClick);
    P.Event("OnEditButtonDown", &TAxisBarEh::OnEditButtonDown);
    P.Event("OnNotInList", &TAxisBarEh::OnNotInList);
}

// ---- right to left, text metrics ----

bool TAxisBarEh::UseRightToLeftReading() const { return BiDiMode() != bdLeftToRight; }

bool TAxisBarEh::UseRightToLeftAlignment() const
{
    // Only full right-to-left mirrors alignment. bdRightToLeftNoAlign and bdRightToLeftReadingOnly
    // keep the alignment as set.
    if (BiDiMode() != bdRightToLeft)
        return false;
    // A field's right-aligned number stays where it is; only the default (left) alignment
    // is mirrored.
    return !Field() || Alignment() == taLeftJustify;
}

bool TAxisBarEh::UseRightToLeftScrollBar() const
{
    const TBiDiMode mode = BiDiMode();
    // Both right-to-left modes that are not reading-only move the scroll bar.
    return mode == bdRightToLeft || mode == bdRightToLeftNoAlign;
}

unsigned TAxisBarEh::DrawTextBiDiModeFlagsReadingOnly() const
{
    // The flag set for text drawing carries only the reading direction, never the alignment.
    return UseRightToLeftReading() ? unsigned(DT_RTLREADING) : 0u;
}

bool TAxisBarEh::CurLineWordWrap(int RowHeight)
{
    if (!WordWrap())
        return false;
    TCustomDBAxisGridEh* grid = Grid();
    // Without a grid there is no interline spacing to measure against, so a wrapping bar always
    // wraps.
    if (!grid)
        return true;
    TTextMetric tm;
    // The metrics of the bar's own font come from a measuring canvas.
    GetTextMetrics(MeasureCanvasEh(Font())->Handle(), tm);
    // One line of text takes its full height with both leadings and the interline space; the
    // row's height may include its grid line, so a default-height row stays below that.
    return RowHeight > grid->Interlinear() + tm.tmHeight + tm.tmInternalLeading + tm.tmExternalLeading;
}

// Zero without a grid.
int TAxisBarEh::GetCellHeight(int Row) const { return Grid() ? Grid()->RowHeights(Row) : 0; }
// The base bar does not ask for any row height; 0 stands for no request.
int TAxisBarEh::CalcRowHeight() { return 0; }
// A fixed 3-pixel margin on each text side.
int TAxisBarEh::GetDataCellHorzOffset() const { return 3; }

void TAxisBarEh::SetTextArea(TRect&)
{
    // The base bar has no text area of its own. A bar kind that draws text must override this, or
    // the call throws.
    throw Exception(QStringLiteral(" TAxisBarEh.SetTextArea must be realized in the inherited class."));
}

// Follows AlwaysShowEditButton, including its grid-wide default.
bool TAxisBarEh::EditButtonsShownAlways() const { return AlwaysShowEditButton(); }

// ---- edit buttons ----

int TAxisBarEh::EditButtonsWidth() const
{
    TCustomDBAxisGridEh* grid = Grid();
    // Flat grids with themes off add one pixel per button, for the separator drawn between
    // buttons.
    const bool flat = grid && grid->Flat();
    const bool themesOff = !ThemesEnabledEh();
    int result = 0;
    // The main button counts only while visible. An explicit width wins; otherwise a flat grid
    // uses the default edit button width plus one pixel when themes are off, and a non-flat grid
    // uses the system scroll-bar width.
    if (EditButton()->GetVisible()) {
        if (EditButton()->Width() != 0)
            result = EditButton()->Width();
        else if (flat)
            result = DefaultEditButtonWidth() + (themesOff ? 1 : 0);
        else
            result = GetSystemMetrics(SM_CXVSCROLL);
    }
    // Example: a flat grid, themes off, default width W, a hidden main button and two visible
    // extra buttons of width 0 and 20 give (W + 1) + (20 + 1).
    for (int i = 0; i < EditButtons()->Count(); ++i) {
        TEditButtonEh* btn = EditButtons()->Items(i);
        if (!btn->GetVisible())
            continue;
        if (btn->Width() != 0)
            result += btn->Width();
        else
            result += flat ? DefaultEditButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
        if (flat && themesOff)
            result += 1;
    }
    return result;
}

int TAxisBarEh::GetEditButtonDefaultWidth() const
{
    // An explicit main-button width always wins, whatever the grid's style.
    if (EditButton()->Width() != 0)
        return EditButton()->Width();
    TCustomDBAxisGridEh* grid = Grid();
    // Without a grid, or in a non-flat grid, the system scroll-bar width is used.
    if (!grid || !grid->Flat())
        return GetSystemMetrics(SM_CXVSCROLL);
    return DefaultEditButtonWidth() + (ThemesEnabledEh() ? 0 : 1);
}

int TAxisBarEh::CalcInplaceEditorButtonHeight() const
{
    TCustomDBAxisGridEh* grid = Grid();
    // The grid's in-place editor button height is the floor, and 0 without a grid.
    const int h = grid ? grid->InplaceEditorButtonHeight() : 0;
    // Halves go to the even neighbour, as the processor rounds by default.
    auto height = [](int Width) { return int(std::nearbyint(1.5 * Width)); };
    // The main button's width starts the minimum even when it is 0.
    int smallest = height(EditButton()->Width());
    bool anyWidth = EditButton()->Width() != 0;
    for (int i = 0; i < EditButtons()->Count(); ++i) {
        const int w = EditButtons()->Items(i)->Width();
        anyWidth = anyWidth || w != 0;
        smallest = std::min(smallest, height(w));
    }
    // Example: main width 16 (24) and extra width 20 (30) give a smallest of 24. With h = 20 the
    // result is min(24, DefaultRowHeight); with h = 26 it is 26.
    if (!anyWidth || smallest < h)
        return h;
    // A grid caps the height at its default row height.
    return grid ? std::min(smallest, grid->DefaultRowHeight()) : smallest;
}

// Only a graphic bar that does not edit text needs the button box.
bool TAxisBarEh::EditButtonsBoxNeeded() { return GetBarType() == ctGraphicData && !TextEditing(); }

// The whole cell is the box area by default; the box is right-aligned inside it by
// LayoutEditButtonsBox.
TRect TAxisBarEh::GetEditButtonsBoxRect(const TRect& CellRect) { return CellRect; }

void TAxisBarEh::SetupEditButtonsBox(TEditButtonsBoxEh* Box, const TRect& ARect)
{
    // Bars that need no box leave the box untouched, handlers included.
    if (!EditButtonsBoxNeeded())
        return;
    // The box's handlers point back into this bar, so a box set up here must not outlive it.
    Box->SetOnDown(TButtonDownEventEh(this, &TAxisBarEh::EditButtonsBoxDown));
    Box->SetOnButtonClick(TNotifyEvent(this, &TAxisBarEh::EditButtonsBoxClick));
    Box->SetOnButtonMouseMove(TMouseMoveEvent(this, &TAxisBarEh::EditButtonsBoxMouseMove));
    Box->SetOnButtonMouseUp(TMouseEvent(this, &TAxisBarEh::EditButtonsBoxMouseUp));
    LayoutEditButtonsBox(Box, ARect);
    UpdateEditButtonsBoxState(Box);
}

void TAxisBarEh::LayoutEditButtonsBox(TEditButtonsBoxEh* Box, const TRect& ARect)
{
    // The EndLayout in the Finally runs even if a button assignment throws, so the box is never
    // left in layout mode.
    Box->BeginLayout();
    {
        auto endLayout = Finally([Box] { Box->EndLayout(); });
        // Slot 0 holds the main button and slots 1..Count hold the extra buttons, the order
        // BoxControlIndex relies on.
        Box->SetButtonsCount(EditButtons()->Count() + 1);
        Box->SetFlat(Grid() && Grid()->Flat());
        Box->SetMaxButtonHeight(ARect.Height());
        Box->BtnCtlLine(0).EditButton = EditButton();
        for (int i = 0; i < EditButtons()->Count(); ++i)
            Box->BtnCtlLine(i + 1).EditButton = EditButtons()->Items(i);
    }
    // When no button takes any width, the box is hidden instead of being placed with zero width.
    if (Box->ButtonsWidth() <= 0) {
        Box->SetVisible(false);
        return;
    }
    // Right-aligned in the rectangle. Example: a rectangle right edge of 200 with buttons 34 wide
    // gives a left edge of 166 and the full rectangle height.
    Box->SetBounds(ARect.Right - Box->ButtonsWidth(), ARect.Top, Box->ButtonsWidth(), ARect.Height());
    Box->SetVisible(true);
}

void TAxisBarEh::UpdateEditButtonsBoxState(TEditButtonsBoxEh* Box)
{
    Box->SetBorderActive(true);
    // The grid's default action belongs to one button only: the main one while nothing of the
    // bar claims it, else each extra button that has no handler of its own.
    TAxisBarMainEditButtonEh* main = EditButton();
    // The main button keeps the grid's default action only while it is visible and neither
    // OnEditButtonClick nor OnEditButtonDown is assigned.
    const bool mainHasIt = main->GetVisible() && !OnEditButtonClick.Assigned() && !OnEditButtonDown.Assigned();
    main->SetParentDefinedDefaultAction(mainHasIt);
    for (int i = 0; i < EditButtons()->Count(); ++i) {
        TEditButtonEh* btn = EditButtons()->Items(i);
        // An extra button gets the default action only when the main button does not have it and
        // the extra button has no click or down handler of its own.
        btn->SetParentDefinedDefaultAction(!mainHasIt && !btn->OnClick().Assigned() && !btn->OnDown().Assigned());
    }
    // Must come last, after the default-action flags are set, so the controls pick them up.
    Box->UpdateEditButtonControlsState();
}

void TAxisBarEh::RunEditButtonDefaultAction(TObject* Control, TEditButtonEh* Button, bool IsMouseDown, bool& Handled)
{
    // The sender is passed to the grid as an edit-button control, or as nullptr when it is some
    // other kind of object.
    if (TCustomDBAxisGridEh* grid = Grid())
        grid->EditButtonDefaultAction(this, Handled, IsMouseDown, dynamic_cast<TEditButtonControlEh*>(Control), Button,
                                      nullptr);
}

void TAxisBarEh::EditButtonsBoxClick(TObject* Sender)
{
    TEditButtonsBoxEh* box = nullptr;
    const int index = BoxControlIndex(Sender, box);
    // Clicks from controls outside a box, or not found in it, are ignored.
    if (index < 0)
        return;
    bool handled = false;
    if (index == 0) {
        const TCellButtonStyleEh style = ButtonStyle();
        // For styles that open something, the grid's edit-button click runs first and does not
        // depend on Handled. The bar's event and then the default action follow.
        if (Grid() && (style == cbsEllipsis || style == cbsDropDown || style == cbsAltDropDown))
            Grid()->EditButtonClick();
        if (OnEditButtonClick)
            OnEditButtonClick(Sender, handled);
        // The default action runs only when no handler marked the click handled and the button
        // allows it.
        if (!handled && EditButton()->DefaultAction())
            RunEditButtonDefaultAction(Sender, EditButton(), false, handled);
        return;
    }
    // Guards against a box whose button count no longer matches the bar's extra buttons.
    if (index - 1 >= EditButtons()->Count())
        return;
    TEditButtonEh* btn = EditButtons()->Items(index - 1);
    btn->Click(Sender, handled);
    if (!handled && btn->DefaultAction())
        RunEditButtonDefaultAction(Sender, btn, false, handled);
}

void TAxisBarEh::EditButtonsBoxDown(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled)
{
    // Cleared first, so callers see false when the sender is not a box button.
    Handled = false;
    TEditButtonsBoxEh* box = nullptr;
    const int index = BoxControlIndex(Sender, box);
    if (index < 0)
        return;
    // Focus goes to the box's parent before any handler runs, so the grid is focused when the
    // button acts.
    if (TWinControl* parent = box->Parent(); parent && parent->CanFocus())
        parent->SetFocus();
    if (index == 0) {
        if (OnEditButtonDown)
            OnEditButtonDown(Sender, TopButton, AutoRepeat, Handled);
        if (!Handled && EditButton()->DefaultAction())
            RunEditButtonDefaultAction(Sender, EditButton(), true, Handled);
        return;
    }
    if (index - 1 >= EditButtons()->Count())
        return;
    TEditButtonEh* btn = EditButtons()->Items(index - 1);
    if (btn->OnDown())
        btn->OnDown()(Sender, TopButton, AutoRepeat, Handled);
    // An unhandled press on a button with a drop-down menu opens the menu under the button. A
    // right-aligned menu opens from the button's lower-right corner, any other from its
    // lower-left.
    if (!Handled && btn->DropdownMenu()) {
        auto* control = static_cast<TControl*>(Sender);
        TPopupMenu* menu = btn->DropdownMenu();
        const TPoint corner = menu->Alignment == paRight ? TPoint{control->Width(), control->Height()}
                                                         : TPoint{0, control->Height()};
        const TPoint p = control->ClientToScreen(corner);
        menu->PopupComponent = control;
        menu->Popup(p.X, p.Y);
        // The press that opened the menu must not click the button once the menu is gone.
        LeftClickPending(control);
        // The synthetic button-up after the menu closes ends the press on the control itself.
        control->Perform(WM_LBUTTONUP, 0, 0);
    }
    // The default action still runs when the menu path left Handled false.
    if (!Handled && btn->DefaultAction())
        RunEditButtonDefaultAction(Sender, btn, true, Handled);
}

// The base bar ignores mouse moves and releases in the box; subclasses may override.
void TAxisBarEh::EditButtonsBoxMouseMove(TObject*, TShiftState, int, int) {}
void TAxisBarEh::EditButtonsBoxMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}

namespace {
TEditButtonControlEh* EditorMainButtonControl(const TAxisBarEh* Bar)
{
    TCustomDBAxisGridEh* grid = Bar->Grid();
    auto* editor = grid ? dynamic_cast<TDBAxisGridInplaceEdit*>(grid->InplaceEditor()) : nullptr;
    // Only the in-place editor that is editing this very bar counts, and only when its box has at
    // least one button. Otherwise there is no pressed state to read or write.
    if (!editor || editor->GetAxisBar() != Bar || !editor->ButtonsBox() || editor->ButtonsBox()->ButtonsCount() == 0)
        return nullptr;
    // Slot 0 of the editor's box is the main button.
    return editor->ButtonsBox()->BtnCtlList()[0].EditButtonControl;
}
}

bool TAxisBarEh::EditButtonPressed() const
{
    TEditButtonControlEh* control = EditorMainButtonControl(this);
    // False when the editor is not editing this bar.
    return control && control->AlwaysDown();
}

void TAxisBarEh::SetEditButtonPressed(bool Value)
{
    // Ignored when the editor is not editing this bar.
    if (TEditButtonControlEh* control = EditorMainButtonControl(this))
        control->SetAlwaysDown(Value);
}

// ---- drop-down ----

void TAxisBarEh::DropDown()
{
    TCustomDBAxisGridEh* grid = Grid();
    // Does nothing without a grid or while its in-place editor is hidden; it never shows the
    // editor itself.
    if (!grid || !grid->InplaceEditorVisible())
        return;
    if (auto* editor = dynamic_cast<TDBAxisGridInplaceEdit*>(grid->InplaceEditor()))
        editor->DropDown();
}

QString TAxisBarEh::GetDropDownBoxListField()
{
    // Non-data-list bars drop down their lookup display field, or an empty name without a lookup.
    if (GetBarType() != ctDataList)
        return LookupParams() ? LookupParams()->LookupDisplayFieldName() : QString();
    // A data-list bar tries, in order: the first configured list field, then a list-dataset field
    // with the bar's own field name, then the list dataset's first field. Without a list dataset
    // the result is empty.
    const QString actual = DropDownBox()->GetActualListField();
    if (!actual.isEmpty())
        return actual;
    TDataSource* source = DropDownBox()->ListSource();
    TDataSet* ds = source ? source->DataSet() : nullptr;
    if (!ds)
        return {};
    if (ds->FindField(FieldName()))
        return FieldName();
    return ds->Fields()->Count() > 0 ? ds->Fields()->Fields(0)->FieldName() : QString();
}

void TAxisBarEh::DropDownBoxApplyTextFilter(TDataSet* DataSet, const QString& FieldName, const QString& FilterText,
                                            TLSAutoFilterTypeEh Operation)
{
    // Overridable hook; the base bar applies the common like-filter.
    DefaultDropDownBoxApplyTextFilter(DataSet, FieldName, FilterText, Operation);
}

void TAxisBarEh::DefaultDropDownBoxApplyTextFilter(TDataSet* DataSet, const QString& FieldName,
                                                   const QString& FilterText, TLSAutoFilterTypeEh Operation)
{
    ApplyDropDownBoxTextFilter(DropDownBox(), DataSet, FieldName, FilterText, Operation);
}

void ApplyDropDownBoxTextFilter(const TColumnDropDownBoxEh* Box, TDataSet* DataSet, const QString& FieldName,
                                const QString& FilterText, TLSAutoFilterTypeEh Operation)
{
    // Without a dataset there is nothing to filter.
    if (!DataSet)
        return;
    // Empty text clears the filter expression and leaves the Filtered flag as it is.
    if (FilterText.isEmpty()) {
        DataSet->SetFilter(QString());
        return;
    }
    const QString any = Box->GetLikeWildcardForSeveralCharacters();
    // Begins-with puts the wildcard only after the text, while contains puts it on both sides. Any
    // other operation is handled like begins-with.
    const QString prefix = Operation == lsftContainsEh ? any : QString();
    QString quoted = FilterText;
    // Single quotes are doubled so the text stays one literal. Example: field Name, text O'Br,
    // wildcard "*", contains: [Name] like '*O''Br*'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    DataSet->SetFilter(QLatin1Char('[') + FieldName + QLatin1String("] like '") + prefix + quoted + any +
                       QLatin1Char('\''));
    // The filter is switched on only after the expression is set.
    DataSet->SetFiltered(true);
}

void TAxisBarEh::LookupParamsChanged()
{
    // The grid drops the lookup values it holds for this bar so they are read again.
    if (TCustomDBAxisGridEh* grid = Grid())
        grid->ResetBarLookupValues(this);
}

ILookupListGridEh* TAxisBarEh::DataList() const
{
    // Made once. Later calls return the same list even if the factory changes.
    if (FDataList)
        return FDataList;
    TLookupListGridFactoryEh factory = AxisBarDataListFactoryEh();
    if (!factory)
        return nullptr;
    // A factory may decline by returning nullptr, and DataList then stays unmade.
    ILookupListGridEh* list = factory();
    if (!list)
        return nullptr;
    FDataList = list;
    // The bar owns the list's control, and the list is reached through it. The control's lifetime
    // is therefore the list's lifetime.
    FDataListControl.reset(list->ListControl());
    FDataListControl->SetName(QStringLiteral("DataList"));
    // Display fields reach the new list only when the bar set its own. Otherwise the list keeps
    // its own default.
    if (LookFlag(this, cvLookupDisplayFields))
        list->SetListFieldName(FLookupDisplayFields);
    // The new list shows the bar's current special row.
    list->SetSpecRow(DropDownSpecRow());
    return list;
}

ILookupGridOwner* TAxisBarEh::LookupGridOwner() const
{
    // Made together with the other look objects.
    EnsureLook();
    return FLookGridOwner.get();
}

void TAxisBarEh::DropDownSpecRowChanged(TObject*)
{
    Changed(false);
    // An existing list takes the changed special row at once. A list made later gets it in
    // DataList().
    if (FDataList)
        FDataList->SetSpecRow(DropDownSpecRow());
}

// ---- menus ----

TPopupMenu* TAxisBarEh::GetPopupMenu() { return FPopupMenu ? FPopupMenu : GetSystemPopupMenu(); }

// The bar's own menu wins; otherwise the generated system menu is used.
TPopupMenu* TAxisBarEh::GetSystemPopupMenu()
{
    // Made on first use without an owner component; the unique_ptr frees it with the bar.
    if (!FSystemPopupMenu)
        FSystemPopupMenu.reset(Create<TPopupMenu>(static_cast<TComponent*>(nullptr)));
    // Rebuilt on each call, so the menu reflects the bar's current state.
    FormSystemPopupMenu(FSystemPopupMenu.get());
    return FSystemPopupMenu.get();
}

void TAxisBarEh::FormSystemPopupMenu(TPopupMenu* Menu)
{
    TMenuItem* items = Menu->Items();
    // Items are deleted from the last one down, so the index of each remaining item stays valid.
    while (items->Count() > 0)
        delete items->Items(items->Count() - 1);
    // Without a grid the menu stays empty.
    if (TCustomDBAxisGridEh* grid = Grid())
        grid->FormColumnSystemPopupMenu(this, Menu);
}

// ---- factories ----

TAxisBarTitleEh* TAxisBarEh::CreateTitle() { return new TAxisBarTitleEh(this); }
// Subclasses may return their own title or button kinds. EnsureLook attaches the change handlers
// to whatever is returned.
TAxisBarMainEditButtonEh* TAxisBarEh::CreateMainEditButton() { return new TAxisBarMainEditButtonEh(this); }

TEditButtonsEh* TAxisBarEh::CreateEditButtons()
{
    // Extra buttons are created as TVisibleEditButtonEh items, and the bar is their owner.
    return new TEditButtonsEh(this, TVisibleEditButtonEh::StaticClassInfo());
}
