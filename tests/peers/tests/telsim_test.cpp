// The simulator as a client meets it, through the service's own client stubs: its file system
// (the release list, open files, paths), its port mapper on a port given, and its registration
// with the machine's port mapper.
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/pmap_clnt.h>
#include <rpc/pmap_prot.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/applications.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr.h"
#include "peers/rpc_peer.h"
#include "peers/telsim_process.h"
#include "platform/paths.h"
#include "platform/registry/test_support.h"
#include "platform/testing/run_captured.h"
#include "telvo_prog.h"
#include "telvorpc/connection.h"
#include "telvorpc/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace rt = telvorpc::testing;
using platform::com::S_OK;

// A free port on 127.0.0.1 (taken and given back).
uint16_t free_port() {
  peers::RpcPeer probe([](const peers::CallInfo&) { return peers::Reply{}; });
  if (!probe.start()) return 0;
  const uint16_t port = probe.tcp_port();
  probe.stop();
  return port;
}

class TelsimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::registry::testing::use_memory_store();
    rt::reset_rpc_state();
    rt::set_sleeper([](std::chrono::milliseconds) {});
    dir_ = platform::make_temp_dir("telsim-test");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    sim_.stop();
    rt::reset_rpc_state();
    if (!dir_.empty()) platform::remove_tree(dir_);
  }
  // Starts the simulator on its database in routines mode, and connects to it.
  void start(std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--mode", "routines", "--db", dir_ + "/db"};
    args.insert(args.end(), more.begin(), more.end());
    ASSERT_TRUE(sim_.start(TELSIM_PROGRAM, args)) << sim_.error();
    rt::set_portmapper_ports(sim_.pmap_udp(), sim_.pmap_udp());
    ASSERT_EQ(conn_.Connect("127.0.0.1", 0, 10), S_OK);
  }
  std::string files() const { return dir_ + "/db/files"; }
  template <class R>
  void free(xdrproc_t x, R* r) {
    if (r) clnt_freeres(conn_.handle(), x, reinterpret_cast<char*>(r));
  }

  std::string dir_;
  peers::TelsimProcess sim_;
  telvorpc::CRpcConnection conn_;
};

// Its command line as a script meets it: the usage on its output; an option it does not know (with
// or without a value), a bad value or a missing one refused in words with status 2 (the usage
// after them but for a bad value) before it serves or makes anything.
TEST(TelsimCommandLine, TheUsageAndEachRefusalEndItAtOnceAndMakeNothing) {
  const std::string dir = platform::make_temp_dir("telsim-args");
  const std::string db = dir + "/db";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* words;  // on the output for the usage, else on the error output
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "usage: telsim"},
      {{"--db", db, "-h"}, 0, "usage: telsim"},
      {{"--db", db, "--bogus", "1"}, 2, "telsim: unknown option --bogus\nusage: telsim"},
      {{"--db", db, "--bogus"}, 2, "telsim: unknown option --bogus\nusage: telsim"},
      {{"--db", db, "--clock", "sometimes"}, 2, "telsim: bad option --clock sometimes"},
      {{"--db", db, "--mode"}, 2, "telsim: --mode needs a value\nusage: telsim"},
      {{"--db", db, "stray"}, 2, "telsim: stray is no option\nusage: telsim"},
  };
  for (const Case& c : cases) {
    const std::string said = ::testing::PrintToString(c.args);
    const platform::testing::CapturedRun run =
        platform::testing::run_captured(TELSIM_PROGRAM, c.args, std::chrono::seconds(20));
    EXPECT_TRUE(run.in_time) << said << ": it went on running";
    EXPECT_EQ(run.status, c.status) << said << run.error;
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.words), std::string::npos)
        << said << ": did not say \"" << c.words << "\" but: " << run.out << run.err;
    EXPECT_FALSE(std::filesystem::exists(db)) << said;
  }
  platform::remove_tree(dir);
}

// Started with --watch-output on its output (as scripts/run simulator starts it into a pipe): once
// the pipe's reader is gone (`| head -1` has read its line), the simulator ends, by itself, soon.
TEST(TelsimCommandLine, ItEndsWhenTheReaderOfTheOutputItWatchesGoes) {
  const std::string dir = platform::make_temp_dir("telsim-watch");
  int in[2], out[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  platform::SpawnOptions spawn;
  spawn.stdin_fd = in[0];
  spawn.stdout_fd = out[1];
  std::string error;
  const int pid = platform::start_process(
      TELSIM_PROGRAM, {"--mode", "routines", "--db", dir + "/db", "--end-with-input", "no", "--watch-output", "1"}, "",
      spawn, &error);
  ASSERT_GT(pid, 0) << error;
  ::close(in[0]);
  ::close(out[1]);
  // It serves: its ports are told.
  std::string told;
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (told.find("routines ") == std::string::npos && std::chrono::steady_clock::now() < bound) {
    pollfd p{out[0], POLLIN, 0};
    char buffer[256];
    if (::poll(&p, 1, 1000) > 0) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      told.append(buffer, static_cast<size_t>(n));
    }
  }
  EXPECT_NE(told.find("routines "), std::string::npos) << told;
  // The reader goes; its input stays open, so only the watch can end it.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  ASSERT_GE(ended, 0);
  ::close(out[0]);
  pollfd p{ended, POLLIN, 0};
  const bool gone = ::poll(&p, 1, 20000) == 1;
  EXPECT_TRUE(gone) << "still running 20 s after its output's reader went";
  if (!gone) ::kill(pid, SIGKILL);
  platform::wait_process(pid);
  ::close(ended);
  ::close(in[1]);
  platform::remove_tree(dir);
}

// The release list is read afresh each time: a second read lists each release once, and the
// directory of a release with a name as long as the field stays terminated within it.
TEST_F(TelsimTest, ReleaseListReadTwiceListsEachReleaseOnce) {
  start();
  const std::string long_name(250, 'r');  // its directory is longer than the field
  for (const std::string& name : {std::string("V6.2.15"), std::string("V6.2.16"), long_name})
    ASSERT_TRUE(fs::create_directories(files() + "/ide/release/" + name));
  for (int read = 1; read <= 2; ++read) {
    SCOPED_TRACE(read);
    vs_releaseinfolist_res_t* r = vs_releaseinfolist_get_10(nullptr, conn_.handle());
    ASSERT_NE(r, nullptr) << clnt_sperror(conn_.handle(), "");
    ASSERT_EQ(r->ok, 1);
    const auto& list = r->vs_releaseinfolist_res_t_u.value;
    ASSERT_EQ(list.vs_releaseinfolist_t_len, 3u);
    int active = 0;
    for (u_int i = 0; i < list.vs_releaseinfolist_t_len; ++i) {
      const vs_releaseinfo_t& release = list.vs_releaseinfolist_t_val[i];
      active += release.active == vs_bool_true;
      EXPECT_LT(strnlen(release.directory.path, sizeof release.directory.path), sizeof release.directory.path);
      EXPECT_EQ(std::string(release.directory.path).rfind("/ide/release/", 0), 0u);
    }
    EXPECT_EQ(active, 1);
    // The long one: its label cut to its field, its directory to the path's field with the end
    // of the text in its last byte.
    const vs_releaseinfo_t& longest = list.vs_releaseinfolist_t_val[list.vs_releaseinfolist_t_len - 1];  // "r..."
    EXPECT_EQ(std::string(longest.releaselabel.releaselabel, strnlen(longest.releaselabel.releaselabel, 60)),
              long_name.substr(0, 60));
    EXPECT_EQ(std::string(longest.directory.path, strnlen(longest.directory.path, sizeof longest.directory.path)),
              ("/ide/release/" + long_name + "/").substr(0, sizeof longest.directory.path - 1));
    free(reinterpret_cast<xdrproc_t>(xdr_vs_releaseinfolist_res_t), r);
  }
}

// A cookie the simulator no longer knows (its file closed) is refused with the offline road's
// "invalid cookie" (27), for a write, a read and a close alike; nothing is written.
TEST_F(TelsimTest, StaleFileCookieIsRefusedAsInvalid) {
  start();
  char path[] = "/ide/var/note.txt";
  vs_file_open_args_t open{};
  open.path = path;
  open.mode = 2;
  vs_cookie_res_t* opened = vs_file_open_10(&open, conn_.handle());
  ASSERT_NE(opened, nullptr);
  ASSERT_EQ(opened->ok, 1);
  std::vector<char> cookie(opened->vs_cookie_res_t_u.value.cookie.cookie_val,
                           opened->vs_cookie_res_t_u.value.cookie.cookie_val +
                               opened->vs_cookie_res_t_u.value.cookie.cookie_len);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_cookie_res_t), opened);
  vs_cookie_t c{};
  c.cookie.cookie_len = static_cast<u_int>(cookie.size());
  c.cookie.cookie_val = cookie.data();
  vs_bool_res_t* closed = vs_file_close_10(&c, conn_.handle());
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(closed->ok, 1);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), closed);

  char bytes[] = "late";
  vs_file_write_args_t write{};
  write.cookie = c;
  write.bytelist.vs_bytelist_t_len = 4;
  write.bytelist.vs_bytelist_t_val = bytes;
  vs_cookie_res_t* written = vs_file_write_10(&write, conn_.handle());
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->ok, 0);
  EXPECT_EQ(written->vs_cookie_res_t_u.errorinfo.code, 27u);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_cookie_res_t), written);
  vs_file_read_args_t read{};
  read.cookie = c;
  read.anz = 4;
  vs_cookiebytelist_res_t* got = vs_file_read_10(&read, conn_.handle());
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->ok, 0);
  EXPECT_EQ(got->vs_cookiebytelist_res_t_u.errorinfo.code, 27u);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_cookiebytelist_res_t), got);
  closed = vs_file_close_10(&c, conn_.handle());
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(closed->ok, 0);
  EXPECT_EQ(closed->vs_bool_res_t_u.errorinfo.code, 27u);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), closed);
  EXPECT_EQ(fs::file_size(files() + "/ide/var/note.txt"), 0u);
}

// A path that climbs out of the system's files names nothing there: the file beside its folder
// is neither described nor opened.
TEST_F(TelsimTest, PathsNeverLeaveTheSystemsFiles) {
  start();
  const std::string outside = dir_ + "/db/secret.txt";
  {
    std::FILE* f = std::fopen(outside.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  for (const char* text : {"/ide/../../secret.txt", "../secret.txt", "ide/var/../../../secret.txt"}) {
    SCOPED_TRACE(text);
    std::string copy = text;
    vs_lpstr_t path = copy.data();
    vs_fsiteminfo_res_t* info = vs_fsiteminfo_get_10(&path, conn_.handle());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->ok, 0);
    EXPECT_EQ(info->vs_fsiteminfo_res_t_u.errorinfo.code, 28u);
    free(reinterpret_cast<xdrproc_t>(xdr_vs_fsiteminfo_res_t), info);
    vs_file_open_args_t open{};
    open.path = copy.data();
    open.mode = 1;
    vs_cookie_res_t* opened = vs_file_open_10(&open, conn_.handle());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->ok, 0);
    free(reinterpret_cast<xdrproc_t>(xdr_vs_cookie_res_t), opened);
  }
}

