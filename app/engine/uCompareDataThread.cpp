#include "uCompareDataThread.h"

#include "JobErrors.h"
#include "uCompDM.h"

#include "components/dbgrid/DBGridEh.h"
#include "components/memtable/MemTableEh.h"

// How the user knows a row of a summary table when it is refused: the caption of each text
// column where the result grids show it, and the parameters that name the row's document.
struct TRowWords {
    std::vector<std::pair<const char*, const char*>> Captions;   // parameter, caption ("group|title")
    const char *Certificate, *DocNumber, *DocDate, *Invoice;
};

namespace {

const QString kNoEnterprise = QStringLiteral("-- Условие для предприятия");

void SetParam(TADOQuery* q, const QString& name, const Variant& v) { q->Parameters()->ParamByName(name)->SetValue(v); }

void SetLine(TADOQuery* q, int index, const QString& text) { q->SQL()->SetStrings(index, text); }

// The branch statements take the period and the exclude-own-entries option.
void SetPeriod(TADOQuery* q, TDateTime first, TDateTime second, bool delSelfProv)
{
    SetParam(q, QStringLiteral("FirstDate"), Variant(DateToStr(first)));
    SetParam(q, QStringLiteral("SecondDate"), Variant(DateToStr(second)));
    SetParam(q, QStringLiteral("delSelfProv"), Variant(delSelfProv));
}

const TRowWords kLedgerWords{{{"numbuhspr", "№ бух. справки"},
                              {"numdoc", "№ документа"},
                              {"numdocpart", "Часть документа"},
                              {"globalcode", "Код контрагента"},
                              {"NSF", "ЭСЧФ"}},
                             "numbuhspr", "numdoc", "datadoc", "NSF"};
const TRowWords kDuplicateWords{{{"numbuhdup", "Справка|№ бух. спр."},
                                 {"docnumberdup", "Справка|№ документа"},
                                 {"numbuhsv", "ЭСЧФ|№ бух. спр"},
                                 {"invfullname", "ЭСЧФ|Номер"},
                                 {"namepredpr", "Контрагент"}},
                                "numbuhdup", "docnumberdup", "docdatedup", "invfullname"};
const TRowWords kInvoiceWords{{{"invoicefullname", "ЭСЧФ|Номер"},
                               {"docnumber", "Документ|Номер"},
                               {"svplace", "Свер."},
                               {"numbuhspr", "№ бух. справки"},
                               {"numdocpart", "Часть документа"}},
                              "numbuhspr", "docnumber", "docdate", "invoicefullname"};

// A row the summary table refused for a text too long for its column, in the user's words: the
// column, the lengths, and the document to put right in the branch's books. Any other refusal
// keeps the server's message.
QString RefusedRowText(const TADOQuery* Target, const TRowWords& Words, const QString& Message)
{
    const std::optional<TTextTooLong> tooLong = FindTextTooLong(Target);
    if (!tooLong)
        return Message;
    QString caption = tooLong->Param;
    for (const auto& [param, title] : Words.Captions)
        if (tooLong->Param.compare(QLatin1String(param), Qt::CaseInsensitive) == 0)
            caption = QString::fromUtf8(title).replace(u'|', QStringLiteral(" / "));
    const auto value = [Target](const char* param) { return Target->Parameters()->ParamByName(QString::fromLatin1(param))->Value(); };
    const auto text = [&value](const char* param) { return VarToStr(value(param)).trimmed(); };
    QStringList document;
    if (const QString n = text(Words.Certificate); !n.isEmpty())
        document << QStringLiteral("бух. справка ") + n;
    QString doc;
    if (const QString n = text(Words.DocNumber); !n.isEmpty())
        doc = QStringLiteral(" № ") + n;
    if (const Variant d = value(Words.DocDate); !VarIsNull(d) && !VarIsEmpty(d) && VarToDateTime(d) != 0)
        doc += QStringLiteral(" от ") + DateToStr(VarToDateTime(d));
    if (!doc.isEmpty())
        document << QStringLiteral("документ") + doc;
    if (const QString n = text(Words.Invoice); !n.isEmpty())
        document << QStringLiteral("ЭСЧФ ") + n;
    return QStringLiteral("в столбце \"%1\" ").arg(caption) + TextTooLongText(tooLong->Length, tooLong->Limit) +
           (document.isEmpty() ? QString() : QStringLiteral(" (") + document.join(QStringLiteral(", ")) + u')');
}

class TStepClock {
public:
    explicit TStepClock(int64_t& sink) : FSink(sink) { FTimer.start(); }
    ~TStepClock() { FSink += FTimer.nsecsElapsed(); }

private:
    int64_t& FSink;
    QElapsedTimer FTimer;
};

}  // namespace

