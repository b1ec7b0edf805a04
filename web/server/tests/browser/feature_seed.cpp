// The seed of the browser tests of the voice-mail, call-distribution and QoS pages, made through
// the configuration routines in a bootstrapped database, and the read-back of what the pages
// changed, through the same routines on the same database.
//
//   feature_seed <database folder> seed
//     places a system telephone with the number 202 (see system_telephone.h) and the user "pia"
//     (password "Pia-pw-202") with that number in a group at the personal voice-mail level and
//     the supervisor level of call distribution, a voice-mail system "Voice" (number 900) on the
//     first module that can take one, and a Q.SIG-over-IP connection "Branch"; prints
//     "ivmid=<id> bndlid=<id> bndlnr=<number>".
//   feature_seed <folder> package <file>
//     writes a voice package (English, one announcement) to <file>.
//   feature_seed <database folder> show [<trunk group id>]
//     prints one line per voice box, voice-mail system, call-distribution group and agent, CC
//     group, the trunk group's CC group and maximum, and the VoIP link limit, as
//     "<kind>|<field>=<value>|...". Waits while the web configurator holds the database (it
//     holds it during a request only).
//   feature_seed <database folder> user <login> <password> <number>
//     makes a user of the administrators' group with that call number (the first administrator
//     when there is none) and prints "uid=<id>".
//   feature_seed <database folder> book <user id>
//     prints one line per entry of the user's telephone book, in the book's order, as
//     "entry|surname=<text>|given=<text>|numbers=<slot 0>,<slot 1>,<slot 2>,<slot 3>".
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "dbv/recaccess.h"
#include "kfgr/applications.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/personal_book.h"
#include "kfgr/web_qos.h"
#include "kfgr/users.h"
#include "kfgr/web_later.h"
#include "web/portal.h"
#include "web/program.h"
#include "web/request_db.h"
#include "../package_builder.h"
#include "../system_telephone.h"
#include "platform/usage.h"