// A simulator started on the database folder `db` as a second program, run to its end: its exit
// status (as pclose gives it) and what it said.
struct SecondRun {
  int status = -1;
  std::string said;
};
SecondRun run_simulator_on(const std::string& db) {
  SecondRun out;
  // Bounded: one that never ends is killed after 30 s and fails in words.
  const std::string command =
      "timeout -k 5 30 " + std::string(TELSIM_PROGRAM) + " --mode routines --db " + db + " 2>&1 </dev/null";
  FILE* run = ::popen(command.c_str(), "r");
  if (!run) {
    ADD_FAILURE() << "could not start " << command;
    return out;
  }
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, run)) out.said += buffer;
  out.status = ::pclose(run);
  if (WIFEXITED(out.status) && WEXITSTATUS(out.status) == 124)
    ADD_FAILURE() << "the simulator on " << db << " did not end within 30 s: " << out.said;
  return out;
}

// The system's long work as a client follows it: asked again and again, its progress runs one
// step a time to its end and stays there.
std::vector<std::pair<unsigned, unsigned>> progress_until_done(CLIENT* client) {
  std::vector<std::pair<unsigned, unsigned>> seen;
  for (int poll = 0; poll < 10; ++poll) {
    vs_progressinfo_res_t* p = vs_backup_get_progressinfo_10(nullptr, client);
    if (!p || p->ok != 1) break;
    seen.emplace_back(p->vs_progressinfo_res_t_u.value.completed, p->vs_progressinfo_res_t_u.value.total);
    clnt_freeres(client, reinterpret_cast<xdrproc_t>(xdr_vs_progressinfo_res_t), reinterpret_cast<char*>(p));
    if (seen.back().first >= seen.back().second) break;
  }
  return seen;
}

// The answer of a status row: "ok true", "ok false" or "refused <code>".
std::string status_of(CLIENT* c, vs_bool_res_t* r) {
  if (!r) return "no answer";
  std::string text;
  if (r->ok != 1)
    text = "refused " + std::to_string(r->vs_bool_res_t_u.errorinfo.code);
  else
    text = r->vs_bool_res_t_u.value != vs_bool_false ? "ok true" : "ok false";
  clnt_freeres(c, reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), reinterpret_cast<char*>(r));
  return text;
}

class TelsimBackupTest : public TelsimTest {
 protected:
  void set_customer(const std::string& name) {
    vs_customerinfo_t c{};
    std::memcpy(c.name, name.data(), name.size());
    vs_bool_res_t* r = vs_customerinfo_set_10(&c, conn_.handle());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->ok, 1) << r->vs_bool_res_t_u.errorinfo.code;
    free(reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), r);
  }
  std::string customer() {
    vs_customerinfo_res_t* r = vs_customerinfo_get_10(nullptr, conn_.handle());
    if (!r || r->ok != 1) return "(unread)";
    const auto& name = r->vs_customerinfo_res_t_u.value.name;
    std::string text(name, strnlen(name, sizeof name));
    free(reinterpret_cast<xdrproc_t>(xdr_vs_customerinfo_res_t), r);
    return text;
  }
  void make_backup(const std::string& label) {
    vs_backup_create_args_t args{};
    args.backuptype = 1;
    std::memcpy(args.backuplabel.backuplabel, label.data(), label.size());
    vs_backupinfo_res_t* r = vs_backup_create_10(&args, conn_.handle());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->ok, 1) << r->vs_backupinfo_res_t_u.errorinfo.code;
    free(reinterpret_cast<xdrproc_t>(xdr_vs_backupinfo_res_t), r);
  }
  // The backups the system lists, by label.
  std::vector<std::string> backups() {
    std::vector<std::string> out;
    vs_backupinfolist_res_t* r = vs_backupinfolist_get_10(nullptr, conn_.handle());
    if (!r || r->ok != 1) return {"(unread)"};
    const auto& list = r->vs_backupinfolist_res_t_u.value;
    for (u_int i = 0; i < list.vs_backupinfolist_t_len; ++i)
      out.emplace_back(list.vs_backupinfolist_t_val[i].backuplabel.backuplabel,
                       strnlen(list.vs_backupinfolist_t_val[i].backuplabel.backuplabel, 60));
    free(reinterpret_cast<xdrproc_t>(xdr_vs_backupinfolist_res_t), r);
    return out;
  }
  // A logout with these options as the desktop sends it (the short message, or the extended one
  // of the login protocol 1), answered when the system has closed the connection, by which time it
  // has acted on them: whether it has.
  bool logout(uint32_t options, bool extended = false) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(sim_.login());
    std::vector<char> message(extended ? 56 : 12, 0);
    const std::vector<uint32_t> words = extended ? std::vector<uint32_t>{10, 0x1234, options, 1, 0x7F000001}
                                                 : std::vector<uint32_t>{5, 0x1234, options};
    for (size_t i = 0; i < words.size(); ++i) {
      const uint32_t net = htonl(words[i]);
      std::memcpy(message.data() + 4 * i, &net, 4);
    }
    if (extended) std::memcpy(message.data() + 24, "tech", 4);
    bool closed = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  ::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
    char byte;
    pollfd p{fd, POLLIN, 0};
    closed = closed && ::poll(&p, 1, 30000) == 1 && ::recv(fd, &byte, 1, 0) == 0;
    ::close(fd);
    return closed;
  }
  static constexpr uint32_t kRestart = 1, kSave = 2;
  // A system of `release` whose customer is "Vorher", with the backup "Montag" of it made to its
  // end: the backup's backup.ini as the system wrote it.
  std::string backup_on_release(const std::string& release) {
    start({"--login", "tech:S3cr3t!", "--release", release});
    set_customer("Vorher");
    make_backup("Montag");
    progress_until_done(conn_.handle());
    std::ifstream in(files() + "/ide/backup/Montag/backup.ini", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The activation's answer: 0 when it was taken, else the code of its refusal.
  unsigned restore(const std::string& label, unsigned type) {
    vs_backup_restore_args_t args{};
    std::memcpy(args.backuplabel.backuplabel, label.data(), std::min(label.size(), sizeof args.backuplabel));
    args.type = type;
    vs_bool_res_t* r = vs_backup_restore_10(&args, conn_.handle());
    if (!r) return ~0u;
    const unsigned code = r->ok == 1 ? 0 : r->vs_bool_res_t_u.errorinfo.code;
    free(reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), r);
    return code;
  }
};

// An activated backup's data are the system's from its next start, as the activation's page says:
// at once when a logout asks for a restart, or at the simulator's next run, even when the backup
// was deleted meanwhile; until then the system serves its data as they were, a save included.
// It is loaded once: changes made after it stay at the next restart.
TEST_F(TelsimBackupTest, AnActivatedBackupIsLoadedAtTheNextStartAndOnlyThen) {
  start({"--login", "tech:S3cr3t!"});
  set_customer("Vorher GmbH");
  make_backup("Montag");
  set_customer("Nachher AG");
  EXPECT_EQ(restore("Montag", 1), 0u);
  EXPECT_EQ(progress_until_done(conn_.handle()), (std::vector<std::pair<unsigned, unsigned>>{{1, 2}, {2, 2}}));
  EXPECT_EQ(customer(), "Nachher AG") << "loaded before the restart";
  ASSERT_TRUE(logout(0));
  ASSERT_TRUE(logout(kSave));
  EXPECT_EQ(customer(), "Nachher AG") << "a logout without the restart bit restarted the system";
  ASSERT_TRUE(logout(kRestart));
  EXPECT_EQ(customer(), "Vorher GmbH");
  set_customer("Danach KG");
  ASSERT_TRUE(logout(kRestart, true));
  EXPECT_EQ(customer(), "Danach KG") << "the activated data were loaded again";

  // Activated, the backup deleted, and the simulator ended: its next run starts on the backup.
  EXPECT_EQ(restore("Montag", 1), 0u);
  EXPECT_EQ(status_of(conn_.handle(), [&] {
              vs_backuplabel_t l{};
              std::memcpy(l.backuplabel, "Montag", 6);
              return vs_backup_remove_10(&l, conn_.handle());
            }()),
            "ok true");
  sim_.stop();
  ASSERT_EQ(conn_.Disconnect(), S_OK);
  start({"--login", "tech:S3cr3t!"});
  EXPECT_EQ(customer(), "Vorher GmbH");
  EXPECT_EQ(backups(), std::vector<std::string>{});
  // The logon's user is there on the data loaded.
  char name[] = "tech";
  vs_lpstr_t login = name;
  vs_id_res_t* id = vs_userid_get_10(&login, conn_.handle());
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->ok, 1);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_id_res_t), id);
}

// The simulator counts the logouts of its logon that came, of either message and whatever their
// options ("logouts").
TEST_F(TelsimBackupTest, TheLogoutsThatCameAreCounted) {
  start({"--login", "tech:S3cr3t!"});
  ASSERT_EQ(sim_.command("logouts"), "logouts 0");  // an unanswered command waits 20 s: once is enough
  ASSERT_TRUE(logout(0));
  ASSERT_TRUE(logout(kSave, true));
  EXPECT_EQ(sim_.command("logouts"), "logouts 2");
}

// A backup that is not there, a type it does not hold, one whose records are gone and one whose
// records the system cannot load (another release's, or one with a record file missing) are
// refused with their reasons: nothing is activated, and a restart leaves the data as they were.
TEST_F(TelsimBackupTest, AnActivationThatCannotBeDoneIsRefusedAndChangesNothing) {
  start({"--login", "tech:S3cr3t!"});
  make_backup("Montag");
  progress_until_done(conn_.handle());
  set_customer("Heute");
  const std::string made = files() + "/ide/backup/Montag";
  ASSERT_TRUE(fs::create_directories(files() + "/ide/backup/Leer"));
  fs::copy_file(made + "/backup.ini", files() + "/ide/backup/Leer/backup.ini");
  for (const char* copy : {"Fremd", "Luecke"}) fs::copy(made, files() + "/ide/backup/" + copy);
  {
    // Another release's records: its file description names another version of the database.
    const std::string description = files() + "/ide/backup/Fremd/file_info.txt";
    std::ifstream in(description, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = bytes.find("db021003");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 8, "db099999");
    std::ofstream(description, std::ios::binary | std::ios::trunc) << bytes;
  }
  ASSERT_TRUE(fs::remove(files() + "/ide/backup/Luecke/x_r00101.txt"));
  const struct {
    const char* label;
    unsigned type, code;
  } cases[] = {
      {"Dienstag", 1, 65},   // no such backup
      {"../Montag", 1, 65},  // no name in the backup folder
      {"", 1, 65},
      {"Montag", 2, 56},  // call-charge data, which it does not hold
      {"Montag", 0, 56},  // nothing chosen
      {"Leer", 1, 28},    // its records are missing
      {"Fremd", 1, 84},   // records of another version of the database
      {"Luecke", 1, 84},  // a record file missing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.type));
    EXPECT_EQ(restore(c.label, c.type), c.code);
    EXPECT_EQ(customer(), "Heute");
  }
  EXPECT_EQ(progress_until_done(conn_.handle()), (std::vector<std::pair<unsigned, unsigned>>{{2, 2}}));
  ASSERT_TRUE(logout(kRestart));
  EXPECT_EQ(customer(), "Heute");
  // The database serves changes after the refusals as before.
  set_customer("Morgen");
  EXPECT_EQ(customer(), "Morgen");
}

