/*
 * Builds the property sheet for a selection of port rows and writes its edits back. Merge folds
 * the rows' records into one working record per kind, where a field on which rows disagree gets a
 * mixed value, and it counts the rows of each kind. general_data and RunPortSheet choose the icon,
 * texts and pages from those counts, and the pages edit the working records. ApplyItems then
 * overlays the working fields that are not mixed on each row's own record, writes the rows that
 * changed in one service session and refreshes them. The mixed value of a field has to be the same
 * in merging and in writing.
 */
#include "port_sheet.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "dect_pages.h"
#include "ferovan/folder_icons.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/tokens.h"
#include "hardware.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "platform/shell/strret.h"
#include "port_pages.h"
#include "records.h"
#include "ui/property_sheet.h"

namespace frvhardware {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;

namespace {

// String resource numbers. Texts with a count or name to insert go through format, the fixed ones
// through ui::load_string.
enum : int {
  IDS_PROPERTIES_OF_ITEM = 236, IDS_N_TERMINALS = 228, IDS_ALL_OF_TYPE = 242, IDS_MORE_TERMINAL_TYPES = 239,
  IDS_FIXED_PART_TYPE = 384, IDS_N_FIXED_PARTS = 387, IDS_N_RP_PORTS = 411, IDS_RADIO_PART_PORT = 300,
  IDS_N_LINES = 280, IDS_MORE_LINE_TYPES = 282, IDS_N_OBJECTS = 234, IDS_ETHERNET = 227, IDS_USB = 213,
};

std::string format(int id, auto... inserts) {
  char buffer[512] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}

// Reads at most N characters, so a field filled to its last byte without a terminator is still
// read correctly.
template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Compares only up to the terminator: two fields with the same text but different leftover bytes
// behind it count as equal, which a memcmp of the whole fields would not give.
template <size_t N>
bool same_text(const char (&a)[N], const char (&b)[N]) {
  return text_of(a) == text_of(b);
}

template <size_t N>
bool is_empty(const char (&field)[N]) {
  return field[0] == '\0';
}

// The mark has to stand alone. A text that merely begins with kMixedText is an ordinary value; the
// test of N keeps field[1] inside a one-character array.
template <size_t N>
bool is_mixed_mark(const char (&field)[N]) {
  return field[0] == kMixedText && (N < 2 || field[1] == '\0');
}

// Clears the whole field first, because is_mixed_mark also expects a terminator right after the
// mark.
template <size_t N>
void set_mixed_mark(char (&field)[N]) {
  std::memset(field, 0, N);
  field[0] = kMixedText;
}

// Merging: the working value becomes the mixed value where the other item differs.
template <size_t N>
void merge_text(char (&work)[N], const char (&other)[N], bool mark) {
  // A mixed field stays mixed whatever follows. With the names "Anna", "Ben", "Anna", the second
  // row sets the mark, and the third differs from the mark and sets it again.
  if (same_text(work, other)) return;
  if (mark)
    set_mixed_mark(work);
  else
    std::memset(work, 0, N);
}

// Compares bytes, so T may be a plain struct without operator==. M is a type of its own so that
// callers can pass 0, -1 or an enumerator, which is cast to the field's type.
template <class T, class M>
void merge_value(T& work, const T& other, M mixed) {
  if (std::memcmp(&work, &other, sizeof(T)) != 0) work = static_cast<T>(mixed);
}

// Writing: copies a working field that is not mixed and differs into the item's record.
template <size_t N>
void apply_text(const char (&work)[N], char (&item)[N], bool mark, int& changes) {
  // With mark, an empty working text is a real value and clears the item's text; only the mark
  // means "leave alone". Without mark, empty itself means "leave alone", so such a field can be
  // replaced but not emptied here.
  if (mark ? is_mixed_mark(work) : is_empty(work)) return;
  if (same_text(work, item)) return;
  std::memcpy(item, work, N);
  ++changes;
}

template <class T, class M>
void apply_value(const T& work, T& item, M mixed, int& changes) {
  // The mixed value is cast to T before the byte comparison, so that both sides have the same size
  // and representation. A working value equal to it is skipped, which means that value can never
  // be written through this function.
  const T mixed_value = static_cast<T>(mixed);
  if (std::memcmp(&work, &mixed_value, sizeof(T)) == 0 || std::memcmp(&work, &item, sizeof(T)) == 0) return;
  item = work;
  ++changes;
}

bool is_ip_terminal(vs_egtyp_t type) { return type == VS_EGTYP_KEYTEL_IP; }

// The mark argument and mixed value of each field here must match those that ApplyItem uses for
// it. If they differed, a field that merely varies between the terminals would be taken for an
// edit and written to all of them.
void merge_terminal(vs_eginfo5_t& w, const vs_eginfo5_t& e) {
  merge_text(w.rnr.tlnrnr, e.rnr.tlnrnr, false);
  merge_text(w.eginfoip.ipaddr.ipaddr, e.eginfoip.ipaddr.ipaddr, false);
  merge_text(w.eginfodect2.ipui.ipui, e.eginfodect2.ipui.ipui, false);
  merge_text(w.eginfodect2.ac.ac, e.eginfodect2.ac.ac, false);
  merge_text(w.username.tlnname, e.username.tlnname, true);
  merge_text(w.clip.tlnrnr, e.clip.tlnrnr, true);
  merge_value(w.egtyp, e.egtyp, VS_EGTYP_NONE);
  merge_value(w.egtyphw, e.egtyphw, 0);
  merge_value(w.protokoll, e.protokoll, 0);
  merge_value(w.eid, e.eid, 0);
  merge_value(w.annr, e.annr, 0);
  merge_value(w.status.btzus, e.status.btzus, VS_BTZUS_NONE);
  // Looks at the type of the record being merged in, not at the working type, which may already
  // have become VS_EGTYP_NONE in a selection of several types.
  if (is_ip_terminal(e.egtyp)) {
    merge_text(w.voipinfo.ipaddr.ipaddr, e.voipinfo.ipaddr.ipaddr, false);
    merge_text(w.voipinfo.netmask.ipaddr, e.voipinfo.netmask.ipaddr, false);
    merge_text(w.voipinfo.defgw.ipaddr, e.voipinfo.defgw.ipaddr, false);
    merge_value(w.voipinfo.hwtyp, e.voipinfo.hwtyp, 0);
    if (std::memcmp(&w.voipinfo.mac, &e.voipinfo.mac, sizeof w.voipinfo.mac) != 0) w.voipinfo.mac = vs_macaddr_t{};
    // Telephones on different connections keep theirs unless the IP page picks one (0: unchanged).
    merge_value(w.voipinfo.ncid, e.voipinfo.ncid, vs_id_t{});
  }
}

void merge_line(vs_xltginfo_t& w, const vs_xltginfo_t& l) {
  merge_value(w.xltgtyp, l.xltgtyp, VS_XLTGTYP_NONE);
  // A trunk group id of 0 stands both for "no group" and for "different groups"; ApplyItem leaves
  // a line's group alone in either case.
  if (frvtools::id_value(w.bndlid) != frvtools::id_value(l.bndlid)) w.bndlid = vs_id_t{};
  merge_value(w.annr, l.annr, 0);
  merge_value(w.knr, l.knr, 0);
  merge_value(w.status.btzus, l.status.btzus, VS_BTZUS_NONE);
}

// Turns the used entries of arrbelkz into one text, so that merge_group can compare count and
// digits in a single step. The 3 is the capacity of the array.
std::string seizure_text(const vs_bndlinfo_t& g) {
  char text[64] = {};
  FrvMakeStringFromTlnrnrArray(g.arrbelkz, 3, g.anzbelkz, text);
  return text;
}

void merge_group(vs_bndlinfo_t& w, const vs_bndlinfo_t& g) {
  merge_value(w.bndlnr, g.bndlnr, 0);
  // The two parts form one number, so a difference in either clears the whole of intrnr rather
  // than leaving a combination that no group has.
  if (!same_text(w.intrnr.lkz.lkz, g.intrnr.lkz.lkz) || std::memcmp(&w.intrnr.natrnr, &g.intrnr.natrnr, sizeof g.intrnr.natrnr) != 0)
    w.intrnr = vs_intrnr_t{};
  if (seizure_text(w) != seizure_text(g)) {
    // Count and entries are cleared together, so the count never refers to entries that are gone.
    w.anzbelkz = 0;
    std::memset(w.arrbelkz, 0, sizeof w.arrbelkz);
  }
  merge_value(w.vkr, g.vkr, 0);
  merge_value(w.fvlayer, g.fvlayer, VS_FVLAYER_NONE);
}

void merge_fixed_part(vs_fpinfo_t& w, const vs_fpinfo_t& f) {
  merge_text(w.standort.standort, f.standort.standort, false);
  // The mixed value is -1 here, not 0, so a 0 entered for the length or the busy limit is still
  // written by ApplyItem.
  merge_value(w.ltglaenge, f.ltglaenge, -1);
  merge_value(w.busylimit, f.busylimit, -1);
  merge_value(w.status.btzus, f.status.btzus, VS_BTZUS_NONE);
  merge_value(w.autolaenge, f.autolaenge, VS_TRISTATE_INDETERMINATE);
  merge_value(w.enrolment, f.enrolment, VS_TRISTATE_INDETERMINATE);
  merge_value(w.fpnr, f.fpnr, 0);
  merge_value(w.rea.a, f.rea.a, 0);
  if (std::memcmp(&w.swver, &f.swver, sizeof w.swver) != 0) w.swver = vs_verinfo_t{};
}

void merge_radio_part_port(vs_rpportinfo2_t& w, const vs_rpportinfo2_t& r) {
  merge_text(w.standort.standort, r.standort.standort, false);
  merge_value(w.active, r.active, VS_TRISTATE_INDETERMINATE);
  merge_value(w.status.btzus, r.status.btzus, VS_BTZUS_NONE);
  // This number and the two fields after it are merged but not written back by ApplyItem.
  merge_value(w.rpnr, r.rpnr, 0);
  merge_value(w.rea.a, r.rea.a, 0);
  merge_value(w.vannr, r.vannr, 0);
}

// Gives an empty text when there is no folder or the folder cannot supply the name; callers use
// the result without a further check.
std::string display_name(shell::IShellFolder* folder, const CBaugruppenItem& item) {
  if (!folder) return {};
  shell::STRRET name;
  char text[256] = {};
  if (com::FAILED(folder->GetDisplayNameOf(item.list(), shell::SHGDN_INFOLDER, &name)) ||
      com::FAILED(shell::StrRetToBufA(&name, item.list(), text, sizeof text)))
    return {};
  return text;
}

}  // namespace

namespace {
// "Properties of <first row>", with ", ..." for several rows.
std::string caption_for(shell::IShellFolder* folder, const std::vector<CBaugruppenItem>& items) {
  std::string name = items.empty() ? std::string() : display_name(folder, items[0]);
  if (items.size() > 1) name += ", ...";
  return format(IDS_PROPERTIES_OF_ITEM, name);
}
}  // namespace

// The base class is constructed before the members, so caption_for still sees the full vector;
// only afterwards is it moved into items_, from which Merge reads.
CBgItemSheet::CBgItemSheet(shell::IShellFolder* folder, std::vector<CBaugruppenItem> items)
    : PropertySheet(caption_for(folder, items)), folder_(folder), items_(std::move(items)) {
  Merge();
}

void CBgItemSheet::Merge() {
  for (const CBaugruppenItem& item : items_) {
    const ModuleRowRecords& r = item.records;
    switch (item.kind) {
      case kKindTerminal:
        // The first record of a kind is copied whole, which gives the merge a starting point;
        // later ones can only turn fields mixed. The other kinds below follow the same pattern.
        if (terminals++ == 0)
          terminal = r.terminal;
        else
          merge_terminal(terminal, r.terminal);
        terminal_ids.push_back(r.terminal.egid);
        if (IsPortablePartType(r.terminal.egtyp)) ++portable_parts;
        if (is_ip_terminal(r.terminal.egtyp)) ++ip_terminals;
        break;
      case kKindExternalLine: {
        if (lines++ == 0)
          line = r.line;
        else
          merge_line(line, r.line);
        line_ids.push_back(r.line.xltgid);
        // A line without a trunk group counts in lines but not in grouped_lines. Of three lines
        // with one in a group, lines is 3 and grouped_lines 1, which is enough for RunPortSheet to
        // add the Group page.
        if (frvtools::id_value(r.line.bndlid) == 0) break;
        ++grouped_lines;
        vs_bndlinfo_t g{};
        if (com::FAILED(GetTrunkGroupRecord(0, r.line.bndlid, g))) break;
        // A separate flag is needed because grouped_lines has already been raised even where the
        // group's record could not be read. Testing that counter instead could merge into a group
        // that was never filled.
        if (!merged_group_) {
          group = g;
          merged_group_ = true;
        } else {
          merge_group(group, g);
        }
        break;
      }
      case kKindFixedPart:
        if (fixed_parts++ == 0)
          fixed_part = r.fixed_part;
        else
          merge_fixed_part(fixed_part, r.fixed_part);
        break;
      case kKindRadioPartPort:
        if (radio_part_ports++ == 0)
          radio_part_port = r.radio_part_port;
        else
          merge_radio_part_port(radio_part_port, r.radio_part_port);
        break;
      case kKindV24First:
      case kKindV24Second:
        ++v24;
        break;
      case kKindUsb:
        ++usb;
        break;
      case kKindEthernet:
        ++ethernet;
        break;
      default:
        ++others;
        break;
    }
  }
}

bool CBgItemSheet::on_applied() { return ApplyItems(); }

void CBgItemSheet::RefreshRow(const CBaugruppenItem& item) {
  ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  if (folder_) folder_->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
  // Without the notification interface the cached row is not updated either.
  if (!notify) return;
  // The cached row is updated before the notification, so that a view which reads the row again in
  // response can find the new records. A raid of 0 means that no module key was set, and the cache
  // step is skipped.
  if (frvtools::id_value(key.raid) != 0) UpdateModuleItem(key, item);
  notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), item.list(), nullptr);
}

