// Zip archives: packing, unpacking, listing, entry streams and the temporary objects.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frvtools/zip.h"
#include "frvtools/zip_testing.h"
#include "platform/atomic_file.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"

namespace com = platform::com;
using com::E_FAIL;
using com::E_NOTIMPL;
using com::S_OK;

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

bool exists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(path.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.push_back(e->d_name);
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Writes an archive with the given (name, data) entries as another program would; a name
// ending in "/" becomes a folder entry. `mtime` (if set) is every entry's time.
void make_archive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                  time_t mtime = 0) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const auto& [name, data] : entries) {
    zip_int64_t idx;
    if (!name.empty() && name.back() == '/') {
      idx = zip_dir_add(za, name.c_str(), ZIP_FL_ENC_RAW);
    } else {
      zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
      idx = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_RAW);
    }
    ASSERT_GE(idx, 0) << name;
    if (mtime) zip_file_set_mtime(za, static_cast<zip_uint64_t>(idx), mtime, 0);
  }
  ASSERT_EQ(zip_close(za), 0);
}

std::vector<FRVZIPENTRY> entries_of(const std::string& archive) {
  IFrvEnumZipEntry* list = nullptr;
  EXPECT_EQ(FrvEnumZipEntries(archive.c_str(), &list), S_OK);
  std::vector<FRVZIPENTRY> out;
  if (!list) return out;
  FRVZIPENTRY e;
  com::ULONG got = 0;
  while (list->Next(1, &e, &got) == S_OK && got == 1) out.push_back(e);
  list->Release();
  return out;
}

class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::make_temp_dir("ziptest");
    ::setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    frvtools::testing::set_zip_read_fault(nullptr);
    ::unsetenv("TMPDIR");
    platform::remove_tree(dir_);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // src/a/b/c.txt, src/a/empty/, src/top.txt
  std::string make_source() {
    std::string src = path("src");
    platform::make_directories(src + "/a/b");
    platform::make_directories(src + "/a/empty");
    write_file(src + "/a/b/c.txt", "deep file");
    write_file(src + "/top.txt", std::string(20000, 'x'));
    return src;
  }

  std::string dir_;
};

TEST_F(ZipTest, PackedFolderListsAndUnpacksAsItWas) {
  std::string src = make_source();
  std::string archive = path("out.qyb");
  const char* names[] = {"a", "top.txt", "a/b/c.txt"};  // c.txt twice: packed once
  ASSERT_EQ(FrvZip(archive.c_str(), src.c_str(), 3, names), S_OK);

  std::vector<std::string> listed;
  for (const FRVZIPENTRY& e : entries_of(archive)) {
    listed.push_back(e.szName);
    if (std::string(e.szName) == "top.txt") {
      EXPECT_EQ(e.dwSize, 20000u);
      EXPECT_LT(e.dwCompressedSize, 1000u);  // deflated
    }
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"a/", "a/b/", "a/b/c.txt", "a/empty/", "top.txt"}));
  uint32_t size = 0;
  EXPECT_EQ(FrvCalcZipSize(archive.c_str(), &size), S_OK);
  EXPECT_EQ(size, 20000u + 9u);

  char folder[260] = "";
  ASSERT_EQ(FrvUnzip(archive.c_str(), folder), S_OK);
  std::string out = folder;
  EXPECT_EQ(out.rfind(dir_ + "/nuv", 0), 0u) << out;  // a new temporary folder
  EXPECT_EQ(read_file(out + "/a/b/c.txt"), "deep file");
  EXPECT_EQ(read_file(out + "/top.txt"), std::string(20000, 'x'));
  EXPECT_TRUE(exists(out + "/a/empty"));
  EXPECT_EQ(FrvRemoveDirectory(folder), S_OK);
  EXPECT_FALSE(exists(out));
}

