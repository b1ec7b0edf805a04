// The codec pages of the network-connection sheet ("Int. Codec", "Ext. Codec"): one priority
// list of up to 10 codecs per table with packet size, payload type and voice-activity flag. How
// much of the table is shown follows the interface version: one row and the "Obligatory" box for
// 8 to 10; ten rows with payload types, moving and (below 13) bandwidths and sorting from 11.
#include "codec_page.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frvtools/codecs.h"
#include "frvtools/error.h"
#include "frvtools/feature_tables.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo13.h"
#include "ui/data_exchange.h"
#include "ui/host.h"

namespace frvnodedlg {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;

namespace {

// Rows of one codec table. Controls of row i have the id of their base plus i, so each base id
// needs this many consecutive ids.
constexpr int kRows = 10;
// A codec number that merely happens to equal kRows; the two must not be exchanged.
constexpr int kDtmf = 10;
// The next sort of any codec page runs descending when set.
bool g_sort_descending = true;

bool is_g711(int codec) { return codec == 1 || codec == 5; }
bool is_g723(int codec) { return codec == 2 || codec == 3; }

std::string number_text(long v) { return std::to_string(v); }

}  // namespace

// Gives out the variable itself, so a caller can change the direction as well as read it. It is
// shared by all codec pages.
bool& CodecSortDescending() { return g_sort_descending; }

// The payload types a row may choose for a codec, in the order shown. The single values 8, 4, 18,
// 0 and 9 are static RTP types; 96 to 126 lies in the range RTP leaves for dynamic ones.
std::vector<int> PayloadTypesOf(int codec, unsigned version) {
  std::vector<int> out;
  const auto range = [&](int lo, int hi) {
    for (int v = lo; v <= hi; ++v) out.push_back(v);
  };
  switch (codec) {
    // No codec gives an empty list, which leaves the payload box of that row empty.
    case 0: break;
    case 1: out = {8}; break;
    case 2: out = {4}; break;
    // Below version 13 codecs 2 and 3 both offer only type 4, so a table holding both is refused
    // as a doubled payload type; from 13 on they differ.
    case 3: out = {version >= 13 ? 0 : 4}; break;
    case 4: out = {18}; break;
    case 5: out = {0}; break;
    case 6: case 7: case 8: case 9: case 10: range(96, 126); break;
    case 20: out = {9}; break;
    default:
      if (version >= 13)
        out = {0};
      else
        range(0, 126);
  }
  return out;
}

// The title is loaded before any member of this class exists, so the lambda captures the parameter
// and not table_. The module scope is needed because load_string gets only an id here.
CodecPage::CodecPage(CNcSheet& sheet, int table)
    : NcPage(sheet, IDD_CODEC, [table] {
        ui::ModuleScope scope(module_resources());
        return ui::load_string(table == 0 ? IDS_INT_CODEC : IDS_EXT_CODEC);
      }()),
      table_(table) {
  // A newly built page starts with a descending sort, whatever an earlier page left behind.
  g_sort_descending = true;
}

// Table 0 is the internal list, any other value the external one. The pointer leads into the
// page's own record, which is written only when data is saved.
vs_codecinfo2_t* CodecPage::entries() { return table_ == 0 ? rec_.info.codecs_intern : rec_.info.codecs_extern; }
vs_tristate_t& CodecPage::oblig() { return table_ == 0 ? rec_.info.oblig_intern : rec_.info.oblig_extern; }

// Copies the record's table into rows_, the working copy that editing, moving and sorting change.
// The record keeps the received values until do_data_exchange has passed every check.
void CodecPage::Receive(const NcCommonInfo& common) {
  NcPage::Receive(common);
  for (int i = 0; i < kRows; ++i) {
    rows_[i].entry = entries()[i];
    rows_[i].bandwidth = FrvGetBandwidth(rows_[i].entry.codec, rows_[i].entry.packetsize);
  }
  const int o = static_cast<int>(oblig());
  // Translates the three-state value to the checkbox: 1 is checked, 0 unchecked, anything else the
  // undetermined state 2.
  oblig_check_ = o == 1 ? 1 : o == 0 ? 0 : 2;
}

void CodecPage::Collect(NcCommonInfo& common, bool& restart) {
  vs_codecinfo2_t* into = table_ == 0 ? common.info.codecs_intern : common.info.codecs_extern;
  // All ten rows are copied even when one is visible; the other table in common is left alone, as
  // it belongs to the other codec page.
  std::copy(entries(), entries() + kRows, into);
  (table_ == 0 ? common.info.oblig_intern : common.info.oblig_extern) = oblig();
  // Only ever turns the flag on, so a restart asked for by another page is kept. From version 11
  // this page asks for none.
  restart = restart || owner_.version() < 11;
}

int CodecPage::visible_rows() const { return owner_.version() < 11 ? 1 : kRows; }

// Loads the offered codecs and their packet sizes, then lays out the controls for the version and
// fills them. The layout part runs even after a failed read, so the page still shows the rows it
// received.
void CodecPage::Prepare() {
  ui::host().wait_cursor(true);
  const unsigned v = owner_.version();
  try {
    frvtools::TelvoSession session(0, telvo::ITelvo3::iid);
    // Which candidate list is asked for: 1 without ITelvo13, 4 with it below version 14, and from
    // 14 on a number taken from the connection's id.
    unsigned context = 1;
    if (auto t13 = session.as<telvo::ITelvo13>()) {
      FrvRetrieveCodecs(t13.get(), 12);
      const uint8_t* b = reinterpret_cast<const uint8_t*>(rec_.info.nc.ncid.id);
      // The first four id bytes are read as one big-endian number: 0, 0, 1, 2 give 258. Going
      // through uint8_t keeps bytes above 127 from being sign-extended.
      context = v >= 14 ? (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]) : 4;
    }
    auto t3 = session.as<telvo::ITelvo3>();
    vs_voipcodeclist_get_cand_arg_t arg{context};
    vs_voipcodeclist_t* list = nullptr;
    check_call(t3->voipcodeclist_get_cand(&arg, &list));
    for (u_int i = 0; list && i < list->vs_voipcodeclist_t_len; ++i) candidates_.push_back(list->vs_voipcodeclist_t_val[i]);
    // The inner array goes first, because its pointer is stored in the list block freed next.
    if (list) com::CoTaskMemFree(list->vs_voipcodeclist_t_val);
    com::CoTaskMemFree(list);
    // Fills the size cache while this session is open, so that later row changes need not open one
    // per codec.
    for (vs_voipcodec_t c : candidates_) sizes_of(t3.get(), c);
    session.end();
  } catch (const com::ComError& e) {
    // A table shown half filled must not be written: the error is shown and the component's
    // codec table stays as the system holds it.
    init_failed_ = true;
    FrvReportError(handle(), e);
  }
  for (int i = 0; i < kRows; ++i) {
    // Row 0 is shown for every version, the others only from 11 on.
    const bool row = i == 0 || v >= 11;
    show(IDC_CODEC + i, row);
    show(IDC_PACKET + i, row);
    show(IDC_VAD + i, row);
    show(IDC_PAYLOAD + i, v >= 11);
    show(IDC_ROW_RADIO + i, v >= 11);
    show(IDC_BANDWIDTH + i, row && v < 13);
  }
  show(IDC_PAYLOAD_LABEL, v >= 11);
  show(IDC_UP, v >= 11);
  show(IDC_DOWN, v >= 11);
  show(IDC_SORT, v < 13);
  // In versions below 11 the sort button is visible but disabled; in 11 and 12 it works, and from
  // 13 on it is hidden.
  enable(IDC_SORT, v >= 11);
  show(IDC_OBLIG, v >= 8 && v <= 10);
  show(IDC_OBLIG_LABEL, v >= 8 && v <= 10);
  // The rows must be filled first, since UpdateRowStates decides from what the codec boxes have
  // selected.
  FillRows();
  UpdateRowStates();
  ui::host().wait_cursor(false);
}

