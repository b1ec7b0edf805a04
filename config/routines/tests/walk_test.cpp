// Every object family that the service makes, walked as a technician walks it on a new system:
// the default the system proposes is created as it stands, changed, read back and deleted.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hardware_fixture.h"
#include "kfgr/kfgr_vs.h"

namespace {

using hwtest::id_of;
using hwtest::make_id;

class Walk : public hwtest::Hardware {
 protected:
  struct Step {
    const char* family;
    std::function<std::string()> run;  // "" when made, changed and deleted; else what stopped it
  };
};

template <class R>
std::string failed(const char* step, const R& r) {
  return r.ok ? std::string() : std::string(step) + " " + std::to_string(r.errorinfo.code);
}

TEST_F(Walk, EveryFamilyIsMadeFromItsDefaultChangedAndDeleted) {
  uint32_t raid = kfgr_raid_get(1);
  const uint32_t up0 = module(raid, 1, VS_BGTYP_WS_UP08);
  const std::vector<Step> steps = {
      {"analogue terminal",
       [&] {
         auto d = kfgr__vs_eg_default2(make_id(65542), 1, VS_EGTYP_ANALOG);
         if (auto f = failed("default", d); !f.empty()) return f;
         auto c = kfgr__vs_eg_create2(d.value);
         if (auto f = failed("create", c); !f.empty()) return f;
         vs_eginfo2_t e = kfgr__vs_eginfo2_get(c.value.egid).value;
         std::memcpy(e.username.tlnname, "Walk", 4);
         if (auto f = failed("set", kfgr__vs_eginfo2_set(e)); !f.empty()) return f;
         return failed("delete", kfgr__vs_eg_delete(c.value.egid));
       }},
      {"DECT handset",
       [&] {
         auto d = kfgr__vs_eg_default2(make_id(0), 0, VS_EGTYP_PP_GAP);
         if (auto f = failed("default", d); !f.empty()) return f;
         auto c = kfgr__vs_eg_create2(d.value);
         if (auto f = failed("create", c); !f.empty()) return f;
         vs_eginfo2_t e = kfgr__vs_eginfo2_get(c.value.egid).value;
         std::memcpy(e.username.tlnname, "Walk", 4);
         if (auto f = failed("set", kfgr__vs_eginfo2_set(e)); !f.empty()) return f;
         return failed("delete", kfgr__vs_eg_delete(c.value.egid));
       }},
      {"hunt group",
       [&] {
         auto d = kfgr__vs_sasinfo2_default(VS_SASTYP_MFREI);
         if (auto f = failed("default", d); !f.empty()) return f;
         auto c = kfgr__vs_sas2_create(d.value);
         if (auto f = failed("create", c); !f.empty()) return f;
         vs_sasinfo2_t s = c.value;
         std::memcpy(s.sasname.sasname, "Walk", 4);
         if (auto f = failed("set", kfgr__vs_sasinfo2_set(s)); !f.empty()) return f;
         return failed("delete", kfgr__vs_sas_delete(c.value.sasid));
       }},
      {"pick-up group",
       [&] {
         auto d = kfgr__vs_pikinfo_default();
         if (auto f = failed("default", d); !f.empty()) return f;
         auto c = kfgr__vs_pik_create(d.value);
         if (auto f = failed("create", c); !f.empty()) return f;
         if (auto f = failed("set", kfgr__vs_pikinfo_set(c.value)); !f.empty()) return f;
         return failed("delete", kfgr__vs_pik_delete(c.value.pikid));
       }},
      {"team",
       [&] {
         auto d = kfgr__vs_teaminfo_default(static_cast<vs_teamtyp_t>(1));
         if (auto f = failed("default", d); !f.empty()) return f;
         auto c = kfgr__vs_team_create(d.value);
         if (auto f = failed("create", c); !f.empty()) return f;
         if (auto f = failed("set", kfgr__vs_teaminfo_set(c.value)); !f.empty()) return f;
         return failed("delete", kfgr__vs_team_delete(c.value.teamid));
       }},
      {"network component",
       [&] {
         auto d = kfgr__vs_ncinfo3_default();
         if (auto f = failed("default", d); !f.empty()) return f;
         auto c = kfgr__vs_nc_create3(d.value);
         if (auto f = failed("create", c); !f.empty()) return f;
         vs_ncinfo3_t n = c.value;
         std::memcpy(n.name.ncname, "Walk", 4);
         if (auto f = failed("set", kfgr__vs_ncinfo3_set(n)); !f.empty()) return f;
         return failed("delete", kfgr__vs_nc_delete(c.value.ncid));
       }},
      {"IP device (external)",
       [&] {
         auto d = kfgr__vs_iphwinfo3_default(VS_IPHWTYP_EXTERN);
         if (auto f = failed("default", d); !f.empty()) return f;
         std::memcpy(d.value.voipinfo.mac.oui, "00-1A-E8", 8);
         std::memcpy(d.value.voipinfo.mac.no, "01-02-03", 8);
         auto c = kfgr__vs_iphw_create3(d.value);
         if (auto f = failed("create", c); !f.empty()) return f;
         vs_iphwinfo3_t i = c.value;
         std::memcpy(i.name.iphwname, "Walk", 4);
         if (auto f = failed("set", kfgr__vs_iphwinfo3_set(i)); !f.empty()) return f;
         return failed("delete", kfgr__vs_iphw_delete(c.value.iphwid));
       }},
      {"H.323 domain",
       [&] {
         auto d = kfgr__vs_h323dominfo_default(vs_h323dominfo_default_arg_t{});
         if (auto f = failed("default", d); !f.empty()) return f;
         auto c = kfgr__vs_h323dom_create(d.value);
         if (auto f = failed("create", c); !f.empty()) return f;
         vs_h323dominfo_t h = kfgr__vs_h323dominfo_get(c.value.h323domid).value;
         std::memcpy(h.name.h323domname, "Walk", 5);
         if (auto f = failed("set", kfgr__vs_h323dominfo_set(h)); !f.empty()) return f;
         return failed("delete", kfgr__vs_h323dom_delete(c.value.h323domid));
       }},
      {"fixed part",
       [&] {
         auto d = kfgr__vs_fpinfo_default(make_id(up0), 3);
         if (auto f = failed("default", d); !f.empty()) return f;
         auto c = kfgr__vs_fp_create(d.value);
         if (auto f = failed("create", c); !f.empty()) return f;
         vs_fpinfo_t p = c.value;
         std::memcpy(p.standort.standort, "Walk", 4);
         if (auto f = failed("set", kfgr__vs_fpinfo_set(p)); !f.empty()) return f;
         return failed("delete", kfgr__vs_fp_delete(c.value.fpid));
       }},
      {"radio-part port",
       [&] {
         auto d = kfgr__vs_rpportinfo_default(make_id(up0), 5);
         if (auto f = failed("default", d); !f.empty()) return f;
         auto c = kfgr__vs_rpport_create(d.value);
         if (auto f = failed("create", c); !f.empty()) return f;
         if (auto f = failed("set", kfgr__vs_rpportinfo_set(c.value)); !f.empty()) return f;
         return failed("delete", kfgr__vs_rpport_delete(c.value.rpportid));
       }},
      {"Q.SIG-IP connection",
       [&] {
         vs_qsigipinfo2_default_arg_t arg{};
         arg.xltgtyp = VS_XLTGTYP_QSIGIP;
         auto d = kfgr__vs_qsigipinfo2_default(arg);
         if (auto f = failed("default", d); !f.empty()) return f;
         auto c = kfgr__vs_qsigip_create2(d.value);
         if (auto f = failed("create", c); !f.empty()) return f;
         if (auto f = failed("set", kfgr__vs_qsigipinfo2_set(c.value)); !f.empty()) return f;
         return failed("delete", kfgr__vs_qsigip_delete(c.value.qsigipid));
       }},
      {"SIP provider",
       [&] {
         auto d = kfgr__vs_sipproviderinfo_default();
         if (auto f = failed("default", d); !f.empty()) return f;
         auto c = kfgr__vs_sipprovider_create(d.value);
         if (auto f = failed("create", c); !f.empty()) return f;
         if (auto f = failed("set", kfgr__vs_sipproviderinfo_set(c.value)); !f.empty()) return f;
         return failed("delete", kfgr__vs_sipprovider_delete(c.value.id));
       }},
      {"message dialer",
       [&] {
         auto d = kfgr__vs_mdinfo_default();
         if (auto f = failed("default", d); !f.empty()) return f;
         auto c = kfgr__vs_md_create(d.value);
         if (auto f = failed("create", c); !f.empty()) return f;
         if (auto f = failed("set", kfgr__vs_mdinfo_set(c.value)); !f.empty()) return f;
         return failed("delete", kfgr__vs_md_delete(c.value.id));
       }},
  };
  for (const Step& s : steps) EXPECT_EQ(s.run(), "") << s.family;
}

}  // namespace
