// The result's rows as comparable texts, from the result table and from the reckoning alike:
// invoice, the three amounts, branch and enterprise, "-" for a value that is not there.
#pragma once

#include "Reference.h"

#include "platform/db/DB.h"

#include <QStringList>

namespace runref {

inline QString MoneyText(const Money& m) { return m ? QString::number(*m) : QStringLiteral("-"); }
inline QString MoneyText(TField* f) { return f->IsNull() ? QStringLiteral("-") : QString::number(f->AsCurrency().Value / 10); }

inline QString RowText(const TResultRow& r)
{
    return QStringList{r.Invoice, MoneyText(r.NdsExcel), MoneyText(r.NdsSpr), MoneyText(r.NdsInvoice),
                       r.Filial ? QString::number(*r.Filial) : QStringLiteral("-"),
                       r.IdPredpr ? QString::number(*r.IdPredpr) : QStringLiteral("-")}
        .join(u'|');
}

inline QStringList Sorted(QStringList l)
{
    l.sort();
    return l;
}

// The rows the table lets through its filter, sorted; the table is left on its first row.
inline QStringList ResultRows(TDataSet* t)
{
    QStringList rows;
    for (t->First(); !t->Eof(); t->Next()) {
        TField* filial = t->FieldByName(QStringLiteral("filial"));
        TField* id = t->FieldByName(QStringLiteral("idPredpr"));
        rows << QStringList{t->FieldByName(QStringLiteral("invoicefullname"))->AsString(),
                            MoneyText(t->FieldByName(QStringLiteral("ndsexcel"))),
                            MoneyText(t->FieldByName(QStringLiteral("ndsspr"))),
                            MoneyText(t->FieldByName(QStringLiteral("ndsinvoice"))),
                            filial->IsNull() ? QStringLiteral("-") : filial->AsString(),
                            id->IsNull() ? QStringLiteral("-") : id->AsString()}
                    .join(u'|');
    }
    t->First();
    return Sorted(rows);
}

}  // namespace runref
