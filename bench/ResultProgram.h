// The program's main window on small demo catalogs, with its live reconciliation result
// refilled the way the "Обновить" job refills it, from a provider of as many rows as asked:
// about 50 invoices per counterparty, a few branches, signers and statuses, unique invoice
// and document numbers, amounts with three decimals, and some rows without ledger entries.
#pragma once

#include "app/engine/DemoData.h"
#include "app/engine/uBaseCompThread.h"
#include "app/engine/uCompDM.h"
#include "app/ui/uCompareMain.h"
#include "components/dbgrid/DBGridEh.h"
#include "components/memtable/DataDriverEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"

#include "GridFixtures.h"

#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace bench {

// The program's main window over the data module, at the size the benchmarks show it.
inline std::unique_ptr<TfrmComparer> ShowMainWindow()
{
    auto w = CreateUnique<TfrmComparer>(nullptr);
    frmComparer = w.get();
    w->SetClientWidth(1087);
    w->SetClientHeight(669);
    w->Show();
    PumpEvents();
    return w;
}

struct ResultProgram {
    QTemporaryDir Dir;
    std::unique_ptr<TCompDM> DM;
    std::unique_ptr<TfrmComparer> W;
    std::unique_ptr<TMemTableEh> Provider;

    explicit ResultProgram(int Rows)
    {
        RegisterFormFonts();
        demo::TDemoOptions o;
        o.Size = 4;
        demo::WriteDemoDatabases(demo::BuildDemoModel(o), Dir.path());
        TCompDM::ConfigPath = Dir.filePath(QStringLiteral("Config.ini"));
        DM = CreateUnique<TCompDM>(nullptr);
        CompDM = DM.get();
        W = ShowMainWindow();
        Provider = ResultRows(Rows);
    }
    ~ResultProgram()
    {
        W.reset();
        frmComparer = nullptr;
        CompDM = nullptr;
        DM.reset();
        TCompDM::ConfigPath.clear();
    }
    ResultProgram(const ResultProgram&) = delete;
    ResultProgram& operator=(const ResultProgram&) = delete;

    TMemTableEh* Result() const { return DM->CompareMemTableEh; }
    TDBGridEh* Grid() const { return W->InvDBGridEh; }

    // The job's steps up to "Формирование завершено": the table closed with its controls
    // disabled, opened from the provider, sorted and put on its first row. The controls stay
    // disabled; HandBack enables them as the job's last step does.
    // Whole: as the job does it, the window's controls disabled (and given back first), the
    // duplicate lists' controls disabled and enabled around the table's.
    void Refill(bool Whole = false)
    {
        TMemTableEh* t = Result();
        if (Whole) {
            W->JobState()->SetRunning(true);
            for (TDataSet* d : DuplicateLists())
                d->DisableControls();
        }
        t->DisableControls();
        t->Close();
        DM->SelectSvodInvDSDEh->SetProviderDataSet(Provider.get());
        t->Open();
        t->SortByFields(QStringLiteral("namepredpr,invoicefullname"));
        t->First();
    }
    void HandBack(bool Whole = false)
    {
        if (!Whole) {
            Result()->EnableControls();
            return;
        }
        W->JobState()->SetRunning(false);
        DM->SelectSvodDuplesFilial->EnableControls();
        Result()->EnableControls();
        DM->SelectSvodDuplesOblpo->EnableControls();
        DM->SelectSvodDuplesInvoiceNumbers->EnableControls();
    }
    std::vector<TDataSet*> DuplicateLists() const
    {
        return {DM->SelectSvodDuplesFilial, DM->SelectSvodDuplesOblpo, DM->SelectSvodDuplesInvoiceNumbers};
    }

    static std::unique_ptr<TMemTableEh> ResultRows(int Rows)
    {
        auto t = CreateUnique<TMemTableEh>(nullptr);
        TFieldDefs* d = t->FieldDefs();
        d->Add(QStringLiteral("idPredpr"), ftLargeint);
        d->Add(QStringLiteral("invoicefullname"), ftString, 25);
        d->Add(QStringLiteral("datetrans"), ftDateTime);
        d->Add(QStringLiteral("status"), ftWord);
        d->Add(QStringLiteral("recipientname"), ftString, 200);
        d->Add(QStringLiteral("signerfio"), ftString, 70);
        d->Add(QStringLiteral("namepredpr"), ftString, 150);
        d->Add(QStringLiteral("docnumber"), ftString, 50);
        d->Add(QStringLiteral("docdate"), ftDateTime);
        for (const char* money : {"ndsexcel", "ndsspr", "ndsinvoice", "totalcostinv", "totalcostvatinv"})
            d->Add(QString::fromLatin1(money), ftFloat);
        d->Add(QStringLiteral("filial"), ftSmallint);
        d->Add(QStringLiteral("svplace"), ftString, 1);
        d->Add(QStringLiteral("numbuhspr"), ftString, 10);
        d->Add(QStringLiteral("numdocpart"), ftString, 50);
        d->Add(QStringLiteral("mes"), ftDateTime);
        t->CreateDataSet();
        const int partners = std::max(1, Rows / 50);
        const QString branches[] = {QStringLiteral("Филиал «Центральный» г. Минск"), QStringLiteral("Филиал «Западный» г. Брест"),
                                    QStringLiteral("Филиал «Восточный» г. Могилёв")};
        const QString signers[] = {QStringLiteral("Иванова Анна Сергеевна"), QStringLiteral("Петров Олег Викторович"),
                                   QStringLiteral("Сидорова Мария Павловна"), QStringLiteral("Ковалёв Игорь Николаевич")};
        const double feb2024 = 45323;   // 01.02.2024
        t->DisableControls();
        for (int i = 0; i < Rows; ++i) {
            const int partner = int(qint64(i) * 7919 % partners);
            const double vat = double((qint64(i) * 104729) % 5000000) / 1000.0;
            const Variant ledger = i % 7 == 0 ? Variant::Null() : Variant(vat - (i % 3) * 0.5);
            t->AppendRecord({Variant(qint64(100000 + partner)), Variant(QStringLiteral("190%1-2024-%2").arg(partner, 6, 10, QLatin1Char('0')).arg(i, 10, 10, QLatin1Char('0'))),
                             Variant::FromDate(feb2024 + i % 29), Variant(i % 10), Variant(branches[i % 3]),
                             Variant(signers[i % 4]), Variant(QStringLiteral("ООО «Контрагент %1»").arg(partner)),
                             Variant(QStringLiteral("ТН-%1").arg(i / 2)), Variant::FromDate(feb2024 + i % 29 - 1),
                             Variant(vat), ledger, Variant(vat), Variant(vat * 5), Variant(vat * 6), Variant(2 + i % 3),
                             Variant(QStringLiteral("1")), Variant(QString::number(i % 900 + 100)), Variant(QString()),
                             Variant::FromDate(feb2024)});
        }
        t->EnableControls();
        t->First();
        return t;
    }
};

}  // namespace bench