// Looks in the cache first and asks the system only for a codec not seen yet. With a null t3 it
// opens a session of its own. A failed read throws before anything is stored, so the next call
// tries again.
const std::vector<unsigned>& CodecPage::sizes_of(telvo::ITelvo3* t3, vs_voipcodec_t codec) {
  auto it = sizes_.find(codec);
  if (it != sizes_.end()) return it->second;
  std::vector<unsigned> sizes;
  const auto read = [&](telvo::ITelvo3* server) {
    vs_packetsizelist_t* list = nullptr;
    check_call(server->packetsizelist_get_cand(codec, &list));
    for (u_int i = 0; list && i < list->vs_packetsizelist_t_len; ++i) sizes.push_back(list->vs_packetsizelist_t_val[i]);
    if (list) com::CoTaskMemFree(list->vs_packetsizelist_t_val);
    com::CoTaskMemFree(list);
  };
  if (t3) {
    read(t3);
  } else {
    frvtools::TelvoSession session(0, telvo::ITelvo3::iid);
    // The temporary interface pointer lives until read returns, so the raw pointer stays valid
    // during the call.
    read(session.as<telvo::ITelvo3>().get());
    session.end();
  }
  return sizes_[codec] = sizes;
}

std::string CodecPage::codec_name(vs_voipcodec_t codec) const {
  if (codec == 0) return ui::load_string(IDS_NO_CODEC);
  char text[200] = {};
  FrvGetStringFromVoipcodec(text, sizeof text, codec);
  return text;
}

