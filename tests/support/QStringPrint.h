// QString values as readable text in test failures (GoogleTest finds PrintTo beside the type).
#pragma once

#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
