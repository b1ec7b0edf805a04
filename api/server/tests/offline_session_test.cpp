#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "book_calls.h"
#include "netdb/netdb.h"
#include "offline_fixture.h"
#include "testing/bounded_wait.h"

namespace telvo_test {
namespace {

using OfflineSession = OfflineTest;

TEST_F(OfflineSession, NestedOpensOpenTheDatabaseOnceAndTheLastCloseWritesTheDescription) {
  auto o = offline();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(o->OpenSession2(nullptr), S_OK);
  EXPECT_EQ(g_backend.opens, 1);
  EXPECT_EQ(g_backend.opened_path, fs::canonical(default_dir()).string() + "/");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(o->CloseSession(), S_OK);
  EXPECT_EQ(g_backend.closes, 1);
  EXPECT_EQ(g_sessions, (std::vector<std::string>{"open 1", "open 2", "open 3", "close 3", "close 2", "close 1"}));
  EXPECT_EQ(offline_session_lock().depth(), 0u);
  // A new description with type 1 and empty fields; an existing one is left alone.
  const std::string ini = read_text(default_dir() + "/backup.ini");
  EXPECT_NE(ini.find("\ntype=1\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\nlabel=\n"), std::string::npos) << ini;
  write_text(default_dir() + "/backup.ini", "[neutral]\ndate=5\n");
  ASSERT_EQ(o->OpenSession2(nullptr), S_OK);
  ASSERT_EQ(o->CloseSession(), S_OK);
  EXPECT_EQ(read_text(default_dir() + "/backup.ini"), "[neutral]\ndate=5\n");
}

TEST_F(OfflineSession, TwoObjectsOnOneThreadShareTheDatabase) {
  auto a = offline(), b = offline();
  ASSERT_EQ(a->OpenSession2(nullptr), S_OK);
  ASSERT_EQ(b->OpenSession2(nullptr), S_OK);
  EXPECT_EQ(g_backend.opens, 1);
  ASSERT_EQ(a->CloseSession(), S_OK);
  EXPECT_EQ(g_backend.closes, 0);
  EXPECT_FALSE(fs::exists(default_dir() + "/backup.ini"));
  ASSERT_EQ(b->CloseSession(), S_OK);
  EXPECT_EQ(g_backend.closes, 1);
  EXPECT_TRUE(fs::exists(default_dir() + "/backup.ini"));
  EXPECT_EQ(a->CloseSession(), E_FAIL);  // no session left
  EXPECT_EQ(offline_session_lock().depth(), 0u);
}

TEST_F(OfflineSession, AnotherThreadGivesUpAfterTheWaitLimitAndMayNotClose) {
  std::vector<std::chrono::milliseconds> slept;
  offline_session_lock().set_timing(std::chrono::milliseconds(50), std::chrono::milliseconds(1000),
                                    [&](std::chrono::milliseconds d) { slept.push_back(d); });
  auto mine = offline();
  ASSERT_EQ(mine->OpenSession2(nullptr), S_OK);
  g_sessions.clear();
  HRESULT open_hr = S_OK, close_hr = S_OK;
  testing_wait::run_within("another thread's open, which should give up after the wait limit,", [&] {
    auto theirs = offline();
    open_hr = theirs->OpenSession2(nullptr);
    close_hr = mine->CloseSession();
  });
  EXPECT_EQ(open_hr, E_FAIL);
  EXPECT_EQ(close_hr, E_FAIL);
  // Attempts at 0, 50, ... 1050 ms: 21 waits between 22 attempts.
  EXPECT_EQ(slept.size(), 21u);
  EXPECT_TRUE(g_sessions.empty());
  EXPECT_EQ(g_backend.opens, 1);
  EXPECT_EQ(mine->CloseSession(), S_OK);
  EXPECT_EQ(g_backend.closes, 1);
}

TEST_F(OfflineSession, FinalReleaseClosesEverySessionAlsoOnAnotherThread) {
  auto o = offline();
  ASSERT_EQ(o->OpenSession2(nullptr), S_OK);
  ASSERT_EQ(o->OpenSession2(nullptr), S_OK);
  testing_wait::run_within("the final release on another thread", [&] { o.reset(); });
  EXPECT_EQ(g_sessions, (std::vector<std::string>{"open 1", "open 2", "close 2", "close 1"}));
  EXPECT_EQ(g_backend.closes, 1);
  EXPECT_EQ(offline_process_sessions(), 0u);
  // The lock is free again: another thread opens at once.
  HRESULT hr = E_FAIL;
  testing_wait::run_within("another thread's open of the freed lock", [&] {
    auto again = offline();
    hr = again->OpenSession2(nullptr);
    if (hr == S_OK) again->CloseSession();
  });
  EXPECT_EQ(hr, S_OK);
}

struct InitCall {
  int which = 0;  // 1 init, 3 init3
  uint32_t country = 0, language = 0, system_type = 99;
  std::string base_number;
};
InitCall g_init;

TEST_F(OfflineSession, TheSessionRecordChoosesTheStartUp) {
  OfflineBackend& b = offline_backend();
  b.offline_init = [] {
    g_init.which = 1;
    return 1;
  };
  b.offline_init3 = [](uint32_t c, uint32_t l, const char* n, uint32_t s) {
    g_init = InitCall{3, c, l, s, n};
    return 1;
  };
  auto o = offline();
  TELVOSESSION s{};
  s.uCountry = 49;
  s.uLanguage = 2;
  std::memcpy(s.szBaseNum, "12345", 5);  // full field, no terminator
  s.szHostName[0] = 'x';
  ASSERT_EQ(o->OpenSession(&s), S_OK);
  EXPECT_EQ(g_init.which, 3);
  EXPECT_EQ(g_init.country, 49u);
  EXPECT_EQ(g_init.language, 2u);
  EXPECT_EQ(g_init.base_number, "12345");
  EXPECT_EQ(g_init.system_type, 0u);
  ASSERT_EQ(o->CloseSession(), S_OK);

  g_init = {};
  ASSERT_EQ(o->OpenSession2(nullptr), S_OK);
  EXPECT_EQ(g_init.which, 1);
  ASSERT_EQ(o->CloseSession(), S_OK);
}

// The newer session record opens the same way; its ports mean nothing to the local database.
TEST_F(OfflineSession, TheThirdSessionRecordOpensLikeTheSecond) {
  OfflineBackend& b = offline_backend();
  b.offline_init3 = [](uint32_t c, uint32_t l, const char* n, uint32_t s) {
    g_init = InitCall{3, c, l, s, n};
    return 1;
  };
  auto o = offline();
  TELVOSESSION3 s{};
  s.szHostName[0] = 'x';
  s.uCountry = 33;
  s.uLanguage = 3;
  std::memcpy(s.szBaseNum, "7", 1);
  s.uSystemType = 2;
  s.uPortmapperPort = 1111;
  s.uProgramPort = 4242;
  ASSERT_EQ(static_cast<ITelvo15*>(o.get())->OpenSession3(&s), S_OK);
  EXPECT_EQ(g_init.which, 3);
  EXPECT_EQ(g_init.country, 33u);
  EXPECT_EQ(g_init.system_type, 2u);
  EXPECT_EQ(g_init.base_number, "7");
  ASSERT_EQ(o->CloseSession(), S_OK);
}

TEST_F(OfflineSession, AFailedFirstOpenUndoesEverything) {
  struct Case {
    const char* what;
    uint32_t open_status;  // 0: the open goes through
    const char* error;     // the end of the error object's text
    int closes;
    HRESULT hr = E_FAIL;
  };
  // 21: another live process holds the database folder; said in words with what to do.
  for (const Case& c : {Case{"open", 13, "RECSTORE (dbv__win32_recstore_open) returned error code 13.", 0},
                        Case{"held", 21, " is open in another program. Close that program, or open the system online.", 0,
                             platform::com::make_hresult(0x80070020)},
                        Case{"init", 0, "KFGR (kfgr__offline_init[2]) returned error status.", 1}}) {
    SCOPED_TRACE(c.what);
    const OfflineBackend counted = offline_backend();
    g_backend = BackendLog{};
    OfflineBackend& b = offline_backend();
    static uint32_t status;
    status = c.open_status;
    if (c.open_status) b.open = [](const char*) { return status; };
    b.offline_init = [] { return 0; };
    auto o = offline();
    EXPECT_EQ(o->OpenSession2(nullptr), c.hr);
    const std::string error = take_error().description;
    EXPECT_TRUE(error.size() >= std::strlen(c.error) && error.compare(error.size() - std::strlen(c.error), std::string::npos, c.error) == 0)
        << error;
    EXPECT_EQ(g_backend.closes, c.closes);
    EXPECT_EQ(static_cast<CTelvoOffline*>(o.get())->session_count(), 0u);
    EXPECT_EQ(offline_process_sessions(), 0u);
    EXPECT_EQ(offline_session_lock().depth(), 0u);
    // The routines' buffers were given back: none to hand out.
    EXPECT_EQ(kfgr_g1__get_fsptr(2), nullptr);
    EXPECT_EQ(o->CloseSession(), E_FAIL);
    offline_backend() = counted;
  }
}

TEST_F(OfflineSession, ADefaultPathTooLongForTheEngineIsAnErrorNotAnotherDirectory) {
  // The three elements add 28 characters to the application-data folder.
  const std::string suffix = "/Halbrick/Tessavo/Database10";
  for (size_t total : {149u, 150u}) {
    SCOPED_TRACE(total);
    std::string data = base_ + "/";
    data += std::string(total - suffix.size() - data.size(), 'd');
    set_data_home(data);
    g_backend = BackendLog{};
    auto o = offline();
    HRESULT hr = o->OpenSession2(nullptr);
    if (total == 149) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(g_backend.opened_path, fs::canonical(data + suffix).string() + "/");
      EXPECT_EQ(o->CloseSession(), S_OK);
    } else {
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(take_error().description, "RECSTORE (dbv__win32_recstore_open) returned error code 17.");
      EXPECT_EQ(g_backend.opens, 0);
      EXPECT_FALSE(fs::exists(data + suffix));
    }
  }
}

TEST_F(OfflineSession, ADirectoryThatCannotBeMadeFailsTheOpen) {
  write_text(base_ + "/file", "x");
  auto o = offline(base_ + "/file/db");
  EXPECT_EQ(o->OpenSession2(nullptr), E_FAIL);
  EXPECT_EQ(g_backend.opens, 0);
  EXPECT_EQ(offline_session_lock().depth(), 0u);
}

// A database folder that is not there yet is made at the first opening and the journal says so
// once, naming it: an opening of the folder once it is there adds no entry.
TEST_F(OfflineSession, ANewDatabaseFolderIsToldInTheJournalOnce) {
  const std::string dir = base_ + "/new/db";
  auto made = [&] {
    std::vector<el::Event> told;
    for (const el::Event& e : events())
      if (e.id == frvjournal::EVTID_NEW_FOLDER) told.push_back(e);
    return told;
  };
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    auto o = offline(dir);
    ASSERT_EQ(o->OpenSession2(nullptr), S_OK);
    ASSERT_EQ(o->CloseSession(), S_OK);
    EXPECT_TRUE(fs::is_directory(dir));
    const std::vector<el::Event> told = made();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].severity, el::Severity::Information);
    EXPECT_EQ(told[0].texts, std::vector<std::string>{dir});
  }
}