// A backup names the release it was made on, in its description and in the list; an activation
// of another release's backup is refused before anything is activated, and one of an earlier
// build, which names no release, is taken as before.
TEST_F(TelsimBackupTest, ABackupNamesItsReleaseAndAnotherReleasesIsRefused) {
  const std::string ini = backup_on_release("4.0");
  const std::string made = files() + "/ide/backup/Montag";
  EXPECT_NE(ini.find("\nreleaselabel=4.0\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\nrecstorever=40000\n"), std::string::npos) << ini;
  vs_backupinfolist_res_t* listed = vs_backupinfolist_get_10(nullptr, conn_.handle());
  ASSERT_NE(listed, nullptr);
  ASSERT_EQ(listed->ok, 1);
  ASSERT_EQ(listed->vs_backupinfolist_res_t_u.value.vs_backupinfolist_t_len, 1u);
  EXPECT_STREQ(listed->vs_backupinfolist_res_t_u.value.vs_backupinfolist_t_val[0].releaselabel.releaselabel, "4.0");
  free(reinterpret_cast<xdrproc_t>(xdr_vs_backupinfolist_res_t), listed);

  // The same records named as 6.2's, and as an earlier build names them (no release).
  for (const char* copy : {"Fremd", "Alt"}) fs::copy(made, files() + "/ide/backup/" + copy);
  const auto rename_release = [&](const char* copy, const std::string& line) {
    std::string text = ini;
    text.replace(text.find("releaselabel=4.0\n"), 17, line);
    std::ofstream(files() + "/ide/backup/" + copy + "/backup.ini", std::ios::binary | std::ios::trunc) << text;
  };
  rename_release("Fremd", "releaselabel=6.2\n");
  rename_release("Alt", "");
  set_customer("Heute");
  EXPECT_EQ(restore("Fremd", 1), 84u);
  ASSERT_TRUE(logout(kRestart));
  EXPECT_EQ(customer(), "Heute") << "another release's data were activated";
  EXPECT_EQ(restore("Alt", 1), 0u);
  progress_until_done(conn_.handle());
  ASSERT_TRUE(logout(kRestart));
  EXPECT_EQ(customer(), "Vorher");
}

// Releases 1.0 and 1.1 hold one database version: a 1.0 system takes a backup named 1.1 (as
// an offline 1.0 system's export names it).
TEST_F(TelsimBackupTest, ARelease10SystemTakesABackupNamed11) {
  std::string ini = backup_on_release("1.0");
  const std::string ini_path = files() + "/ide/backup/Montag/backup.ini";
  const size_t named = ini.find("\nreleaselabel=1.0\n");
  ASSERT_NE(named, std::string::npos) << ini;
  ini.replace(named, 18, "\nreleaselabel=1.1\n");
  std::ofstream(ini_path, std::ios::binary | std::ios::trunc) << ini;
  set_customer("Heute");
  EXPECT_EQ(restore("Montag", 1), 0u);
  progress_until_done(conn_.handle());
  ASSERT_TRUE(logout(kRestart));
  EXPECT_EQ(customer(), "Vorher");
}

// A second simulator on a folder another one works on ends at once, saying which process holds
// it; the first goes on serving.
TEST_F(TelsimBackupTest, ASecondSimulatorOnTheSameFolderSaysWhoHoldsIt) {
  start();
  set_customer("Erster");
  const auto [status, said] = run_simulator_on(dir_ + "/db");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  EXPECT_NE(said.find("another simulator (process " + std::to_string(sim_.pid()) + ") works on the folder " + dir_ +
                      "/db"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("cannot open the database"), std::string::npos) << said;
  EXPECT_EQ(customer(), "Erster");
  // Once the first has ended, the folder is free again.
  sim_.stop();
  ASSERT_EQ(conn_.Disconnect(), S_OK);
  start();
  EXPECT_EQ(customer(), "Erster");
}

// A backup runs on after its call until its progress ends: cancelled before, it is not kept;
// once ended, a cancel finds nothing to stop and the backup stays.
TEST_F(TelsimBackupTest, ABackupCancelledBeforeItsEndIsNotKept) {
  start();
  make_backup("Halb");
  ASSERT_TRUE(fs::exists(files() + "/ide/backup/Halb/backup.ini"));
  vs_bool_res_t* cancel = vs_backup_cancel_10(nullptr, conn_.handle());
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->vs_bool_res_t_u.value, vs_bool_true);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), cancel);
  EXPECT_FALSE(fs::exists(files() + "/ide/backup/Halb"));
  EXPECT_EQ(restore("Halb", 1), 65u);

  make_backup("Ganz");
  EXPECT_EQ(progress_until_done(conn_.handle()), (std::vector<std::pair<unsigned, unsigned>>{{1, 2}, {2, 2}}));
  cancel = vs_backup_cancel_10(nullptr, conn_.handle());
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->vs_bool_res_t_u.value, vs_bool_false);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), cancel);
  EXPECT_TRUE(fs::exists(files() + "/ide/backup/Ganz/backup.ini"));
}

// A backup counts as made once its work has ended: one whose work the system's death cut off
// (the desktop reported it as failed) is gone after the restart, while one that ended stays.
TEST_F(TelsimBackupTest, ABackupCutOffByTheSystemsDeathIsGoneAfterTheRestart) {
  auto die_and_start = [&] {
    ASSERT_EQ(::kill(sim_.pid(), SIGKILL), 0);
    sim_.stop();
    ASSERT_EQ(conn_.Disconnect(), S_OK);
    start();
  };
  start();
  make_backup("Ganz");
  progress_until_done(conn_.handle());
  die_and_start();
  EXPECT_EQ(backups(), std::vector<std::string>{"Ganz"});
  make_backup("Halb");
  ASSERT_EQ(backups(), (std::vector<std::string>{"Ganz", "Halb"}));
  die_and_start();
  EXPECT_EQ(backups(), std::vector<std::string>{"Ganz"});
  EXPECT_FALSE(fs::exists(files() + "/ide/backup/Halb"));
  EXPECT_EQ(restore("Ganz", 1), 0u);
}

// The save of the system's data writes the database onto the flash card and reports its
// progress to its end; a cancel stops work under way and says whether there was any.
TEST_F(TelsimBackupTest, TheSaveOfTheSystemsDataWritesTheDatabaseAndEnds) {
  start();
  vs_bool_res_t* r = vs_systemdata_save_10(nullptr, conn_.handle());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ok, 1);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), r);
  EXPECT_TRUE(fs::is_regular_file(files() + "/ide/database/file_info.txt"));
  vs_bool_res_t* cancel = vs_backup_cancel_10(nullptr, conn_.handle());
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->vs_bool_res_t_u.value, vs_bool_true);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), cancel);
  EXPECT_EQ(progress_until_done(conn_.handle()), (std::vector<std::pair<unsigned, unsigned>>{{1, 1}}));
  r = vs_systemdata_save_10(nullptr, conn_.handle());
  ASSERT_NE(r, nullptr);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), r);
  EXPECT_EQ(progress_until_done(conn_.handle()), (std::vector<std::pair<unsigned, unsigned>>{{1, 2}, {2, 2}}));
  cancel = vs_backup_cancel_10(nullptr, conn_.handle());
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->vs_bool_res_t_u.value, vs_bool_false);  // nothing was running
  free(reinterpret_cast<xdrproc_t>(xdr_vs_bool_res_t), cancel);
}

// A logout that carries the save bit (the disconnect dialog's "Save system data") saves the
// system's data onto its flash card, in the short and the extended logout alike: the card's
// database folder is replaced as a whole. Without the bit nothing is written.
TEST_F(TelsimBackupTest, ALogoutWithTheSaveBitSavesTheSystemsDataOntoTheFlashCard) {
  start({"--login", "tech:S3cr3t!"});
  const std::string card = files() + "/ide/database";
  const struct {
    uint32_t options;
    bool extended, saved;
  } cases[] = {
      {0, false, false},
      {kRestart, false, false},
      {kSave, false, true},
      {kSave | kRestart, true, true},
      {kSave, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.options) + (c.extended ? " extended" : " short"));
    fs::remove_all(card);
    ASSERT_TRUE(fs::create_directory(card));
    std::ofstream(card + "/before") << "saved before";
    ASSERT_TRUE(logout(c.options, c.extended));
    EXPECT_EQ(fs::is_regular_file(card + "/file_info.txt"), c.saved);
    EXPECT_EQ(fs::exists(card + "/before"), !c.saved);
  }
}

// What the system writes, through every call that makes a file or a folder, is the user's alone
// whatever the umask: folders 0700, files 0600; one left looser by an earlier version is
// tightened at the start.
TEST_F(TelsimBackupTest, EverythingItWritesIsTheUsersAloneWhateverTheUmask) {
  struct Umask {
    mode_t was = ::umask(022);
    ~Umask() { ::umask(was); }
  } loose;
  start({"--login", "tech:S3cr3t!"});
  make_backup("Montag");
  progress_until_done(conn_.handle());
  ASSERT_EQ(restore("Montag", 1), 0u);
  ASSERT_TRUE(logout(kSave));
  vs_fsitem_create_args_t folder{const_cast<char*>("/ide/var"), {}};
  folder.fsiteminfo.attr = 0x4000 | 0755;
  std::snprintf(folder.fsiteminfo.name, sizeof folder.fsiteminfo.name, "logs");
  vs_fsitem_create_args_t file = folder;
  file.fsiteminfo.attr = 0644;
  std::snprintf(file.fsiteminfo.name, sizeof file.fsiteminfo.name, "note.txt");
  for (vs_fsitem_create_args_t* args : {&folder, &file}) {
    vs_fsiteminfo_res_t* r = vs_fsitem_create_10(args, conn_.handle());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ok, 1);
    free(reinterpret_cast<xdrproc_t>(xdr_vs_fsiteminfo_res_t), r);
  }
  // The permission bits a client sets keep the others out.
  vs_fsiteminfo_set_args_t set{const_cast<char*>("/ide/var/note.txt"), file.fsiteminfo};
  vs_fsiteminfo_res_t* changed = vs_fsiteminfo_set_10(&set, conn_.handle());
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->ok, 1);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_fsiteminfo_res_t), changed);
  vs_file_open_args_t open{const_cast<char*>("/ide/var/upload.bin"), 2};
  vs_cookie_res_t* opened = vs_file_open_10(&open, conn_.handle());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->ok, 1);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_cookie_res_t), opened);
  vs_backuplabel_t upload{};
  std::memcpy(upload.backuplabel, "Geladen", 7);
  vs_path_res_t* prepared = vs_backup_prepare_upload_10(&upload, conn_.handle());
  ASSERT_NE(prepared, nullptr);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_path_res_t), prepared);
  vs_releaselabel_t release{};
  std::memcpy(release.releaselabel, "V6.2.16", 7);
  prepared = vs_release_prepare_upload_10(&release, conn_.handle());
  ASSERT_NE(prepared, nullptr);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_path_res_t), prepared);
  vs_awakeivm_t language{};
  language.language = VS_LANGUAGE_GERMAN;
  vs_awakeivm_res_t* made = vs_awakeivm_create_10(&language, conn_.handle());
  ASSERT_NE(made, nullptr);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_awakeivm_res_t), made);

  auto loose_ones = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_ + "/db")) {
      struct stat st {};
      if (::lstat(e.path().c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
      if ((st.st_mode & 07777) != (S_ISDIR(st.st_mode) ? 0700u : 0600u))
        out.push_back(e.path().string().substr(dir_.size()) + " " + std::to_string(st.st_mode & 07777));
    }
    return out;
  };
  for (const char* made_here : {"/files/ide/backup/Montag/backup.ini", "/files/ide/database/file_info.txt",
                                "/files/ide/var/logs", "/files/ide/backup/Geladen", "/files/ide/release/V6.2.16",
                                "/files/ide/awake/1", "/telsim-activated"})
    EXPECT_TRUE(fs::exists(dir_ + "/db" + made_here)) << made_here;
  EXPECT_EQ(loose_ones(), std::vector<std::string>{});

  sim_.stop();
  ASSERT_EQ(conn_.Disconnect(), S_OK);
  ::chmod(files().c_str(), 0755);
  ::chmod((files() + "/ide/var/note.txt").c_str(), 0644);
  start({"--login", "tech:S3cr3t!"});
  EXPECT_EQ(loose_ones(), std::vector<std::string>{});
}

