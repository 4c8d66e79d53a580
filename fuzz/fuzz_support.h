// What every fuzz target shares: a private working directory, so that the
// files a run writes (COMKOR.DAT, the listing, case files) stay out of the
// tree and out of other runs' way, and whole-file writes of an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zark::fuzz {

// Creates a fresh directory under the system's temporary directory (TMPDIR)
// and makes it current. Done once per process; later calls do nothing. The
// directory is removed when the process exits normally.
void enter_private_directory(std::string_view target);

// Replaces the file `name` in the current directory by the given bytes.
void write_file(const char* name, const std::uint8_t* data, std::size_t size);
void write_file(const char* name, std::string_view bytes);

}  // namespace zark::fuzz
