// Zip archives to and from the telephone system's file system, the upload lock file and file
// uploads, against a fake server's file system (and an FTP peer for list uploads).
#include "frvtools/zip_transfer.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <sstream>

#include "frvtools/testing/efs_fake.h"
#include "peers/transfer_peers.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "ui/scripted_host.h"

namespace com = platform::com;
namespace reg = platform::registry;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_INVALIDARG;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;
using frvtools::testing::EfsFake;
using frvtools::testing::FakeTelvo;
using frvtools::testing::make_fake;

namespace {

// The tests append this name to a remote folder and "/" to get the lock file's full path, which
// they look for in fs_.created_, fs_.removed_ and among the fake's files.
const std::string kLock = kFrvUploadLockName;

// A test of this program that has not ended within 20 s fails in words and ends the run at once:
// a walk over a name that never ends would otherwise hold the run, and its memory, until it is
// killed.
class EndsInTime final : public ::testing::EmptyTestEventListener {
 public:
  // The watching thread is detached and holds its own copy of the shared pointer, so it never
  // touches this object and nobody has to join it. It starts before the first test and goes round
  // idle while running is empty.
  EndsInTime() {
    std::thread([state = state_] {
      std::unique_lock<std::mutex> lock(state->mu);
      for (;;) {
        const unsigned seen = state->changes;
        // The predicate compares the count, so a spurious wake-up does not restart the 20 s. When
        // one test ends and the next starts before the thread wakes, the count has gone up by 2,
        // which still ends the wait just once. The lock is given up during the wait, so set() can
        // get in.
        if (state->changed.wait_for(lock, std::chrono::seconds(20), [&] { return state->changes != seen; })) continue;
        if (state->running.empty()) continue;
        std::printf("%s did not end within 20 s\n", state->running.c_str());
        std::fflush(stdout);
        // The main thread is still inside the stuck test, so the process ends without running
        // destructors or exit handlers. _Exit need not flush stdio buffers either, hence the
        // fflush before it.
        std::_Exit(1);
      }
    }).detach();
  }
  void OnTestStart(const ::testing::TestInfo& test) override {
    set(std::string(test.test_suite_name()) + "." + test.name());
  }
  void OnTestEnd(const ::testing::TestInfo&) override { set(""); }

 private:
  // Kept by the watching thread too, so that it outlives the listener at the end of the run.
  struct State {
    std::mutex mu;
    std::condition_variable changed;
    std::string running;
    // A count rather than a comparison of names: the same test run twice in a row still shows as a
    // change.
    unsigned changes = 0;
  };
  // Name and count change together under the mutex the watcher holds while it checks them, so a
  // change cannot slip in unnoticed between its check and its wait.
  void set(std::string running) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->running = std::move(running);
    ++state_->changes;
    state_->changed.notify_all();
  }
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
// The initialiser runs before main, which registers the listener without a main of this file's
// own. Append hands ownership to GoogleTest, which deletes the listener; the bool exists only to
// make the lambda run.
const bool kEndsInTime = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new EndsInTime);
  return true;
}();

// The rest of the field stays zero, so shorter text is terminated. Text that fills the field or is
// longer is cut to its size and has no terminator; the paths given here must be shorter than the
// field.
vs_path_t make_path(const std::string& text) {
  vs_path_t p{};
  std::memcpy(p.path, text.data(), std::min(text.size(), sizeof p.path));
  return p;
}

// A file that cannot be opened reads as "", the same as an empty one, so a comparison with
// non-empty text also proves that the file exists.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Sorted because readdir promises no order, which lets the tests compare whole lists. It looks one
// level deep, and a folder that cannot be opened gives an empty list.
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

// Writes below CurrentUser into whichever store is active, so it must come after
// use_memory_store() in SetUp. The key is created first because the value is set in it.
void set_setting(const std::string& name, const std::string& value) {
  std::string key = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
  reg::store().create_key(reg::Hive::CurrentUser, key);
  reg::store().set_value(reg::Hive::CurrentUser, key, name, reg::Value::string(value));
}

