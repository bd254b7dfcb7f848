// The import walk over the target records and the tab-separated text importers.
#include "DBGridEhImpExp.h"

#include "platform/rtl/Guards.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <QRegularExpression>
#include <cstring>

namespace {

// The user's No to the error question: the import ends without a message.
struct TImportStopped {};

bool Editing(TDataSet* DataSet)
{
    const TDataSetState s = DataSet->State();
    return s == dsEdit || s == dsInsert;
}

std::unique_ptr<TColumnsEhList> VisibleColumnsFrom(TCustomDBGridEh* Grid, int First, int Last)
{
    auto list = std::make_unique<TColumnsEhList>();
    for (int i = std::max(0, First); i <= Last && i < Grid->Columns()->Count(); ++i)
        if (Grid->Columns()->Items(i)->Visible())
            list->Add(Grid->Columns()->Items(i));
    return list;
}

// The platform's conversion and range errors in the language of the question they stand in
// ("'P1b' is not a valid date" becomes "'P1b' — не дата"); any other message as it is.
QString PasteErrorText(const QString& Message)
{
    static const QRegularExpression notValid(
        QStringLiteral("^('.*') is not a valid (date|time|date and time|integer value|floating point value|BCD value|"
                       "boolean value)$"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression notBoolean(QStringLiteral("^('.*') is not a valid boolean value for field ('.*')$"),
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression outOfRange(
        QStringLiteral("^(.*) is not a valid value for field ('.*')\\. The allowed range is (.*) to (.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch m = notValid.match(Message);
    if (m.hasMatch()) {
        const QString kind = m.captured(2);
        const QString said = kind == u"date"            ? QStringLiteral("не дата")
                             : kind == u"time"          ? QStringLiteral("не время")
                             : kind == u"date and time" ? QStringLiteral("не дата и время")
                             : kind == u"boolean value" ? QStringLiteral("не логическое значение")
                                                        : QStringLiteral("не число");
        return m.captured(1) + QStringLiteral(" — ") + said;
    }
    m = notBoolean.match(Message);
    if (m.hasMatch())
        return m.captured(1) + QStringLiteral(" — не логическое значение для поля ") + m.captured(2);
    m = outOfRange.match(Message);
    if (m.hasMatch())
        return m.captured(1) + QStringLiteral(" — вне допустимого для поля %1 диапазона от %2 до %3")
                                   .arg(m.captured(2), m.captured(3), m.captured(4));
    return Message;
}

}  // namespace

// ---------------------------------------------------------------- TDBGridEhImport

TDBGridEhImport::TDBGridEhImport() = default;
TDBGridEhImport::~TDBGridEhImport() = default;

TDataSet* TDBGridEhImport::DataSet() const
{
    return FDBGridEh && FDBGridEh->DataSource() ? FDBGridEh->DataSource()->DataSet() : nullptr;
}

void TDBGridEhImport::ImportFromFile(const QString& FileName, bool IsImportAll)
{
    CheckGridTakesImport(FDBGridEh);
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    ImportFromStream(&stream, IsImportAll);
}

void TDBGridEhImport::AskToIgnoreError(const Exception& E)
{
    if (FIgnoreAll)
        return;
    const int answer = MessageDlg(QStringLiteral("Ошибка при вставке значения:\n") + PasteErrorText(E.Message()) +
                                      QStringLiteral("\n\nИгнорировать ошибку?"),
                                  mtError, TMsgDlgButtons{mbYes, mbNo, mbAll});
    if (answer == mrAll)
        FIgnoreAll = true;
    else if (answer != mrYes)
        throw TImportStopped();
}

void TDBGridEhImport::ReadRecord(TColumnsEhList* ColumnsList)
{
    for (int i = 0; i < ColumnsList->Count(); ++i)
        ReadValue(ColumnsList->Items(i));
}

void TDBGridEhImport::InsertLoop(bool Append)
{
    TDataSet* ds = DataSet();
    // Columns that all refuse a value would leave nothing but empty records behind.
    bool anyTakes = false;
    for (int i = 0; i < FImpCols->Count() && !anyTakes; ++i)
        anyTakes = FImpCols->Items(i)->CanModify(false);
    if (!anyTakes)
        return;
    while (!Eos) {
        if (Append)
            ds->Append();
        else
            ds->Insert();
        ReadRecord(FImpCols);
        ds->Post();
        if (!Append)
            ds->Next();
    }
}

void TDBGridEhImport::ImportFromStream(TStream* AStream, bool IsImportAll)
{
    CheckGridTakesImport(FDBGridEh);
    FStream = AStream;
    Eos = false;
    FIgnoreAll = false;
    TCustomDBGridEh* grid = FDBGridEh;
    TDataSet* ds = DataSet();
    // A read-only grid takes no value, and no record is appended or inserted through it.
    if (grid->ReadOnly())
        return;
    if (IsImportAll) {
        grid->Selection()->Clear();
        ds->First();
        if (TColumnEh* first = grid->FirstVisibleColumn())
            grid->SetSelectedIndex(first->Index());
    }
    const bool append = ds->Eof();
    const bool insertMode = ds->State() == dsInsert;
    if (!insertMode)
        grid->SaveBookmark();
    std::unique_ptr<TColumnsEhList> columns;
    TDisableControlsGuard<TDataSet> controls(ds);
    auto restore = Finally([&] {
        if (!insertMode)
            grid->RestoreBookmark();
    });
    // From the current record to the dataset's end or the source's.
    auto untilEos = [&] {
        while (!ds->Eof() && !Eos) {
            ReadRecord(FImpCols);
            ds->Next();
        }
    };
    // Each kind of selection has its columns; the text's prefix is read before any record.
    const TDBGridEhSelectionType type = grid->Selection()->SelectionType();
    TDBGridEhSelectionRect* rect = grid->Selection()->Rect();
    switch (type) {
    case gstRectangle: columns = VisibleColumnsFrom(grid, rect->LeftCol(), rect->RightCol()); break;
    case gstColumns: break;
    case gstNon: columns = VisibleColumnsFrom(grid, grid->SelectedIndex(), grid->Columns()->Count() - 1); break;
    default: columns = VisibleColumnsFrom(grid, 0, grid->Columns()->Count() - 1); break;
    }
    FImpCols = type == gstColumns ? grid->Selection()->Columns() : columns.get();
    try {
        ReadPrefix();
        if (insertMode) {
            InsertLoop(append);
        } else {
            switch (type) {
            case gstRecordBookmarks: {
                TBookmarkListEh* rows = grid->Selection()->Rows();
                for (int i = 0; i < rows->Count() && !Eos; ++i) {
                    ds->GotoBookmark(rows->GetItem(i));
                    ReadRecord(FImpCols);
                }
                break;
            }
            case gstRectangle:
                // Taken before any record is edited: a pasted group key can move a record.
                for (const TBookmark& row : rect->ShownRecords()) {
                    if (Eos)
                        break;
                    ds->GotoBookmark(row);
                    ReadRecord(FImpCols);
                }
                break;
            case gstColumns:
            case gstAll:
                ds->First();
                untilEos();
                break;
            case gstNon:
                grid->RestoreBookmark();
                untilEos();
                if (grid->AllowedOperations().Contains(alopAppendEh))
                    InsertLoop(true);
                break;
            }
        }
        ReadSuffix();
    } catch (...) {
        // The record the import stopped in keeps none of the values it was given.
        if (Editing(ds))
            ds->Cancel();
        try {
            throw;
        } catch (const TImportStopped&) {
        }
    }
}

// ---------------------------------------------------------------- TDBGridEhImportAsText

QString TDBGridEhImportAsText::ErrorPlace() const { return QStringLiteral("TDBGridEhImportAsText.CheckState: "); }

QString TDBGridEhImportAsUnicodeText::ErrorPlace() const
{
    return QStringLiteral("TDBGridEhImportAsUnicodeText.CheckState: ");
}

void TDBGridEhImportAsText::FormatError() const
{
    throw Exception(ErrorPlace() + QStringLiteral("Неверный формат текста"));
}

QString TDBGridEhImportAsText::DecodeText(const QByteArray& Bytes)
{
    const qsizetype zero = Bytes.indexOf('\0');
    return CP1251ToUnicode(zero >= 0 ? Bytes.left(zero) : Bytes);
}

QString TDBGridEhImportAsUnicodeText::DecodeText(const QByteArray& Bytes)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "UTF-16 input assumes a little-endian machine");
    QString all(Bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(all.data(), Bytes.constData(), size_t(all.size()) * 2);
    const qsizetype zero = all.indexOf(QChar(0));
    // Half a code unit before the end is no text.
    if (zero < 0 && Bytes.size() % 2 != 0)
        FormatError();
    const qsizetype from = !all.isEmpty() && all[0] == QChar(0xFEFF) ? 1 : 0;
    QString text = all.mid(from, (zero < 0 ? all.size() : zero) - from);
    // Surrogates come in pairs, or the text is not UTF-16.
    if (!text.isValidUtf16())
        FormatError();
    return text;
}

void TDBGridEhImportAsText::ReadPrefix()
{
    const int64_t left = FStream->Size() - FStream->Position();
    FText = DecodeText(left > 0 ? FStream->ReadBytes(left) : QByteArray());
    // A CR must end a line; checked before anything is written.
    for (qsizetype i = FText.indexOf(u'\r'); i >= 0; i = FText.indexOf(u'\r', i + 1))
        if (i + 1 >= FText.size() || FText[i + 1] != u'\n')
            FormatError();
    FPos = 0;
    FLastState = FText.isEmpty() ? itssEof : itssNewLine;
    Eos = FText.isEmpty();
}

void TDBGridEhImportAsText::ReadField()
{
    FLastString.clear();
    const qsizetype size = FText.size();
    auto endOfField = [&](qsizetype At) {
        return At >= size || FText[At] == u'\t' || FText[At] == u'\n' || FText[At] == u'\r';
    };
    // A field is its text as it stands, quotes and all: the copy writes values as they are, so
    // a quote is part of a value wherever it stands.
    const qsizetype start = FPos;
    while (!endOfField(FPos))
        ++FPos;
    FLastString = FText.mid(start, FPos - start);
    if (FPos >= size) {
        FLastState = itssEof;
    } else if (FText[FPos] == u'\t') {
        FLastState = itssTab;
        ++FPos;
    } else {
        FLastState = itssNewLine;
        FPos += FText[FPos] == u'\r' ? 2 : 1;
    }
}

void TDBGridEhImportAsText::ReadRecord(TColumnsEhList* ColumnsList)
{
    if (Eos)
        return;
    int column = 0;
    do {
        ReadField();
        if (column < ColumnsList->Count())
            ReadValue(ColumnsList->Items(column));
        ++column;
    } while (FLastState == itssTab);
    // The line end was the text's last character, or the text has ended.
    if (FPos >= FText.size()) {
        FLastState = itssEof;
        Eos = true;
    }
}

void TDBGridEhImportAsText::ReadValue(TColumnEh* Column)
{
    TField* field = Column->Field();
    if (!field || !Column->CanModify(false))
        return;
    if (field->FieldKind() == fkLookup && field->KeyFields().isEmpty())
        return;
    TDataSet* ds = field->DataSet();
    if (!ds->CanModify())
        return;
    try {
        ds->Edit();
        if (!Editing(ds))
            return;
        if (field->FieldKind() == fkLookup) {
            TDataSet* list = field->LookupDataSet();
            if (list && list->Locate(field->LookupResultField(), Variant(FLastString),
                                     TLocateOptions{loCaseInsensitive, loPartialKey}))
                Column->SetValueAsVariant(list->FieldValues(field->LookupKeyFields()));
        } else if (Column->GetBarType() == ctKeyPickList) {
            const int i = Column->PickList()->IndexOf(FLastString);
            Column->SetValueAsText(i >= 0 && i < Column->KeyList()->Count() ? Column->KeyList()->Strings(i) : QString());
        } else if (dynamic_cast<TNumericField*>(field)) {
            // The editor's filter of typed keys would change a number by dropping characters.
            Column->SetValueAsText(PastedNumberText(FLastString));
        } else {
            Column->SetValueAsText(Column->GetAcceptableEditText(FLastString));
        }
    } catch (const Exception& e) {
        AskToIgnoreError(e);
    }
}

// ---------------------------------------------------------------- module routine

void ImportGridFromStream(TDBGridEhImportClass ImpClass, TCustomDBGridEh* DBGridEh, TStream* Stream, bool IsImportAll)
{
    std::unique_ptr<TDBGridEhImport> importer = ImpClass();
    importer->SetDBGridEh(DBGridEh);
    importer->ImportFromStream(Stream, IsImportAll);
}
