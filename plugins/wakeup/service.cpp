#include "service.h"

#include <cstring>

#include "ferovan/audio_files.h"
#include "frvtools/enumtexts.h"
#include "frvtools/service_calls.h"
#include "frvtools/telvo_for.h"
#include "ui/host.h"

namespace frvwakeup {

namespace com = platform::com;
using frvtools::check_call;
using namespace telvo;

namespace {

Settings Widen(const vs_appwecken_t& narrow) {
  Settings wide{};
  std::memcpy(&wide, &narrow, sizeof narrow);
  return wide;
}

}  // namespace

Settings ReadSettings(com::ULONG version) {
  frvtools::TelvoSession session;
  if (version >= 5) {
    frvtools::TaskBlock<Settings> answer;
    check_call(frvtools::need_interface<ITelvo5>(session)->appwecken2_get(answer.out()));
    return answer.get();
  }
  frvtools::TaskBlock<vs_appwecken_t> answer;
  check_call(session.telvo()->appwecken_get(answer.out()));
  return Widen(answer.get());
}

Settings DefaultSettings(com::ULONG version) {
  frvtools::TelvoSession session;
  if (version >= 5) {
    frvtools::TaskBlock<Settings> answer;
    check_call(frvtools::need_interface<ITelvo5>(session)->appwecken2_default(answer.out()));
    return answer.get();
  }
  frvtools::TaskBlock<vs_appwecken_t> answer;
  check_call(session.telvo()->appwecken_default(answer.out()));
  return Widen(answer.get());
}

void WriteSettings(com::ULONG version, const Settings& record) {
  frvtools::TelvoSession session;
  frvtools::TaskBlock<vs_bool_t> done;
  if (version >= 5) {
    Settings copy = record;
    check_call(frvtools::need_interface<ITelvo5>(session)->appwecken2_set(&copy, done.out()));
    return;
  }
  vs_appwecken_t narrow;
  std::memcpy(&narrow, &record, sizeof narrow);
  check_call(session.telvo()->appwecken_set(&narrow, done.out()));
}

std::vector<std::string> ListAudioFiles(const std::string& directory) { return FrvListG726Files(directory); }

NumberInfo LookUpNumber(com::ULONG version, const std::string& number, uint32_t fallback_egtyp) {
  NumberInfo info;
  const auto egtyp_text = [](uint32_t t) { return TextOf(FrvGetStringFromEgtyp, static_cast<vs_egtyp_t>(t)); };
  if (version <= 3) {
    info.type = egtyp_text(fallback_egtyp);
    return info;
  }
  frvtools::TelvoSession session;
  vs_tlnrnr_t rnr{};
  std::memcpy(rnr.tlnrnr, number.data(), std::min(number.size(), sizeof rnr.tlnrnr));
  frvtools::TaskBlock<vs_rnrinfo_t> answer;
  check_call(frvtools::need_interface<ITelvo4>(session)->rnrinfo_get(&rnr, answer.out()));
  const vs_rnrinfo_t& r = answer.get();
  info.known = r.rnrtyp != VS_RNRINFOTYP_NONE && static_cast<int>(r.rnrtyp) > 0;
  info.name = FieldText(r.bez.bez);
  switch (r.rnrtyp) {
    case VS_RNRINFOTYP_EG:
    case VS_RNRINFOTYP_VTEL:
      info.type = r.egtyphw != 0 ? TextOf(FrvGetStringFromEgtyphw, r.egtyphw) : egtyp_text(fallback_egtyp);
      break;
    case VS_RNRINFOTYP_TASTE: info.type = TextOf(FrvGetStringFromTatyp, r.tatyp); break;
    case VS_RNRINFOTYP_SAS: info.type = TextOf(FrvGetStringFromSastyp, r.sastyp); break;
    default: info.type = TextOf(FrvGetStringFromRnrtyp, r.rnrtyp); break;
  }
  return info;
}

}  // namespace frvwakeup
