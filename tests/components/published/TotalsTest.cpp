// The totals a caller meets, over every class that computes one: the grid's footers (its sum
// list: sums, averages, the record count), the grouping's footers of every group and of the whole
// data (sums, averages, counts, maxima, minima), the export's and the print's footers; over every
// type of amount (byte, small, plain and large integers, float, extended, currency, BCD, FMT BCD,
// and dates for counts and extremes). Seeded random sequences of every route that changes which rows a table
// shows or what they hold run on a grouped grid: a filter text, a filter event, the search
// panel, the status filter, edits and posts that keep or hide a record, inserts, deletes,
// cancels, a master record moved, the grouping changed, groups folded, a refresh, the table
// reopened, a re-sort, rows loaded from another table, the sum list switched off and on, the
// grid unbound and bound again. After each, every total equals a fresh
// computation over the rows the table shows (a decimal one for money), the screen paints its
// text, and the export and the print show the same. DOV_WALK_TRACE=1 names each step on the
// error output and counts the checks.
#include "RegisteredClasses.h"
#include "support/QStringPrint.h"
#include "support/GroupedGrid.h"
#include "support/ResolutionPrinter.h"

#include <algorithm>
#include <cstdio>
#include <random>

using namespace published;

namespace {

// The amount columns: summed and averaged by the footers, or only counted and compared.
struct TAmountColumn {
    const char* Field;
    TFieldType Type;
    int Size;
    bool Summed;
};
const TAmountColumn kAmounts[] = {{"Small", ftSmallint, 0, true}, {"Int", ftInteger, 0, true},
                                  {"Large", ftLargeint, 0, true},  {"Byte", ftByte, 0, true}  ,
                                  {"Flt", ftFloat, 0, true},       {"Ext", ftExtended, 0, true},
                                  {"Cur", ftCurrency, 0, true},    {"Bcd", ftBCD, 2, true},
                                  {"Fmt", ftFMTBcd, 2, true},      {"Dat", ftDate, 0, false}};
const char* const kKinds[] = {"A", "B", "C"};
const char* const kNames[] = {"Кит", "Бор", "Лес"};
// The group footers, in this order: one per aggregate.
const TGroupFooterValueTypeEh kGroupAggregates[] = {gfvSumEh, gfvAvgEh, gfvCountEh, gfvMaxEh, gfvMinEh};
// Seeds, rounds of every route per seed, and how often the export and the print are checked:
// enough to meet each route after each other, in seconds.
constexpr unsigned kSeeds = 4;
constexpr int kRounds = 3;
constexpr int kOutputsEvery = 4;

bool IsDouble(const TAmountColumn& A) { return A.Type == ftFloat || A.Type == ftExtended; }
bool IsMoney(const TAmountColumn& A) { return A.Type == ftCurrency || A.Type == ftBCD || A.Type == ftFMTBcd; }

// What a fresh pass finds in one column over some rows. Float amounts are whole cents, which
// 113 bits add exactly at these sizes, so Exact is their exact sum.
struct TColumnTotal {
    int Filled = 0;
    __int128 Units = 0;   // the sum in ten-thousandths, exactly
    __float128 Exact = 0;
    Variant Max, Min;