// A name ending in "/" becomes a folder entry and its data is ignored. The ASSERTs return from
// this helper only: the calling test goes on after a failure here.
void make_archive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const auto& [name, data] : entries) {
    if (!name.empty() && name.back() == '/') {
      ASSERT_GE(zip_dir_add(za, name.c_str(), ZIP_FL_ENC_RAW), 0);
    } else {
      // The 0 leaves the buffer with the caller, and libzip reads it only in zip_close. The
      // entries must therefore stay alive and unchanged until then, which the reference parameter
      // ensures for a list written in the call.
      zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
      ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_RAW), 0);
    }
  }
  ASSERT_EQ(zip_close(za), 0);
}

// dwFlags tells the reader which fields count: the size in each descriptor, the attributes only
// for folders. The copy stops one byte short of the zeroed name field, so the name stays
// terminated even when it is cut.
FILEDESCRIPTORA descriptor(const std::string& name, bool folder, uint32_t size = 0) {
  FILEDESCRIPTORA d{};
  std::strncpy(d.cFileName, name.c_str(), sizeof d.cFileName - 1);
  d.dwFlags = FD_FILESIZE;
  d.nFileSizeLow = size;
  if (folder) {
    d.dwFlags |= FD_ATTRIBUTES;
    d.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  }
  return d;
}

// Records what a transfer reports and can ask it to stop. One object serves one or more transfers,
// and its counters are never reset between them.
class Sink final : public com::ComObject<Sink, IFrvProgressNotify3> {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<IFrvProgressNotify3>(this), com::qi_entry<IFrvProgressNotify2>(this),
                           com::qi_entry<IFrvProgressNotify>(this)},
                          riid, ppv);
  }
  HRESULT OnProgress(uint32_t current, uint32_t) override {
    ++calls;
    last = current;
    progress.push_back(current);
    // Reports up to cancel_at pass and the next one asks to stop by returning 1. With cancel_at =
    // 1 the first call gives 1 > 1, so 0, and the second gives 2 > 1, so 1. With 0 the first
    // report stops the transfer, and with -1 none does.
    return cancel_at >= 0 && calls > cancel_at ? 1 : 0;
  }
  HRESULT OnStatusText(int kind, const com::WCHAR* t, int) override {
    // Kind and text are joined into one string, so kind 2 with /ide/music/a.wav is kept as "2
    // /ide/music/a.wav". The tests here see kind 2 for downloads and kind 1 for uploads.
    status.push_back(std::to_string(kind) + " " + com::utf16_to_utf8(t));
    return S_OK;
  }
  // Never reports a cancel, so a stop in these tests can come only from the return value of
  // OnProgress.
  com::BOOL IsCancelled() override { return 0; }
  int calls = 0;
  int cancel_at = -1;
  uint32_t last = 0;
  std::vector<uint32_t> progress;  // every value OnProgress was given, in order
  std::vector<std::string> status;
};

// TMPDIR points at dir_ during each test, so temporary files and folders made by the tested
// functions land beside the test's own files. A leftover then shows up in list_dir(dir_).
class ZipTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::make_temp_dir("ziptransfer");
    ::setenv("TMPDIR", dir_.c_str(), 1);
    reg::testing::use_memory_store();
    frvtools::testing::reset_transfer_settings();
    // Written last, after the store is chosen and the settings are reset, so that neither step can
    // undo it.
    set_setting("Method", "telvo");
  }
  void TearDown() override {
    frvtools::testing::reset_transfer_settings();
    ::unsetenv("TMPDIR");
    platform::remove_tree(dir_);
  }
  telvo::ITelvo* server() { return telvo_.get(); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  // Must stay above fs_ and system_: both are built from a reference to this object. Members are
  // destroyed in reverse order, so the fake telephone system outlives them.
  ComPtr<FakeTelvo> telvo_ = make_fake<FakeTelvo>();
  EfsFake fs_{*telvo_.get()};
  frvtools::testing::CurrentOfflineSystem system_{*telvo_.get()};
};

