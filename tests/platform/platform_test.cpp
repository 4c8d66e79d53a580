// Tests of the POSIX platform layer: directory change codes, path building,
// file opening and its failure reports, replacement, and the stdin readers.
// Standard input is swapped for a pipe or /dev/null where a test needs it,
// which takes a few POSIX calls here.

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace pf = zark::platform;

namespace {

// A fresh directory that is also the current one for the test; the old
// current directory comes back afterwards.
class PlatformDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("zark-platform-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void write(const fs::path& p, const std::string& text) {
    pf::FileHandle f;
    pf::SysError e;
    ASSERT_TRUE(pf::open_file(p.string(), pf::OpenMode::CreateNew, f, e)) << e.reason;
    ASSERT_TRUE(pf::write_file(f, text.data(), text.size(), e)) << e.reason;
    ASSERT_TRUE(pf::close_file(f, e));
  }
  static std::string read(const fs::path& p) {
    pf::FileHandle f;
    pf::SysError e;
    std::string text;
    EXPECT_TRUE(pf::open_file(p.string(), pf::OpenMode::Read, f, e)) << e.reason;
    char buf[7];  // small on purpose: several reads per file
    long long n;
    while ((n = pf::read_file(f, buf, sizeof buf, e)) > 0) text.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0);
    pf::close_file(f, e);
    return text;
  }
  fs::path old_, dir_;
};

// Puts `fd` in the place of standard input for the life of the object.
class StdinFrom {
 public:
  explicit StdinFrom(int fd) : saved_(::dup(0)) {
    ::dup2(fd, 0);
    ::close(fd);
  }
  ~StdinFrom() {
    ::dup2(saved_, 0);
    ::close(saved_);
  }
  StdinFrom(const StdinFrom&) = delete;
  StdinFrom& operator=(const StdinFrom&) = delete;

 private:
  int saved_;
};

TEST_F(PlatformDir, ChangeDirectoryIgnoresTrailingBlanksAndReportsErrno) {
  fs::create_directory("sub dir");
  write("plain", "x");
  struct Case {
    std::string name;
    bool ok;
    int code;
  } cases[] = {
      {"sub dir", true, 0},
      {"sub dir    ", true, 0},  // padded to its field width
      {"sub dir\r", true, 0},    // a line from a CR LF file
      {"missing", false, ENOENT},
      {"missing/deeper", false, ENOENT},
      {"plain", false, ENOTDIR},
      {"", false, ENOENT},
      {"     ", false, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.name + "]");
    int code = -1;
    EXPECT_EQ(pf::change_directory(c.name, code), c.ok);
    EXPECT_EQ(code, c.code);
    if (c.ok) {
      EXPECT_EQ(fs::path(pf::current_directory()), fs::canonical(dir_ / "sub dir"));
      fs::current_path(dir_);
    } else {
      EXPECT_EQ(fs::path(pf::current_directory()), fs::canonical(dir_));
    }
  }
}

TEST_F(PlatformDir, FullPathPutsRelativeNamesBehindTheCurrentDirectory) {
  const std::string cwd = pf::current_directory();
  EXPECT_EQ(pf::full_path("COMKOR.DAT"), cwd + "/COMKOR.DAT");
  EXPECT_EQ(pf::full_path("sub/x0.unf"), cwd + "/sub/x0.unf");
  EXPECT_EQ(pf::full_path("/abs/kor32.pst"), "/abs/kor32.pst");
  EXPECT_EQ(pf::path_separator(), '/');
}

TEST(Platform, CommandLineWordsAreArgvAsGiven) {
  char prog[] = "./zark", arg[] = "my case.inc", empty[] = "";
  char* argv[] = {prog, arg, empty, nullptr};
  EXPECT_EQ(pf::command_line_words(3, argv),
            (std::vector<std::string>{"./zark", "my case.inc", ""}));
}

TEST(Platform, LocalTimeFieldsAreInRange) {
  pf::LocalTime t = pf::local_time();
  EXPECT_GE(t.year, 2020);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12);
  EXPECT_TRUE(t.day >= 1 && t.day <= 31);
  EXPECT_TRUE(t.hour >= 0 && t.hour <= 23);
  EXPECT_TRUE(t.minute >= 0 && t.minute <= 59);
  EXPECT_TRUE(t.second >= 0 && t.second <= 60);
  EXPECT_TRUE(t.millisecond >= 0 && t.millisecond <= 999);
}

