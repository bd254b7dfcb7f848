// Set-up shared by the data grid benchmarks: a shown form holding a grid over an in-memory
// table, and the grouped reconciliation result (about 50 records per counterparty).
#pragma once

#include "components/dbgrid/DBGridEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"

#include <QCoreApplication>
#include <algorithm>
#include <vector>

namespace bench {

inline void PumpEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A form of the given client size with a grid filling it but 20 pixels, and a data source the
// caller binds.
struct GridOnForm {
    TForm* Form = nullptr;
    TDBGridEh* Grid = nullptr;
    TDataSource* Source = nullptr;

    GridOnForm(int Width, int Height)
    {
        Form = Create<TForm>(nullptr);
        Form->SetBounds(0, 0, Width + 20, Height + 40);
        Source = Create<TDataSource>(Form);
        Grid = Create<TDBGridEh>(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(0, 0, Width, Height);
        Form->Show();
    }
    ~GridOnForm() { delete Form; }
    GridOnForm(const GridOnForm&) = delete;
    GridOnForm& operator=(const GridOnForm&) = delete;

    void Bind(TDataSet* Table)
    {
        Source->SetDataSet(Table);
        Grid->SetDataSource(Source);
    }
};

// Code (integer), Name (text made of the row number by NameFormat's %1) and Sum (float).
inline TMemTableEh* CodeNameSumTable(TComponent* Owner, int Rows, const QString& NameFormat, int NameModulo)
{
    auto* table = Create<TMemTableEh>(Owner);
    table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
    table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 30);
    table->FieldDefs()->Add(QStringLiteral("Sum"), ftFloat);
    table->CreateDataSet();
    table->DisableControls();
    for (int i = 0; i < Rows; ++i)
        table->AppendRecord({Variant(i), Variant(NameFormat.arg(i % NameModulo)), Variant(i * 1.5)});
    table->EnableControls();
    table->First();
    return table;
}

// Columns F0.. of integers, floats and 20-character texts in turn (F0 integer, F1 float, F2
// text, ...), with Rows records of values made of the row and column numbers.
inline TMemTableEh* WideTypedTable(TComponent* Owner, int Rows, int Cols)
{
    auto* table = Create<TMemTableEh>(Owner);
    for (int c = 0; c < Cols; ++c)
        table->FieldDefs()->Add(QStringLiteral("F%1").arg(c), c % 3 == 0 ? ftInteger : c % 3 == 1 ? ftFloat : ftString,
                                c % 3 == 2 ? 20 : 0);
    table->CreateDataSet();
    table->DisableControls();
    for (int r = 0; r < Rows; ++r) {
        table->Append();
        for (int c = 0; c < Cols; ++c) {
            TField* f = table->Fields()->Fields(c);
            if (c % 3 == 0)
                f->SetAsInteger(r * Cols + c);
            else if (c % 3 == 1)
                f->SetAsFloat(r * 0.25 + c);
            else
                f->SetAsString(QStringLiteral("Текст %1").arg(r));
        }
        table->Post();
    }
    table->EnableControls();
    table->First();
    return table;
}

// Inn, Number, Vat, Total (and a Boolean Checked when asked): about 50 records per Inn, spread
// over the table.
inline TMemTableEh* GroupedResultTable(TComponent* Owner, int Rows, bool WithChecked)
{
    auto* table = Create<TMemTableEh>(Owner);
    table->FieldDefs()->Add(QStringLiteral("Inn"), ftString, 12);
    table->FieldDefs()->Add(QStringLiteral("Number"), ftString, 30);
    table->FieldDefs()->Add(QStringLiteral("Vat"), ftFloat);
    table->FieldDefs()->Add(QStringLiteral("Total"), ftFloat);
    if (WithChecked)
        table->FieldDefs()->Add(QStringLiteral("Checked"), ftBoolean);
    table->CreateDataSet();
    const int partners = std::max(1, Rows / 50);
    table->DisableControls();
    for (int i = 0; i < Rows; ++i) {
        std::vector<Variant> values{Variant(QStringLiteral("77%1").arg(qint64(i) * 7919 % partners, 8, 10, QLatin1Char('0'))),
                              Variant(QStringLiteral("СФ-%1").arg(i)), Variant((i % 1000) * 0.25),
                              Variant((i % 1000) * 1.25)};
        if (WithChecked)
            values.push_back(Variant(false));
        table->AppendRecord(values);
    }
    table->EnableControls();
    table->First();
    return table;
}

// The grid's count and sum totals in one footer row, grouped by Inn (or the column KeyColumn)
// with a group footer of the two sums.
// The grid's totals row (a record count and two sums), as the program's form has it before the
// user groups anything.
inline void TotalsInFooter(TDBGridEh* Grid)
{
    Grid->SetFooterRowCount(1);
    Grid->Columns()->Items(1)->Footer()->SetValueType(fvtCount);
    for (int i = 2; i < 4; ++i)
        Grid->Columns()->Items(i)->Footer()->SetValueType(fvtSum);
}

inline TDBGridEhDataGroupsEh* GroupByCounterparty(TDBGridEh* Grid, bool Expanded, bool FooterInGroupRow, int KeyColumn = 0)
{
    TDBGridEhDataGroupsEh* groups = Grid->DataGrouping();
    groups->SetDefaultStateExpanded(Expanded);
    auto* footer = groups->Footers()->Add();
    footer->SetVisible(true);
    if (FooterInGroupRow)
        groups->GroupRowDefValues()->SetFooterInGroupRow(true);
    auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(groups->GroupLevels()->Add());
    level->SetColumn(Grid->Columns()->Items(KeyColumn));
    for (int i = 2; i < 4; ++i)
        footer->ColumnItems()->Items(i)->SetValueType(gfvSumEh);
    groups->SetActive(true);
    return groups;
}

}  // namespace bench