TEST_F(OfflineSession, AFolderOfAnotherUserOnTheWayIsRefusedAndNothingIsMade) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  struct Case {
    const char* name;
    std::string theirs;         // the folder given to uid 65534
    std::string given;          // the database folder asked for ("" for the default one)
    std::string first_missing;  // what must not be made
  };
  const std::string data = base_ + "/data";
  const Case cases[] = {
      {"a named folder below theirs", base_ + "/theirs", base_ + "/theirs/a/db", base_ + "/theirs/a"},
      {"the default folder in their Tessavo", data + "/Halbrick/Tessavo", "", default_dir()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(c.theirs);
    ::chmod(c.theirs.c_str(), 0777);  // writable by all: only the owner check keeps the user out
    ASSERT_EQ(::chown(c.theirs.c_str(), 65534, 65534), 0);
    g_backend = BackendLog{};
    auto o = offline(c.given);
    EXPECT_EQ(o->OpenSession2(nullptr), E_FAIL);
    const ErrorObject error = take_error();
    EXPECT_EQ(error.description.rfind(c.theirs + " belongs to another user (uid 65534)", 0), 0u)
        << error.description;
    EXPECT_FALSE(fs::exists(fs::symlink_status(c.first_missing)));
    EXPECT_EQ(g_backend.opens, 0);
    EXPECT_EQ(offline_session_lock().depth(), 0u);
  }
}

}  // namespace
}  // namespace telvo_test

