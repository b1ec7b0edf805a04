// The simulator as a client meets it, through the service's own client stubs: its file system
// (the release list, open files, paths), its port mapper on a port given, and its registration
// with the machine's port mapper.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <rpc/pmap_clnt.h>
#include <rpc/pmap_prot.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "peers/rpc_peer.h"
#include "peers/telsim_process.h"
#include "platform/paths.h"
#include "platform/registry/test_support.h"
#include "telvo_prog.h"
#include "telvorpc/connection.h"
#include "telvorpc/test_support.h"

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

// Whether the machine's port mapper answers on its local socket (a socket file left by one that
// ended refuses at once).
bool rpcbind_runs() {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, "/run/rpcbind.sock");
  const bool up = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (fd >= 0) ::close(fd);
  return up;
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

// An activated backup is the database the system serves: what was changed since it was made is
// gone, and the progress the wizards poll runs to its end.
TEST_F(TelsimBackupTest, ARestoredBackupReplacesTheDatabaseAndItsProgressEnds) {
  start();
  set_customer("Vorher GmbH");
  make_backup("Montag");
  set_customer("Nachher AG");
  ASSERT_EQ(customer(), "Nachher AG");
  EXPECT_EQ(restore("Montag", 1), 0u);
  EXPECT_EQ(customer(), "Vorher GmbH");
  EXPECT_EQ(progress_until_done(conn_.handle()),
            (std::vector<std::pair<unsigned, unsigned>>{{1, 2}, {2, 2}}));
  EXPECT_EQ(progress_until_done(conn_.handle()), (std::vector<std::pair<unsigned, unsigned>>{{2, 2}}));
  // The database serves changes after it as before.
  set_customer("Danach KG");
  EXPECT_EQ(customer(), "Danach KG");
}

// A backup that is not there, a type it does not hold and one whose records are gone are
// refused with their reasons; the database stays as it was and no work starts.
TEST_F(TelsimBackupTest, AnActivationThatCannotBeDoneIsRefusedAndChangesNothing) {
  start();
  make_backup("Montag");
  progress_until_done(conn_.handle());
  set_customer("Heute");
  ASSERT_TRUE(fs::create_directories(files() + "/ide/backup/Leer"));
  fs::copy_file(files() + "/ide/backup/Montag/backup.ini", files() + "/ide/backup/Leer/backup.ini");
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.type));
    EXPECT_EQ(restore(c.label, c.type), c.code);
    EXPECT_EQ(customer(), "Heute");
  }
  EXPECT_EQ(progress_until_done(conn_.handle()), (std::vector<std::pair<unsigned, unsigned>>{{2, 2}}));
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
  // The backup made before the reset still brings its data back.
  EXPECT_EQ(restore("Montag", 1), 0u);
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
    const std::string command = std::string(TELSIM_PROGRAM) + " --mode routines --db " + theirs + " 2>&1 </dev/null";
    FILE* run = ::popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, run)) said += buffer;
    const int status = ::pclose(run);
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
  auto words = [&](std::vector<uint32_t> w) {
    for (uint32_t& v : w) v = htonl(v);
    return ::send(fd, w.data(), w.size() * 4, 0) == static_cast<ssize_t>(w.size() * 4);
  };
  auto answer = [&](size_t n) {
    std::vector<uint32_t> w(n);
    size_t got = 0;
    while (got < n * 4) {
      const ssize_t r = ::recv(fd, reinterpret_cast<char*>(w.data()) + got, n * 4 - got, 0);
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

// With the machine's port mapper running, the simulator registers there (over its local
// socket) and takes the registration back when it ends.
TEST_F(TelsimTest, RegistersWithTheMachinesPortMapperAndTakesItBack) {
  if (!rpcbind_runs()) GTEST_SKIP() << "the machine's port mapper (rpcbind) does not run";
  ASSERT_TRUE(sim_.start(TELSIM_PROGRAM, {"--mode", "synthetic", "--versions", "10-12", "--register", "yes"}))
      << sim_.error();
  sockaddr_in mapper{};
  mapper.sin_family = AF_INET;
  mapper.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  mapper.sin_port = htons(PMAPPORT);
  for (u_long v : {10, 11, 12}) EXPECT_EQ(pmap_getport(&mapper, 351445, v, IPPROTO_TCP), sim_.program()) << v;
  sim_.stop();
  EXPECT_EQ(pmap_getport(&mapper, 351445, 10, IPPROTO_TCP), 0);
}

}  // namespace
