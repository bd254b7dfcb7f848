// Footer values and footer drawing, footer and title repaints, the sum list's hookup and the
// availability of the clipboard and delete operations.
#include "DBGridEh.h"

#include "platform/vcl/Clipbrd.h"

namespace {

// A total's text by the type of the field it sums, with the footer's format, else the field's;
// false for a type that is not summed.
bool FormatFooterTotal(TField* Field, const QString& FooterFormat, Currency Total, QString& Text)
{
    // The total becomes a double only for the float and integer paths; the BCD paths below format
    // the Currency itself.
    const double v = Total.ToDouble();
    auto* numeric = dynamic_cast<TNumericField*>(Field);
    // The footer's own format wins. With none, a numeric field's DisplayFormat is used; a field of
    // any other class gives an empty format, which selects the type's default rendering below.
    const QString format = !FooterFormat.isEmpty() ? FooterFormat : numeric ? numeric->DisplayFormat() : QString();
    switch (Field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
        // A sum of whole numbers is whole; an average shows its whole part.
        Text = !format.isEmpty() ? FormatFloat(format, v) : QString::number(Total.Value / 10000);
        return true;
    case ftFloat:
    case ftCurrency:
    case ftExtended:
    case ftSingle: {
        if (!format.isEmpty()) {
            Text = FormatFloat(format, v);
            return true;
        }
        auto* f = dynamic_cast<TFloatField*>(Field);
        // Currency rendering needs a TFloatField that reports itself as currency. Other field
        // classes fall back to general format with precision 15 and no fixed decimals.
        const bool money = f && f->GetCurrency();
        Text = FloatToStrF(v, money ? ffCurrency : ffGeneral, f ? f->Precision() : 15,
                           money ? FormatSettings.CurrencyDecimals : 0);
        return true;
    }
    case ftBCD:
    case ftFMTBcd: {
        if (!format.isEmpty()) {
            Text = FormatCurr(format, Total);
            return true;
        }
        auto* f = dynamic_cast<TBCDField*>(Field);
        const bool money = f && f->GetCurrency();
        Text = CurrToStrF(Total, money ? ffCurrency : ffGeneral, money ? FormatSettings.CurrencyDecimals : 0);
        return true;
    }
    // Strings, dates and every other unlisted type give an empty text and false, which
    // FooterTotalText passes on as not summed.
    default:
        Text.clear();
        return false;
    }
}

}  // namespace

// ---------------------------------------------------------------- the sum list

void TCustomDBGridEh::SetSumList(TDBGridEhSumList* Value) { FSumList->Assign(Value); }

// Points the sum list at the grid's current dataset. It points at none when there is no source, no
// dataset, or the dataset is being destroyed, so the list is never handed a dataset that is going
// away.
void TCustomDBGridEh::UpdateSumListDataSet()
{
    if (!FSumList)
        return;
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (ds && ds->ComponentState().Contains(csDestroying))
        ds = nullptr;
    FSumList->SetDataSet(ds);
}

// Called by the sum list when its values change. The scroll bars are refreshed only while the link
// is active and the dataset's controls are enabled, but the footer is invalidated in every case
// that gets past the destruction check.
void TCustomDBGridEh::SumListChanged(TObject*)
{
    if (BeingDestroyed())
        return;
    TDataSet* ds = FDataLink ? FDataLink->DataSet() : nullptr;
    if (FDataLink && FDataLink->Active() && ds && !ds->ControlsDisabled())
        UpdateScrollBars();
    InvalidateFooter();
}

// Passes the sum list itself to the handler, not the sender.
void TCustomDBGridEh::SumListRecalcAll(TObject*)
{
    if (OnSumListRecalcAll)
        OnSumListRecalcAll(FSumList.get());
}

void TCustomDBGridEh::SumListAfterRecalcAll(TObject*)
{
    if (OnSumListAfterRecalcAll)
        OnSumListAfterRecalcAll(FSumList.get());
}

// ---------------------------------------------------------------- footer values