// Takes the working records over whole, without the field-by-field comparison of ApplyItem and
// without a call to the service, and then refreshes every row, including kinds that have no
// working record.
void CBgItemSheet::RefreshItems() {
  for (CBaugruppenItem& item : items_) {
    switch (item.kind) {
      case kKindTerminal:
        item.records.terminal = terminal;
        break;
      case kKindFixedPart:
        item.records.fixed_part = fixed_part;
        break;
      case kKindRadioPartPort:
        item.records.radio_part_port = radio_part_port;
        break;
      case kKindExternalLine:
        item.records.line = line;
        break;
      default:
        break;
    }
    RefreshRow(item);
  }
}

bool CBgItemSheet::ApplyItems() {
  try {
    frvtools::TelvoSession session;
    // Rows are written one by one, and an error ends the loop. If the second of three fails, the
    // first stays written and refreshed, wrote is true and the third is untouched. On another
    // attempt, rows whose stored record already matches the working values are passed over.
    for (CBaugruppenItem& item : items_)
      if (ApplyItem(session.telvo(), item)) {
        wrote = true;
        RefreshRow(item);
      }
    session.end();
    // Cleared only after the session has ended without an error, so a failure in end() is kept as
    // well.
    write_error.reset();
    return true;
  } catch (const ComError& e) {
    // Keeps the complete error if it is an FrvComError; a plain ComError is wrapped with its code
    // alone. Exceptions of other types are not caught here.
    const auto* full = dynamic_cast<const FrvComError*>(&e);
    write_error = full ? *full : FrvComError(e.error(), nullptr);
    FrvReportError(handle(), e);
    return false;
  }
}

