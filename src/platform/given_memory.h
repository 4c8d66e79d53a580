// Inside the platform layer only: the figure of available memory given in the
// environment, which stands in for the system's (see available_memory()).
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

namespace zark::platform {

// The bytes in ZARK_AVAILABLE_MEMORY, decimal digits alone; nothing when the
// variable is not set or holds anything else.
inline std::optional<std::uint64_t> given_available_memory() {
  const char* text = std::getenv("ZARK_AVAILABLE_MEMORY");
  if (text == nullptr || *text == '\0') return std::nullopt;
  const char* end = text + std::strlen(text);
  std::uint64_t bytes = 0;
  const auto [stop, err] = std::from_chars(text, end, bytes);
  if (err != std::errc() || stop != end) return std::nullopt;
  return bytes;
}

}  // namespace zark::platform