namespace {

constexpr const char* kPiaPassword = "Pia-pw-202";

vs_id_t vsid(uint32_t v) {
  vs_id_t i{};
  std::memcpy(i.id, &v, 4);
  return i;
}
uint32_t id_of(const vs_id_t& i) {
  uint32_t v = 0;
  std::memcpy(&v, i.id, 4);
  return v;
}
std::string text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
std::string cookie_bytes(const vs_cookie_t& c) {
  return c.cookie.cookie_val ? std::string(c.cookie.cookie_val, c.cookie.cookie_len) : std::string();
}

int fail(const char* what, uint32_t code = 0) {
  std::fprintf(stderr, "feature_seed: %s (%u)\n", what, code);
  return 1;
}

// A user of the administrators' group with a call number, made by the first administrator (or
// being it).
int make_user(const std::string& login, const std::string& password, const std::string& number) {
  if (login.empty() || login.size() > 8 || number.empty() || number.size() > 4) return fail("bad login or number");
  auto groups = kfgr_usergrp_default_ids_get();
  if (!groups.ok) return fail("no administrators' group", groups.errorinfo.code);
  uint32_t acting = 0;
  if (kfgr_full_admin_count() > 0) {
    char admin[8] = {'a', 'd', 'm', 'i', 'n'};
    auto found = kfgr__vs_uid_get(admin);
    if (!found.ok) return fail("no administrator", found.errorinfo.code);
    acting = found.value;
  }
  kfgr_web_userinfo_t u{};
  std::memcpy(u.loginname, login.data(), login.size());
  std::memcpy(u.rnr, number.data(), number.size());
  const std::string digest = web::md5_hex(password);
  std::memcpy(u.pwcrypted, digest.data(), 32);
  u.gid = groups.value.role1;
  u.language = 1;  // German
  auto made = kfgr__vs_user_create3(acting, u);
  if (!made.ok) return fail("no user", made.errorinfo.code);
  std::printf("uid=%u\n", made.value.uid);
  return 0;
}

int seed() {
  const char* error = nullptr;
  if (!place_system_telephone(&error)) return fail(error);
  char login[8] = {'a', 'd', 'm', 'i', 'n'};
  auto admin = kfgr__vs_uid_get(login);
  if (!admin.ok) return fail("no administrator", admin.errorinfo.code);
  // Pia keeps her own voice box only (the personal voice-mail level), may supervise call
  // distribution groups, and views the rest.
  kfgr_web_usergrpinfo_t g{};
  std::memcpy(g.gruppen_name, "Mailbox", 7);
  g.kind = 1;
  g.konf_allg = 2;
  g.konf_ivm = 2;
  g.konf_acd = 1;
  g.konf_acdstat = 3;
  g.konf_md = g.konf_email = g.konf_wml = g.konf_qos = g.konf_ipr = g.konf_aa = g.konf_ztb = 2;
  g.konf_zlt = 3;
  g.konf_vexa = g.konf_qixo = 4;
  g.konf_rsa = 1;
  auto group = kfgr__vs_usergrp3_create(g);
  if (!group.ok) return fail("no group", group.errorinfo.code);
  kfgr_web_userinfo_t u{};
  std::memcpy(u.loginname, "pia", 3);
  std::memcpy(u.rnr, "202", 3);
  const std::string digest = web::md5_hex(kPiaPassword);
  std::memcpy(u.pwcrypted, digest.data(), 32);
  u.gid = group.value.gid;
  u.language = 2;
  auto pia = kfgr__vs_user_create3(admin.value, u);
  if (!pia.ok) return fail("no user", pia.errorinfo.code);

  auto modules = kfgr__vs_ivmbginfolist_get_valid();
  if (!modules.ok || modules.value.count == 0) return fail("no module takes a voice mail", modules.errorinfo.code);
  auto d = kfgr__vs_ivminfo2_default();
  if (!d.ok) return fail("no voice-mail proposal", d.errorinfo.code);
  vs_ivminfo2_t v = d.value;
  std::memset(&v.ivmname, 0, sizeof v.ivmname);
  std::memcpy(v.ivmname.ivmname, "Voice", 5);
  std::memset(&v.ivmrnr, 0, sizeof v.ivmrnr);
  std::memcpy(v.ivmrnr.tlnrnr, "900", 3);
  v.re = {modules.value.modules[0].r, modules.value.modules[0].e};
  v.maxanznachr = 500;
  auto ivm = kfgr__vs_ivm2_create(v);
  if (!ivm.ok) return fail("no voice-mail system", ivm.errorinfo.code);

  auto q = kfgr__vs_qsigipinfo2_default({});
  if (!q.ok) return fail("no Q.SIG-over-IP proposal", q.errorinfo.code);
  vs_qsigipinfo2_t qsig = q.value;
  std::memset(&qsig.name, 0, sizeof qsig.name);
  std::memcpy(qsig.name.qsigipname, "Branch", 6);
  std::strcpy(qsig.partner_ipaddr.ipaddr, "192.168.7.9");
  std::strcpy(qsig.bg_ipaddr.ipaddr, "192.168.7.1");
  qsig.portnr = 5000;
  qsig.partner_portnr = 6000;
  auto made = kfgr__vs_qsigip_create2(qsig);
  if (!made.ok) return fail("no Q.SIG-over-IP connection", made.errorinfo.code);
  uint32_t bndl = id_of(made.value.qsigipid);
  auto trunk = kfgr__vs_bndlinfo2_get(vsid(bndl));
  if (!trunk.ok) return fail("the trunk group cannot be read", trunk.errorinfo.code);
  std::printf("ivmid=%u bndlid=%u bndlnr=%u\n", id_of(ivm.value.ivmid), bndl, trunk.value.bndlnr);
  return 0;
}

void show_boxes() {
  auto begun = kfgr__vs_ivmboxsearch_begin(0, 0);
  if (!begun.ok) return;
  std::string cookie = cookie_bytes(begun.value);
  auto current = [&] {
    vs_cookie_t c{};
    c.cookie.cookie_len = static_cast<u_int>(cookie.size());
    c.cookie.cookie_val = cookie.data();
    return c;
  };
  for (int guard = 0; guard < 1000; ++guard) {
    auto next = kfgr__vs_ivmboxsearch_next(current(), 1);
    if (!next.ok || next.value.count == 0 || !next.value.boxes) break;
    cookie = cookie_bytes(next.value.cookie);
    // The search leaves the PIN out: the box itself is read by its id.
    auto got = kfgr__vs_ivmboxinfo_get(next.value.boxes[0].boxid);
    if (!got.ok) continue;
    const kfgr_ivmboxinfo_t& b = got.value;
    std::string numbers;
    for (uint32_t i = 0; b.rnr_list && i < b.rnr_count; ++i)
      numbers += (i ? "," : "") + text(b.rnr_list[i].rnr, sizeof b.rnr_list[i].rnr);
    std::printf("box|id=%u|name=%s|numbers=%s|ivmid=%u|type=%u|max=%u|len=%u|pin=%s|mw=%u|email=%u|address=%s|stamp=%u"
                "|greeting=%u\n",
                b.boxid, text(b.boxname, sizeof b.boxname).c_str(), numbers.c_str(), b.ivmid, b.boxtyp, b.maxanznachr,
                b.maxlennachr, text(b.boxpin, sizeof b.boxpin).c_str(), b.sigmw, b.sigemail,
                text(b.sigemailadr, sizeof b.sigemailadr).c_str(), b.anstimestamp, b.begrnormanw);
  }
  kfgr__vs_ivmboxsearch_end(current());
}

void show_systems() {
  auto begun = kfgr__vs_ivmsearch_begin();
  if (!begun.ok) return;
  std::string cookie = cookie_bytes(begun.value);
  auto current = [&] {
    vs_cookie_t c{};
    c.cookie.cookie_len = static_cast<u_int>(cookie.size());
    c.cookie.cookie_val = cookie.data();
    return c;
  };
  for (int guard = 0; guard < 100; ++guard) {
    auto next = kfgr__vs_ivmsearch2_next(current(), 1);
    if (!next.ok || next.value.ivminfolist.vs_ivminfo2list_t_len == 0) break;
    cookie = cookie_bytes(next.value.cookie);
    const vs_ivminfo2_t& v = next.value.ivminfolist.vs_ivminfo2list_t_val[0];
    std::string languages;
    for (u_int i = 0; i < v.langlist.vs_ivmlanglist_t_len; ++i)
      languages += (i ? "," : "") + std::to_string(static_cast<int>(v.langlist.vs_ivmlanglist_t_val[i]));
    std::printf("ivm|id=%u|name=%s|number=%s|max=%u|drop=%s|state=%d|languages=%s\n", id_of(v.ivmid),
                text(v.ivmname.ivmname, sizeof v.ivmname.ivmname).c_str(),
                text(v.ivmrnr.tlnrnr, sizeof v.ivmrnr.tlnrnr).c_str(), v.maxanznachr,
                text(v.abwurfrnr.rnr, sizeof v.abwurfrnr.rnr).c_str(), static_cast<int>(v.btzus), languages.c_str());
  }
  kfgr__vs_ivmsearch_end(current());
}

void show_acd() {
  vs_acdgrpsearchfilter_t filter{};
  filter.acdgrpsearch = VS_ACDGRPSEARCH_ALL;
  auto begun = kfgr__vs_acdgrpsearch_begin(filter);
  if (!begun.ok) return;
  std::string cookie = cookie_bytes(begun.value);
  auto current = [&] {
    vs_cookie_t c{};
    c.cookie.cookie_len = static_cast<u_int>(cookie.size());
    c.cookie.cookie_val = cookie.data();
    return c;
  };
  for (int guard = 0; guard < 1000; ++guard) {
    auto next = kfgr__vs_acdgrpsearch_next2({current(), 1});
    if (!next.ok || next.value.acdgrpinfo2list.vs_acdgrpinfo2list_t_len == 0) break;
    cookie = cookie_bytes(next.value.cookie);
    const vs_acdgrpinfo2_t& g = next.value.acdgrpinfo2list.vs_acdgrpinfo2list_t_val[0];
    std::printf("acdgroup|id=%u|name=%s|number=%s|positions=%u|state=%d|afterwork=%u\n", id_of(g.grpid),
                text(g.name.acdgrpname, sizeof g.name.acdgrpname).c_str(),
                text(g.grprnr.tlnrnr, sizeof g.grprnr.tlnrnr).c_str(), g.warteplanz, static_cast<int>(g.btzus),
                g.nachbearbzeit);
  }
  kfgr__vs_acdgrpsearch_end(current());

  auto agents = kfgr__vs_acdagentsearch_begin(0, 0);
  if (!agents.ok) return;
  cookie = cookie_bytes(agents.value);
  for (int guard = 0; guard < 1000; ++guard) {
    auto next = kfgr__vs_acdagentsearch_next2(current(), 1);
    if (!next.ok || next.value.count == 0 || !next.value.agents) break;
    cookie = cookie_bytes(next.value.cookie);
    const kfgr_acdagentinfo2_t& a = next.value.agents[0];
    // Each membership as <group id>:<role>:<switched out>:<may switch>.
    std::string groups;
    for (const kfgr_acdagentgrp_t& m : a.grp)
      if (m.grpid)
        groups += (groups.empty() ? "" : ",") + std::to_string(m.grpid) + ":" + std::to_string(m.acdagrol) + ":" +
                  std::to_string(m.acdagst) + ":" + std::to_string(m.acdagacsw);
    std::printf("acdagent|uid=%u|number=%s|groups=%s\n", a.uid, text(a.rnr, sizeof a.rnr).c_str(), groups.c_str());
  }
  kfgr__vs_acdagentsearch_end(current());
}

void show_qos(uint32_t bndl) {
  auto list = kfgr_web__conncountgrplist_get();
  for (uint32_t i = 0; list.ok && i < list.value.count; ++i) {
    auto g = kfgr_web__conncountgrpinfo_get(&list.value.ids[i]);
    if (g.ok)
      std::printf("ccgroup|id=%u|name=%s|max=%u|counting=%u\n", g.value.id, text(g.value.name, sizeof g.value.name).c_str(),
                  g.value.max_conn, g.value.counting);
  }
  if (bndl) {
    auto b = kfgr_web__conncountbndlinfo_get(&bndl);
    if (b.ok) std::printf("trunk|id=%u|ccgroup=%u|max=%u\n", b.value.bndl_id, b.value.cc_group_id, b.value.max_conn);
  }
  auto limit = kfgr_web__voiplimitinfo_get();
  if (limit.ok) std::printf("voiplimit|on=%u|max=%u\n", limit.value.on, limit.value.max_conn);
}

int show_book(uint32_t uid) {
  kfgr_perstbfilter_t filter{};
  filter.uid = uid;
  auto begun = kfgr__vs_perstbentrysearch_begin(filter);
  if (!begun.ok) return fail("the book cannot be searched", begun.errorinfo.code);
  std::string cookie = cookie_bytes(begun.value);
  for (;;) {
    vs_cookie_t c{};
    c.cookie.cookie_len = static_cast<u_int>(cookie.size());
    c.cookie.cookie_val = cookie.data();
    auto next = kfgr__vs_perstbentrysearch_next(c, 50);
    if (!next.ok || next.value.count == 0) break;
    cookie = cookie_bytes(next.value.cookie);
    for (uint32_t i = 0; i < next.value.count; ++i) {
      const auto& e = next.value.entries[i];
      std::string numbers;
      for (int k = 0; k < 4; ++k) numbers += (k ? "," : "") + text(e.dest[k].text, sizeof e.dest[k].text);
      std::printf("entry|surname=%s|given=%s|numbers=%s\n", text(e.firstname, sizeof e.firstname).c_str(),
                  text(e.secondname, sizeof e.secondname).c_str(), numbers.c_str());
    }
  }
  vs_cookie_t c{};
  c.cookie.cookie_len = static_cast<u_int>(cookie.size());
  c.cookie.cookie_val = cookie.data();
  kfgr__vs_perstbentrysearch_end(c);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and -h print the usage; an option it does not take is refused before anything is made.
  static const char kUsageText[] = "usage: feature_seed <database folder> seed | show [<trunk group id>] | package <file> | user <login> <password> <number>\n  seeds or shows the browser tests' feature data\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "feature_seed", kUsageText))
    return *end;
  if (argc < 3) return fail("usage: feature_seed <database folder> seed | show [<trunk group id>] | package <file>");
  const std::string what = argv[2];
  if (what == "package") {
    if (argc < 4) return fail("package needs its file");
    pkgtest::Options o;
    o.ident = "IVM726";
    o.language = "ENG";
    pkgtest::File announcement;
    announcement.name = "welcome.726";
    announcement.data = "AAAA";
    const std::string package = pkgtest::build(o, {announcement});
    FILE* out = std::fopen(argv[3], "wb");
    if (!out) return fail("the package cannot be written");
    const bool written = std::fwrite(package.data(), 1, package.size(), out) == package.size();
    return std::fclose(out) == 0 && written ? 0 : fail("the package cannot be written");
  }
  web::Options options;
  options.dbpath = std::string(argv[1]) + "/";
  httpkit::Scheduler scheduler;
  web::Program program(options, scheduler, web::ProgramSeams{});
  // The web configurator holds the database during a request only (a frame of the page may
  // still be asking): ask again until it is free, for at most half a minute.
  bool opened = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!opened && std::chrono::steady_clock::now() < deadline) {
    try {
      opened = program.database().open();
      if (!opened) return fail("the database cannot be opened");
    } catch (const web::DatabaseBusy&) {
      program.database().end_request();  // as after a request that found it busy
      std::this_thread::yield();
    }
  }
  if (!opened) return fail("the database stays busy");
  int status = 0;
  if (what == "seed") {
    status = seed();
  } else if (what == "show") {
    show_boxes();
    show_systems();
    show_acd();
    show_qos(argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 0);
  } else if (what == "user" && argc > 5) {
    status = make_user(argv[3], argv[4], argv[5]);
  } else if (what == "book" && argc > 3) {
    status = show_book(static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
  } else {
    status = fail("unknown step");
  }
  program.database().end_request();
  return status;
}