// A figure given in ZARK_AVAILABLE_MEMORY stands in for the system's when it
// is decimal digits alone; anything else is passed over and the system is
// asked, as without the variable.
TEST(Platform, AvailableMemoryIsTheFigureGivenInTheEnvironment) {
  const char* name = "ZARK_AVAILABLE_MEMORY";
  const char* before = std::getenv(name);
  const std::string saved = before != nullptr ? before : "";
  struct Case {
    const char* text;
    std::uint64_t given;  // 0 with `taken` false: the system's figure
    bool taken;
  };
  const Case cases[] = {
      {"8589934592", std::uint64_t{8} << 30, true},
      {"0", 0, true},
      {"18446744073709551615", ~std::uint64_t{0}, true},
      {"", 0, false},
      {"12x", 0, false},
      {" 12", 0, false},
      {"-12", 0, false},
      {"18446744073709551616", 0, false},  // beyond 64 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.text + "]");
    ::setenv(name, c.text, 1);
    const std::uint64_t got = pf::available_memory();
    if (c.taken) {
      EXPECT_EQ(got, c.given);
    } else {
      EXPECT_NE(got, 0u);
      EXPECT_NE(got, 12u);
      EXPECT_NE(got, ~std::uint64_t{0});  // Linux tells; /proc/meminfo is read
    }
  }
  if (before != nullptr) {
    ::setenv(name, saved.c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

TEST_F(PlatformDir, OpenFailuresTellNotFoundFromOtherReasons) {
  fs::create_directory("adir");
  write("afile", "x");
  struct Case {
    std::string path;
    pf::OpenMode mode;
    int code;
    bool not_found;
  } cases[] = {
      {"missing.dat", pf::OpenMode::Read, ENOENT, true},
      {"nodir/missing.dat", pf::OpenMode::Append, ENOENT, true},
      {"afile/inner.dat", pf::OpenMode::Read, ENOTDIR, true},
      {"missing.dat", pf::OpenMode::WriteExisting, ENOENT, true},
      {"adir", pf::OpenMode::Read, EISDIR, false},  // open(2) alone would accept it
      {"adir", pf::OpenMode::Append, EISDIR, false},
      {"afile", pf::OpenMode::CreateNew, EEXIST, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    pf::FileHandle f;
    pf::SysError e;
    EXPECT_FALSE(pf::open_file(c.path, c.mode, f, e));
    EXPECT_FALSE(f.valid());
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.not_found, c.not_found);
    EXPECT_FALSE(e.reason.empty());
  }
  EXPECT_TRUE(pf::is_directory("adir"));
  EXPECT_FALSE(pf::is_directory("afile"));
  EXPECT_TRUE(pf::file_exists("afile"));
  EXPECT_FALSE(pf::file_exists("missing.dat"));
}

TEST_F(PlatformDir, AppendAddsToTheEndAndCreatesMissingFiles) {
  pf::FileHandle f;
  pf::SysError e;
  for (const char* rec : {"first\r\n", "second\r\n"}) {
    ASSERT_TRUE(pf::open_file("kor32.pst", pf::OpenMode::Append, f, e)) << e.reason;
    ASSERT_TRUE(pf::write_file(f, rec, std::char_traits<char>::length(rec), e));
    ASSERT_TRUE(pf::close_file(f, e));
    EXPECT_FALSE(f.valid());
  }
  EXPECT_EQ(read("kor32.pst"), "first\r\nsecond\r\n");

  // Writing an existing file from its start does not cut it.
  ASSERT_TRUE(pf::open_file("kor32.pst", pf::OpenMode::WriteExisting, f, e));
  ASSERT_TRUE(pf::write_file(f, "FIRST", 5, e));
  ASSERT_TRUE(pf::flush_to_disk(f, e)) << e.reason;
  ASSERT_TRUE(pf::close_file(f, e));
  EXPECT_EQ(read("kor32.pst"), "FIRST\r\nsecond\r\n");
}

// The write-back hint changes no byte: not on a whole written file, not on a
// range reaching past its end, not after more is written; on a pipe it is
// refused by the system and ignored.
TEST_F(PlatformDir, WriteBackHintLeavesTheBytesAndIgnoresWhatItCannotDo) {
  pf::FileHandle f;
  pf::SysError e;
  ASSERT_TRUE(pf::open_file("COMKOR.DAT", pf::OpenMode::CreateNew, f, e)) << e.reason;
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "  " + std::to_string(i) + "  -420.7790\r\n";
  const std::size_t half = text.size() / 2;
  ASSERT_TRUE(pf::write_file(f, text.data(), half, e));
  pf::start_write_back(f, 0, half);
  pf::start_write_back(f, half / 2, std::uint64_t{1} << 30);
  ASSERT_TRUE(pf::write_file(f, text.data() + half, text.size() - half, e));
  pf::start_write_back(f, half, text.size() - half);
  ASSERT_TRUE(pf::flush_to_disk(f, e)) << e.reason;
  ASSERT_TRUE(pf::close_file(f, e));
  EXPECT_EQ(read("COMKOR.DAT"), text);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pf::FileHandle p{fds[1]};
  ASSERT_TRUE(pf::write_file(p, "abc", 3, e));
  pf::start_write_back(p, 0, 3);
  ASSERT_TRUE(pf::close_file(p, e));
  char buf[8];
  EXPECT_EQ(::read(fds[0], buf, sizeof buf), 3);
  ::close(fds[0]);
}

// The names in the current directory, sorted.
std::vector<std::string> names_here() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(PlatformDir, ReplacementTakesTheTargetsPlaceOnlyWhenCommitted) {
  write("COMKOR.DAT", "old content, longer than the new one\r\n");
  fs::permissions("COMKOR.DAT", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Root rewriting a user's file gives it back to that user.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown("COMKOR.DAT", 65534, 65534), 0);
  }

  pf::Replacement r;
  r.target = "COMKOR.DAT";
  pf::FileHandle f;
  pf::SysError e;
  ASSERT_TRUE(pf::create_replacement(r, f, e)) << e.reason;
  EXPECT_EQ(r.temp, "COMKOR.DAT.zark-tmp");
  pf::copy_permissions("COMKOR.DAT", f);
  ASSERT_TRUE(pf::write_file(f, "new\r\n", 5, e));
  // Linux: the new file has no name while it is written, so that a killed
  // run leaves nothing behind.
  EXPECT_EQ(names_here(), (std::vector<std::string>{"COMKOR.DAT"}));
  EXPECT_EQ(read("COMKOR.DAT"), "old content, longer than the new one\r\n");
  ASSERT_TRUE(pf::flush_to_disk(f, e)) << e.reason;
  pf::FileHandle old;
  ASSERT_TRUE(pf::commit_replacement(r, f, old, e)) << e.reason;
  EXPECT_FALSE(f.valid());
  pf::close_file(old, e);

  EXPECT_EQ(read("COMKOR.DAT"), "new\r\n");
  EXPECT_EQ(names_here(), (std::vector<std::string>{"COMKOR.DAT"}));
  EXPECT_EQ(fs::status("COMKOR.DAT").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  struct stat st {};
  ASSERT_EQ(::stat("COMKOR.DAT", &st), 0);
  EXPECT_EQ(st.st_uid, root ? 65534u : ::geteuid());
  EXPECT_EQ(st.st_gid, root ? 65534u : ::getegid());
}

TEST_F(PlatformDir, ReplacementDiscardedOrFailedLeavesTheTargetAndNoFile) {
  write("1.unf", "OLD\r\n");
  // A new file of a killed run, under the temporary name: taken as stale.
  write("1.unf.zark-tmp", "LEFT BY A KILLED RUN");
  pf::Replacement r;
  r.target = "1.unf";
  pf::FileHandle f;
  pf::SysError e;
  ASSERT_TRUE(pf::create_replacement(r, f, e)) << e.reason;
  ASSERT_TRUE(pf::write_file(f, "NEW\r\n", 5, e));
  pf::discard_replacement(r, f);
  EXPECT_FALSE(f.valid());
  EXPECT_EQ(read("1.unf"), "OLD\r\n");
  EXPECT_EQ(names_here(), (std::vector<std::string>{"1.unf"}));

  // The temporary name taken by what cannot be removed: nothing is created.
  fs::create_directory("1.unf.zark-tmp");
  EXPECT_FALSE(pf::create_replacement(r, f, e));
  EXPECT_EQ(e.code, EEXIST);
  EXPECT_FALSE(f.valid());
  fs::remove("1.unf.zark-tmp");

  // The rename fails (the target became a directory): the target stays, and
  // the new file is gone.
  fs::remove("1.unf");
  fs::create_directory("1.unf");
  write("1.unf/inside", "");
  ASSERT_TRUE(pf::create_replacement(r, f, e)) << e.reason;
  pf::FileHandle old;
  EXPECT_FALSE(pf::commit_replacement(r, f, old, e));
  EXPECT_FALSE(f.valid());
  EXPECT_FALSE(old.valid());
  EXPECT_TRUE(fs::is_directory("1.unf"));
  EXPECT_EQ(names_here(), (std::vector<std::string>{"1.unf"}));
}

// The descriptors the process has open.
std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// The old file of a committed replacement is handed back open: the name has
// the new bytes at once, the old file's bytes are still there to whoever
// has it open, and once the handed-back files are closed no descriptor of
// the replacements is left.
TEST_F(PlatformDir, ReplacementsCommittedOverOldFilesHandTheOldFileBack) {
  if (!fs::is_directory("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd to count descriptors in";
  const std::string old_text(3 << 20, 'o');
  for (const char* name : {"1.unf", "2.unf", "COMKOR.DAT"}) write(name, old_text);
  fs::create_directory("dir.unf");
  const int reader = ::open("2.unf", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const std::size_t before = open_descriptors();

  pf::SysError e;
  std::vector<pf::FileHandle> handed_back;
  // Over old files (one of them open elsewhere), over none, and a rename
  // that fails (a directory): each time the name has the new bytes or, on
  // failure, stays as it was, and only a file replaced comes back.
  for (const char* name : {"1.unf", "2.unf", "COMKOR.DAT", "3.unf", "1.unf", "dir.unf"}) {
    pf::Replacement r;
    r.target = name;
    pf::FileHandle f, old;
    ASSERT_TRUE(pf::create_replacement(r, f, e)) << e.reason;
    const std::string text = std::string("new ") + name + "\r\n";
    ASSERT_TRUE(pf::write_file(f, text.data(), text.size(), e));
    const bool committed = pf::commit_replacement(r, f, old, e);
    EXPECT_EQ(committed, std::string(name) != "dir.unf") << name;
    EXPECT_FALSE(f.valid());
    if (committed) {
      EXPECT_EQ(read(name), text);
    }
    if (old.valid()) {
      const bool replaced_a_file = committed && std::string(name) != "3.unf";
      EXPECT_TRUE(replaced_a_file) << name;
      std::string head(7, '\0');
      EXPECT_EQ(::pread(static_cast<int>(old.h), head.data(), head.size(), 0), 7) << name;
      handed_back.push_back(old);
    }
  }
  EXPECT_TRUE(fs::is_directory("dir.unf"));
  EXPECT_EQ(names_here(),
            (std::vector<std::string>{"1.unf", "2.unf", "3.unf", "COMKOR.DAT", "dir.unf"}));
  // Where the old file is held (local file systems that free it only at its
  // last close), every one of the four files replaced comes back.
  struct statfs here {};
  ASSERT_EQ(::statfs(".", &here), 0);
  const auto type = static_cast<unsigned long>(here.f_type);
  if (type == EXT4_SUPER_MAGIC || type == TMPFS_MAGIC || type == XFS_SUPER_MAGIC || type == BTRFS_SUPER_MAGIC) {
    EXPECT_EQ(handed_back.size(), 4u);
  }

  std::string seen(old_text.size() + 1, '\0');
  EXPECT_EQ(::pread(reader, seen.data(), seen.size(), 0), static_cast<ssize_t>(old_text.size()));
  seen.resize(old_text.size());
  EXPECT_TRUE(seen == old_text);

  for (pf::FileHandle& old : handed_back) EXPECT_TRUE(pf::close_file(old, e));
  EXPECT_EQ(open_descriptors(), before);
  ::close(reader);
}

TEST(Platform, ConsoleReadLineSplitsPipedInput) {
  const std::string longline(10000, 'x');  // more than one buffer fill
  const std::string input = "one\r\n\n  blanks kept  \r\nmid\rCR\n" + longline + "\nlast";
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ASSERT_EQ(::write(p[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(p[1]);
  StdinFrom in(p[0]);

  std::vector<std::string> lines;
  std::string line;
  pf::ConsoleInput buf;
  while (pf::console_read_line(buf, line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "", "  blanks kept  ", "mid\rCR", longline, "last"}));
  EXPECT_FALSE(pf::console_read_line(buf, line));  // stays at the end
  EXPECT_TRUE(line.empty());
}

TEST(Platform, WaitForKeyReturnsAtOnceWithoutATerminal) {
  alarm(20);  // a wait that blocks ends the test program instead of hanging it
  {
    StdinFrom in(::open("/dev/null", O_RDONLY));
    pf::wait_for_key(pf::ConsoleInput{});
  }
  {
    int p[2];  // an empty pipe whose writer stays open: reading would block
    ASSERT_EQ(::pipe(p), 0);
    StdinFrom in(p[0]);
    pf::wait_for_key(pf::ConsoleInput{});
    ::close(p[1]);
  }
  {
    StdinFrom in(::open("/dev/null", O_RDONLY));
    ::close(0);  // no standard input at all
    pf::wait_for_key(pf::ConsoleInput{});
  }
  alarm(0);
  SUCCEED();
}

}  // namespace
