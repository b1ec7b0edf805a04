#include "service.h"

#include <cstring>

#include "frvtools/efs.h"
#include "frvtools/enumtexts.h"
#include "frvtools/telvo_for.h"
#include "ferovan/search.h"
#include "ui/host.h"

namespace frvwakeup {

namespace com = platform::com;
using frvtools::check_call;
using namespace telvo;

com::ULONG TelvoVersion() {
  com::ULONG version = 0;
  check_call(FrvGetTelvoVersion(&version));
  return version;
}

com::HRESULT Report(const com::ComError& e, platform::ui::Handle owner) {
  platform::trace(trace_channel(), 1, "%s", e.what());
  FrvReportError(owner, e);
  return e.error();
}

namespace {

template <class I>
com::ComPtr<I> Need(const frvtools::TelvoSession& session) {
  com::ComPtr<I> out;
  check_call(frvtools::TelvoFor<I>(session.telvo(), &out));
  return out;
}

Settings Widen(const vs_appwecken_t& narrow) {
  Settings wide{};
  std::memcpy(&wide, &narrow, sizeof narrow);
  return wide;
}

}  // namespace

Settings ReadSettings(com::ULONG version) {
  frvtools::TelvoSession session;
  if (version >= 5) {
    Answer<Settings> answer;
    check_call(Need<ITelvo5>(session)->appwecken2_get(answer.out()));
    return answer.get();
  }
  Answer<vs_appwecken_t> answer;
  check_call(session.telvo()->appwecken_get(answer.out()));
  return Widen(answer.get());
}

Settings DefaultSettings(com::ULONG version) {
  frvtools::TelvoSession session;
  if (version >= 5) {
    Answer<Settings> answer;
    check_call(Need<ITelvo5>(session)->appwecken2_default(answer.out()));
    return answer.get();
  }
  Answer<vs_appwecken_t> answer;
  check_call(session.telvo()->appwecken_default(answer.out()));
  return Widen(answer.get());
}

void WriteSettings(com::ULONG version, const Settings& record) {
  frvtools::TelvoSession session;
  Answer<vs_bool_t> done;
  if (version >= 5) {
    Settings copy = record;
    check_call(Need<ITelvo5>(session)->appwecken2_set(&copy, done.out()));
    return;
  }
  vs_appwecken_t narrow;
  std::memcpy(&narrow, &record, sizeof narrow);
  check_call(session.telvo()->appwecken_set(&narrow, done.out()));
}

std::vector<std::string> ListAudioFiles(const std::string& directory) {
  vs_path_t path{};
  std::memcpy(path.path, directory.data(), std::min(directory.size(), sizeof path.path));
  if (directory.size() == 2 && std::isalpha(static_cast<unsigned char>(directory[0])) && directory[1] == ':')
    FrvEfsAppendSlash(&path);
  const std::string text(path.path, strnlen(path.path, sizeof path.path));
  std::vector<std::string> names;
  frvtools::TelvoSession session;
  ITelvo* server = session.telvo();
  if (server->fsitem_exists(text.c_str()) != com::S_OK) return names;
  Ferovan::SearchRange<vs_fsitemsearchinfo_t> search(
      [&](vs_cookie_t** out) { return server->fsitemsearch_begin(text.c_str(), out); },
      [server](vs_cookie_t* cursor, vs_fsitemsearchinfo_t** out) { return server->fsitemsearch_next(cursor, 4, out); },
      [server](vs_cookie_t* cursor) { return server->fsitemsearch_end(cursor); });
  for (auto batch : search)
    for (const vs_fsiteminfo_t& item : batch) {
      const char* name = reinterpret_cast<const char*>(item.name);
      const std::string file(name, strnlen(name, sizeof item.name));
      const size_t at = file.find(".726", 1);
      if (at != std::string::npos) names.push_back(file);
    }
  check_call(search.finish());
  return names;
}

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
  Answer<vs_rnrinfo_t> answer;
  check_call(Need<ITelvo4>(session)->rnrinfo_get(&rnr, answer.out()));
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
