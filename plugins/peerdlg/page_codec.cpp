#include <algorithm>
#include <array>
#include <cstdio>

#include "frvpeerdlg/pages.h"
#include "frvtools/codecs.h"
#include "frvtools/feature_tables.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "page_util.h"
#include "ui/data_exchange.h"

namespace frvpeerdlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDD_CODEC = 105;
constexpr int kDtmf = 10;

template <class F>
std::array<int, 10> ten(F f) {
  std::array<int, 10> a{};
  for (int r = 0; r < 10; ++r) a[static_cast<size_t>(r)] = f(r);
  return a;
}

// The sheet's rows and texts.
const CodecPageIds kSheetIds{ten([](int r) { return 154 + r; }),
                             ten([](int r) { return 170 + r; }),
                             ten([](int r) { return 181 + r; }),
                             ten([](int r) { return 136 + r; }),
                             130, 285, 286, 258, 257, 1019,
                             115, 101, 102, 103, 104, 107, 108, 109};

// The wizard's rows and texts.
const CodecPageIds kWizardIds{{214, 216, 217, 220, 222, 224, 226, 228, 238, 241},
                              {215, 218, 219, 221, 223, 225, 227, 229, 239, 242},
                              ten([](int r) { return 201 + r; }),
                              {230, 232, 231, 233, 234, 235, 236, 237, 240, 243},
                              264, 245, 246, 257, 258, 1019,
                              101, 102, 103, 104, 105, 107, 108, 109};
constexpr int IDD_WIZ_CODEC = 246;

// The button and bandwidth controls of row r (the same in both pages).
int button_id(int r) { return 247 + r; }
int bandwidth_id(int r) { return 1009 + r; }

// The row of a row control, -1 for none.
int row_in(int id, const std::array<int, 10>& ids) {
  for (int r = 0; r < 10; ++r)
    if (ids[static_cast<size_t>(r)] == id) return r;
  return -1;
}
int row_of(int id, int first) { return id >= first && id < first + 10 ? id - first : -1; }

// Direction of the next bandwidth sort, shared by every codec page of the process.
bool g_sort_descending = true;

std::string name_of(vs_voipcodec_t codec) {
  char name[200] = {};
  FrvGetStringFromVoipcodec(name, sizeof name, codec);
  return name;
}

// Payload types lo..hi a codec may use (lo > hi: none).
std::pair<int, int> payload_range(int codec, unsigned long v) {
  switch (codec) {
    case 1: return {8, 8};
    case 2: return {4, 4};
    case 3: return v < 13 ? std::pair{4, 4} : std::pair{1, 0};
    case 4: return {18, 18};
    case 5: return v < 13 ? std::pair{0, 0} : std::pair{1, 0};
    case 6: case 7: case 8: case 9: case 10: return {96, 126};
    case 20: return {9, 9};
    default: return v < 13 ? std::pair{0, 126} : std::pair{1, 0};
  }
}

// Selects the first entry beginning with `text`; none when no entry does.
void select_text(ui::Window& w, int id, const std::string& text) {
  w.set_cur_sel(id, text.empty() ? -1 : w.ctl(id).find_string(text));
}

}  // namespace

CQsigipPageCodec::CQsigipPageCodec(CQsigipSheet* sheet, uint32_t, QsigipEntry* entry)
    : CQsigipPageCodec(Res(), IDD_CODEC, kSheetIds, "QsigipPageCodec.txt", entry, false) {
  (void)sheet;
}

