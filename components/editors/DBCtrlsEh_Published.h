// What the published edits of the family write with their forms (for the units of the family's
// published classes only).
#pragma once

#include "components/editors/DBCtrlsEh.h"
#include "components/foundation/core/DynVarsEh.h"

// The label is a part of its control: its settings go inline with the control's
// ("ControlLabel.Caption = ..."), never as a reference to a component of the form.
template <class C>
void PublishControlLabelEh(TPublished<C>& P)
{
    P.Prop("ControlLabel", [](C* Control) -> TPersistent* { return Control->ControlLabel(); },
           [](C* Control, TPersistent* Value) { Control->ControlLabel()->Assign(Value); });
    P.Prop("ControlLabelLocation", &C::ControlLabelLocation);
}

// The settings every edit of the family shares.
template <class C>
void PublishDBEditCommonEh(TPublished<C>& P)
{
    PublishControlLabelEh(P);
    P.Prop("Alignment", &C::Alignment, &C::SetAlignment).Stored(&C::IsAlignmentStored);
    P.Prop("AlwaysShowBorder", &C::AlwaysShowBorder, &C::SetAlwaysShowBorder).Default(false);
    P.Prop("AutoSelect", [](const C* c) { return c->AutoSelect; }, [](C* c, bool v) { c->AutoSelect = v; })
        .Default(true);
    P.Prop("AutoSize", &C::AutoSize, &C::SetAutoSize).Default(true);
    P.Prop("DataField", &C::DataField, &C::SetDataField);
    P.Prop("DataSource", &C::DataSource, &C::SetDataSource);
    P.Prop("DynProps", &C::DynProps, &C::SetDynProps);
    P.Prop("EditButtons", &C::EditButtons, &C::SetEditButtons);
    P.Prop("EmptyDataInfo", &C::EmptyDataInfo, &C::SetEmptyDataInfo);
    P.Prop("Flat", &C::Flat, &C::SetFlat).Default(false);
    P.Prop("HighlightRequired", &C::HighlightRequired, &C::SetHighlightRequired).Default(false);
    P.Prop("Images", &C::Images, &C::SetImages);
    P.Prop("MRUList", &C::MRUList, &C::SetMRUList);
    P.Prop("ReadOnly", &C::ReadOnly, &C::SetReadOnly).Default(false);
    P.Prop("ShowHint", &C::ShowHint, &C::SetShowHint).Default(false);
    P.Prop("Tooltips", &C::Tooltips, &C::SetTooltips).Default(false);
    P.Prop("WantTabs", &C::WantTabs, &C::SetWantTabs).Default(false);
    P.Prop("WantReturns", &C::WantReturns, &C::SetWantReturns).Default(false);
    P.Event("OnCheckDrawRequiredState", &C::OnCheckDrawRequiredState);
    P.Event("OnCloseDropDownForm", &C::OnCloseDropDownForm);
    P.Event("OnGetFieldData", &C::OnGetFieldData);
    P.Prop("OnGetImageIndex", &C::OnGetImageIndex, &C::SetOnGetImageIndex);
    P.Event("OnOpenDropDownForm", &C::OnOpenDropDownForm);
    P.Event("OnUpdateData", &C::OnUpdateData);
}