// Each case edits a copy of the item's record and replaces the stored one only with the service's
// answer, so a failed call leaves the row's record as it was. Returns whether the row needs a
// refresh. Example: for two terminals named "A" and "B" the working name is the mark; if the user
// only locks them, status.btzus is the one change in each, and both names survive.
bool CBgItemSheet::ApplyItem(telvo::ITelvo* server, CBaugruppenItem& item) {
  int changes = 0;
  switch (item.kind) {
    case kKindTerminal: {
      vs_eginfo5_t r = item.records.terminal;
      apply_text(terminal.rnr.tlnrnr, r.rnr.tlnrnr, false, changes);
      apply_value(terminal.egtyp, r.egtyp, VS_EGTYP_NONE, changes);
      apply_value(terminal.egtyphw, r.egtyphw, 0, changes);
      apply_text(terminal.username.tlnname, r.username.tlnname, true, changes);
      apply_value(terminal.protokoll, r.protokoll, 0, changes);
      apply_value(terminal.eid, r.eid, 0, changes);
      apply_text(terminal.clip.tlnrnr, r.clip.tlnrnr, true, changes);
      apply_value(terminal.status.btzus, r.status.btzus, VS_BTZUS_NONE, changes);
      apply_text(terminal.eginfoip.ipaddr.ipaddr, r.eginfoip.ipaddr.ipaddr, false, changes);
      const int before_ac = changes;
      apply_text(terminal.eginfodect2.ac.ac, r.eginfodect2.ac.ac, false, changes);
      if (changes != before_ac) terminal.eginfodect2.flags |= 0x4;
      const int before_ipui = changes;
      apply_text(terminal.eginfodect2.ipui.ipui, r.eginfodect2.ipui.ipui, false, changes);
      if (changes != before_ipui) terminal.eginfodect2.flags |= 0x2;
      // Never encrypt and wideband (bytes 204 to 211 of the record), when the page changed them.
      constexpr size_t kSwitches = 204, kSwitchBytes = 8;
      // The switches are reached by their byte offset, so a change to the layout of vs_eginfo5_t
      // has to be followed here.
      uint8_t* own = reinterpret_cast<uint8_t*>(&r) + kSwitches;
      const uint8_t* wanted = reinterpret_cast<const uint8_t*>(&terminal) + kSwitches;
      // merge_terminal does not merge these bytes, so the working record holds those of the first
      // terminal. Without the flag, any other edit would copy that terminal's switches to the rest
      // of the selection.
      if (dect_switches_edited && std::memcmp(own, wanted, kSwitchBytes) != 0) {
        std::memcpy(own, wanted, kSwitchBytes);
        ++changes;
      }
      // Tests the type after the edit above, so a terminal just changed to an IP type gets its
      // address fields in the same write.
      if (is_ip_terminal(r.egtyp)) {
        // An all-zero address is what merging leaves for differing telephones, so it means
        // "unchanged" and is not written.
        const vs_macaddr_t none{};
        if (std::memcmp(&terminal.voipinfo.mac, &none, sizeof none) != 0 &&
            std::memcmp(&terminal.voipinfo.mac, &r.voipinfo.mac, sizeof none) != 0) {
          r.voipinfo.mac = terminal.voipinfo.mac;
          ++changes;
        }
        apply_text(terminal.voipinfo.ipaddr.ipaddr, r.voipinfo.ipaddr.ipaddr, false, changes);
        apply_text(terminal.voipinfo.netmask.ipaddr, r.voipinfo.netmask.ipaddr, false, changes);
        apply_text(terminal.voipinfo.defgw.ipaddr, r.voipinfo.defgw.ipaddr, false, changes);
        apply_value(terminal.voipinfo.hwtyp, r.voipinfo.hwtyp, 0, changes);
        if (frvtools::id_value(terminal.voipinfo.ncid) != 0 && frvtools::id_value(terminal.voipinfo.ncid) != frvtools::id_value(r.voipinfo.ncid)) {
          r.voipinfo.ncid = terminal.voipinfo.ncid;
          ++changes;
        }
      }
      if (changes == 0) return false;
      if (r.eginfodect2.flags != 0) r.flags |= 0x800;
      item.records.terminal = WriteTerminalRecord(server, r);
      // The module is taken from the returned record, so the row follows the bgid that the service
      // reports.
      item.module = item.records.terminal.bgid;
      return true;
    }
    case kKindExternalLine: {
      vs_xltginfo_t r = item.records.line;
      apply_value(line.xltgtyp, r.xltgtyp, VS_XLTGTYP_NONE, changes);
      // Ids are compared through id_value; 0 leaves each line in its own group.
      if (frvtools::id_value(line.bndlid) != 0 && frvtools::id_value(line.bndlid) != frvtools::id_value(r.bndlid)) {
        r.bndlid = line.bndlid;
        ++changes;
      }
      apply_value(line.status.btzus, r.status.btzus, VS_BTZUS_NONE, changes);
      bool written = false;
      if (changes != 0) {
        vs_xltginfo_t* answer = nullptr;
        frvtools::check_call(server->xltginfo_set(&r, &answer));
        // A call that succeeds without returning a record is treated as a failure, since there
        // would be nothing to store in the row. The answer is owned by the caller and freed after
        // it has been copied.
        if (!answer) throw ComError(com::E_FAIL);
        item.records.line = *answer;
        com::CoTaskMemFree(answer);
        written = true;
      }
      // The order of the operands matters: with written first, a line that was written would skip
      // the update of the cached group. The id comes from the stored record, which by now holds
      // the service's answer. A change to the cache alone also returns true, so the row is
      // redrawn.
      return (frvtools::id_value(line.bndlid) != 0 && UpdateCachedGroup(item.records.line.bndlid)) || written;
    }
    case kKindFixedPart: {
      vs_fpinfo_t r = item.records.fixed_part;
      apply_text(fixed_part.standort.standort, r.standort.standort, false, changes);
      apply_value(fixed_part.busylimit, r.busylimit, -1, changes);
      apply_value(fixed_part.ltglaenge, r.ltglaenge, -1, changes);
      apply_value(fixed_part.autolaenge, r.autolaenge, VS_TRISTATE_INDETERMINATE, changes);
      apply_value(fixed_part.enrolment, r.enrolment, VS_TRISTATE_INDETERMINATE, changes);
      apply_value(fixed_part.status.btzus, r.status.btzus, VS_BTZUS_NONE, changes);
      if (changes == 0) return false;
      vs_fpinfo_t* answer = nullptr;
      frvtools::check_call(server->fpinfo_set(&r, &answer));
      if (!answer) throw ComError(com::E_FAIL);
      item.records.fixed_part = *answer;
      com::CoTaskMemFree(answer);
      return true;
    }
    case kKindRadioPartPort: {
      vs_rpportinfo2_t r = item.records.radio_part_port;
      apply_text(radio_part_port.standort.standort, r.standort.standort, false, changes);
      apply_value(radio_part_port.active, r.active, VS_TRISTATE_INDETERMINATE, changes);
      apply_value(radio_part_port.status.btzus, r.status.btzus, VS_BTZUS_NONE, changes);
      if (radio_part_port.reflectflags != r.reflectflags) {
        r.reflectflags = radio_part_port.reflectflags;
        ++changes;
      }
      if (changes == 0) return false;
      // The newer interface takes the full record. If the server lacks it, the shorter record of
      // ITelvo3 is used, and a server with neither ends the apply with E_NOINTERFACE.
      ComPtr<telvo::ITelvo12> t12;
      server->QueryInterface(telvo::ITelvo12::iid, t12.put_void());
      if (t12) {
        vs_rpportinfo2_t* answer = nullptr;
        frvtools::check_call(t12->rpportinfo2_set(&r, &answer));
        if (!answer) throw ComError(com::E_FAIL);
        item.records.radio_part_port = *answer;
        com::CoTaskMemFree(answer);
        return true;
      }
      ComPtr<telvo::ITelvo3> t3;
      server->QueryInterface(telvo::ITelvo3::iid, t3.put_void());
      if (!t3) throw ComError(com::E_NOINTERFACE);
      vs_rpportinfo_t old{};
      // Relies on vs_rpportinfo_t having the same layout as the start of vs_rpportinfo2_t. The
      // same holds for the copy back below, which leaves the rest of the longer record as it was.
      std::memcpy(static_cast<void*>(&old), &r, sizeof old);
      old.flags &= ~0x100u;
      vs_rpportinfo_t* answer = nullptr;
      frvtools::check_call(t3->rpportinfo_set(&old, &answer));
      if (!answer) throw ComError(com::E_FAIL);
      // The value from the edited copy is put into the row after the answer has been copied in.
      // The row then equals the working record in this field, and a second apply does not count it
      // as a change again.
      const uint32_t reflect = r.reflectflags;
      std::memcpy(static_cast<void*>(&item.records.radio_part_port), answer, sizeof *answer);
      item.records.radio_part_port.flags &= ~0x100u;
      item.records.radio_part_port.reflectflags = reflect;
      com::CoTaskMemFree(answer);
      return true;
    }
    default:
      return false;
  }
}