namespace telvo_test {
namespace {

// A write group: its calls' writes in one durable commit at its end, a refused call undone alone,
// and what a session ended inside a group had answered as done kept.
TEST_F(OfflineTest, AWriteGroupKeepsItsCallsByOneCommitAndARefusedCallAlone) {
  auto session = offline();
  ComPtr<ITelvoWriteGroup> group = session.as<ITelvoWriteGroup>();
  ASSERT_TRUE(group);
  EXPECT_EQ(group->BeginWriteGroup(), E_FAIL) << "no session";
  EXPECT_EQ(group->EndWriteGroup(), S_FALSE);
  ASSERT_EQ(session->OpenSession2(nullptr), S_OK);
  const auto add = [&](const char* name, const char* number) { return add_book_entry(session.get(), name, number); };
  const auto held = [&](const char* name) { return book_holds(session.get(), name); };
  ASSERT_EQ(group->BeginWriteGroup(), S_OK);
  EXPECT_EQ(group->BeginWriteGroup(), E_UNEXPECTED);
  const uint64_t commits = netdb::commits_made();
  EXPECT_EQ(add("Anna", "07001"), S_OK);
  EXPECT_TRUE(FAILED(add("Anne", "07001"))) << "a second entry of the same number";
  EXPECT_EQ(add("Bert", "07002"), S_OK);
  EXPECT_EQ(netdb::commits_made(), commits) << "nothing durable inside the group";
  EXPECT_EQ(group->EndWriteGroup(), S_OK);
  EXPECT_EQ(netdb::commits_made(), commits + 1);
  EXPECT_TRUE(held("Anna"));
  EXPECT_FALSE(held("Anne"));
  EXPECT_TRUE(held("Bert"));

  ASSERT_EQ(group->BeginWriteGroup(), S_OK);
  EXPECT_EQ(add("Carl", "07003"), S_OK);
  EXPECT_EQ(session->CloseSession(), S_OK);
  ASSERT_EQ(session->OpenSession2(nullptr), S_OK);
  EXPECT_TRUE(held("Carl")) << "kept by the session's end";
  EXPECT_EQ(group->EndWriteGroup(), S_FALSE);
  EXPECT_EQ(session->CloseSession(), S_OK);
}

}  // namespace
}  // namespace telvo_test