void TCustomDBGridEh::GetFooterValue(int Row, TColumnEh* Column, QString& Text)
{
    // Text starts empty, so every path that finds no footer or no value leaves an empty string.
    Text.clear();
    TColumnFooterEh* footer = Column ? Column->UsedFooter(Row) : nullptr;
    if (!footer)
        return;
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    switch (footer->ValueType()) {
    case fvtSum:
    case fvtAvg:
    case fvtCount: {
        // The footer's field name wins over the column's. A count looks up no field, so its sum is
        // searched with an empty field name.
        const QString name = footer->FieldName().isEmpty() ? Column->FieldName() : footer->FieldName();
        TField* field = ds && footer->ValueType() != fvtCount ? ds->FindField(name) : nullptr;
        const TGroupOperation op = footer->ValueType() == fvtSum ? goSum : footer->ValueType() == fvtAvg ? goAvg : goCount;
        // A missing sum gives a zero Currency. If the total cannot be formatted (a type that is
        // not summed, or no field), the text falls back to a literal 0.
        TDBSum* sum = FSumList->SumCollection()->GetSumByOpAndFName(op, field ? field->FieldName() : QString());
        if (!FooterTotalText(Row, Column, sum ? sum->SumValue() : Currency(), Text))
            Text = QStringLiteral("0");
        break;
    }
    case fvtFieldValue:
        // A job filling the dataset owns its current record.
        if (ds && ds->Active() && !ds->DataRefilling() && !footer->FieldName().isEmpty())
            Text = FormatFieldByDisplayFormat(ds->FieldByName(footer->FieldName()), footer->DisplayFormat());
        break;
    case fvtStaticText:
        Text = footer->Value();
        break;
    case fvtNon:
        break;
    }
}

// Formats a total for the footer of the given row. Counts are formatted directly; other totals go
// through the field's data type. Returns false when there is no footer, no dataset, no field name,
// or no matching field.
bool TCustomDBGridEh::FooterTotalText(int Row, TColumnEh* Column, Currency Total, QString& Text)
{
    Text.clear();
    TColumnFooterEh* footer = Column ? Column->UsedFooter(Row) : nullptr;
    if (!footer)
        return false;
    if (footer->ValueType() == fvtCount) {
        // A count of 3 with an empty DisplayFormat prints as "3".
        const double count = Total.ToDouble();
        Text = footer->DisplayFormat().isEmpty() ? FloatToStr(count) : FormatFloat(footer->DisplayFormat(), count);
        return true;
    }
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    const QString name = footer->FieldName().isEmpty() ? Column->FieldName() : footer->FieldName();
    TField* field = ds && !name.isEmpty() ? ds->FindField(name) : nullptr;
    return field && FormatFooterTotal(field, footer->DisplayFormat(), Total, Text);
}

// Only a hook. The values the caller computed pass through unchanged unless a handler is assigned.
void TCustomDBGridEh::GetFooterParams(int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor& Background,
                                      TAlignment& Alignment, TGridDrawState State, QString& Text)
{
    if (OnGetFooterParams.Assigned())
        OnGetFooterParams(this, DataCol, Row, Column, AFont, Background, Alignment, State, Text);
}

// ---------------------------------------------------------------- footer drawing

void TCustomDBGridEh::DefaultDrawFooterCell(const TRect& Rect, int DataCol, int Row, TColumnEh* Column,
                                            TGridDrawState State)
{
    TCanvas* c = Canvas();
    TRect r = Rect;
    // With 3D footers the cell shrinks by one pixel on each side and the margin drops from 2 to 1.
    // A flat grid lifts the text one more pixel.
    int margin = 2;
    if (FOptionsEh.Contains(dghFooter3D)) {
        margin = 1;
        InflateRect(r, -1, -1);
    }
    const int top = Flat() ? margin - 1 : margin;
    QString text;
    GetFooterValue(Row, Column, text);
    // The background starts from the brush color the caller already set. The handler may change it
    // before it is written back to the brush.
    TColor background = c->Brush()->GetColor();
    TColumnFooterEh* footer = Column ? Column->UsedFooter(Row) : nullptr;
    TAlignment alignment = footer ? footer->Alignment() : taLeftJustify;
    GetFooterParams(DataCol, Row, Column, c->Font(), background, alignment, State, text);
    c->Brush()->SetColor(background);
    // Word wrap needs both the footer's flag and AllowWordWrap. With no column the layout defaults
    // to top.
    const bool wrap = footer && footer->WordWrap() && AllowWordWrap();
    WriteCellText(nullptr, c, !wrap, 0, 0, footer && footer->EndEllipsis(), wrap, Column ? Column->Layout() : tlTop,
                  alignment, text, top, margin, true, r);
}