// The trunk group the trunk-group dialog changed goes into the cache, so that the rows show it;
// the service is not written (the dialog wrote it).
bool CBgItemSheet::UpdateCachedGroup(vs_id_t bndlid) {
  // Starts from the cached record and overlays the working group, so fields that are mixed keep
  // what the cache has. Returns false, and stores nothing, if the group cannot be read or nothing
  // differs.
  vs_bndlinfo_t cached{};
  if (frvtools::id_value(bndlid) == 0 || com::FAILED(GetTrunkGroupRecord(0, bndlid, cached))) return false;
  int changes = 0;
  apply_value(group.xltgtyp, cached.xltgtyp, VS_XLTGTYP_NONE, changes);
  // An all-zero number is what merge_group leaves for differing groups, so it is not copied.
  const vs_intrnr_t no_number{};
  if (std::memcmp(&group.intrnr, &no_number, sizeof no_number) != 0 &&
      std::memcmp(&group.intrnr, &cached.intrnr, sizeof no_number) != 0) {
    cached.intrnr = group.intrnr;
    ++changes;
  }
  apply_text(group.gegenanlage.standort, cached.gegenanlage.standort, false, changes);
  apply_value(group.vkr, cached.vkr, 0, changes);
  apply_value(group.bndlnr, cached.bndlnr, 0, changes);
  apply_value(group.anzxltg, cached.anzxltg, 0, changes);
  apply_value(group.anzbelkz, cached.anzbelkz, 0, changes);
  // The count comes from the record, so it is capped at the three entries the array has.
  for (u_int i = 0; i < std::min(group.anzbelkz, 3u); ++i) apply_text(group.arrbelkz[i].tlnrnr, cached.arrbelkz[i].tlnrnr, false, changes);
  apply_value(group.fvlayer, cached.fvlayer, VS_FVLAYER_NONE, changes);
  if (changes == 0) return false;
  StoreTrunkGroupRecord(cached);
  return true;
}