TCompareData::TCompareData(bool CreateSuspended, int64_t AidPredpr, TDateTime AFirstDate, TDateTime ASecondDate, bool AselfProv,
                           TProgressBar* ProgressBar, TStatusBar* StatusBar, TPageControl* PageControl, TButton* LoadExcelFileBtn,
                           TButton* UpdateBtn, TPanel* InsPanel, TMainMenu* MainMenu, TColumnFooterEh* AexcFooter,
                           TColumnFooterEh* AsprFooter, TColumnFooterEh* AdiffFooter)
    : TBaseCompThread(CreateSuspended, ProgressBar, StatusBar, PageControl, LoadExcelFileBtn, UpdateBtn, InsPanel, MainMenu),
      FirstDate(AFirstDate), SecondDate(ASecondDate), idPredpr(AidPredpr), excFooter(AexcFooter), sprFooter(AsprFooter),
      diffFooter(AdiffFooter), selfProv(AselfProv)
{
    BorrowFooterGrids();
}

TCompareData::TCompareData(bool CreateSuspended, int64_t AidPredpr, TDateTime AFirstDate, TDateTime ASecondDate,
                           bool AselfProv, TJobState* State, TColumnFooterEh* AexcFooter, TColumnFooterEh* AsprFooter,
                           TColumnFooterEh* AdiffFooter)
    : TBaseCompThread(CreateSuspended, State), FirstDate(AFirstDate), SecondDate(ASecondDate), idPredpr(AidPredpr),
      excFooter(AexcFooter), sprFooter(AsprFooter), diffFooter(AdiffFooter), selfProv(AselfProv)
{
    BorrowFooterGrids();
}

void TCompareData::BorrowFooterGrids()
{
    const TColumnFooterEh* footers[3] = {excFooter, sprFooter, diffFooter};
    for (int i = 0; i < 3; ++i)
        if (footers[i] && footers[i]->Column()) {
            FFooterGrids[i] = footers[i]->Column()->Grid();
            Borrow(FFooterGrids[i]);
        }
}

void TCompareData::Execute()
{
    TMemTableEh* result = CompDM->CompareMemTableEh;
    // Every duplicate list the job reopens is kept from its grids until the end.
    TDataSet* const lists[] = {CompDM->SelectSvodDuplesFilial, CompDM->SelectSvodDuplesOblpo,
                               CompDM->SelectSvodDuplesInvoiceNumbers};
    QString branch;
    bool failed = true;
    try {
        // all four are held before anything can fail, so the closing steps release each once
        SyncDisableControls(result);
        for (TDataSet* ds : lists)
            SyncDisableControls(ds);
        // closing the table closes its query too; a failure here is reported like any other
        CompDM->CompareOrder.clear();
        result->Close();
        SyncControlsEnabled(false);
        SyncStatusText(QStringLiteral("Получение информации из временной таблицы..."));
        Run(branch);
        failed = false;
    } catch (const EThread&) {
        return;   // the application is going down
    } catch (const EConnectException& e) {
        try {
            SyncErrorDialog(QStringLiteral("Произошла ошибка при подключении к объекту ") + branch + QStringLiteral(" с текстом: ") +
                            e.Message());
            SyncStatusText(QStringLiteral("Ошибка при подключении к объекту: ") + branch);
        } catch (const EThread&) {
            return;
        }
    } catch (const EDBOperationException& e) {
        try {
            SyncErrorDialog(QStringLiteral("Объект: ") + branch + QStringLiteral("\r\n") + e.Message());
            SyncStatusText(QStringLiteral("Ошибка при получении информации в объекте: ") + branch);
        } catch (const EThread&) {
            return;
        }
    } catch (...) {
        // anything else, the runtime's errors and the standard library's alike
        try {
            SyncErrorDialog(QStringLiteral("Ошибка при обработке информации с текстом: ") + CurrentErrorText());
            SyncStatusText(QStringLiteral("Ошибка при обработке информации"));
        } catch (const EThread&) {
            return;
        }
    }

    try {
        if (failed)
            DropResult(lists);
        SyncControlsEnabled(true);
        SyncProgressBarStyle(pbstNormal);
        SyncEnableControls(CompDM->SelectSvodDuplesFilial);
        SyncEnableControls(result);
        SyncEnableControls(CompDM->SelectSvodDuplesOblpo);
        SyncEnableControls(CompDM->SelectSvodDuplesInvoiceNumbers);
    } catch (const EThread&) {
    }
}

