// The export walk and the module routines; the text, CSV and BIFF writers live in their own files.
#include "DBGridEhImpExp.h"

#include "components/dbgrid/DBGridEh_GroupView.h"
#include "components/foundation/PlatformBridgeEh.h"
#include "platform/rtl/ComponentRef.h"
#include "platform/rtl/Guards.h"

#include <QDir>
#include <optional>
#include <typeinfo>

// ---------------------------------------------------------------- TDBGridEhExport

TDBGridEhExport::TDBGridEhExport() : FColCellParamsEh(std::make_unique<TColCellParamsEh>()) {}

TDBGridEhExport::~TDBGridEhExport() = default;

// ---------------------------------------------------------------- TGridRefEh

TGridRefEh::TGridRefEh(TCustomDBGridEh*& Field) : FField(Field) {}

TGridRefEh::~TGridRefEh()
{
    if (FWatch)
        SetComponentRef<TCustomDBGridEh>(FWatch.get(), FField, nullptr);
}

void TGridRefEh::Set(TCustomDBGridEh* Value)
{
    if (!FWatch)
        FWatch.reset(Create<TFreeNotifier>([this](TComponent* Freed) {
            if (Freed == FField)
                FField = nullptr;
        }));
    SetComponentRef(FWatch.get(), FField, Value);
}

bool TDBGridEhExport::LeanCells() const
{
    const std::type_info& type = typeid(*this);
    return type == typeid(TDBGridEhExportAsText) || type == typeid(TDBGridEhExportAsUnicodeText) ||
           type == typeid(TDBGridEhExportAsCSV) || type == typeid(TDBGridEhExportAsXLS) ||
           type == typeid(TDBGridEhExportAsRTF) || type == typeid(TDBGridEhExportAsVCLDBIF);
}

void TDBGridEhExport::WriteOut(const void* Buffer, int64_t Count)
{
    FStreamFailed = true;
    FStream->WriteBuffer(Buffer, Count);
    FStreamFailed = false;
}

TDataSet* TDBGridEhExport::DataSet() const
{
    return FDBGridEh && FDBGridEh->DataSource() ? FDBGridEh->DataSource()->DataSet() : nullptr;
}

Currency TDBGridEhExport::FooterValue(int Row, int Col) const
{
    const size_t i = size_t(Col + Row * (FExpCols ? FExpCols->Count() : 0));
    return i < FFooterValues.size() ? FFooterValues[i] : Currency();
}


std::unique_ptr<TColumnsEhList> VisibleColumnsOf(TCustomDBGridEh* Grid)
{
    auto list = std::make_unique<TColumnsEhList>();
    if (TAxisBarsEhList* bars = Grid->VisibleAxisBars())
        for (int i = 0; i < bars->Count(); ++i)
            list->Add(bars->Items(i));
    return list;
}

void TDBGridEhExport::ExportToFile(const QString& FileName, bool IsExportAll)
{
    CheckGridHasData(FDBGridEh);
    // the stream's own errors name neither the file nor the reason in the user's words
    const auto fail = [&FileName](const EStreamError& e) {
        throw EFCreateError(QStringLiteral("Файл \"%1\" не записан: %2.")
                              .arg(QDir::toNativeSeparators(FileName), FileWriteFailureText(FileName, e.ErrorCode)));
    };
    std::optional<TSaveFileStream> stream;
    try {
        stream.emplace(FileName);
    } catch (const EStreamError& e) {
        fail(e);
    }
    try {
        ExportToStream(&*stream, IsExportAll);
        stream->Commit();
    } catch (const EStreamError& e) {
        fail(e);
    }
}

void TDBGridEhExport::Prepare(TColumnsEhList* Columns, int RowCount)
{
    if (!FExpCols)
        FExpCols = Columns;
    const bool titles = FDBGridEh->Options().Contains(dgTitles);
    CheckSize(Columns->Count(), RowCount < 0 ? -1 : RowCount + (titles ? 1 : 0) + FDBGridEh->FooterRowCount());
    FFooterValues.assign(size_t(FDBGridEh->FooterRowCount() * FExpCols->Count()), Currency());
    if (FCellTexts && !FCellTexts->Replaying() && RowCount > 0)
        FCellTexts->Reserve(size_t(RowCount) * size_t(Columns->Count()));
    WritePrefix();
    if (titles)
        WriteTitleRow(Columns);
}

void TDBGridEhExport::WriteFooterRows(TColumnsEhList* Columns)
{
    // The column footers alone, totalled over the records written: the whole data's group
    // footers would total records that were not.
    for (int i = 0; i < FDBGridEh->FooterRowCount(); ++i)
        WriteFooterRow(Columns, i);
}