    void Add(TField* F, const TAmountColumn& A)
    {
        if (F->IsNull())
            return;
        ++Filled;
        const Variant v = F->AsVariant();
        if (Max.IsEmpty() || VarOrder(v, Max) > 0)
            Max = v;
        if (Min.IsEmpty() || VarOrder(v, Min) < 0)
            Min = v;
        if (!A.Summed)
            return;
        if (IsMoney(A))
            Units += F->AsCurrency().Value;
        else if (IsDouble(A))
            Units += std::llround(F->AsFloat() * 10000);
        else
            Units += __int128(F->AsLargeInt()) * 10000;
        if (IsDouble(A))
            Exact += F->AsFloat();
    }
    // The sum list's fixed-point sum and average (ties to even).
    Currency Sum() const { return Currency::FromRaw(int64_t(Units)); }
    Currency Average() const
    {
        if (Filled == 0)
            return Currency();
        __int128 q = Units / Filled, r = Units % Filled;
        if (r < 0) {
            r = -r;
            if (2 * r > Filled || (2 * r == Filled && (q & 1)))
                --q;
        } else if (2 * r > Filled || (2 * r == Filled && (q & 1))) {
            ++q;
        }
        return Currency::FromRaw(int64_t(q));
    }
    // The grouping's value of one aggregate, as its variant arithmetic gives it exactly.
    Variant Group(TGroupFooterValueTypeEh Type, const TAmountColumn& A) const
    {
        switch (Type) {
        case gfvCountEh: return Variant(Filled);
        case gfvMaxEh: return Filled ? Max : Variant::Null();
        case gfvMinEh: return Filled ? Min : Variant::Null();
        default: break;
        }
        if (Filled == 0)
            return Variant::Null();
        const double sum = IsDouble(A) ? double(Exact) : IsMoney(A) ? Sum().ToDouble() : double(Units / 10000);
        if (Type == gfvAvgEh)
            return Variant(sum / Filled);
        if (IsDouble(A))
            return Variant(sum);
        return IsMoney(A) ? Variant(Sum()) : Variant(int64_t(Units / 10000));
    }
};

// Totals of every amount column over some rows.
struct TRowsTotal {
    int Rows = 0;
    std::vector<TColumnTotal> Columns = std::vector<TColumnTotal>(std::size(kAmounts));
};

// A table of Code, Kind, Name and the amounts, under a grid with footers of every kind of total,
// grouped by Kind with a group footer per aggregate; a master table of the kinds beside it.
class TotalsWalk : public ::testing::Test {
public:
    std::unique_ptr<TForm> form = CreateUnique<TForm>(nullptr);
    TMemTableEh* table = nullptr;
    TMemTableEh* master = nullptr;
    TMemTableEh* source = nullptr;   // rows to load from
    TDataSource* src = nullptr;
    TDataSource* masterSrc = nullptr;
    TDBGridEh* grid = nullptr;
    std::mt19937 rnd;
    int nextCode = 1;
    int checks = 0, failures = 0;
    QString where;

    void SetUp() override
    {
        form->SetBounds(0, 0, 1200, 700);
        table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 5);
        table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        for (const TAmountColumn& a : kAmounts)
            table->FieldDefs()->Add(QString::fromLatin1(a.Field), a.Type, a.Size);
        table->CreateDataSet();
        source = Create<TMemTableEh>(form.get());
        source->FieldDefs()->Assign(table->FieldDefs());
        source->CreateDataSet();
        src = Create<TDataSource>(form.get());
        src->SetDataSet(table);
        master = Create<TMemTableEh>(form.get());
        master->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 5);
        master->CreateDataSet();
        for (const char* k : kKinds)
            master->AppendRecord({Variant(QString::fromLatin1(k))});
        masterSrc = Create<TDataSource>(form.get());
        masterSrc->SetDataSet(master);

