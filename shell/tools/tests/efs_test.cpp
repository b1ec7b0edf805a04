// The telephone system's file paths, the service-interface stream, the walk, the collector and
// the download of one file, against a file system kept by a fake server.
#include "frvtools/efs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frvtools/testing/efs_fake.h"
#include "frvtools/server_choice.h"
#include "ui/scripted_host.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"

namespace com = platform::com;
namespace reg = platform::registry;
using com::ComPtr;
using com::E_INVALIDARG;
using com::E_NOTIMPL;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;
using frvtools::testing::EfsFake;
using frvtools::testing::FakeTelvo;
using frvtools::testing::make_fake;

namespace {

vs_path_t make_path(const std::string& text) {
  vs_path_t p{};
  std::memcpy(p.path, text.data(), std::min(text.size(), sizeof p.path));
  return p;
}
std::string text(const vs_path_t& p) { return std::string(p.path, ::strnlen(p.path, sizeof p.path)); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void use_service_interface_transfers() {
  reg::testing::use_memory_store();
  frvtools::testing::reset_transfer_settings();
  std::string key = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
  reg::store().create_key(reg::Hive::CurrentUser, key);
  reg::store().set_value(reg::Hive::CurrentUser, key, "Method", reg::Value::string("telvo"));
}

TEST(EfsPaths, FixedWidthPathsNeverOverflow) {
  struct Case {
    std::string path;
    std::string expected;
    bool terminated;
  } slash_cases[] = {
      {"", "/", true},
      {"/ide/", "/ide/", true},
      {"/ide", "/ide/", true},
      {std::string(255, 'a'), std::string(255, 'a') + "/", false},  // fills the last byte
      {std::string(256, 'a'), std::string(256, 'a'), false},        // full: unchanged
  };
  for (const Case& c : slash_cases) {
    SCOPED_TRACE(c.path.size());
    vs_path_t p = make_path(c.path);
    FrvEfsAppendSlash(&p);
    EXPECT_EQ(text(p), c.expected);
  }

  struct Append {
    std::string path, name;
    size_t max;
    std::string expected;
  } append_cases[] = {
      {"", "/x", SIZE_MAX, "/x"}, {"", "x", SIZE_MAX, "/x"},   {"/ide", "x", SIZE_MAX, "/ide/x"},
      {"/ide/", "x", SIZE_MAX, "/ide/x"}, {"/ide", "abcdef", 3, "/ide/abc"}, {"/ide", "", SIZE_MAX, "/ide/"},
  };
  for (const Append& c : append_cases) {
    vs_path_t p = make_path(c.path);
    EXPECT_EQ(FrvEfsAppendToPath(&p, c.name.c_str(), c.max), S_OK);
    EXPECT_EQ(text(p), c.expected) << c.path << " + " << c.name;
  }
  // 250 + "/" + 5 = 256 fits exactly; one more character does not, and nothing is written.
  vs_path_t p = make_path(std::string(250, 'a'));
  EXPECT_EQ(FrvEfsAppendToPath(&p, "bbbbb", SIZE_MAX), S_OK);
  EXPECT_EQ(text(p).size(), 256u);
  vs_path_t q = make_path(std::string(250, 'a'));
  EXPECT_EQ(FrvEfsAppendToPath(&q, "bbbbbb", SIZE_MAX), E_INVALIDARG);
  EXPECT_EQ(text(q), std::string(250, 'a'));

  // A full 256-character first part has no terminator and is read as 256 characters.
  vs_path_t out = make_path("untouched");
  vs_path_t full = make_path(std::string(256, 'f'));
  EXPECT_EQ(FrvEfsMakePath(&out, &full, "x"), E_INVALIDARG);
  EXPECT_EQ(text(out), "untouched");
  vs_path_t ide = make_path("/ide");
  EXPECT_EQ(FrvEfsMakePath(&out, &ide, "music/a.wav"), S_OK);
  EXPECT_EQ(text(out), "/ide/music/a.wav");
  vs_path_t empty{};
  EXPECT_EQ(FrvEfsMakePath(&out, &empty, "a"), S_OK);
  EXPECT_EQ(text(out), "a");

  vs_path_t rel{};
  vs_path_t base = make_path("/ide"), deep = make_path("/ide/a/b");
  FrvEfsRelativize(&rel, &base, &deep);
  EXPECT_EQ(text(rel), "a/b");
  FrvEfsRelativize(&rel, &deep, &base);
  EXPECT_EQ(text(rel), "");
}

TEST(EfsPaths, DescriptorsCarryFolderNameTimesAndRefuseLongNames) {
  vs_fsiteminfo_t item{};
  std::strcpy(item.name, "b.wav");
  item.size = 1234;
  item.mtime = 0;
  item.attr = 0x10000000;
  FILEDESCRIPTORA d;
  ASSERT_EQ(FrvMakeFileDescriptorFromFsItemInfo(&d, &item, "music/x"), S_OK);
  EXPECT_STREQ(d.cFileName, "music/x/b.wav");
  EXPECT_EQ(d.nFileSizeLow, 1234u);
  EXPECT_EQ(d.dwFlags, FD_FILESIZE | FD_ACCESSTIME | FD_CREATETIME | FD_WRITESTIME | FD_ATTRIBUTES);
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  uint64_t ticks = (uint64_t{d.ftLastWriteTime.dwHighDateTime} << 32) | d.ftLastWriteTime.dwLowDateTime;
  EXPECT_EQ(ticks, 116444736000000000ULL);  // 1970-01-01 in 100 ns since 1601

  std::memset(item.name, 'n', sizeof item.name);  // 256 characters, no terminator
  item.attr = 0;
  EXPECT_EQ(FrvMakeFileDescriptorFromFsItemInfo(&d, &item, nullptr), S_OK);
  EXPECT_EQ(std::strlen(d.cFileName), 256u);
  EXPECT_EQ(FrvMakeFileDescriptorFromFsItemInfo(&d, &item, "abc"), E_INVALIDARG);  // 260 characters
  EXPECT_EQ(d.cFileName[0], '\0');
}

class EfsServerTest : public ::testing::Test {
 protected:
  void SetUp() override { use_service_interface_transfers(); }
  void TearDown() override { frvtools::testing::reset_transfer_settings(); }
  telvo::ITelvo* server() { return telvo_.get(); }

  ComPtr<FakeTelvo> telvo_ = make_fake<FakeTelvo>();
  EfsFake fs_{*telvo_.get()};
  frvtools::testing::CurrentOfflineSystem system_{*telvo_.get()};
};

TEST_F(EfsServerTest, StreamWritesInOneCallAndReadsInPiecesWithTheLatestCookie) {
  fs_.add_folder("/ide");
  std::string data(3000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13);
  vs_path_t path = make_path("/ide/a.bin");
  {
    ComPtr<com::IStream> s;
    ASSERT_EQ(FrvEfsOpenStream(&path, 1, server(), s.put()), S_OK);
    com::ULONG n = 0;
    ASSERT_EQ(s->Write(data.data(), 2500, &n), S_OK);
    EXPECT_EQ(n, 2500u);
    ASSERT_EQ(s->Write(data.data() + 2500, 500, &n), S_OK);
    EXPECT_EQ(s->Commit(0), S_OK);
    EXPECT_EQ(s->Seek(0, 0, nullptr), E_NOTIMPL);
  }
  EXPECT_EQ(fs_.writes(), 2u);
  EXPECT_EQ(fs_.open_files(), 0u);  // closed at the last release
  EXPECT_EQ(telvo_->count("OpenSession2"), 1u);
  EXPECT_EQ(telvo_->count("CloseSession"), 1u);
  EXPECT_EQ(fs_.file("/ide/a.bin"), data);

  ComPtr<com::IStream> s;
  ASSERT_EQ(FrvEfsOpenStream(&path, 0, server(), s.put()), S_OK);
  std::string back;
  char buf[4096];
  com::ULONG n = 0;
  do {
    ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
    back.append(buf, n);
  } while (n > 0);
  EXPECT_EQ(back, data);
  EXPECT_EQ(fs_.largest_read(), 1024u);
  ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);  // after the end
  EXPECT_EQ(n, 0u);

  ComPtr<com::IStream> other;
  EXPECT_EQ(FrvEfsOpenStream(&path, 2, server(), other.put()), E_NOTIMPL);
}

TEST_F(EfsServerTest, StreamOnTheCallersServerPassesItsErrorsOn) {
  vs_path_t missing = make_path("/ide/none.bin");
  ComPtr<com::IStream> s;
  try {
    FrvEfsOpenStream(&missing, 0, server(), s.put());
    ADD_FAILURE() << "no error raised";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.error(), com::E_FAIL);
  }
  EXPECT_FALSE(s);
  EXPECT_EQ(fs_.open_files(), 0u);