// ---- the sheet's pages by selection

namespace {

// Icon, name, type and lock of the General page (the first row whose condition holds).
GeneralPageData general_data(CBgItemSheet& sheet, shell::IShellFolder* folder) {
  // lock points into the sheet's own data, so a click on the page directly changes the value that
  // ApplyItem later compares. The sheet therefore has to outlive the page.
  GeneralPageData d;
  const auto& items = sheet.items();
  const size_t n = items.size();
  const unsigned count = static_cast<unsigned>(n);
  // Needs at least one item; ShowPortSheet turns an empty selection away before it gets here.
  const std::string first = display_name(folder, items[0]);
  char type[201] = {};
  // A counter equals n only if every row is of that kind. As n is at least 1 and each row raises
  // one of these counters at most, no two of the branches can hold together.
  if (sheet.terminals == n) {
    d.lock = &sheet.terminal.status.btzus;
    if (n == 1) {
      const vs_egtyp_t t = sheet.terminal.egtyp;
      d.icon = IsPortablePartType(t) ? 290 : t == VS_EGTYP_ANALOG ? 294 : t == VS_EGTYP_KEYTEL_SW ? 319 : 151;
      d.name = first;
      d.type = FrvGetStringFromEgtyp(type, sizeof type, t);
    } else if (sheet.terminal.egtyp == VS_EGTYP_NONE) {
      // The merged type is VS_EGTYP_NONE when the terminals differ in type, for example one analog
      // and one IP telephone, so no single type name can be shown.
      d.icon = 212;
      d.name = format(IDS_N_TERMINALS, count);
      d.type = ui::load_string(IDS_MORE_TERMINAL_TYPES);
    } else {
      d.icon = IsPortablePartType(sheet.terminal.egtyp) ? 314 : 212;
      d.name = format(IDS_N_TERMINALS, count);
      d.type = format(IDS_ALL_OF_TYPE, std::string(FrvGetStringFromEgtyp(type, sizeof type, sheet.terminal.egtyp)));
    }
  } else if (sheet.fixed_parts == n) {
    d = {238, n == 1 ? first : format(IDS_N_FIXED_PARTS, count), ui::load_string(IDS_FIXED_PART_TYPE),
         &sheet.fixed_part.status.btzus};
  } else if (sheet.radio_part_ports == n) {
    d = {291, n == 1 ? first : format(IDS_N_RP_PORTS, count), ui::load_string(IDS_RADIO_PART_PORT),
         &sheet.radio_part_port.status.btzus};
  } else if (sheet.lines == n) {
    d.lock = &sheet.line.status.btzus;
    if (n == 1) {
      d.icon = sheet.line.xltgtyp == VS_XLTGTYP_ASH ? 301 : 220;
      d.name = first;
      d.type = FrvGetStringFromXltgtyp(type, sizeof type, sheet.line.xltgtyp);
    } else {
      d.icon = 224;
      d.name = format(IDS_N_LINES, count);
      d.type = sheet.line.xltgtyp == VS_XLTGTYP_NONE
                   ? ui::load_string(IDS_MORE_LINE_TYPES)
                   : format(IDS_ALL_OF_TYPE, std::string(FrvGetStringFromXltgtyp(type, sizeof type, sheet.line.xltgtyp)));
    }
  } else if (sheet.ethernet == n) {
    d = {195, ui::load_string(IDS_ETHERNET), ui::load_string(IDS_ETHERNET), nullptr};
  } else if (sheet.v24 == n) {
    d = {244, "V.24", "V.24", nullptr};
  } else if (sheet.usb == n) {
    d = {284, ui::load_string(IDS_USB), ui::load_string(IDS_USB), nullptr};
  } else {
    // Rows of different kinds, or of a kind without a branch above. The lock is a value of the
    // sheet itself, because no one working record covers such a selection.
    d = {0, n > 1 ? format(IDS_N_OBJECTS, count) : std::string(), std::string(), &sheet.own_lock};
  }
  return d;
}

}  // namespace

