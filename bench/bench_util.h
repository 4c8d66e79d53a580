// Shared scaffolding of the benchmarks: a scratch directory to work in and a
// plain buffered reader to compare against.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace zark_bench {

// Moves the process into a fresh scratch directory (once per process); the
// directory and what the benchmarks left in it go when the process ends.
inline void enter_scratch_dir() {
  static std::string dir;
  if (!dir.empty()) return;
  char tmpl[] = "/tmp/zark-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr || chdir(tmpl) != 0) std::abort();
  dir = tmpl;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(dir, ec);
  });
}

inline void write_file(const std::string& name, const std::string& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Removes a file that an iteration wrote, untimed. Files written again and
// again would pile up dirty pages until the kernel holds the writer back to
// the disk's pace; a removed file's pages are dropped instead.
inline void drop_written(benchmark::State& state, const char* name) {
  state.PauseTiming();
  std::remove(name);
  state.ResumeTiming();
}

// The whole file through a plain 1 MiB buffered read: the floor for any reader.
inline std::size_t plain_read(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  std::vector<char> buf(1 << 20);
  std::size_t total = 0, n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) total += n;
  std::fclose(f);
  return total;
}

}  // namespace zark_bench
