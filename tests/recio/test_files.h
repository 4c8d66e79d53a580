// Helpers shared by the record-layer and model tests: a scratch directory that
// is current for one test, whole-file reads and writes, the capture of a
// RunError, and a builder of unformatted record framing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "recio/error.h"
#include "recio/units.h"

namespace zark::testing_support {

namespace fs = std::filesystem;

// A fresh directory made current for the test; the old current directory
// comes back afterwards, and no unit stays connected from one test to the next.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "zark-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
    cwd_ = fs::current_path().string();
  }
  void TearDown() override {
    zark::finish_units();
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Full path of a name in the scratch directory, as the error reports show it.
  std::string path_of(const std::string& name) const { return cwd_ + "/" + name; }

  fs::path old_, dir_;
  std::string cwd_;
};

inline void put_file(const std::string& name, std::string_view bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr) << name;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

inline std::string get_file(const std::string& name) {
  std::string s;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  EXPECT_NE(f, nullptr) << name;
  if (f == nullptr) return s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

// Runs fn, which must end the run; returns the RunError it threw.
template <typename Fn>
zark::RunError run_error(Fn&& fn) {
  try {
    fn();
  } catch (const zark::RunError& e) {
    return e;
  }
  ADD_FAILURE() << "the call did not end the run";
  return zark::RunError(0, "(none)");
}

// Bytes of an unformatted file. rec() writes a whole record (head, data,
// tail); sub() writes one subrecord with the head and tail given, so that
// continued records and damaged framing can be written as they are.
class UnfBytes {
 public:
  UnfBytes& word(std::int32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);  // little-endian host, as the files are
    data_.append(b, 4);
    return *this;
  }
  UnfBytes& real(float v) {
    std::int32_t w;
    std::memcpy(&w, &v, 4);
    return word(w);
  }
  UnfBytes& raw(std::string_view b) {
    data_.append(b);
    return *this;
  }
  // Moves the data gathered so far into a subrecord with the given lengths.
  UnfBytes& sub(std::int32_t head, std::int32_t tail) {
    std::string d;
    d.swap(data_);
    word(head);
    data_ += d;
    word(tail);
    out_ += data_;
    data_.clear();
    return *this;
  }
  // A complete record of the data gathered so far.
  UnfBytes& rec() {
    auto n = static_cast<std::int32_t>(data_.size());
    return sub(n, n);
  }
  UnfBytes& rec_words(std::initializer_list<std::int32_t> w) {
    for (std::int32_t v : w) word(v);
    return rec();
  }
  // Moves the data gathered so far out without any framing (a damaged file).
  UnfBytes& bare() {
    out_ += data_;
    data_.clear();
    return *this;
  }
  const std::string& bytes() const { return out_; }

 private:
  std::string out_;
  std::string data_;
};

}  // namespace zark::testing_support