  fs_.add_file("/ide/w.bin", "");
  vs_path_t path = make_path("/ide/w.bin");
  ASSERT_EQ(FrvEfsOpenStream(&path, 1, server(), s.put()), S_OK);
  fs_.fail_on("/ide/w.bin");
  EXPECT_THROW(s->Write("x", 1, nullptr), com::ComError);
  EXPECT_EQ(s->Write("x", 1, nullptr), com::E_UNEXPECTED);  // a failed stream stays failed
}

TEST_F(EfsServerTest, StreamOnItsOwnServerShowsItsErrors) {
  frvtools::testing::FakeClassRegistration made(FrvGetBestTelvoCLSID(), static_cast<telvo::ITelvo*>(telvo_.get()));
  fs_.add_file("/ide/a.bin", "abc");
  vs_path_t path = make_path("/ide/a.bin");
  {
    ComPtr<com::IStream> s;
    ASSERT_EQ(FrvEfsOpenStream(&path, 0, nullptr, s.put()), S_OK);
    char buf[8];
    com::ULONG n = 0;
    ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
    EXPECT_EQ(std::string(buf, n), "abc");
  }
  EXPECT_EQ(telvo_->count("CloseSession"), telvo_->count("OpenSession2"));

  platform::ui::ScriptedHost host;
  platform::ui::HostScope scope(host);
  host.expect_message("No such file", platform::ui::IDOK);
  vs_path_t missing = make_path("/ide/none.bin");
  ComPtr<com::IStream> s;
  EXPECT_EQ(FrvEfsOpenStream(&missing, 0, nullptr, s.put()), com::E_FAIL);
  EXPECT_EQ(host.transcript().size(), 1u);
  EXPECT_EQ(telvo_->count("CloseSession"), telvo_->count("OpenSession2"));  // no session left open
}

