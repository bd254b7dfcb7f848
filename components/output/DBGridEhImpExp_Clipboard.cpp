// Copy, cut, paste and delete of a grid's selection through the clipboard.
#include "DBGridEhImpExp.h"

#include "platform/rtl/Guards.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <algorithm>
#include <typeinfo>

UINT CF_VCLDBIF = 0;
UINT CF_CSV = 0;
UINT CF_RICH_TEXT = 0;

namespace {

TDataSet* GridDataSet(TCustomDBGridEh* Grid)
{
    return Grid && Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
}

// Sets each field of the current record that the column writes to null.
void ClearCells(TColumnsEhList* Columns)
{
    for (int i = 0; i < Columns->Count(); ++i) {
        TColumnEh* column = Columns->Items(i);
        if (!column->CanModify(false))
            continue;
        TDBLookupDataEh* lookup = column->LookupParams();
        TDataSet* ds = GridDataSet(static_cast<TCustomDBGridEh*>(column->Grid()));
        TFieldsArrEh fields;
        if (lookup && lookup->LookupActive())
            fields = GetFieldsArrayByNames(ds, nullptr, lookup->KeyFieldNames());
        else if (column->Field())
            fields.push_back(column->Field());
        for (TField* field : fields) {
            TDataSet* owner = field->DataSet();
            if (!owner->CanModify())
                continue;
            owner->Edit();
            if (owner->State() == dsEdit || owner->State() == dsInsert)
                field->Clear();
        }
    }
}

// Clears the columns' cells in each of the records. A cleared cell can take its record out of
// the rows shown (the table's filter, the search text) once it is posted, and the rows after it
// move up: so the records are named before, each edit is posted before the next record is gone
// to, and a record no longer shown is passed by.
void ClearCellsOfRecords(TDataSet* DataSet, const std::vector<TBookmark>& Rows, TColumnsEhList* Columns)
{
    for (const TBookmark& row : Rows) {
        DataSet->CheckBrowseMode();
        if (!DataSet->BookmarkValid(row))
            continue;
        DataSet->GotoBookmark(row);
        ClearCells(Columns);
    }
    DataSet->CheckBrowseMode();
}

// In a tree the records go top down, by the rows shown now: a parent shown only to reach a
// child of its own is hidden once that child is deleted or cleared out of the rows shown, and
// would be passed by.
void TreeTopDown(TDataSet* DataSet, std::vector<TBookmark>& Rows)
{
    auto* table = dynamic_cast<IMemTableEh*>(DataSet);
    if (!table || !table->GetViewAsTreeList())
        return;
    std::vector<std::pair<int, TBookmark>> shown;
    for (const TBookmark& b : Rows)
        shown.emplace_back(table->InstantReadIndexOfBookmark(b), b);
    std::stable_sort(shown.begin(), shown.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    for (size_t i = 0; i < shown.size(); ++i)
        Rows[i] = shown[i].second;
}

// A memory stream whose block is a string: UTF-16 text written to it goes to the clipboard as
// that string, without decoding a copy of it.
class TUtf16Stream : public TMemoryStream {
public:
    ~TUtf16Stream() override { SetPointer(nullptr, 0); }
    // What was written, up to the first zero, as a clipboard text ends there.
    QString Text()
    {
        FText.truncate(qsizetype(Size() / 2));
        const qsizetype zero = FText.indexOf(QChar(0));
        if (zero >= 0)
            FText.truncate(zero);
        return std::move(FText);
    }

protected:
    void* Realloc(int64_t& newCapacity) override
    {
        if (newCapacity > 0)
            newCapacity = (newCapacity + (MemoryDelta - 1)) & ~(MemoryDelta - 1);
        FText.resize(qsizetype(newCapacity / 2));
        return newCapacity == 0 ? nullptr : FText.data();
    }

private:
    QString FText;
};

// The CSV writer in UTF-8 rather than the code page: what text/csv carries, so a cell's
// characters outside the code page reach other programs whole.
class TUtf8CsvExport : public TDBGridEhExportAsCSV {
protected:
    bool LeanCells() const override { return typeid(*this) == typeid(TUtf8CsvExport); }
    void WriteText(const QString& Text) override
    {
        const QByteArray utf8 = Text.toUtf8();
        FOut.append(utf8.constData(), size_t(utf8.size()));
    }
    void WriteTitleRow(TColumnsEhList* ColumnsList) override
    {
        BeginRow();
        FirstCell = true;
        for (int i = 0; i < ColumnsList->Count(); ++i) {
            BeginCell();
            Quoted(ColumnsList->Items(i)->Title()->Caption());
        }
    }
    void WriteDataCell(TColumnEh*, TColCellParamsEh* CellParams) override
    {
        BeginCell();
        Quoted(CellParams->Text());
    }
    void WriteFooterCell(int, int, TColumnEh*, TFont*, TColor, TAlignment, const QString& Text) override
    {
        BeginCell();
        Quoted(Text);
    }

private:
    void Quoted(const QString& Text)
    {
        if (FQuoteChar == 0) {
            WriteText(Text);
            return;
        }
        const QString quote{QChar(uchar(FQuoteChar))};
        FOut += FQuoteChar;
        WriteText(Text.contains(quote) ? QString(Text).replace(quote, quote + quote) : Text);
        FOut += FQuoteChar;
    }
};

}  // namespace

void DBGridEhImpExpUnitStartUp()
{
    static const bool done = [] {
        CF_VCLDBIF = RegisterClipboardFormat(QStringLiteral("VCLDBIF"));
        CF_CSV = RegisterClipboardFormat(QStringLiteral("Csv"));
        CF_RICH_TEXT = RegisterClipboardFormat(QStringLiteral("Rich Text Format"));
        DBGridEhEditActions.Copy = CopyGridSelectionToClipboard;
        DBGridEhEditActions.Cut = CutGridSelectionToClipboard;
        DBGridEhEditActions.Paste = PasteClipboardIntoGrid;
        DBGridEhEditActions.Delete = DeleteGridSelection;
        return true;
    }();
    (void)done;
}

void CopyGridSelectionToClipboard(TCustomDBGridEh* DBGridEh, bool IsExportAll)
{
    DBGridEhImpExpUnitStartUp();
    CheckGridHasData(DBGridEh);
    PostPendingGridEdit(DBGridEh, QStringLiteral("Копирование не выполнено"));
    TDataSet* ds = GridDataSet(DBGridEh);
    TClipboard* clipboard = Clipboard();
    // Open for all formats, so that together they replace what the clipboard held.
    clipboard->Open();
    auto close = Finally([clipboard] { clipboard->Close(); });
    TDisableControlsGuard<TDataSet> controls(ds);
    // Every format shows the same cells: their texts are formed once.
    TExportCellTexts texts;
    auto put = [&](TDBGridEhExportClass Class, UINT Format, int Zeros) {
        // Written into a byte array the clipboard then holds as it is.
        TBytesStream stream;
        std::unique_ptr<TDBGridEhExport> exporter = Class();
        exporter->SetDBGridEh(DBGridEh);
        exporter->SetCellTexts(&texts);
        exporter->ExportToStream(&stream, IsExportAll);
        texts.Replay();
        static const char zeros[2] = {0, 0};
        stream.WriteBuffer(zeros, Zeros);
        // Trimmed to what was written, the array is taken without a copy.
        stream.SetSize(stream.Size());
        clipboard->SetBuffer(Format, stream.Bytes());
    };
    put(MakeExporter<TDBGridEhExportAsText>, CF_TEXT, 1);
    {
        TUtf16Stream stream;
        TDBGridEhExportAsUnicodeText unicode;
        unicode.SetDBGridEh(DBGridEh);
        unicode.SetCellTexts(&texts);
        unicode.ExportToStream(&stream, IsExportAll);
        texts.Replay();
        clipboard->SetAsText(stream.Text());
    }
    {
        // The code page's CSV is read from this one, as the platform gives it.
        TBytesStream stream;
        TUtf8CsvExport csv;
        csv.SetDBGridEh(DBGridEh);
        csv.SetCellTexts(&texts);
        csv.ExportToStream(&stream, IsExportAll);
        texts.Replay();
        stream.SetSize(stream.Size());
        clipboard->SetBufferUtf8(CF_CSV, stream.Bytes());
    }
    {
        // The largest format by far: written in place rather than through a stream.
        TDBGridEhExportAsRTF rtf;
        rtf.SetDBGridEh(DBGridEh);
        rtf.SetCellTexts(&texts);
        QByteArray bytes = rtf.ExportToBytes(IsExportAll);
        texts.Replay();
        bytes.append('\0');
        clipboard->SetBuffer(CF_RICH_TEXT, bytes);
    }
    put(MakeExporter<TDBGridEhExportAsVCLDBIF>, CF_VCLDBIF, 0);
}

void CutGridSelectionToClipboard(TCustomDBGridEh* DBGridEh, bool IsAll)
{
    CopyGridSelectionToClipboard(DBGridEh, IsAll);
    DeleteGridSelection(DBGridEh, IsAll);
}

void PasteClipboardIntoGrid(TCustomDBGridEh* DBGridEh, bool IsImportAll)
{
    DBGridEhImpExpUnitStartUp();
    // refused whatever the clipboard holds, as a copy is
    CheckGridTakesImport(DBGridEh);
    TClipboard* clipboard = Clipboard();
    clipboard->Open();
    auto close = Finally([clipboard] { clipboard->Close(); });
    UINT format = 0;
    TDBGridEhImportClass importer = nullptr;
    if (clipboard->HasFormat(CF_VCLDBIF)) {
        format = CF_VCLDBIF;
        importer = MakeImporter<TDBGridEhImportAsVCLDBIF>;
    } else if (clipboard->HasFormat(CF_UNICODETEXT)) {
        format = CF_UNICODETEXT;
        importer = MakeImporter<TDBGridEhImportAsUnicodeText>;
    } else if (clipboard->HasFormat(CF_TEXT)) {
        format = CF_TEXT;
        importer = MakeImporter<TDBGridEhImportAsText>;
    } else {
        return;
    }
    TBytesStream stream(clipboard->AsBuffer(format));
    ImportGridFromStream(importer, DBGridEh, &stream, IsImportAll);
}

void DeleteGridSelection(TCustomDBGridEh* DBGridEh, bool IsAll)
{
    TDataSet* ds = GridDataSet(DBGridEh);
    if (!ds)
        return;
    TDBGridEhSelection* selection = DBGridEh->Selection();
    const TDBGridEhSelectionType type = IsAll ? gstAll : selection->SelectionType();
    // What the grid's own delete refuses, a direct call refuses too, before asking anything:
    // a read-only grid keeps its records and cells, one that allows no deleting its records.
    if (DBGridEh->ReadOnly())
        return;
    if ((type == gstRecordBookmarks || type == gstAll) && !DBGridEh->AllowedOperations().Contains(alopDeleteEh))
        return;
    QString question;
    switch (type) {
    case gstNon:
        return;
    case gstRecordBookmarks:
        question = selection->Rows()->Count() == 1
                       ? QStringLiteral("Delete record?")
                       : QStringLiteral("Удалить %1 выбранных записей?").arg(selection->Rows()->Count());
        break;
    case gstRectangle: question = QStringLiteral("Очистить выделенные ячейки?"); break;
    case gstAll: question = QStringLiteral("Удалить все записи?"); break;
    case gstColumns: break;
    }
    if (!question.isEmpty() && DBGridEh->Options().Contains(dgConfirmDelete) &&
        MessageDlg(question, mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}) == mrCancel)
        return;

