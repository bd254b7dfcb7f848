// A table over a small store: Code (integer), Name (text), Amount (money), and a receiver that
// writes down the row notices it gets.
#pragma once

#include "components/memtable/MemTableEh.h"
#include "../StoreFields.h"
#include "support/ErrorCapture.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

using Notice = std::tuple<int, TMTViewEventTypeEh, int>;

class TNoticeReceiver : public TComponent, public IMTEventReceiverEh {
public:
    explicit TNoticeReceiver(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    void MTEventReceived(int RowNum, TMTViewEventTypeEh Event, int OldRowNum) override
    {
        Got.emplace_back(RowNum, Event, OldRowNum);
        Threads.push_back(std::this_thread::get_id());
    }
    std::vector<Notice> Got;
    std::vector<std::thread::id> Threads;
};

// Code, Name and Amount as persistent fields of the table, bound to the store's fields.
inline void AddPersistentStoreFields(TMemTableEh* t)
{
    auto* code = Create<TIntegerField>(t);
    code->SetFieldName("Code");
    code->SetDataSet(t);
    auto* name = Create<TStringField>(t);
    name->SetFieldName("Name");
    name->SetSize(40);
    name->SetDataSet(t);
    auto* amount = Create<TCurrencyField>(t);
    amount->SetFieldName("Amount");
    amount->SetDataSet(t);
}

struct TableFixture : ::testing::Test {
    std::unique_ptr<TComponent> ownerHolder = CreateUnique<TComponent>(nullptr);
    TComponent& owner = *ownerHolder;
    TMemTableEh* t = Create<TMemTableEh>(&owner);

    void SetUp() override
    {
        AddStoreFields(t->RecordsStore()->DataStruct());
    }

    void Add(int code, const QString& name, const Variant& amount = Variant::Null())
    {
        t->AppendRecord({Variant(code), Variant(name), amount});
    }

    // Opens with rows "name1".."nameN", codes 1..N, amounts 10*code.
    void OpenWith(int n)
    {
        t->Open();
        for (int i = 1; i <= n; ++i)
            Add(i, QStringLiteral("n%1").arg(i), Variant(Currency::FromInt(10 * i)));
        t->First();
    }

    // Names of the rows in view order, read by instant reading (the cursor stays).
    QString Names()
    {
        QStringList s;
        for (int i = 0; i < t->InstantReadRowCount(); ++i) {
            TInstantReadGuardEh g(t, i);
            s << t->FieldByName("Name")->AsString();
        }
        return s.join(u',');
    }

    QString Cur() { return t->FieldByName("Name")->AsString(); }

    // Codes of a table's rows in view order.
    static QString Codes(TCustomMemTableEh* m)
    {
        QStringList s;
        for (int i = 0; i < m->InstantReadRowCount(); ++i) {
            TInstantReadGuardEh g(m, i);
            s << m->FieldByName("Code")->AsString();
        }
        return s.join(u',');
    }
};