        grid = Create<TDBGridEh>(form.get());
        grid->SetParent(form.get());
        grid->SetAlign(alClient);
        grid->SetDataSource(src);
        grid->SetFooterRowCount(3);
        // Columns of its own, which a grid keeps while it is unbound.
        grid->Columns()->Clear();
        for (int i = 0; i < table->FieldCount(); ++i)
            grid->Columns()->Add()->SetFieldName(table->Fields()->Fields(i)->FieldName());
        for (int i = 0; i < grid->Columns()->Count(); ++i) {
            TColumnEh* c = grid->Columns()->Items(i);
            const TAmountColumn* a = Amount(c);
            // Rows: sums, averages, the record count.
            if (a && a->Summed) {
                c->Footers()->Add()->SetValueType(fvtSum);
                c->Footers()->Add()->SetValueType(fvtAvg);
            } else if (c->FieldName() == QStringLiteral("Code")) {
                c->Footers()->Add();
                c->Footers()->Add();
                c->Footers()->Add()->SetValueType(fvtCount);
            }
        }
        grid->SumList()->SetActive(true);
        TDBGridEhDataGroupsEh* groups = grid->DataGrouping();
        groups->SetDefaultStateExpanded(true);
        for (TGroupFooterValueTypeEh type : kGroupAggregates) {
            TGridDataGroupFooterEh* footer = groups->Footers()->Add();
            footer->SetVisible(true);
            for (int i = 0; i < footer->ColumnItems()->Count(); ++i) {
                const TAmountColumn* a = Amount(grid->Columns()->Items(i));
                if (a && (a->Summed || (type != gfvSumEh && type != gfvAvgEh)))
                    footer->ColumnItems()->Items(i)->SetValueType(type);
            }
        }
        form->Show();
        Pump();
        // Every column on the screen, whatever room the screen leaves the form.
        const int width = (grid->ClientWidth() - 40) / grid->Columns()->Count();
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            grid->Columns()->Items(i)->SetWidth(width);
        Pump();
    }
    void TearDown() override { form.reset(); }

    const TAmountColumn* Amount(TColumnEh* Column)
    {
        for (const TAmountColumn& a : kAmounts)
            if (Column->FieldName() == QLatin1String(a.Field))
                return &a;
        return nullptr;
    }
    int64_t Cents() { return rnd() % 6 == 0 ? (rnd() % 2 ? 100000001 : -1234567890) : int64_t(rnd() % 20001) - 10000; }
    // Random values in the amounts, a null now and then; the kind and the name sometimes.
    void FillRecord(bool Keys, TDataSet* DS = nullptr)
    {
        if (!DS)
            DS = table;
        for (const TAmountColumn& a : kAmounts) {
            TField* f = DS->FieldByName(QString::fromLatin1(a.Field));
            if (rnd() % 8 == 0)
                f->Clear();
            else if (a.Type == ftDate)
                f->SetValue(Variant::FromDate(45000.0 + rnd() % 400));
            else if (IsDouble(a))
                f->SetAsFloat(double(Cents()) / 100);
            else if (IsMoney(a))
                f->SetAsCurrency(Currency::FromRaw(Cents() * 100));
            else if (a.Type == ftLargeint)
                f->SetAsLargeInt(int64_t(rnd() % 2000001 - 1000000) * 100003);
            else
                f->SetAsInteger(a.Type == ftSmallint ? int(rnd() % 60001) - 30000
                                : a.Type == ftByte   ? int(rnd() % 256)
                                                     : int(rnd() % 2001) - 1000);
        }
        if (Keys || rnd() % 3 == 0) {
            DS->FieldByName(QStringLiteral("Kind"))->SetAsString(QString::fromLatin1(kKinds[rnd() % 3]));
            DS->FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromUtf8(kNames[rnd() % 3]));
        }
    }
    // Fresh rows (a few, or Rows) from another table with the same fields, added to the
    // table's or in place of them.
    void LoadRows(TLoadMode Mode, int Rows = 0)
    {
        source->EmptyTable();
        for (int n = Rows > 0 ? Rows : 1 + int(rnd() % 4); n > 0; --n) {
            source->Append();
            source->FieldByName(QStringLiteral("Code"))->SetAsInteger(nextCode++);
            FillRecord(true, source);
            source->Post();
        }
        table->LoadFromDataSet(source, 0, Mode, rnd() % 2 == 0);
    }
    void Append()
    {
        table->Append();
        table->FieldByName(QStringLiteral("Code"))->SetAsInteger(nextCode++);
        FillRecord(true);
        table->Post();
    }
    void ToRandomRow()
    {
        if (table->RecordCount() > 0)
            table->SetRecNo(1 + int(rnd() % unsigned(table->RecordCount())));
    }

    // ---- the fresh computation over the rows the table shows, read without moving its cursor

    std::map<QString, TRowsTotal> FreshTotals(QString GroupField)
    {
        std::map<QString, TRowsTotal> totals;
        const int rows = table->InstantReadRowCount();
        for (int r = 0; r < rows; ++r) {
            TInstantReadGuardEh read(table, r);
            for (const QString& key : {QString(), table->FieldByName(GroupField)->AsString()}) {
                TRowsTotal& t = totals[key.isNull() ? QString() : QStringLiteral("=") + key];
                ++t.Rows;
                for (size_t i = 0; i < std::size(kAmounts); ++i)
                    t.Columns[i].Add(table->FieldByName(QString::fromLatin1(kAmounts[i].Field)), kAmounts[i]);
            }
        }
        return totals;
    }

    // ---- the checks

    void Expect(bool Same, const QString& What, const QString& Shown, const QString& Fresh)
    {
        ++checks;
        if (Same)
            return;
        // The first few say where; the rest are only counted.
        if (++failures <= 10)
            ADD_FAILURE() << where.toStdString() << ": " << What.toStdString() << " shows " << Shown.toStdString()
                          << ", a fresh computation gives " << Fresh.toStdString();
    }
    // Doubles to the last bit, which their display text may hide.
    static QString Text(const Variant& V)
    {
        if (V.IsNull())
            return QStringLiteral("Null");
        return V.VarType() == varDouble ? QString::number(V.AsDouble(), 'g', 17) : VarToStr(V);
    }

    // The footer texts the grid paints, by footer row and column.
    std::map<std::pair<int, TColumnEh*>, QString> PaintedFooters()
    {
        std::map<std::pair<int, TColumnEh*>, QString> painted;
        grid->OnGetFooterParams = [&](TObject*, int, int Row, TColumnEh* Column, TFont*, TColor&, TAlignment&,
                                      TGridDrawState, QString& Text) { painted[{Row, Column}] = Text; };
        grid->Invalidate();
        grid->Repaint();
        grid->OnGetFooterParams = nullptr;
        return painted;
    }

    // Every total against the fresh computation; with Outputs, the export's and the print's
    // footers against the screen's.
    void CheckTotals(bool Outputs)
    {
        TDBGridEhDataGroupsEh* groups = grid->DataGrouping();
        const bool grouped = groups->Active() && groups->GroupLevels()->Count() > 0;
        const QString groupField = grouped ? groups->GroupLevels()->Items(0)->Column()->FieldName() : QStringLiteral("Kind");
        std::map<QString, TRowsTotal> fresh = FreshTotals(groupField);
        const TRowsTotal& all = fresh[QString()];
        const auto painted = PaintedFooters();
        TDBSumCollection* sums = grid->SumList()->SumCollection();
        for (int i = 0; i < grid->Columns()->Count(); ++i) {
            TColumnEh* column = grid->Columns()->Items(i);
            for (int row = 0; row < 3; ++row) {
                TColumnFooterEh* footer = column->UsedFooter(row);
                const TFooterValueType type = footer->ValueType();
                if (type != fvtSum && type != fvtAvg && type != fvtCount)
                    continue;
                Currency expected = Currency::FromInt(all.Rows);
                if (type != fvtCount) {
                    const TColumnTotal& t = all.Columns[size_t(Amount(column) - kAmounts)];
                    expected = type == fvtSum ? t.Sum() : t.Average();
                }
                const TGroupOperation op = type == fvtSum ? goSum : type == fvtAvg ? goAvg : goCount;
                TDBSum* sum = sums->GetSumByOpAndFName(op, type == fvtCount ? QString() : column->FieldName());
                const QString what = column->FieldName() + QStringLiteral(" footer ") + GetEnumName(type);
                Expect(sum && sum->SumValue() == expected, what, sum ? CurrToStr(sum->SumValue()) : QStringLiteral("none"),
                       CurrToStr(expected));
                QString text;
                grid->FooterTotalText(row, column, expected, text);
                const auto at = painted.find({row, column});
                const QString shown = at == painted.end() ? QStringLiteral("nothing") : at->second;
                Expect(shown == text, what + QStringLiteral(" on the screen"), shown, text);
            }
        }
        if (grouped)
            CheckGroupFooters(groups, fresh);
        if (Outputs)
            CheckOutputs(painted, grouped);
    }

    void CheckGroupFooters(TDBGridEhDataGroupsEh* groups, std::map<QString, TRowsTotal>& Fresh)
    {
        TGroupDataTreeNodeEh* root = groups->GroupDataTree()->Root();
        std::vector<std::pair<TGroupDataTreeNodeEh*, QString>> nodes{{root, QString()}};
        QStringList keys;
        for (int i = 0; i < root->Count(); ++i) {
            TGroupDataTreeNodeEh* g = root->GetDataItem(i);
            nodes.emplace_back(g, QStringLiteral("=") + VarToStr(g->KeyValue()));
            keys << nodes.back().second;
        }
        QStringList freshKeys;
        for (const auto& [key, t] : Fresh)
            if (!key.isEmpty())
                freshKeys << key;
        keys.sort();
        Expect(keys == freshKeys, QStringLiteral("the groups"), keys.join(u' '), freshKeys.join(u' '));
        for (const auto& [node, key] : nodes) {
            const TRowsTotal& t = Fresh[key];
            for (int j = 0; j < node->FooterItemCount(); ++j) {
                TGroupDataTreeNodeEh* f = node->GetFooterItem(j);
                TGridDataGroupFooterColumnItemsEh* items = f->DataGroupFooter()->ColumnItems();
                for (int i = 0; i < items->Count(); ++i) {
                    TGridDataGroupFooterColumnItemEh* item = items->Items(i);
                    const TAmountColumn* a = item->Column() ? Amount(static_cast<TColumnEh*>(item->Column())) : nullptr;
                    if (!a || item->ValueType() == gfvNonEh)
                        continue;
                    const TGroupFooterValueTypeEh type = item->ValueType();
                    const Variant shown = item->AggrValue(f);
                    const Variant expected = t.Columns[size_t(a - kAmounts)].Group(type, *a);
                    // Sums and averages of doubles to the last bit; the others as values. A
                    // footer over no record holds nothing, shown as Null is.
                    bool same = (shown.IsNull() || shown.IsEmpty()) == expected.IsNull();
                    if (same && !expected.IsNull() && (type == gfvAvgEh || (type == gfvSumEh && IsDouble(*a))))
                        same = VarIsNumeric(shown) && shown.AsDouble() == expected.AsDouble();
                    else if (same && !expected.IsNull())
                        same = VarOrder(shown, expected) == 0;
                    const QString what = QStringLiteral("group ") + (key.isEmpty() ? QStringLiteral("of all") : key) +
                                         u' ' + QString::fromLatin1(a->Field) + u' ' + GetEnumName(type);
                    Expect(same && item->ConvertToDisplayText(shown) == item->ConvertToDisplayText(expected), what,
                           Text(shown), Text(expected));
                    // A group's sum reads as the grid's own sum footer of the column would over
                    // the same rows.
                    if (type == gfvSumEh && !expected.IsNull()) {
                        QString own;
                        grid->FooterTotalText(0, static_cast<TColumnEh*>(item->Column()),
                                              t.Columns[size_t(a - kAmounts)].Sum(), own);
                        const QString text = item->ConvertToDisplayText(shown);
                        Expect(text == own, what + QStringLiteral(" as text"), text, own);
                    }
                }
            }
        }
    }

    // The footer rows' texts of the screen, by row: non-empty ones, sorted.
    static QStringList RowTexts(const std::map<std::pair<int, TColumnEh*>, QString>& Painted, int Row)
    {
        QStringList texts;
        for (const auto& [at, text] : Painted)
            if (at.first == Row && !text.isEmpty())
                texts << text;
        texts.sort();
        return texts;
    }

    void CheckOutputs(const std::map<std::pair<int, TColumnEh*>, QString>& Painted, bool Grouped)
    {
        TBytesStream out;
        ExportGridToStream(MakeExporter<TDBGridEhExportAsUnicodeText>, grid, &out, true);
        const QByteArray bytes = out.Bytes();
        const QStringList lines = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
                                      .split(QStringLiteral("\r\n"));
        // The print's rows of texts by page and top, in order.
        TResolutionPrinter printer(150);
        std::map<std::pair<int, int>, QStringList> printed;
        printer.Recorder = [&](const QString& Call) {
            if (!Call.startsWith(QStringLiteral("DrawText(")))
                return;
            const int end = int(Call.lastIndexOf(QStringLiteral(";$")));
            const int start = int(Call.lastIndexOf(u';', end - 1));
            const QString text = Call.mid(9, start - 9);
            if (!text.isEmpty())
                printed[{printer.Pages, Call.mid(start + 1).section(u',', 1, 1).toInt()}] << text;
        };
        auto print = CreateUnique<TPrintDBGridEh>(nullptr);
        print->SetDBGridEh(grid);
        print->SetOptions({pghFitGridToPageWidth});
        print->PrintTo(&printer);
        std::vector<QStringList> rows;
        for (auto& [at, texts] : printed) {
            texts.sort();
            rows.push_back(texts);
        }
        for (int row = 0; row < 3; ++row) {
            const QStringList screen = RowTexts(Painted, row);
            QStringList exported = lines.value(lines.size() - 3 + row).split(u'\t');
            exported.removeAll(QString());
            exported.sort();
            const QString what = QStringLiteral("footer row %1").arg(row);
            Expect(exported == screen, what + QStringLiteral(" in the export"), exported.join(u' '), screen.join(u' '));
            const QStringList paper = rows.size() >= 3 ? rows[rows.size() - 3 + size_t(row)] : QStringList();
            Expect(paper == screen, what + QStringLiteral(" in the print"), paper.join(u' '), screen.join(u' '));
        }
        if (!Grouped || rows.size() < 3 + std::size(kGroupAggregates))
            return;
        // The whole data's group footers, ahead of the column footers.
        TGroupDataTreeNodeEh* root = grid->DataGrouping()->GroupDataTree()->Root();
        for (int j = 0; j < root->FooterItemCount(); ++j) {
            TGroupDataTreeNodeEh* f = root->GetFooterItem(j);
            QStringList screen;
            TGridDataGroupFooterColumnItemsEh* items = f->DataGroupFooter()->ColumnItems();
            for (int i = 0; i < items->Count(); ++i)
                if (const QString t = items->Items(i)->ConvertToDisplayText(items->Items(i)->AggrValue(f)); !t.isEmpty())
                    screen << t;
            screen.sort();
            const QStringList paper = rows[rows.size() - 3 - size_t(root->FooterItemCount()) + size_t(j)];
            Expect(paper == screen, QStringLiteral("group footer of all %1 in the print").arg(j), paper.join(u' '),
                   screen.join(u' '));
        }
    }
};

