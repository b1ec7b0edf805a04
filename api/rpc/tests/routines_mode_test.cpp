// The simulator in routines mode answers a procedure exactly as the routine of the same method
// answers in this process, on a database seeded the same way (bytes of the result unions equal).
#include <stdlib.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analogue_terminal.h"

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr.h"
#include "kfgr/test_support.h"
#include "kfgr/users.h"
#include "peers/telsim_process.h"
#include "platform/bytes.h"
#include "platform/registry/test_support.h"
#include "recstore/test_support.h"
#include "telvo_prog.h"
#include "telvorpc/connection.h"
#include "telvorpc/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace rt = telvorpc::testing;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

template <class T>
std::vector<char> encode(bool_t (*proc)(XDR*, T*), T* value) {
  std::vector<char> bytes(xdr_sizeof(reinterpret_cast<xdrproc_t>(proc), value));
  XDR x;
  xdrmem_create(&x, bytes.data(), static_cast<u_int>(bytes.size()), XDR_ENCODE);
  if (!proc(&x, value)) return {'?'};
  return bytes;
}

// The bytes of a routine's answer as the result union R.
#define ROUTINE_BYTES(R, routine_result)                                \
  ([&] {                                                                \
    const auto& rr = (routine_result);                                  \
    R res;                                                              \
    std::memset(static_cast<void*>(&res), 0, sizeof res);               \
    res.ok = rr.ok ? 1 : 0;                                             \
    if (rr.ok)                                                          \
      res.R##_u.value = rr.value;                                       \
    else                                                                \
      res.R##_u.errorinfo = rr.errorinfo;                               \
    return encode(xdr_##R, &res);                                       \
  }())

// The bytes of a stub's answer, released afterwards.
#define STUB_BYTES(R, call, client)                                                                  \
  ([&] {                                                                                             \
    R* got = (call);                                                                                 \
    if (!got) return std::vector<char>{'-'};                                                         \
    std::vector<char> bytes = encode(xdr_##R, got);                                                  \
    clnt_freeres(client, reinterpret_cast<xdrproc_t>(xdr_##R), reinterpret_cast<char*>(got));       \
    return bytes;                                                                                    \
  }())

class RoutinesMode : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::registry::testing::use_memory_store();
    rt::reset_rpc_state();
    rt::set_sleeper([](std::chrono::milliseconds) {});
    char pattern[] = "/tmp/telsim_routines_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
  }
  void TearDown() override {
    dbv__win32_recstore_close();
    kfgr_reset_for_tests();
    recstore__reset_for_tests();
    rt::reset_rpc_state();
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  std::string base_;
};

TEST_F(RoutinesMode, AnswersWhatTheRoutinesAnswerInProcess) {
  peers::TelsimProcess sim;
  ASSERT_TRUE(sim.start(TELSIM_PROGRAM, {"--mode", "routines", "--db", base_ + "/sim", "--country", "1", "--language",
                                         "1", "--base", "100", "--systype", "1"}))
      << sim.error();
  // Every procedure of a row whose routine exists (571), the later rows over an older routine
  // or served by the simulator itself (74), the system's address, variant and clock (4), and its
  // files, releases, backups (listed, made, removed, uploaded), maintenance log, overview,
  // restrictions and the voice-mail and auto-attendant searches (33), a logged-on user's rights
  // (1), the restore, save and reset of its data (3), the notification switch (1), the releases
  // uploaded, activated and removed (3), the wake-up announcement languages (3), and the rows the
  // offline class does not serve that a running system answers (39: older records, voice mail,
  // resets, the numbering-plan check, the diagnostic memory, traces and event reports).
  EXPECT_EQ(sim.routines(), 732u);
  rt::set_portmapper_ports(sim.pmap_udp(), sim.pmap_udp());
  telvorpc::CRpcConnection conn;
  ASSERT_EQ(conn.Connect("127.0.0.1", 0, 10), platform::com::S_OK);
  CLIENT* c = conn.handle();

  fs::create_directories(base_ + "/off");
  ASSERT_EQ(dbv__win32_recstore_open((base_ + "/off/").c_str()), 0u);
  ASSERT_EQ(kfgr__offline_init3(1, 1, "100", 1), 1);

  auto version = kfgr__vs_versioninfo_get();
  EXPECT_EQ(version.ok, 1u);
  EXPECT_EQ(STUB_BYTES(vs_versioninfo_res_t, vs_versioninfo_get_10(nullptr, c), c),
            ROUTINE_BYTES(vs_versioninfo_res_t, version));

  // An analogue terminal created on both sides: the seeded analogue module (slot 3) and the
  // first tenant have the same ids in both databases.
  vs_eginfo2_t record;
  ASSERT_TRUE(telvo_test::analogue_terminal_record(1, "504", &record));
  auto created = kfgr__vs_eg_create2(record);
  ASSERT_EQ(created.ok, 1u) << created.errorinfo.code;
  EXPECT_EQ(STUB_BYTES(vs_eginfo2_res_t, vs_eg_create2_10(&record, c), c), ROUTINE_BYTES(vs_eginfo2_res_t, created));

  // A terminal search over the whole system, then each terminal found and an unknown one.
  vs_egsearchfilter_t filter{};
  auto begun = kfgr__vs_egsearch_begin(filter);
  EXPECT_EQ(STUB_BYTES(vs_cookie_res_t, vs_egsearch_begin_10(&filter, c), c), ROUTINE_BYTES(vs_cookie_res_t, begun));
  ASSERT_EQ(begun.ok, 1u);
  // The cookie lives in the routine's storage, which its next call rewrites: send a copy.
  std::vector<char> cookie(begun.value.cookie.cookie_val, begun.value.cookie.cookie_val + begun.value.cookie.cookie_len);
  vs_egsearch_next2_arg_t next{{{static_cast<u_int>(cookie.size()), cookie.data()}}, 50};
  auto found = kfgr__vs_egsearch_next2(next);
  EXPECT_EQ(STUB_BYTES(vs_egsearchinfo2listinfo_res_t, vs_egsearch_next2_10(&next, c), c),
            ROUTINE_BYTES(vs_egsearchinfo2listinfo_res_t, found));
  std::vector<vs_id_t> ids{vs_id_t{{'\x40', '\xE2', '\1', 0}}};  // 123456: no such terminal
  if (found.ok)
    for (u_int i = 0; i < found.value.eginfo2list.vs_eginfo2list_t_len; ++i)
      ids.push_back(found.value.eginfo2list.vs_eginfo2list_t_val[i].egid);
  EXPECT_GE(ids.size(), 2u);
  for (vs_id_t& id : ids) {
    auto in_process = kfgr__vs_eginfo2_get(id);
    EXPECT_EQ(STUB_BYTES(vs_eginfo2_res_t, vs_eginfo2_get_10(&id, c), c), ROUTINE_BYTES(vs_eginfo2_res_t, in_process));
  }

  // Both databases export to the same files.
  fs::create_directories(base_ + "/exp_sim");
  fs::create_directories(base_ + "/exp_off");
  EXPECT_EQ(sim.command("checkpoint " + base_ + "/exp_sim"), "checkpoint 0");
  ASSERT_EQ(dbv__win32_recstore_export((base_ + "/exp_off").c_str(), kfgr_g1__get_dbinf_ptr(2)), 0u);
  size_t files = 0;
  for (const auto& f : fs::directory_iterator(base_ + "/exp_off")) {
    ++files;
    const fs::path other = fs::path(base_ + "/exp_sim") / f.path().filename();
    EXPECT_EQ(read_file(f.path()), read_file(other)) << f.path().filename();
  }
  EXPECT_GT(files, 0u);
}

}  // namespace

// The rows no routine answers: the login name's user id through the users' routine, as the
// offline class gives it, a name too long for a login refused; and what only a running system
// has: its clock keeps a stored zone and time, its address and variant are those it was made in.
TEST_F(RoutinesMode, TheSimulatorsOwnRowsAnswerAsTheSystemAndKeepWhatIsStored) {
  peers::TelsimProcess sim;
  ASSERT_TRUE(sim.start(TELSIM_PROGRAM, {"--mode", "routines", "--db", base_ + "/sim", "--country", "1", "--language",
                                         "1", "--base", "100", "--systype", "1"}))
      << sim.error();
  rt::set_portmapper_ports(sim.pmap_udp(), sim.pmap_udp());
  telvorpc::CRpcConnection conn;
  ASSERT_EQ(conn.Connect("127.0.0.1", 0, 10), platform::com::S_OK);
  CLIENT* c = conn.handle();
  fs::create_directories(base_ + "/off");
  ASSERT_EQ(dbv__win32_recstore_open((base_ + "/off/").c_str()), 0u);
  ASSERT_EQ(kfgr__offline_init3(1, 1, "100", 1), 1);

  for (const char* name : {"admin", "nobody", ""}) {
    char login[8] = {};
    std::memcpy(login, name, std::strlen(name));
    const auto in_process = kfgr__vs_uid_get(login);
    vs_id_res_t want;
    std::memset(static_cast<void*>(&want), 0, sizeof want);
    want.ok = in_process.ok ? 1 : 0;
    if (in_process.ok)
      for (int i = 0; i < 4; ++i) want.vs_id_res_t_u.value.id[i] = static_cast<char>(in_process.value >> (8 * i));
    else
      want.vs_id_res_t_u.errorinfo = in_process.errorinfo;
    vs_lpstr_t arg = const_cast<char*>(name);
    EXPECT_EQ(STUB_BYTES(vs_id_res_t, vs_userid_get_10(&arg, c), c), encode(xdr_vs_id_res_t, &want)) << name;
  }
  vs_lpstr_t long_name = const_cast<char*>("administrator");
  vs_id_res_t* refused = vs_userid_get_10(&long_name, c);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->ok, 0);
  clnt_freeres(c, reinterpret_cast<xdrproc_t>(xdr_vs_id_res_t), reinterpret_cast<char*>(refused));

  const auto now = static_cast<vs_time_t>(std::time(nullptr));
  vs_timeinfo_set_args_t set{};
  set.mode = 1;
  set.timeinfo.time = now - 86400;  // a day back
  set.timeinfo.timezone.zone = 85;
  set.timeinfo.timezone.bias = 0;
  vs_timeinfo_res_t* stored = vs_timeinfo_set_10(&set, c);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->ok, 1);
  clnt_freeres(c, reinterpret_cast<xdrproc_t>(xdr_vs_timeinfo_res_t), reinterpret_cast<char*>(stored));
  vs_timeinfo_res_t* clock = vs_timeinfo_get_10(nullptr, c);
  ASSERT_NE(clock, nullptr);
  ASSERT_EQ(clock->ok, 1);
  EXPECT_EQ(clock->vs_timeinfo_res_t_u.value.timezone.zone, 85u);
  EXPECT_GE(clock->vs_timeinfo_res_t_u.value.time, now - 86400);
  EXPECT_LT(clock->vs_timeinfo_res_t_u.value.time, now - 86400 + 60);
  clnt_freeres(c, reinterpret_cast<xdrproc_t>(xdr_vs_timeinfo_res_t), reinterpret_cast<char*>(clock));

  vs_systeminfo_res_t* system = vs_systeminfo_get_10(nullptr, c);
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->ok, 1);
  EXPECT_EQ(system->vs_systeminfo_res_t_u.value.country, VS_COUNTRY_DEU);
  EXPECT_EQ(system->vs_systeminfo_res_t_u.value.language, VS_LANGUAGE_GERMAN);
  EXPECT_EQ(std::string(system->vs_systeminfo_res_t_u.value.base_number.tlnrnr, 3), "100");
  EXPECT_STREQ(system->vs_systeminfo_res_t_u.value.ipaddr.ipaddr, "127.0.0.1");
  clnt_freeres(c, reinterpret_cast<xdrproc_t>(xdr_vs_systeminfo_res_t), reinterpret_cast<char*>(system));

  vs_quickinfo3_res_t* quick = vs_quickinfo3_get_10(nullptr, c);
  ASSERT_NE(quick, nullptr);
  ASSERT_EQ(quick->ok, 1);
  const vs_quickinfo2_t& q = quick->vs_quickinfo3_res_t_u.value.quickinfo2;
  EXPECT_GT(q.quickinfo.flashcardcap, q.quickinfo.flashcardused);
  EXPECT_EQ(q.resettime, 0u) << "no reset is scheduled";
  clnt_freeres(c, reinterpret_cast<xdrproc_t>(xdr_vs_quickinfo3_res_t), reinterpret_cast<char*>(quick));
}