// A failed run shows nothing: the tables it has made anew no longer hold what the lists and
// totals of the run before it show, and a result it opened is not one to save.
void TCompareData::DropResult(TDataSet* const (&Lists)[3])
{
    CompDM->CompareOrder.clear();
    const auto quietly = [](TDataSet* ds) {
        try {
            ds->Close();
        } catch (const Exception&) {
        }
    };
    quietly(CompDM->CompareMemTableEh);
    for (TDataSet* ds : Lists)
        quietly(ds);
    FExcText.clear();
    FSprText.clear();
    FDiffText.clear();
    Synchronize(&TCompareData::SetFooters);
}

void TCompareData::Run(QString& branch)
{
    TCompDM* dm = CompDM;
    // The configured branch goes into the statements only as a number: checked before
    // anything is sent, so a bad "filial" ends the run with nothing changed.
    QString svodInvFilialLine = QStringLiteral("-- Условие филиал");
    QString excSumFilialLine = QStringLiteral("-- Условие филиал");
    if (dm->IsFilial) {
        svodInvFilialLine = SelectSvodInvFilialLine(dm->Filial);
        excSumFilialLine = ExcSumFilialLine(dm->Filial);
    }

    dm->CrSvodInv->ExecSQL();
    dm->CrSvodDuples->ExecSQL();
    dm->CrSprProv->ExecSQL();
    SyncProgressBarStyle(pbstMarquee);

    // Without "Config.ini" there is no dictionary; the comparison then fails on the
    // unconfigured connection and reports it.
    if (dm->ObjectsDict)
        for (const auto& [name, server] : *dm->ObjectsDict) {
            branch = name;
            try {
                CollectBranch(name, server);
            } catch (const EThread&) {
                throw;
            } catch (const EDBOperationException&) {
                throw;   // these name the branch where they are reported
            } catch (const Exception& e) {
                // a branch catalog that fails while it is read: say which one and what is wrong
                throw Exception(QStringLiteral("объект %1: %2").arg(name, CatalogFault(ObjConnectionString(server), e.Message())));
            }
        }

    SyncStatusText(QStringLiteral("Сравнение результатов с камеральным контролем..."));
    // The comparison leaves out a repeated number's branch rows without a certificate before it
    // pairs the workbook's rows (one no branch booked stands as the workbook's), and reads the
    // zero-exclusion list once per e-invoice and branch (the list has no key).
    TADOQuery* svodInv = dm->SelectSvodInv;
    {
        TStepClock clock(FTimes.Comparison);
        svodInv->Close();
        SetParam(svodInv, QStringLiteral("FirstDate"), Variant(DateToStr(FirstDate)));
        SetParam(svodInv, QStringLiteral("SecondDate"), Variant(DateToStr(SecondDate)));
        SetParam(svodInv, QStringLiteral("isFilial"), Variant(dm->IsFilial));
        const int n = svodInv->SQL()->Count();
        SetLine(svodInv, n - 2,
                idPredpr > 0 ? QStringLiteral("AND ISNULL(inv.idPredpr, exc.idPredpr)='") + QString::number(idPredpr) + u'\''
                             : QStringLiteral("-- Условие предприятия"));
        SetLine(svodInv, n - 3, svodInvFilialLine);
        svodInv->Open();
    }

    SyncStatusText(QStringLiteral("Формирование таблицы результатов..."));
    dm->SelectSvodDuplesFilial->Close();
    dm->SelectSvodDuplesFilial->Open();
    {
        TStepClock clock(FTimes.OpenAndSort);
        TMemTableEh* result = dm->CompareMemTableEh;
        result->Open();
        const QString order = FResultOrder.isEmpty() ? QStringLiteral("namepredpr,invoicefullname") : FResultOrder;
        result->SortByFields(order);
        dm->CompareOrder = order;
        result->First();
    }
    TStepClock clock(FTimes.DuplesAndTotals);
    dm->SelectSvodDuplesOblpo->Close();
    dm->SelectSvodDuplesOblpo->Open();
    dm->SelectSvodDuplesInvoiceNumbers->Close();
    dm->SelectSvodDuplesInvoiceNumbers->Open();

    TADOQuery* excSum = dm->ExcSumQ;
    excSum->Close();
    // the total is that of the rows shown: with a counterparty chosen, its rows alone
    SetLine(excSum, excSum->SQL()->Count() - 1,
            idPredpr > 0 ? (dm->IsFilial ? excSumFilialLine + QStringLiteral(" AND ") : QStringLiteral("WHERE ")) +
                               ExcSumCounterpartyCondition(idPredpr)
                         : excSumFilialLine);
    excSum->Open();
    dm->SprSumQ->Close();
    dm->SprSumQ->Open();

    TField* exc = excSum->FieldByName(QStringLiteral("excsum"));
    TField* spr = dm->SprSumQ->FieldByName(QStringLiteral("sprsum"));
    FExcText = exc->AsString();
    FSprText = spr->AsString();
    FDiffText = CurrToStr(exc->AsCurrency() - spr->AsCurrency());
    Synchronize(&TCompareData::SetFooters);

    SyncStatusText(QStringLiteral("Формирование завершено. Количество записей: ") + QString::number(svodInv->RecordCount()) +
                   QStringLiteral(".") + QStringLiteral(" Количество дубликатов: ") +
                   QString::number(dm->SelectSvodDuplesFilial->RecordCount()) + QStringLiteral("."));
}

