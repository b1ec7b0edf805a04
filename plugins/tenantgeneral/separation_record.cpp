// The separation record through the service interface: one road per interface version, each
// a session of its own on a server that must answer the version's interface (a server without
// it is refused with E_NOINTERFACE naming the interface, never a silent non-read or non-write).
#include <cstring>

#include "frvtools/record_text.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "tenantgeneral.h"
#include "ui/host.h"

namespace frvtenantgeneral {

using frvtools::check_call;

namespace {

void Copy(const vs_firminfo_t& from, vs_firminfo3_t& to) {
  to.firm_id = from.firm_id;
  std::memcpy(to.name, from.name, sizeof to.name);
  to.variante = from.variante;
  to.moh_kanal = VS_ACDGRPMOH_NONE;
}

void Copy(const vs_firminfo3_t& from, vs_firminfo_t& to) {
  to.firm_id = from.firm_id;
  std::memcpy(to.name, from.name, sizeof to.name);
  to.variante = from.variante;
}

}  // namespace

vs_firm2_t Widen(const vs_firm_t& record) {
  vs_firm2_t wide{};
  wide.lm_firmentrennung = record.lm_firmentrennung;
  wide.lm_anrufvertjefirma = record.lm_anrufvertjefirma;
  wide.firms = record.firms;
  return wide;
}

vs_firm3_t Widen(const vs_firm2_t& record) {
  vs_firm3_t wide{};
  wide.lm_firmentrennung = record.lm_firmentrennung;
  wide.lm_anrufvertjefirma = record.lm_anrufvertjefirma;
  for (int i = 0; i < 4; ++i) Copy(record.firms.firmarr[i], wide.firms.firmarr[i]);
  wide.lm_dwzrnrjefirma = record.lm_dwzrnrjefirma;
  wide.lm_arsjefirma = record.lm_arsjefirma;
  wide.lm_mohjefirma = record.lm_mohjefirma;
  wide.lm_reserve2 = record.lm_reserve2;
  wide.lm_reserve3 = record.lm_reserve3;
  wide.lm_reserve4 = record.lm_reserve4;
  wide.lm_reserve5 = record.lm_reserve5;
  return wide;
}

vs_firm2_t ReadSeparationList(ULONG version) {
  vs_firm2_t record{};
  if (version <= 4) {
    frvtools::with_session_waiting<telvo::ITelvo3>([&](telvo::ITelvo3* server) {
      vs_firm_t* out = nullptr;
      check_call(server->firm_get(&out));
      record = Widen(frvtools::take_block(out));
    });
  } else {
    frvtools::with_session_waiting<telvo::ITelvo5>([&](telvo::ITelvo5* server) {
      vs_firm2_t* out = nullptr;
      check_call(server->firm2_get(&out));
      record = frvtools::take_block(out);
    });
  }
  return record;
}

vs_firm3_t ReadSeparation(ULONG version) {
  if (version <= 7) return Widen(ReadSeparationList(version));
  vs_firm3_t record{};
  frvtools::with_session_waiting<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
    vs_firm3_t* out = nullptr;
    check_call(server->firm3_get(&out));
    record = frvtools::take_block(out);
  });
  return record;
}

void WriteSeparation(ULONG version, const vs_firm3_t& record) {
  if (version <= 4) {
    vs_firm_t narrow{};
    narrow.lm_firmentrennung = record.lm_firmentrennung;
    narrow.lm_anrufvertjefirma = record.lm_anrufvertjefirma;
    for (int i = 0; i < 4; ++i) Copy(record.firms.firmarr[i], narrow.firms.firmarr[i]);
    frvtools::with_session_waiting<telvo::ITelvo3>([&](telvo::ITelvo3* server) {
      frvtools::TaskBlock<vs_bool_t> done;
      check_call(server->firm_set(narrow, done.out()));
    });
  } else if (version <= 7) {
    vs_firm2_t narrow{};
    narrow.lm_firmentrennung = record.lm_firmentrennung;
    narrow.lm_anrufvertjefirma = record.lm_anrufvertjefirma;
    for (int i = 0; i < 4; ++i) Copy(record.firms.firmarr[i], narrow.firms.firmarr[i]);
    narrow.lm_dwzrnrjefirma = record.lm_dwzrnrjefirma;
    narrow.lm_arsjefirma = record.lm_arsjefirma;
    narrow.lm_mohjefirma = record.lm_mohjefirma;
    narrow.lm_reserve2 = record.lm_reserve2;
    narrow.lm_reserve3 = record.lm_reserve3;
    narrow.lm_reserve4 = record.lm_reserve4;
    narrow.lm_reserve5 = record.lm_reserve5;
    frvtools::with_session_waiting<telvo::ITelvo5>([&](telvo::ITelvo5* server) {
      frvtools::TaskBlock<vs_bool_t> done;
      check_call(server->firm2_set(narrow, done.out()));
    });
  } else {
    frvtools::with_session_waiting<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
      frvtools::TaskBlock<vs_bool_t> done;
      check_call(server->firm3_set(record, done.out()));
    });
  }
}

vs_firminfo3arr_t ReadDefaultTenants(ULONG version) {
  vs_firminfo3arr_t tenants{};
  if (version <= 7) {
    frvtools::with_session_waiting<telvo::ITelvo3>([&](telvo::ITelvo3* server) {
      vs_firminfoarr_t* out = nullptr;
      check_call(server->firminfo_default(&out));
      const vs_firminfoarr_t old = frvtools::take_block(out);
      for (int i = 0; i < 4; ++i) Copy(old.firmarr[i], tenants.firmarr[i]);
    });
  } else {
    frvtools::with_session_waiting<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
      vs_firminfo3arr_t* out = nullptr;
      check_call(server->firminfo3_default(&out));
      tenants = frvtools::take_block(out);
    });
  }
  return tenants;
}

void EnableArs() {
  frvtools::with_session_waiting<telvo::ITelvo>([&](telvo::ITelvo* server) {
    vs_lm_t feature = VS_LM_ARS;
    vs_lminfo_t* out = nullptr;
    check_call(server->lminfo_get(&feature, &out));
    vs_lminfo_t info = frvtools::take_block(out);
    if (info.enabled != vs_bool_false) return;
    info.enabled = vs_bool_true;
    frvtools::TaskBlock<vs_bool_t> done;
    check_call(server->lminfo_set(&info, done.out()));
  });
}

std::string TenantName(const char (&name)[17]) { return frvtools::record_text(name, sizeof name); }

}  // namespace frvtenantgeneral