// ---- the routes

struct TRoute {
    const char* Name;
    std::function<void(TotalsWalk&)> Run;
};

const TRoute kRoutes[] = {
    {"a filter text",
     [](TotalsWalk& w) {
         const char* texts[] = {"Kind = 'A'", "Kind <> 'B'", "Int > 0", "Cur < 0"};
         w.table->SetFilter(QString::fromLatin1(texts[w.rnd() % 4]));
         w.table->SetFiltered(true);
     }},
    {"the filter off", [](TotalsWalk& w) { w.table->SetFiltered(false); }},
    {"a filter event",
     [](TotalsWalk& w) {
         const int m = 2 + int(w.rnd() % 2);
         w.table->SetFiltered(true);
         w.table->SetOnFilterRecord([m](TDataSet* DS, bool& Accept) {
             Accept = DS->FieldByName(QStringLiteral("Code"))->AsInteger() % m != 0;
         });
     }},
    {"the filter event gone", [](TotalsWalk& w) { w.table->SetOnFilterRecord(nullptr); }},
    {"the search panel's filter",
     [](TotalsWalk& w) { w.grid->SearchPanelApplyFilter(QString::fromUtf8(kNames[w.rnd() % 3]).left(2)); }},
    {"the search panel's filter cancelled", [](TotalsWalk& w) { w.grid->SearchPanelCancelFilter(); }},
    {"the status filter",
     [](TotalsWalk& w) {
         w.table->SetStatusFilter(w.rnd() % 2 ? TUpdateStatusSet{usModified, usInserted}
                                              : TUpdateStatusSet{usUnmodified, usModified, usInserted});
     }},
    {"an edit posted",
     [](TotalsWalk& w) {
         w.ToRandomRow();
         if (w.table->IsEmpty())
             return;
         w.table->Edit();
         w.FillRecord(false);
         w.table->Post();
     }},
    {"an insert posted",
     [](TotalsWalk& w) {
         w.ToRandomRow();
         w.table->Insert();
         w.table->FieldByName(QStringLiteral("Code"))->SetAsInteger(w.nextCode++);
         w.FillRecord(true);
         w.table->Post();
     }},
    {"a delete",
     [](TotalsWalk& w) {
         w.ToRandomRow();
         if (!w.table->IsEmpty())
             w.table->Delete();
     }},
    {"an edit and an insert cancelled",
     [](TotalsWalk& w) {
         w.ToRandomRow();
         if (!w.table->IsEmpty()) {
             w.table->Edit();
             w.FillRecord(true);
             w.table->Cancel();
         }
         w.table->Append();
         w.FillRecord(true);
         w.table->Cancel();
     }},
    {"a master record moved",
     [](TotalsWalk& w) {
         if (!w.table->MasterSource()) {
             w.table->SetMasterFields(QStringLiteral("Kind"));
             w.table->SetDetailFields(QStringLiteral("Kind"));
             w.table->SetMasterSource(w.masterSrc);
         } else if (w.rnd() % 3 == 0) {
             w.table->SetMasterSource(nullptr);
         } else if (w.master->Eof() || w.rnd() % 2) {
             w.master->First();
         } else {
             w.master->Next();
         }
     }},
    {"the grouping changed",
     [](TotalsWalk& w) {
         TDBGridEhDataGroupsEh* groups = w.grid->DataGrouping();
         if (groups->GroupLevels()->Count() == 0 || w.rnd() % 2) {
             groups->GroupLevels()->Clear();
             auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(groups->GroupLevels()->Add());
             level->SetColumn(w.grid->FindFieldColumn(QString::fromLatin1(w.rnd() % 2 ? "Kind" : "Name")));
             groups->SetActive(true);
         } else {
             groups->SetActive(!groups->Active());
         }
     }},
    {"the groups folded or opened",
     [](TotalsWalk& w) {
         TDBGridEhDataGroupsEh* groups = w.grid->DataGrouping();
         if (groups->GroupLevels()->Count() == 0)
             return;
         TGroupDataTreeNodeEh* root = groups->GroupDataTree()->Root();
         switch (w.rnd() % 3) {
         case 0: groups->GroupLevels()->Items(0)->CollapseNodes(); break;
         case 1: groups->GroupLevels()->Items(0)->ExpandNodes(); break;
         default:
             // One group's node, as a click on its sign does.
             if (root->Count() > 0) {
                 TGroupDataTreeNodeEh* node = root->GetDataItem(int(w.rnd() % unsigned(root->Count())));
                 node->SetExpanded(!node->Expanded());
             }
         }
     }},
    {"a refresh", [](TotalsWalk& w) { w.table->Refresh(); }},
    {"the table reopened",
     [](TotalsWalk& w) {
         w.table->Close();
         w.table->Open();
     }},
    {"a re-sort",
     [](TotalsWalk& w) { w.table->SetSortOrder(QString::fromLatin1(w.rnd() % 2 ? "Flt DESC" : "Code")); }},
    {"rows loaded from another table", [](TotalsWalk& w) { w.LoadRows(w.rnd() % 2 ? lmAppend : lmCopy); }},
    {"the sum list switched off and on",
     [](TotalsWalk& w) {
         w.grid->SumList()->SetActive(false);
         w.grid->SumList()->SetActive(true);
     }},
    {"the grid unbound and bound again",
     [](TotalsWalk& w) {
         w.grid->SetDataSource(nullptr);
         w.grid->SetDataSource(w.src);
     }},
};