TEST_F(ZipTest, FailedWriteLeavesThePreviousArchiveAndNoTemporaryFile) {
  std::string src = make_source();
  std::string archive = path("backup.qyb");
  write_file(archive, "previous archive bytes");
  std::vector<std::string> before = list_dir(dir_);

  // The disk fails while the writer copies the second file into the archive.
  frvtools::testing::set_zip_read_fault([](const std::string& entry) { return entry == "top.txt"; });
  const char* names[] = {"a", "top.txt"};
  EXPECT_EQ(FrvZip(archive.c_str(), src.c_str(), 2, names), E_FAIL);
  EXPECT_EQ(read_file(archive), "previous archive bytes");
  EXPECT_EQ(list_dir(dir_), before);

  try {
    FrvZip2(archive.c_str(), src.c_str(), 2, names);
    ADD_FAILURE() << "no error raised";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.error(), E_FAIL);
    com::IErrorInfo* info = nullptr;
    ASSERT_EQ(com::GetErrorInfo(0, &info), S_OK);
    std::u16string text;
    info->GetDescription(&text);
    info->Release();
    EXPECT_EQ(text, u"The archive file could not be created.");
  }
  EXPECT_EQ(read_file(archive), "previous archive bytes");

  // Without the fault the new archive replaces the old one.
  frvtools::testing::set_zip_read_fault(nullptr);
  ASSERT_EQ(FrvZip(archive.c_str(), src.c_str(), 2, names), S_OK);
  EXPECT_EQ(entries_of(archive).size(), 5u);
  EXPECT_EQ(list_dir(dir_), before);
}

