// In-memory tables of chosen fields for the suites that move values between grids, and a
// table's content as text in which every value shows its type, so that a test sees a number
// that arrived as text.
#pragma once

#include "components/dbgrid/DBGridEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"

#include <initializer_list>
#include <vector>

namespace testsupport {

struct TFieldSpec {
    const char* Name;
    TFieldType Type;
    int Size = 0;
};

// A table owned by Owner with the fields and rows, on its first record.
inline TMemTableEh* MakeTypedTable(TComponent* Owner, std::initializer_list<TFieldSpec> Fields,
                                   std::initializer_list<std::vector<Variant>> Rows = {})
{
    auto* table = Create<TMemTableEh>(Owner);
    for (const TFieldSpec& f : Fields)
        table->FieldDefs()->Add(QString::fromLatin1(f.Name), f.Type, f.Size);
    table->CreateDataSet();
    for (const std::vector<Variant>& r : Rows)
        table->AppendRecord(r);
    table->First();
    return table;
}

// A grid on the form at the bounds, with one column per field, over a new table of the fields
// and rows.
inline TDBGridEh* MakeTypedGrid(TForm* Form, const TRect& Bounds, std::initializer_list<TFieldSpec> Fields,
                                std::initializer_list<std::vector<Variant>> Rows = {})
{
    TMemTableEh* table = MakeTypedTable(Form, Fields, Rows);
    auto* src = Create<TDataSource>(Form);
    src->SetDataSet(table);
    auto* grid = Create<TDBGridEh>(Form);
    grid->SetParent(Form);
    grid->SetBounds(Bounds.Left, Bounds.Top, Bounds.Right - Bounds.Left, Bounds.Bottom - Bounds.Top);
    grid->SetDataSource(src);
    return grid;
}

// Every record, each value with its type ("Integer 1 | String Альфа | Null"); binary values
// as hexadecimal bytes. The current record stays.
inline QStringList DumpWithTypes(TDataSet* DS)
{
    QStringList rows;
    const TBookmark at = DS->Bookmark();
    DS->First();
    while (!DS->Eof()) {
        QStringList cells;
        for (int i = 0; i < DS->FieldCount(); ++i) {
            const Variant v = DS->Fields()->Fields(i)->Value();
            QString text;
            if (v.IsArray())
                for (int k = v.ArrayLowBound(); k <= v.ArrayHighBound(); ++k)
                    text += QStringLiteral("%1").arg(v.GetElement(k).AsInteger(), 2, 16, QLatin1Char('0'));
            else
                text = VarToStr(v);
            cells << (v.IsNull() ? QStringLiteral("Null") : VarTypeAsText(v.VarType()) + u' ' + text);
        }
        rows << cells.join(QStringLiteral(" | "));
        DS->Next();
    }
    DS->GotoBookmark(at);
    return rows;
}

}  // namespace testsupport
