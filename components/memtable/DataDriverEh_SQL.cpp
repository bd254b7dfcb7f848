// SQL data drivers: commands with macros, generated statements, the process-wide resolver and
// the server operations that fetch values a server gave an inserted row.
#include "DataDriverEh_SQL.h"

#include "MemTableEh.h"
#include "platform/db/RecordNotFound.h"
#include "platform/rtl/Guards.h"

#include <map>
#include <mutex>

// ---------------------------------------------------------------- macros

QString SubstituteMacro(const QString& Text, const QString& MacroName, const QString& MacroValue)
{
    // An empty name must return early: indexOf with an empty needle matches at the current
    // position, and because from advances by the name's length, the loop would never move forward.
    if (MacroName.isEmpty())
        return Text;
    QString out;
    qsizetype from = 0;
    // Plain, case-sensitive, left-to-right replacement that pays no attention to quotes, unlike
    // TMacroVarsEh::Substitute. For example, Text "a%Xb%X" with name "%X" and value "1" goes like
    // this: a match at 1 appends "a" then "1", and from becomes 3. A match at 4 appends "b" then
    // "1", and from becomes 6. Appending the empty tail gives "a1b1". The value is never
    // rescanned, because from moves through Text, not out.
    for (qsizetype at; (at = Text.indexOf(MacroName, from, Qt::CaseSensitive)) >= 0; from = at + MacroName.size()) {
        out += QStringView(Text).mid(from, at - from);
        out += MacroValue;
    }
    out += QStringView(Text).mid(from);
    return out;
}

// The Stored predicates decide whether each macro name is written out with the component.
DOV_PUBLISHED(TSpecMacrosEh)
{
    P.Prop("FilterMacroName", &TSpecMacrosEh::FilterMacroName, &TSpecMacrosEh::SetFilterMacroName)
        .Stored(&TSpecMacrosEh::IsFilterMacroNameStored);
    P.Prop("SortOrderMacroName", &TSpecMacrosEh::SortOrderMacroName, &TSpecMacrosEh::SetSortOrderMacroName)
        .Stored(&TSpecMacrosEh::IsSortOrderMacroNameStored);
}

// A source of another class goes to the base Assign. A TSpecMacrosEh source has its names and
// values copied directly into the fields, with a single change notice at the end instead of four.
void TSpecMacrosEh::Assign(TPersistent* Source)
{
    auto* s = dynamic_cast<TSpecMacrosEh*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    FFilterMacroName = s->FFilterMacroName;
    FSortOrderMacroName = s->FSortOrderMacroName;
    FFilterMacroValue = s->FFilterMacroValue;
    FSortOrderMacroValue = s->FSortOrderMacroValue;
    Changed();
}

// Forwards to the owning TMacroVarsEh, which forwards to the driver, so the driver's commands
// reform their final text. Without an owner the change goes unnoticed.
void TSpecMacrosEh::Changed()
{
    if (FMacroVars)
        FMacroVars->MacrosChanged();
}

// Each setter notifies the owner. This is how ApplyFilterText and ApplyOrderByText, which set the
// values, make every command's final text stale.
void TSpecMacrosEh::SetFilterMacroName(const QString& v) { FFilterMacroName = v; Changed(); }
void TSpecMacrosEh::SetSortOrderMacroName(const QString& v) { FSortOrderMacroName = v; Changed(); }
void TSpecMacrosEh::SetFilterMacroValue(const QString& v) { FFilterMacroValue = v; Changed(); }
void TSpecMacrosEh::SetSortOrderMacroValue(const QString& v) { FSortOrderMacroValue = v; Changed(); }

DOV_PUBLISHED(TMacroVarsEh)
{
    P.Prop("SpecMacros", &TMacroVarsEh::SpecMacros, &TMacroVarsEh::SetSpecMacros);
    // Substitute includes the special macros only when smuUseFilterMacroEh or
    // smuUseSortOrderMacroEh is in the set. The default set holds only the clause-form flags that
    // ApplyFilterText and ApplyOrderByText read.
    P.Prop("SpecMacrosUsages", &TMacroVarsEh::SpecMacrosUsages, &TMacroVarsEh::SetSpecMacrosUsages)
        .Default(TSpecMacrosUsagesEh{smuFilterAsWhereClauseEh, smuSortOrderAsOrderByClauseEh});
    P.Prop("Macros", &TMacroVarsEh::Macros, &TMacroVarsEh::SetMacros);
}

// Owns the named macro list and the special macros. Hooking the list's OnChange means that
// editing, adding or removing a macro reaches the driver through MacrosChanged.
TMacroVarsEh::TMacroVarsEh(TCustomSQLDataDriverEh* ADataDriver)
    : FDataDriver(ADataDriver), FMacros(std::make_unique<TStringVarsEh>(this)),
      FSpecMacros(std::make_unique<TSpecMacrosEh>(this))
{
    FMacros->OnChange = TNotifyEvent([this](TObject*) { MacrosChanged(); });
}

TMacroVarsEh::~TMacroVarsEh()
{
    // The handler captures this, and it is cleared before the members are destroyed after this
    // body. A change fired during teardown then cannot call into a half-destroyed object.
    FMacros->OnChange = TNotifyEvent();
}

// The nested Assign calls may already notify on their own. The final MacrosChanged also covers a
// source that differs only in FSpecMacrosUsages.
void TMacroVarsEh::Assign(TPersistent* Source)
{
    auto* s = dynamic_cast<TMacroVarsEh*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    FMacros->Assign(s->FMacros.get());
    FSpecMacrosUsages = s->FSpecMacrosUsages;
    FSpecMacros->Assign(s->FSpecMacros.get());
    MacrosChanged();
}

// The usages decide which special macros Substitute takes, so the commands must reform their text.
void TMacroVarsEh::SetSpecMacrosUsages(TSpecMacrosUsagesEh v)
{
    FSpecMacrosUsages = v;
    MacrosChanged();
}

void TMacroVarsEh::MacrosChanged()
{
    if (FDataDriver)
        FDataDriver->MacrosChanged();
}

// Collects macros from the text of the select, insert, update, delete and getrec commands, but not
// the service command. Each command is dereferenced without a check, so all five must already
// exist, as they do after AfterConstruction.
void TMacroVarsEh::ScanAllForMacros(TStrings* sl)
{
    if (!FDataDriver)
        return;
    for (TCustomSQLCommandEh* c : {FDataDriver->SelectCommand(), FDataDriver->InsertCommand(),
                                   FDataDriver->UpdateCommand(), FDataDriver->DeleteCommand(),
                                   FDataDriver->GetrecCommand()})
        ScanStrForMacros(c->CommandText()->Text(), sl);
}