void TCompareData::CollectBranch(const QString& branch, const QString& server)
{
    TCompDM* dm = CompDM;
    dm->ConnectToObject(server);

    SyncStatusText(QStringLiteral("Создание временной таблицы ЭСЧФ и проводок - ") + branch);
    {
        TStepClock clock(FTimes.BranchInsertSelect);
        dm->CrInvProv->ExecSQL();
        TADOQuery* q = dm->InsInvProvData;
        SetPeriod(q, FirstDate, SecondDate, selfProv);
        SetLine(q, q->SQL()->Count() - 2,
                idPredpr > 0 ? QStringLiteral("AND ISNULL(ISNULL(spr.globalcode, inv.globalcode),'')='") + QString::number(idPredpr) +
                                   u'\''
                             : kNoEnterprise);
        q->ExecSQL();
    }

    SyncStatusText(QStringLiteral("Заполнение таблицы проводок - ") + branch);
    CopyLedgerEntries();
    SyncStatusText(QStringLiteral("Заполнение таблицы дубликатов - ") + branch);
    CopyDuplicateEntries();
    SyncStatusText(QStringLiteral("Обновление таблицы результатов - ") + branch);
    CopyInvoices();
    // Everything the branch gave is in the summary tables now: its temporary table goes with
    // the connection rather than stay held until the next branch or the next refresh.
    dm->ObjMDBConnection->Close();
}

template <class E>
void TCompareData::CopyIntoSummary(TADOQuery* From, TADOQuery* Target, const std::vector<TCopyParam>& Map, const TRowWords& Words)
{
    bool refused = false;
    From->CopyRows(
        Target, Map,
        [Target, &Words, &refused](const std::function<void()>& work) {
            InTransaction(CompDM->SvodMDBConnection, [&] {
                try {
                    work();
                } catch (const Exception& e) {
                    if (!refused)
                        throw;
                    // the copy has left the refused row's values in the parameters by now
                    throw E::Caught(RefusedRowText(Target, Words, e.Message()));
                }
            });
        },
        [&refused](const Exception&) { refused = true; });
}

