// Which sanitizer the code is compiled under, as 0 or 1, whichever compiler builds it. GCC
// defines __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__; clang (the fuzz build) defines neither
// and answers __has_feature instead. A test of one spelling alone gives a build made by the
// other compiler the bounds and the code paths of an unsanitized one, so every layer asks here.
#pragma once

#if defined(__has_feature)
#define KS50_HAS_FEATURE(name) __has_feature(name)
#else
#define KS50_HAS_FEATURE(name) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || KS50_HAS_FEATURE(address_sanitizer)
#define KS50_ASAN 1
#else
#define KS50_ASAN 0
#endif

#if defined(__SANITIZE_THREAD__) || KS50_HAS_FEATURE(thread_sanitizer)
#define KS50_TSAN 1
#else
#define KS50_TSAN 0
#endif