void CodecPage::FillRows() {
  // While set, on_command ignores notifications, so filling the boxes is not taken for an edit by
  // the person.
  loading_ = true;
  for (int i = 0; i < visible_rows(); ++i) FillRow(i);
  loading_ = false;
}

void CodecPage::FillRow(int i) {
  const vs_codecinfo2_t& e = rows_[i].entry;
  auto& codec = ctl(IDC_CODEC + i);
  codec.reset_content();
  // The codec number travels as item data; selected_codec reads it from there and does not parse
  // the name.
  for (vs_voipcodec_t c : candidates_) codec.add_string(codec_name(c), static_cast<uintptr_t>(c));
  // The first row is not offered the empty choice, since the list needs a highest codec.
  if (i > 0) codec.add_string(ui::load_string(IDS_NO_CODEC), 0);
  int at = codec.find_string(codec_name(e.codec));
  if (at < 0) at = codec.add_string(codec_name(e.codec), static_cast<uintptr_t>(e.codec));  // no longer offered
  set_cur_sel(IDC_CODEC + i, at);

  auto& packet = ctl(IDC_PACKET + i);
  packet.reset_content();
  if (e.codec != 0) {
    try {
      for (unsigned s : sizes_of(nullptr, e.codec)) packet.add_string(number_text(s), s);
    } catch (const com::ComError& err) {
      FrvReportError(handle(), err);
    }
    // A packet size the system does not offer for this codec is not added, unlike an unknown
    // codec; the box then stays without a selection.
    const int p = packet.find_string(number_text(e.packetsize));
    if (p >= 0) set_cur_sel(IDC_PACKET + i, p);
  }

  auto& payload = ctl(IDC_PAYLOAD + i);
  payload.reset_content();
  for (int t : PayloadTypesOf(static_cast<int>(e.codec), owner_.version()))
    payload.add_string(number_text(t), static_cast<uintptr_t>(t));
  const int pt = payload.find_string(number_text(static_cast<long>(e.payloadtype)));
  if (pt >= 0) set_cur_sel(IDC_PAYLOAD + i, pt);

  const int vad = static_cast<int>(e.vad);
  set_check(IDC_VAD + i, vad == 1 ? 1 : vad == 0 ? 0 : 2);

  if (e.codec != 0) {
    rows_[i].bandwidth = FrvGetBandwidth(e.codec, e.packetsize);
    set_text(IDC_BANDWIDTH + i, rows_[i].bandwidth > 0 ? number_text(static_cast<long>(rows_[i].bandwidth)) : "");
  }
}

// Gives an empty text without a selection, which the callers' atoi turns into 0.
std::string CodecPage::selected_text(int id) const {
  const auto& c = ctl(id);
  return c.cur_sel >= 0 ? c.items[static_cast<size_t>(c.cur_sel)].text : std::string();
}

// A box without a selection counts as no codec, so it ends the list just as the explicit empty
// choice does.
vs_voipcodec_t CodecPage::selected_codec(int i) const {
  const auto& c = ctl(IDC_CODEC + i);
  return c.cur_sel >= 0 ? static_cast<vs_voipcodec_t>(c.items[static_cast<size_t>(c.cur_sel)].data) : vs_voipcodec_t{};
}

