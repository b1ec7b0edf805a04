/*
 * Holds the property sheet for editing keys and its page for add-on keypad labels. The sheet
 * decides from terminal type, flags and service version which pages exist, and keeps the keys,
 * entries and sorted number list they share. SetKeys hands the keys to the key page, which calls
 * RenameNumber when an incoming number changes, so that entries and list stay in step. The label
 * page works on its own copy of the labels, filled by SetBeistInfo and written back by
 * GetBeistInfo.
 */
#include "frvsubscriber/key_sheet.h"

#include <algorithm>
#include <cstring>

#include "frvsubscriber/module.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "ui/data_exchange.h"
#include "ui/resources.h"

namespace frvsubscriber {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDS_KEY_DATA = 161;
constexpr int IDS_EXPANSIONS = 269;

std::string text_of(int id) { return ui::load_string({&module_resources()}, id); }

// Numbers are compared and listed by their first four characters: "47115" becomes "4711", and
// shorter ones stay whole.
std::string code4(const std::string& code) { return code.substr(0, 4); }

// A number may fill its field without a closing zero, so the length is bounded by the field size.
std::string number_text(const vs_tlnrnr_t& n) { return std::string(n.tlnrnr, strnlen(n.tlnrnr, sizeof n.tlnrnr)); }

}  // namespace

// Types not listed count as having programmable keys. For the listed ones the sheet creates
// neither the key page nor the keypad page.
bool HasNoProgrammableKeys(vs_egtyp_t type) {
  switch (static_cast<int>(type)) {
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 21: case 22: case 27: case 33:
    case 40: case 41: return true;
    default: return false;
  }
}

// ---- sheet

