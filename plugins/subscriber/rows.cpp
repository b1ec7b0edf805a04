// The row accessors of the subscriber data: display rows of terminals, settings and access
// rights made from the edited copies of the bindings and written back into them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "frvsubscriber/dlg_data.h"
#include "frvsubscriber/module.h"
#include "frvtools/enumtexts.h"
#include "frvtools/record_text.h"
#include "ui/resources.h"

namespace frvsubscriber {

namespace ui = platform::ui;

namespace {

// Stops at the field's end if there is no terminating zero, since a text may fill the field
// completely.
template <size_t N>
std::string field_text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
// Clears the field first so that nothing of a longer old text remains. A text of N characters or
// more fills the field without a terminating zero, and the excess is cut off.
template <size_t N>
void put_text(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

std::string text_of(int id) { return ui::load_string({&module_resources()}, id); }

// The rights each page shows.
const std::initializer_list<int>& rights_of(RightsPage page) {
  // Right 57 has no column in the grid. It travels through the row all the same, and its state is
  // written back unchanged.
  static const std::initializer_list<int> intern1 = {1, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 54, 55, 56, 57, 58};
  static const std::initializer_list<int> intern2 = {14, 15, 16, 17, 18, 19, 20, 24, 21, 22, 25, 26, 27, 28, 51, 52, 53};
  static const std::initializer_list<int> trunk = {29, 30, 31, 32, 33, 34, 36, 37, 38};
  static const std::initializer_list<int> charges = {39, 40, 41, 42};
  switch (page) {
    case RightsPage::Intern1: return intern1;
    case RightsPage::Intern2: return intern2;
    case RightsPage::Trunk: return trunk;
    case RightsPage::Charges: return charges;
  }
  return charges;
}

bool shown_on(RightsPage page, int ber) {
  const auto& list = rights_of(page);
  return std::find(list.begin(), list.end(), ber) != list.end();
}

// Which parts of a right a page shows and writes back.
struct RightParts {
  bool state, uparam, text;
};
// The limits 3 and 13 are the versions at which the grid turns rights 3 and 4 from check boxes
// into lists; below them uparam is neither read nor written. On the trunk page, rights 29, 30 and
// 37 carry only a value and 32 only a text, so their state is never written back.
RightParts parts_of(RightsPage page, int ber, uint32_t version) {
  switch (page) {
    case RightsPage::Intern1:
      return {true, (ber == 3 && version >= 3) || (ber == 4 && version >= 13), ber == 9 || ber == 10};
    case RightsPage::Trunk:
      if (ber == 29 || ber == 30 || ber == 37) return {false, true, false};
      if (ber == 32) return {false, false, true};
      return {true, false, false};
    default:
      return {true, false, false};
  }
}

}  // namespace

std::string AdapterText(uint32_t adapter) {
  // The highest of the three count bits decides, whatever the lower ones say: 0x600 gives 2.
  // Without any of them the display bits are not looked at.
  const int count = adapter & 0x800 ? 3 : adapter & 0x400 ? 2 : adapter & 0x200 ? 1 : 0;
  if (count == 0) return "0";
  std::string text = std::to_string(count);
  if (adapter & 0x1000)
    text += " " + text_of(IDS_WITH_DISPLAY);
  else if (adapter & 0x2000)
    text += " " + text_of(IDS_WITHOUT_DISPLAY);
  return text;
}

uint32_t ParseAdapterText(const std::string& text) {
  if (text.empty()) return 0;
  // Sets the bits cumulatively, so a count of 2 becomes 0x600. With the display text behind it the
  // result is 0x1600, which AdapterText turns back into the same text.
  static const uint32_t kCounts[] = {0, 0x200, 0x600, 0xE00};
  const int count = text[0] - '0';
  if (count < 1 || count > 3) return 0;
  uint32_t flags = kCounts[count];
  const std::string rest = text.substr(1);
  if (rest.find(text_of(IDS_WITH_DISPLAY)) != std::string::npos)
    flags |= 0x1000;
  else if (rest.find(text_of(IDS_WITHOUT_DISPLAY)) != std::string::npos)
    flags |= 0x2000;
  return flags;
}

// Leaves the row untouched if the terminal has no binding, as do the other row getters.
void CTlnDlgData::GetTerminalRow(const vs_id_t& egid, TerminalRow& row) const {
  const EgInfoBinding* binding = EgInfo(egid);
  if (!binding) return;
  const vs_eginfo_t& t = *binding->Get(true);
  char text[201];
  row.number = field_text(t.rnr.tlnrnr);
  row.clip = field_text(t.clip.tlnrnr);
  row.eid = t.eid;
  row.name = frvtools::record_text(t.username.tlnname);
  row.hardware = FrvGetStringFromEgtyphw(text, sizeof text, t.egtyphw);
  row.protocol = FrvGetStringFromProtokoll(text, sizeof text, t.protokoll);
  std::snprintf(text, sizeof text, "%d/%d/%d", static_cast<int>(t.rea.r), static_cast<int>(t.rea.e),
                static_cast<int>(t.rea.a));
  row.position = text;
  row.keypads = AdapterText(t.adapter);
  row.adapter = t.adapter;
  row.egtyp = t.egtyp;
}

void CTlnDlgData::SetTerminalRow(const vs_id_t& egid, const TerminalRow& row) {
  EgInfoBinding* binding = EgInfo(egid);
  if (!binding) return;
  vs_eginfo_t t = *binding->Get(true);
  char text[201];
  // A text that names no value is refused: the terminal keeps what it had.
  vs_egtyphw_t hardware = FrvGetEgtyphwFromString(row.hardware.c_str());
  // The text is converted to a value and back; only if the same text comes out did it name a
  // value. Otherwise the old hardware type stays, and the test below then sees no change.
  if (row.hardware != FrvGetStringFromEgtyphw(text, sizeof text, hardware)) hardware = t.egtyphw;
  vs_protokoll_t protocol = FrvGetProtokollFromString(row.protocol.c_str());
  if (row.protocol != FrvGetStringFromProtokoll(text, sizeof text, protocol)) protocol = t.protokoll;

  if (hardware != t.egtyphw) {
    // The attendant record has its own copy of the hardware type and must follow the terminal's.
    if (VtelInfoBinding* attendant = VtelInfo(egid)) {
      vs_vtelinfo_t v = *attendant->Get(true);
      v.egtyphw = hardware;
      attendant->Set(v);
    }
  }
  vs_tlnrnr_t new_number{};
  put_text(new_number.tlnrnr, row.number);
  // On a renumbering the second numbers move along. They are collected under the old number before
  // Record notes the change and before t.rnr is overwritten, because both lookups start from the
  // old number.
  if (!SameNumber(new_number, t.rnr)) {
    std::vector<vs_zwrnrinfo_t> entries;
    GetSecondNumbers(t.rnr, entries);
    for (auto& e : entries) e.ernr = new_number;
    if (ZwRnrBinding* seq = ZwRnrInfo(NumberRenameTable::ReadNumberOf(t.rnr))) seq->Set(entries);
    NumberRenameTable::Record(t.rnr, new_number);
  }
  t.rnr = new_number;
  put_text(t.clip.tlnrnr, row.clip);
  // A name that does not fit the system's code page was refused where it was typed; should one
  // come here all the same, the terminal keeps its name rather than a cut one.
  frvtools::put_record_text(t.username.tlnname, row.name);
  t.egtyphw = hardware;
  t.protokoll = protocol;
  if (version_ >= 2) t.adapter = ParseAdapterText(row.keypads);
  binding->Set(t);
}

void CTlnDlgData::GetSettingsRow(const vs_id_t& egid, SettingsRow& row) const {
  const EgEinstBinding* binding = EgEinst(egid);
  if (!binding) return;
  row.settings = *binding->Get(true);
  // The row carries no terminal id. SetSettingsRow puts in the id of the terminal it writes to, so
  // a row applied to a different terminal cannot bring a foreign id along.
  std::memset(row.settings.egid.id, 0, sizeof row.settings.egid.id);
  row.number = field_text(CallNumberOf(egid).tlnrnr);
}

void CTlnDlgData::SetSettingsRow(const vs_id_t& egid, const SettingsRow& row) {
  EgEinstBinding* binding = EgEinst(egid);
  if (!binding) return;
  vs_egeinst5_t s = row.settings;
  s.egid = binding->Get(true)->egid;
  binding->Set(s);
}

void CTlnDlgData::GetRightsRow(RightsPage page, const vs_id_t& egid, AccessRightsRow& row) const {
  const BerInfoBinding* binding = BerInfo(egid);
  if (!binding) return;
  row.number = field_text(CallNumberOf(egid).tlnrnr);
  // Stays empty unless right 9 or 10 has a nonzero state. With 9 on and destination "20", and 10
  // off, both rights show "20".
  std::string hotline;
  for (const vs_berinfo2_t& r : *binding->Get(true)) {
    const int ber = static_cast<int>(r.ber);
    if (!shown_on(page, ber)) continue;
    const RightParts parts = parts_of(page, ber, version_);
    RightCell& cell = row.rights[ber];
    // The state is copied even where parts_of says it is not written back, because the grid uses
    // it to recognise forbidden and unavailable rights.
    cell.state = r.state;
    if (parts.uparam) cell.uparam = r.uparam;
    if (parts.text) {
      cell.text = field_text(r.rnrparam1.zielrnr);
      if (page == RightsPage::Intern1 && r.state != 0) hotline = cell.text;  // the later one wins
    }
  }
  // Both hotline rights show one destination.
  if (page == RightsPage::Intern1)
    for (int ber : {9, 10})
      if (row.has(ber)) row.rights[ber].text = hotline;
}

void CTlnDlgData::SetRightsRow(RightsPage page, const vs_id_t& egid, const AccessRightsRow& row) {
  BerInfoBinding* binding = BerInfo(egid);
  if (!binding) return;
  // Works on a copy of the whole list and sets it back as one, so rights of other pages and rights
  // missing from the row keep their values.
  BerList list = *binding->Get(true);
  for (vs_berinfo2_t& r : list) {
    const int ber = static_cast<int>(r.ber);
    auto cell = row.rights.find(ber);
    if (!shown_on(page, ber) || cell == row.rights.end()) continue;
    const RightParts parts = parts_of(page, ber, version_);
    if (parts.state) r.state = cell->second.state;
    if (parts.uparam) r.uparam = cell->second.uparam;
    // Intern (1) keeps a hotline destination only where the hotline is on.
    if (parts.text && (page != RightsPage::Intern1 || cell->second.state == VS_BERSTATE_ENABLED))
      put_text(r.rnrparam1.zielrnr, cell->second.text);
  }
  binding->Set(list);
}

// Joins the entries bound under the number as it was read with the pending ones that name this
// number, whichever id they are filed under.
void CTlnDlgData::GetSecondNumbers(const vs_tlnrnr_t& number, std::vector<vs_zwrnrinfo_t>& entries) const {
  entries.clear();
  if (const ZwRnrBinding* seq = ZwRnrInfo(NumberRenameTable::ReadNumberOf(number)))
    entries = *seq->Get(true);
  for (const auto& [taid, pending] : pending_zwrnr_)
    for (const vs_zwrnrinfo_t& e : pending)
      if (SameNumber(e.ernr, number)) entries.push_back(e);
}

void CTlnDlgData::SetSecondNumbers(const vs_tlnrnr_t& number, const std::vector<vs_zwrnrinfo_t>& entries) {
  const vs_tlnrnr_t read = NumberRenameTable::ReadNumberOf(number);
  if (ZwRnrBinding* seq = ZwRnrInfo(read)) {
    std::vector<vs_zwrnrinfo_t> mapped = entries;
    // The bound entries refer to the number as it was read, so a number renamed since then is
    // translated back before storing.
    for (auto& e : mapped) e.ernr = NumberRenameTable::ReadNumberOf(e.ernr);
    seq->Set(mapped);
    return;
  }
  // A renamed number without a binding and without entries has nothing to keep. For a number that
  // was not renamed, an empty list goes on and replaces what was pending.
  if (!SameNumber(read, number) && entries.empty()) return;
  char text[5] = {};
  // Only the first four characters serve for the lookup, and the fifth byte remains the
  // terminating zero: "123456" is looked up as "1234".
  std::memcpy(text, number.tlnrnr, 4);
  const vs_id_t taid = FindTaIdByRnr(text);
  // Replaces the earlier pending list for this id instead of adding to it. If no id is found, the
  // entries are not kept.
  if (!frvtools::id_is_zero(taid)) pending_zwrnr_[taid] = entries;
}

}  // namespace frvsubscriber