// The archive is made under the temporary name by the archive library itself; every failing
// step of the replacement still leaves the previous archive and no temporary file.
TEST_F(ZipTest, EveryFailedStepOfTheReplacementLeavesThePreviousArchive) {
  using platform::testing::AtomicWriteFault;
  std::string src = make_source();
  std::string archive = path("backup.qyb");
  write_file(archive, "previous archive bytes");
  std::vector<std::string> before = list_dir(dir_);
  const char* names[] = {"a", "top.txt"};
  for (auto fault : {AtomicWriteFault::Open, AtomicWriteFault::Write, AtomicWriteFault::Sync, AtomicWriteFault::Rename}) {
    platform::testing::set_atomic_write_fault(fault);
    EXPECT_EQ(FrvZip(archive.c_str(), src.c_str(), 2, names), E_FAIL) << int(fault);
    platform::testing::set_atomic_write_fault(AtomicWriteFault::None);
    EXPECT_EQ(read_file(archive), "previous archive bytes") << int(fault);
    EXPECT_EQ(list_dir(dir_), before) << int(fault);
  }
  ASSERT_EQ(FrvZip(archive.c_str(), src.c_str(), 2, names), S_OK);
  EXPECT_EQ(entries_of(archive).size(), 5u);
  struct stat st{};
  ASSERT_EQ(::stat(archive.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // an archive may hold a backup: the owner's alone
}

TEST_F(ZipTest, AWriterKilledWhileWritingLeavesThePreviousArchive) {
  std::string src = make_source();
  std::string archive = path("backup.qyb");
  write_file(archive, "previous archive bytes");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Killed while copying the second file, after the first one went into the archive.
    frvtools::testing::set_zip_read_fault([](const std::string& entry) {
      if (entry == "top.txt") ::kill(::getpid(), SIGKILL);
      return false;
    });
    const char* names[] = {"a", "top.txt"};
    FrvZip(archive.c_str(), src.c_str(), 2, names);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(read_file(archive), "previous archive bytes");
}

TEST_F(ZipTest, EntriesLeavingTheTargetAreRefusedAndNothingIsWritten) {
  for (const char* evil : {"../evil", "/tmp/evil", "a/../../evil", "..\\evil", "C:\\evil", "a/b/.."}) {
    SCOPED_TRACE(evil);
    std::string archive = path("evil.zip");
    // A harmless entry first: it must not be unpacked either.
    make_archive(archive, {{"first.txt", "1"}, {evil, "gotcha"}});
    std::string target = path("target");
    platform::make_directories(target);
    std::vector<std::string> before = list_dir(dir_);
    char folder[260];
    std::strcpy(folder, target.c_str());
    EXPECT_EQ(FrvUnzip(archive.c_str(), folder), E_FAIL);
    EXPECT_TRUE(list_dir(target).empty());
    EXPECT_EQ(list_dir(dir_), before);

    // Into a folder made on the way: the folder is removed again.
    char made[260] = "";
    EXPECT_EQ(FrvUnzip(archive.c_str(), made), E_FAIL);
    EXPECT_EQ(list_dir(dir_), before);
    platform::remove_tree(target);
  }
  const char* names[] = {"../src"};
  EXPECT_EQ(FrvZip(path("x.zip").c_str(), path("src").c_str(), 1, names), E_FAIL);
}

// Names that lead out of the root folder are refused before anything is read, although the
// file they name exists: nothing of it reaches an archive.
TEST_F(ZipTest, NamesLeavingTheRootAreNeverPacked) {
  std::string src = make_source();
  write_file(path("secret.txt"), "outside");
  const std::string absolute = path("secret.txt");
  for (const char* name : {"../secret.txt", "a/../../secret.txt", "..\\secret.txt", absolute.c_str()}) {
    SCOPED_TRACE(name);
    std::vector<std::string> before = list_dir(dir_);
    const char* names[] = {"top.txt", name};
    EXPECT_EQ(FrvZip(path("x.zip").c_str(), src.c_str(), 2, names), E_FAIL);
    EXPECT_EQ(list_dir(dir_), before);  // no archive, no temporary file
  }
}

// A folder holding links (to a file and a folder outside), a FIFO and, where the system lets a
// test make one, a device: only its regular files and folders are packed, and the FIFO does not
// hold the writer up. The writer runs in a child process so that a blocking open shows as a
// failure rather than a hung test.
TEST_F(ZipTest, PackingSkipsLinksFifosAndDevices) {
  std::string src = make_source();
  platform::make_directories(path("outside"));
  write_file(path("outside/secret.txt"), "outside");
  ASSERT_EQ(::symlink(path("outside/secret.txt").c_str(), (src + "/a/link.txt").c_str()), 0);
  ASSERT_EQ(::symlink(path("outside").c_str(), (src + "/a/dirlink").c_str()), 0);
  ASSERT_EQ(::mkfifo((src + "/a/fifo").c_str(), 0600), 0);
  (void)::mknod((src + "/a/null").c_str(), S_IFCHR | 0600, makedev(1, 3));  // needs privileges; may fail
  std::string archive = path("out.zip");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(5);
    const char* names[] = {"a", "top.txt", "a/link.txt", "a/fifo"};
    ::_exit(FrvZip(archive.c_str(), src.c_str(), 4, names) == S_OK ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the writer blocked";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::vector<std::string> listed;
  for (const FRVZIPENTRY& e : entries_of(archive)) listed.push_back(e.szName);
  EXPECT_EQ(listed, (std::vector<std::string>{"a/", "a/b/", "a/b/c.txt", "a/empty/", "top.txt"}));
}

// A link planted in the target folder, at an entry's path or at one of its folders, is not
// followed: the unpacking fails and nothing outside the target changes.
TEST_F(ZipTest, UnpackingNeverFollowsLinksOutOfTheTarget) {
  platform::make_directories(path("outside"));
  write_file(path("outside/victim.txt"), "keep");
  struct Case {
    const char* link;     // planted in the target, pointing at ...
    const char* points;   // ... this path below dir_
    const char* entry;    // the archive entry that meets it
  } cases[] = {
      {"x.txt", "outside/victim.txt", "x.txt"},
      {"sub", "outside", "sub/victim.txt"},
      {"sub", "outside", "sub/deeper/new.txt"},
  };
  std::string archive = path("in.zip");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    make_archive(archive, {{c.entry, "planted"}});
    std::string target = path("target");
    platform::make_directories(target);
    ASSERT_EQ(::symlink(path(c.points).c_str(), (target + "/" + c.link).c_str()), 0);
    char folder[260];
    std::strcpy(folder, target.c_str());
    EXPECT_EQ(FrvUnzip(archive.c_str(), folder), E_FAIL);
    EXPECT_EQ(read_file(path("outside/victim.txt")), "keep");
    EXPECT_EQ(list_dir(path("outside")), std::vector<std::string>{"victim.txt"});
    platform::remove_tree(target);
  }
  // A FIFO planted at an entry's path is refused rather than waited on (in a child process, so
  // that waiting shows as a failure rather than a hung test).
  make_archive(archive, {{"pipe", "data"}});
  std::string target = path("target");
  platform::make_directories(target);
  ASSERT_EQ(::mkfifo((target + "/pipe").c_str(), 0600), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(5);
    char folder[260];
    std::strcpy(folder, target.c_str());
    ::_exit(FrvUnzip(archive.c_str(), folder) == E_FAIL ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the unpacking blocked";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What libzip cannot open is a failure, and a folder made for it is removed again.
TEST_F(ZipTest, UnpackingWhatIsNoArchiveFails) {
  write_file(path("junk.zip"), "this is not an archive");
  write_file(path("empty.zip"), "");
  for (const char* name : {"junk.zip", "empty.zip", "missing.zip"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> before = list_dir(dir_);
    char made[260] = "";
    EXPECT_EQ(FrvUnzip(path(name).c_str(), made), E_FAIL);
    EXPECT_EQ(list_dir(dir_), before);
  }
}

TEST_F(ZipTest, DamagedArchivesFailCleanly) {
  std::string good = path("good.zip");
  make_archive(good, {{"d/", ""}, {"d/a.txt", std::string(300, 'a')}, {"b.bin", "0123456789"}});
  const std::string bytes = read_file(good);
  std::string bad = path("bad.zip");
  std::vector<std::string> before = {"bad.zip", "good.zip"};
  for (size_t i = 0; i < bytes.size(); ++i) {
    for (int kind = 0; kind < 2; ++kind) {
      std::string damaged = kind == 0 ? bytes.substr(0, i) : bytes;
      if (kind == 1) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
      write_file(bad, damaged);
      SCOPED_TRACE(std::to_string(i) + (kind ? " flipped" : " cut"));
      char folder[260] = "";
      if (FrvUnzip(bad.c_str(), folder) == S_OK) FrvRemoveDirectory(folder);
      IFrvEnumZipEntry* list = nullptr;
      if (FrvEnumZipEntries(bad.c_str(), &list) == S_OK) list->Release();
      com::IStream* s = nullptr;
      if (FrvOpenZipStream(bad.c_str(), "d/a.txt", 0, &s) == S_OK) {
        char buf[512];
        com::ULONG n = 0;
        while (s->Read(buf, sizeof buf, &n) == S_OK && n > 0) {
        }
        s->Release();
      }
      ASSERT_EQ(list_dir(dir_), before);  // nothing made, nothing left behind
    }
  }
}

TEST_F(ZipTest, OneEntryStreamAtATime) {
  std::string archive = path("s.zip");
  std::string data(30000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  make_archive(archive, {{"music/x.wav", data}});

  com::IStream* s = nullptr;
  EXPECT_EQ(FrvOpenZipStream(archive.c_str(), "music/x.wav", 1, &s), E_NOTIMPL);
  ASSERT_EQ(FrvOpenZipStream(archive.c_str(), "music/x.wav", 0, &s), S_OK);
  com::IStream* second = nullptr;
  EXPECT_EQ(FrvOpenZipStream(archive.c_str(), "music/x.wav", 0, &second), E_FAIL);
  EXPECT_EQ(second, nullptr);

  std::string got;
  char buf[7000];
  com::ULONG n = 0;
  EXPECT_EQ(s->Read(buf, 0, &n), S_OK);
  EXPECT_EQ(n, 0u);
  do {
    ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
    got.append(buf, n);
  } while (n == sizeof buf);
  EXPECT_EQ(got, data);
  EXPECT_EQ(s->Read(buf, sizeof buf, &n), S_OK);  // after the end: nothing, no error
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(s->Write("x", 1, &n), E_NOTIMPL);
  s->Release();

  ASSERT_EQ(FrvOpenZipStream(archive.c_str(), "music/x.wav", 0, &s), S_OK);  // the slot is free again
  s->Release();
  EXPECT_EQ(FrvOpenZipStream(archive.c_str(), "missing", 0, &s), E_FAIL);
  EXPECT_EQ(FrvOpenZipStream(archive.c_str(), "music/x.wav", 0, &s), S_OK);  // a failed open frees it
  s->Release();
}

TEST_F(ZipTest, UnzipToFileWritesTheEntryIntoAReservedTemporaryFile) {
  std::string archive = path("f.zip");
  make_archive(archive, {{"exact.bin", std::string(8192, 'q')}, {"small.txt", "a\nb\n"}});
  char file[260] = "";
  ASSERT_EQ(FrvUnzipToFile(archive.c_str(), "exact.bin", file), S_OK);
  EXPECT_EQ(std::string(file).rfind(dir_ + "/nuv", 0), 0u);
  EXPECT_EQ(read_file(file), std::string(8192, 'q'));

  std::string named = path("named.txt");
  char target[260];
  std::strcpy(target, named.c_str());
  ASSERT_EQ(FrvUnzipToFile2(archive.c_str(), "small.txt", target, false), S_OK);
  EXPECT_EQ(read_file(named), "a\nb\n");
  EXPECT_EQ(FrvUnzipToFile(archive.c_str(), "nothing.txt", target), E_FAIL);
  EXPECT_EQ(read_file(named), "a\nb\n");  // a missing entry does not truncate the file
}

TEST_F(ZipTest, ListingKeepsTheLocalTimeAndRefusesNamesThatDoNotFit) {
  struct tm t{};
  t.tm_year = 2069 - 1900;
  t.tm_mon = 4;
  t.tm_mday = 17;
  t.tm_hour = 13;
  t.tm_min = 45;
  t.tm_sec = 30;
  t.tm_isdst = -1;
  std::string archive = path("t.zip");
  make_archive(archive, {{"d.txt", "x"}}, mktime(&t));
  std::vector<FRVZIPENTRY> e = entries_of(archive);
  ASSERT_EQ(e.size(), 1u);
  uint64_t ticks = (uint64_t{e[0].ftTime.dwHighDateTime} << 32) | e[0].ftTime.dwLowDateTime;
  time_t as_utc = static_cast<time_t>(ticks / 10000000ULL - 11644473600ULL);
  struct tm back{};
  gmtime_r(&as_utc, &back);
  EXPECT_EQ(back.tm_year + 1900, 2069);
  EXPECT_EQ(back.tm_mon, 4);
  EXPECT_EQ(back.tm_mday, 17);
  EXPECT_EQ(back.tm_hour, 13);
  EXPECT_EQ(back.tm_min, 45);
  EXPECT_EQ(back.tm_sec, 0);

  make_archive(archive, {{std::string(259, 'n'), "fits"}});
  EXPECT_EQ(entries_of(archive).size(), 1u);
  make_archive(archive, {{std::string(260, 'n'), "too long"}});
  IFrvEnumZipEntry* list = nullptr;
  EXPECT_EQ(FrvEnumZipEntries(archive.c_str(), &list), E_FAIL);
  EXPECT_EQ(FrvEnumZipEntries(path("none.zip").c_str(), &list), E_FAIL);
  write_file(path("junk.zip"), "this is not an archive");
  EXPECT_EQ(FrvEnumZipEntries(path("junk.zip").c_str(), &list), E_FAIL);
}

TEST_F(ZipTest, TemporaryObjectsAreCreatedNotJustNamed) {
  char a[260] = "", b[260] = "";
  ASSERT_EQ(FrvGetTempFileName(a), S_OK);
  ASSERT_EQ(FrvGetTempFileName(b), S_OK);
  EXPECT_STRNE(a, b);
  struct stat st{};
  ASSERT_EQ(::stat(a, &st), 0);  // the name is held by an existing, private file
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);

  char d[260] = "";
  ASSERT_EQ(FrvCreateTempDirectory(d), S_OK);
  ASSERT_EQ(::stat(d, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(ZipTest, RemovingAFolderNeverFollowsLinks) {
  std::string outside = path("outside");
  platform::make_directories(outside);
  write_file(outside + "/keep.txt", "keep");
  std::string victim = path("victim");
  platform::make_directories(victim + "/sub");
  write_file(victim + "/sub/f.txt", "f");
  ASSERT_EQ(::symlink(outside.c_str(), (victim + "/link").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (victim + "/sub/link2").c_str()), 0);
  EXPECT_EQ(FrvRemoveDirectory(victim.c_str()), S_OK);
  EXPECT_FALSE(exists(victim));
  EXPECT_EQ(read_file(outside + "/keep.txt"), "keep");
  EXPECT_NE(FrvRemoveDirectory(victim.c_str()), S_OK);
}

}  // namespace