namespace {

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

// The names, kinds and sizes a folder of the simulator's file system lists, or "refused N".
std::vector<std::string> listing(CLIENT* c, const char* path) {
  vs_lpstr_t arg = const_cast<char*>(path);
  Answer<vs_cookie_res_t> begun(vs_fsitemsearch_begin_10(&arg, c), c, xdr_vs_cookie_res_t);
  if (!begun) return {"no answer"};
  if (!begun->ok) return {"refused " + std::to_string(begun->vs_cookie_res_t_u.errorinfo.code)};
  const vs_cookie_t& cookie = begun->vs_cookie_res_t_u.value;
  std::vector<char> bytes(cookie.cookie.cookie_val, cookie.cookie.cookie_val + cookie.cookie.cookie_len);
  std::vector<std::string> out;
  for (int page = 0;; ++page) {
    if (page == 10000) return {"no end after 10000 pages"};  // a search that never ends fails here
    vs_fsitemsearch_next_args_t next{{{static_cast<u_int>(bytes.size()), bytes.data()}}, 4};
    Answer<vs_fsitemsearchinfo_res_t> got(vs_fsitemsearch_next_10(&next, c), c, xdr_vs_fsitemsearchinfo_res_t);
    if (!got || !got->ok) return {"next failed"};
    const vs_fsiteminfolist_t& list = got->vs_fsitemsearchinfo_res_t_u.value.fsiteminfolist;
    if (list.vs_fsiteminfolist_t_len == 0) break;
    for (u_int i = 0; i < list.vs_fsiteminfolist_t_len; ++i) {
      const vs_fsiteminfo_t& item = list.vs_fsiteminfolist_t_val[i];
      out.push_back(std::string(item.name) + ((item.attr & 0x4000) ? "/" : " " + std::to_string(item.size)) + " @" +
                    std::to_string(item.mtime));
    }
  }
  vs_cookie_t end{{static_cast<u_int>(bytes.size()), bytes.data()}};
  Answer<vs_bool_res_t> ended(vs_fsitemsearch_end_10(&end, c), c, xdr_vs_bool_res_t);
  if (!ended || !ended->ok) out.push_back("end failed");
  return out;
}

void put_file(const fs::path& p, const std::string& bytes, time_t mtime) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  fs::last_write_time(p, fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(mtime)));
}

}  // namespace