// ---------------------------------------------------------------- repaints

void TCustomDBGridEh::InvalidateFooter()
{
    // Nothing is repainted before the window handle exists.
    if (HandleAllocated())
        InvalidateFooterRows();
}

void TCustomDBGridEh::InvalidateTitle()
{
    if (!HandleAllocated())
        return;
    // Title rows are those above TopDataOffset. Capping by RowCount keeps the loop in range when
    // the grid has fewer rows than the offset.
    const int rows = std::min(TopDataOffset(), RowCount());
    for (int i = 0; i < rows; ++i)
        InvalidateRow(i);
}

// ---------------------------------------------------------------- clipboard and delete operations

bool TCustomDBGridEh::CheckCopyAction() { return FDataLink && FDataLink->Active(); }

// Delete needs an active, modifiable, non-empty dataset and a grid that is not read-only. Which
// permission then counts depends on the selection type.
bool TCustomDBGridEh::CheckDeleteAction()
{
    if (!FDataLink || !FDataLink->Active() || ReadOnly())
        return false;
    TDataSet* ds = FDataLink->DataSet();
    if (!ds || ds->IsEmpty() || !ds->CanModify())
        return false;
    switch (Selection()->SelectionType()) {
    case gstRecordBookmarks:
    case gstAll:
        return AllowedOperations().Contains(alopDeleteEh);
    // A rectangle or whole columns are cleared rather than removed as records, so the update
    // permission is checked.
    case gstRectangle:
    case gstColumns:
        return AllowedOperations().Contains(alopUpdateEh);
    case gstNon:
        break;
    }
    return false;
}

// Cut needs copy and delete to both be possible.
bool TCustomDBGridEh::CheckCutAction() { return CheckCopyAction() && CheckDeleteAction(); }

bool TCustomDBGridEh::CheckPasteAction()
{
    if (!FDataLink || !FDataLink->Active() || ReadOnly())
        return false;
    TDataSet* ds = FDataLink->DataSet();
    if (!ds || !ds->CanModify())
        return false;
    // The clipboard must hold the grid's registered format, or plain or Unicode text.
    TClipboard* clip = Clipboard();
    if (!clip->HasFormat(RegisterClipboardFormat(QStringLiteral("VCLDBIF"))) && !clip->HasFormat(CF_TEXT) &&
        !clip->HasFormat(CF_UNICODETEXT))
        return false;
    // A record being inserted accepts a paste even without the update permission.
    return ds->State() == dsInsert || AllowedOperations().Contains(alopUpdateEh);
}

bool TCustomDBGridEh::CheckSelectAllAction()
{
    if (!FDataLink || !FDataLink->Active())
        return false;
    TDataSet* ds = FDataLink->DataSet();
    return ds && !ds->IsEmpty() && AllowedSelections().Contains(gstAll);
}

// An action must be listed in EditActions. Cut, copy, paste and delete also need their
// DBGridEhEditActions handler assigned; select all needs no handler.
bool TCustomDBGridEh::EditActionEnabled(TGridEditActionEh Action)
{
    if (!EditActions().Contains(Action))
        return false;
    switch (Action) {
    case geaCutEh: return DBGridEhEditActions.Cut && CheckCutAction();
    case geaCopyEh: return DBGridEhEditActions.Copy && CheckCopyAction();
    case geaPasteEh: return DBGridEhEditActions.Paste && CheckPasteAction();
    case geaDeleteEh: return DBGridEhEditActions.Delete && CheckDeleteAction();
    case geaSelectAllEh: return CheckSelectAllAction();
    }
    return false;
}

// Returns false without acting when the action is disabled, so the result tells whether the action
// ran.
bool TCustomDBGridEh::ExecuteEditAction(TGridEditActionEh Action)
{
    if (!EditActionEnabled(Action))
        return false;
    switch (Action) {
    case geaCutEh: DBGridEhEditActions.Cut(this, false); break;
    case geaCopyEh: DBGridEhEditActions.Copy(this, false); break;
    case geaPasteEh: DBGridEhEditActions.Paste(this, false); break;
    case geaDeleteEh: DBGridEhEditActions.Delete(this, false); break;
    case geaSelectAllEh: Selection()->SelectAll(); break;
    }
    return true;
}
