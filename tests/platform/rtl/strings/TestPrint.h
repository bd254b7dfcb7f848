// Readable gtest output for Qt strings.
#pragma once

#include "support/QStringPrint.h"
#include <QByteArray>
#include <QString>
#include <ostream>

inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << "bytes:" << b.toHex(' ').toStdString(); }
