// Objects that the later rows (ITelvo11 to ITelvo15) read, made alike on both roads of a
// comparison: a DECT handset, a controller with IP data, a Q.SIG-over-IP connection, a named
// team, a pick-up group, a named interface and a SIP provider with an account. Every object is made through the
// service methods of each object in the same order, so the two databases stay alike and the
// objects get the same ids on both sides.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <telvoidl/telvo_interfaces.h>

#include "analogue_terminal.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/kfgr.h"
#include "platform/bytes.h"
#include "telvo_copies.h"

namespace telvo_test {

namespace later_seed_detail {

// Runs `make` on both objects; both must answer alike. Answers the offline object's answer (the
// caller frees it) or null.
template <class T>
T* on_both(const char* what, telvo::ITelvo15* off, telvo::ITelvo15* on,
           const std::function<telvo::HRESULT(telvo::ITelvo15*, T**)>& make, void (*free_copy)(T*)) {
  T* got[2] = {nullptr, nullptr};
  const telvo::HRESULT hr0 = make(off, &got[0]);
  const telvo::HRESULT hr1 = make(on, &got[1]);
  EXPECT_EQ(hr0, hr1) << "seeding " << what;
  if (got[1]) free_copy(got[1]);
  if (hr0 != platform::com::S_OK) {
    ADD_FAILURE() << "seeding " << what << " failed: " << std::hex << hr0;
    if (got[0]) free_copy(got[0]);
    return nullptr;
  }
  return got[0];
}

// The id of the module in frame 1, slot `slot` of the offline database (the same in both).
inline vs_id_t module_id(uint8_t slot) {
  vs_id_t id{};
  uint8_t key[2] = {1, slot};
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE] = {};
  if (dbv012__01_get_baugruppe(key, module, kfgr_g1__get_dbinf_ptr(2)) == 0)
    platform::put_u32(id.id, 0, platform::get_u32(module, DBX__A01201_ID_OFFSET));
  return id;
}

inline void text(void* field, size_t width, const char* value) {
  std::memset(field, 0, width);
  std::memcpy(field, value, std::min(width, std::strlen(value)));
}

}  // namespace later_seed_detail