CQsigipPageCodec::CQsigipPageCodec(ui::ResourceRef module, int template_id, const CodecPageIds& ids, const char* topic,
                                   QsigipEntry* entry, bool wizard)
    : QsigipPage(module, template_id, nullptr, topic, {}), ids_(ids), wizard_(wizard), entry_(entry) {
  g_sort_descending = true;
  try {
    version_ = frvtools::telvo_version();
    if (version_ >= 8) oblig_ = entry_->oblig == 1 ? 1 : entry_->oblig != 0 ? 2 : 0;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
}

CQsigipWizCodecPage::CQsigipWizCodecPage(ui::ResourceRef module, QsigipEntry* entry)
    : CQsigipPageCodec(module, IDD_WIZ_CODEC, kWizardIds, "QsigipWizCodecPage.txt", entry, true) {}

void CQsigipPageCodec::LoadRows() {
  version_ = frvtools::telvo_version();
  rows_.clear();
  for (uint32_t r = 0; r < 10; ++r) {
    const vs_codecinfo2_t& c = entry_->info.codecinfo[r];
    rows_.push_back({r, c, FrvGetBandwidth(c.codec, c.packetsize)});
  }
}

bool CQsigipPageCodec::on_set_active() {
  if (!wizard_) return true;
  // The wizard's page starts from what the entry holds, including what an earlier visit saved.
  try {
    LoadRows();
    ShowRows();
    EnableRows();
    if (sheet()) sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  } catch (const com::ComError&) {
    return false;
  }
  return true;
}

const std::vector<int>& CQsigipPageCodec::PacketSizes(vs_voipcodec_t codec) {
  auto it = packet_sizes_.find(codec);
  if (it != packet_sizes_.end()) return it->second;
  frvtools::TelvoSession session(0, telvo::ITelvo3::iid);
  auto t3 = session.as<telvo::ITelvo3>();
  std::vector<int> sizes;
  vs_packetsizelist_t* list = nullptr;
  const com::HRESULT hr = t3->packetsizelist_get_cand(codec, &list);
  if (list) {
    for (u_int i = 0; i < list->vs_packetsizelist_t_len; ++i) sizes.push_back(list->vs_packetsizelist_t_val[i]);
    com::CoTaskMemFree(list->vs_packetsizelist_t_val);
    com::CoTaskMemFree(list);
  }
  frvtools::check_call(hr);
  session.end();
  return packet_sizes_[codec] = sizes;
}

bool CQsigipPageCodec::on_init_dialog() {
  loading_ = true;
  bool result = false;
  try {
    LoadRows();
    result = PropertyPage::on_init_dialog();
    {
      frvtools::TelvoSession session(0, telvo::ITelvo3::iid);
      auto t3 = session.as<telvo::ITelvo3>();
      vs_voipcodeclist_get_cand_arg_t arg{1};
      vs_voipcodeclist_t* list = nullptr;
      const com::HRESULT hr = t3->voipcodeclist_get_cand(&arg, &list);
      codecs_.clear();
      if (list) {
        codecs_.assign(list->vs_voipcodeclist_t_val, list->vs_voipcodeclist_t_val + list->vs_voipcodeclist_t_len);
        com::CoTaskMemFree(list->vs_voipcodeclist_t_val);
        com::CoTaskMemFree(list);
      }
      frvtools::check_call(hr);
      for (vs_voipcodec_t c : codecs_) {
        vs_packetsizelist_t* sizes = nullptr;
        const com::HRESULT h = t3->packetsizelist_get_cand(c, &sizes);
        std::vector<int> v;
        if (sizes) {
          v.assign(sizes->vs_packetsizelist_t_val, sizes->vs_packetsizelist_t_val + sizes->vs_packetsizelist_t_len);
          com::CoTaskMemFree(sizes->vs_packetsizelist_t_val);
          com::CoTaskMemFree(sizes);
        }
        frvtools::check_call(h);
        packet_sizes_[c] = v;
      }
      session.end();
    }
    const bool many = version_ >= 11;
    for (int r = 0; r < 10; ++r) {
      const bool row = r == 0 || many;
      show(codec_id(r), row);
      show(packet_id(r), row);
      show(vad_id(r), row);
      show(payload_id(r), many);
      show(button_id(r), many);
      show(bandwidth_id(r), version_ < 13);
    }
    show(ids_.payload_label, many);
    show(ids_.up, many);
    show(ids_.down, many);
    show(ids_.oblig_label, version_ >= 8 && version_ <= 10);
    show(ids_.oblig, version_ >= 8 && version_ <= 10);
    show(ids_.sort, version_ < 13);
    enable(ids_.sort, version_ >= 11);
    ShowRows();
    EnableRows();
    initialised_ = true;
  } catch (const com::ComError& e) {
    // The page shows what was set so far; the user learns why the rows are missing, and the
    // page writes nothing (see do_data_exchange). The wizard's page fails silently.
    if (!wizard_) FrvReportError(0, e);
    result = false;
  }
  loading_ = false;
  return result;
}

vs_voipcodec_t CQsigipPageCodec::GetCodec(int row) const {
  const std::string t = text(codec_id(row));
  if (t.empty() || t == Text(ids_.no_codec)) return VS_VOIPCODEC_NONE;
  return FrvGetVoipcodecFromString(t.c_str());
}

void CQsigipPageCodec::FillPacketSizes(int row, vs_voipcodec_t codec) {
  ui::Control& c = ctl(packet_id(row));
  c.reset_content();
  if (codec == 0) return;
  for (int size : PacketSizes(codec)) c.add_string(std::to_string(size));
  // The row's own packet size stays offered when the system lists none or another set, so that
  // saving never turns it into 0 or into a size nobody chose.
  const int own = rows_[static_cast<size_t>(row)].info.packetsize;
  if (own > 0 && c.find_string_exact(std::to_string(own)) < 0) c.add_string(std::to_string(own));
}

void CQsigipPageCodec::FillPayloadTypes(int row, vs_voipcodec_t codec) {
  ui::Control& c = ctl(payload_id(row));
  c.reset_content();
  if (codec == 0) return;
  const auto [lo, hi] = payload_range(codec, version_);
  for (int p = lo; p <= hi; ++p) c.add_string(std::to_string(p));
}

void CQsigipPageCodec::ShowBandwidth(int row, vs_voipcodec_t codec, int packet) {
  if (codec == 0) return;
  const double bw = FrvGetBandwidth(codec, packet);
  rows_[static_cast<size_t>(row)].bandwidth = bw;
  set_text(bandwidth_id(row), bw > 0.0 ? std::to_string(static_cast<int>(bw)) : std::string());
}

void CQsigipPageCodec::SelectDefaultPacketSize(int row, vs_voipcodec_t codec) {
  FillPacketSizes(row, codec);
  if (codec == 0) return;
  const int index = codec == 20 ? ctl(packet_id(row)).find_string_exact("20") : 0;
  set_cur_sel(packet_id(row), index);
  const int size = static_cast<int>(Number(text(packet_id(row))));
  entry_->info.codecinfo[row].packetsize = size;
  rows_[static_cast<size_t>(row)].info.packetsize = size;
}

void CQsigipPageCodec::SelectDefaultPayloadType(int row, vs_voipcodec_t codec) {
  FillPayloadTypes(row, codec);
  if (codec == 0) return;
  const int d = FrvGetDefaultPayloadType(codec);
  unsigned value = 0;
  if (d >= 0) {
    value = static_cast<unsigned>(d);
    set_cur_sel(payload_id(row), ctl(payload_id(row)).find_string_exact(std::to_string(d)));
  } else {
    set_cur_sel(payload_id(row), 0);
    value = static_cast<unsigned>(Number(text(payload_id(row))));
  }
  entry_->info.codecinfo[row].payloadtype = value;
  rows_[static_cast<size_t>(row)].info.payloadtype = value;
}

void CQsigipPageCodec::ShowRows() {
  const bool was = loading_;
  loading_ = true;
  const std::string none = Text(ids_.no_codec);
  const int n = RowCount();
  for (int r = 0; r < n; ++r) {
    ui::Control& c = ctl(codec_id(r));
    c.reset_content();
    for (vs_voipcodec_t codec : codecs_) c.add_string(name_of(codec));
    if (r > 0) c.insert_string(-1, none);
  }
  if (version_ < 8) {
    const std::string name = name_of(entry_->info.voipcodec);
    if (!name.empty() && !ctl(codec_id(0)).items.empty()) select_text(*this, codec_id(0), name);
    loading_ = was;
    return;
  }
  for (int r = 0; r < n; ++r) {
    const vs_codecinfo2_t& row = rows_[static_cast<size_t>(r)].info;
    const std::string name = row.codec == 0 ? none : name_of(row.codec);
    int index = ctl(codec_id(r)).find_string_exact(name);
    if (index < 0) index = ctl(codec_id(r)).add_string(name);
    set_cur_sel(codec_id(r), index);
    FillPacketSizes(r, row.codec);
    select_text(*this, packet_id(r), std::to_string(static_cast<unsigned>(row.packetsize)));
    FillPayloadTypes(r, row.codec);
    select_text(*this, payload_id(r), std::to_string(row.payloadtype));
    const int vad = CheckOf(row.vad);
    if (vad == 2) ctl(vad_id(r)).style |= ui::kStyleTriState;
    set_check(vad_id(r), vad);
    ShowBandwidth(r, row.codec, row.packetsize);
  }
  loading_ = was;
}

int CQsigipPageCodec::SelectedRowButton() const {
  for (int r = 0; r < 10; ++r)
    if (check_state(button_id(r)) == 1) return button_id(r);
  return 0;
}

void CQsigipPageCodec::EnableRows() {
  if (version_ < 11) return;
  int sel = SelectedRowButton();
  bool enabled = true;
  int last = 0;
  for (int r = 0; r < 10; ++r) {
    enable(codec_id(r), enabled);
    const vs_voipcodec_t codec = GetCodec(r);
    if (codec == 0) enabled = false;
    if (codec != 0 && enabled) last = r + 1;
    if (!enabled && sel == button_id(r)) {
      set_check(button_id(r), 0);
      sel = 0;
    }
    for (int id : {packet_id(r), payload_id(r), vad_id(r), button_id(r)}) enable(id, enabled);
  }
  enable(ids_.up, sel >= 248);
  enable(ids_.down, sel > 0 && sel < 246 + last);
}

void CQsigipPageCodec::Move(int delta) {
  const int sel = SelectedRowButton();
  const int r = sel - 247;
  const int to = r + delta;
  if (sel == 0 || to < 0 || to > 9) return;
  std::swap(rows_[static_cast<size_t>(r)], rows_[static_cast<size_t>(to)]);
  check_radio(247, 256, sel + delta);
  ShowRows();
  EnableRows();
  set_modified(true);
  g_sort_descending = true;
}

void CQsigipPageCodec::SortByBandwidth() {
  size_t count = 0;
  while (count < rows_.size() && rows_[count].info.codec != 0) ++count;
  const bool descending = g_sort_descending;
  std::stable_sort(rows_.begin(), rows_.begin() + static_cast<long>(count), [&](const CodecRow& a, const CodecRow& b) {
    if (a.info.codec == kDtmf) return false;
    if (b.info.codec == kDtmf) return true;
    return descending ? a.bandwidth > b.bandwidth : a.bandwidth < b.bandwidth;
  });
  ShowRows();
  EnableRows();
  set_modified(true);
  g_sort_descending = !g_sort_descending;
}

bool CQsigipPageCodec::on_command(int id, unsigned code) {
  if (loading_) return false;
  try {
    if (int r = row_in(id, ids_.codec); r >= 0 && code == ui::CBN_SELCHANGE) {
      if (version_ >= 8) {
        const vs_voipcodec_t codec = GetCodec(r);
        rows_[static_cast<size_t>(r)].info.codec = codec;
        loading_ = true;
        SelectDefaultPacketSize(r, codec);
        SelectDefaultPayloadType(r, codec);
        ShowBandwidth(r, codec, static_cast<int>(Number(text(packet_id(r)))));
        loading_ = false;
        EnableRows();
        g_sort_descending = true;
      }
      set_modified(true);
      return true;
    }
  } catch (const com::ComError& e) {
    loading_ = false;
    FrvReportError(0, e);
    set_modified(true);
    return true;
  }
  if (int r = row_in(id, ids_.packet); r >= 0 && code == ui::CBN_SELCHANGE) {
    const int size = static_cast<int>(Number(text(id)));
    entry_->info.codecinfo[r].packetsize = size;
    rows_[static_cast<size_t>(r)].info.packetsize = size;
    ShowBandwidth(r, GetCodec(r), size);
    set_modified(true);
    g_sort_descending = true;
    return true;
  }
  if (int r = row_in(id, ids_.payload); r >= 0 && code == ui::CBN_SELCHANGE) {
    const auto p = static_cast<unsigned>(Number(text(id)));
    entry_->info.codecinfo[r].payloadtype = p;
    rows_[static_cast<size_t>(r)].info.payloadtype = p;
    set_modified(true);
    return true;
  }
  if (int r = row_in(id, ids_.vad); r >= 0 && code == ui::BN_CLICKED) {
    const vs_tristate_t vad = check_state(id) == 1 ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
    entry_->info.codecinfo[r].vad = vad;
    rows_[static_cast<size_t>(r)].info.vad = vad;
    set_modified(true);
    return true;
  }
  if (row_of(id, 247) >= 0 && code == ui::BN_CLICKED) {
    check_radio(247, 256, id);
    EnableRows();
    return true;
  }
  if (code != ui::BN_CLICKED) return false;
  if (id == ids_.up) Move(-1);
  else if (id == ids_.down) Move(1);
  else if (id == ids_.sort) SortByBandwidth();
  else if (id == ids_.oblig) set_modified(true);
  else return false;
  return true;
}

bool CQsigipPageCodec::Fail(int message, int focus) {
  if (message) ui::message_box(handle(), Text(message), {}, ui::MB_OK | ui::MB_ICONWARNING);
  fail_focus_ = focus;
  set_focus(focus);
  return false;
}

bool CQsigipPageCodec::CheckRows() {
  int g723 = -1, dtmf = -1;
  bool yr50 = false;
  std::vector<int> seen;
  std::vector<unsigned> payloads;
  for (int r = 0; r < 10; ++r) {
    const int codec = GetCodec(r);
    if (codec == 0) break;
    if ((codec == 1 || codec == 5) && check_state(vad_id(r)) == 1) return Fail(ids_.vad_g711, vad_id(r));
    if (codec == 2 || codec == 3) {
      g723 = r;
      if (dtmf >= 0) return Fail(ids_.dtmf_g723, codec_id(r));
    }
    if (codec != kDtmf && dtmf >= 0) return Fail(ids_.dtmf_last, codec_id(dtmf));
    if (codec == kDtmf) {
      if (r == 0) return Fail(ids_.dtmf_first, codec_id(0));
      dtmf = r;
      if (g723 >= 0) return Fail(ids_.dtmf_g723, codec_id(r));
    }
    if (std::find(seen.begin(), seen.end(), codec) != seen.end()) return Fail(ids_.twice, codec_id(r));
    seen.push_back(codec);
    const auto p = static_cast<unsigned>(Number(text(payload_id(r))));
    if (p != 0 && std::find(payloads.begin(), payloads.end(), p) != payloads.end())
      return Fail(ids_.payload_twice, payload_id(r));
    payloads.push_back(p);
    if (codec == 1 || codec == 4) yr50 = true;
  }
  if (!yr50 && version_ < 15 && ui::message_box(handle(), Text(ids_.yr50), {}, ui::MB_YESNO) != ui::IDYES)
    return Fail(0, codec_id(0));
  return true;
}

void CQsigipPageCodec::do_data_exchange(ui::DataExchange& dx) {
  dx.check(ids_.oblig, oblig_);
  if (!dx.saving()) return;
  // The page refuses to store a list it never showed: its rows would be read as "no codec".
  if (!initialised_) return;
  if (!CheckRows()) {
    dx.prepare(fail_focus_);
    dx.fail();
  }
  if (version_ < 8) return;
  try {
    const int n = version_ <= 10 ? 1 : 10;
    bool empty = false;
    for (int r = 0; r < n; ++r) {
      vs_codecinfo2_t& row = entry_->info.codecinfo[r];
      const vs_voipcodec_t codec = empty ? VS_VOIPCODEC_NONE : GetCodec(r);
      if (codec == 0) empty = true;
      row.codec = codec;
      if (empty) {
        row.packetsize = 0;
        row.vad = VS_TRISTATE_OFF;
        row.payloadtype = 0;
        continue;
      }
      row.packetsize = static_cast<int>(Number(text(packet_id(r))));
      row.payloadtype = static_cast<unsigned>(Number(text(payload_id(r))));
      row.vad = TristateOf(check_state(vad_id(r)));
    }
    entry_->oblig = oblig_ == 1 ? VS_TRISTATE_ON : oblig_ != 0 ? VS_TRISTATE_INDETERMINATE : VS_TRISTATE_OFF;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
}

}  // namespace frvpeerdlg
