// The library's start-up: every unit of it that registers something when the program starts
// (classes found by name, makers, procedure variables of optional dialogs and drop-downs) is
// started here, and closed down here at the end. Whatever links the library has the linker
// take this file for its anchor (cmake/Dovrelin.cmake), named by the program or not; a unit
// that needs a start-up adds it here, never an object of its own.
#include "DB.h"

// The units' start-ups, in their files.
void DBPublishedUnitStartUp();

extern "C" void dov_start_up_platform_db() {}

namespace {
const bool gDBStarted = (DBPublishedUnitStartUp(), true);
}