void TDBGridEhExport::WriteAllRecords(TColumnsEhList* Columns)
{
    TDataSet* ds = DataSet();
    // Grouped rows go out as the grid shows them, group after group and each group in the sort
    // order, those of closed groups too: the table's own order is the sort alone, and a sort
    // by another column than the groups' would scatter every group over the file.
    if (IMemTableEh* table = FDBGridEh->GroupingRowsShown() ? FDBGridEh->DataGrouping()->IntMemTable() : nullptr) {
        std::vector<int> rows;
        FDBGridEh->DataGrouping()->GroupDataTree()->RecordRowsInOrder(rows);
        Prepare(Columns, int(rows.size()));
        for (const int row : rows) {
            const int cur = table->GetInstantReadCurRow();
            if (row != cur)
                ds->MoveBy(row - cur);
            // A row the table no longer has (it shrank while being written) ends the walk.
            if (table->GetInstantReadCurRow() != row)
                break;
            WriteRecordRow(Columns);
            AccumulateFooterValues();
        }
        WriteFooterRows(Columns);
        return;
    }
    const int count = ds->RecordCount();
    Prepare(Columns, count);
    ds->First();
    while (!ds->Eof()) {
        WriteRecordRow(Columns);
        AccumulateFooterValues();
        // A table that grows while it is written stops at the count taken at the start.
        if (ds->IsSequenced() && ds->RecNo() >= count)
            break;
        ds->Next();
    }
    WriteFooterRows(Columns);
}

void TDBGridEhExport::ExportToStream(TStream* AStream, bool IsExportAll)
{
    CheckGridHasData(FDBGridEh);
    PostPendingGridEdit(FDBGridEh);
    TakeGridFooterTexts();
    FStream = AStream;
    FStreamFailed = false;
    FLeanCells = LeanCells();
    auto formed = OnFailure([this] {
        if (!FStreamFailed)
            WriteFormed();
    });
    FLooksOf = nullptr;
    FFooterColumns.clear();
    TCustomDBGridEh* grid = FDBGridEh;
    TDataSet* ds = DataSet();
    const TDBGridEhSelectionType type = IsExportAll ? gstAll : grid->Selection()->SelectionType();
    std::unique_ptr<TColumnsEhList> visible = VisibleColumnsOf(grid);
    std::unique_ptr<TColumnsEhList> temp;
    {
        // The grid answers the table's moves by making the current record's own row current,
        // which opens its group: the groups, the row and the scroll are put back after the walk.
        TDBGridEhGroupViewEh view(grid);
        auto keepView = Finally([&view] { view.Restore(); });
        TDisableControlsGuard<TDataSet> controls(ds);
        grid->SaveBookmark();
        auto restore = Finally([grid] { grid->RestoreBookmark(); });
        switch (type) {
        case gstRecordBookmarks: {
            TBookmarkListEh* rows = grid->Selection()->Rows();
            Prepare(visible.get(), rows->Count());
            for (int i = 0; i < rows->Count(); ++i) {
                ds->GotoBookmark(rows->GetItem(i));
                AccumulateFooterValues();
                WriteRecordRow(visible.get());
            }
            WriteFooterRows(visible.get());
            break;
        }
        case gstRectangle: {
            TDBGridEhSelectionRect* rect = grid->Selection()->Rect();
            temp = std::make_unique<TColumnsEhList>();
            for (int i = rect->LeftCol(); i <= rect->RightCol(); ++i)
                if (grid->Columns()->Items(i)->Visible())
                    temp->Add(grid->Columns()->Items(i));
            const std::vector<TBookmark> rows = rect->ShownRecords();
            Prepare(temp.get(), int(rows.size()));
            for (const TBookmark& row : rows) {
                ds->GotoBookmark(row);
                WriteRecordRow(temp.get());
                AccumulateFooterValues();
            }
            WriteFooterRows(temp.get());
            break;
        }
        case gstColumns:
            WriteAllRecords(grid->Selection()->Columns());
            break;
        case gstAll:
            WriteAllRecords(visible.get());
            break;
        case gstNon: {
            TDataSource* master = ds->GetDataSource();
            if (master && master->DataSet() && !master->DataSet()->IsEmpty())
                return;
            temp = std::make_unique<TColumnsEhList>();
            const int selected = grid->SelectedIndex();
            if (selected >= 0 && selected < grid->Columns()->Count())
                temp->Add(grid->Columns()->Items(selected));
            if (!FExpCols)
                FExpCols = temp.get();
            WritePrefix();
            WriteRecordRow(temp.get());
            break;
        }
        }
    }
    WriteSuffix();
    // The last cell's text may point into texts shared with other exports.
    FColCellParamsEh->FText.clear();
    // The lists die with this call; the exporter serves one export.
    if (FExpCols == temp.get() || FExpCols == visible.get()) {
        FOwnedExpCols = FExpCols == temp.get() ? std::move(temp) : std::move(visible);
        FExpCols = FOwnedExpCols.get();
    }
}