// The route on which a load left the footers of the rows before it: the sum list switched off
// and on, a delete, a refresh, the grouping changed, master-detail on, then one row or several
// loaded, added to the rows or in place of them.
TEST_F(TotalsWalk, FootersFollowALoadAfterTheSumListWasSwitchedOffAndOn)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        rnd.seed(seed);
        for (int i = 0; i < 8; ++i)
            Append();
        grid->SumList()->SetActive(false);
        grid->SumList()->SetActive(true);
        ToRandomRow();
        table->Delete();
        table->Refresh();
        testsupport::GroupRowsBy(grid, grid->FindFieldColumn(QStringLiteral("Kind")));
        table->SetMasterFields(QStringLiteral("Kind"));
        table->SetDetailFields(QStringLiteral("Kind"));
        table->SetMasterSource(masterSrc);
        for (int rows : {1, 3})
            for (TLoadMode mode : {lmAppend, lmCopy}) {
                where = QStringLiteral("seed %1, %2 of %3 rows").arg(seed).arg(GetEnumName(mode)).arg(rows);
                LoadRows(mode, rows);
                Pump();
                CheckTotals(true);
            }
        table->SetMasterSource(nullptr);
        grid->DataGrouping()->GroupLevels()->Clear();
        table->EmptyTable();
    }
    EXPECT_EQ(failures, 0) << "of " << checks << " checks";
}