// Text, date and money values are read as such here: an empty one is stored as "", the
// date 0 or 0, and an empty branch number as 0.
void TCompareData::CopyLedgerEntries()
{
    TStepClock clock(FTimes.CopyLedger);
    TADOQuery* q = CompDM->SelectSprProvObj;
    q->Close();
    SetPeriod(q, FirstDate, SecondDate, selfProv);
    SetLine(q, q->SQL()->Count() - 1,
            idPredpr > 0 ? QStringLiteral("AND ISNULL(pred.globalcode, '')='") + QString::number(idPredpr) + u'\'' : kNoEnterprise);
    using R = TCopyRead;
    static const std::vector<TCopyParam> map = {
        {QStringLiteral("numbuhspr"), QStringLiteral("NumBuhSpr"), R::AsString},
        {QStringLiteral("mes"), QStringLiteral("mes"), R::AsDateTime},
        {QStringLiteral("datadoc"), QStringLiteral("DataDoc"), R::AsDateTime},
        {QStringLiteral("numdoc"), QStringLiteral("NumDoc"), R::AsString},
        {QStringLiteral("numdocpart"), QStringLiteral("numDocPart"), R::AsString},
        {QStringLiteral("summ"), QStringLiteral("Summ"), R::AsCurrency},
        {QStringLiteral("globalcode"), QStringLiteral("globalcode"), R::Value},
        {QStringLiteral("filial"), QStringLiteral("dopUNN"), R::AsSmallint},
        {QStringLiteral("NSF"), QStringLiteral("NSF"), R::AsString}};
    CopyIntoSummary<EInsSprProvException>(q, CompDM->InsSprProvQ, map, kLedgerWords);
}

void TCompareData::CopyDuplicateEntries()
{
    TStepClock clock(FTimes.CopyDuples);
    TADOQuery* q = CompDM->SelectDuplicateProv;
    q->Close();
    using R = TCopyRead;
    static const std::vector<TCopyParam> map = {
        {QStringLiteral("numbuhdup"), QStringLiteral("NumBuhSpr"), R::AsString},
        {QStringLiteral("docnumberdup"), QStringLiteral("docNumber"), R::AsString},
        {QStringLiteral("numbuhsv"), QStringLiteral("numBuhinv"), R::AsString},
        {QStringLiteral("invfullname"), QStringLiteral("fullName"), R::AsString},
        {QStringLiteral("namepredpr"), QStringLiteral("namePredpr"), R::AsString},
        {QStringLiteral("mes"), QStringLiteral("mes"), R::AsDateTime},
        {QStringLiteral("docdatedup"), QStringLiteral("docDate"), R::AsDateTime},
        {QStringLiteral("sumdup"), QStringLiteral("sprSum"), R::AsCurrency},
        {QStringLiteral("invtotalvat"), QStringLiteral("totalVat"), R::AsCurrency},
        {QStringLiteral("dopUNN"), QStringLiteral("dopUNN"), R::AsSmallint}};
    CopyIntoSummary<EInsSvodDuplesException>(q, CompDM->InsSvodDuplesQ, map, kDuplicateWords);
}

// Every value passes unchanged: NULLs stay NULL.
void TCompareData::CopyInvoices()
{
    TStepClock clock(FTimes.CopyInvoices);
    TADOQuery* q = CompDM->SelectInvProvData;
    q->Close();
    const auto value = [](const char* param, const char* field) {
        return TCopyParam{QString::fromLatin1(param), QString::fromLatin1(field), TCopyRead::Value};
    };
    static const std::vector<TCopyParam> map = {
        value("idPredpr", "globalcode"),     value("invoicefullname", "fullName"), value("datetrans", "dateTrans"),
        value("status", "invStatus"),        value("ndsspr", "sprSum"),            value("ndsinvoice", "totalVat"),
        value("totalcostinv", "totalCost"),  value("totalcostvatinv", "totalCostVat"), value("svplace", "Svplace"),
        value("numbuhspr", "NumBuhSpr"),     value("numdocpart", "NumDocPart"),    value("docnumber", "docNumber"),
        value("docdate", "docDate"),         value("filial", "dopUnn")};
    CopyIntoSummary<EInsSvodInvException>(q, CompDM->InsSvodInvQ, map, kInvoiceWords);
}

void TCompareData::SetFooters()
{
    SetFooter(0, excFooter, FExcText);
    SetFooter(1, sprFooter, FSprText);
    SetFooter(2, diffFooter, FDiffText);
}

// A footer of a grid is written only while the grid lives and still has the footer's column.
void TCompareData::SetFooter(int Index, TColumnFooterEh* Footer, const QString& Text)
{
    if (!Footer)
        return;
    if (TCustomDBGridEh* grid = FFooterGrids[Index]) {
        if (!Alive(grid))
            return;
        TDBGridColumnsEh* cols = grid->Columns();
        bool found = false;
        for (int i = 0; i < cols->Count() && !found; ++i)
            found = cols->Items(i)->Footer() == Footer;
        if (!found)
            return;
    }
    Footer->SetValue(Text);
}