    DBGridEh->SaveBookmark();
    TDisableControlsGuard<TDataSet> controls(ds);
    switch (type) {
    case gstRecordBookmarks: {
        // The list changes as its records go: work on a copy, last first.
        std::vector<TBookmark> rows;
        for (int i = selection->Rows()->Count() - 1; i >= 0; --i)
            rows.push_back(selection->Rows()->GetItem(i));
        TreeTopDown(ds, rows);
        for (const TBookmark& b : rows)
            if (ds->BookmarkValid(b)) {
                ds->GotoBookmark(b);
                ds->Delete();
            }
        selection->Clear();
        break;
    }
    case gstRectangle: {
        TDBGridEhSelectionRect* rect = selection->Rect();
        TColumnsEhList columns;
        for (int i = rect->LeftCol(); i <= rect->RightCol(); ++i)
            if (DBGridEh->Columns()->Items(i)->Visible())
                columns.Add(DBGridEh->Columns()->Items(i));
        // Taken before any record is edited: clearing a grouped column can move a record. A tree
        // node shown only to reach the records below it goes with them, so it comes first.
        std::vector<TBookmark> rows = rect->ShownRecords();
        TreeTopDown(ds, rows);
        ClearCellsOfRecords(ds, rows, &columns);
        DBGridEh->RestoreBookmark();
        break;
    }
    case gstColumns: {
        std::vector<TBookmark> rows;
        for (ds->First(); !ds->Eof(); ds->Next())
            rows.push_back(ds->Bookmark());
        ClearCellsOfRecords(ds, rows, selection->Columns());
        DBGridEh->RestoreBookmark();
        break;
    }
    case gstAll:
        ds->First();
        while (!ds->Eof() && !ds->IsEmpty())
            ds->Delete();
        // The records it named are gone: a record added later is not selected by it.
        selection->Clear();
        break;
    case gstNon:
        break;
    }
}