TEST_F(ZipTransferTest, DownloadToZipReplacesTheArchiveOnlyWhenComplete) {
  fs_.add_file("/ide/music/a.wav", std::string(3000, 'a'));
  fs_.add_file("/ide/music/sub/b.wav", "bee");
  // The sizes add up to 3000 + 3 = 3003, the total passed to the calls below and the last progress
  // value expected from a complete download.
  FILEDESCRIPTORA items[] = {descriptor("a.wav", false, 3000), descriptor("sub", true), descriptor("sub/b.wav", false, 3),
                             descriptor("sub", true)};  // a folder met again is no failure
  std::string archive = path("music.qys");
  std::ofstream(archive, std::ios::binary) << "old archive";
  vs_path_t base = make_path("/ide/music");

  // Cancelled in the middle: 1, the old archive as it was, no temporary folder left.
  auto cancel = make_fake<Sink>();
  cancel->cancel_at = 1;
  EXPECT_EQ(FrvDownloadToZip(archive.c_str(), &base, items, 4, server(), cancel.get(), 0, 3003), S_FALSE);
  EXPECT_EQ(read_file(archive), "old archive");
  EXPECT_EQ(list_dir(dir_), (std::vector<std::string>{"music.qys"}));
  try {
    // The sink is used again, so its call count is already past cancel_at and its first report
    // asks to stop. This variant raises even S_FALSE, which is not a failure code, as an error.
    FrvDownloadToZip2(archive.c_str(), &base, items, 4, server(), cancel.get(), 0, 3003);
    ADD_FAILURE() << "no error raised";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.error(), S_FALSE);
  }
  EXPECT_EQ(read_file(archive), "old archive");

  // A missing item fails the same way.
  FILEDESCRIPTORA missing[] = {descriptor("a.wav", false), descriptor("gone.wav", false)};
  // a.wav exists, so the second item alone makes the call fail. The null sink also shows that
  // progress reporting is optional.
  EXPECT_EQ(FrvDownloadToZip(archive.c_str(), &base, missing, 2, server(), nullptr, 0, 0), com::E_FAIL);
  EXPECT_EQ(read_file(archive), "old archive");

  auto sink = make_fake<Sink>();
  ASSERT_EQ(FrvDownloadToZip(archive.c_str(), &base, items, 4, server(), sink.get(), 0, 3003), S_OK);
  EXPECT_EQ(list_dir(dir_), (std::vector<std::string>{"music.qys"}));
  EXPECT_EQ(sink->last, 3003u);
  // Folders produce no status line, neither on first sight nor when met again.
  EXPECT_EQ(sink->status, (std::vector<std::string>{"2 /ide/music/a.wav", "2 /ide/music/sub/b.wav"}));
  // Comes after the check of dir_ for leftovers: with an empty buffer, FrvUnzipToFile makes a
  // temporary file in dir_ and returns its name here.
  char file[260] = "";
  ASSERT_EQ(FrvUnzipToFile(archive.c_str(), "sub/b.wav", file), S_OK);
  EXPECT_EQ(read_file(file), "bee");
  uint32_t size = 0;
  ASSERT_EQ(FrvCalcZipSize(archive.c_str(), &size), S_OK);
  EXPECT_EQ(size, 3003u);
}

TEST_F(ZipTransferTest, NamesFromTheSystemCannotLeaveTheTemporaryFolder) {
  fs_.add_file("/ide/ok.wav", "ok");
  fs_.add_file("/evil", "evil");
  std::string archive = path("x.qyb");
  std::ofstream(archive, std::ios::binary) << "old";
  vs_path_t base = make_path("/ide");
  for (const char* evil : {"../evil", "/evil", "sub/../../evil", "..\\evil"}) {
    SCOPED_TRACE(evil);
    // The fake has a file under the very path the name would give, so the refusal cannot come from
    // a missing file; that would be E_FAIL rather than E_INVALIDARG.
    fs_.add_file(std::string("/ide/") + evil, "evil");  // whatever the server would answer
    // The good name stands first: a count of 0 for file_open then proves that the whole list is
    // checked before the first fetch.
    FILEDESCRIPTORA items[] = {descriptor("ok.wav", false), descriptor(evil, false)};
    telvo_->clear_calls();
    EXPECT_EQ(FrvDownloadToZip(archive.c_str(), &base, items, 2, server(), nullptr, 0, 0), E_INVALIDARG);
    EXPECT_EQ(telvo_->count("file_open"), 0u);  // refused before anything is fetched
    EXPECT_EQ(read_file(archive), "old");
    EXPECT_EQ(list_dir(dir_), (std::vector<std::string>{"x.qyb"}));
  }
}

