#pragma once
#include <QString>

// The folder of the test fixtures in the source tree. Kept out of every test unit's flags so
// that two checkouts of the tree compile their tests identically.
QString TestDataDir();
