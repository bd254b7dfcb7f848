// The data module's result tables: status texts of an e-invoice, the calculated fields of the
// reconciliation result and of a loaded saved reconciliation, and the check marks written
// from the latter.
#include "uCompDM.h"

#include "components/memtable/DataDriverEh.h"
#include "platform/db/RecordNotFound.h"
#include "components/memtable/MemTableEh.h"

QString TCompDM::GetStatusText(int16_t code)
{
    switch (code) {
    case 0: return QStringLiteral("Нет данных");
    case 1: return QStringLiteral("В разработке");
    case 2: return QStringLiteral("В разработке. Ошибка");
    case 3: return QStringLiteral("Выставлен");
    case 4: return QStringLiteral("На согласовании");
    case 5: return QStringLiteral("Выставлен.Подписан получателем");
    case 6: return QStringLiteral("Аннулирован");
    case 7: return QStringLiteral("Выставлен.Аннулирован поставщиком");
    case 8: return QStringLiteral("Не найдено");
    case 9: return QStringLiteral("Ошибка");
    default: return QStringLiteral("Неизвестный статус");
    }
}

namespace {
// Each handler works on its own table's fields whatever dataset it is called with.
void CalcResultFields(TDataSet* table)
{
    table->FieldByName(QStringLiteral("StatusText"))
        ->SetAsString(TCompDM::GetStatusText(int16_t(table->FieldByName(QStringLiteral("status"))->AsInteger())));
    const Currency excel = table->FieldByName(QStringLiteral("ndsexcel"))->AsCurrency();
    const Currency spr = table->FieldByName(QStringLiteral("ndsspr"))->AsCurrency();
    table->FieldByName(QStringLiteral("ndsdiff"))->SetAsCurrency(excel - spr);
}
}

void TCompDM::CompareMemTableEhCalcFields(TDataSet*)
{
    CalcResultFields(CompareMemTableEh);
}

void TCompDM::TmpDararedInvMemTableEhCalcFields(TDataSet*)
{
    CalcResultFields(TmpDararedInvMemTableEh);
}

void TCompDM::SelectTmpDararedInvDSDEhUpdateRecord(TDataDriverEh* Driver, TMemTableDataEh* Data, TMemoryRecordEh* Rec)
{
    try {
        Driver->DefaultUpdateRecord(Data, Rec);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        QString mark = QStringLiteral("Отметка «Пров.»");
        const int invoice = Data->DataStruct()->FieldIndex(QStringLiteral("invoicefullname"));
        const QString number = invoice >= 0 ? VarToStr(Rec->GetDataValue(invoice, dvvValueEh)).trimmed() : QString();
        if (!number.isEmpty())
            mark += QStringLiteral(" ЭСЧФ ") + number;
        // Another save deletes the unchecked rows and writes them again under new numbers.
        if (dynamic_cast<const ERecordNotFound*>(&e))
            throw EUpdTmpDararedInvException(mark + QStringLiteral(" не записана: сохранённая сверка изменена другим "
                                                                   "сохранением. Загрузите сверку заново (F6)."));
        throw EUpdTmpDararedInvException(mark + QStringLiteral(" не записана: ") + e.Message());
    }
}

// The mark not written is taken back: the table shows what the catalog holds.
void TCompDM::TmpDararedInvMemTableEhPostError(TDataSet* DataSet, EDatabaseError& E, TDataAction&)
{
    if (dynamic_cast<EUpdTmpDararedInvException*>(&E))
        DataSet->Cancel();
}
