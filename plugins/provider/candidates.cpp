// The provider candidate lists and the box routines of the provider pages.
#include "candidates.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "ferovan/guards.h"
#include "frvtools/codecs.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/feature_tables.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"

namespace frvprovider {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;

namespace {

constexpr uint32_t kContextSip = 5;  // VS_CODECCONTEXT_SIP
constexpr uint32_t kBoardMask = 4;
constexpr unsigned kCodecNamesList = 12;

struct Candidates {
  vs_codecinfo_t default_info{};
  vs_codectable_t default_table{};
  std::map<int, std::vector<unsigned>> packet_sizes;
  std::map<int, std::vector<int>> payload_types;
  std::vector<SipBoard> boards;
  std::vector<vs_firmainfo_t> tenants;
};
Candidates& State() {
  static Candidates state;
  return state;
}
}  // namespace

std::string CodecName(int codec) {
  char text[200] = {};
  FrvGetStringFromVoipcodec(text, sizeof text, static_cast<vs_voipcodec_t>(codec));
  return text;
}

void LoadCodecCandidates(telvo::ITelvo10* service) {
  Candidates& s = State();
  s.packet_sizes.clear();
  vs_codecinfo_default_arg_t arg{{}, static_cast<vs_codeccontext_t>(kContextSip)};
  vs_codecinfo_t* info = nullptr;
  check_call(service->codecinfo_default(&arg, &info));
  s.default_info = frvtools::take_block(info);
  com::ComPtr<telvo::ITelvo11> t11;
  service->QueryInterface(telvo::ITelvo11::iid, t11.put_void());
  if (t11) {
    vs_codecinfo_arg_t targ{{}, static_cast<vs_codeccontext_t>(kContextSip)};
    vs_codectable_t* table = nullptr;
    check_call(t11->codectable_default(&targ, &table));
    s.default_table = frvtools::take_block(table);
  }
  vs_voipcodeclist_get_cand_arg_t carg{1};
  vs_voipcodeclist_t* codecs = nullptr;
  check_call(service->voipcodeclist_get_cand(&carg, &codecs));
  std::vector<vs_voipcodec_t> offered(codecs->vs_voipcodeclist_t_val, codecs->vs_voipcodeclist_t_val + codecs->vs_voipcodeclist_t_len);
  Ferovan::CCoTaskMemFreeVarArray::Destroy(codecs);
  for (vs_voipcodec_t codec : offered) {
    vs_packetsizelist_t* sizes = nullptr;
    check_call(service->packetsizelist_get_cand(codec, &sizes));
    s.packet_sizes[codec] = std::vector<unsigned>(sizes->vs_packetsizelist_t_val,
                                                  sizes->vs_packetsizelist_t_val + sizes->vs_packetsizelist_t_len);
    Ferovan::CCoTaskMemFreeVarArray::Destroy(sizes);
    if (!t11) continue;
    std::vector<int> range;
    for (const vs_codecinfo2_t& e : s.default_table.codecinfo)
      if (static_cast<int>(e.codec) == static_cast<int>(codec)) {
        for (int64_t p = static_cast<int32_t>(e.reserve1); p <= static_cast<int32_t>(e.reserve2); ++p) range.push_back(static_cast<int>(p));
        break;
      }
    s.payload_types[codec] = range;
  }
  com::ComPtr<telvo::ITelvo13> t13;
  service->QueryInterface(telvo::ITelvo13::iid, t13.put_void());
  if (t13) FrvRetrieveCodecs(t13.get(), kCodecNamesList);
}

void LoadSipBoards(telvo::ITelvo10* service) {
  Candidates& s = State();
  s.boards.clear();
  vs_bglist_t* list = nullptr;
  check_call(service->bglist_get_cand(vs_bgmask_cand_t{{}, kBoardMask}, &list));
  std::vector<vs_bg_t> boards(list->vs_bglist_t_val, list->vs_bglist_t_val + list->vs_bglist_t_len);
  Ferovan::CCoTaskMemFreeVarArray::Destroy(list);
  for (const vs_bg_t& bg : boards) {
    vs_id_t none{};
    if (std::memcmp(&bg.bgid, &none, sizeof none) == 0) continue;
    vs_sbginfo3_t* info = nullptr;
    check_call(service->sbginfo3_get(bg.bgid, &info));
    const vs_sbginfo3_t board = frvtools::take_block(info);
    if (!(board.sbgflags & 1)) continue;
    SipBoard entry{bg, {}};
    std::memcpy(entry.ipaddr, board.sbgipinfo2.voipinfo.ipaddr.ipaddr, sizeof entry.ipaddr);
    s.boards.push_back(entry);
  }
}

void LoadTenants(telvo::ITelvo10* service) {
  Candidates& s = State();
  s.tenants.clear();
  vs_faidlist_t* ids = nullptr;
  check_call(service->faidlist_get(&ids));
  std::vector<vs_id_t> faids(ids->vs_faidlist_t_val, ids->vs_faidlist_t_val + ids->vs_faidlist_t_len);
  Ferovan::CCoTaskMemFreeVarArray::Destroy(ids);
  for (const vs_id_t& faid : faids) {
    vs_firmainfo_t* info = nullptr;
    check_call(service->firmainfo_get(faid, &info));
    s.tenants.push_back(frvtools::take_block(info));
  }
}

const vs_codecinfo_t& DefaultCodecInfo() { return State().default_info; }
const vs_codectable_t& DefaultCodecTable() { return State().default_table; }
const std::vector<SipBoard>& SipBoards() { return State().boards; }
const std::vector<vs_firmainfo_t>& Tenants() { return State().tenants; }

vs_firmainfo_t FindTenantByNumber(uint32_t fanr) {
  for (const auto& t : State().tenants)
    if (t.fanr == fanr) return t;
  return vs_firmainfo_t{};
}

void FillCodecCombo(ui::Window& w, int id, int codec) {
  auto& box = w.ctl(id);
  box.reset_content();
  std::string chosen;
  for (const auto& [value, sizes] : State().packet_sizes) {
    const std::string name = CodecName(value);
    box.add_string(name);
    if (value == codec) chosen = name;
  }
  if (chosen.empty() && codec != 0) {
    chosen = CodecName(codec);
    box.add_string(chosen);
  }
  w.set_cur_sel(id, chosen.empty() ? -1 : box.find_string_exact(chosen));
}

void FillPacketSizeCombo(ui::Window& w, int id, int codec, int size) {
  auto& box = w.ctl(id);
  box.reset_content();
  // An empty row has no packet sizes: the service is not asked for codec 0.
  if (codec == 0) return;
  auto& sizes = State().packet_sizes;
  if (!sizes.count(codec)) {
    // A codec the loader did not list: its sizes are asked once, through a session of its own.
    frvtools::TelvoSession session;
    com::ComPtr<telvo::ITelvo11> t11;
    check_call(frvtools::TelvoFor(session.telvo(), &t11));
    vs_packetsizelist_t* list = nullptr;
    check_call(t11->packetsizelist_get_cand(static_cast<vs_voipcodec_t>(codec), &list));
    sizes[codec] = std::vector<unsigned>(list->vs_packetsizelist_t_val, list->vs_packetsizelist_t_val + list->vs_packetsizelist_t_len);
    Ferovan::CCoTaskMemFreeVarArray::Destroy(list);
    session.end();
  }
  int chosen = -1;
  for (unsigned s : sizes[codec]) {
    const int at = box.add_string(std::to_string(s));
    if (static_cast<int>(s) == size && chosen < 0) chosen = at;
  }
  if (box.items.empty()) return;
  w.set_cur_sel(id, chosen >= 0 ? chosen : 0);
}

void FillPayloadTypeCombo(ui::Window& w, int id, int codec, int payload) {
  if (payload < 0) payload = FrvGetDefaultPayloadType(static_cast<vs_voipcodec_t>(codec));
  auto& box = w.ctl(id);
  box.reset_content();
  const std::vector<int>& types = State().payload_types[codec];
  if (types.empty()) return;
  int chosen = -1;
  for (int t : types) {
    const int at = box.add_string(std::to_string(t));
    if (t == payload && chosen < 0) chosen = at;
  }
  w.set_cur_sel(id, chosen >= 0 ? chosen : 0);
}

void ShowCodecBandwidth(ui::Window& w, int id, int codec, int size) {
  if (codec == 0) return;
  const int kbit = static_cast<int>(FrvGetBandwidth(static_cast<vs_voipcodec_t>(codec), size));
  w.set_text(id, kbit > 0 ? std::to_string(kbit) : std::string());
}

bool GetComboCodec(const ui::Window& w, int id, int& codec) {
  if (w.cur_sel(id) < 0) return false;
  codec = FrvGetVoipcodecFromString(w.text(id).c_str());
  return true;
}

bool GetComboNumber(const ui::Window& w, int id, int& value) {
  if (w.cur_sel(id) < 0) return false;
  value = std::atoi(w.text(id).c_str());
  return true;
}

namespace {
std::string TrunkTypeText(uint32_t v) {
  char t[200] = {};
  return FrvGetStringFromTrunkType(t, sizeof t, static_cast<vs_trunktype_t>(v));
}
std::string DdiTypeText(uint32_t v) {
  char t[200] = {};
  return FrvGetStringFromDdiType(t, sizeof t, static_cast<vs_dditype_t>(v));
}
std::string UaModeText(uint32_t v) {
  char t[200] = {};
  return FrvGetStringFromUaMode(t, sizeof t, static_cast<vs_uamode_t>(v));
}
void fill(ui::Window& w, int id, const std::vector<std::string>& texts, const std::string& chosen) {
  auto& box = w.ctl(id);
  box.reset_content();
  for (const auto& t : texts) box.add_string(t);
  w.set_cur_sel(id, box.find_string_exact(chosen));
}
}  // namespace

void FillTrunkTypeCombo(ui::Window& w, int id, uint32_t value) {
  fill(w, id, {TrunkTypeText(0), TrunkTypeText(1)}, TrunkTypeText(value));
}
void FillDdiTypeCombo(ui::Window& w, int id, uint32_t trunktype, uint32_t value) {
  if (trunktype == 1)
    fill(w, id, {DdiTypeText(3)}, DdiTypeText(value));
  else
    fill(w, id, {DdiTypeText(0), DdiTypeText(1)}, DdiTypeText(value));
}
void FillUaModeCombo(ui::Window& w, int id, uint32_t trunktype, uint32_t value) {
  if (trunktype == 1)
    fill(w, id, {UaModeText(1)}, UaModeText(value));
  else
    fill(w, id, {UaModeText(0), UaModeText(1)}, UaModeText(value));
}
void FillDdiHeaderUsedCombo(ui::Window& w, int id, uint32_t value) {
  char t[200] = {};
  fill(w, id, FrvGetStringsOf_vs_ddi_header_used_t(true),
       FrvGetStringFrom_vs_ddi_header_used_t(t, sizeof t, static_cast<vs_ddi_header_used_t>(value)));
}
void FillClirModeCombo(ui::Window& w, int id, uint32_t value) {
  char t[200] = {};
  fill(w, id, FrvGetStringsOf_vs_clir_mode_t(true),
       FrvGetStringFrom_vs_clir_mode_t(t, sizeof t, static_cast<vs_clir_mode_t>(value)));
}
void FillClipHeaderUsedCombo(ui::Window& w, int id, uint32_t value) {
  char t[200] = {};
  fill(w, id, FrvGetStringsOf_vs_clip_header_used_t(true),
       FrvGetStringFrom_vs_clip_header_used_t(t, sizeof t, static_cast<vs_clip_header_used_t>(value)));
}
void FillClipNoScrModeCombo(ui::Window& w, int id, uint32_t value) {
  char t[200] = {};
  if (value != 0xFFFFFFFFu) FrvGetStringFrom_vs_clip_no_scr_mode_t(t, sizeof t, static_cast<vs_clip_no_scr_mode_t>(value));
  fill(w, id, FrvGetStringsOf_vs_clip_no_scr_mode_t(), t);
  if (value == 0xFFFFFFFFu) w.set_cur_sel(id, -1);
}

void FillBoardCombo(ui::Window& w, int id, const vs_id_t& bgid) {
  auto& box = w.ctl(id);
  box.reset_content();
  int chosen = -1;
  for (const SipBoard& b : State().boards) {
    char type[200] = {};
    FrvGetStringFromBgtyp(type, sizeof type, b.bg.typ);
    char text[300];
    std::snprintf(text, sizeof text, "%s (Frame %u/Slot %u), %.16s", type, b.bg.r, b.bg.e, b.ipaddr);
    const int at = box.add_string(text);
    if (std::memcmp(&b.bg.bgid, &bgid, sizeof bgid) == 0) chosen = at;
  }
  w.set_cur_sel(id, chosen);
}

void FillTenantCombo(ui::Window& w, int id, const vs_id_t& faid) {
  auto& box = w.ctl(id);
  box.reset_content();
  std::string chosen;
  for (const auto& t : State().tenants) {
    box.add_string(std::to_string(t.fanr));
    if (std::memcmp(&t.faid, &faid, sizeof faid) == 0 && chosen.empty()) chosen = std::to_string(t.fanr);
  }
  w.set_cur_sel(id, chosen.empty() ? -1 : box.find_string_exact(chosen));
}

bool GetComboTrunkType(const ui::Window& w, int id, uint32_t& value) {
  if (w.cur_sel(id) < 0) return false;
  value = static_cast<uint32_t>(FrvGetTrunkTypeFromString(w.text(id).c_str()));
  return true;
}
bool GetComboDdiType(const ui::Window& w, int id, uint32_t& value) {
  if (w.cur_sel(id) < 0) return false;
  value = static_cast<uint32_t>(FrvGetDdiTypeFromString(w.text(id).c_str()));
  return true;
}
bool GetComboUaMode(const ui::Window& w, int id, uint32_t& value) {
  if (w.cur_sel(id) < 0) return false;
  value = static_cast<uint32_t>(FrvGetUaModeFromString(w.text(id).c_str()));
  return true;
}
bool GetComboDdiHeaderUsed(const ui::Window& w, int id, uint32_t& value) {
  if (w.cur_sel(id) < 0) return false;
  value = static_cast<uint32_t>(FrvGetFromString_vs_ddi_header_used_t(w.text(id).c_str()));
  return true;
}

namespace testing {
void reset_candidates() { State() = Candidates{}; }
}  // namespace testing

}  // namespace frvprovider
