// Every object family that the service makes, walked as a technician walks it on a new system:
// the default the system proposes is created as it stands, changed and deleted.
#include <cstring>
#include <string>

#include "hardware_fixture.h"
#include "kfgr/kfgr_vs.h"

namespace {

using hwtest::make_id;

// Turns a result into text that walk can pass straight on: empty for a result that is ok, else the
// step's name and its status code, so a "create" refused with code 12 gives "create 12". It works
// for any result type that has ok and errorinfo.code, which is why one helper serves every family.
template <class R>
std::string failed(const char* step, const R& r) {
  return r.ok ? std::string() : std::string(step) + " " + std::to_string(r.errorinfo.code);
}

// Default, create, change (given the created record, returns the set's result), delete: "" when
// every step succeeded, else the first step that failed with its status.
template <class Default, class Create, class Change, class Remove>
std::string walk(Default make_default, Create create, Change change, Remove remove) {
  // The record create returns, not the proposal, goes to both change and remove, since it carries
  // the id the service gave. What change returns is checked for success and then dropped, so
  // remove has to find the object by that id. An early return skips the steps after it: when the
  // set fails, the delete is not called.
  auto d = make_default();
  if (auto f = failed("default", d); !f.empty()) return f;
  auto c = create(d.value);
  if (auto f = failed("create", c); !f.empty()) return f;
  if (auto f = failed("set", change(c.value)); !f.empty()) return f;
  return failed("delete", remove(c.value));
}

// Overwrites the first four characters and adds no terminating zero, so the rest of the proposed
// name stays: "Telephone" would become "Walkphone". The field must hold at least four characters;
// N is not checked.
template <size_t N>
void name(char (&field)[N]) {
  std::memcpy(field, "Walk", 4);
}

using Walk = hwtest::Hardware;

// The families are checked with EXPECT, so one that fails does not keep the later ones from being
// walked. A failure shows the string from walk, with step and status, beside the family's name.
TEST_F(Walk, EveryFamilyIsMadeFromItsDefaultChangedAndDeleted) {
  // The fixed part and the radio-part port further down are both proposed on this module.
  const uint32_t up0 = module(kfgr_raid_get(1), 1, VS_BGTYP_WS_UP08);
  auto terminal = [](vs_id_t module, unsigned port, vs_egtyp_t type) {
    return walk([&] { return kfgr__vs_eg_default2(module, port, type); }, kfgr__vs_eg_create2,
                [](const vs_eginfo2_t& made) {
                  // Reads the terminal again by its id and changes the name in that copy, so the
                  // set writes back the record as the service gives it, with nothing else altered.
                  vs_eginfo2_t e = kfgr__vs_eginfo2_get(made.egid).value;
                  name(e.username.tlnname);
                  return kfgr__vs_eginfo2_set(e);
                },
                [](const vs_eginfo2_t& made) { return kfgr__vs_eg_delete(made.egid); });
  };
  EXPECT_EQ(terminal(make_id(65542), 1, VS_EGTYP_ANALOG), "") << "analogue terminal";
  EXPECT_EQ(terminal(make_id(0), 0, VS_EGTYP_PP_GAP), "") << "DECT handset";
  // The lambda takes its record by value, so name edits a copy. The comma operator runs name first
  // and makes the set's result the value returned, which walk then checks.
  EXPECT_EQ(walk([] { return kfgr__vs_sasinfo2_default(VS_SASTYP_MFREI); }, kfgr__vs_sas2_create,
                 [](vs_sasinfo2_t s) { return name(s.sasname.sasname), kfgr__vs_sasinfo2_set(s); },
                 [](const vs_sasinfo2_t& s) { return kfgr__vs_sas_delete(s.sasid); }),
            "")
      << "hunt group";
  // Here the set function itself is the change step: the record goes back exactly as create
  // returned it.
  EXPECT_EQ(walk(kfgr__vs_pikinfo_default, kfgr__vs_pik_create, kfgr__vs_pikinfo_set,
                 [](const vs_pikinfo_t& p) { return kfgr__vs_pik_delete(p.pikid); }),
            "")
      << "pick-up group";
  EXPECT_EQ(walk([] { return kfgr__vs_teaminfo_default(static_cast<vs_teamtyp_t>(1)); }, kfgr__vs_team_create,
                 kfgr__vs_teaminfo_set, [](const vs_teaminfo_t& t) { return kfgr__vs_team_delete(t.teamid); }),
            "")
      << "team";
  EXPECT_EQ(walk(kfgr__vs_ncinfo3_default, kfgr__vs_nc_create3,
                 [](vs_ncinfo3_t n) { return name(n.name.ncname), kfgr__vs_ncinfo3_set(n); },
                 [](const vs_ncinfo3_t& n) { return kfgr__vs_nc_delete(n.ncid); }),
            "")
      << "network component";
  EXPECT_EQ(walk(
                [] {
                  // The address is filled in as part of the default step, so create already
                  // receives it. The ok flag of d is untouched, and a refused proposal is still
                  // reported as "default".
                  auto d = kfgr__vs_iphwinfo3_default(VS_IPHWTYP_EXTERN);
                  std::memcpy(d.value.voipinfo.mac.oui, "00-1A-E8", 8);  // the device's own address
                  std::memcpy(d.value.voipinfo.mac.no, "01-02-03", 8);
                  return d;
                },
                kfgr__vs_iphw_create3, [](vs_iphwinfo3_t i) { return name(i.name.iphwname), kfgr__vs_iphwinfo3_set(i); },
                [](const vs_iphwinfo3_t& i) { return kfgr__vs_iphw_delete(i.iphwid); }),
            "")
      << "IP device";
  // As with the terminals, the change starts from a fresh read by id.
  EXPECT_EQ(walk([] { return kfgr__vs_h323dominfo_default(vs_h323dominfo_default_arg_t{}); }, kfgr__vs_h323dom_create,
                 [](const vs_h323dominfo_t& made) {
                   vs_h323dominfo_t h = kfgr__vs_h323dominfo_get(made.h323domid).value;
                   return name(h.name.h323domname), kfgr__vs_h323dominfo_set(h);
                 },
                 [](const vs_h323dominfo_t& h) { return kfgr__vs_h323dom_delete(h.h323domid); }),
            "")
      << "H.323 domain";
  EXPECT_EQ(walk([&] { return kfgr__vs_fpinfo_default(make_id(up0), 3); }, kfgr__vs_fp_create,
                 [](vs_fpinfo_t p) { return name(p.standort.standort), kfgr__vs_fpinfo_set(p); },
                 [](const vs_fpinfo_t& p) { return kfgr__vs_fp_delete(p.fpid); }),
            "")
      << "fixed part";
  EXPECT_EQ(walk([&] { return kfgr__vs_rpportinfo_default(make_id(up0), 5); }, kfgr__vs_rpport_create,
                 kfgr__vs_rpportinfo_set, [](const vs_rpportinfo_t& p) { return kfgr__vs_rpport_delete(p.rpportid); }),
            "")
      << "radio-part port";
  EXPECT_EQ(walk(
                [] {
                  // The argument starts zeroed and only the type is set, so the other fields go in
                  // as zero.
                  vs_qsigipinfo2_default_arg_t arg{};
                  arg.xltgtyp = VS_XLTGTYP_QSIGIP;
                  return kfgr__vs_qsigipinfo2_default(arg);
                },
                kfgr__vs_qsigip_create2, kfgr__vs_qsigipinfo2_set,
                [](const vs_qsigipinfo2_t& q) { return kfgr__vs_qsigip_delete(q.qsigipid); }),
            "")
      << "Q.SIG-IP connection";
  EXPECT_EQ(walk(kfgr__vs_sipproviderinfo_default, kfgr__vs_sipprovider_create, kfgr__vs_sipproviderinfo_set,
                 [](const vs_sipproviderinfo_t& p) { return kfgr__vs_sipprovider_delete(p.id); }),
            "")
      << "SIP provider";
  EXPECT_EQ(walk(kfgr__vs_mdinfo_default, kfgr__vs_md_create, kfgr__vs_mdinfo_set,
                 [](const vs_mdinfo_t& m) { return kfgr__vs_md_delete(m.id); }),
            "")
      << "message dialer";
}

}  // namespace
