/*
 * Gives each fuzz process one fresh directory under the system temporary directory, makes it
 * current, and writes inputs there by relative name, so enter_private_directory must run before
 * write_file. The path sits in a function-local static that the exit handler reads to leave and
 * delete the tree.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace zark::fuzz {
namespace {

std::filesystem::path& private_directory() {
  static std::filesystem::path dir;
  return dir;
}

void remove_private_directory() {
  std::error_code ec;
  // Steps out of the directory before deleting it; errors go to ec, so the exit handler never
  // throws.
  std::filesystem::current_path(std::filesystem::temp_directory_path(ec), ec);
  std::filesystem::remove_all(private_directory(), ec);
}

}  // namespace

void enter_private_directory(std::string_view target) {
  if (!private_directory().empty()) return;
  std::random_device rd;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  // A name clash makes create_directory return false and draws a new suffix; attempts 0 to 100
  // give 101 tries.
  for (int attempt = 0;; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%08x", static_cast<unsigned>(rd()));
    std::filesystem::path dir = base / ("zark-fuzz-" + std::string(target) + suffix);
    std::error_code ec;
    if (std::filesystem::create_directory(dir, ec)) {
      private_directory() = dir;
      break;
    }
    if (attempt == 100) {
      std::fprintf(stderr, "cannot create a private directory under %s\n", base.c_str());
      std::abort();
    }
  }
  std::filesystem::current_path(private_directory());
  std::atexit(remove_private_directory);
}

void write_file(const char* name, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(name, "wb");
  // An empty input skips fwrite but still leaves an empty file.
  if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s in the private directory\n", name);
    std::abort();
  }
}

void write_file(const char* name, std::string_view bytes) {
  write_file(name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace zark::fuzz
