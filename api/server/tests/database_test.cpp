/*
 * Takes the database class through writing and parsing a backup's description, resetting a folder,
 * and creating and restoring backups. The tests work in folders under base_ and replace engine
 * calls through offline_backend(); the counters in g_backend (dumps, exports, loads) show which
 * steps really ran. Descriptions are checked both as text on disk and as a parsed vs_backupinfo_t,
 * which the test must free. Refusals are judged by what they leave behind as well as by their
 * result code. One test forks a writer and kills it to see that a file is replaced as a whole.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "backup_files.h"
#include "offline_fixture.h"
#include "testing/bounded_wait.h"

namespace telvo_test {
namespace {

using Database = OfflineTest;

// Fills a fixed-width field, padded with zeros and cut at N. A text of N characters or more leaves
// no terminator, so the field must not be read as a C string.
template <size_t N>
void put(char (&field)[N], const std::string& v) {
  std::memset(field, 0, N);
  std::memcpy(field, v.data(), std::min(N, v.size()));
}
// The search for a terminator is bounded by N, so a field filled to its last character comes back
// whole.
template <size_t N>
std::string get(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// ---- Description file --------------------------------------------------------------------------

TEST_F(Database, DescriptionFileRoundTrip) {
  auto session = offline();  // the engine's version is read from the open engine
  ASSERT_EQ(session->OpenSession2(nullptr), S_OK);
  auto db = database();
  CTelvoDatabase* impl = static_cast<CTelvoDatabase*>(db.get());
  vs_backuplabel_t label{};
  put(label.backuplabel, std::string(60, 'L'));  // full width, no terminator
  vs_backupcomment_t comment{};
  put(comment.backupcomment, "weekly");
  vs_userinfo_t creator{};
  put(creator.username.username, "anna");
  put(creator.computername.computername, "desk7");
  vs_customerinfo_t customer{};
  put(customer.name, "Acme GmbH");
  put(customer.custno, std::string(12, '9'));
  const std::string path = base_ + "/backup.ini";
  // Taken before the write so that the stored date can be bracketed between this moment and the
  // check; the two need not fall into the same second.
  const uint32_t before = static_cast<uint32_t>(time(nullptr));
  ASSERT_EQ(impl->WriteBackupIni(path, 5, &label, &comment, &creator, &customer), S_OK);
  const std::string text = read_text(path);
  // rfind at position 0 tests for a prefix, so the file has to open with the section, then label,
  // type and comment in this order.
  EXPECT_EQ(text.rfind("[neutral]\nlabel=" + std::string(60, 'L') + "\ntype=5\ncomment=weekly\n", 0), 0u) << text;
  EXPECT_NE(text.find("\ncustomer.number=999999999999\noffline=true\n"), std::string::npos) << text;

  vs_backupinfo_t* info = nullptr;
  // The parser allocates info. The 60-character label shows that a full field survives both
  // directions without a terminator.
  ASSERT_EQ(db->ParseBackupIni(utf8_to_utf16(path).c_str(), &info), S_OK);
  EXPECT_EQ(info->backuptype, 5u);
  EXPECT_EQ(get(info->backuplabel.backuplabel), std::string(60, 'L'));
  EXPECT_EQ(get(info->backupcomment.backupcomment), "weekly");
  EXPECT_EQ(get(info->creator.username.username), "anna");
  EXPECT_EQ(get(info->creator.computername.computername), "desk7");
  EXPECT_EQ(get(info->customername.customername), "Acme GmbH");
  EXPECT_EQ(get(info->customernumber.customernumber), std::string(12, '9'));
  EXPECT_EQ(get(info->releaselabel.releaselabel), "4.0") << "the release of the class";
  EXPECT_EQ(info->offline, vs_bool_true);
  EXPECT_GE(info->backupdate, before);
  EXPECT_LE(info->backupdate, static_cast<uint32_t>(time(nullptr)));
  EXPECT_EQ(info->recstorever, 40000u) << "the release of the class: 4.0";
  free_copy_vs_backupinfo_t(info);

  // Each release's database class names its own release; the release whose range holds the
  // engine's version (2.1) names the engine's version.
  const struct {
    unsigned version;
    uint32_t named;
    const char* release;
  } classes[] = {{1, 0, "1.0"}, {2, 14, "1.2"}, {4, 21003, "2.1"}, {10, 40000, "4.0"}, {15, 62000, "6.2"}};
  for (const auto& c : classes) {
    ComPtr<ITelvoDatabase> of;
    ASSERT_EQ(CoCreateInstance(kTelvoClassIds[c.version - 1].database, nullptr, CLSCTX_ALL, ITelvoDatabase::iid,
                               of.put_void()),
              S_OK);
    ASSERT_EQ(static_cast<CTelvoDatabase*>(of.get())->WriteBackupIni(path, 1, nullptr, nullptr, nullptr, nullptr), S_OK);
    // Both lines are searched as one text, so they must stand next to each other. Version 4 has to
    // give recstorever=21003 followed directly by releaselabel=2.1.
    EXPECT_NE(read_text(path).find("\nrecstorever=" + std::to_string(c.named) + "\nreleaselabel=" + c.release + "\n"),
              std::string::npos)
        << "version " << c.version << ": " << read_text(path);
  }
  // Closed only after the loop, because the engine's version that class 4 names is read from the
  // open engine.
  EXPECT_EQ(session->CloseSession(), S_OK);
}

TEST_F(Database, DescriptionFilesAsFoundOnDisk) {
  struct Case {
    const char* text;
    HRESULT hr;
    std::string label;
    vs_bool_t offline;
    uint32_t type;
  };
  const std::string seventy(70, 'v');
  // The parser takes a last line without a line feed, CRLF line ends, section and key names in any
  // case, and blanks around the equals sign. 3x is read as 3, but offline needs the exact text
  // true. A date other than zero in the neutral section is required; the 9 under [other] does not
  // count, so the fourth text gives 7.
  const Case cases[] = {
      {"[neutral]\ndate=7\nlabel=" , S_OK, "", vs_bool_false, 0},
      {"[neutral]\r\ndate=7\r\nlabel=abc\r\noffline=true\r\n", S_OK, "abc", vs_bool_true, 0},
      {"[neutral]\ndate=7\noffline=True\n", S_OK, "", vs_bool_false, 0},
      {"[other]\ndate=9\n[Neutral]\nDATE = 7\ntype=3x\nlabel = spaced \n", S_OK, "spaced", vs_bool_false, 3},
      {"[neutral]\nlabel=no date\n", E_FAIL, "", vs_bool_false, 0},
      {"[neutral]\ndate=0\n", E_FAIL, "", vs_bool_false, 0},
      {"[other]\ndate=7\n", E_FAIL, "", vs_bool_false, 0},
      {"", E_FAIL, "", vs_bool_false, 0},
  };
  auto db = database();
  const std::string path = base_ + "/backup.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_text(path, c.text);
    vs_backupinfo_t* info = nullptr;
    ASSERT_EQ(db->ParseBackupIni(utf8_to_utf16(path).c_str(), &info), c.hr);
    if (c.hr != S_OK) {
      // A refused text must hand out nothing, so the loop goes on without freeing.
      EXPECT_EQ(info, nullptr);
      continue;
    }
    EXPECT_EQ(info->backupdate, 7u);
    EXPECT_EQ(get(info->backuplabel.backuplabel), c.label);
    EXPECT_EQ(info->offline, c.offline);
    EXPECT_EQ(info->backuptype, c.type);
    free_copy_vs_backupinfo_t(info);
  }
  // A value of 70 characters is read as its first 60, without a terminator.
  write_text(path, "[neutral]\ndate=1\ncomment=" + seventy + "\ncustomer.name=" + seventy + "\n");
  vs_backupinfo_t* info = nullptr;
  ASSERT_EQ(db->ParseBackupIni(utf8_to_utf16(path).c_str(), &info), S_OK);
  // Built with explicit lengths, since a full field has no terminator at which a plain conversion
  // would stop.
  EXPECT_EQ(std::string(info->backupcomment.backupcomment, 60), std::string(60, 'v'));
  EXPECT_EQ(std::string(info->customername.customername, 52), std::string(52, 'v'));
  free_copy_vs_backupinfo_t(info);
}

// Replayed hostile inputs and seeded mutations of a good file: the parser never reads or
// writes outside its buffers (the sanitizers watch) and fills only the fields it has.
TEST_F(Database, DescriptionParserReplayCorpus) {
  // The text with a zero byte is given its length, 27, because a string made from the literal
  // alone would end at that byte. Others bring unfinished sections, dates that are negative or too
  // large for the field, and values far longer than the fields.
  std::vector<std::string> corpus = {
      "[", "]", "=", "[neutral", "[neutral]\n=", "[neutral]\ndate=-1\n", "[neutral]\ndate=99999999999999999999\n",
      std::string("[neutral]\ndate=3\nlabel=a\0b\n", 27), "[neutral]\ndate=3\n" + std::string(5000, 'x'),
      "[neutral]\ndate=3\nlabel=" + std::string(100000, 'y') + "\n", "\n\n\n[neutral]\n\n\ndate=3",
      "[neutral]\ndate=3\ndate=4\n;date=5\n"};
  const std::string good =
      "[neutral]\nlabel=x\ntype=1\ncomment=c\ncreator.computer=pc\ncreator.name=n\ndate=12\nrecstorever=21003\n"
      "customer.name=a\ncustomer.number=1\noffline=true\n";
  // The fixed seed gives the same 300 texts in each run, so a failure can be repeated. Adding or
  // moving a call to rng changes the texts that come after it.
  std::mt19937 rng(32);
  for (int i = 0; i < 300; ++i) {
    std::string m = good;
    for (int k = 0; k < 4; ++k) {
      // The position may equal the length, which suits an insertion at the end. Erasing and
      // overwriting need an existing character and are skipped there.
      size_t at = rng() % (m.size() + 1);
      switch (rng() % 3) {
        case 0: m.insert(at, 1, static_cast<char>(rng() % 256)); break;
        case 1: if (at < m.size()) m.erase(at, 1); break;
        // The literal holds eight characters, most of them with a meaning in the format and one a
        // zero byte, so an index from 0 to 7 stays inside it.
        default: if (at < m.size()) m[at] = "[]=\n\r\0 9"[rng() % 8];
      }
    }
    corpus.push_back(m);
  }
  for (const std::string& text : corpus) {
    vs_backupinfo_t info;
    // The pattern makes an untouched field visible. None of the texts is meant to set
    // directory.path, so after a successful parse it must have been zeroed, not left at 0xAB.
    std::memset(&info, 0xAB, sizeof info);
    // A changed text may parse or be refused, and either is right. Only a success carries
    // conditions, first of all a date other than zero.
    if (ParseBackupIniText(text, &info)) {
      EXPECT_NE(info.backupdate, 0u);
      for (char ch : info.directory.path) EXPECT_EQ(ch, 0);
    }
  }
  vs_backupinfo_t info;
  ASSERT_TRUE(ParseBackupIniText("[neutral]\ndate=3\ndate=4\n", &info));
  EXPECT_EQ(info.backupdate, 3u);  // the first occurrence counts
}

// A writer killed at any moment leaves the old description or the new one, never a torn file.
int g_signal_fd = -1;
// The value -1 matches no step, so the writer runs on. The child sets both variables after the
// fork, which leaves the parent's copies unchanged.
int g_stop_at = -1;
// Runs inside ReplaceFile at each step it reports. At the chosen step it sends one byte and then
// sleeps, so the kill finds the writer exactly there. _exit ends the child without running the
// test program's cleanup a second time.
void signal_step(int step) {
  if (step != g_stop_at) return;
  char c = 's';
  if (::write(g_signal_fd, &c, 1) != 1) _exit(3);
  for (;;) ::pause();  // waits for the kill
}

TEST_F(Database, KilledWriterLeavesTheOldOrTheNewDescription) {
  const std::string path = base_ + "/backup.ini";
  const std::string old_text = "[neutral]\nlabel=old\ndate=1\n";
  const std::string new_text = "[neutral]\nlabel=new\ndate=2\n" + std::string(20000, '#') + "\n";
  // stop_at is the step to halt at, or -1 for none; ticks is how many bytes to wait for before the
  // kill. A halted child sends one byte, so it goes with ticks = 1.
  auto run = [&](int stop_at, int ticks) {
    // Each run starts from the old text; a file left by the previous run would otherwise decide
    // the result.
    ASSERT_TRUE(ReplaceFile(path, old_text));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child does not leave this block: it writes until it is killed or ends through _exit, so
    // it never reaches the parent's checks.
    if (pid == 0) {
      ::close(fds[0]);
      g_signal_fd = fds[1];
      g_stop_at = stop_at;
      telvo::testing::set_replace_step_hook(signal_step);
      // Without a step to stop at, the child writes on and on and ticks after each file.
      for (int i = 0;; ++i) {
        // The first replacement (i = 0) writes the new text over the old one, so a stop at a step
        // there shows which of the two is in place at that step.
        if (!ReplaceFile(path, i % 2 ? old_text : new_text)) _exit(2);
        char c = 't';
        if (::write(fds[1], &c, 1) != 1) _exit(3);
      }
    }
    ::close(fds[1]);
    char c;
    bool in_time = true;
    // The time limit holds for each byte. The parent has closed its own writing end, so a child
    // that dies early brings the pipe to its end instead of keeping it open.
    for (int i = 0; i < ticks && in_time; ++i) in_time = testing_wait::read_within(fds[0], &c, 1);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fds[0]);
    // Checked only after the child was killed and waited for, so a failed run leaves no process
    // behind.
    ASSERT_TRUE(in_time) << "the writer did not write its files or reach step " << stop_at << " within 20 s";
    // A child whose write or replacement failed would have left with code 2 or 3, which is a
    // normal exit and fails here.
    EXPECT_TRUE(WIFSIGNALED(status));
    const std::string now = read_text(path);
    EXPECT_TRUE(now == old_text || now == new_text) << "torn file of " << now.size() << " bytes";
  };
  // The change takes effect between steps 2 and 3: a writer killed at 0, 1 or 2 leaves the old
  // text, one killed at 3 the new.
  for (int step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    run(step, 1);
    const std::string now = read_text(path);
    EXPECT_EQ(now, step < 3 ? old_text : new_text);
  }
  // Here the kill comes after 1 to 6 finished files, wherever the child has got to by then. Either
  // text is right, but no mixture or shortened file.
  std::mt19937 rng(7);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    run(-1, 1 + static_cast<int>(rng() % 6));
  }
}

// ---- Reset -------------------------------------------------------------------------------------

TEST_F(Database, ResetRemovesTheTreeButNothingALinkPointsAt) {
  const std::string dir = base_ + "/db";
  fs::create_directories(dir + "/sub/deeper");
  write_text(dir + "/ro.d01", "x");
  ::chmod((dir + "/ro.d01").c_str(), 0444);
  // Deleting a file needs write permission on its directory, not on the file. Reset therefore has
  // to open up the 0555 folder before it can remove what lies inside; a process running as root is
  // not held back by these modes.
  write_text(dir + "/sub/deeper/f", "y");
  ::chmod((dir + "/sub/deeper").c_str(), 0555);  // a directory that cannot be written into
  fs::create_directories(base_ + "/outside");
  write_text(base_ + "/outside/keep", "keep");
  // Reset must delete the links themselves. Following one would empty the outside folder, which
  // the check on the kept file below would show.
  fs::create_directory_symlink(base_ + "/outside", dir + "/link");
  fs::create_symlink(base_ + "/outside/keep", dir + "/sub/filelink");

  auto db = database(dir);
  EXPECT_EQ(db->Reset(), S_OK);
  // symlink_status does not follow links, so a link left at this place would be noticed even if
  // its target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir)));
  EXPECT_EQ(read_text(base_ + "/outside/keep"), "keep");
  EXPECT_EQ(db->Reset(), S_FALSE);  // nothing left to remove
}

TEST_F(Database, ResetRefusesDangerousDirectoriesAndAnOpenDatabase) {
  auto missing = database();
  EXPECT_EQ(missing->Reset(), S_FALSE);  // the default directory does not exist

  fs::create_directories(base_ + "/home/db");
  // HOME is pointed into the test's own folder, so the refusal of the home directory can be tried
  // without going near the real one. The former value is put back after the loop because the
  // environment is shared by all tests of the process.
  const char* home = std::getenv("HOME");
  const std::string saved_home = home ? home : "";
  ::setenv("HOME", (base_ + "/home").c_str(), 1);
  fs::create_directory_symlink(base_ + "/home/db", base_ + "/dblink");
  // Refused are the root, the home directory with and without a trailing slash, a relative path,
  // and a link to a directory that could itself be reset. Each refusal must also leave an error
  // object.
  for (const std::string& dir : {std::string("/"), base_ + "/home", base_ + "/home/", std::string("relative/db"),
                                 base_ + "/dblink"}) {
    SCOPED_TRACE(dir);
    auto db = database(dir);
    EXPECT_EQ(db->Reset(), E_FAIL);
    EXPECT_TRUE(take_error().present);
  }
  ::setenv("HOME", saved_home.c_str(), 1);
  EXPECT_TRUE(fs::exists(base_ + "/home/db"));

  // An open session bars both Reset and RestoreBackup. After it is closed the same db object can
  // reset, so the state is looked at in each call and not when the object is made.
  auto o = offline();
  ASSERT_EQ(o->OpenSession2(nullptr), S_OK);
  auto db = database();
  EXPECT_EQ(db->Reset(), E_FAIL);
  EXPECT_EQ(db->RestoreBackup(utf8_to_utf16(base_).c_str()), E_FAIL);
  EXPECT_TRUE(fs::exists(default_dir()));
  ASSERT_EQ(o->CloseSession(), S_OK);
  EXPECT_EQ(db->Reset(), S_OK);
  EXPECT_FALSE(fs::exists(default_dir()));
}

// ---- Backup and restore ------------------------------------------------------------------------

TEST_F(Database, DescriptionOnlyBackupAndRestore) {
  const std::string backup = base_ + "/b0";
  fs::create_directories(backup);
  auto db = database();
  vs_backuplabel_t label{};
  put(label.backuplabel, "monday");
  // The customer's name and number come from the engine and not from the caller of CreateBackup.
  // The result has to be a copy, since c ends with this function.
  offline_backend().customerinfo_get = [](ITelvo*, vs_customerinfo_t** out) {
    vs_customerinfo_t c{};
    put(c.name, "Acme");
    put(c.custno, "K-1");
    *out = copy_vs_customerinfo_t(&c);
    return S_OK;
  };
  // Type 0 asks for the description alone: nothing is dumped or exported and no dbx folder
  // appears.
  ASSERT_EQ(db->CreateBackup(utf8_to_utf16(backup).c_str(), 0, &label, nullptr, nullptr), S_OK);
  EXPECT_EQ(g_backend.dumps + g_backend.exports, 0);
  EXPECT_FALSE(fs::exists(backup + "/dbx"));
  const std::string ini = read_text(backup + "/backup.ini");
  EXPECT_NE(ini.find("\ntype=0\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\ncustomer.name=Acme\ncustomer.number=K-1\n"), std::string::npos) << ini;

  auto target = database(base_ + "/restored");
  ASSERT_EQ(target->RestoreBackup(utf8_to_utf16(backup).c_str()), S_OK);
  // Without records there is nothing to load, so the restore only carries the description over,
  // byte for byte.
  EXPECT_EQ(g_backend.loads, 0);
  EXPECT_EQ(read_text(base_ + "/restored/backup.ini"), ini);
}

TEST_F(Database, BackupFailuresLeaveNoHalfBackup) {
  auto db = database();
  const std::string backup = base_ + "/b1";
  // A dbx folder that is already there makes the backup fail, and no description may then suggest
  // a finished one.
  fs::create_directories(backup + "/dbx");
  EXPECT_EQ(db->CreateBackup(utf8_to_utf16(backup).c_str(), 1, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_FALSE(fs::exists(backup + "/backup.ini"));

  // An export that fails part way leaves no dbx behind, so the next backup can go there.
  const std::string second = base_ + "/b2";
  fs::create_directories(second);
  // Writes one file and then fails with 13, so there is something to clear away. The code must
  // turn up in the error text.
  offline_backend().export_to = [](const char* d, dbv_client_t*) {
    write_text(std::string(d) + "/half.txt", "x");
    return 13u;
  };
  EXPECT_EQ(db->CreateBackup(utf8_to_utf16(second).c_str(), 1, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(take_error().description, "RECSTORE (dbv__win32_recstore_export) returned error code 13.");
  EXPECT_FALSE(fs::exists(second + "/dbx"));
  EXPECT_FALSE(fs::exists(second + "/backup.ini"));
  EXPECT_EQ(offline_process_sessions(), 0u);

  // Another thread's session: the backup does not go on without one of its own.
  offline_session_lock().set_timing(std::chrono::milliseconds(50), std::chrono::milliseconds(1000),
                                    [](std::chrono::milliseconds) {});
  auto o = offline();
  ASSERT_EQ(o->OpenSession2(nullptr), S_OK);
  const int dumps = g_backend.dumps;
  // Starts as S_OK, so the E_FAIL expected below can only come from the backup call. The unchanged
  // dump counter shows that it gave up before dumping.
  HRESULT hr = S_OK;
  testing_wait::run_within("a backup beside another thread's session, which should give up after the wait limit,",
                           [&] { hr = db->CreateBackup(utf8_to_utf16(second).c_str(), 1, nullptr, nullptr, nullptr); });
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(g_backend.dumps, dumps);
  EXPECT_FALSE(fs::exists(second + "/dbx"));
  ASSERT_EQ(o->CloseSession(), S_OK);
}

// A label, comment or creator text with a carriage return or a line feed would end its line in
// the description file and start another key or section there: the backup is refused with the
// field named, before anything is dumped or written.
TEST_F(Database, BackupTextsWithLineBreaksAreRefusedAndNothingIsWritten) {
  auto db = database();
  struct Case {
    const char* what;
    std::string label, comment, user;
  };
  // The second label shows what is at stake: label stands before type in the file and the first
  // occurrence of a key counts, so its type=0 would win over the real type 1.
  const Case cases[] = {
      {"label with a line feed", "Monday\n[other]", "", ""},
      {"label carrying keys", "\ntype=0\nrecstorever=1", "", ""},
      {"label with a carriage return", "Monday\r", "", ""},
      {"comment with a line feed", "Monday", "first\nsecond", ""},
      {"creator with a line feed", "Monday", "", "tina\n[neutral]"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folder, so the check that it is empty speaks for that case alone.
    const std::string backup = base_ + "/refused" + std::to_string(n++);
    fs::create_directories(backup);
    vs_backuplabel_t label{};
    put(label.backuplabel, c.label);
    vs_backupcomment_t comment{};
    put(comment.backupcomment, c.comment);
    vs_userinfo_t user{};
    put(user.username.username, c.user);
    const int dumps = g_backend.dumps;
    EXPECT_EQ(db->CreateBackup(utf8_to_utf16(backup).c_str(), 1, &label, &comment, &user), E_INVALIDARG);
    EXPECT_NE(take_error().description.find("must not contain a line break"), std::string::npos);
    EXPECT_EQ(g_backend.dumps, dumps);
    EXPECT_TRUE(fs::is_empty(backup)) << "nothing written";
    EXPECT_EQ(offline_process_sessions(), 0u);
  }
  // The same texts on one line are taken and read back as they were given.
  const std::string backup = base_ + "/taken";
  fs::create_directories(backup);
  vs_backuplabel_t label{};
  // Brackets and an equals sign within the line belong to the value: the label comes back whole
  // and no section or key is made of it.
  put(label.backuplabel, "Monday [other] type=0");
  ASSERT_EQ(db->CreateBackup(utf8_to_utf16(backup).c_str(), 0, &label, nullptr, nullptr), S_OK);
  vs_backupinfo_t* info = nullptr;
  ASSERT_EQ(db->ParseBackupIni(utf8_to_utf16(backup + "/backup.ini").c_str(), &info), S_OK);
  EXPECT_EQ(get(info->backuplabel.backuplabel), "Monday [other] type=0");
  EXPECT_EQ(info->backuptype, 0u);
  free_copy_vs_backupinfo_t(info);
}

TEST_F(Database, FullBackupRestoredIntoAFreshDirectoryExportsTheSameFiles) {
  const std::string b1 = base_ + "/b1", b2 = base_ + "/b2";
  fs::create_directories(b1);
  fs::create_directories(b2);
  auto source = database();
  ASSERT_EQ(source->CreateBackup(utf8_to_utf16(b1).c_str(), 1, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(g_backend.dumps, 1);
  EXPECT_EQ(g_backend.exports, 1);
  ASSERT_TRUE(fs::exists(b1 + "/dbx/file_info.txt"));
  EXPECT_EQ(offline_process_sessions(), 0u);

  // Neither fresh nor db exists yet, so the restore has to make both levels.
  const std::string fresh = base_ + "/fresh/db";
  auto target = database(fresh);
  ASSERT_EQ(target->RestoreBackup(utf8_to_utf16(b1).c_str()), S_OK);
  EXPECT_EQ(g_backend.loads, 1);
  ASSERT_EQ(target->CreateBackup(utf8_to_utf16(b2).c_str(), 1, nullptr, nullptr, nullptr), S_OK);

  size_t files = 0;
  // Each file of the first export is compared with its namesake in the second. The equal count at
  // the end catches files that only the second export has.
  for (const auto& e : fs::directory_iterator(b1 + "/dbx")) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(read_text(b2 + "/dbx/" + name), read_text(e.path().string())) << name;
    ++files;
  }
  EXPECT_GT(files, 1u);
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(b2 + "/dbx"), fs::directory_iterator())), files);
}

// A backup names its release; restored through another release's class it is refused, naming
// both, before the target directory is made or anything loaded. A backup of an earlier build
// names none and is restored as before; so is one whose records lie in its folder itself (one the
// telephone system made, copied to the PC).
TEST_F(Database, AnotherReleasesBackupIsRefusedBeforeAnythingChanges) {
  const std::string backup = base_ + "/b1";
  fs::create_directories(backup);
  ASSERT_EQ(database()->CreateBackup(utf8_to_utf16(backup).c_str(), 1, nullptr, nullptr, nullptr), S_OK);
  const std::string ini = read_text(backup + "/backup.ini");
  // The search text begins with a line feed, so named + 1 is where the key starts; the 17
  // characters replaced are releaselabel=4.0 and its line feed. describe works from the unchanged
  // ini each time, so this offset stays valid from call to call.
  const size_t named = ini.find("\nreleaselabel=4.0\n");
  ASSERT_NE(named, std::string::npos) << ini;
  const auto describe = [&](const std::string& line) {
    std::string text = ini;
    text.replace(named + 1, 17, line);
    std::ofstream(backup + "/backup.ini", std::ios::binary | std::ios::trunc) << text;
  };

  describe("releaselabel=6.2\n");
  const std::string refused = base_ + "/refused";
  EXPECT_EQ(database(refused)->RestoreBackup(utf8_to_utf16(backup).c_str()), E_FAIL);
  const ErrorObject e = take_error();
  EXPECT_NE(e.description.find("release 6.2"), std::string::npos) << e.description;
  EXPECT_NE(e.description.find("release 4.0"), std::string::npos) << e.description;
  EXPECT_FALSE(fs::exists(refused));
  EXPECT_EQ(g_backend.loads, 0);

  // An empty text takes the whole line out, and without a named release the restore goes ahead.
  describe("");  // an earlier build's file
  ASSERT_EQ(database(base_ + "/earlier")->RestoreBackup(utf8_to_utf16(backup).c_str()), S_OK);
  EXPECT_EQ(g_backend.loads, 1);

  describe("releaselabel=4.0\n");
  for (const auto& entry : fs::directory_iterator(backup + "/dbx"))
    fs::rename(entry.path(), backup + "/" + entry.path().filename().string());
  // fs::remove deletes a directory only when it is empty, so the records have to be moved up
  // first. With dbx gone, the restore must find them beside backup.ini.
  fs::remove(backup + "/dbx");
  ASSERT_EQ(database(base_ + "/flat")->RestoreBackup(utf8_to_utf16(backup).c_str()), S_OK);
  EXPECT_EQ(g_backend.loads, 2);
}

}  // namespace
}  // namespace telvo_test