// What the simulator keeps is what its folder holds: a new one lists its own folders on its
// volume and no file, no backup and no release, has logged no maintenance and refuses to load a
// codec file it does not have; files put into its folder are listed with their sizes in bytes
// and their own dates, and the flash card's use counts them. A procedure nothing serves is
// refused, never answered with made-up values.
TEST_F(RoutinesMode, TheSimulatorsFilesBackupsAndOverviewAreWhatItsFolderHolds) {
  peers::TelsimProcess sim;
  ASSERT_TRUE(sim.start(TELSIM_PROGRAM, {"--mode", "routines", "--db", base_ + "/sim", "--country", "49", "--language",
                                         "1", "--base", "10", "--systype", "1"}))
      << sim.error();
  rt::set_portmapper_ports(sim.pmap_udp(), sim.pmap_udp());
  telvorpc::CRpcConnection conn;
  ASSERT_EQ(conn.Connect("127.0.0.1", 0, 10), platform::com::S_OK);
  CLIENT* c = conn.handle();

  // The country it was made in, as its version record and its system record report it.
  {
    Answer<vs_versioninfo_res_t> version(vs_versioninfo_get_10(nullptr, c), c, xdr_vs_versioninfo_res_t);
    ASSERT_TRUE(version && version->ok);
    EXPECT_EQ(version->vs_versioninfo_res_t_u.value.country, VS_COUNTRY_DEU);
    Answer<vs_systeminfo_res_t> system(vs_systeminfo_get_10(nullptr, c), c, xdr_vs_systeminfo_res_t);
    ASSERT_TRUE(system && system->ok);
    EXPECT_EQ(system->vs_systeminfo_res_t_u.value.country, VS_COUNTRY_DEU);
  }

  auto overview = [&] {
    Answer<vs_quickinfo_res_t> q(vs_quickinfo_get_10(nullptr, c), c, xdr_vs_quickinfo_res_t);
    EXPECT_TRUE(q && q->ok);
    return q && q->ok ? q->vs_quickinfo_res_t_u.value : vs_quickinfo_t{};
  };
  auto backups = [&] {
    Answer<vs_backupinfolist_res_t> b(vs_backupinfolist_get_10(nullptr, c), c, xdr_vs_backupinfolist_res_t);
    std::vector<std::string> out;
    if (!b || !b->ok) return std::vector<std::string>{"refused"};
    const vs_backupinfolist_t& list = b->vs_backupinfolist_res_t_u.value;
    for (u_int i = 0; i < list.vs_backupinfolist_t_len; ++i)
      out.push_back(std::string(list.vs_backupinfolist_t_val[i].backuplabel.backuplabel, 60).c_str() + std::string(" @") +
                    std::to_string(list.vs_backupinfolist_t_val[i].backupdate) + " " +
                    list.vs_backupinfolist_t_val[i].directory.path);
    return out;
  };
  auto load_codec = [&](const char* path) {
    vs_codecfile_load_args_t args{};
    std::snprintf(args.path.path, sizeof args.path.path, "%s", path);
    Answer<vs_bool_res_t> loaded(vs_codecfile_load_10(&args, c), c, xdr_vs_bool_res_t);
    if (!loaded) return std::string("no answer");
    return loaded->ok ? std::string("loaded") : "refused " + std::to_string(loaded->vs_bool_res_t_u.errorinfo.code);
  };

  const auto volumes = listing(c, "");
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0].rfind("ide/ @", 0), 0u);
  std::vector<std::string> folders;
  for (const std::string& f : listing(c, "/ide/")) folders.push_back(f.substr(0, f.find(' ')));
  EXPECT_EQ(folders, (std::vector<std::string>{"backup/", "codec/", "database/", "etc/", "release/", "var/"}));
  EXPECT_EQ(listing(c, "/ide/var/"), std::vector<std::string>{});
  EXPECT_EQ(backups(), std::vector<std::string>{});
  vs_quickinfo_t q = overview();
  EXPECT_EQ(q.flashcardcap, 512u * 1024 * 1024) << "bytes";
  EXPECT_EQ(q.flashcardused, 0u);
  EXPECT_EQ(q.lastmaintenanceloginfo.date, 0xFFFFFFFFu) << "none logged";
  EXPECT_EQ(load_codec("/ide/codec/g729.cod"), "refused 28");
  EXPECT_EQ(load_codec(""), "refused 28");
  {
    vs_backup_restore_args_t restore{};
    Answer<vs_bool_res_t> restored(vs_backup_restore_10(&restore, c), c, xdr_vs_bool_res_t);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->ok, 0);
    EXPECT_EQ(restored->vs_bool_res_t_u.errorinfo.code, 65u) << "no such backup, not made up";
  }

  const fs::path files = base_ + "/sim/files";
  put_file(files / "ide/var/errorlog.dat", std::string(1000, 'e'), 1700000000);
  put_file(files / "ide/backup/Monday/backup.ini", "[neutral]\nlabel=Monday\ndate=1700000100\n", 1700000100);
  put_file(files / "ide/codec/g729.cod", "codec", 1700000200);
  const uintmax_t stored = 1000 + fs::file_size(files / "ide/backup/Monday/backup.ini") + 5;

  EXPECT_EQ(listing(c, "/ide/var/"), std::vector<std::string>{"errorlog.dat 1000 @1700000000"});
  EXPECT_EQ(listing(c, "ide/var"), std::vector<std::string>{"errorlog.dat 1000 @1700000000"});
  EXPECT_EQ(listing(c, "/ide/var/errorlog.dat"), std::vector<std::string>{"refused 46"});
  EXPECT_EQ(listing(c, "/ide/nothing"), std::vector<std::string>{"refused 28"});
  EXPECT_EQ(listing(c, "/ide/../../"), std::vector<std::string>{"refused 28"}) << "never outside its folder";
  EXPECT_EQ(backups(), std::vector<std::string>{"Monday @1700000100 /ide/backup/Monday/"});
  EXPECT_EQ(load_codec("/ide/codec/g729.cod"), "loaded");
  EXPECT_EQ(load_codec("/ide/codec"), "refused 28") << "a folder is no codec file";

  // A folder made with the name the system gives it, renamed and removed; the root is no item.
  auto create = [&](const char* folder, const char* name, unsigned attr) {
    vs_fsitem_create_args_t args{const_cast<char*>(folder), {}};
    args.fsiteminfo.attr = attr;
    std::snprintf(args.fsiteminfo.name, sizeof args.fsiteminfo.name, "%s", name);
    Answer<vs_fsiteminfo_res_t> made(vs_fsitem_create_10(&args, c), c, xdr_vs_fsiteminfo_res_t);
    if (!made) return std::string("no answer");
    return made->ok ? std::string(made->vs_fsiteminfo_res_t_u.value.name)
                    : "refused " + std::to_string(made->vs_fsiteminfo_res_t_u.errorinfo.code);
  };
  auto rename = [&](const char* path, const char* name) {
    vs_fsiteminfo_set_args_t args{const_cast<char*>(path), {}};
    args.fsiteminfo.attr = 0755;
    std::snprintf(args.fsiteminfo.name, sizeof args.fsiteminfo.name, "%s", name);
    Answer<vs_fsiteminfo_res_t> set(vs_fsiteminfo_set_10(&args, c), c, xdr_vs_fsiteminfo_res_t);
    if (!set) return std::string("no answer");
    return set->ok ? std::string(set->vs_fsiteminfo_res_t_u.value.name)
                   : "refused " + std::to_string(set->vs_fsiteminfo_res_t_u.errorinfo.code);
  };
  auto remove = [&](const char* path) {
    vs_lpstr_t arg = const_cast<char*>(path);
    Answer<vs_bool_res_t> removed(vs_fsitem_remove_10(&arg, c), c, xdr_vs_bool_res_t);
    if (!removed) return std::string("no answer");
    return removed->ok ? std::string("removed")
                       : "refused " + std::to_string(removed->vs_bool_res_t_u.errorinfo.code);
  };
  EXPECT_EQ(create("/ide/var", "", 0x4000), "New folder");
  EXPECT_EQ(create("/ide/var", "", 0x4000), "New folder (2)");
  EXPECT_EQ(create("/ide/var", "../escape", 0), "refused 56");
  EXPECT_EQ(create("/ide/var", "errorlog.dat", 0), "refused 40");
  EXPECT_EQ(rename("/ide/var/New folder", "logs"), "logs");
  EXPECT_EQ(rename("/ide/var/logs", "New folder (2)"), "refused 40");
  EXPECT_EQ(rename("/ide/var/logs", "a/b"), "refused 56");
  EXPECT_EQ(rename("", "elsewhere"), "refused 28");
  EXPECT_EQ(remove("/ide/var/logs"), "removed");
  EXPECT_EQ(remove("/ide/var/New folder (2)"), "removed");
  EXPECT_EQ(remove(""), "refused 28");
  EXPECT_EQ(remove("/ide/var/logs"), "refused 28");
  EXPECT_EQ(listing(c, "/ide/var/"), std::vector<std::string>{"errorlog.dat 1000 @1700000000"});

  // A backup made now: the database's files and its description in a folder of its label, listed
  // with its date and complete at once; a label taken or unfit for a folder refused.
  auto make_backup = [&](const char* label) {
    vs_backup_create_args_t args{};
    args.backuptype = 1;
    std::snprintf(args.backuplabel.backuplabel, sizeof args.backuplabel.backuplabel, "%s", label);
    std::snprintf(args.backupcomment.backupcomment, sizeof args.backupcomment.backupcomment, "before the move");
    Answer<vs_backupinfo_res_t> made(vs_backup_create_10(&args, c), c, xdr_vs_backupinfo_res_t);
    if (!made) return std::string("no answer");
    return made->ok ? std::string(made->vs_backupinfo_res_t_u.value.directory.path)
                    : "refused " + std::to_string(made->vs_backupinfo_res_t_u.errorinfo.code);
  };
  auto remove_backup = [&](const char* label) {
    vs_backuplabel_t l{};
    std::snprintf(l.backuplabel, sizeof l.backuplabel, "%s", label);
    Answer<vs_bool_res_t> removed(vs_backup_remove_10(&l, c), c, xdr_vs_bool_res_t);
    if (!removed) return std::string("no answer");
    return removed->ok ? std::string("removed") : "refused " + std::to_string(removed->vs_bool_res_t_u.errorinfo.code);
  };
  const auto before = static_cast<unsigned>(std::time(nullptr));
  EXPECT_EQ(make_backup("Tuesday"), "/ide/backup/Tuesday/");
  EXPECT_EQ(make_backup("Tuesday"), "refused 40");
  EXPECT_EQ(make_backup("a/b"), "refused 56");
  EXPECT_EQ(make_backup(""), "refused 56");
  EXPECT_TRUE(fs::exists(files / "ide/backup/Tuesday/backup.ini"));
  EXPECT_GT(std::distance(fs::directory_iterator(files / "ide/backup/Tuesday"), fs::directory_iterator()), 1)
      << "the database's files beside the description";
  const auto kept = backups();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], "Monday @1700000100 /ide/backup/Monday/");
  const unsigned dated = static_cast<unsigned>(std::stoul(kept[1].substr(kept[1].find('@') + 1)));
  EXPECT_GE(dated, before);
  EXPECT_LE(dated, before + 60);
  // The backup runs on after its call: its progress, polled, reaches its end.
  for (int poll = 0;; ++poll) {
    Answer<vs_progressinfo_res_t> progress(vs_backup_get_progressinfo_10(nullptr, c), c, xdr_vs_progressinfo_res_t);
    ASSERT_TRUE(progress && progress->ok);
    const vs_progressinfo_t& p = progress->vs_progressinfo_res_t_u.value;
    if (p.completed >= p.total) break;
    ASSERT_LT(poll, 10) << "the backup never ends: " << p.completed << " of " << p.total;
  }
  EXPECT_EQ(remove_backup("Tuesday"), "removed");
  EXPECT_EQ(remove_backup("Tuesday"), "refused 65");
  EXPECT_EQ(backups(), std::vector<std::string>{"Monday @1700000100 /ide/backup/Monday/"});

  vs_maintenanceloginfo_t entry{};
  entry.cause = VS_MAINTENANCECAUSE_GENERAL;
  entry.date = 1700000300;
  std::snprintf(entry.notice, sizeof entry.notice, "fan replaced");
  {
    Answer<vs_maintenanceloginfo_res_t> made(vs_maintenancelog_create_10(&entry, c), c,
                                             xdr_vs_maintenanceloginfo_res_t);
    ASSERT_TRUE(made && made->ok);
  }
  q = overview();
  EXPECT_EQ(q.flashcardused, stored) << "what the backup took is given back";
  EXPECT_EQ(q.lastmaintenanceloginfo.date, 1700000300u);
  EXPECT_STREQ(q.lastmaintenanceloginfo.notice, "fan replaced");
}