CTaPropSheet::CTaPropSheet(ui::Handle parent_window, bool second_numbers, vs_egtyp_t terminal_type, uint32_t flags)
    : PropertySheet(text_of(IDS_KEY_DATA)), parent(parent_window) {
  set_help_button(false);
  if (!HasNoProgrammableKeys(terminal_type)) {
    key_page_ = std::make_shared<CTaPropPage>();
    add_page(key_page_);
    // The key page is already added, so a failed version query costs just the keypad page.
    try {
      version = frvtools::telvo_version();
      if (version >= 10 && (flags & 0x200)) {
        beist_page_ = std::make_shared<CBeistPage>(IDS_EXPANSIONS, flags);
        add_page(beist_page_);
      }
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
  }
  if (second_numbers) {
    zwrnr_page_ = std::make_shared<CZwRnrPage>(*this);
    add_page(zwrnr_page_);
  }
}

CTaPropSheet::~CTaPropSheet() = default;

// The key page is served last because SetKeyData reads variant and subscriber_text from this
// sheet. Terminals are listed once each, three at most: four of them give "201, 202, 203...".
void CTaPropSheet::SetKeys(const TaDataMap& map, uint32_t key_variant) {
  keys = map;
  variant = key_variant;
  std::vector<std::string> terminals;
  for (const auto& [taid, key] : keys) terminals.push_back(key.terminal);
  std::sort(terminals.begin(), terminals.end());
  terminals.erase(std::unique(terminals.begin(), terminals.end()), terminals.end());
  subscriber_text.clear();
  for (size_t i = 0; i < terminals.size() && i < 3; ++i) subscriber_text += (i ? ", " : "") + terminals[i];
  if (terminals.size() > 3) subscriber_text += "...";
  if (key_page_) key_page_->SetKeyData(*this, keys);
}

void CTaPropSheet::SetKeyEntries(const TaEntryMap& map) {
  entries = map;
  numbers.clear();
  for (const auto& [taid, entry] : entries)
    if (!entry.data.incoming.empty()) numbers.push_back(code4(entry.data.incoming));
  // Sorted before UniqueCodes4, in the same order RenameNumber uses when it rebuilds the list.
  std::stable_sort(numbers.begin(), numbers.end(), LessHex4);
  UniqueCodes4(numbers);
}

// Replaces a number in the second-number records, the entries' incoming numbers and the list. From
// 4711 to 4712, each ernr and incoming number with code 4711 becomes 4712. If 4712 was already
// listed, UniqueCodes4 merges the two.
void CTaPropSheet::RenameNumber(const std::string& old_number, const std::string& new_number) {
  const std::string from = code4(old_number), to = code4(new_number);
  for (auto& [taid, entry] : entries) {
    for (vs_zwrnrinfo_t& z : entry.numbers)
      if (number_text(z.ernr) == from) {
        // Clearing the whole field first keeps the tail of a longer old number from surviving
        // behind a shorter new one.
        std::memset(z.ernr.tlnrnr, 0, sizeof z.ernr.tlnrnr);
        std::memcpy(z.ernr.tlnrnr, to.data(), to.size());
      }
    if (code4(entry.data.incoming) == from) entry.data.incoming = to;
  }
  auto it = std::find(numbers.begin(), numbers.end(), from);
  if (it != numbers.end()) numbers.erase(it);
  numbers.push_back(to);
  std::stable_sort(numbers.begin(), numbers.end(), LessHex4);
  UniqueCodes4(numbers);
}

// Works on a copy of the entry, so a number that is already there returns false with nothing
// changed. A key without an entry gets a new one.
bool CTaPropSheet::AddSecondNumber(const vs_id_t& taid, const vs_zwrnrinfo_t& record) {
  TaEntry entry;
  if (auto it = entries.find(taid); it != entries.end()) entry = it->second;
  entry.taid = taid;
  const std::string wanted = number_text(record.zwrnr);
  for (const vs_zwrnrinfo_t& z : entry.numbers)
    if (number_text(z.zwrnr) == wanted) return false;
  // A lone record with an empty number is a placeholder and is overwritten instead of kept beside
  // the new one.
  if (entry.numbers.size() == 1 && number_text(entry.numbers.front().zwrnr).empty())
    entry.numbers.front() = record;
  else
    entry.numbers.push_back(record);
  entry.count = static_cast<uint32_t>(entry.numbers.size());
  std::stable_sort(entry.numbers.begin(), entry.numbers.end(), ZwRnrLess);
  entries[taid] = entry;
  return true;
}

// ---- add-on keypad labels

namespace {

// The edit of label k: expansion by expansion, level by level, two per level.
constexpr int kLabelEdits[18] = {250, 251, 252, 253, 254, 255, 336, 337, 338, 339, 340, 341, 348, 349, 350, 351, 352, 353};

// Label 13 is beist3, lbl[1], as 13 / 6 is 2 and 13 % 6 is 1. k must lie in 0 to 17.
char* label_field(vs_egbeistinfo_t& r, int k) {
  vs_beistinfo_t* b[] = {&r.beist1, &r.beist2, &r.beist3};
  return b[k / 6]->lbl[k % 6];
}
const char* label_field(const vs_egbeistinfo_t& r, int k) {
  const vs_beistinfo_t* b[] = {&r.beist1, &r.beist2, &r.beist3};
  return b[k / 6]->lbl[k % 6];
}

}  // namespace

// Bits 0x400 and 0x800 switch the second and third expansion on, whereas 0x2000 switches the
// further levels off.
CBeistPage::CBeistPage(int caption, uint32_t flags)
    : PropertyPage(ui::ResourceRef{&module_resources()}, 304, text_of(caption)),
      second_((flags & 0x400) != 0),
      third_((flags & 0x800) != 0),
      levels_((flags & 0x2000) == 0) {}

void CBeistPage::SetBeistInfo(const vs_egbeistinfo_t& record) {
  for (int k = 0; k < 18; ++k) {
    const char* f = label_field(record, k);
    labels_[k] = std::string(f, strnlen(f, sizeof(vs_beistlbl_t)));
  }
}

void CBeistPage::GetBeistInfo(vs_egbeistinfo_t& record) const {
  for (int k = 0; k < 18; ++k) {
    char* f = label_field(record, k);
    // Zeroed first so no old text remains. A label as long as the field fills it without a closing
    // zero, which SetBeistInfo allows for by using strnlen.
    std::memset(f, 0, sizeof(vs_beistlbl_t));
    std::memcpy(f, labels_[k].data(), std::min(labels_[k].size(), sizeof(vs_beistlbl_t)));
  }
}

// Label 9 is expansion 1, level 1, so it needs both second_ and levels_. on_init_dialog must show
// the same edits.
bool CBeistPage::Shown(int k) const {
  const int expansion = k / 6, level = (k % 6) / 2;
  if (expansion == 1 && !second_) return false;
  if (expansion == 2 && !third_) return false;
  return level == 0 || levels_;
}

bool CBeistPage::on_init_dialog() {
  if (auto* sheet = dynamic_cast<CTaPropSheet*>(this->sheet())) selected_ = sheet->subscriber_text;
  PropertyPage::on_init_dialog();
  const bool e2 = second_, e3 = third_, l = levels_;
  for (int id : {308, 252, 253, 309, 254, 255}) show(id, l);
  for (int id : {305, 310, 336, 337}) show(id, e2);
  for (int id : {311, 312, 338, 339, 340, 341}) show(id, e2 && l);
  for (int id : {304, 313, 348, 349}) show(id, e3);
  for (int id : {315, 314, 350, 351, 352, 353}) show(id, e3 && l);
  return true;
}

void CBeistPage::do_data_exchange(ui::DataExchange& dx) {
  dx.text(316, selected_);
  for (int k = 0; k < 18; ++k) {
    // Hidden labels are skipped, so their loaded text goes back unchanged through GetBeistInfo.
    if (!Shown(k)) continue;
    dx.text(kLabelEdits[k], labels_[k]);
    dx.max_chars(kLabelEdits[k], labels_[k], 10);
  }
}

}  // namespace frvsubscriber