// Keeps the list free of gaps. With codecs in rows 0 to 2 and none in row 3, the codec boxes of
// rows 0 to 3 are enabled, so that row 3 can extend the list, and those of rows 4 to 9 are
// disabled. The other controls work only in rows 0 to 2.
void CodecPage::UpdateRowStates() {
  if (owner_.version() < 11) return;
  bool on = true;
  int last_with_codec = -1, checked = -1;
  for (int i = 0; i < kRows; ++i) {
    enable(IDC_CODEC + i, on);
    const bool has = on && selected_codec(i) != 0;
    if (has) last_with_codec = i;
    if (!has) on = false;
    for (int id : {IDC_PACKET + i, IDC_PAYLOAD + i, IDC_VAD + i, IDC_ROW_RADIO + i}) enable(id, has);
    // A row that lost its codec also loses the mark, otherwise Up and Down would act on an empty
    // row.
    if (!has && check_state(IDC_ROW_RADIO + i) == 1) set_check(IDC_ROW_RADIO + i, 0);
    if (check_state(IDC_ROW_RADIO + i) == 1) checked = i;
  }
  enable(IDC_UP, checked >= 1);
  // The last row with a codec cannot go further down, as that would put an empty row in front of
  // it.
  enable(IDC_DOWN, checked >= 0 && checked < last_with_codec);
}

// Each edit is written to rows_ at once, because Move and Sort rearrange rows_ and redraw the
// boxes from it; a change kept only in a control would be lost there.
bool CodecPage::on_command(int id, unsigned code) {
  if (loading_) return false;
  ui::ModuleScope scope(module_resources());
  if (code == ui::CBN_SELCHANGE && id >= IDC_CODEC && id < IDC_CODEC + kRows) CodecChanged(id - IDC_CODEC);
  if (code == ui::CBN_SELCHANGE && id >= IDC_PACKET && id < IDC_PACKET + kRows) {
    const int i = id - IDC_PACKET;
    rows_[i].entry.packetsize = std::atoi(selected_text(id).c_str());
    rows_[i].bandwidth = FrvGetBandwidth(rows_[i].entry.codec, rows_[i].entry.packetsize);
    set_text(IDC_BANDWIDTH + i, rows_[i].bandwidth > 0 ? number_text(static_cast<long>(rows_[i].bandwidth)) : "");
    // A new packet size changes the bandwidth, so the next sort begins with descending order
    // again.
    g_sort_descending = true;
    mark_changed();
  }
  if (code == ui::CBN_SELCHANGE && id >= IDC_PAYLOAD && id < IDC_PAYLOAD + kRows) {
    rows_[id - IDC_PAYLOAD].entry.payloadtype = static_cast<unsigned>(std::atoi(selected_text(id).c_str()));
    mark_changed();
  }
  if (code == ui::BN_CLICKED && id >= IDC_VAD && id < IDC_VAD + kRows) {
    rows_[id - IDC_VAD].entry.vad = static_cast<vs_tristate_t>(check_state(id) == 1 ? 1 : 0);
    mark_changed();
  }
  if (code == ui::BN_CLICKED && id >= IDC_ROW_RADIO && id < IDC_ROW_RADIO + kRows) {
    check_radio(IDC_ROW_RADIO, IDC_ROW_RADIO + kRows - 1, id);
    UpdateRowStates();
  }
  if (code == ui::BN_CLICKED && (id == IDC_UP || id == IDC_DOWN)) Move(id == IDC_UP ? -1 : 1);
  if (code == ui::BN_CLICKED && id == IDC_SORT) Sort();
  // Only marks the page as changed; the box itself is read when the data is exchanged.
  if (code == ui::BN_CLICKED && id == IDC_OBLIG) mark_changed();
  return false;
}