TEST_F(ZipTransferTest, ZipUploadMakesFoldersThenSendsFilesUnderTheLockFile) {
  fs_.add_folder("/ide/up");
  std::string archive = path("pkg.qys");
  std::string big(2500, 'z');
  // (An empty folder is made too, with its parent.)
  make_archive(archive, {{"a/b/c.txt", "see"}, {"a/", ""}, {"top.bin", big}, {"a/b/", ""}, {"docs/empty/", ""}});
  vs_path_t target = make_path("/ide/up");
  auto sink = make_fake<Sink>();
  ASSERT_EQ(FrvZipUpload(archive.c_str(), &target, server(), sink.get()), S_OK);
  // The archive lists a/b/c.txt before a/ and never lists docs/, yet the lock file comes first and
  // each parent precedes its child, whatever the order of the entries.
  EXPECT_EQ(fs_.created_, (std::vector<std::string>{"/ide/up/" + kLock, "/ide/up/a", "/ide/up/a/b", "/ide/up/docs",
                                                    "/ide/up/docs/empty"}));
  EXPECT_EQ(fs_.removed_, (std::vector<std::string>{"/ide/up/" + kLock}));
  EXPECT_EQ(fs_.file("/ide/up/a/b/c.txt"), "see");
  EXPECT_EQ(fs_.file("/ide/up/top.bin"), big);
  EXPECT_FALSE(fs_.has_file("/ide/up/" + kLock));
  // The progress is a running total over all files: 3 + 2500 = 2503. Folders add nothing.
  EXPECT_EQ(sink->last, 2503u);
  EXPECT_EQ(sink->status, (std::vector<std::string>{"1 a/b/c.txt", "1 top.bin"}));

  // An entry climbing out of the target is refused before anything is sent.
  make_archive(archive, {{"fine.txt", "x"}, {"../escape.txt", "x"}});
  fs_.created_.clear();
  // fine.txt precedes the bad entry and is still not sent. created_ stays empty, so the lock file
  // is not made either.
  EXPECT_EQ(FrvZipUpload(archive.c_str(), &target, server(), nullptr), E_INVALIDARG);
  EXPECT_TRUE(fs_.created_.empty());
  EXPECT_FALSE(fs_.has_file("/ide/up/fine.txt"));
  EXPECT_FALSE(fs_.has_file("/ide/escape.txt"));
}

