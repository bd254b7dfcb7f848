// Memory of an open in-memory table of 1,000,000 rows of 10 fields, in two shapes, against the
// floor: a plain vector of structs holding the same values, each text its own string (and the
// same with repeated texts shared). The shapes: a narrow one (texts, integers, money, dates, a
// Boolean, names out of 700) and a reconciliation result (a counterparty name out of 5,000, an
// invoice number unique per row, a status out of 4, a date, two money amounts, two integers, a
// float and a Boolean). Prints heap bytes per row of each, the ratios, and the sizes of the parts
// a row is made of. Heap bytes count the blocks malloc maps on its own too: a large array (the
// floor's whole vector) is one of those and would otherwise not be seen.
#include "components/memtable/MemTableEh.h"

#include <QHash>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <random>

namespace {

constexpr int kRows = 1000000;

size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

using Share = std::function<QString(const QString&)>;

struct FieldDef {
    const char* Name;
    TFieldType Type;
    int Size;
};

void DefineFields(TMTDataStructEh* ds, std::initializer_list<FieldDef> fields)
{
    for (const FieldDef& f : fields)
        ds->BuildDataFieldForDef(f.Name, f.Type, f.Size, 0);
}

void PutValues(TMemoryRecordEh* r, std::initializer_list<Variant> values)
{
    int i = 0;
    for (const Variant& v : values)
        r->SetDataValue(i++, dvvValueEh, v);
}

struct Narrow {
    static constexpr const char* Name = "narrow rows (names out of 700)";
    struct Values {
        int id;
        QString name, inn, doc, status;
        int64_t excel, spr;
        double date;
        int filial;
        bool hide;
    };
    static Values Make(int i, std::mt19937& rng)
    {
        return {i,
                QStringLiteral("Предприятие %1").arg(rng() % 700),
                QString::number(7203000000LL + rng() % 700),
                QStringLiteral("200000002-2024-%1").arg(rng() % 1000000, 10, 10, QLatin1Char('0')),
                QString::fromUtf8("Совпадает"),
                int64_t(rng() % 100000000),
                int64_t(rng() % 100000000),
                45292.0 + rng() % 365,
                int(rng() % 12),
                rng() % 2 == 0};
    }
    static void ShareRepeated(Values& v, const Share& share)
    {
        v.name = share(v.name);
        v.inn = share(v.inn);
        v.status = share(v.status);
    }
    static void Define(TMTDataStructEh* ds)
    {
        DefineFields(ds, {
            {"id", ftInteger, 0},
            {"name", ftString, 300},
            {"inn", ftString, 12},
            {"doc", ftString, 50},
            {"status", ftString, 50},
            {"excel", ftCurrency, 0},
            {"spr", ftCurrency, 0},
            {"date", ftDateTime, 0},
            {"filial", ftSmallint, 0},
            {"hide", ftBoolean, 0}});
    }
    static void Put(TMemoryRecordEh* r, const Values& v)
    {
        PutValues(r, {v.id, v.name, v.inn, v.doc, v.status, Currency::FromRaw(v.excel), Currency::FromRaw(v.spr),
                      Variant::FromDate(v.date), v.filial, v.hide});
    }
};

struct Reconciliation {
    static constexpr const char* Name = "reconciliation result (names out of 5,000)";
    struct Values {
        QString name, invoice, status;
        double date;
        int64_t vat, cost;
        int branch, kind;
        double rate;
        bool checked;
    };
    static Values Make(int i, std::mt19937& rng)
    {
        static const char* const statuses[] = {"Совпадает", "Нет в книге", "Нет в ЭСЧФ", "Расхождение сумм"};
        return {QStringLiteral("ООО «Контрагент %1»").arg(rng() % 5000),
                QStringLiteral("СФ-2024-%1").arg(i, 12, 10, QLatin1Char('0')),
                QString::fromUtf8(statuses[rng() % 4]),
                45292.0 + rng() % 365,
                int64_t(rng() % 100000000),
                int64_t(rng() % 100000000),
                int(rng() % 12),
                int(rng() % 3),
                double(rng() % 2000) / 100.0,
                rng() % 2 == 0};
    }
    static void ShareRepeated(Values& v, const Share& share)
    {
        v.name = share(v.name);
        v.status = share(v.status);
    }
    static void Define(TMTDataStructEh* ds)
    {
        DefineFields(ds, {
            {"name", ftString, 300},
            {"invoice", ftString, 50},
            {"status", ftString, 50},
            {"date", ftDateTime, 0},
            {"vat", ftCurrency, 0},
            {"cost", ftCurrency, 0},
            {"branch", ftInteger, 0},
            {"kind", ftInteger, 0},
            {"rate", ftFloat, 0},
            {"checked", ftBoolean, 0}});
    }
    static void Put(TMemoryRecordEh* r, const Values& v)
    {
        PutValues(r, {v.name, v.invoice, v.status, Variant::FromDate(v.date), Currency::FromRaw(v.vat),
                      Currency::FromRaw(v.cost), v.branch, v.kind, v.rate, v.checked});
    }
};

template <typename Shape>
double PlainBytesPerRow(bool Shared)
{
    const size_t before = HeapInUse();
    std::vector<typename Shape::Values> plain;
    plain.reserve(kRows);
    std::mt19937 rng(1);
    QHash<QString, QString> shared;
    const Share share = [&](const QString& s) {
        const auto it = shared.constFind(s);
        return it != shared.constEnd() ? it.value() : *shared.insert(s, s);
    };
    for (int i = 0; i < kRows; ++i) {
        typename Shape::Values v = Shape::Make(i, rng);
        if (Shared)
            Shape::ShareRepeated(v, share);
        plain.push_back(std::move(v));
    }
    return double(HeapInUse() - before) / kRows;
}

template <typename Shape>
double TableBytesPerRow()
{
    const size_t before = HeapInUse();
    TComponent owner{nullptr};
    auto* t = Create<TMemTableEh>(&owner);
    Shape::Define(t->RecordsStore()->DataStruct());
    TRecordsListEh* list = t->RecordsStore()->RecordsList();
    std::mt19937 rng(1);
    for (int i = 0; i < kRows; ++i) {
        TMemoryRecordEh* r = list->NewRecord();
        Shape::Put(r, Shape::Make(i, rng));
        list->FetchRecord(r);
    }
    t->Open();
    return double(HeapInUse() - before) / kRows;
}

template <typename Shape>
void Measure()
{
    const double floor = PlainBytesPerRow<Shape>(false);
    const double floorShared = PlainBytesPerRow<Shape>(true);
    const double ours = TableBytesPerRow<Shape>();
    std::printf("heap bytes per row, %d rows of 10 fields: %s\n", kRows, Shape::Name);
    std::printf("  plain vector of structs (floor)   %8.1f\n", floor);
    std::printf("  the same, repeated texts shared   %8.1f\n", floorShared);
    std::printf("  open in-memory table              %8.1f   %.2fx the floor, %.2fx the shared floor\n", ours, ours / floor,
                ours / floorShared);
}

}  // namespace

int main()
{
    Measure<Narrow>();
    Measure<Reconciliation>();
    std::printf("sizes: Variant %zu, record %zu, view item %zu\n", sizeof(Variant), sizeof(TMemoryRecordEh),
                sizeof(TMemRecViewEh));
    return 0;
}