// The reset of the system's data brings the maker's defaults back and runs as a job that its
// progress reports to its end; the system's files (a backup made before) and the logon's user
// with its rights stay, and the database serves changes after it as before.
TEST_F(TelsimBackupTest, TheResetOfTheSystemsDataBringsTheDefaultsBackAndEnds) {
  start({"--login", "tech:S3cr3t!"});
  const std::string factory = customer();
  set_customer("Vorher GmbH");
  make_backup("Montag");
  progress_until_done(conn_.handle());
  EXPECT_EQ(status_of(conn_.handle(), vs_systemdata_clear_10(nullptr, conn_.handle())), "ok true");
  EXPECT_EQ(customer(), factory);
  EXPECT_EQ(progress_until_done(conn_.handle()), (std::vector<std::pair<unsigned, unsigned>>{{1, 2}, {2, 2}}));
  EXPECT_TRUE(fs::exists(files() + "/ide/backup/Montag/backup.ini"));
  char name[] = "tech";
  vs_lpstr_t login = name;
  vs_id_res_t* id = vs_userid_get_10(&login, conn_.handle());
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->ok, 1) << "the logon's user is gone";
  free(reinterpret_cast<xdrproc_t>(xdr_vs_id_res_t), id);
  set_customer("Danach KG");
  EXPECT_EQ(customer(), "Danach KG");
  // The backup made before the reset still brings its data back at the restart.
  EXPECT_EQ(restore("Montag", 1), 0u);
  ASSERT_TRUE(logout(kRestart));
  EXPECT_EQ(customer(), "Vorher GmbH");
}

// The change-notification switch of a profile is taken; a profile or state that is none is
// refused.
TEST_F(TelsimTest, TheNotificationSwitchTakesEachProfileAndRefusesNone) {
  start();
  const struct {
    uint32_t profile, state;
    const char* answer;
  } cases[] = {
      {VS_NOTIFICATIONPROFILE_HWRA, VS_NOTIFICATIONSTATE_ON, "ok true"},
      {VS_NOTIFICATIONPROFILE_HWRA, VS_NOTIFICATIONSTATE_OFF, "ok true"},
      {VS_NOTIFICATIONPROFILE_PIK_CHG, VS_NOTIFICATIONSTATE_ON, "ok true"},
      {VS_NOTIFICATIONPROFILE_NONE, VS_NOTIFICATIONSTATE_ON, "refused 56"},
      {VS_NOTIFICATIONPROFILE_PIK_CHG + 1, VS_NOTIFICATIONSTATE_ON, "refused 56"},
      {VS_NOTIFICATIONPROFILE_XLTG, VS_NOTIFICATIONSTATE_NONE, "refused 56"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.profile) + " " + std::to_string(c.state));
    vs_notification_set_arg_t arg{static_cast<vs_notificationprofile_t>(c.profile),
                                  static_cast<vs_notificationstate_t>(c.state)};
    EXPECT_EQ(status_of(conn_.handle(), vs_notification_set_10(&arg, conn_.handle())), c.answer);
  }
}

// A stub's answer, released when it goes.
template <class R>
struct Answer {
  Answer(R* r, CLIENT* c, bool_t (*x)(XDR*, R*)) : res(r), client(c), xdr(x) {}
  ~Answer() {
    if (res) clnt_freeres(client, reinterpret_cast<xdrproc_t>(xdr), reinterpret_cast<char*>(res));
  }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  R* operator->() const { return res; }
  explicit operator bool() const { return res != nullptr; }
  R* res;
  CLIENT* client;
  bool_t (*xdr)(XDR*, R*);
};
// The rows the offline class leaves to a running system: an older record is read from the newer
// one and a change through it keeps what only the newer one holds; an older area number is one
// entry, so that deleting it leaves the area's other entries; the diagnostic memory keeps a
// trigger severity that is one of its values and lists no message.
TEST_F(TelsimTest, OlderRecordsKeepTheNewerFieldsAndTheDiagnosticMemoryItsSeverity) {
  start();
  CLIENT* c = conn_.handle();

  // An Ethernet interface made with the newest record, changed with the second one.
  vs_ifpar3_t lan{};
  lan.typ = VS_IFTYP_ETHERNET;
  lan.art = VS_IFART_COMPUTER;
  std::snprintf(lan.ipaddr.ipaddr, sizeof lan.ipaddr.ipaddr, "192.168.1.5");
  lan.port = 8810;
  lan.baudrate = static_cast<vs_baudrate_t>(4);
  uint32_t ifid = 0;
  {
    Answer<vs_ifpar3_res_t> made(vs_ifpar3_create_10(&lan, c), c, xdr_vs_ifpar3_res_t);
    ASSERT_TRUE(made && made->ok) << (made ? made->vs_ifpar3_res_t_u.errorinfo.code : 0);
    lan = made->vs_ifpar3_res_t_u.value;
    ifid = lan.ifid;
  }
  vs_ifpar2_t older{};
  older.ifid = ifid;
  {
    Answer<vs_ifpar2_res_t> got(vs_ifpar2_get_10(&older, c), c, xdr_vs_ifpar2_res_t);
    ASSERT_TRUE(got && got->ok);
    older = got->vs_ifpar2_res_t_u.value;
    EXPECT_EQ(older.leerzeilen, lan.leerzeilen);
    EXPECT_EQ(older.typ, VS_IFTYP_ETHERNET);
  }
  older.leerzeilen = lan.leerzeilen == 3 ? 4 : 3;
  {
    Answer<vs_bool_res_t> set(vs_ifpar2_set_10(&older, c), c, xdr_vs_bool_res_t);
    ASSERT_TRUE(set && set->ok) << (set ? set->vs_bool_res_t_u.errorinfo.code : 0);
  }
  {
    vs_ifpar3_t key{};
    key.ifid = ifid;
    Answer<vs_ifpar3_res_t> now(vs_ifpar3_get_10(&key, c), c, xdr_vs_ifpar3_res_t);
    ASSERT_TRUE(now && now->ok);
    EXPECT_EQ(now->vs_ifpar3_res_t_u.value.leerzeilen, older.leerzeilen);
    EXPECT_STREQ(now->vs_ifpar3_res_t_u.value.ipaddr.ipaddr, "192.168.1.5") << "what the older record lacks stays";
    EXPECT_EQ(now->vs_ifpar3_res_t_u.value.port, 8810u);
  }
  // The oldest list, read twice: the second answer holds the one interface once, not again.
  for (int read = 1; read <= 2; ++read) {
    Answer<vs_ifparlist_res_t> list(vs_ifparlist_get_10(nullptr, c), c, xdr_vs_ifparlist_res_t);
    ASSERT_TRUE(list && list->ok) << "read " << read;
    ASSERT_EQ(list->vs_ifparlist_res_t_u.value.vs_ifparlist_t_len, 1u) << "read " << read;
    EXPECT_EQ(list->vs_ifparlist_res_t_u.value.vs_ifparlist_t_val[0].ifid, ifid);
  }
  {
    Answer<vs_ifparlist2_res_t> list(vs_ifparlist2_get_10(nullptr, c), c, xdr_vs_ifparlist2_res_t);
    ASSERT_TRUE(list && list->ok);
    ASSERT_EQ(list->vs_ifparlist2_res_t_u.value.vs_ifparlist2_t_len, 1u);
    EXPECT_EQ(list->vs_ifparlist2_res_t_u.value.vs_ifparlist2_t_val[0].leerzeilen, older.leerzeilen);
  }

  // An area number for the internal source of tenants 1 and 3: two entries, told as two older
  // records; the first deleted, the other stays.
  vs_arsarearnrinfo_t number{};
  std::snprintf(number.areaname.tlnname, sizeof number.areaname.tlnname, "Area");
  std::snprintf(number.areabelkz.tlnrnr, sizeof number.areabelkz.tlnrnr, "0");
  std::snprintf(number.arearnr.tbedialnr, sizeof number.arearnr.tbedialnr, "89");
  number.areaziffbewintern = vs_bool_true;
  number.areafirmarr[0] = number.areafirmarr[2] = vs_bool_true;
  vs_id_t area{};
  {
    Answer<vs_arsarearnrinfo_res_t> made(vs_arsarearnr_create_10(&number, c), c, xdr_vs_arsarearnrinfo_res_t);
    ASSERT_TRUE(made && made->ok) << (made ? made->vs_arsarearnrinfo_res_t_u.errorinfo.code : 0);
    area = made->vs_arsarearnrinfo_res_t_u.value.areaid;
    EXPECT_NE(std::memcmp(area.id, "\0\0\0\0", 4), 0);
    EXPECT_STREQ(made->vs_arsarearnrinfo_res_t_u.value.arearnr.tbedialnr, "89");
  }
  vs_id_t first{};
  {
    Answer<vs_arsarearnrinfolist_res_t> list(vs_arsarearnrinfolist_get_10(&area, c), c, xdr_vs_arsarearnrinfolist_res_t);
    ASSERT_TRUE(list && list->ok);
    const auto& l = list->vs_arsarearnrinfolist_res_t_u.value;
    ASSERT_EQ(l.vs_arsarearnrinfolist_t_len, 2u);
    for (u_int i = 0; i < 2; ++i) {
      EXPECT_EQ(l.vs_arsarearnrinfolist_t_val[i].areaziffbewintern, vs_bool_true);
      EXPECT_EQ(l.vs_arsarearnrinfolist_t_val[i].areaziffbewamt, vs_bool_false);
      EXPECT_EQ(l.vs_arsarearnrinfolist_t_val[i].areafirmarr[i == 0 ? 0 : 2], vs_bool_true);
      EXPECT_EQ(l.vs_arsarearnrinfolist_t_val[i].areafirmarr[i == 0 ? 2 : 0], vs_bool_false);
    }
    first = l.vs_arsarearnrinfolist_t_val[0].arearnrid;
  }
  {
    Answer<vs_bool_res_t> removed(vs_arsarearnr_delete_10(&first, c), c, xdr_vs_bool_res_t);
    ASSERT_TRUE(removed && removed->ok);
  }
  {
    Answer<vs_arsarearnrinfo2list_res_t> list(vs_arsarearnrinfo2list_get_10(&area, c), c,
                                              xdr_vs_arsarearnrinfo2list_res_t);
    ASSERT_TRUE(list && list->ok);
    ASSERT_EQ(list->vs_arsarearnrinfo2list_res_t_u.value.vs_arsarearnrinfo2list_t_len, 1u);
    const vs_arsarearnrinfo2_t& left = list->vs_arsarearnrinfo2list_res_t_u.value.vs_arsarearnrinfo2list_t_val[0];
    EXPECT_EQ(std::memcmp(left.areaziffbewintern[0].id, "\0\0\0\0", 4), 0);
    EXPECT_NE(std::memcmp(left.areaziffbewintern[2].id, "\0\0\0\0", 4), 0);
  }

  // The trigger severity: the default, a stored one read back, one beyond the values refused.
  const auto severity = [&] {
    Answer<vs_errorlogsev_res_t> got(vs_errormsgseverity_get_10(nullptr, c), c, xdr_vs_errorlogsev_res_t);
    return got && got->ok ? static_cast<int>(got->vs_errorlogsev_res_t_u.value) : -1;
  };
  {
    Answer<vs_errormsgdefault_res_t> d(vs_errormsgdefault_get_10(nullptr, c), c, xdr_vs_errormsgdefault_res_t);
    ASSERT_TRUE(d && d->ok);
    EXPECT_EQ(static_cast<int>(d->vs_errormsgdefault_res_t_u.value.severity), severity());
  }
  for (const auto& [value, ok, after] : {std::tuple{2, true, 2}, {6, true, 6}, {7, false, 6}}) {
    vs_errorlogsev_t s = static_cast<vs_errorlogsev_t>(value);
    Answer<vs_bool_res_t> set(vs_errormsgseverity_set_10(&s, c), c, xdr_vs_bool_res_t);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->ok != 0, ok) << value;
    if (!ok) EXPECT_EQ(set->vs_bool_res_t_u.errorinfo.code, 56u);
    EXPECT_EQ(severity(), after) << value;
  }
  vs_errormsgsearchfilter_t filter{};
  std::vector<char> cookie;
  {
    Answer<vs_cookie_res_t> begun(vs_errormsgsearch_begin_10(&filter, c), c, xdr_vs_cookie_res_t);
    ASSERT_TRUE(begun && begun->ok);
    const vs_cookie_t& k = begun->vs_cookie_res_t_u.value;
    cookie.assign(k.cookie.cookie_val, k.cookie.cookie_val + k.cookie.cookie_len);
  }
  vs_errormsgsearch_next_arg_t next{{{static_cast<u_int>(cookie.size()), cookie.data()}}, 20};
  {
    Answer<vs_errormsgsearchinfolistinfo_res_t> got(vs_errormsgsearch_next_10(&next, c), c,
                                                    xdr_vs_errormsgsearchinfolistinfo_res_t);
    ASSERT_TRUE(got && got->ok);
    EXPECT_EQ(got->vs_errormsgsearchinfolistinfo_res_t_u.value.list.vs_errormsginfolist_t_len, 0u);
  }
  char other = 9;
  vs_errormsgsearch_next_arg_t stranger{{{1, &other}}, 20};
  Answer<vs_errormsgsearchinfolistinfo_res_t> refused(vs_errormsgsearch_next_10(&stranger, c), c,
                                                      xdr_vs_errormsgsearchinfolistinfo_res_t);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->ok, 0);
  EXPECT_EQ(refused->vs_errormsgsearchinfolistinfo_res_t_u.errorinfo.code, 27u);
}