// Records what a walk reports.
class Recorder final : public com::ComObject<Recorder, IFrvEfsWalkCallback> {
 public:
  HRESULT query(com::REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<IFrvEfsWalkCallback>(this)}, riid, ppv); }
  HRESULT OnItem(const vs_path_t* folder, const vs_fsiteminfo_t* item) override {
    std::string name(item->name, ::strnlen(item->name, sizeof item->name));
    seen.push_back(text(*folder) + "|" + name);
    return name == stop_at ? 1 : 0;
  }
  std::vector<std::string> seen;
  std::string stop_at;
};

TEST_F(EfsServerTest, WalkListsFoldersToTheirDepthAndStopsWhenAsked) {
  fs_.add_file("/ide/a.txt", "a");
  fs_.add_file("/ide/sub/b.txt", "bb");
  fs_.add_file("/ide/sub/deeper/c.txt", "ccc");
  fs_.add_folder("/ide/sub2");
  for (int i = 0; i < 6; ++i) fs_.add_file("/ide/sub2/f" + std::to_string(i), "");  // several next calls

  struct Case {
    int depth;
    std::vector<std::string> seen;
  } cases[] = {
      {1, {"/ide/|sub", "/ide/|sub2", "/ide/|a.txt"}},
      {2,
       {"/ide/|sub", "/ide/|sub2", "/ide/|a.txt", "/ide/sub|deeper", "/ide/sub|b.txt", "/ide/sub2|f0", "/ide/sub2|f1",
        "/ide/sub2|f2", "/ide/sub2|f3", "/ide/sub2|f4", "/ide/sub2|f5"}},
  };
  vs_path_t top = make_path("/ide");
  for (const Case& c : cases) {
    auto rec = make_fake<Recorder>();
    EXPECT_EQ(FrvEfsWalk(&top, c.depth, rec.get(), server()), S_OK);
    EXPECT_EQ(rec->seen, c.seen) << "depth " << c.depth;
  }
  auto all = make_fake<Recorder>();
  EXPECT_EQ(FrvEfsWalk(&top, true, all.get(), server()), S_OK);
  EXPECT_EQ(all->seen.size(), 12u);
  EXPECT_EQ(all->seen.back(), "/ide/sub2|f5");
  EXPECT_NE(std::find(all->seen.begin(), all->seen.end(), "/ide/sub/deeper|c.txt"), all->seen.end());

  // Stopping in the top folder ends the walk with S_FALSE; in a sub-folder only that listing.
  auto stop_top = make_fake<Recorder>();
  stop_top->stop_at = "sub2";
  EXPECT_EQ(FrvEfsWalk(&top, true, stop_top.get(), server()), S_FALSE);
  EXPECT_EQ(stop_top->seen, (std::vector<std::string>{"/ide/|sub", "/ide/|sub2"}));
  auto stop_sub = make_fake<Recorder>();
  stop_sub->stop_at = "f0";
  EXPECT_EQ(FrvEfsWalk(&top, 2, stop_sub.get(), server()), S_OK);
  EXPECT_EQ(stop_sub->seen.back(), "/ide/sub2|f0");
  EXPECT_EQ(fs_.open_searches(), 0u);

  fs_.fail_on("/ide/sub");
  auto failing = make_fake<Recorder>();
  EXPECT_THROW(FrvEfsWalk(&top, true, failing.get(), server()), com::ComError);
}