void TDBGridEhExport::AccumulateFooterValues()
{
    if (!FExpCols || FDBGridEh->FooterRowCount() == 0)
        return;
    if (FFooterColumns.size() != size_t(FExpCols->Count())) {
        FFooterColumns.clear();
        for (int c = 0; c < FExpCols->Count(); ++c)
            FFooterColumns.push_back(FExpCols->Items(c));
    }
    FDBGridEh->SumList()->AccumulateFooterValues(FFooterColumns, FDBGridEh->FooterRowCount(), FFooterValues);
}

void TDBGridEhExport::SetCellText(TColumnEh* Column, bool ColumnEvent, QString& Text)
{
    // An event sees the text and may change it: such cells are formed by every export.
    if (ColumnEvent || FDBGridEh->OnGetCellParams) {
        Text = Column->DisplayText();
        return;
    }
    if (FLeanCells && !UsesCellTexts()) {
        Text = QString();
        return;
    }
    if (!FCellTexts) {
        Text = Column->DisplayText();
        return;
    }
    if (FCellTexts->Replaying()) {
        if (!FCellTexts->Take(Text))
            Text = Column->DisplayText();
        return;
    }
    Text = Column->DisplayText();
    FCellTexts->Put(Text);
}

const TDBGridEhExport::TColumnLook& TDBGridEhExport::Look(TColumnsEhList* Columns, int Index)
{
    if (FLooksOf != Columns || FLooks.size() != size_t(Columns->Count())) {
        FLooksOf = Columns;
        FLooks.clear();
        for (int i = 0; i < Columns->Count(); ++i) {
            TColumnEh* column = Columns->Items(i);
            FLooks.push_back({column, column->Font(), column->Color(), column->Alignment()});
        }
    }
    return FLooks[size_t(Index)];
}

TFont* TDBGridEhExport::ColumnFont(TColumnEh* Column)
{
    return FCellLook && FCellLook->Column == Column ? FCellLook->Font : Column->Font();
}

void TDBGridEhExport::WriteRecordRow(TColumnsEhList* ColumnsList)
{
    TFont font;
    TColCellParamsEh* params = FColCellParamsEh.get();
    // A cell event may change any column, so a row with one reads every column afresh.
    bool rowEvent = bool(FDBGridEh->OnGetCellParams);
    for (int i = 0; i < ColumnsList->Count() && !rowEvent; ++i)
        rowEvent = bool(ColumnsList->Items(i)->OnGetCellParams());
    for (int i = 0; i < ColumnsList->Count(); ++i) {
        TColumnEh* column = ColumnsList->Items(i);
        const TColumnLook* look = rowEvent ? nullptr : &Look(ColumnsList, i);
        // Of this unit's writers, only the cell events look at the font, the image index and the
        // check box; each reads the field again (the check box formats its text), so they are
        // left out without one. Another writer may read them all.
        const bool columnEvent = bool(column->OnGetCellParams());
        const bool event = FDBGridEh->OnGetCellParams || columnEvent;
        const bool whole = columnEvent || !FLeanCells;
        if (event || !FLeanCells)
            font.Assign(column->Font());
        params->FRow = -1;
        params->FCol = -1;
        params->FState = TGridDrawState();
        // Without an event nothing changes the font: the column's own is read as it is.
        params->FFont = event || !FLeanCells || !FCellFontUsed ? &font : look ? look->Font : column->Font();
        params->FBackground = look ? look->Color : column->Color();
        params->FAlignment = look ? look->Alignment : column->Alignment();
        params->FImageIndex = whole ? column->GetImageIndex() : -1;
        SetCellText(column, columnEvent, params->FText);
        params->FCheckboxState = whole ? column->CheckboxState() : cbUnchecked;
        if (FDBGridEh->OnGetCellParams) {
            TColor color = column->Color();
            FDBGridEh->OnGetCellParams(FDBGridEh, column, &font, color, TGridDrawState());
            params->FBackground = color;
        }
        column->GetColCellParams(false, params);
        FCellLook = look;
        FCellCol = i;
        WriteDataCell(column, params);
        FCellLook = nullptr;
        FCellCol = -1;
    }
}