// The ISDN settings of an exchange trunk group through the older record: its read tells the
// protocol and its extension the newer one holds, its change writes them with the line class and
// mode and keeps what only the newer record carries (partial rerouting); a tie trunk group's
// change writes its layers.
TEST_F(TelsimTest, OlderIsdnSettingsOfATrunkGroupTellAndChangeItsProtocols) {
  start();
  CLIENT* c = conn_.handle();
  // An S0 module in slot 1, an exchange trunk group and a line of it on the module's first port.
  vs_bg_create3_args_t module{};
  {
    Answer<vs_rainfo2list_res_t> frames(vs_rainfo2list_get_10(nullptr, c), c, xdr_vs_rainfo2list_res_t);
    ASSERT_TRUE(frames && frames->ok && frames->vs_rainfo2list_res_t_u.value.vs_rainfo2list_t_len > 0);
    module.raid = frames->vs_rainfo2list_res_t_u.value.vs_rainfo2list_t_val[0].raid;
  }
  module.bginfo3.ebplnr = 1;
  module.bginfo3.bgtyp = VS_BGTYP_WT_S04;
  vs_id_t module_id{};
  {
    Answer<vs_bginfo3_res_t> made(vs_bg_create3_10(&module, c), c, xdr_vs_bginfo3_res_t);
    ASSERT_TRUE(made && made->ok) << "no S0 module made";
    module_id = made->vs_bginfo3_res_t_u.value.bgid;
  }
  // A trunk group of `type` and a line of it on the module's port `port_no`: the group's id, or
  // none after a failed check.
  const auto group_with_a_line = [&](vs_xltgtyp_t type, u_int port_no) {
    Answer<vs_bndlinfo2_res_t> proposed(vs_bndlinfo2_default_10(&type, c), c, xdr_vs_bndlinfo2_res_t);
    EXPECT_TRUE(proposed && proposed->ok) << "no trunk group proposed";
    if (!proposed || !proposed->ok) return std::optional<vs_id_t>();
    Answer<vs_bndlinfo2_res_t> bundle(vs_bndl_create2_10(&proposed->vs_bndlinfo2_res_t_u.value, c), c,
                                      xdr_vs_bndlinfo2_res_t);
    EXPECT_TRUE(bundle && bundle->ok) << "no trunk group made";
    if (!bundle || !bundle->ok) return std::optional<vs_id_t>();
    const vs_id_t made = bundle->vs_bndlinfo2_res_t_u.value.bndlid;
    vs_xltginfo_default_args_t port{module_id, port_no, type};
    Answer<vs_xltginfo_res_t> line(vs_xltginfo_default_10(&port, c), c, xdr_vs_xltginfo_res_t);
    EXPECT_TRUE(line && line->ok) << "no line proposed";
    if (!line || !line->ok) return std::optional<vs_id_t>();
    line->vs_xltginfo_res_t_u.value.bndlid = made;
    Answer<vs_xltginfo_res_t> added(vs_xltg_create_10(&line->vs_xltginfo_res_t_u.value, c), c, xdr_vs_xltginfo_res_t);
    EXPECT_TRUE(added && added->ok) << "no line made";
    return added && added->ok ? std::optional<vs_id_t>(made) : std::optional<vs_id_t>();
  };
  const std::optional<vs_id_t> exchange = group_with_a_line(VS_XLTGTYP_S0AS, 1);
  ASSERT_TRUE(exchange);
  vs_id_t group = *exchange;
  const auto newer = [&] {
    Answer<vs_sxxbndlinfoex3_res_t> got(vs_sxxbndlinfoex3_get_10(&group, c), c, xdr_vs_sxxbndlinfoex3_res_t);
    EXPECT_TRUE(got && got->ok) << "the newer record unread";
    return got && got->ok ? got->vs_sxxbndlinfoex3_res_t_u.value : vs_sxxbndlinfoex3_t{};
  };
  vs_sxxbndlinfoex3_t n = newer();
  n.partial_rerouting = vs_bool_true;
  n.protokollex = VS_PROTOKOLLEX_VPN1;
  n.tei = 3;
  ASSERT_EQ(status_of(c, vs_sxxbndlinfoex3_set_10(&n, c)), "ok true");
  n = newer();
  ASSERT_NE(n.protokoll, VS_PROTOKOLL_NONE);

  const auto older = [&] {
    Answer<vs_sxxbndlinfoex_res_t> got(vs_sxxbndlinfoex_get_10(&group, c), c, xdr_vs_sxxbndlinfoex_res_t);
    EXPECT_TRUE(got && got->ok) << "the older record unread";
    return got && got->ok ? got->vs_sxxbndlinfoex_res_t_u.value : vs_sxxbndlinfoex_t{};
  };
  vs_sxxbndlinfoex_t o = older();
  EXPECT_EQ(o.protokoll, n.protokoll) << "the older record tells another protocol";
  EXPECT_EQ(o.protokollex, VS_PROTOKOLLEX_VPN1) << "the older record tells another protocol extension";
  EXPECT_EQ(o.tei, 3u);

  o.protokoll = VS_PROTOKOLL_DSS1_AUT;
  o.protokollex = VS_PROTOKOLLEX_VPN2;
  o.tei = 5;
  o.gganr = 3;
  o.amtsber = VS_AMTSBER_STUFE3;
  o.betriebsart = o.betriebsart == VS_BETRIEBSART_DAUERAKTIV ? VS_BETRIEBSART_NICHT_DAUERAKTIV : VS_BETRIEBSART_DAUERAKTIV;
  ASSERT_EQ(status_of(c, vs_sxxbndlinfoex_set_10(&o, c)), "ok true");
  n = newer();
  EXPECT_EQ(n.protokoll, VS_PROTOKOLL_DSS1_AUT) << "the protocol changed through the older record is not stored";
  EXPECT_EQ(n.protokollex, VS_PROTOKOLLEX_VPN2) << "the extension changed through the older record is not stored";
  EXPECT_EQ(n.tei, 5u);
  EXPECT_EQ(n.gganr, 3u);
  EXPECT_EQ(n.amtsber, VS_AMTSBER_STUFE3) << "the exchange line class changed through the older record is not stored";
  EXPECT_EQ(n.betriebsart, o.betriebsart) << "the mode changed through the older record is not stored";
  EXPECT_EQ(n.partial_rerouting, vs_bool_true) << "what the older record lacks stays";
  o = older();
  EXPECT_EQ(o.protokoll, VS_PROTOKOLL_DSS1_AUT);
  EXPECT_EQ(o.protokollex, VS_PROTOKOLLEX_VPN2);
  // A trunk group that is not there is refused, as the newer record refuses it.
  o.bndlid = vs_id_t{{4, 3, 2, 1}};
  EXPECT_EQ(status_of(c, vs_sxxbndlinfoex_set_10(&o, c)), "refused 20");

  // A tie trunk group on the module's second port: the layers changed through the older record
  // are stored.
  const std::optional<vs_id_t> tie = group_with_a_line(VS_XLTGTYP_S0FV, 2);
  ASSERT_TRUE(tie) << "no tie trunk group with its line";
  group = *tie;
  o = older();
  const vs_fvlayer_t layers = o.fvlayer == VS_FVLAYER_SMS ? VS_FVLAYER_SSM : VS_FVLAYER_SMS;
  o.fvlayer = layers;
  ASSERT_EQ(status_of(c, vs_sxxbndlinfoex_set_10(&o, c)), "ok true");
  EXPECT_EQ(newer().fvlayer, layers) << "the layers changed through the older record are not stored";
  EXPECT_EQ(older().fvlayer, layers);
}

