// Which sanitizer the test program is built with: GCC says so by macros, clang by __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define DOV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DOV_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define DOV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DOV_THREAD_SANITIZER 1
#endif
#endif