TEST_F(TotalsWalk, EveryTotalIsAFreshTotalOfTheRowsShownAfterEveryRoute)
{
    const bool trace = qEnvironmentVariableIsSet("DOV_WALK_TRACE");
    std::vector<const TRoute*> order;
    for (const TRoute& route : kRoutes)
        order.push_back(&route);
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        rnd.seed(seed);
        // Odd seeds keep the changes as cached updates, which the status filter selects by.
        table->SetCachedUpdates(seed % 2 == 1);
        for (int i = 0; i < 14; ++i)
            Append();
        where = QStringLiteral("seed %1, the rows appended").arg(seed);
        CheckTotals(true);
        // Each round takes every route once, in an order of its own.
        for (int step = 0; step < kRounds * int(order.size()); ++step) {
            if (step % int(order.size()) == 0)
                std::shuffle(order.begin(), order.end(), rnd);
            const TRoute& route = *order[size_t(step) % order.size()];
            where = QStringLiteral("seed %1, step %2 (%3)").arg(seed).arg(step).arg(QLatin1String(route.Name));
            if (trace)
                std::fprintf(stderr, "%s\n", qPrintable(where));
            route.Run(*this);
            Pump();
            CheckTotals(step % kOutputsEvery == kOutputsEvery - 1);
        }
        // The next seed starts from an empty table with nothing on.
        grid->SearchPanelCancelFilter();
        table->SetMasterSource(nullptr);
        table->SetOnFilterRecord(nullptr);
        table->SetFiltered(false);
        table->SetStatusFilter(TUpdateStatusSet{usUnmodified, usModified, usInserted});
        table->EmptyTable();
    }
    if (trace)
        std::fprintf(stderr, "totals walk: %d checks, %d failed\n", checks, failures);
    EXPECT_EQ(failures, 0) << "of " << checks << " checks";
}

}  // namespace