class TelsimReleaseTest : public TelsimTest {
 protected:
  vs_releaselabel_t label(const std::string& name) {
    vs_releaselabel_t l{};
    std::memcpy(l.releaselabel, name.data(), std::min(name.size(), sizeof l.releaselabel));
    return l;
  }
  // The folder the upload of that release goes to, or "refused <code>".
  std::string prepare(const std::string& name) {
    vs_releaselabel_t l = label(name);
    vs_path_res_t* r = vs_release_prepare_upload_10(&l, conn_.handle());
    if (!r) return "no answer";
    const std::string text = r->ok == 1 ? std::string(r->vs_path_res_t_u.value.path)
                                        : "refused " + std::to_string(r->vs_path_res_t_u.errorinfo.code);
    free(reinterpret_cast<xdrproc_t>(xdr_vs_path_res_t), r);
    return text;
  }
  std::string activate(const std::string& name) {
    vs_releaselabel_t l = label(name);
    return status_of(conn_.handle(), vs_release_set_active_10(&l, conn_.handle()));
  }
  std::string remove(const std::string& name) {
    vs_releaselabel_t l = label(name);
    return status_of(conn_.handle(), vs_release_remove_10(&l, conn_.handle()));
  }
  // The release list: "<label>" with " running" and " next" where they are marked so.
  std::vector<std::string> releases() {
    std::vector<std::string> out;
    vs_releaseinfolist_res_t* r = vs_releaseinfolist_get_10(nullptr, conn_.handle());
    if (!r || r->ok != 1) return {"(unread)"};
    const auto& list = r->vs_releaseinfolist_res_t_u.value;
    for (u_int i = 0; i < list.vs_releaseinfolist_t_len; ++i) {
      const vs_releaseinfo_t& e = list.vs_releaseinfolist_t_val[i];
      out.push_back(std::string(e.releaselabel.releaselabel, strnlen(e.releaselabel.releaselabel, 60)) +
                    (e.active ? " running" : "") + (e.designate ? " next" : ""));
    }
    free(reinterpret_cast<xdrproc_t>(xdr_vs_releaseinfolist_res_t), r);
    return out;
  }
};

// A release uploaded gets its folder and is listed, but runs only after a restart; it can be
// marked for the next restart (the running one's label withdraws that) and removed, the running
// one not. Labels that name no release, or no name in the release folder, are refused.
TEST_F(TelsimReleaseTest, AnUploadedReleaseIsListedMarkedForTheRestartAndRemoved) {
  start();
  ASSERT_TRUE(fs::create_directories(files() + "/ide/release/V6.2.15"));
  EXPECT_EQ(prepare("R2.4100"), "/ide/release/R2.4100/");
  EXPECT_TRUE(fs::is_directory(files() + "/ide/release/R2.4100"));
  EXPECT_EQ(releases(), (std::vector<std::string>{"R2.4100", "V6.2.15 running"}));
  EXPECT_EQ(prepare("R2.4100"), "/ide/release/R2.4100/") << "its files are kept for the rest";
  EXPECT_EQ(activate("R2.4100"), "ok true");
  EXPECT_EQ(releases(), (std::vector<std::string>{"R2.4100 next", "V6.2.15 running"}));
  EXPECT_EQ(activate("V6.2.15"), "ok true");
  EXPECT_EQ(releases(), (std::vector<std::string>{"R2.4100", "V6.2.15 running"}));
  EXPECT_EQ(activate("R2.4100"), "ok true");

  const struct {
    std::string answer;
    const char* expected;
  } refused[] = {
      {prepare("../x"), "refused 56"},
      {prepare(""), "refused 56"},
      {activate("R9"), "refused 62"},
      {activate("../V6.2.15"), "refused 62"},
      {remove("R9"), "refused 62"},
      {remove("V6.2.15"), "refused 63"},  // it runs
  };
  for (size_t i = 0; i < std::size(refused); ++i) EXPECT_EQ(refused[i].answer, refused[i].expected) << "case " << i;
  EXPECT_EQ(releases(), (std::vector<std::string>{"R2.4100 next", "V6.2.15 running"}));

  EXPECT_EQ(remove("R2.4100"), "ok true");
  EXPECT_FALSE(fs::exists(files() + "/ide/release/R2.4100"));
  EXPECT_EQ(releases(), std::vector<std::string>{"V6.2.15 running"});
}

// The wake-up announcement languages: a language made gets its own folder and is listed until
// it is deleted; one held already, and one that is no language, are refused; a delete of one
// not held answers false.
TEST_F(TelsimTest, WakeUpLanguagesAreMadeListedAndDeletedInTheirFolders) {
  start();
  auto list = [&] {
    std::vector<std::string> out;
    vs_awakeivmlist_res_t* r = vs_awakeivmlist_get_10(nullptr, conn_.handle());
    if (!r || r->ok != 1) return std::vector<std::string>{"(unread)"};
    for (u_int i = 0; i < r->vs_awakeivmlist_res_t_u.value.vs_awakeivmlist_t_len; ++i) {
      const vs_awakeivm_t& e = r->vs_awakeivmlist_res_t_u.value.vs_awakeivmlist_t_val[i];
      out.push_back(std::to_string(e.language) + " " + std::to_string(e.installed) + " " + e.dir.path);
    }
    free(reinterpret_cast<xdrproc_t>(xdr_vs_awakeivmlist_res_t), r);
    return out;
  };
  auto create = [&](uint32_t language) {
    vs_awakeivm_t in{};
    in.language = static_cast<vs_language_t>(language);
    in.installed = VS_INSTALLED_AWAKE;
    vs_awakeivm_res_t* r = vs_awakeivm_create_10(&in, conn_.handle());
    if (!r) return std::string("no answer");
    const std::string text = r->ok == 1 ? std::string(r->vs_awakeivm_res_t_u.value.dir.path)
                                        : "refused " + std::to_string(r->vs_awakeivm_res_t_u.errorinfo.code);
    free(reinterpret_cast<xdrproc_t>(xdr_vs_awakeivm_res_t), r);
    return text;
  };
  auto remove = [&](uint32_t language) {
    vs_language_t l = static_cast<vs_language_t>(language);
    return status_of(conn_.handle(), vs_awakeivm_delete_10(&l, conn_.handle()));
  };
  EXPECT_EQ(list(), std::vector<std::string>{});
  EXPECT_EQ(create(VS_LANGUAGE_GERMAN), "/ide/awake/1/");
  EXPECT_EQ(create(VS_LANGUAGE_ENGLISH), "/ide/awake/2/");
  EXPECT_TRUE(fs::is_directory(files() + "/ide/awake/1"));
  EXPECT_EQ(list(), (std::vector<std::string>{"1 1 /ide/awake/1/", "2 1 /ide/awake/2/"}));
  EXPECT_EQ(create(VS_LANGUAGE_GERMAN), "refused 40");
  EXPECT_EQ(create(VS_LANGUAGE_NONE), "refused 56");
  EXPECT_EQ(create(VS_LANGUAGE_MAX), "refused 56");
  EXPECT_EQ(remove(VS_LANGUAGE_MAX), "refused 56");
  // Its files go with it.
  std::ofstream(files() + "/ide/awake/1/0800.726") << "time";
  EXPECT_EQ(remove(VS_LANGUAGE_GERMAN), "ok true");
  EXPECT_FALSE(fs::exists(files() + "/ide/awake/1"));
  EXPECT_EQ(remove(VS_LANGUAGE_GERMAN), "ok false");
  EXPECT_EQ(list(), std::vector<std::string>{"2 1 /ide/awake/2/"});
}

// The flash-card folder of a voice-mail module: an id that names none is refused with the
// routine's error, and no folder is made for it.
TEST_F(TelsimTest, TheVoiceMailFolderOfAnUnknownModuleIsRefusedAndNotMade) {
  start();
  CLIENT* c = conn_.handle();
  vs_id_t unknown{};
  unknown.id[0] = static_cast<char>(4242 & 0xff);  // the id's lowest byte first
  unknown.id[1] = static_cast<char>(4242 >> 8);
  Answer<vs_path_res_t> got(vs_ivmpath_get_10(&unknown, c), c, xdr_vs_path_res_t);
  ASSERT_TRUE(got) << "no answer";
  EXPECT_EQ(got->ok, 0) << "answered the folder " << got->vs_path_res_t_u.value.path;
  if (got->ok == 0) EXPECT_EQ(got->vs_path_res_t_u.errorinfo.code, 12u);
  EXPECT_FALSE(fs::exists(files() + "/ide/ivm/4242")) << "a folder made for a module that is not there";
}