TEST_F(EfsServerTest, CollectorKeepsFilteredItemsAcrossCollections) {
  fs_.add_file("/ide/x", "1");
  fs_.add_file("/ide/a/x", "22");
  fs_.add_file("/ide/a/y", "333");
  fs_.add_file("/other/x", "4444");
  ComPtr<IFrvEfsCollector2> collector;
  ASSERT_EQ(FrvCreateEfsCollector(collector.put()), S_OK);
  vs_fsiteminfo_t filter{};
  std::strcpy(filter.name, "x");
  vs_path_t ide = make_path("/ide"), other = make_path("/other");
  ASSERT_EQ(collector->Collect(&ide, 1, &filter, 1, server(), nullptr), S_OK);
  ComPtr<IFrvEnumEfsItem> items;
  ASSERT_EQ(collector->EnumItems(items.put()), S_OK);
  ASSERT_EQ(collector->CollectToDepth(&other, 1, 1, &filter, 1, server(), nullptr), S_OK);

  FRVEFSITEM got[8];
  com::ULONG n = 0;
  EXPECT_EQ(items->Next(8, got, &n), S_FALSE);
  ASSERT_EQ(n, 3u);  // the enumerator sees the later collection too
  EXPECT_EQ(text(got[0].path) + got[0].item.name, "/ide/x");
  EXPECT_EQ(text(got[1].path) + "/" + got[1].item.name, "/ide/a/x");
  EXPECT_EQ(got[2].item.size, 4u);

  // Without the filter bit everything is kept.
  ComPtr<IFrvEfsCollector2> all;
  ASSERT_EQ(FrvCreateEfsCollector(all.put()), S_OK);
  ASSERT_EQ(all->CollectToDepth(&ide, 0, 1, nullptr, 0, server(), nullptr), S_OK);
  ComPtr<IFrvEnumEfsItem> all_items;
  ASSERT_EQ(all->EnumItems(all_items.put()), S_OK);
  EXPECT_EQ(all_items->Next(8, got, &n), S_FALSE);
  EXPECT_EQ(n, 2u);  // a and x
}

