// The library's start-up. Whatever links the library has the linker take this file for its
// anchor (cmake/Dovrelin.cmake), named by the program or not.
#include "Forms.h"

// The application and screen objects, the colour names of form texts and the waits for input
// start with the unit that defines the application object, which every window reaches; the
// anchor names it, so that unit comes along too.
extern "C" TApplication** dov_start_up_platform_vcl() { return &Application; }
