// Once the toolkit has started a process (it forks with a system call of its own), the thread
// sanitizer reports races on data that is only ever touched under one lock, in every later job
// of the test program. Tests that start a process are left to the other builds.
#pragma once

#include "Sanitizers.h"

namespace testsupport {

#if defined(DOV_THREAD_SANITIZER)
inline constexpr bool kUnderThreadSanitizer = true;
#else
inline constexpr bool kUnderThreadSanitizer = false;
#endif
inline constexpr const char* kStartsAProcess = "starts a process, which the thread sanitizer cannot follow";

}  // namespace testsupport