// Makes the objects on both roads (the offline object first); a failure is a test failure.
inline void seed_later_objects(telvo::ITelvo10* off10, telvo::ITelvo10* on10) {
  using namespace later_seed_detail;
  using telvo::HRESULT;
  using telvo::ITelvo15;
  auto* off = static_cast<ITelvo15*>(off10);
  auto* on = static_cast<ITelvo15*>(on10);
  // The controller: the first module of frame 1 with controller data (slot 17 on the first
  // system type, another slot on the second).
  vs_id_t controller{};
  for (uint8_t slot = 1; slot <= 24; ++slot) {
    const vs_id_t id = module_id(slot);
    vs_sbginfo3_t* probe = nullptr;
    if (platform::get_u32(id.id, 0) == 0 || off->sbginfo3_get(id, &probe) != platform::com::S_OK) continue;
    telvo::free_copy_vs_sbginfo3_t(probe);
    controller = id;
    break;
  }
  EXPECT_NE(platform::get_u32(controller.id, 0), 0u) << "no controller to seed";

  // A DECT handset on the controller's radio part.
  vs_eginfo2_t handset{};
  EXPECT_TRUE(analogue_terminal_record(1, "601", &handset));  // for the first tenant
  handset.bgid = controller;
  handset.annr = 9;
  handset.egtyp = static_cast<vs_egtyp_t>(26);
  text(handset.rnr.tlnrnr, sizeof handset.rnr.tlnrnr, "601");
  text(handset.username.tlnname, sizeof handset.username.tlnname, "Handset");
  if (auto* r = on_both<vs_eginfo2_t>(
          "a DECT handset", off, on, [&](ITelvo15* o, vs_eginfo2_t** p) { return o->eg_create2(&handset, p); },
          telvo::free_copy_vs_eginfo2_t))
    telvo::free_copy_vs_eginfo2_t(r);

  // The controller's IP data.
  if (auto* sbg = on_both<vs_sbginfo3_t>(
          "the controller", off, on, [&](ITelvo15* o, vs_sbginfo3_t** p) { return o->sbginfo3_get(controller, p); },
          telvo::free_copy_vs_sbginfo3_t)) {
    vs_sbginfo3_t record = *sbg;
    telvo::free_copy_vs_sbginfo3_t(sbg);
    text(record.sbgipinfo2.voipinfo.ipaddr.ipaddr, sizeof record.sbgipinfo2.voipinfo.ipaddr.ipaddr, "10.1.2.3");
    text(record.ipaddr_appl.ipaddr, sizeof record.ipaddr_appl.ipaddr, "10.1.2.4");
    record.sbgipinfo2.tos = 5;
    if (auto* r = on_both<vs_sbginfo3_t>(
            "the controller's IP data", off, on,
            [&](ITelvo15* o, vs_sbginfo3_t** p) { return o->sbginfo3_set(&record, p); }, telvo::free_copy_vs_sbginfo3_t))
      telvo::free_copy_vs_sbginfo3_t(r);
  }

  // A Q.SIG-over-IP connection.
  vs_qsigipinfo2_default_arg_t qsig_kind{};
  if (auto* d = on_both<vs_qsigipinfo2_t>(
          "a Q.SIG-over-IP proposal", off, on,
          [&](ITelvo15* o, vs_qsigipinfo2_t** p) { return o->qsigipinfo2_default(&qsig_kind, p); },
          telvo::free_copy_vs_qsigipinfo2_t)) {
    vs_qsigipinfo2_t qsig = *d;
    telvo::free_copy_vs_qsigipinfo2_t(d);
    text(qsig.name.qsigipname, sizeof qsig.name.qsigipname, "Branch");
    text(qsig.partner_ipaddr.ipaddr, sizeof qsig.partner_ipaddr.ipaddr, "192.168.7.9");
    text(qsig.bg_ipaddr.ipaddr, sizeof qsig.bg_ipaddr.ipaddr, "192.168.7.1");
    qsig.portnr = 5000;
    qsig.partner_portnr = 6000;
    qsig.guetekontext = 1;
    qsig.bandbreite = 200;
    if (auto* r = on_both<vs_qsigipinfo2_t>(
            "a Q.SIG-over-IP connection", off, on,
            [&](ITelvo15* o, vs_qsigipinfo2_t** p) { return o->qsigip_create2(&qsig, p); },
            telvo::free_copy_vs_qsigipinfo2_t))
      telvo::free_copy_vs_qsigipinfo2_t(r);
  }

  // A team with its name.
  if (auto* d = on_both<vs_teaminfoX_t>(
          "a team proposal", off, on,
          [&](ITelvo15* o, vs_teaminfoX_t** p) { return o->teaminfo2_default(static_cast<vs_teamtyp_t>(2), p); },
          telvo::free_copy_vs_teaminfoX_t)) {
    vs_teaminfoX_t team = *d;
    telvo::free_copy_vs_teaminfoX_t(d);
    text(team.name.teamname, sizeof team.name.teamname, "Front desk");
    if (auto* r = on_both<vs_teaminfoX_t>(
            "a named team", off, on, [&](ITelvo15* o, vs_teaminfoX_t** p) { return o->team_create2(&team, p); },
            telvo::free_copy_vs_teaminfoX_t))
      telvo::free_copy_vs_teaminfoX_t(r);
  }

  // A pick-up group under the first group number the configuration leaves free (both roads
  // refuse a number in use alike).
  bool pickup_made = false;
  for (uint32_t nr = 1; nr <= 32 && !pickup_made; ++nr) {
    vs_pikinfo_t group{vs_id_t{}, nr, 0};
    vs_pikinfo_t* got[2] = {nullptr, nullptr};
    const HRESULT hr0 = off->pik_create(&group, &got[0]);
    const HRESULT hr1 = on->pik_create(&group, &got[1]);
    EXPECT_EQ(hr0, hr1) << "seeding a pick-up group " << nr;
    for (vs_pikinfo_t* r : got)
      if (r) telvo::free_copy_vs_pikinfo_t(r);
    pickup_made = hr0 == platform::com::S_OK && hr1 == platform::com::S_OK;
  }
  EXPECT_TRUE(pickup_made) << "seeding a pick-up group";

  // An Ethernet interface with its name.
  vs_ifpar4_t port{};
  port.ifpar3.typ = VS_IFTYP_ETHERNET;
  port.ifpar3.art = VS_IFART_COMPUTER;
  port.ifpar3.baudrate = static_cast<vs_baudrate_t>(4);
  port.ifpar3.port = 8810;
  text(port.ifpar3.ipaddr.ipaddr, sizeof port.ifpar3.ipaddr.ipaddr, "192.168.1.5");
  text(port.ifname.ifname, sizeof port.ifname.ifname, "Billing computer");
  if (auto* r = on_both<vs_ifpar4_t>(
          "a named interface", off, on, [&](ITelvo15* o, vs_ifpar4_t** p) { return o->ifpar4_create(&port, p); },
          telvo::free_copy_vs_ifpar4_t))
    telvo::free_copy_vs_ifpar4_t(r);

  // A SIP provider with an account.
  if (auto* d = on_both<vs_sipproviderinfo_t>(
          "a SIP provider proposal", off, on,
          [&](ITelvo15* o, vs_sipproviderinfo_t** p) { return o->sipproviderinfo_default(p); },
          telvo::free_copy_vs_sipproviderinfo_t)) {
    vs_sipproviderinfo_t provider = *d;
    telvo::free_copy_vs_sipproviderinfo_t(d);
    text(provider.name.sipprovidername, sizeof provider.name.sipprovidername, "Carrier");
    if (auto* made = on_both<vs_sipproviderinfo_t>(
            "a SIP provider", off, on,
            [&](ITelvo15* o, vs_sipproviderinfo_t** p) { return o->sipprovider_create(&provider, p); },
            telvo::free_copy_vs_sipproviderinfo_t)) {
      vs_sipaccountinfo_t account{};
      account.providerid = made->id;
      telvo::free_copy_vs_sipproviderinfo_t(made);
      text(account.accountname.sipaccountname, sizeof account.accountname.sipaccountname, "Main");
      text(account.accselnr.tlnrnr, sizeof account.accselnr.tlnrnr, "77");
      text(account.password.sipaccountpassword, sizeof account.password.sipaccountpassword, "secret");
      account.active = vs_bool_true;
      if (auto* r = on_both<vs_sipaccountinfo_t>(
              "a SIP account", off, on,
              [&](ITelvo15* o, vs_sipaccountinfo_t** p) { return o->sipaccount_create(&account, p); },
              telvo::free_copy_vs_sipaccountinfo_t))
        telvo::free_copy_vs_sipaccountinfo_t(r);
    }
  }
}

}  // namespace telvo_test