QString TDBGridEhExport::FooterTotalText(int Row, int Col, TColumnEh* Column)
{
    QString text;
    FDBGridEh->FooterTotalText(Row, Column, FooterValue(Row, Col), text);
    return text;
}

void TDBGridEhExport::TakeGridFooterTexts()
{
    FGridFooterTexts.clear();
    TDBGridColumnsEh* columns = FDBGridEh->Columns();
    for (int row = 0; row < FDBGridEh->FooterRowCount(); ++row)
        for (int i = 0; i < columns->Count(); ++i) {
            TColumnEh* column = columns->Items(i);
            TColumnFooterEh* footer = column->UsedFooter(row);
            if (footer && footer->ValueType() != fvtSum && footer->ValueType() != fvtCount)
                FDBGridEh->GetFooterValue(row, column, FGridFooterTexts[{row, column}]);
        }
}

void TDBGridEhExport::WriteFooterRow(TColumnsEhList* ColumnsList, int FooterNo)
{
    TFont font;
    for (int i = 0; i < ColumnsList->Count(); ++i) {
        TColumnEh* column = ColumnsList->Items(i);
        TColumnFooterEh* footer = column->UsedFooter(FooterNo);
        TColor background = clWindow;
        TAlignment alignment = taLeftJustify;
        QString text;
        if (footer) {
            font.Assign(footer->Font());
            background = footer->Color();
            alignment = footer->Alignment();
            if (footer->ValueType() == fvtSum || footer->ValueType() == fvtCount)
                text = FooterTotalText(FooterNo, i, column);
            else
                text = FGridFooterTexts[{FooterNo, column}];
        }
        if (FDBGridEh->OnGetFooterParams)
            FDBGridEh->OnGetFooterParams(FDBGridEh, column->Index(), FooterNo, column, &font, background, alignment,
                                         TGridDrawState(), text);
        WriteFooterCell(i, FooterNo, column, &font, background, alignment, text);
    }
}

// ---------------------------------------------------------------- module routines

void CheckGridHasData(TCustomDBGridEh* DBGridEh, const QString& Action)
{
    const auto refused = [&Action](const char* Why) {
        return EDBGridEhExportError(Action + QStringLiteral(" невозможна: ") + QString::fromUtf8(Why));
    };
    if (!DBGridEh)
        throw refused("таблица не задана или уже закрыта.");
    TDataSet* ds = DBGridEh->DataSource() ? DBGridEh->DataSource()->DataSet() : nullptr;
    if (!ds)
        throw refused("у таблицы нет набора данных.");
    if (!ds->Active())
        throw refused("набор данных таблицы закрыт.");
}

void PostPendingGridEdit(TCustomDBGridEh* DBGridEh, const QString& NotMade)
{
    TDataSet* ds = DBGridEh && DBGridEh->DataSource() ? DBGridEh->DataSource()->DataSet() : nullptr;
    if (!ds || !ds->Active() || (ds->State() != dsEdit && ds->State() != dsInsert))
        return;
    // the reason follows in the sentence: its first letter is lowered unless it opens an
    // abbreviation
    const auto notMade = [&NotMade](QString Why) {
        if (Why.size() > 1 && Why.at(0).isUpper() && Why.at(1).isLower())
            Why[0] = Why.at(0).toLower();
        return EDBGridEhExportError(NotMade + QStringLiteral(": ") + Why);
    };
    try {
        ds->CheckBrowseMode();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw notMade(e.Message());
    } catch (const std::exception& e) {
        throw notMade(QString::fromUtf8(e.what()));
    }
}

void ExportGridToStream(TDBGridEhExportClass ExpClass, TCustomDBGridEh* DBGridEh, TStream* Stream, bool IsExportAll)
{
    std::unique_ptr<TDBGridEhExport> exporter = ExpClass();
    exporter->SetDBGridEh(DBGridEh);
    exporter->ExportToStream(Stream, IsExportAll);
}

void ExportGridToFile(TDBGridEhExportClass ExpClass, TCustomDBGridEh* DBGridEh, const QString& FileName,
                      bool IsExportAll)
{
    std::unique_ptr<TDBGridEhExport> exporter = ExpClass();
    exporter->SetDBGridEh(DBGridEh);
    exporter->ExportToFile(FileName, IsExportAll);
}
