// ZARK_ASAN is defined when the tests are built with AddressSanitizer, whose
// shadow memory makes address-space limits and allocation failures behave
// unlike a plain build: tests of those skip themselves then.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZARK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARK_ASAN 1
#endif
#endif