namespace {

// The simulator of each release names that release in its own backups: in the description it
// writes and in the record it answers, as the offline export of that release does.
TEST_F(RoutinesMode, TheSimulatorsBackupsNameItsRelease) {
  for (const char* release : {"1.0", "1.2", "2.1", "4.0", "6.2"}) {
    SCOPED_TRACE(release);
    const std::string db = base_ + "/sim" + release;
    peers::TelsimProcess sim;
    ASSERT_TRUE(sim.start(TELSIM_PROGRAM, {"--mode", "routines", "--db", db, "--release", release, "--country", "49",
                                           "--language", "1", "--base", "10", "--systype", "1"}))
        << sim.error();
    rt::set_portmapper_ports(sim.pmap_udp(), sim.pmap_udp());
    telvorpc::CRpcConnection conn;
    ASSERT_EQ(conn.Connect("127.0.0.1", 0, 10), platform::com::S_OK);
    CLIENT* c = conn.handle();
    vs_backup_create_args_t args{};
    args.backuptype = 1;
    std::snprintf(args.backuplabel.backuplabel, sizeof args.backuplabel.backuplabel, "Monday");
    Answer<vs_backupinfo_res_t> made(vs_backup_create_10(&args, c), c, xdr_vs_backupinfo_res_t);
    ASSERT_TRUE(made && made->ok);
    const vs_backupinfo_t& info = made->vs_backupinfo_res_t_u.value;
    EXPECT_EQ(std::string(info.releaselabel.releaselabel, strnlen(info.releaselabel.releaselabel, 16)), release);
    const std::string ini = read_file(fs::path(db) / "files/ide/backup/Monday/backup.ini");
    EXPECT_NE(ini.find(std::string("\nreleaselabel=") + release + "\n"), std::string::npos) << ini;
    sim.stop();
    rt::reset_rpc_state();
  }
}

}  // namespace
