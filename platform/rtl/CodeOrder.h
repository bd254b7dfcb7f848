// Texts that the Russian collation orders as their codes do.
#pragma once

#include <QString>

// Texts of digits and '-' alone (document and e-invoice numbers): AnsiCompareStr orders two of
// them as CompareStr does.
bool AnsiOrdersByCode(const QString& s);