// The flash-card folder of a voice mail that is there: answered as its own folder, made in the
// system's file system. The voice mail (on a voice module in slot 7) is put into the database
// before the simulator opens it, as no call of the service makes one.
TEST_F(TelsimTest, TheVoiceMailFolderOfAModuleThereIsAnsweredAndMade) {
  const std::string db = dir_ + "/db/";
  ASSERT_EQ(::mkdir(db.c_str(), 0700), 0);
  ASSERT_EQ(dbv__win32_recstore_open(db.c_str()), 0u);
  ASSERT_TRUE(kfgr__offline_init3(49, 1, "", 1));
  dbv_client_t client{};
  dbv__get_client_info(0, 0, &client);
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE] = {};
  const uint32_t module_id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
  std::memcpy(module + DBX__A01201_ID_OFFSET, &module_id, 4);
  module[DBX__A01201_RAHMENNR_OFFSET] = 1;
  module[DBX__A01201_EINBAUPLATZ_OFFSET] = 7;
  module[DBX__A01201_TYP_OFFSET] = module[DBX__A01201_IST_TYP_OFFSET] = 1;  // takes a voice mail
  const uint32_t placed = dbv012__01_crt_baugruppe(module, &client);
  dbv__free_client(&client);
  vs_ivminfo2_t voice_mail{};
  std::memcpy(voice_mail.ivmrnr.tlnrnr, "930", 3);
  std::memcpy(voice_mail.ivmname.ivmname, "Voice", 5);
  voice_mail.re = {1, 7};
  voice_mail.maxanznachr = 500;
  voice_mail.btzus = VS_BTZUS_UNPLUGGED;
  const kfgr_result_t<vs_ivminfo2_t> made = placed == 0 ? kfgr__vs_ivm2_create(voice_mail) : kfgr_result_t<vs_ivminfo2_t>{};
  dbv__win32_recstore_close();
  ASSERT_EQ(placed, 0u) << "no voice module placed";
  ASSERT_EQ(made.ok, 1u) << "no voice mail made: " << made.errorinfo.code;
  start();
  vs_id_t id = made.value.ivmid;
  Answer<vs_path_res_t> got(vs_ivmpath_get_10(&id, conn_.handle()), conn_.handle(), xdr_vs_path_res_t);
  ASSERT_TRUE(got) << "no answer";
  ASSERT_EQ(got->ok, 1) << "refused " << got->vs_path_res_t_u.errorinfo.code;
  uint32_t number = 0;
  std::memcpy(&number, id.id, 4);
  const std::string folder = "/ide/ivm/" + std::to_string(number) + "/";
  EXPECT_EQ(std::string(got->vs_path_res_t_u.value.path), folder);
  EXPECT_TRUE(fs::is_directory(files() + folder)) << "its folder not made";
}

// The logon's user: made in the administrators' group, found by its name, with every right of
// the configuration program (the row the desktop reads after its logon).
// The system's database (its users and their passwords) is the user's alone whatever the umask:
// its folder made 0700, a 0755 one of the user's own tightened, another user's refused in words.
TEST_F(TelsimTest, ItsDatabaseFolderIsTheUsersAlone) {
  struct Umask {
    mode_t was = ::umask(022);
    ~Umask() { ::umask(was); }
  } loose;
  auto mode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  const std::vector<std::string> args{"--mode", "routines", "--db", dir_ + "/db"};
  ASSERT_TRUE(sim_.start(TELSIM_PROGRAM, args)) << sim_.error();
  sim_.stop();
  EXPECT_EQ(mode(dir_ + "/db"), 0700u);
  ::chmod((dir_ + "/db").c_str(), 0755);
  ASSERT_TRUE(sim_.start(TELSIM_PROGRAM, args)) << sim_.error();
  sim_.stop();
  EXPECT_EQ(mode(dir_ + "/db"), 0700u);
  if (::geteuid() == 0) {
    const std::string theirs = dir_ + "/theirs";
    ::mkdir(theirs.c_str(), 0755);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    const auto [status, said] = run_simulator_on(theirs);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(said.find(theirs + " belongs to another user"), std::string::npos) << said;
    EXPECT_EQ(mode(theirs), 0755u);
    EXPECT_TRUE(fs::is_empty(theirs));
  }
}

TEST_F(TelsimTest, TheLoginsUserHasTheAdministratorsRights) {
  start({"--login", "tech:S3cr3t!"});
  ASSERT_NE(sim_.login(), 0);
  char name[] = "tech";
  vs_lpstr_t login = name;
  vs_id_res_t* id = vs_userid_get_10(&login, conn_.handle());
  ASSERT_NE(id, nullptr);
  ASSERT_EQ(id->ok, 1);
  vs_sessionperminfo_get_args_t args{};
  args.uid = id->vs_id_res_t_u.value;
  args.apptyp = static_cast<vs_apptyp_t>(18);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_id_res_t), id);
  vs_sessionperminfo_res_t* rights = vs_sessionperminfo_get_10(&args, conn_.handle());
  ASSERT_NE(rights, nullptr);
  ASSERT_EQ(rights->ok, 1);
  EXPECT_EQ(rights->vs_sessionperminfo_res_t_u.value.perm1, 0xFFFFFFFFu);
  EXPECT_EQ(rights->vs_sessionperminfo_res_t_u.value.perm2, 0xFFFFFFFFu);
  free(reinterpret_cast<xdrproc_t>(xdr_vs_sessionperminfo_res_t), rights);
}

// The logon asks for the extended login and refuses another login name before any password.
TEST_F(TelsimTest, TheLogonRefusesAnotherLoginName) {
  start({"--login", "tech:S3cr3t!"});
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(sim_.login());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const timeval bound{10, 0};  // a logon that never answers fails in words, not by the runner's time-out
  ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound), 0);
  auto words = [&](std::vector<uint32_t> w) {
    for (uint32_t& v : w) v = htonl(v);
    return ::send(fd, w.data(), w.size() * 4, 0) == static_cast<ssize_t>(w.size() * 4);
  };
  auto answer = [&](size_t n) {
    std::vector<uint32_t> w(n);
    size_t got = 0;
    while (got < n * 4) {
      const ssize_t r = ::recv(fd, reinterpret_cast<char*>(w.data()) + got, n * 4 - got, 0);
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        ADD_FAILURE() << "the logon did not answer within 10 s (" << got << " of " << n * 4 << " bytes)";
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    for (uint32_t& v : w) v = ntohl(v);
    return got == n * 4 ? w : std::vector<uint32_t>{};
  };
  ASSERT_TRUE(words({1, 0, 0}));
  EXPECT_EQ(answer(4), (std::vector<uint32_t>{7, 1, 1, 0}));  // protocol 1, please
  std::vector<uint32_t> login{9, 0, 0, 1, 0, 0};
  std::vector<char> message(56, 0);
  for (size_t i = 0; i < login.size(); ++i) {
    const uint32_t net = htonl(login[i]);
    std::memcpy(message.data() + 4 * i, &net, 4);
  }
  std::memcpy(message.data() + 24, "admin", 5);
  ASSERT_EQ(::send(fd, message.data(), message.size(), 0), 56);
  const auto refused = answer(7);
  ASSERT_EQ(refused.size(), 7u);
  EXPECT_EQ(refused[0], 8u);
  EXPECT_EQ(static_cast<int32_t>(refused[1]), -1);
  ::close(fd);
}

// The port mapper on the port given answers for the program on UDP and TCP alike, and the
// system's own port mapper named by the connection finds it without the standard one.
TEST_F(TelsimTest, OwnPortMapperListensOnThePortGiven) {
  // A port free for UDP may be taken for TCP, or taken meanwhile by another test: a few tries.
  uint16_t port = 0;
  for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
    port = free_port();
    if (port && !sim_.start(TELSIM_PROGRAM, {"--mode", "synthetic", "--portmapper-port", std::to_string(port)}))
      port = 0;
  }
  ASSERT_NE(port, 0) << sim_.error();
  EXPECT_EQ(sim_.pmap_udp(), port);
  EXPECT_EQ(sim_.pmap_tcp(), port);
  rt::set_portmapper_ports(free_port(), free_port());  // nothing there
  ASSERT_EQ(conn_.Connect("127.0.0.1", 0, 10, {port, 0}), S_OK);
  // The same question over TCP.
  sockaddr_in mapper{};
  mapper.sin_family = AF_INET;
  mapper.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  mapper.sin_port = htons(port);
  int fd = RPC_ANYSOCK;
  CLIENT* c = clnttcp_create(&mapper, PMAPPROG, PMAPVERS, &fd, 0, 0);
  ASSERT_NE(c, nullptr) << clnt_spcreateerror("port mapper");
  pmap query{351445, 10, IPPROTO_TCP, 0};
  u_long answer = 0;
  timeval limit{20, 0};
  EXPECT_EQ(clnt_call(c, PMAPPROC_GETPORT, reinterpret_cast<xdrproc_t>(xdr_pmap), reinterpret_cast<caddr_t>(&query),
                      reinterpret_cast<xdrproc_t>(xdr_u_long), reinterpret_cast<caddr_t>(&answer), limit),
            RPC_SUCCESS);
  clnt_destroy(c);
  EXPECT_EQ(answer, sim_.program());
}

// A simulator started as a script or a service starts it: its standard input from /dev/null,
// closed, or unreadable (as nohup leaves it), no harness's pipe. It serves until a stop signal
// ends it; a hang-up ignored at its start (nohup) does not.
TEST_F(TelsimTest, ServesWithoutATerminalUntilAStopSignal) {
  enum class Input { DevNull,
                     Closed,
                     WriteOnly,
                     Endless };
  const struct {
    const char* name;
    Input input;
    int stop;
    bool hangup_ignored;
  } cases[] = {
      {"from /dev/null, SIGTERM", Input::DevNull, SIGTERM, false},
      {"closed, SIGINT", Input::Closed, SIGINT, false},
      {"unreadable under nohup, SIGTERM", Input::WriteOnly, SIGTERM, true},
      {"always ready, never a line (/dev/zero), SIGTERM", Input::Endless, SIGTERM, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (c.input == Input::Closed)
      posix_spawn_file_actions_addclose(&fa, 0);
    else
      posix_spawn_file_actions_addopen(&fa, 0, c.input == Input::Endless ? "/dev/zero" : "/dev/null",
                                       c.input == Input::WriteOnly ? O_WRONLY : O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    // The hang-up's disposition as nohup leaves it, ignored, is what the program finds at its start.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    if (!c.hangup_ignored) sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    struct sigaction ignore = {}, was = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &was);
    std::string program = TELSIM_PROGRAM, mode = "--mode", synthetic = "synthetic";
    char* argv[] = {program.data(), mode.data(), synthetic.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &fa, &attributes, argv, environ);
    ::sigaction(SIGHUP, &was, nullptr);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    ASSERT_EQ(rc, 0);
    // Its ports, as it prints them.
    std::string text;
    for (char ch; text.find("routines ") == std::string::npos || text.back() != '\n';) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 20000) <= 0 || ::read(out[0], &ch, 1) != 1) break;
      text += ch;
    }
    unsigned pmap = 0;
    const size_t at = text.find("pmap-udp ");
    ASSERT_NE(at, std::string::npos) << text;
    pmap = static_cast<unsigned>(std::stoul(text.substr(at + 9)));
    rt::set_portmapper_ports(static_cast<uint16_t>(pmap), static_cast<uint16_t>(pmap));
    // Calls are answered, the second one after its input's end was seen in any case.
    auto answers = [&] {
      telvorpc::CRpcConnection conn;
      if (conn.Connect("127.0.0.1", 0, 10) != S_OK) return false;
      vs_quickinfo_res_t* q = vs_quickinfo_get_10(nullptr, conn.handle());
      const bool answered = q != nullptr;
      if (q) clnt_freeres(conn.handle(), reinterpret_cast<xdrproc_t>(xdr_vs_quickinfo_res_t), reinterpret_cast<char*>(q));
      return answered;
    };
    EXPECT_TRUE(answers());
    EXPECT_TRUE(answers());
    if (c.hangup_ignored) {
      ::kill(pid, SIGHUP);
      EXPECT_TRUE(answers()) << "a hang-up ignored under nohup ended it";
    }
    // The stop signal ends it as "quit" does: its output ends and it exits with 0 (one that goes
    // on is killed after a while, so that no simulator outlives the test).
    ::kill(pid, c.stop);
    bool ended = false;
    for (char ch;;) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 30000) <= 0) break;
      if (::read(out[0], &ch, 1) <= 0) {
        ended = true;
        break;
      }
    }
    EXPECT_TRUE(ended) << "it went on after the stop signal";
    if (!ended) ::kill(pid, SIGKILL);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(out[0]);
  }
}

