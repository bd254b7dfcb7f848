// A text written in the source as UTF-8 (Russian messages and the like), as a QString.
#pragma once

#include <QString>

namespace testsupport {

inline QString U(const char* s) { return QString::fromUtf8(s); }

} // namespace testsupport