// Sets packet size, payload type and bandwidth anew for the chosen codec, since the old values may
// not be offered for it.
void CodecPage::CodecChanged(int i) {
  vs_codecinfo2_t& e = rows_[i].entry;
  e.codec = selected_codec(i);
  loading_ = true;
  auto& packet = ctl(IDC_PACKET + i);
  packet.reset_content();
  e.packetsize = 0;
  if (e.codec != 0) {
    try {
      for (unsigned s : sizes_of(nullptr, e.codec)) packet.add_string(number_text(s), s);
    } catch (const com::ComError& err) {
      FrvReportError(handle(), err);
    }
    // Codec 20 prefers the packet size 20, matched exactly so that a longer number beginning with
    // 20 does not count; every other codec takes the first size offered. If 20 is missing, the
    // first is used as well.
    int sel = e.codec == 20 ? packet.find_string_exact("20") : 0;
    if (sel < 0) sel = 0;
    if (!packet.items.empty()) {
      set_cur_sel(IDC_PACKET + i, sel);
      e.packetsize = static_cast<int>(packet.items[static_cast<size_t>(sel)].data);
    }
  }
  auto& payload = ctl(IDC_PAYLOAD + i);
  payload.reset_content();
  for (int t : PayloadTypesOf(static_cast<int>(e.codec), owner_.version()))
    payload.add_string(number_text(t), static_cast<uintptr_t>(t));
  // The default payload type is chosen when it is in the list, otherwise the first entry.
  int p = payload.find_string_exact(number_text(FrvGetDefaultPayloadType(e.codec)));
  if (p < 0) p = 0;
  if (!payload.items.empty()) {
    set_cur_sel(IDC_PAYLOAD + i, p);
    e.payloadtype = static_cast<unsigned>(payload.items[static_cast<size_t>(p)].data);
  }
  rows_[i].bandwidth = e.codec ? FrvGetBandwidth(e.codec, e.packetsize) : 0;
  set_text(IDC_BANDWIDTH + i, rows_[i].bandwidth > 0 ? number_text(static_cast<long>(rows_[i].bandwidth)) : "");
  loading_ = false;
  // Choosing or removing a codec moves the end of the list, so the rows below must be enabled or
  // disabled again.
  UpdateRowStates();
  g_sort_descending = true;
  mark_changed();
}

// Swaps the codec words of two rows; id, context and the two trailing words stay in place.
void CodecPage::SwapRows(int a, int b) {
  std::swap(rows_[a].entry.codec, rows_[b].entry.codec);
  std::swap(rows_[a].entry.packetsize, rows_[b].entry.packetsize);
  std::swap(rows_[a].entry.payloadtype, rows_[b].entry.payloadtype);
  std::swap(rows_[a].entry.vad, rows_[b].entry.vad);
  // The bandwidth moves with its codec, so Sort can go on comparing without working it out again.
  std::swap(rows_[a].bandwidth, rows_[b].bandwidth);
}

void CodecPage::Move(int step) {
  int checked = -1;
  for (int i = 0; i < kRows; ++i)
    if (check_state(IDC_ROW_RADIO + i) == 1) checked = i;
  const int other = checked + step;
  // Nothing happens without a marked row or when the target lies outside the table.
  if (checked < 0 || other < 0 || other >= kRows) return;
  SwapRows(checked, other);
  // The mark goes along with the row, so repeated clicks carry the same codec further. It must be
  // set before UpdateRowStates, which reads it.
  check_radio(IDC_ROW_RADIO, IDC_ROW_RADIO + kRows - 1, IDC_ROW_RADIO + other);
  FillRows();
  UpdateRowStates();
  g_sort_descending = true;
  mark_changed();
}

// A stable insertion sort of the leading rows with a codec by bandwidth; a DTMF row never moves
// ahead of another row.
void CodecPage::Sort() {
  int n = 0;
  while (n < kRows && rows_[n].entry.codec != 0) ++n;
  const bool descending = g_sort_descending;
  // Descending, bandwidths 30, 80, 60 become 80, 30, 60 in the first pass and 80, 60, 30 in the
  // second, where 60 stops behind 80.
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0; --j) {
      if (rows_[j].entry.codec == kDtmf) break;
      const double x = rows_[j].bandwidth, y = rows_[j - 1].bandwidth;
      // Only a strictly better row moves ahead, so rows of equal bandwidth keep their order.
      if (descending ? !(x > y) : !(x < y)) break;
      SwapRows(j, j - 1);
    }
  // The next click sorts the other way round, until an edit or a move sets it back to descending.
  g_sort_descending = !g_sort_descending;
  FillRows();
  UpdateRowStates();
  mark_changed();
}

// Does not return: dx.fail() leaves the exchange by an exception, so the checks after a refusal do
// not run and the record is not changed.
[[noreturn]] void CodecPage::Refuse(ui::DataExchange& dx, int id, int text) {
  dx.prepare(id);
  ui::message_box(handle(), ui::load_string(text), "", ui::MB_OK | ui::MB_ICONWARNING);
  set_focus(id);
  dx.fail();
}