// The port-mapper cases run in a mount and network namespace of their own, with an rpcbind on
// their own /run and loopback, so that the machine's port mapper, and a simulator a person runs
// beside the tests, are neither used nor changed: the test runs itself again there.
constexpr char kOwnPortMapper[] = "TELSIM_TEST_OWN_PORT_MAPPER";
constexpr char kRpcbind[] = "/usr/sbin/rpcbind";

// An rpcbind given sockets made here, as a service manager hands them over (the local socket, TCP
// and UDP port 111 of 127.0.0.1), so that a caller's question waits in them until it answers.
class OwnRpcbind {
 public:
  ~OwnRpcbind() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  std::string start() {
    const int local = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un u{};
    u.sun_family = AF_UNIX;
    std::strcpy(u.sun_path, "/run/rpcbind.sock");
    if (local < 0 || ::bind(local, reinterpret_cast<sockaddr*>(&u), sizeof u) != 0 || ::listen(local, 64) != 0)
      return std::string("the local socket: ") + std::strerror(errno);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(PMAPPORT);
    const int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(tcp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(tcp, 64) != 0 ||
        ::bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      return std::string("port 111: ") + std::strerror(errno);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    int given = 3;
    for (int fd : {local, tcp, udp}) posix_spawn_file_actions_adddup2(&fa, ::fcntl(fd, F_DUPFD_CLOEXEC, 100), given++);
    std::string script = std::string("export LISTEN_PID=$$ LISTEN_FDS=3; exec ") + kRpcbind + " -f";
    char sh[] = "/bin/sh", c[] = "-c";
    char* argv[] = {sh, c, script.data(), nullptr};
    const int rc = posix_spawn(&pid_, sh, &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) pid_ = -1;
    return rc == 0 ? "" : std::string("cannot start rpcbind: ") + std::strerror(rc);
  }

 private:
  pid_t pid_ = -1;
};

// The port mapper's entries of the program on 127.0.0.1:111 (its whole list, as rpcinfo -p reads
// it: GETPORT answers a version it does not hold with another one's port): "version port".
std::vector<std::string> mapped() {
  sockaddr_in mapper{};
  mapper.sin_family = AF_INET;
  mapper.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  mapper.sin_port = htons(PMAPPORT);
  std::vector<std::string> out;
  pmaplist* list = pmap_getmaps(&mapper);
  for (pmaplist* e = list; e; e = e->pml_next)
    if (e->pml_map.pm_prog == 351445 && e->pml_map.pm_prot == IPPROTO_TCP)
      out.push_back(std::to_string(e->pml_map.pm_vers) + " " + std::to_string(e->pml_map.pm_port));
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_pmaplist_ptr), reinterpret_cast<char*>(&list));
  std::sort(out.begin(), out.end());
  return out;
}
std::vector<std::string> entries(std::vector<unsigned> versions, unsigned port) {
  std::vector<std::string> out;
  for (unsigned v : versions) out.push_back(std::to_string(v) + " " + std::to_string(port));
  return out;
}

// Runs `command` (a program with its arguments, after variables of its own) through the shell
// and answers its output (standard output and error) and status; one still running after
// `seconds` is killed and said so.
std::pair<std::string, int> run(const std::string& command, int seconds = 120) {
  FILE* p = ::popen(("timeout -k 5 " + std::to_string(seconds) + " env " + command + " 2>&1").c_str(), "r");
  if (!p) return {"cannot run " + command, -1};
  std::string said;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) said += buffer;
  const int status = ::pclose(p);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 124)
    said += "\n[" + command + " did not end within " + std::to_string(seconds) + " s]";
  return {said, status};
}

// Registered with the port mapper, the simulator takes back at its end only the entries it made
// that still name its port: an entry of a simulator that runs is never replaced (the second one
// says so and ends), one left by a run that ended is, and one that another took over meanwhile
// stays.
TEST_F(TelsimTest, RegistersWithThePortMapperAndTakesBackOnlyItsOwnEntries) {
  if (!std::getenv(kOwnPortMapper)) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount and network namespace with an rpcbind of its own";
    if (::access(kRpcbind, X_OK) != 0) GTEST_SKIP() << "no rpcbind (" << kRpcbind << ")";
    if (run("unshare --mount --net --propagation private mount -t tmpfs tmpfs /run").second != 0)
      GTEST_SKIP() << "no mount and network namespace with a /run of its own here (unshare, mount)";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const auto [said, status] =
        run(std::string(kOwnPortMapper) + "=1 unshare --mount --net --propagation private " + self +
            " --gtest_filter=TelsimTest.RegistersWithThePortMapperAndTakesBackOnlyItsOwnEntries");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
    return;
  }
  // Inside: its own /run (where the local socket is) and its own loopback.
  ASSERT_EQ(::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755"), 0) << std::strerror(errno);
  {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq lo{};
    std::strcpy(lo.ifr_name, "lo");
    ASSERT_EQ(::ioctl(fd, SIOCGIFFLAGS, &lo), 0);
    lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
    ASSERT_EQ(::ioctl(fd, SIOCSIFFLAGS, &lo), 0) << std::strerror(errno);
    ::close(fd);
  }
  OwnRpcbind rpcbind;
  ASSERT_EQ(rpcbind.start(), "");

  ASSERT_TRUE(sim_.start(TELSIM_PROGRAM, {"--mode", "synthetic", "--versions", "10-12", "--register", "yes"}))
      << sim_.error();
  const auto first = entries({10, 11, 12}, sim_.program());
  EXPECT_EQ(mapped(), first);
  // A second simulator finds them served: it says so and ends, and changes nothing.
  const auto [said, status] = run(std::string(TELSIM_PROGRAM) +
                                  " --mode synthetic --versions 11-13 --register yes --end-with-input yes </dev/null");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status << " " << said;
  EXPECT_NE(said.find("names port " + std::to_string(sim_.program()) + " for version 11, where another program answers"),
            std::string::npos)
      << said;
  EXPECT_EQ(mapped(), first);
  sim_.stop();
  EXPECT_EQ(mapped(), std::vector<std::string>{});

  // An entry at a port where nothing answers (a run that ended without taking it back) is
  // replaced; one that another program took over meanwhile stays at the end.
  const uint16_t gone = free_port(), other = free_port();
  ASSERT_TRUE(pmap_set(351445, 10, IPPROTO_TCP, gone));
  ASSERT_TRUE(sim_.start(TELSIM_PROGRAM, {"--mode", "synthetic", "--versions", "10-11", "--register", "yes"}))
      << sim_.error();
  EXPECT_EQ(mapped(), entries({10, 11}, sim_.program()));
  pmap_unset(351445, 11);
  ASSERT_TRUE(pmap_set(351445, 11, IPPROTO_TCP, other));
  sim_.stop();
  EXPECT_EQ(mapped(), entries({11}, other));
}

// A trace or an event text handed to the system is written to its log (its error output), one
// line each, with control characters as '?'.
TEST_F(TelsimTest, TracesAndEventTextsHandedToTheSystemAreWrittenToItsLog) {
  const std::string log = dir_ + "/telsim.log";
  const int into = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(into, 0);
  const int own = ::dup(2);
  ::dup2(into, 2);  // the simulator's error output, for its start only
  start();
  ::dup2(own, 2);
  ::close(own);
  ::close(into);
  CLIENT* c = conn_.handle();
  char trace[] = "Ab\001c\177d", event[] = "Zeile\tzwei";
  vs_lpstr_t text = trace;
  EXPECT_EQ(status_of(c, vs_trace_10(&text, c)), "ok true");
  text = event;
  EXPECT_EQ(status_of(c, vs_el_report_10(&text, c)), "ok true");
  std::ifstream in(log);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find("telsim: trace: Ab?c?d\n"), std::string::npos) << "the log holds: " << said;
  EXPECT_NE(said.find("telsim: event: Zeile?zwei\n"), std::string::npos) << "the log holds: " << said;
}

// A read of the charges' general data the system's database refuses (its data file cut off
// under it) is refused to the older interface with the same error as to the newer one.
TEST_F(TelsimTest, ARefusedReadOfTheChargesGeneralDataCarriesItsErrorToTheOlderCaller) {
  start();
  for (const auto& file : fs::recursive_directory_iterator(dir_ + "/db/recstore/dbx"))
    if (file.path().extension() == ".d01") fs::resize_file(file.path(), 0);
  CLIENT* c = conn_.handle();
  Answer<vs_geballg2_res_t> newer(vs_geballg2_get_10(nullptr, c), c, xdr_vs_geballg2_res_t);
  ASSERT_TRUE(newer) << "no answer";
  ASSERT_EQ(newer->ok, 0) << "the newer read was not refused";
  Answer<vs_geballg_res_t> older(vs_geballg_get_10(nullptr, c), c, xdr_vs_geballg_res_t);
  ASSERT_TRUE(older) << "no answer";
  EXPECT_EQ(older->ok, 0);
  EXPECT_NE(newer->vs_geballg2_res_t_u.errorinfo.code, 0u);
  EXPECT_EQ(older->vs_geballg_res_t_u.errorinfo.code, newer->vs_geballg2_res_t_u.errorinfo.code)
      << "the older caller is refused without the error the newer one is told";
}

// A team's reset is answered as done for a team that is there, and refused with the routine's
// error for one that is not.
TEST_F(TelsimTest, ATeamsResetIsDoneForATeamThereAndRefusedForNone) {
  start();
  CLIENT* c = conn_.handle();
  vs_teaminfo_t in{};
  in.teamtyp = VS_TEAMTYP_TOP;
  vs_team_reset_arg_t reset{};
  {
    Answer<vs_teaminfo_res_t> made(vs_team_create_10(&in, c), c, xdr_vs_teaminfo_res_t);
    ASSERT_TRUE(made && made->ok) << (made ? made->vs_teaminfo_res_t_u.errorinfo.code : 0);
    reset.teamid = made->vs_teaminfo_res_t_u.value.teamid;
  }
  EXPECT_EQ(status_of(c, vs_team_reset_10(&reset, c)), "ok true") << "the reset of a team that is there";
  reset.teamid = vs_id_t{{4, 3, 2, 1}};
  Answer<vs_teaminfo_res_t> read(vs_teaminfo_get_10(&reset.teamid, c), c, xdr_vs_teaminfo_res_t);
  ASSERT_TRUE(read && !read->ok);
  EXPECT_EQ(status_of(c, vs_team_reset_10(&reset, c)), "refused " + std::to_string(read->vs_teaminfo_res_t_u.errorinfo.code))
      << "the reset of a team that is not there";
}

}  // namespace
