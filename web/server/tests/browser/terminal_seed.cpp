// Places a system telephone of hardware type 4 (call number 202, on a digital module in slot 5)
// in a bootstrapped database and gives the administrator that number, for the browser tests of
// the terminal pages, with a SIP telephone whose first line is that terminal and whose first key
// holds a value written to break out of the page. Prints "userid=<id> egid=<id> sipphid=<id>".
//
// With --function-key the telephone's key 2 is made an (empty) function key as well, and its
// id is printed as "taid=<id>".
//
// usage: terminal_seed <database folder> [--function-key]
#include <cstdio>
#include <cstring>
#include <string>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/web_keys.h"
#include "kfgr/web_later.h"
#include "kfgr/web_terminals.h"
#include "web/program.h"
#include "../system_telephone.h"
#include "platform/usage.h"

namespace {

vs_id_t vsid(uint32_t v) {
  vs_id_t i{};
  std::memcpy(i.id, &v, 4);
  return i;
}

int fail(const char* what) {
  std::fprintf(stderr, "terminal_seed: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and -h print the usage; an option it does not take is refused before anything is made.
  static const char kUsageText[] = "usage: terminal_seed <database folder> [--function-key]\n  places the browser tests' system telephone in the database\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "terminal_seed", kUsageText, {"--function-key"}))
    return *end;
  const bool function_key = argc == 3 && std::strcmp(argv[2], "--function-key") == 0;
  if (argc != 2 && !function_key) return fail("usage: terminal_seed <database folder> [--function-key]");
  web::Options options;
  options.dbpath = std::string(argv[1]) + "/";
  httpkit::Scheduler scheduler;
  web::Program program(options, scheduler, web::ProgramSeams{});
  if (!program.database().open()) return fail("the database cannot be opened");

  const char* error = nullptr;
  uint32_t egid = place_system_telephone(&error);
  if (!egid) return fail(error);
  dbv_client_t c{};
  dbv__get_client_info(0, 0, &c);
  // The hardware type the telephone reports when it registers.
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE], hw = 4;
  if (dbv040__01_get_endgeraet_by_id(&egid, eg, &c) != 0 ||
      dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, eg + DBX__A04001_RAHMENNR_OFFSET, DBX__A04001_HW_EG_TYP, &hw, &c) != 0)
    return fail("no hardware type");
  dbv__free_client(&c);
  uint32_t taid = 0;
  if (function_key) {
    auto key = kfgr__vs_taid_get({vsid(egid), 2});
    if (!key.ok) return fail("no function key");
    std::memcpy(&taid, key.value.id, 4);
  }

  char login[8] = {'a', 'd', 'm', 'i', 'n'};
  auto uid = kfgr__vs_uid_get(login);
  if (!uid.ok) return fail("no administrator");
  auto admin = kfgr__vs_userinfo3_get(uid.value);
  if (!admin.ok) return fail("the administrator cannot be read");
  kfgr_web_userinfo_t u = admin.value;
  std::memcpy(u.rnr, "202", 3);
  std::memset(u.pwcrypted, 0, sizeof u.pwcrypted);  // unchanged
  auto set = kfgr__vs_userinfo3_set2(uid.value, u);
  if (!set.ok) return fail("the administrator's number cannot be set");

  vs_iphwinfo4_t phone{};
  phone.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>('(');
  std::strcpy(phone.name.iphwname, "Desk");
  phone.language = static_cast<vs_language_t>(2);
  phone.toneset = 4;
  phone.time24 = 1;
  phone.dateformat = 1;
  phone.timezone = 1;
  phone.dstoffset = 1;
  phone.lines[0].sipuserid = kfgr_id_make(egid);
  auto placed = kfgr__vs_iphwinfo4_set(phone);
  if (!placed.ok) return fail("no SIP telephone");
  uint32_t sipphid = 0;
  std::memcpy(&sipphid, placed.value.iphwid.id, 4);
  vs_sipphonekeyinfo_t key{};
  key.sipphid = sipphid;
  key.position = 10;
  key.kind = 10;
  std::strcpy(key.label, "XML");
  std::strcpy(key.value, "x'><script>window.__xss=1</script>");
  if (!kfgr__vs_sipphonekeyinfo_set(key).ok) return fail("no SIP key");
  program.database().end_request();
  std::printf("userid=%u egid=%u sipphid=%u", uid.value, egid, sipphid);
  if (function_key) std::printf(" taid=%u", taid);
  std::printf("\n");
  return 0;
}