// Builds the list of names to look for: the filter macro, then the sort-order macro (each only if
// its usage flag is set), then the named macros in list order. At each unquoted position the first
// name in that order that matches is replaced.
QString TMacroVarsEh::Substitute(const QString& Text) const
{
    std::vector<std::pair<QString, QString>> macros;
    if (FSpecMacrosUsages.Contains(smuUseFilterMacroEh))
        macros.emplace_back(FSpecMacros->FilterMacroName(), FSpecMacros->FilterMacroValue());
    if (FSpecMacrosUsages.Contains(smuUseSortOrderMacroEh))
        macros.emplace_back(FSpecMacros->SortOrderMacroName(), FSpecMacros->SortOrderMacroValue());
    for (int i = 0; i < FMacros->Count(); ++i)
        macros.emplace_back(FMacros->GetItem(i)->Name(), FMacros->GetItem(i)->Value());
    // An empty name would match at every position while i advanced by zero, so it has to go before
    // the scan.
    std::erase_if(macros, [](const auto& m) { return m.first.isEmpty(); });
    // With nothing to replace, the text is returned as is, without the quote scan.
    if (macros.empty())
        return Text;
    QString out;
    out.reserve(Text.size());
    // Text inside single or double quotes is copied unchanged. For example, with "%F" mapped to
    // "WHERE a=1", the text "select * from t %F and '%F'" becomes "select * from t WHERE a=1 and
    // '%F'".
    QChar quote;   // the quote of the literal being copied, or none
    for (qsizetype i = 0; i < Text.size();) {
        const QChar c = Text[i];
        // Inside a literal, each character is copied, and only the same quote character ends it. A
        // quote of the other kind inside the literal is plain text.
        if (!quote.isNull()) {
            out += c;
            ++i;
            if (c == quote)
                quote = QChar();   // a doubled quote closes and reopens: same result
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
            ++i;
            continue;
        }
        // This is a linear search per position, so the cost grows with text length times macro
        // count. Names sharing a prefix depend on order: if "%A" comes before "%AB", then "%AB" in
        // the text becomes the value of "%A" followed by "B".
        const auto hit = std::find_if(macros.begin(), macros.end(), [&](const auto& m) {
            return QStringView(Text).mid(i).startsWith(m.first, Qt::CaseSensitive);
        });
        // The index moves past the name in the source text, so a substituted value is never
        // scanned again for further macros.
        if (hit != macros.end()) {
            out += hit->second;
            i += hit->first.size();
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------- commands

DOV_PUBLISHED(TCustomSQLCommandEh)
{
    P.Prop("CommandText", &TCustomSQLCommandEh::CommandText, &TCustomSQLCommandEh::SetCommandText);
    P.Prop("CommandType", &TCustomSQLCommandEh::CommandType, &TCustomSQLCommandEh::SetCommandType)
        .Stored(&TCustomSQLCommandEh::IsCommandTypeStored);
}

// Every edit of the command text, including SetText, goes through CommandTextChanged via the
// list's OnChange.
TCustomSQLCommandEh::TCustomSQLCommandEh(TCustomSQLDataDriverEh* ADataDriver)
    : FCommandText(std::make_unique<TStringList>()), FDataDriver(ADataDriver)
{
    FCommandText->OnChange = TNotifyEvent([this](TObject*) { CommandTextChanged(); });
}

TCustomSQLCommandEh::~TCustomSQLCommandEh()
{
    // Cleared before FCommandText is destroyed, so the lambda that captures this cannot run during
    // teardown.
    FCommandText->OnChange = TNotifyEvent();
}

void TCustomSQLCommandEh::Assign(TPersistent* Source)
{
    auto* s = dynamic_cast<TCustomSQLCommandEh*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    // Uses the setters rather than fields, so the copy goes through the same change handling as a
    // normal edit.
    SetCommandText(s->GetCommandText());
    SetCommandType(s->GetCommandType());
}

TPersistent* TCustomSQLCommandEh::GetOwner() const
{
    return FDataDriver;
}

// With a driver, the select and getrec commands default to a select query and the rest to an
// update query. A command without a driver defaults to a select query.
TSQLCommandTypeEh TCustomSQLCommandEh::GetDefaultCommandType() const
{
    return FDataDriver ? FDataDriver->GetDefaultCommandType(this) : cthSelectQuery;
}

// Any text edit makes the cached final text stale. The driver is told so that a change to the
// select command can rebuild its consumer's structure.
void TCustomSQLCommandEh::CommandTextChanged()
{
    FFinalCommandTextObsolete = true;
    if (FDataDriver)
        FDataDriver->CommandTextChanged(this);
}

// Substitution is lazy: it runs on the first read after a change to the text or the macros, not on
// each edit.
QString TCustomSQLCommandEh::FinalCommandText()
{
    if (FFinalCommandTextObsolete)
        FormFinalCommandText();
    return FFinalCommandText;
}

void TCustomSQLCommandEh::FormFinalCommandText()
{
    const QString text = FCommandText->Text();
    // Without a driver there are no macro vars, so the raw text is the final text.
    FFinalCommandText = FDataDriver ? FDataDriver->MacroVars()->Substitute(text) : text;
    FFinalCommandTextObsolete = false;
}

// Both outputs are reset first, so a caller always sees a null cursor when nothing ran. A
// connection provider gets the first chance and wins only if it sets processed. Otherwise the
// resolver's result is returned, whatever its own processed flag says. With no provider and no
// resolver handler, the result is -1 and no cursor.
int TCustomSQLCommandEh::Execute(TDataSet*& Cursor, bool& FreeOnEof)
{
    Cursor = nullptr;
    FreeOnEof = false;
    if (!FDataDriver)
        return -1;
    if (IConnectionProviderEh* cp = FDataDriver->GetConnectionProvider()) {
        bool processed = false;
        const int r = cp->ExecuteCommand(FDataDriver, this, processed, FreeOnEof, Cursor);
        if (processed)
            return r;
    }
    bool processed = false;
    return SQLDataDriverResolver()->ExecuteCommand(FDataDriver, this, Cursor, FreeOnEof, processed);
}

// ---------------------------------------------------------------- generated statements

DOV_PUBLISHED(TDynaSQLParamsEh)
{
    P.Prop("KeyFields", &TDynaSQLParamsEh::KeyFields, &TDynaSQLParamsEh::SetKeyFields);
    P.Prop("UpdateFields", &TDynaSQLParamsEh::UpdateFields, &TDynaSQLParamsEh::SetUpdateFields);
    P.Prop("UpdateTable", &TDynaSQLParamsEh::UpdateTable, &TDynaSQLParamsEh::SetUpdateTable);
    P.Prop("SkipUnchangedFields", &TDynaSQLParamsEh::SkipUnchangedFields, &TDynaSQLParamsEh::SetSkipUnchangedFields)
        .Default(false);
    P.Prop("Options", &TDynaSQLParamsEh::Options, &TDynaSQLParamsEh::SetOptions).Default(TDynaSQLOptionsEh{});
}

// Copies the table, the field lists, the skip flag and the options directly, with no notification.
void TDynaSQLParamsEh::Assign(TPersistent* Source)
{
    auto* s = dynamic_cast<TDynaSQLParamsEh*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    FUpdateTable = s->FUpdateTable;
    FUpdateFields = s->FUpdateFields;
    FKeyFields = s->FKeyFields;
    FSkipUnchangedFields = s->FSkipUnchangedFields;
    FOptions = s->FOptions;
}

namespace {

// Semicolons count as commas; names are trimmed and empty entries dropped. Order and duplicates
// are kept. For example, " a; b ,,c" gives ["a", "b", "c"].
QStringList CommaList(const QString& Text)
{
    QStringList out;
    for (const QString& s : QString(Text).replace(u';', u',').split(u',', Qt::SkipEmptyParts))
        if (const QString t = s.trimmed(); !t.isEmpty())
            out << t;
    return out;
}

// Names separated by ", ", wrapped after 70 characters with continuation lines of three blanks.
void AddNameList(QStringList& Lines, const QStringList& Names, const QString& Prefix)
{
    // Each name gets Prefix, so the same call writes both the column list and the ":"-parameter
    // list. For example, names a and b with prefix ":" give "  (:a, :b)". An empty list gives "
    // ()".
    QString line = QStringLiteral("  (");
    for (qsizetype i = 0; i < Names.size(); ++i) {
        line += Prefix + Names[i];
        if (i + 1 < Names.size()) {
            line += QStringLiteral(", ");
            // Length is checked only after a separator is added, so a line can run past 70 by one
            // name, and the last name always stays on the line that is closed with ")".
            if (line.size() > 70) {
                Lines << line;
                line = QStringLiteral("   ");
            }
        }
    }
    Lines << line + u')';
}

} // namespace

// No keys means no where clause at all. GenerateDynaSQLCommand rejects that case for updates and
// deletes before getting here.
void TServerSpecOperationsEh::AddKeyWhereClause(QStringList& Lines, const QStringList& KeyFields)
{
    if (KeyFields.isEmpty())
        return;
    Lines << QStringLiteral("where");
    // For keys ID and CODE this writes "where", " ID = :OLD_ID and" and " CODE = :OLD_CODE". The
    // OLD_ prefix makes SetCommandParamsFromRecord bind the oldest value, so a row whose key was
    // edited is still found by its original key.
    for (qsizetype i = 0; i < KeyFields.size(); ++i)
        Lines << QStringLiteral(" %1 = :OLD_%1").arg(KeyFields[i]) + (i + 1 < KeyFields.size() ? QStringLiteral(" and") : QString());
}

// Keeps, in the given order, each field whose current value differs from its oldest value by
// VarEqualsEh. A name unknown to the record's structure throws instead of being skipped.
QStringList TServerSpecOperationsEh::GetChangedFields(const QStringList& Fields, TMemoryRecordEh* MemRec)
{
    TMTDataStructEh* st = MemRec->DataStruct();
    QStringList out;
    for (const QString& f : Fields) {
        const int i = st->FieldIndex(f);
        if (i < 0)
            throw Exception(QStringLiteral("Invalid field name \"%1\" in field list \"%2\"").arg(f, Fields.join(u',')));
        if (!VarEqualsEh(MemRec->GetDataValue(i, dvvValueEh), MemRec->GetDataValue(i, dvvOldestValue)))
            out << f;
    }
    return out;
}

// Writes the statement for the record's update status into Command and makes it an update query.
// Any status other than inserted, modified or deleted leaves the text empty. Empty text is what
// GenerateDynamicSQLCommand reports as nothing to run.
void TServerSpecOperationsEh::GenerateDynaSQLCommand(TCustomSQLDataDriverEh* Driver, TMemoryRecordEh* MemRec,
                                                     TCustomSQLCommandEh* Command)
{
    TDynaSQLParamsEh* dp = Driver->DynaSQLParams();
    Command->SetCommandType(cthUpdateQuery);
    QStringList fields = CommaList(dp->UpdateFields());
    const TUpdateStatus status = MemRec->UpdateStatus();
    // Only modified records drop unchanged fields; an insert writes every listed field.
    if (dp->SkipUnchangedFields() && status == usModified)
        fields = GetChangedFields(fields, MemRec);
    const QStringList keys = CommaList(dp->KeyFields());
    // Without a key an update or a delete would reach every row of the table.
    if (keys.isEmpty() && (status == usDeleted || (status == usModified && !fields.isEmpty())))
        DatabaseError(QStringLiteral("It is required to set DynaSQLParams.KeyFields to update or delete a record"));
    QStringList lines;
    switch (status) {
    // Key fields missing from UpdateFields (compared case-insensitively) come first, then the
    // fields. Fields the driver says are not writable are then removed. For example, keys "ID",
    // fields "NAME, ID" and AUTO_INCREMENT_FIELD ID: ID is already in the fields, so names are
    // [NAME, ID], then ID is dropped. The result is "insert into T", "  (NAME)", "values", "
    // (:NAME)".
    case usInserted: {
        QStringList names;
        for (const QString& k : keys)
            if (!fields.contains(k, Qt::CaseInsensitive))
                names << k;
        names << fields;
        names.removeIf([&](const QString& n) { return !Driver->IsFieldWritable(status, n); });
        lines << QStringLiteral("insert into %1").arg(dp->UpdateTable());
        AddNameList(lines, names, QString());
        lines << QStringLiteral("values");
        AddNameList(lines, names, QStringLiteral(":"));
        break;
    }
    case usModified:
        // Every field may have been skipped as unchanged. The text then stays empty, and
        // DoUpdateRecord returns 0 without running anything.
        if (fields.isEmpty())
            break;
        lines << QStringLiteral("update %1").arg(dp->UpdateTable()) << QStringLiteral("set");
        for (qsizetype i = 0; i < fields.size(); ++i)
            lines << QStringLiteral(" %1 = :%1%2").arg(fields[i], i + 1 < fields.size() ? QStringLiteral(",") : QString());
        AddKeyWhereClause(lines, keys);
        break;
    case usDeleted:
        lines << QStringLiteral("delete from %1").arg(dp->UpdateTable());
        AddKeyWhereClause(lines, keys);
        break;
    default:
        break;
    }
    // Setting the text fires the command's change handling, so the final text is rebuilt before
    // the next run.
    Command->CommandText()->SetText(lines.isEmpty() ? QString() : lines.join(u'\n'));
}

// The base operations add nothing around the write. Server-specific classes fetch values before
// it, or swap the command inside it.
int TServerSpecOperationsEh::UpdateRecord(TCustomSQLDataDriverEh* Driver, TMemTableDataEh* MemTableData,
                                          TMemoryRecordEh* MemRec)
{
    return Driver->DoUpdateRecord(MemTableData, MemRec);
}

// Runs SQL on the driver's service command and stores the first column of its first row as the
// current value of FieldName. If the field is missing, no cursor comes back, or the result is
// empty, the record is left untouched.
void TServerSpecOperationsEh::FetchIntoField(TCustomSQLDataDriverEh* Driver, TMemoryRecordEh* MemRec,
                                             const QString& SQL, const QString& FieldName)
{
    // The value the server gave a new row: after an update or a delete it would be that of the
    // session's last insert, and would overwrite the record's own key.
    if (MemRec->UpdateStatus() != usInserted)
        return;
    const int fi = MemRec->DataStruct()->FieldIndex(FieldName);
    if (fi < 0)
        return;
    // The service command is shared with generated statements, so its text and type are
    // overwritten here. Callers either run this before a statement is generated, or after it has
    // already been executed.
    TCustomSQLCommandEh* c = Driver->ServiceCommand();
    c->SetCommandType(cthSelectQuery);
    // The fetch query takes no parameters. Clearing stops parameters left from the previous
    // statement from being bound to it.
    if (TParams* p = c->GetParams())
        p->Clear();
    c->CommandText()->SetText(SQL);
    TDataSet* cursor = nullptr;
    bool freeOnEof = false;
    Driver->ExecuteCommand(c, cursor, freeOnEof);
    // Deletes the cursor on every exit path, including the early returns and exceptions below, but
    // only when execution handed over its ownership.
    auto drop = Finally([&] {
        if (freeOnEof)
            delete cursor;
    });
    if (!cursor)
        return;
    if (!cursor->Active())
        cursor->Open();
    if (cursor->IsEmpty() || cursor->FieldCount() == 0)
        return;
    MemRec->SetDataValue(fi, dvvValueEh, cursor->Fields()->Fields(0)->AsVariant());
}

// For an inserted record with SEQUENCE set, the sequence value goes into SEQUENCE_FIELD before the
// write. It must be in the record before DoUpdateRecord binds the insert's parameters from it.
int TOracleSpecOperationsEh::UpdateRecord(TCustomSQLDataDriverEh* Driver, TMemTableDataEh* MemTableData,
                                          TMemoryRecordEh* MemRec)
{
    const QString seq = Driver->SpecParam(QStringLiteral("SEQUENCE"));
    if (MemRec->UpdateStatus() == usInserted && !seq.isEmpty())
        FetchIntoField(Driver, MemRec, QStringLiteral("SELECT %1.curval FROM dual").arg(seq),
                       Driver->SpecParam(QStringLiteral("SEQUENCE_FIELD")));
    return Driver->DoUpdateRecord(MemTableData, MemRec);
}

// For inserts with AUTO_INCREMENT_FIELD set, runs the insert followed by "SELECT SCOPE_IDENTITY()"
// as a select query on the service command. The cursor it returns is what GetBackUpdatedValues
// reads. Being a select query, it also skips DoUpdateRecord's zero-rows check. All other cases
// keep the original command.
TCustomSQLCommandEh* TMSSQLSpecOperationsEh::CommandToRun(TCustomSQLDataDriverEh* Driver, TMemoryRecordEh* MemRec,
                                                          TCustomSQLCommandEh* Command)
{
    if (MemRec->UpdateStatus() != usInserted || Driver->SpecParam(QStringLiteral("AUTO_INCREMENT_FIELD")).isEmpty())
        return Command;
    TCustomSQLCommandEh* run = Driver->ServiceCommand();
    // The lines are read before SetText. This matters when Command is the service command itself,
    // as it is for a generated insert.
    QStringList lines = Command->CommandText()->Text().split(u'\n');
    // Trailing blank lines are dropped so that the appended select follows the last line of the
    // statement.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    lines << QStringLiteral("SELECT SCOPE_IDENTITY()");
    run->CommandText()->SetText(lines.join(u'\n'));
    run->SetCommandType(cthSelectQuery);
    return run;
}

// Reads the identity from the cursor the CommandToRun statement returned. The method does nothing
// when the field is unknown or there is no cursor.
void TMSSQLSpecOperationsEh::GetBackUpdatedValues(TCustomSQLDataDriverEh* Driver, TMemoryRecordEh* MemRec,
                                                  TCustomSQLCommandEh*, TDataSet* ResDataSet)
{
    const QString field = Driver->SpecParam(QStringLiteral("AUTO_INCREMENT_FIELD"));
    if (field.isEmpty() || MemRec->UpdateStatus() != usInserted)
        return;
    const int fi = MemRec->DataStruct()->FieldIndex(field);
    if (fi < 0 || !ResDataSet)
        return;
    if (!ResDataSet->Active())
        ResDataSet->Open();
    if (!ResDataSet->IsEmpty() && ResDataSet->FieldCount() > 0)
        MemRec->SetDataValue(fi, dvvValueEh, ResDataSet->Fields()->Fields(0)->AsVariant());
}

// For an inserted record with GENERATOR set, GEN_ID with a step of 1 advances the generator, and
// the new value goes into GENERATOR_FIELD. This happens before the write, so the insert stores it.
int TInterbaseSpecOperationsEh::UpdateRecord(TCustomSQLDataDriverEh* Driver, TMemTableDataEh* MemTableData,
                                             TMemoryRecordEh* MemRec)
{
    const QString gen = Driver->SpecParam(QStringLiteral("GENERATOR"));
    if (MemRec->UpdateStatus() == usInserted && !gen.isEmpty())
        FetchIntoField(Driver, MemRec, QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(gen).arg(1),
                       Driver->SpecParam(QStringLiteral("GENERATOR_FIELD")));
    return Driver->DoUpdateRecord(MemTableData, MemRec);
}

// A step of 0 reads the generator without advancing it. FetchIntoField ignores records that are
// not inserted, so updates and deletes leave the field alone.
void TInterbaseSpecOperationsEh::GetBackUpdatedValues(TCustomSQLDataDriverEh* Driver, TMemoryRecordEh* MemRec,
                                                      TCustomSQLCommandEh*, TDataSet*)
{
    const QString gen = Driver->SpecParam(QStringLiteral("GENERATOR"));
    if (!gen.isEmpty())
        FetchIntoField(Driver, MemRec, QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(gen).arg(0),
                       Driver->SpecParam(QStringLiteral("GENERATOR_FIELD")));
}

// For inserted records with AUTO_INCREMENT_FIELD set, the first column of this one-row query is
// stored into that field after the write.
void TInfromixSpecOperationsEh::GetBackUpdatedValues(TCustomSQLDataDriverEh* Driver, TMemoryRecordEh* MemRec,
                                                     TCustomSQLCommandEh*, TDataSet*)
{
    const QString field = Driver->SpecParam(QStringLiteral("AUTO_INCREMENT_FIELD"));
    if (!field.isEmpty())
        FetchIntoField(Driver, MemRec,
                       QStringLiteral("select DBINFO(\"sqlca.sqlerrd1\") from systables where tabid=1"), field);
}

// Runs after the write and stores the query's result into AUTO_INCREMENT_FIELD of an inserted
// record.
void TMSAccessSpecOperationsEh::GetBackUpdatedValues(TCustomSQLDataDriverEh* Driver, TMemoryRecordEh* MemRec,
                                                     TCustomSQLCommandEh*, TDataSet*)
{
    const QString field = Driver->SpecParam(QStringLiteral("AUTO_INCREMENT_FIELD"));
    if (!field.isEmpty())
        FetchIntoField(Driver, MemRec, QStringLiteral("SELECT @@IDENTITY"), field);
}

// ---------------------------------------------------------------- registry and resolver

namespace {

// Keys are stored upper-cased, so registration and lookup ignore case. The mutex guards the map
// against concurrent registration and creation.
struct Registry {
    std::mutex Lock;
    std::map<QString, TServerSpecOperationsFactoryEh> Factories;   // by upper-case name
};

// A function-local static is built on first use, so registration works even from other static
// initialisers.
Registry& ServerTypes()
{
    static Registry r;
    return r;
}

template <typename T>
void RegisterOps()
{
    // A temporary T is built only to ask its name. The factory returns a new heap object on each
    // call.
    RegisterServerSpecOperationsEh(T().GetServerTypeName(), [] { return new T(); });
}

// While null, SQLDataDriverResolver hands out the built-in resolver.
TSQLDataDriverResolver* gResolver = nullptr;

} // namespace

// The eight server types.
void DataDriverEhSQLUnitStartUp()
{
    // The static initialiser runs once, even across repeated or concurrent calls. A second
    // start-up therefore does not hit the duplicate-name exception in
    // RegisterServerSpecOperationsEh.
    static const bool done = [] {
        RegisterOps<TServerSpecOperationsEh>();
        RegisterOps<TOracleSpecOperationsEh>();
        RegisterOps<TMSSQLSpecOperationsEh>();
        RegisterOps<TInterbaseSpecOperationsEh>();
        RegisterOps<TInfromixSpecOperationsEh>();
        RegisterOps<TDB2SpecOperationsEh>();
        RegisterOps<TSybaseSpecOperationsEh>();
        RegisterOps<TMSAccessSpecOperationsEh>();
        return true;
    }();
    (void)done;
}

void RegisterServerSpecOperationsEh(const QString& ServerTypeName, const TServerSpecOperationsFactoryEh& Factory)
{
    Registry& r = ServerTypes();
    std::lock_guard<std::mutex> g(r.Lock);
    // A name that differs only in case from one already registered, such as "oracle" after
    // "Oracle", is rejected with an exception.
    if (!r.Factories.emplace(ServerTypeName.toUpper(), Factory).second)
        throw Exception(QStringLiteral("Server type with name: \"%1\" is already registered").arg(ServerTypeName));
}

// An unknown name gives nullptr. A known one gives a fresh object from its factory, built under
// the lock, and the caller owns it.
TServerSpecOperationsEh* CreateServerSpecOperationsEh(const QString& ServerTypeName)
{
    Registry& r = ServerTypes();
    std::lock_guard<std::mutex> g(r.Lock);
    const auto it = r.Factories.find(ServerTypeName.toUpper());
    return it == r.Factories.end() ? nullptr : it->second();
}

// A single shared instance. GenerateDynamicSQLCommand falls back to it when neither the driver nor
// the resolver supplies operations.
TServerSpecOperationsEh* DefaultServerSpecOperationsEh()
{
    static TServerSpecOperationsEh ops;
    return &ops;
}

DOV_PUBLISHED(TSQLDataDriverResolver) {}

TSQLDataDriverResolver* SQLDataDriverResolver()
{
    static TSQLDataDriverResolver builtIn;
    return gResolver ? gResolver : &builtIn;
}

// Returns the previously effective resolver (the built-in one if none was installed), so a caller
// can restore it. Passing nullptr reverts to the built-in resolver. The resolver is stored, not
// owned.
TSQLDataDriverResolver* RegisterSQLDataDriverResolver(TSQLDataDriverResolver* Value)
{
    TSQLDataDriverResolver* old = SQLDataDriverResolver();
    gResolver = Value;
    return old;
}

// Without a handler, Processed stays false and the result is -1.
int TSQLDataDriverResolver::ExecuteCommand(TCustomSQLDataDriverEh* Driver, TCustomSQLCommandEh* Command,
                                           TDataSet*& Cursor, bool& FreeOnEof, bool& Processed)
{
    Processed = false;
    if (OnExecuteCommand)
        return OnExecuteCommand(Driver, Command, Cursor, FreeOnEof, Processed);
    return -1;
}

TServerSpecOperationsEh* TSQLDataDriverResolver::GetServerSpecOperations(bool& Processed)
{
    Processed = false;
    TServerSpecOperationsEh* ops = nullptr;
    if (OnGetServerSpecOperations)
        OnGetServerSpecOperations(Processed, ops);
    // The handler's operations count only if it sets Processed. Otherwise the resolver's own
    // operations are returned, which may be null.
    return Processed ? ops : FServerSpecOperations;
}

// The order is the handler, then the resolver's operations, then the driver's operations, then
// DoUpdateRecord. Once past the handler, Processed always ends true, so DefaultUpdateRecord stops
// after this call. The write's row count is discarded.
void TSQLDataDriverResolver::UpdateRecord(TCustomSQLDataDriverEh* Driver, TMemTableDataEh* MemTableData,
                                          TMemoryRecordEh* MemRec, bool& Processed)
{
    Processed = false;
    if (OnUpdateRecord)
        OnUpdateRecord(Driver, MemTableData, MemRec, Processed);
    if (Processed)
        return;
    if (FServerSpecOperations)
        FServerSpecOperations->UpdateRecord(Driver, MemTableData, MemRec);
    else if (Driver->ServerSpecOperations())
        Driver->ServerSpecOperations()->UpdateRecord(Driver, MemTableData, MemRec);
    else
        Driver->DoUpdateRecord(MemTableData, MemRec);
    Processed = true;
}

// A handler, when set, decides alone, even if it leaves Processed false. Otherwise the resolver's
// operations are preferred over the driver's, and Processed is set only when one of them ran.
void TSQLDataDriverResolver::GetBackUpdatedValues(TCustomSQLDataDriverEh* Driver, TMemoryRecordEh* MemRec,
                                                  TCustomSQLCommandEh* Command, TDataSet* ResDataSet, bool& Processed)
{
    Processed = false;
    if (OnGetBackUpdatedValues) {
        OnGetBackUpdatedValues(Driver, MemRec, Command, ResDataSet, Processed);
        return;
    }
    TServerSpecOperationsEh* ops = FServerSpecOperations ? FServerSpecOperations : Driver->ServerSpecOperations();
    if (ops) {
        ops->GetBackUpdatedValues(Driver, MemRec, Command, ResDataSet);
        Processed = true;
    }
}

// ---------------------------------------------------------------- the driver

DOV_PUBLISHED(TCustomSQLDataDriverEh)
{
    P.Prop("DeleteCommand", &TCustomSQLDataDriverEh::DeleteCommand);
    P.Prop("GetrecCommand", &TCustomSQLDataDriverEh::GetrecCommand);
    P.Prop("InsertCommand", &TCustomSQLDataDriverEh::InsertCommand);
    P.Prop("SelectCommand", &TCustomSQLDataDriverEh::SelectCommand);
    P.Prop("UpdateCommand", &TCustomSQLDataDriverEh::UpdateCommand);
}

TCustomSQLDataDriverEh::TCustomSQLDataDriverEh(TComponent* AOwner)
    : TDataDriverEh(AOwner), FSpecParams(std::make_unique<TStringList>()),
      FDynaSQLParams(std::make_unique<TDynaSQLParamsEh>(this)), FMacroVars(std::make_unique<TMacroVarsEh>(this))
{
    // An SQL driver writes through its commands by default, not through a provider dataset.
    // DoUpdateRecord and DefaultRefreshRecord test this flag.
    FResolveToDataSet = false;
}

// The commands are made by a virtual factory: only once the whole driver exists.
void TCustomSQLDataDriverEh::AfterConstruction()
{
    TDataDriverEh::AfterConstruction();
    FSelectCommand.reset(CreateCommand());
    FUpdateCommand.reset(CreateCommand());
    FInsertCommand.reset(CreateCommand());
    FDeleteCommand.reset(CreateCommand());
    FGetrecCommand.reset(CreateCommand());
    FServiceCommand.reset(CreateCommand());
    // GetDefaultCommandType compares pointers with FSelectCommand and FGetrecCommand, so all six
    // commands must be assigned before this loop.
    for (TCustomSQLCommandEh* c : {FSelectCommand.get(), FUpdateCommand.get(), FInsertCommand.get(),
                                   FDeleteCommand.get(), FGetrecCommand.get(), FServiceCommand.get()})
        c->SetCommandType(GetDefaultCommandType(c));
}

TCustomSQLDataDriverEh::~TCustomSQLDataDriverEh()
{
    // Unsubscribes from the design database's free notification, so it does not notify a driver
    // that no longer exists.
    SetDesignDataBase(nullptr);
}

TCustomSQLCommandEh* TCustomSQLDataDriverEh::CreateCommand()
{
    return new TCustomSQLCommandEh(this);
}

TSQLCommandTypeEh TCustomSQLDataDriverEh::GetDefaultCommandType(const TCustomSQLCommandEh* Command) const
{
    // Only the select and getrec commands read rows. The update, insert, delete and service
    // commands default to an update query.
    return Command == FSelectCommand.get() || Command == FGetrecCommand.get() ? cthSelectQuery : cthUpdateQuery;
}

// Setting the same value does nothing. Otherwise the old component stops notifying this driver,
// and the new one starts, so Notification can clear the pointer when it is freed.
void TCustomSQLDataDriverEh::SetDesignDataBase(TComponent* Value)
{
    if (Value == FDesignDataBase)
        return;
    if (FDesignDataBase)
        FDesignDataBase->RemoveFreeNotification(this);
    FDesignDataBase = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TCustomSQLDataDriverEh::Notification(TComponent* AComponent, TOperation Operation)
{
    TDataDriverEh::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDesignDataBase)
        FDesignDataBase = nullptr;
}

// A connection provider's design database takes precedence over the one set on the driver.
TComponent* TCustomSQLDataDriverEh::GetDesignDataBase()
{
    if (IConnectionProviderEh* cp = GetConnectionProvider())
        return cp->GetDesignDataBase();
    return FDesignDataBase;
}

// The copy has no owner, so the caller must free it. AssignFromDesignDriver copies the five user
// commands, the spec params, the dynamic SQL settings and the macros. It does not copy the
// provider dataset, the event handlers or the service command text.
TCustomSQLDataDriverEh* TCustomSQLDataDriverEh::CreateDesignCopy()
{
    auto* copy = Create<TCustomSQLDataDriverEh>(nullptr);
    copy->AssignFromDesignDriver(this);
    return copy;
}

void TCustomSQLDataDriverEh::AssignFromDesignDriver(TCustomSQLDataDriverEh* D)
{
    FSelectCommand->Assign(D->FSelectCommand.get());
    FUpdateCommand->Assign(D->FUpdateCommand.get());
    FInsertCommand->Assign(D->FInsertCommand.get());
    FDeleteCommand->Assign(D->FDeleteCommand.get());
    FGetrecCommand->Assign(D->FGetrecCommand.get());
    FSpecParams->Assign(D->FSpecParams.get());
    FDynaSQLParams->Assign(D->FDynaSQLParams.get());
    FMacroVars->Assign(D->FMacroVars.get());
}

// The null checks are needed because the macro vars exist from the constructor, while the commands
// appear only in AfterConstruction. The service command is left out, since its text is always set
// directly.
void TCustomSQLDataDriverEh::MacrosChanged()
{
    for (auto* c : {FSelectCommand.get(), FUpdateCommand.get(), FInsertCommand.get(), FDeleteCommand.get(),
                    FGetrecCommand.get()})
        if (c)
            c->FinalTextObsolete();
}

// Only a change to the select text can change the store's structure. It is passed on only when the
// consumer is a TCustomMemTableEh.
void TCustomSQLDataDriverEh::CommandTextChanged(TCustomSQLCommandEh* Command)
{
    if (Command == FSelectCommand.get())
        if (auto* t = dynamic_cast<TCustomMemTableEh*>(GetDataDriverConsumer()))
            t->DriverStructChanged();
}

bool TCustomSQLDataDriverEh::IsFieldWritable(TUpdateStatus Status, const QString& FieldName)
{
    // Only an insert excludes a field, and only the one named by AUTO_INCREMENT_FIELD, compared
    // ignoring case, so the server assigns it.
    return !(Status == usInserted && AnsiSameText(FieldName, SpecParam(QStringLiteral("AUTO_INCREMENT_FIELD"))));
}

bool TCustomSQLDataDriverEh::ConnectionIsPostponed()
{
    IConnectionProviderEh* cp = GetConnectionProvider();
    return cp && cp->ConnectionIsPostponed();
}

void TCustomSQLDataDriverEh::AddPostponedActivationDataSet(TDataSet* DataSet)
{
    if (IConnectionProviderEh* cp = GetConnectionProvider())
        cp->AddPostponedActivationDataSet(DataSet);
}

TServerSpecOperationsEh* TCustomSQLDataDriverEh::InternalGetServerSpecOperations()
{
    return FServerSpecOperations;
}

// A handler replaces the default path entirely. Its processed flag is not read.
int TCustomSQLDataDriverEh::ExecuteCommand(TCustomSQLCommandEh* Command, TDataSet*& Cursor, bool& FreeOnEof)
{
    if (OnExecuteCommand) {
        bool processed = false;
        return OnExecuteCommand(this, Command, Cursor, FreeOnEof, processed);
    }
    return DefaultExecuteCommand(Command, Cursor, FreeOnEof);
}

// With a data connection the command runs itself. Without one, the resolver is tried first, and
// the command runs itself if the resolver does not claim it.
int TCustomSQLDataDriverEh::DefaultExecuteCommand(TCustomSQLCommandEh* Command, TDataSet*& Cursor, bool& FreeOnEof)
{
    Cursor = nullptr;
    FreeOnEof = false;
    if (HaveDataConnection())
        return Command->Execute(Cursor, FreeOnEof);
    bool processed = false;
    const int r = SQLDataDriverResolver()->ExecuteCommand(this, Command, Cursor, FreeOnEof, processed);
    if (processed)
        return r;
    return Command->Execute(Cursor, FreeOnEof);
}

// Empty text clears the filter macro. If both clause flags are set, the WHERE form wins. For
// example, "A=1" becomes "WHERE A=1", or "AND (A=1)". With neither flag set, the previous value is
// kept.
void TCustomSQLDataDriverEh::ApplyFilterText(const QString& Text)
{
    TSpecMacrosEh* sm = FMacroVars->SpecMacros();
    const TSpecMacrosUsagesEh u = FMacroVars->SpecMacrosUsages();
    if (Text.isEmpty())
        sm->SetFilterMacroValue(QString());
    else if (u.Contains(smuFilterAsWhereClauseEh))
        sm->SetFilterMacroValue(QStringLiteral("WHERE ") + Text);
    else if (u.Contains(smuFilterWithANDPrecedingEh))
        sm->SetFilterMacroValue(QStringLiteral("AND (") + Text + u')');
}

// Same pattern as the filter. For example, "NAME" becomes "ORDER BY NAME", or ", NAME". With
// neither flag set, the previous value is kept.
void TCustomSQLDataDriverEh::ApplyOrderByText(const QString& Text)
{
    TSpecMacrosEh* sm = FMacroVars->SpecMacros();
    const TSpecMacrosUsagesEh u = FMacroVars->SpecMacrosUsages();
    if (Text.isEmpty())
        sm->SetSortOrderMacroValue(QString());
    else if (u.Contains(smuSortOrderAsOrderByClauseEh))
        sm->SetSortOrderMacroValue(QStringLiteral("ORDER BY ") + Text);
    else if (u.Contains(smuSortOrderWithCommaPrecedingEh))
        sm->SetSortOrderMacroValue(QStringLiteral(", ") + Text);
}

// ---------------------------------------------------------------- reading

void TCustomSQLDataDriverEh::DefaultProduceDataReader(TDataSet*& DataSet, bool& FreeOnEof)
{
    // A provider dataset takes precedence over the select command. Otherwise the select command's
    // cursor is opened here and becomes the reader.
    if (FProviderDataSet) {
        TDataDriverEh::DefaultProduceDataReader(DataSet, FreeOnEof);
        return;
    }
    DataSet = nullptr;
    ExecuteCommand(FSelectCommand.get(), DataSet, FreeOnEof);
    if (DataSet && !DataSet->Active())
        DataSet->Open();
}

// The structure comes from the reader or provider when there is one. Otherwise the select command
// is opened only to read its fields, and the cursor is closed again. It is deleted too if
// execution handed over ownership. No cursor at all is an error.
void TCustomSQLDataDriverEh::DefaultBuildDataStruct(TMTDataStructEh* DataStruct)
{
    if (FReaderDataSet || FProviderDataSet) {
        TDataDriverEh::DefaultBuildDataStruct(DataStruct);
        return;
    }
    TDataSet* cursor = nullptr;
    bool freeOnEof = false;
    ExecuteCommand(FSelectCommand.get(), cursor, freeOnEof);
    if (!cursor)
        throw Exception(QStringLiteral("SelectCommand.Execute does not get DataSet"));
    auto drop = Finally([&] {
        if (freeOnEof)
            delete cursor;
    });
    cursor->Open();
    DataStruct->BuildStructFromFields(cursor->Fields());
    AdjustDataStruct(cursor->Fields(), DataStruct);
    cursor->Close();
}

void TCustomSQLDataDriverEh::AdjustDataStruct(TFields*, TMTDataStructEh* DataStruct)
{
    const QString name = SpecParam(QStringLiteral("AUTO_INCREMENT_FIELD"));
    if (name.isEmpty())
        return;
    // Marks the AUTO_INCREMENT_FIELD field as auto-increment, but only if it exists and is
    // numeric.
    if (TMTDataFieldEh* f = DataStruct->FindField(name); f && dynamic_cast<TMTNumericDataFieldEh*>(f))
        f->SetAutoIncrement(true);
}

// Copies cursor values into select parameters with the same name. It returns true only if a value
// actually changed, so a caller can skip reloading. For example, parameter DEPT already 5 with
// cursor DEPT 5 gives false; a cursor DEPT of 6 gives true.
bool TCustomSQLDataDriverEh::RefreshReaderParamsFromCursor(TDataSet* DataSet)
{
    if (FProviderDataSet)
        return TDataDriverEh::RefreshReaderParamsFromCursor(DataSet);
    TParams* p = FSelectCommand->GetParams();
    if (!p || !DataSet)
        return false;
    bool changed = false;
    for (int i = 0; i < p->Count(); ++i)
        if (TField* f = DataSet->FindField(p->Items(i)->Name()))
            if (!VarEqualsEh(p->Items(i)->Value(), f->AsVariant())) {
                p->Items(i)->SetValue(f->AsVariant());
                changed = true;
            }
    return changed;
}

// Unlike RefreshReaderParamsFromCursor, this assigns every matching parameter without comparing.
// It then hands the list back to the command.
void TCustomSQLDataDriverEh::SetReaderParamsFromCursor(TDataSet* DataSet)
{
    if (FProviderDataSet) {
        TDataDriverEh::SetReaderParamsFromCursor(DataSet);
        return;
    }
    TParams* p = FSelectCommand->GetParams();
    if (!p || !DataSet)
        return;
    for (int i = 0; i < p->Count(); ++i)
        if (TField* f = DataSet->FindField(p->Items(i)->Name()))
            p->Items(i)->SetValue(f->AsVariant());
    FSelectCommand->SetParams(p);
}

// ---------------------------------------------------------------- writing

int TCustomSQLDataDriverEh::DefaultUpdateRecord(TMemTableDataEh* MemTableData, TMemoryRecordEh* MemRec)
{
    // Tries the connection provider, then the resolver, then the driver's own operations, then
    // DoUpdateRecord. A provider or resolver that claims the record yields 1, whatever count it
    // wrote.
    bool processed = false;
    if (IConnectionProviderEh* cp = GetConnectionProvider()) {
        cp->UpdateRecord(this, MemTableData, MemRec, processed);
        if (processed)
            return 1;
    }
    SQLDataDriverResolver()->UpdateRecord(this, MemTableData, MemRec, processed);
    if (processed)
        return 1;
    if (FServerSpecOperations)
        return FServerSpecOperations->UpdateRecord(this, MemTableData, MemRec);
    return DoUpdateRecord(MemTableData, MemRec);
}

// Operations come from the driver, else the resolver, else the shared default. The result is true
// only if the generated text is not blank.
bool TCustomSQLDataDriverEh::GenerateDynamicSQLCommand(TMemoryRecordEh* MemRec, TCustomSQLCommandEh* Command)
{
    TServerSpecOperationsEh* ops = FServerSpecOperations;
    if (!ops) {
        bool processed = false;
        ops = SQLDataDriverResolver()->GetServerSpecOperations(processed);
    }
    if (!ops)
        ops = DefaultServerSpecOperationsEh();
    ops->GenerateDynaSQLCommand(this, MemRec, Command);
    return !Command->CommandText()->Text().trimmed().isEmpty();
}

// Parameters are re-read from the command text first, so the list matches the statement actually
// run, including a swapped one.
void TCustomSQLDataDriverEh::SetCommandParamsFromRecord(TCustomSQLCommandEh* Command, TMemoryRecordEh* MemRec)
{
    Command->RefreshParams();
    TParams* p = Command->GetParams();
    if (!p)
        return;
    TMTDataStructEh* st = MemRec->DataStruct();
    for (int i = 0; i < p->Count(); ++i) {
        TParam* prm = p->Items(i);
        QString name = prm->Name();
        TDataValueVersionEh ver = dvvValueEh;
        // A parameter prefixed OLD_ (any case) binds the field's oldest value. For example, OLD_ID
        // binds ID as first loaded, which is what a where clause needs to find a row whose key was
        // edited.
        if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
            name = name.mid(4);
            ver = dvvOldestValue;
        }
        const int fi = st->FieldIndex(name);
        if (fi < 0)
            continue;
        TMTDataFieldEh* df = st->GetDataField(fi);
        const Variant v = MemRec->GetDataValue(fi, ver);
        // Only a parameter with no type takes the field's type, with auto-increment sent as
        // integer. An empty value is sent as Null.
        if (prm->DataType() == ftUnknown)
            prm->SetDataType(df->DataType() == ftAutoInc ? ftInteger : df->DataType());
        prm->SetValue(v.IsEmpty() ? Variant::Null() : v);
    }
    Command->SetParams(p);
}

int TCustomSQLDataDriverEh::DoUpdateRecord(TMemTableDataEh* MemTableData, TMemoryRecordEh* MemRec)
{
    // When resolving to a dataset, the provider-dataset write of the base driver is used, and no
    // SQL runs.
    if (FResolveToDataSet)
        return TDataDriverEh::DefaultUpdateRecord(MemTableData, MemRec);
    const TUpdateStatus status = MemRec->UpdateStatus();
    const TDynaSQLOptionsEh opts = FDynaSQLParams->Options();
    TCustomSQLCommandEh* command = nullptr;
    // Each status uses a generated statement only if its own option is set.
    const bool dynamic = (status == usModified && opts.Contains(dsoDynamicSQLUpdateEh))
                         || (status == usInserted && opts.Contains(dsoDynamicSQLInsertEh))
                         || (status == usDeleted && opts.Contains(dsoDynamicSQLDeleteEh));
    if (dynamic) {
        // An empty generated insert or delete falls back to the matching static command below.
        if (GenerateDynamicSQLCommand(MemRec, FServiceCommand.get()))
            command = FServiceCommand.get();
        else if (status == usModified)
            return 0;   // nothing changed in the fields written back
    }
    // Any status other than modified or inserted takes the delete command.
    if (!command)
        command = status == usModified ? FUpdateCommand.get() : status == usInserted ? FInsertCommand.get()
                                                                                     : FDeleteCommand.get();
    // A command with no text means nothing is configured for this status. It counts as 0 rows and
    // is not an error.
    if (command->CommandText()->Count() == 0)
        return 0;
    // Server operations may swap in a different command, such as an insert with an identity select
    // appended. Parameters are then bound to whichever command will run.
    if (TServerSpecOperationsEh* ops = FServerSpecOperations)
        command = ops->CommandToRun(this, MemRec, command);
    SetCommandParamsFromRecord(command, MemRec);
    TDataSet* cursor = nullptr;
    bool freeOnEof = false;
    const int result = ExecuteCommand(command, cursor, freeOnEof);
    auto drop = Finally([&] {
        if (freeOnEof)
            delete cursor;
    });
    // No row changed: the row is gone from the server, a failed write and not an applied one.
    // (-1, an unknown count, is taken as written.)
    if (result == 0 && (status == usModified || status == usDeleted) && command->CommandType() != cthSelectQuery)
        RecordNotFoundError(QString::fromLatin1(DataDriverRecordNotFound), this);
    // Reached only when the write did not raise. Values the server assigned are then copied back
    // into the record, using the command's cursor if there is one.
    GetBackUpdatedValues(MemRec, command, cursor);
    return result;
}

// A handler replaces the default fetch entirely.
void TCustomSQLDataDriverEh::GetBackUpdatedValues(TMemoryRecordEh* MemRec, TCustomSQLCommandEh* Command,
                                                  TDataSet* ResDataSet)
{
    if (OnGetBackUpdatedValues)
        OnGetBackUpdatedValues(this, MemRec, Command, ResDataSet);
    else
        DefaultGetUpdatedServerValues(MemRec, Command, ResDataSet);
}

// Tries the connection provider, then the resolver. The driver's own operations are used only if
// neither claimed the record.
void TCustomSQLDataDriverEh::DefaultGetUpdatedServerValues(TMemoryRecordEh* MemRec, TCustomSQLCommandEh* Command,
                                                           TDataSet* ResDataSet)
{
    bool processed = false;
    if (IConnectionProviderEh* cp = GetConnectionProvider()) {
        cp->GetBackUpdatedValues(this, MemRec, Command, ResDataSet, processed);
        if (processed)
            return;
    }
    SQLDataDriverResolver()->GetBackUpdatedValues(this, MemRec, Command, ResDataSet, processed);
    if (!processed && FServerSpecOperations)
        FServerSpecOperations->GetBackUpdatedValues(this, MemRec, Command, ResDataSet);
}

// Fetches the row again with the getrec command and loads it as the record's oldest values.
void TCustomSQLDataDriverEh::DefaultRefreshRecord(TMemoryRecordEh* MemRecord)
{
    if (FResolveToDataSet) {
        TDataDriverEh::DefaultRefreshRecord(MemRecord);
        return;
    }
    TCustomSQLCommandEh* c = FGetrecCommand.get();
    c->RefreshParams();
    // Every parameter, with or without the OLD_ prefix, binds the oldest value, so the row is
    // found by what was last read from the server.
    if (TParams* p = c->GetParams()) {
        TMTDataStructEh* st = MemRecord->DataStruct();
        for (int i = 0; i < p->Count(); ++i) {
            QString name = p->Items(i)->Name();
            if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive))
                name = name.mid(4);
            const int fi = st->FieldIndex(name);
            if (fi >= 0)
                p->Items(i)->SetValue(MemRecord->GetDataValue(fi, dvvOldestValue));
        }
        c->SetParams(p);
    }
    TDataSet* cursor = nullptr;
    bool freeOnEof = false;
    ExecuteCommand(c, cursor, freeOnEof);
    auto drop = Finally([&] {
        if (freeOnEof)
            delete cursor;
    });
    if (cursor && !cursor->Active())
        cursor->Open();
    // No cursor or no row is an error, raised before the record is touched.
    if (!cursor || cursor->IsEmpty())
        throw Exception(QStringLiteral("There are no fresh record on server"));
    TMemTableDataEh* data = MemRecord->RecordsList()->MemTableData();
    MemRecord->EditForRefresh();
    // If any assignment throws, the edit is cancelled, leaving the record as it was before the
    // refresh.
    auto cancel = OnFailure([&] { MemRecord->Cancel(); });
    // The field map is built per dataset. Resetting it here makes it map this cursor's fields, and
    // resetting it again afterwards keeps a later read from using the cursor's map with the
    // reader.
    FFieldMapBuilt = false;
    for (int i = 0; i < data->DataStruct()->Count(); ++i)
        AssignFieldValue(data, MemRecord, i, dvvOldestValue, cursor);
    FFieldMapBuilt = false;
    MemRecord->Post();
}
