/*
 * Supplies the fixture folder as text, taken from a build-time macro.
 */
#include "support/TestData.h"

// DOV_TEST_DATA must expand to a string literal, as QStringLiteral requires one.
QString TestDataDir() { return QStringLiteral(DOV_TEST_DATA); }