// Archives as most programs write them list files only, no entry for their folders: both roads
// (the whole archive and chosen entries) make the folder of every file, parents first, before
// the file goes. Names written with "./" or "\\" go onto the system with "/" between their steps.
TEST_F(ZipTransferTest, FoldersTheArchiveDoesNotListAreMadeForItsFiles) {
  std::string archive = path("pkg.qys");
  make_archive(archive, {{"release.ini", "r"},
                         {"pkgmgr/base.pkg", "base"},
                         {"x/y/z.bin", "z"},
                         {"./x/w.bin", "w"},
                         {"x\\v.bin", "v"}});
  // Three entries need x, each spelling it differently, but it must be made only once, and before
  // x/y.
  const std::vector<std::string> folders = {"/ide/up/pkgmgr", "/ide/up/x", "/ide/up/x/y"};
  struct Road {
    const char* name;
    std::function<HRESULT(const vs_path_t&)> run;
  };
  // The names are spelled exactly as in the archive, with "./" and the backslash kept, and dwSize
  // is the unpacked size. Their order differs from the archive's.
  FRVZIPENTRY chosen[4] = {};
  std::strcpy(chosen[0].szName, "x/y/z.bin");
  chosen[0].dwSize = 1;
  std::strcpy(chosen[1].szName, "pkgmgr/base.pkg");
  chosen[1].dwSize = 4;
  std::strcpy(chosen[2].szName, "./x/w.bin");
  chosen[2].dwSize = 1;
  std::strcpy(chosen[3].szName, "x\\v.bin");
  chosen[3].dwSize = 1;
  const Road roads[] = {
      {"whole", [&](const vs_path_t& t) { return FrvZipUpload(archive.c_str(), &t, server(), nullptr); }},
      {"chosen", [&](const vs_path_t& t) { return FrvZipUpload3(archive.c_str(), chosen, 4, &t, server(), nullptr, false); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    // Each road starts from an empty target. Otherwise the second would find the folders of the
    // first in place and have none to create.
    fs_.remove_tree("/ide/up");
    fs_.add_folder("/ide/up");
    fs_.created_.clear();
    const vs_path_t target = make_path("/ide/up");
    ASSERT_EQ(road.run(target), S_OK);
    std::vector<std::string> made;
    // Only the whole road makes a lock file here, so it is left out to let both roads be compared
    // with the same list.
    for (const std::string& c : fs_.created_)
      if (c.find(kLock) == std::string::npos) made.push_back(c);
    EXPECT_EQ(made, folders);
    EXPECT_EQ(fs_.file("/ide/up/pkgmgr/base.pkg"), "base");
    EXPECT_EQ(fs_.file("/ide/up/x/y/z.bin"), "z");
    EXPECT_EQ(fs_.file("/ide/up/x/w.bin"), "w");
    EXPECT_EQ(fs_.file("/ide/up/x/v.bin"), "v");
    EXPECT_FALSE(fs_.has_file("/ide/up/" + kLock));
  }
  // Names that leave the target are refused on the chosen road too, before any folder is made.
  std::strcpy(chosen[1].szName, "pkgmgr/../../out.bin");
  fs_.created_.clear();
  const vs_path_t target = make_path("/ide/up");
  EXPECT_EQ(FrvZipUpload3(archive.c_str(), chosen, 4, &target, server(), nullptr, true), E_INVALIDARG);
  EXPECT_TRUE(fs_.created_.empty());
}

// The whole-archive road asks the sink once with 0 before anything is sent, so that a drop
// cancelled at once sends nothing; the chosen-entries roads report only the bytes sent, after
// each block, and a sink that stops at once stops them after the first block. The archive is
// written by Python's zipfile (deflated, no folder entries).
TEST_F(ZipTransferTest, OnlyTheWholeArchiveAsksTheSinkBeforeSending) {
  const std::string archive = path("pkg.qys");
  const std::string script =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "  z.writestr('small.txt', b'tiny')\n"
      "  z.writestr('big/part.bin', b'p' * 1500)\n";
  std::ofstream(path("make.py")) << script;
  // The paths are wrapped in single quotes for the shell, so dir_ must not contain one. Without
  // python3 the test fails here instead of being skipped.
  ASSERT_EQ(std::system(("python3 '" + path("make.py") + "' '" + archive + "'").c_str()), 0)
      << "Python's zipfile could not write the archive";
  std::vector<FRVZIPENTRY> entries;
  {
    // The inner scope releases the enumerator before the uploads open the archive.
    ComPtr<IFrvEnumZipEntry> list;
    ASSERT_EQ(FrvEnumZipEntries(archive.c_str(), list.put()), S_OK);
    FRVZIPENTRY one{};
    com::ULONG got = 0;
    while (list->Next(1, &one, &got) == S_OK && got == 1) entries.push_back(one);
  }
  ASSERT_EQ(entries.size(), 2u);
  const auto count = static_cast<uint32_t>(entries.size());
  struct Road {
    const char* name;
    bool asks_first;
    std::function<HRESULT(const vs_path_t&, IFrvProgressNotify*)> run;
  };
  const Road roads[] = {
      {"whole", true, [&](const vs_path_t& t, IFrvProgressNotify* s) { return FrvZipUpload(archive.c_str(), &t, server(), s); }},
      {"chosen", false,
       [&](const vs_path_t& t, IFrvProgressNotify* s) {
         return FrvZipUpload3(archive.c_str(), entries.data(), count, &t, server(), s, false);
       }},
      {"chosen under the lock", false,
       [&](const vs_path_t& t, IFrvProgressNotify* s) {
         return FrvZipUpload2(archive.c_str(), entries.data(), count, &t, server(), s);
       }},
  };
  const vs_path_t target = make_path("/ide/up");
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    fs_.remove_tree("/ide/up");
    fs_.add_folder("/ide/up");
    auto sink = make_fake<Sink>();
    ASSERT_EQ(road.run(target, sink.get()), S_OK);
    // Files in name order: big/part.bin in two blocks, then small.txt.
    std::vector<uint32_t> sent = {1024, 1500, 1504};
    if (road.asks_first) sent.insert(sent.begin(), 0);
    EXPECT_EQ(sink->progress, sent);
    EXPECT_EQ(fs_.file("/ide/up/big/part.bin"), std::string(1500, 'p'));
    EXPECT_EQ(fs_.file("/ide/up/small.txt"), "tiny");

    fs_.remove_tree("/ide/up");
    fs_.add_folder("/ide/up");
    fs_.created_.clear();
    auto stop = make_fake<Sink>();
    stop->cancel_at = 0;
    EXPECT_EQ(road.run(target, stop.get()), S_FALSE);
    EXPECT_EQ(stop->progress, road.asks_first ? std::vector<uint32_t>{0} : std::vector<uint32_t>{1024});
    EXPECT_FALSE(fs_.has_file("/ide/up/small.txt"));
    // Checked for the whole archive only: the chosen roads had to make the folder big before they
    // could send the first block into it.
    if (road.asks_first) EXPECT_TRUE(fs_.created_.empty());  // neither the lock file nor a folder
  }
}

TEST_F(ZipTransferTest, FailedSendsAskWithTheRetryBoxAndCancelKeepsTheLock) {
  // With no silent retries, the first failed send brings up the box at once.
  set_setting("MaxSilentRetries", "0");
  fs_.add_folder("/ide/up");
  std::string archive = path("pkg.qys");
  make_archive(archive, {{"one.txt", "1"}, {"two.txt", "2"}});
  vs_path_t target = make_path("/ide/up");
  fs_.fail_on("/ide/up/two.txt");

  ui::ScriptedHost host;
  ui::HostScope scope(host);
  // The scripted host answers the box with Cancel, which the upload returns as S_FALSE. one.txt
  // was sent before the failure and stays on the system.
  host.expect_message("A problem was encountered while transferring two.txt to the PBX", ui::IDCANCEL);
  EXPECT_EQ(FrvZipUpload(archive.c_str(), &target, server(), nullptr), S_FALSE);
  ASSERT_EQ(host.transcript().size(), 1u);
  EXPECT_EQ(host.transcript()[0].caption, "File Transfer");
  EXPECT_NE(host.transcript()[0].text.find("The telephone system refused the file operation."), std::string::npos);
  EXPECT_EQ(fs_.file("/ide/up/one.txt"), "1");
  EXPECT_TRUE(fs_.has_file("/ide/up/" + kLock));  // the upload did not complete

  // The stale lock file is found and removed later: only down to the depth asked for.
  fs_.add_file("/ide/up/deep/" + kLock, "");
  vs_path_t top = make_path("/ide/up");
  // Depth 1 covers the named folder itself but not deep below it. The overload without a depth,
  // called next, does reach deep.
  EXPECT_EQ(FrvCleanUpRemoteDirectory(&top, 1, server(), nullptr), S_OK);
  EXPECT_FALSE(fs_.has_file("/ide/up/" + kLock));
  EXPECT_TRUE(fs_.has_file("/ide/up/deep/" + kLock));
  EXPECT_EQ(FrvCleanUpRemoteDirectory(&top, server(), nullptr), S_OK);
  EXPECT_FALSE(fs_.has_file("/ide/up/deep/" + kLock));
  vs_path_t none = make_path("/ide/none");
  EXPECT_EQ(FrvCleanUpRemoteDirectory(&none, server(), nullptr), S_FALSE);

  // A lock file that cannot be removed fails the clean-up, and no session stays open.
  fs_.add_file("/ide/up/" + kLock, "");
  fs_.fail_on("/ide/up/" + kLock);
  EXPECT_EQ(FrvCleanUpRemoteDirectory(&top, server(), nullptr), com::E_FAIL);
  EXPECT_TRUE(fs_.has_file("/ide/up/" + kLock));
  // Counted over the whole test, so the cancelled upload and the failed clean-up must have closed
  // their sessions too.
  EXPECT_EQ(telvo_->count("CloseSession"), telvo_->count("OpenSession2"));
}

TEST_F(ZipTransferTest, ChosenEntriesGoWithOrWithoutTheLock) {
  fs_.add_folder("/ide/up/a");
  std::string archive = path("pkg.qys");
  make_archive(archive, {{"a/b/c.wav", "wav"}, {"d.wav", "d"}});
  FRVZIPENTRY chosen[2] = {};
  std::strcpy(chosen[0].szName, "a/b/c.wav");
  chosen[0].dwSize = 3;
  std::strcpy(chosen[1].szName, "d.wav");
  chosen[1].dwSize = 1;
  vs_path_t target = make_path("/ide/up");
  ASSERT_EQ(FrvZipUpload3(archive.c_str(), chosen, 2, &target, server(), nullptr, false), S_OK);
  // /ide/up/a was there from the start, so only a/b is made. The false in the call means no lock
  // file appears in either list.
  EXPECT_EQ(fs_.created_, (std::vector<std::string>{"/ide/up/a/b"}));
  EXPECT_TRUE(fs_.removed_.empty());
  EXPECT_EQ(fs_.file("/ide/up/a/b/c.wav"), "wav");

  fs_.created_.clear();
  // The pointer is moved on by one entry and the count is 1, so only d.wav goes. It needs no
  // folder, which leaves the lock file as the only thing created.
  ASSERT_EQ(FrvZipUpload2(archive.c_str(), chosen + 1, 1, &target, server(), nullptr), S_OK);
  EXPECT_EQ(fs_.created_, (std::vector<std::string>{"/ide/up/" + kLock}));
  EXPECT_EQ(fs_.removed_, (std::vector<std::string>{"/ide/up/" + kLock}));

  vs_path_t other = make_path("/ide");
  ASSERT_EQ(FrvSendZipEntry(archive.c_str(), &chosen[1], &other, server(), nullptr), S_OK);
  EXPECT_EQ(fs_.file("/ide/d.wav"), "d");
}

TEST_F(ZipTransferTest, UploadOfOneFileAndItsFailures) {
  fs_.add_folder("/ide");
  std::string local = path("x.wav");
  std::ofstream(local, std::ios::binary) << std::string(3000, 'x');
  // The target names the file itself, unlike the zip uploads, whose target is a folder.
  vs_path_t target = make_path("/ide/x.wav");
  auto sink = make_fake<Sink>();
  ASSERT_EQ(FrvUpload(local.c_str(), &target, 0, server(), sink.get()), S_OK);
  EXPECT_EQ(fs_.file("/ide/x.wav"), std::string(3000, 'x'));
  EXPECT_EQ(sink->last, 3000u);
  EXPECT_EQ(FrvUpload(path("none.wav").c_str(), &target, 0, server(), nullptr), com::E_FAIL);
  auto cancel = make_fake<Sink>();
  cancel->cancel_at = 0;
  EXPECT_EQ(FrvUpload(local.c_str(), &target, 0, server(), cancel.get()), S_FALSE);
  // One call exactly: after the sink asks to stop, it is not asked again.
  EXPECT_EQ(cancel->calls, 1);
}

TEST_F(ZipTransferTest, ListUploadSendsBelowIdeOverFtpAndStopsAtACancel) {
  std::string root = path("peer");
  // The remote sub folder is made beforehand, so the test does not depend on the upload creating
  // folders.
  platform::make_directories(root + "/ide/sub");
  std::string local = path("local");
  platform::make_directories(local + "/sub");
  std::ofstream(local + "/x.wav", std::ios::binary) << "xx";
  std::ofstream(local + "/sub/y.wav", std::ios::binary) << "yyy";
  peers::FtpPeer ftp(root, "quelb", "quelb");
  std::string host = "127.0.0.1:" + std::to_string(ftp.port());

  auto sink = make_fake<Sink>();
  // A null target folder stands for /ide, as the status lines show, and the backslash in a list
  // name becomes "/" on the server.
  ASSERT_EQ(FrvUpload(local.c_str(), {"x.wav", "sub\\y.wav"}, host.c_str(), nullptr, sink.get()), S_OK);
  EXPECT_EQ(read_file(root + "/ide/x.wav"), "xx");
  EXPECT_EQ(read_file(root + "/ide/sub/y.wav"), "yyy");
  EXPECT_EQ(sink->status, (std::vector<std::string>{"1 /ide/x.wav", "1 /ide/sub/y.wav"}));

  EXPECT_EQ(FrvUpload(local.c_str(), {}, host.c_str(), nullptr, nullptr), S_OK);

  auto cancel = make_fake<Sink>();
  cancel->cancel_at = 0;
  ::unlink((root + "/ide/sub/y.wav").c_str());
  // The sink stops during x.wav, the first of three. A single status line shows that no later file
  // was begun, and y.wav, deleted from the peer just before, must not come back.
  EXPECT_EQ(FrvUpload(local.c_str(), {"x.wav", "sub/y.wav", "x.wav"}, host.c_str(), "/ide/", cancel.get()), S_FALSE);
  EXPECT_EQ(cancel->status.size(), 1u);
  struct stat st {};
  EXPECT_NE(::stat((root + "/ide/sub/y.wav").c_str(), &st), 0);
}

}  // namespace