// Saving runs in two passes: first every visible row is checked, and only then is the table
// written, so a refusal leaves no half-stored list. Loading exchanges just the checkbox, as the
// rows are filled by FillRows.
void CodecPage::do_data_exchange(ui::DataExchange& dx) {
  ui::ModuleScope scope(module_resources());
  dx.check(IDC_OBLIG, oblig_check_);
  if (!dx.saving()) return;
  const int n = visible_rows();
  int dtmf_row = -1;
  bool g723 = false, g711_or_729 = false;
  for (int i = 0; i < n; ++i) {
    const int codec = static_cast<int>(selected_codec(i));
    // The first row without a codec ends the list; rows behind it are not checked.
    if (codec == 0) break;
    if (is_g711(codec) && check_state(IDC_VAD + i) == 1) Refuse(dx, IDC_VAD + i, IDS_VAD_G711);
    // Tested before the order rule below, so G.723 behind DTMF gets the message about this pair
    // and not the one about DTMF's place.
    if (dtmf_row >= 0 && is_g723(codec)) Refuse(dx, IDC_CODEC + i, IDS_DTMF_G723);
    // Any codec behind the DTMF row means DTMF is not the lowest; the focus goes to the DTMF row,
    // the one to be moved.
    if (dtmf_row >= 0 && codec != kDtmf) Refuse(dx, IDC_CODEC + dtmf_row, IDS_DTMF_LOWEST);
    if (codec == kDtmf && i == 0) Refuse(dx, IDC_CODEC, IDS_DTMF_HIGHEST);
    // The same forbidden pair in the other order, with G.723 in an earlier row.
    if (codec == kDtmf && g723) Refuse(dx, IDC_CODEC + i, IDS_DTMF_G723);
    for (int j = 0; j < i; ++j)
      if (static_cast<int>(selected_codec(j)) == codec) Refuse(dx, IDC_CODEC + i, IDS_CODEC_TWICE);
    if (owner_.version() >= 11) {
      const int pt = std::atoi(selected_text(IDC_PAYLOAD + i).c_str());
      // Type 0 is left out of the comparison, so several rows may carry it; other types must be
      // unique among the rows.
      for (int j = 0; j < i && pt != 0; ++j)
        if (std::atoi(selected_text(IDC_PAYLOAD + j).c_str()) == pt) Refuse(dx, IDC_PAYLOAD + i, IDS_PAYLOAD_TWICE);
    }
    if (codec == kDtmf) dtmf_row = i;
    if (is_g723(codec)) g723 = true;
    // Only codecs 1 and 4 set this flag; without either of them the question below is asked in
    // versions before 15.
    if (codec == 1 || codec == 4) g711_or_729 = true;
  }
  // The message box comes last in the condition, so it appears only when needed. Any answer but
  // Yes stops the saving and returns to the first codec.
  if (!g711_or_729 && owner_.version() < 15 &&
      ui::message_box(handle(), ui::load_string(IDS_QZ5X), "", ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
    dx.prepare(IDC_CODEC);
    set_focus(IDC_CODEC);
    dx.fail();
  }
  // Rows with a codec are stored as shown; from the first row without one on, all are empty.
  bool ended = false;
  for (int i = 0; i < n; ++i) {
    vs_codecinfo2_t& e = entries()[i];
    const vs_voipcodec_t codec = selected_codec(i);
    // Once set it stays set: with codecs in rows 0 and 1 and none in row 2, rows 2 to 9 are
    // cleared, whatever they held before.
    ended = ended || codec == 0;
    if (ended) {
      e.codec = vs_voipcodec_t{};
      e.packetsize = 0;
      e.payloadtype = 0;
      e.vad = vs_tristate_t{};
      continue;
    }
    e.codec = codec;
    e.packetsize = std::atoi(selected_text(IDC_PACKET + i).c_str());
    e.payloadtype = static_cast<unsigned>(std::atoi(selected_text(IDC_PAYLOAD + i).c_str()));
    const int vad = check_state(IDC_VAD + i);
    // The undetermined state is stored as 2, so a value that was neither on nor off survives
    // saving.
    e.vad = static_cast<vs_tristate_t>(vad == 1 ? 1 : vad == 2 ? 2 : 0);
  }
  oblig() = static_cast<vs_tristate_t>(oblig_check_);
}

// The current page was checked (and its question asked) when OK or Apply left it; the others are
// checked here.
bool CodecPage::on_apply() {
  // Tests the sheet pointer first; a page without a sheet is checked like one that is not active.
  if (sheet() && sheet()->active_page() == this) return true;
  return update_data(true);
}

}  // namespace frvnodedlg