com::HRESULT ShowPortSheet(shell::IShellFolder* folder, shell::HWND parent, const ModuleKey& key,
                           std::vector<CBaugruppenItem> items) {
  // Has to come before the sheet is built and shown, as general_data reads the first item without
  // a check.
  if (items.empty()) return com::E_INVALIDARG;
  CBgItemSheet sheet(folder, std::move(items));
  // Set before the sheet runs, because RefreshRow needs the key to update the cached rows after an
  // apply.
  sheet.key = key;
  RunPortSheet(sheet, folder, parent);
  // Reports only that the sheet was shown. Whether the user confirmed it is not passed on, and
  // errors in writing are reported by ApplyItems itself.
  return com::S_OK;
}

int RunPortSheet(CBgItemSheet& sheet, shell::IShellFolder* folder, shell::HWND parent) {
  // The General page comes first for every selection. Mixed selections, USB, Ethernet and V.24
  // ports, and lines without a trunk group get no other page.
  sheet.add_page(ui::make_page_handle(std::make_unique<CBgItemPage>(sheet, general_data(sheet, folder)), {}));
  const size_t n = sheet.items().size();
  if (sheet.terminals == n) {
    AddTerminalPages(sheet);
  } else if (sheet.lines == n && sheet.grouped_lines > 0) {
    AddGroupPage(sheet);
  } else if (sheet.fixed_parts == n) {
    AddFixedPartPage(sheet);
  } else if (sheet.radio_part_ports == n) {
    AddRadioPartPortPage(sheet);
  }
  return sheet.do_modal(parent);
}

}  // namespace frvhardware
