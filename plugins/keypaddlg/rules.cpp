// The keypad-group rules of the attendant-keypad sheet and the key positions of a keypad.
#include <cstring>

#include "frvtools/record_text.h"
#include "keypaddlg.h"

namespace frvkeypaddlg {

namespace {

// Filled by position with braces, so MultipleOf and the three-value list in BuildRecord depend on
// the order external, internal, recall.
struct Multiple {
  vs_mehrfach_t ext, in, rec;
};
Multiple MultipleOf(const vs_vteldatinfo_t& r) { return {r.mehrfach_extern, r.mehrfach_intern, r.mehrfach_wied}; }
void SetMultiple(vs_vteldatinfo_t& r, const Multiple& m) {
  r.mehrfach_extern = m.ext;
  r.mehrfach_intern = m.in;
  r.mehrfach_wied = m.rec;
}
// `to` becomes `from` with its own multiple-call values kept.
void CopyKeepingMultiple(VTelEntry& to, const VTelEntry& from) {
  // Read before the assignment, because `to = from` overwrites the values that have to survive.
  const Multiple kept = MultipleOf(to.record);
  to = from;
  SetMultiple(to.record, kept);
}
// An equality test, not a bit test: a mask with further bits set does not count as grouped.
bool Grouped(const vs_vteldatinfo_t& r) { return r.vtelartmask == VS_VTELART_GRUPPIERT; }

}  // namespace

// Rebuilds the map and the counters from nothing, so it can be repeated without counting twice.
// `current` and `next_key` stay as they are. The lead flag is derived here from the external
// multiple-call value alone, for ungrouped records too.
void KeypadGroups::Load(const std::map<uint32_t, vs_vteldatinfo_t>& records) {
  entries.clear();
  grouped = {};
  for (const auto& [key, record] : records) {
    entries[key] = VTelEntry{key, record.mehrfach_extern == VS_MEHRFACH_NONE, record};
    // Tenants count from 1 and the array from 0. A record of tenant 0 or 5 still enters the map
    // but is counted nowhere.
    const uint32_t t = record.firmainfo.fanr;
    if (Grouped(record) && t >= 1 && t <= 4) ++grouped[t - 1];
  }
}

uint32_t KeypadGroups::GroupedCount(uint32_t tenant) const {
  return tenant >= 1 && tenant <= 4 ? grouped[tenant - 1] : 0;
}

// Clears `slots` first, so a tenant without a keypad on this terminal reads as a zeroed record. If
// two records share terminal and tenant, the one with the higher key stays, as the map runs in key
// order.
bool KeypadGroups::CollectTerminalRecords(const std::string& number, std::array<vs_vteldatinfo_t, 4>& slots) const {
  slots = {};
  bool any = false;
  for (const auto& [key, e] : entries) {
    const uint32_t t = e.record.firmainfo.fanr;
    if (t < 1 || t > 4 || NumberOf(e.record.egrnr) != number) continue;
    slots[t - 1] = e.record;
    any = true;
  }
  return any;
}

bool KeypadGroups::AnyDpKeysInTenant(uint32_t tenant) const {
  for (const auto& [key, e] : entries)
    if (e.record.firmainfo.fanr == tenant && e.record.dptaste == vs_bool_true) return true;
  return false;
}

// For an existing keypad the tenant plays no part: its own stored external multiple-call value
// decides. A new one leads when its tenant has no grouped keypad yet.
bool KeypadGroups::IsLeadKeypad(uint32_t tenant, bool standby) const {
  if (standby) return true;
  if (current.key == 0) return GroupedCount(tenant) == 0;
  return current.record.mehrfach_extern == VS_MEHRFACH_NONE;
}

// One pass in key order in which later entries overlay earlier ones. Records of the terminal
// itself count whether grouped or not, those of other terminals only when grouped.
VTelEntry KeypadGroups::ComputeGroupTemplate(uint32_t tenant, const std::string& number) const {
  VTelEntry out;
  bool found = false, own = false;
  for (const auto& [key, e] : entries) {
    if (e.record.firmainfo.fanr != tenant) continue;
    if (NumberOf(e.record.egrnr) == number) {
      if (e.lead) {
        CopyKeepingMultiple(out, e);
        // From here on, other terminals' grouped entries no longer replace the key counts, search
        // kinds and overflow numbers taken from this entry.
        own = true;
      } else {
        out = e;
      }
      found = true;
      continue;
    }
    if (!Grouped(e.record)) continue;
    if (own) SetMultiple(out.record, MultipleOf(e.record));
    else if (e.lead) CopyKeepingMultiple(out, e);
    else out = e;
    found = true;
  }
  // Nothing in the tenant matched, so the page starts from the keypad being edited.
  if (!found) out = current;
  // Has to follow the loop: whatever multiple-call values were gathered there, a lead result shows
  // those of `current`.
  if (out.lead) SetMultiple(out.record, MultipleOf(current.record));
  return out;
}

// Works in layers: `current` as the base, so that fields neither page supplies survive, then the
// general page, then the key settings, then the group rules. The later layers override the earlier
// ones, so their order matters.
VTelEntry KeypadGroups::BuildRecord(const VTelEntry& general, const VTelEntry& keys) const {
  VTelEntry r = current;
  vs_vteldatinfo_t& w = r.record;
  const vs_vteldatinfo_t& g = general.record;
  w.firmainfo.fanr = g.firmainfo.fanr;
  w.vtelartmask = g.vtelartmask;
  w.vteltaetigkeit = g.vteltaetigkeit;
  w.vtelzuschaltung = g.vtelzuschaltung;
  w.egid = g.egid;
  w.egrnr = g.egrnr;
  w.tastenblock = g.tastenblock;
  const uint32_t t = g.firmainfo.fanr;
  const uint32_t count = GroupedCount(t);

  // Zero external keys means that the keys page supplied nothing; the settings are then borrowed
  // from the tenant's group.
  const vs_vteldatinfo_t* k = keys.record.anztasten_extern ? &keys.record : nullptr;
  if (!k) {
    for (const auto& [key, e] : entries) {
      if (e.record.firmainfo.fanr != t || !Grouped(e.record)) continue;
      // With one grouped keypad only a lead qualifies, with two or more the first non-lead in key
      // order. If none qualifies, `k` stays null and the key settings of `current` remain.
      if ((e.lead && count == 1) || (!e.lead && count >= 2)) {
        k = &e.record;
        break;
      }
    }
  }
  if (k) {
    w.anztasten_extern = k->anztasten_extern;
    w.anztasten_intern = k->anztasten_intern;
    w.anztasten_wied = k->anztasten_wied;
    w.sassuchart_extern = k->sassuchart_extern;
    w.sassuchart_intern = k->sassuchart_intern;
    w.sassuchart_wied = k->sassuchart_wied;
    w.ueberlaufrnr_extern = k->ueberlaufrnr_extern;
    w.ueberlaufrnr_intern = k->ueberlaufrnr_intern;
    w.ueberlaufrnr_wied = k->ueberlaufrnr_wied;
    w.belegung = k->belegung;
    w.interntasten = k->interntasten;
    w.fkttaste_anrufvariante = k->fkttaste_anrufvariante;
    w.fkttaste_uebergabe = k->fkttaste_uebergabe;
    w.fkttaste_anruferliste = k->fkttaste_anruferliste;
    w.fkttaste_vermtel = k->fkttaste_vermtel;
    w.fkttaste_vermzuschaltung = k->fkttaste_vermzuschaltung;
    // A source without multiple-call values, such as a lead, must not pass that on, so the record
    // keeps its own values and `dptaste`.
    if (k->mehrfach_extern != VS_MEHRFACH_NONE && count >= 1) {
      SetMultiple(w, MultipleOf(*k));
      w.dptaste = k->dptaste;
    }
  }
  // A new keypad in a tenant with no grouped one, or an existing one where the count is 1, becomes
  // the lead. This comes after the copy above because it must override the copied multiple-call
  // values.
  if ((current.key == 0 && count == 0) || (current.key != 0 && count == 1)) {
    SetMultiple(w, {VS_MEHRFACH_NONE, VS_MEHRFACH_NONE, VS_MEHRFACH_NONE});
    w.dptaste = vs_bool_false;
    r.lead = 1;
  }
  // A new keypad gives up the caller-list, transfer and `fkttaste_vermtel` keys that another
  // keypad of the same terminal already has, in whatever tenant. If terminal 20 has a transfer key
  // in tenant 1, its new keypad in tenant 2 gets none.
  if (current.key == 0) {
    const std::string number = NumberOf(w.egrnr);
    for (const auto& [key, e] : entries) {
      if (NumberOf(e.record.egrnr) != number) continue;
      if (e.record.fkttaste_anruferliste == vs_bool_true) w.fkttaste_anruferliste = vs_bool_false;
      if (e.record.fkttaste_uebergabe == vs_bool_true) w.fkttaste_uebergabe = vs_bool_false;
      if (e.record.fkttaste_vermtel == vs_bool_true) w.fkttaste_vermtel = vs_bool_false;
    }
  }
  return r;
}

// An existing keypad is written only if its lead flag or record bytes differ from `current`. A new
// one needs a call number; without it nothing is created.
KeypadGroups::Write KeypadGroups::WriteOf(const VTelEntry& built) const {
  if (current.key != 0) return SameEntry(built, current) ? Write::Nothing : Write::Set;
  return NumberOf(built.record.egrnr).empty() ? Write::Nothing : Write::Create;
}

void KeypadGroups::Commit(Write how, const VTelEntry& built) {
  if (how == Write::Set) {
    current.record = built.record;
    if (auto it = entries.find(current.key); it != entries.end()) it->second.record = built.record;
  } else if (how == Write::Create) {
    current = built;
    // `built` still carries key 0, so the key must be assigned before the entry goes into the map.
    // The first one created gets 1000.
    current.key = next_key++;
    entries[current.key] = current;
    const uint32_t t = built.record.firmainfo.fanr;
    if (t >= 1 && t <= 4) ++grouped[t - 1];
  }
}

bool IsLargeModule(vs_egtyphw_t type) {
  return type == VS_EGTYPHW_QZ36 || type == VS_EGTYPHW_QZ36_IP || type == VS_EGTYPHW_QZ36_SP_GUI;
}

// Translates positions into blocks, each listed once in the order first met. Position 22 is the
// right half of the first module on a large-module terminal, but the second module on others.
std::vector<vs_vteltastenblock_t> UsedKeyBlocks(const std::vector<KeyInUse>& keys, bool large) {
  std::vector<vs_vteltastenblock_t> used;
  auto mark = [&](vs_vteltastenblock_t b) {
    for (vs_vteltastenblock_t u : used)
      if (u == b) return;
    used.push_back(b);
  };
  for (const KeyInUse& k : keys) {
    if (!k.used || k.position > (large ? 51u : 31u)) continue;
    const unsigned p = k.position;
    // Last digit 1 to 3 from position 11 on: 11 to 13, 21 to 23 and so on. Position 15 fails the
    // test.
    const bool in_row = p % 10 >= 1 && p % 10 <= 3 && p >= 11;
    if (p >= 2 && p <= 4) mark(VS_VTELTASTENBLOCK_EG);
    else if (in_row && p <= 13) mark(VS_VTELTASTENBLOCK_BEISTELLUNG1);
    else if (large && in_row && p <= 23) mark(VS_VTELTASTENBLOCK_BEISTELLUNG1_RECHTS);
    else if (large && in_row && p <= 33) mark(VS_VTELTASTENBLOCK_BEISTELLUNG2);
    else if (large && in_row && p <= 43) mark(VS_VTELTASTENBLOCK_BEISTELLUNG2_RECHTS);
    else if (large && p == 51) mark(VS_VTELTASTENBLOCK_BEISTELLUNG3);
    else if (!large && in_row && p <= 23) mark(VS_VTELTASTENBLOCK_BEISTELLUNG2);
    else if (!large && p == 31) mark(VS_VTELTASTENBLOCK_BEISTELLUNG3);
    // Without large modules both right halves are reported as occupied as soon as one used key is
    // in range. With no such key the list stays empty.
    if (!large) {
      mark(VS_VTELTASTENBLOCK_BEISTELLUNG1_RECHTS);
      mark(VS_VTELTASTENBLOCK_BEISTELLUNG2_RECHTS);
    }
  }
  return used;
}

// `required` includes the transfer key when `transfer` is set. Four keys on the first block then
// occupy 1 to 3, with `end` at 4 for the listed types and at 9 for the others.
KeyPositions PositionsFor(vs_vteltastenblock_t block, unsigned required, bool transfer, vs_egtyphw_t type) {
  KeyPositions p;
  p.first = block == VS_VTELTASTENBLOCK_BEISTELLUNG1   ? 11
            : block == VS_VTELTASTENBLOCK_BEISTELLUNG2 ? 21
            : block == VS_VTELTASTENBLOCK_BEISTELLUNG3 ? 31
                                                       : 1;
  unsigned last = p.first + required - 1;
  // A row on the first block that runs past 9 gets one position more: ten keys end at 11.
  if (block == VS_VTELTASTENBLOCK_EG && last > 9) ++last;
  if (!transfer) {
    p.last = last;
    p.fits = last <= 40;
    return p;
  }
  p.last = last - 1;
  switch (static_cast<unsigned>(type)) {
    case 12: case 17: case 18: case 21: case 46: case 47: case 48: case 50: p.end = last; break;
    default:
      // The next of 9, 20, 30 and 40 strictly above the last key, so a row ending at 9 gets 20.
      // From 40 on, `end` falls past the limit and `fits` becomes false.
      p.end = p.last < 9 ? 9 : p.last < 20 ? 20 : p.last < 30 ? 30 : p.last < 40 ? 40 : last;
  }
  p.fits = p.last <= 40 && p.end <= 40;
  return p;
}

}  // namespace frvkeypaddlg
