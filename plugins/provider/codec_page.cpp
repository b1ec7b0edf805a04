// The codec rules page (sheet tab and wizard step).
#include "codec_page.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "candidates.h"
#include "frvtools/error.h"
#include "frvtools/feature_tables.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/system.h"
#include "ui/data_exchange.h"
#include "ui/host.h"

namespace frvprovider {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {
// Drives the ten-row codec page in two shapes: one record below interface version 11, a table from
// 11 on. on_init_dialog copies the caller's CodecData into rows_ and paints the boxes from it;
// on_command writes each table edit back into rows_, so that moving and sorting can reorder rows_
// and repaint. Leaving the page runs the data exchange, which calls Validate. After that the
// wizard stores the result in CodecData itself, while the sheet's values are fetched through
// ReadCodecInfo or ReadCodecTable.
constexpr int kDtmf = 10;
// Both G.723 numbers are treated alike. The two G.711 numbers share the VAD rule, but only kG711
// counts in the compatibility question for versions below 15.
constexpr int kG711 = 1, kG711Mu = 5, kG723a = 2, kG723b = 3, kG729 = 4;
bool g_sort_sheet = true, g_sort_wizard = true;

// Any value other than 0 or 1 becomes check state 2, the undetermined mark.
int CheckOfTristate(uint32_t v) { return v == 1 ? 1 : v == 0 ? 0 : 2; }
}  // namespace

// The sort direction outlives the page, so each new page sets it back to highest first.
CodecRulesPage::CodecRulesPage(ui::ResourceRef module, CodecData& data, bool wizard)
    : PropertyPage(module, wizard ? IDD_CODEC_WIZARD : IDD_CODEC_SHEET), data_(data), wizard_(wizard) {
  SortHighestFirst() = true;
  if (wizard_) set_header(ui::load_string(module, IDS_CODEC_TITLE), ui::load_string(module, IDS_CODEC_SUBTITLE));
}

// Returns a reference to a file-level flag, so a const method can still hand out something
// writable. All sheet pages share one flag and all wizard pages the other.
bool& CodecRulesPage::SortHighestFirst() const { return wizard_ ? g_sort_wizard : g_sort_sheet; }

bool CodecRulesPage::on_init_dialog() {
  // While this is false, an exchange that saves skips Validate, so a half-filled page is not
  // checked.
  loaded_ = false;
  try {
    version_ = frvtools::telvo_version();
    rows_.clear();
    if (version_ < 11) {
      oblig_ = CheckOfTristate(data_.info.oblig);
    } else {
      for (int i = 0; i < 10; ++i) {
        const vs_codecinfo2_t& e = data_.table.codecinfo[i];
        rows_.push_back({i, e, FrvGetBandwidth(e.codec, e.packetsize)});
      }
    }
    PropertyPage::on_init_dialog();
    const bool table = version_ >= 11;
    show(IDC_CODEC_OBLIG_LABEL, !table);
    show(IDC_CODEC_OBLIG, !table);
    show(IDC_CODEC_PAYLOAD_LABEL, table);
    show(IDC_CODEC_UP, table);
    show(IDC_CODEC_DOWN, table);
    enable(IDC_CODEC_SORT, table);
    // Together with the line above, sorting is usable in versions 11 and 12 only: disabled below
    // 11, hidden from 13 on.
    show(IDC_CODEC_SORT, version_ < 13);
    for (int i = 0; i < 10; ++i) {
      show(kPayloadBoxes[i], table);
      show(kFirstPriority + i, table);
      // Versions 11 and 12 show ten bandwidth fields, versions below 11 only the first, and later
      // ones none.
      show(kFirstBandwidth + i, version_ < 13 && (table || i == 0));
      if (!table && i > 0) {
        show(kCodecBoxes[i], false);
        show(kPacketBoxes[i], false);
        show(kVadBoxes[i], false);
      }
    }
    ShowRows();
    UpdateRowStates();
    loaded_ = true;
  } catch (const com::ComError& e) {
    // The page stays as far as it got; it is not saved (loaded() stays false).
    FrvReportError(handle(), e);
  }
  return true;
}

// Repaints the boxes from rows_ (from data_.info below version 11). An edit that has not reached
// rows_ is lost here, so the handlers store it first.
void CodecRulesPage::ShowRows() {
  const auto set_vad = [&](int id, uint32_t vad) { set_check(id, CheckOfTristate(vad)); };
  if (version_ < 11) {
    FillCodecCombo(*this, kCodecBoxes[0], data_.info.codec);
    FillPacketSizeCombo(*this, kPacketBoxes[0], data_.info.codec, data_.info.packetsize);
    set_vad(kVadBoxes[0], data_.info.vad);
    return;
  }
  const std::string none = ui::load_string(module(), IDS_NO_CODEC);
  for (int i = 0; i < 10; ++i) {
    FillCodecCombo(*this, kCodecBoxes[i], rows_[i].entry.codec);
    // The first row gets no "no codec" entry, so it cannot be emptied by choice.
    if (i == 0) continue;
    auto& box = ctl(kCodecBoxes[i]);
    // The returned position is kept because the entry's place differs between the two shapes and
    // is needed to select it.
    const int at = wizard_ ? box.add_string(none) : box.insert_string(static_cast<int>(box.items.size()), none);
    if (rows_[i].entry.codec == 0) set_cur_sel(kCodecBoxes[i], at);
  }
  for (int i = 0; i < 10; ++i) {
    const vs_codecinfo2_t& e = rows_[i].entry;
    FillPacketSizeCombo(*this, kPacketBoxes[i], e.codec, e.packetsize);
    FillPayloadTypeCombo(*this, kPayloadBoxes[i], e.codec, static_cast<int>(e.payloadtype));
    set_vad(kVadBoxes[i], e.vad);
    if (e.codec != 0) {
      const int kbit = static_cast<int>(rows_[i].bandwidth);
      // The cast drops the fraction, so 31.9 shows as 31; anything below 1 leaves the field blank.
      set_text(kFirstBandwidth + i, kbit > 0 ? std::to_string(kbit) : std::string());
    }
  }
}

// A box without a selection counts as 0, the same value that marks an empty row.
int CodecRulesPage::CodecOfRow(int row) const {
  int codec = 0;
  if (!GetComboCodec(*this, kCodecBoxes[row], codec)) return 0;
  return codec;
}

int CodecRulesPage::CheckedRow() const {
  for (int i = 0; i < 10; ++i)
    if (check_state(kFirstPriority + i) == 1) return i;
  return -1;
}

// Keeps the filled rows contiguous: the first empty row can still take a codec, but everything
// after it is locked. With rows 0 to 2 filled, codec boxes 0 to 3 are enabled, packet boxes only 0
// to 2, and last_filled is 2. If row 2 is marked, Up is enabled and Down is not.
void CodecRulesPage::UpdateRowStates() {
  if (version_ < 11) return;
  bool enabled = true;
  int last_filled = -1;
  for (int i = 0; i < 10; ++i) {
    enable(kCodecBoxes[i], enabled);
    if (CodecOfRow(i) == 0) enabled = false;
    else if (enabled) last_filled = i;
    enable(kPacketBoxes[i], enabled);
    enable(kPayloadBoxes[i], enabled);
    enable(kVadBoxes[i], enabled);
    enable(kFirstPriority + i, enabled);
    // A mark left on a locked row would let CheckedRow return an empty row to Move.
    if (!enabled && check_state(kFirstPriority + i) == 1) set_check(kFirstPriority + i, 0);
  }
  const int checked = CheckedRow();
  enable(IDC_CODEC_UP, checked >= 1);
  enable(IDC_CODEC_DOWN, checked >= 0 && checked < last_filled);
}

// The box ids are not consecutive, so the row is found by search; -1 means the id belongs to
// another group.
int CodecRulesPage::RowOfBox(int id, const int (&boxes)[10]) const {
  for (int i = 0; i < 10; ++i)
    if (boxes[i] == id) return i;
  return -1;
}

// Only the sheet tracks changes; the wizard stores its page whenever it is left.
void CodecRulesPage::Changed() {
  if (wizard_) return;
  changed_ = true;
  set_modified(true);
}

void CodecRulesPage::CodecChanged(int row) {
  try {
    int codec = 0;
    GetComboCodec(*this, kCodecBoxes[row], codec);
    // The old size belonged to the previous codec, so -1 is passed instead, and whatever the
    // refilled box then has selected is read back into the row below.
    FillPacketSizeCombo(*this, kPacketBoxes[row], codec, -1);
    if (version_ >= 11) {
      FillPayloadTypeCombo(*this, kPayloadBoxes[row], codec, -1);
      int size = 0, payload = 0;
      if (!GetComboNumber(*this, kPacketBoxes[row], size)) size = 0;
      if (!GetComboNumber(*this, kPayloadBoxes[row], payload)) payload = 0;
      Row& r = rows_[row];
      r.entry.codec = static_cast<vs_voipcodec_t>(codec);
      r.entry.packetsize = size;
      r.entry.payloadtype = static_cast<unsigned>(payload);
      r.bandwidth = FrvGetBandwidth(r.entry.codec, size);
      // After an edit the old order no longer holds, so the next sort starts with the highest
      // again.
      SortHighestFirst() = true;
    }
    int size = 0;
    GetComboNumber(*this, kPacketBoxes[row], size);
    ShowCodecBandwidth(*this, kFirstBandwidth + row, codec, size);
    UpdateRowStates();
  } catch (const com::ComError& e) {
    FrvReportError(handle(), e);
  }
}

// Swaps whole rows, so bandwidth and the reserved fields travel with the codec. The mark follows
// the moved row, so repeated clicks carry it further.
void CodecRulesPage::Move(int by) {
  const int row = CheckedRow();
  const int to = row + by;
  if (row < 0 || to < 0 || to >= 10) return;
  std::swap(rows_[row], rows_[to]);
  set_check(kFirstPriority + row, 0);
  set_check(kFirstPriority + to, 1);
  ShowRows();
  UpdateRowStates();
  SortHighestFirst() = true;
}

// Sorts only the filled rows at the front, so empty ones stay at the end. Highest first,
// bandwidths 24, 80, 80 become 80, 80, 24, and the two equal rows keep their order.
void CodecRulesPage::Sort() {
  size_t n = 0;
  while (n < rows_.size() && rows_[n].entry.codec != 0) ++n;
  const bool highest = SortHighestFirst();
  const auto before = [&](const Row& a, const Row& b) {
    return a.entry.codec != kDtmf && (highest ? a.bandwidth > b.bandwidth : a.bandwidth < b.bandwidth);
  };
  // Straight insertion: equal rows keep their order and a DTMF row never moves forward.
  for (size_t i = 1; i < n; ++i) {
    Row moving = rows_[i];
    size_t j = i;
    while (j > 0 && before(moving, rows_[j - 1])) {
      rows_[j] = rows_[j - 1];
      --j;
    }
    rows_[j] = moving;
  }
  ShowRows();
  UpdateRowStates();
  // The next click sorts the other way round unless an edit resets the direction first.
  SortHighestFirst() = !highest;
}

bool CodecRulesPage::on_command(int id, unsigned code) {
  if (code == ui::CBN_SELCHANGE) {
    if (int r = RowOfBox(id, kCodecBoxes); r >= 0) {
      Changed();
      CodecChanged(r);
      return true;
    }
    if (int r = RowOfBox(id, kPacketBoxes); r >= 0) {
      Changed();
      int codec = 0, size = 0;
      GetComboCodec(*this, kCodecBoxes[r], codec);
      GetComboNumber(*this, id, size);
      ShowCodecBandwidth(*this, kFirstBandwidth + r, codec, size);
      if (version_ >= 11) {
        rows_[r].entry.packetsize = size;
        rows_[r].bandwidth = FrvGetBandwidth(rows_[r].entry.codec, size);
        SortHighestFirst() = true;
      }
      return true;
    }
    if (int r = RowOfBox(id, kPayloadBoxes); r >= 0) {
      Changed();
      int payload = 0;
      // Without a readable number the row keeps its previous payload type.
      if (GetComboNumber(*this, id, payload)) rows_[r].entry.payloadtype = static_cast<unsigned>(payload);
      return true;
    }
  }
  if (code != ui::BN_CLICKED) return false;
  if (int r = RowOfBox(id, kVadBoxes); r >= 0) {
    Changed();
    if (version_ >= 11) rows_[r].entry.vad = static_cast<vs_tristate_t>(check_state(id) == 1 ? 1 : 0);
    return true;
  }
  if (id >= kFirstPriority && id <= kLastPriority) {
    // The marks act as one radio group, so at most one row is marked. Marking is not an edit,
    // hence no call to Changed.
    check_radio(kFirstPriority, kLastPriority, id);
    UpdateRowStates();
    return true;
  }
  if (id == IDC_CODEC_UP || id == IDC_CODEC_DOWN) {
    Changed();
    Move(id == IDC_CODEC_UP ? -1 : 1);
    return true;
  }
  if (id == IDC_CODEC_SORT) {
    Changed();
    Sort();
    return true;
  }
  if (id == IDC_CODEC_OBLIG) {
    Changed();
    return true;
  }
  return false;
}

// dx.fail() does not return, so Validate ends at the first broken rule and the message and focus
// must come before it.
void CodecRulesPage::Fail(ui::DataExchange& dx, int message, int focus) {
  dx.prepare(focus);
  ui::message_box(handle(), ui::load_string(module(), message), "", ui::MB_OK | ui::MB_ICONWARNING);
  set_focus(focus);
  dx.fail();
}

// Checks rows up to the first hidden or empty one; below version 11 that is row 0 alone. DTMF may
// not be first, must be last and may not be combined with G.723.
void CodecRulesPage::Validate(ui::DataExchange& dx) {
  std::set<int> codecs, payloads;
  int g723 = -1, dtmf = -1;
  for (int i = 0; i < 10; ++i) {
    const ui::Control* box = find(kCodecBoxes[i]);
    if (!box || !box->visible) break;
    const int codec = CodecOfRow(i);
    if (codec == 0) break;
    if ((codec == kG711 || codec == kG711Mu) && check_state(kVadBoxes[i]) == 1) Fail(dx, IDS_G711_VAD, kVadBoxes[i]);
    if (codec == kG723a || codec == kG723b) {
      g723 = i;
      // Tested before the DTMF-last rule, so G.723 after DTMF is reported as a clash of the two
      // codecs, not as a wrong order.
      if (dtmf >= 0) Fail(dx, IDS_DTMF_G723, kCodecBoxes[i]);
    }
    if (codec == kDtmf) {
      if (i == 0) Fail(dx, IDS_DTMF_FIRST, kCodecBoxes[0]);
      dtmf = i;
      if (g723 >= 0) Fail(dx, IDS_DTMF_G723, kCodecBoxes[i]);
    } else if (dtmf >= 0) {
      // The focus goes to the DTMF row, not to the one after it: with DTMF in row 1 and G.729 in
      // row 2, box 1 is selected.
      Fail(dx, IDS_DTMF_LAST, kCodecBoxes[dtmf]);
    }
    if (!codecs.insert(codec).second) Fail(dx, IDS_CODEC_TWICE, kCodecBoxes[i]);
    const int payload = std::atoi(text(kPayloadBoxes[i]).c_str());
    // An empty box reads as 0, and 0 is never reported as a duplicate.
    if (payload != 0 && payloads.count(payload)) Fail(dx, IDS_PAYLOAD_TWICE, kPayloadBoxes[i]);
    payloads.insert(payload);
  }
  if (version_ < 15) {
    bool compatible = false;
    for (int i = 0; i < 10; ++i) {
      const int codec = CodecOfRow(i);
      if (codec == 0) break;
      if (codec == kG711 || codec == kG729) compatible = true;
    }
    // This is a question rather than a ban: Yes accepts the list, any other answer keeps the user
    // on the page.
    if (!compatible) {
      dx.prepare(kCodecBoxes[0]);
      if (ui::message_box(handle(), ui::load_string(module(), IDS_YR50), "", ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
        set_focus(kCodecBoxes[0]);
        dx.fail();
      }
    }
  }
}

void CodecRulesPage::do_data_exchange(ui::DataExchange& dx) {
  dx.check(IDC_CODEC_OBLIG, oblig_);
  if (dx.saving() && loaded_) Validate(dx);
}

bool CodecRulesPage::on_set_active() {
  if (wizard_ && sheet()) sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  return true;
}

// Starts from the stored record, so a box without a selection keeps its old value. The oblig value
// comes from the member, not the box, so the data exchange has to run first.
vs_codecinfo_t CodecRulesPage::ReadCodecInfo() const {
  vs_codecinfo_t info = data_.info;
  int codec = 0, size = 0;
  if (GetComboCodec(*this, kCodecBoxes[0], codec)) info.codec = static_cast<vs_voipcodec_t>(codec);
  if (GetComboNumber(*this, kPacketBoxes[0], size)) info.packetsize = size;
  const int vad = check_state(kVadBoxes[0]);
  // An undetermined check (2) is stored as 1 by the wizard and as 0 by the sheet.
  info.vad = static_cast<vs_tristate_t>(wizard_ ? (vad != 0 ? 1 : 0) : (vad == 1 ? 1 : 0));
  info.oblig = static_cast<vs_tristate_t>(oblig_ != 0 ? 1 : 0);
  return info;
}

// Reads the rows up to the first empty one and zeroes codec, size, VAD and payload type from there
// on, so the table has no gaps.
vs_codectable_t CodecRulesPage::ReadCodecTable() const {
  vs_codectable_t table = data_.table;
  bool empty_seen = false;
  for (int i = 0; i < 10; ++i) {
    vs_codecinfo2_t& e = table.codecinfo[i];
    if (i < static_cast<int>(rows_.size())) {
      e.reserve1 = rows_[i].entry.reserve1;  // the payload range travels with its codec
      e.reserve2 = rows_[i].entry.reserve2;
    }
    if (!empty_seen) {
      int codec = e.codec;
      GetComboCodec(*this, kCodecBoxes[i], codec);
      e.codec = static_cast<vs_voipcodec_t>(codec);
      if (codec != 0) {
        // A box without a choice (a codec the system offers no sizes or types for) keeps the
        // row's value: a zero would have the whole table refused.
        const bool same = i < static_cast<int>(rows_.size()) && static_cast<int>(rows_[i].entry.codec) == codec;
        int size = same ? rows_[i].entry.packetsize : 0, payload = same ? static_cast<int>(rows_[i].entry.payloadtype) : 0;
        GetComboNumber(*this, kPacketBoxes[i], size);
        GetComboNumber(*this, kPayloadBoxes[i], payload);
        e.packetsize = size;
        e.payloadtype = static_cast<unsigned>(payload);
        e.vad = static_cast<vs_tristate_t>(check_state(kVadBoxes[i]) == 1 ? 1 : 0);
        continue;
      }
      empty_seen = true;
      e.packetsize = 0;
      e.vad = static_cast<vs_tristate_t>(0);
      e.payloadtype = 0;
      continue;
    }
    e.codec = static_cast<vs_voipcodec_t>(0);
    e.packetsize = 0;
    e.vad = static_cast<vs_tristate_t>(0);
    e.payloadtype = 0;
  }
  return table;
}

// A failed check keeps the page active. A page that did not load fully leaves the wizard's data as
// it was.
bool CodecRulesPage::on_kill_active() {
  if (!update_data(true)) return false;
  if (wizard_ && loaded_) {
    if (version_ < 11)
      data_.info = ReadCodecInfo();
    else
      data_.table = ReadCodecTable();
  }
  return true;
}

// The sheet page: the exchange of a page that is not the current one (the current one was
// checked when it was left).
bool CodecRulesPage::on_apply() {
  // A page that was never opened has no boxes to check, so it agrees at once.
  if (wizard_ || !is_created() || (sheet() && sheet()->active_page() == this)) return true;
  return update_data(true);
}

}  // namespace frvprovider