// A progress sink that cancels after a number of calls and records what it was told.
class Sink final : public com::ComObject<Sink, IFrvProgressNotify2> {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<IFrvProgressNotify2>(this), com::qi_entry<IFrvProgressNotify>(this)}, riid, ppv);
  }
  HRESULT OnProgress(uint32_t current, uint32_t maximum) override {
    progress.emplace_back(current, maximum);
    return cancel_after >= 0 && static_cast<int>(progress.size()) > cancel_after ? 1 : 0;
  }
  HRESULT OnStatusText(int kind, const com::WCHAR* t, int) override {
    status.push_back(std::to_string(kind) + " " + com::utf16_to_utf8(t));
    return S_OK;
  }
  std::vector<std::pair<uint32_t, uint32_t>> progress;
  std::vector<std::string> status;
  int cancel_after = -1;
};

TEST_F(EfsServerTest, DownloadReplacesTheLocalFileOnlyWhenComplete) {
  std::string dir = platform::make_temp_dir("efsdl");
  std::string local = dir + "/x.wav";
  std::string data(5000, 'w');
  fs_.add_file("/ide/x.wav", data);
  vs_path_t path = make_path("/ide/x.wav");

  auto sink = make_fake<Sink>();
  FILEDESCRIPTORA d{};
  d.dwFlags = FD_WRITESTIME;
  uint64_t ticks = (1600000000ULL + 11644473600ULL) * 10000000ULL;
  d.ftLastWriteTime = FILETIME{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
  ASSERT_EQ(FrvDownload(local.c_str(), &path, &d, 0, server(), sink.get(), 100, 9000), S_OK);
  EXPECT_EQ(read_file(local), data);
  struct stat st{};
  ASSERT_EQ(::stat(local.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1600000000);
  EXPECT_EQ(sink->status, (std::vector<std::string>{"2 /ide/x.wav"}));
  ASSERT_FALSE(sink->progress.empty());
  EXPECT_EQ(sink->progress.front(), std::make_pair(100u + 1024u, 9000u));  // 1536 asked, 1024 per call
  EXPECT_EQ(sink->progress.back(), std::make_pair(5100u, 9000u));

  // A cancelled or failing download leaves the earlier file and nothing else.
  std::ofstream(local, std::ios::binary) << "earlier";
  auto cancel = make_fake<Sink>();
  cancel->cancel_after = 1;
  EXPECT_EQ(FrvDownload(local.c_str(), &path, nullptr, 0, server(), cancel.get(), 0, 0), S_FALSE);
  EXPECT_EQ(read_file(local), "earlier");
  vs_path_t missing = make_path("/ide/none.wav");
  EXPECT_EQ(FrvDownload(local.c_str(), &missing, nullptr, 0, server(), nullptr, 0, 0), com::E_FAIL);
  EXPECT_EQ(read_file(local), "earlier");
  std::string fresh = dir + "/fresh.wav";
  EXPECT_EQ(FrvDownload(fresh.c_str(), &missing, nullptr, 0, server(), nullptr, 0, 0), com::E_FAIL);
  EXPECT_NE(::stat(fresh.c_str(), &st), 0);
  size_t entries = 0;
  for (const char* name : {"x.wav"}) entries += ::stat((dir + "/" + name).c_str(), &st) == 0;
  EXPECT_EQ(entries, 1u);

  // A disk that fails while the file is flushed or renamed leaves the earlier file too.
  for (auto fault : {platform::testing::AtomicWriteFault::Sync, platform::testing::AtomicWriteFault::Rename}) {
    platform::testing::set_atomic_write_fault(fault);
    EXPECT_EQ(FrvDownload(local.c_str(), &path, nullptr, 0, server(), nullptr, 0, 0), com::E_FAIL);
    platform::testing::set_atomic_write_fault(platform::testing::AtomicWriteFault::None);
    EXPECT_EQ(read_file(local), "earlier");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  EXPECT_EQ(fs_.open_files(), 0u);
  platform::remove_tree(dir);
}

}  // namespace
