// Folding the number records of a system into call-number entries, and their orders.
#include "plan_cache.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace frvnumplan {

namespace {

// Folds the raw number records of a system into one entry per call number, and supplies the orders
// and the field quoting that the list and the export use. A fill runs as Begin, Add for each
// record, then Finish. Add joins a record to the entry already held for its object, found through
// by_rnrid_; Finish pairs the remaining trunk and tie-line numbers with internal ones and files
// everything under its record id. RemoveRnr relies on that final filing and takes joined entries
// apart again.
constexpr unsigned kInternal = VS_RNR_ZIFF_BEW_GRP_INTERN1, kProcedure = 5, kTrunk = 6, kTieLine = 7;

// Zeroes the whole width and not just the first byte, because MatchKey and ExportOrder compare
// number fields as raw bytes, where leftovers behind the terminator would count as a difference.
template <size_t N>
void Clear(char (&field)[N]) {
  std::memset(field, 0, N);
}
template <size_t N>
bool Empty(const char (&field)[N]) {
  return field[0] == 0;
}

// Callers widen to long long before subtracting, so the difference of two 32-bit values cannot
// overflow or wrap.
int Sign(long long d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }
int CompareText(const std::string& a, const std::string& b) { return Sign(a.compare(b)); }

// '*' and '#' sort after the digits.
template <size_t N>
std::string NumberText(const char (&field)[N]) {
  // In ASCII both signs come before '0'; after the replacement "12*" reads "12a" and sorts behind
  // "129". The result is for comparing, not for display.
  std::string s = Stored(field);
  for (char& c : s) c = c == '*' ? 'a' : c == '#' ? 'b' : c;
  return s;
}
std::string Lower(std::string s) {
  // The cast matters: std::tolower is undefined for negative values, which a plain char above 127
  // can have.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// For other types the cri field is not an ID number, so the column order treats it as 0.
bool OwnsEid(unsigned type) { return type == 1 || type == 2 || type == 3; }
bool HasPortCri(unsigned type) { return type == 7 || type == 23 || type == 36; }

// Two numbers of one type belong to the same object when their match keys are equal; a number
// without a key (types 11 and 21, types outside 1 to 39) matches none.
std::optional<std::string> MatchKey(const vs_rnpinfo_t& r) {
  const unsigned t = r.type;
  if (t < 1 || t > 39 || t == 11 || t == 21) return std::nullopt;
  // The type leads the key, so numbers of different types never match, whatever bytes follow.
  std::string key(1, static_cast<char>(t));
  auto add = [&](const void* p, size_t n) { key.append(static_cast<const char*>(p), n); };
  // The closing zero keeps neighbouring texts apart: "4" with "91" and "49" with "1" would
  // otherwise give the same key.
  auto add_text = [&](const std::string& text) { key += text, key += '\0'; };
  switch (t) {
    case 13: add(&r.infostruct.cstaapp, sizeof r.infostruct.cstaapp); break;
    case 14: add(&r.infostruct.proz, sizeof r.infostruct.proz); break;
    case 16:
    // The key is the type byte alone, so all numbers of type 16 match one another, and likewise
    // those of type 24.
    case 24: break;
    case 18:
    case 33:
    case 36:
      add(r.identifier.id, sizeof r.identifier.id);
      // For these types the same object is not enough; the stored digits must agree as well, over
      // the full field width.
      add(r.rnr.kw, sizeof r.rnr.kw);
      break;
    case 19:
    case 20:
    case 22:
      add_text(Stored(r.infornr.lkz.lkz));
      add_text(Stored(r.infornr.natrnr.onkz.onkz));
      add_text(Stored(r.infornr.natrnr.rnr.rnr));
      break;
    default: add(r.identifier.id, sizeof r.identifier.id);
  }
  return key;
}

}  // namespace

// Uses just the first four bytes of the id; where the whole id matters, SameId has to be asked in
// addition.
EntryKey KeyBytes(const vs_id_t& id) {
  EntryKey k{};
  std::memcpy(k.data(), id.id, 4);
  return k;
}
EntryKey KeyOf(const vs_rnpinfo_t& r) {
  return KeyBytes(r.parid == 0 || r.type == VS_RNPZWEITRNR ? r.rnrid : r.identifier);
}
bool SameId(const vs_id_t& a, const vs_id_t& b) { return std::memcmp(a.id, b.id, sizeof a.id) == 0; }
bool IsZeroId(const vs_id_t& a) { return SameId(a, vs_id_t{}); }

const Entry* PlanCache::Find(const EntryKey& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}
Entry* PlanCache::Find(const EntryKey& key) {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}
const Entry* PlanCache::FindByRnrId(const vs_id_t& id) const {
  // After Finish the map key is the record id itself, so a direct lookup does; the index is empty
  // by then.
  if (!filling_) {
    const Entry* e = Find(KeyBytes(id));
    return e && SameId(e->record.rnrid, id) ? e : nullptr;
  }
  auto it = by_rnrid_.find(KeyBytes(id));
  // StoreFilled can leave an empty set behind, hence the second test. If several entries hold the
  // id, the one with the lowest key is returned.
  return it == by_rnrid_.end() || it->second.empty() ? nullptr : Find(*it->second.begin());
}

void PlanCache::StoreFilled(const EntryKey& key, Entry e) {
  auto old = entries_.find(key);
  if (old != entries_.end()) {
    // The replaced entry may have held another record id; without this its old index line would
    // lead to an entry that no longer carries that id.
    auto held = by_rnrid_.find(KeyBytes(old->second.record.rnrid));
    if (held != by_rnrid_.end()) held->second.erase(key);
  }
  by_rnrid_[KeyBytes(e.record.rnrid)].insert(key);
  entries_.insert_or_assign(key, std::move(e));
}

void PlanCache::Add(const vs_rnpinfo_t& r) {
  if (!filling_) {
    // Records added to a finished cache join what it holds.
    filling_ = true;
    // Finish cleared the index, and Merge cannot find the held entries without it.
    for (const auto& [key, held] : entries_) by_rnrid_[KeyBytes(held.record.rnrid)].insert(key);
  }
  Entry e;
  e.record = r;
  const vs_tlnrnrlist_t& list = r.zweitrnrlist;
  // The list belongs to the caller's record, so its elements are copied and the pointer in the
  // stored record is then reset.
  if (list.vs_tlnrnrlist_t_val) e.second.assign(list.vs_tlnrnrlist_t_val, list.vs_tlnrnrlist_t_val + list.vs_tlnrnrlist_t_len);
  e.record.zweitrnrlist = {};
  // Taken from the untouched record, because Merge overwrites rnrid with the object's identifier,
  // and a second number must still be filed under its own id.
  const EntryKey key = KeyOf(r);
  Clear(e.record.amtrnr.kw);
  Clear(e.record.fvrnr.kw);
  Clear(e.record.nwrnr.kw);
  // Has to precede Merge for the same reason: intrnrid keeps the id of the number record itself,
  // which RemoveRnr later compares.
  if (e.record.ziffbewertgrp == kInternal) e.record.intrnrid = e.record.rnrid;
  Merge(e);
  const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(e.record.rnr.kw[0])));
  // Numbers beginning with C to F in either case, and digit groups 2 to 4, are not stored. An
  // entry that Merge found for the same object stays as it was.
  if ((first >= 'C' && first <= 'F') || (e.record.ziffbewertgrp >= 2 && e.record.ziffbewertgrp <= 4)) return;
  // Merge may have copied an entry whose type text was already filled in; the joined entry needs a
  // new one.
  e.text.clear();
  StoreFilled(key, std::move(e));
}

// A further appearance of a number object joins the entry of that object.
void PlanCache::Merge(Entry& e) {
  vs_rnpinfo_t& r = e.record;
  if (r.parid == 0) return;
  // From here on the record stands for its object, so all appearances of that object share one
  // record id and the lookup below can find an earlier one.
  r.rnrid = r.identifier;
  if (r.ziffbewertgrp == kTrunk) {
    r.amtrnr = r.rnr;
    r.amtrnrid = r.identifier;
  } else if (r.ziffbewertgrp == kTieLine) {
    r.fvrnr = r.rnr;
    r.fvrnrid = r.identifier;
  }
  const Entry* found = FindByRnrId(r.rnrid);
  if (!found) return;
  // Works on a copy; the held entry changes only when Add stores the result.
  Entry m = *found;
  vs_rnpinfo_t& f = m.record;
  // The internal number becomes the leading one: digits, id, group, parent and second numbers come
  // from it, while trunk and tie-line numbers gathered earlier stay in the entry.
  auto take_internal = [&] {
    f.rnr = r.rnr;
    f.intrnrid = r.intrnrid;
    f.ziffbewertgrp = r.ziffbewertgrp;
    f.parid = r.parid;
    m.second = e.second;
  };
  // An internal number keeps the lead whatever arrives later. Trunk and tie-line records just fill
  // their fields, and a further internal record changes nothing.
  if (f.ziffbewertgrp == kInternal) {
    if (r.ziffbewertgrp == kTrunk) f.amtrnr = r.amtrnr, f.amtrnrid = r.amtrnrid;
    if (r.ziffbewertgrp == kTieLine) f.fvrnr = r.fvrnr, f.fvrnrid = r.fvrnrid;
  } else if (f.ziffbewertgrp == kTrunk) {
    if (r.ziffbewertgrp == kInternal) take_internal();
    else if (r.ziffbewertgrp == kTieLine) f.fvrnr = r.fvrnr, f.fvrnrid = r.fvrnrid;
  }
  if (f.ziffbewertgrp == kTieLine) {
    if (r.ziffbewertgrp == kTrunk) {
      f.amtrnr = r.amtrnr, f.amtrnrid = r.amtrnrid;
      f.ziffbewertgrp = static_cast<vs_ziffbewertgrp_t>(kTrunk);
    } else if (r.ziffbewertgrp == kInternal) {
      take_internal();
    }
  }
  e = std::move(m);
}

void PlanCache::Finish() {
  filling_ = false;
  by_rnrid_.clear();
  // Pairing comes before the refiling below, while entries that share a record id still stand side
  // by side; refiling keeps one of them.
  Pair();
  // Each entry's node moves under its record id as it stands; of two with one record id the
  // later one in the old order stays.
  Entries filed;
  while (!entries_.empty()) {
    auto node = entries_.extract(entries_.begin());
    vs_rnpinfo_t& r = node.mapped().record;
    // Fills the column fields from the entry's own number. RemoveRnr depends on the trunk and
    // tie-line ids set here, since it does not compare rnrid.
    if (r.ziffbewertgrp == kProcedure) r.nwrnr = r.rnr, r.nwrnrid = r.rnrid;
    if (r.ziffbewertgrp == kTrunk) r.amtrnr = r.rnr, r.amtrnrid = r.rnrid;
    if (r.ziffbewertgrp == kTieLine) r.fvrnr = r.rnr, r.fvrnrid = r.rnrid;
    node.key() = KeyBytes(r.rnrid);
    auto placed = filed.insert(std::move(node));
    // A failed insert hands the node back, so its entry can still be moved over the earlier one.
    if (!placed.inserted) placed.position->second = std::move(placed.node.mapped());
  }
  entries_ = std::move(filed);
}

// Goes through the internal numbers in key order, so where several share a match key, the one with
// the lowest key gets the first candidates.
void PlanCache::Pair() {
  // The trunk and tie-line candidates of each object, in key order.
  std::unordered_map<std::string, std::vector<Entry*>> candidates;
  for (auto& [key, b] : entries_)
    if (b.record.ziffbewertgrp != kInternal)
      if (auto match = MatchKey(b.record)) candidates[*match].push_back(&b);
  // Record ids already given to an internal number, so that none is given twice. Their entries are
  // erased only at the end, because candidates holds pointers into the map.
  std::unordered_set<uint32_t> consumed;
  auto word = [](const vs_id_t& id) { return EntryKeyLess::Word(KeyBytes(id)); };
  for (auto& [akey, a] : entries_) {
    vs_rnpinfo_t& ar = a.record;
    if (ar.ziffbewertgrp != kInternal) continue;
    const auto match = MatchKey(ar);
    if (!match) continue;
    auto found = candidates.find(*match);
    if (found == candidates.end()) continue;
    // With candidates trunk T1, trunk T2 and tie line F1, an internal number without either takes
    // T1, passes over T2 and takes F1. T2 stays free for the next internal number with the same
    // key, or remains an entry of its own.
    for (Entry* b : found->second) {
      if (!Empty(ar.amtrnr.kw) && !Empty(ar.fvrnr.kw)) break;
      const vs_rnpinfo_t& br = b->record;
      if (consumed.count(word(br.rnrid))) continue;
      if (br.ziffbewertgrp == kTrunk && Empty(ar.amtrnr.kw)) {
        ar.amtrnr = br.rnr, ar.amtrnrid = br.rnrid;
      } else if (br.ziffbewertgrp == kTieLine && Empty(ar.fvrnr.kw)) {
        ar.fvrnr = br.rnr, ar.fvrnrid = br.rnrid;
        if ((ar.type == 18 || ar.type == 33 || ar.type == 36) && !Empty(br.name.tlnname)) ar.name = br.name;
      } else {
        // Skips the marking below: a candidate that was not used, such as a procedure number, must
        // keep its entry.
        continue;
      }
      consumed.insert(word(br.rnrid));
    }
  }
  // Consumed numbers are filed under their record ids (own numbers) before Finish re-files.
  for (auto it = entries_.begin(); it != entries_.end();)
    it = consumed.count(word(it->second.record.rnrid)) ? entries_.erase(it) : std::next(it);
}

// Three passes look for x as internal, trunk and tie-line id. x must not refer into an entry of
// this cache, because entries are erased while it is still being compared. It must also be a real
// id: cleared ids are zeroed, so an all-zero x would match entries that merely lack the number.
void PlanCache::RemoveRnr(const vs_id_t& x) {
  std::vector<Entry> back;
  for (auto it = entries_.begin(); it != entries_.end();) {
    vs_rnpinfo_t r = it->second.record;
    if (!SameId(r.intrnrid, x)) {
      ++it;
      continue;
    }
    Entry e = it->second;
    it = entries_.erase(it);
    // Turns the entry into one led by another of its numbers. With a parent id the record id is
    // the object's and stays; otherwise the entry moves to the id of the new leading number.
    auto split = [&](unsigned group, const vs_id_t& id) {
      e.record.ziffbewertgrp = static_cast<vs_ziffbewertgrp_t>(group);
      Clear(e.record.rnr.kw);
      e.record.intrnrid = {};
      if (e.record.parid == 0) e.record.rnrid = id;
      back.push_back(e);
    };
    if (!Empty(r.amtrnr.kw)) split(kTrunk, r.amtrnrid);
    else if (!Empty(r.fvrnr.kw)) split(kTieLine, r.fvrnrid);
    else if (!Empty(r.nwrnr.kw)) split(kProcedure, r.nwrnrid);
  }
  // Put back after the loop, since an insertion during it could be visited again, but before the
  // next pass, which has to see these entries too.
  for (Entry& e : back) Update(e);
  back.clear();
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& e = it->second;
    if (!SameId(e.record.amtrnrid, x)) {
      ++it;
      continue;
    }
    Clear(e.record.amtrnr.kw);
    e.record.amtrnrid = {};
    // The reference e dies with the erase, so the entry is copied first.
    Entry kept = e;
    it = entries_.erase(it);
    // An internal number has its own record id and just loses the trunk number. Other entries
    // survive only if a tie-line or procedure number is left to file them under.
    if (kept.record.ziffbewertgrp == kInternal) {
      back.push_back(kept);
    } else if (!Empty(kept.record.fvrnr.kw)) {
      if (kept.record.parid == 0) kept.record.rnrid = kept.record.fvrnrid;
      back.push_back(kept);
    } else if (!Empty(kept.record.nwrnr.kw)) {
      if (kept.record.parid == 0) kept.record.rnrid = kept.record.nwrnrid;
      back.push_back(kept);
    }
  }
  for (Entry& e : back) Update(e);
  back.clear();
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& e = it->second;
    if (!SameId(e.record.fvrnrid, x)) {
      ++it;
      continue;
    }
    Clear(e.record.fvrnr.kw);
    e.record.fvrnrid = {};
    Entry kept = e;
    it = entries_.erase(it);
    // Internal and trunk entries are not filed under the tie-line id, so they go back unchanged
    // apart from the cleared field.
    if (kept.record.ziffbewertgrp == kInternal || kept.record.ziffbewertgrp == kTrunk) {
      back.push_back(kept);
    } else if (!Empty(kept.record.nwrnr.kw)) {
      if (kept.record.parid == 0) kept.record.rnrid = kept.record.nwrnrid;
      back.push_back(kept);
    }
  }
  for (Entry& e : back) Update(e);
}

void PlanCache::RemoveRnrIfCached(const vs_id_t& id) {
  // The return inside the loop is essential: RemoveRnr erases entries, after which the loop's
  // iterator may no longer be used.
  for (const auto& [key, e] : entries_)
    if (SameId(e.record.rnrid, id) || SameId(e.record.intrnrid, id)) return RemoveRnr(id);
}

int CompareEntries(int title, const Entry& ea, const Entry& eb) {
  const vs_rnpinfo_t &a = ea.record, &b = eb.record;
  switch (title) {
    case 101: {
      const int c = CompareText(NumberText(a.rnr.kw), NumberText(b.rnr.kw));
      // Equal digits are told apart by the parent id; OrderKey mirrors this with its tie field.
      return c ? c : Sign(static_cast<long long>(a.parid) - b.parid);
    }
    case 121: return Sign(static_cast<long long>(a.parid) - b.parid);
    case 102: return CompareText(NumberText(a.clp.tlnrnr), NumberText(b.clp.tlnrnr));
    case 103: {
      const long long x = OwnsEid(a.type) ? a.cri : 0, y = OwnsEid(b.type) ? b.cri : 0;
      return Sign(x - y);
    }
    case 104: return CompareText(Lower(Stored(a.name.tlnname)), Lower(Stored(b.name.tlnname)));
    case 105:
      // As soon as one side has a text the texts decide, and an empty one sorts first. The type
      // number counts only when both are empty.
      if (!ea.text.empty() || !eb.text.empty()) return CompareText(Lower(ea.text), Lower(eb.text));
      return Sign(static_cast<long long>(a.type) - b.type);
    case 106: return Sign(static_cast<long long>(a.interf) - b.interf);
    case 107: {
      if (int c = Sign(static_cast<long long>(a.rea.r) - b.rea.r)) return c;
      if (int c = Sign(static_cast<long long>(a.rea.e) - b.rea.e)) return c;
      if (int c = Sign(static_cast<long long>(a.rea.a) - b.rea.a)) return c;
      // The port number decides only if both types have one.
      return HasPortCri(a.type) && HasPortCri(b.type) ? Sign(static_cast<long long>(a.cri) - b.cri) : 0;
    }
    case 108: return Sign(static_cast<long long>(a.state) - b.state);
    case 127: return CompareText(NumberText(a.amtrnr.kw), NumberText(b.amtrnr.kw));
    case 129: return CompareText(NumberText(a.fvrnr.kw), NumberText(b.fvrnr.kw));
    case 128: return CompareText(NumberText(a.nwrnr.kw), NumberText(b.nwrnr.kw));
    default: return 0;
  }
}

std::optional<EntryOrderKey> OrderKey(int title, const Entry& e) {
  const vs_rnpinfo_t& r = e.record;
  auto number = [](long long n) { return EntryOrderKey{0, n, {}, 0}; };
  auto text = [](std::string t) { return EntryOrderKey{0, 0, std::move(t), 0}; };
  switch (title) {
    case 101: return EntryOrderKey{0, 0, NumberText(r.rnr.kw), r.parid};
    case 121: return number(r.parid);
    case 102: return text(NumberText(r.clp.tlnrnr));
    case 103: return number(OwnsEid(r.type) ? r.cri : 0);
    case 104: return text(Lower(Stored(r.name.tlnname)));
    // Entries without a type text (which sort first) by their type, the others by the text.
    case 105: return e.text.empty() ? EntryOrderKey{0, r.type, {}, 0} : EntryOrderKey{1, 0, Lower(e.text), 0};
    case 106: return number(r.interf);
    // No single key can express this order. With equal rea values, ports 5 and 9 differ from each
    // other, yet both compare equal to an entry whose type has no port number.
    case 107: return std::nullopt;
    case 108: return number(r.state);
    case 127: return text(NumberText(r.amtrnr.kw));
    case 129: return text(NumberText(r.fvrnr.kw));
    case 128: return text(NumberText(r.nwrnr.kw));
    default: return EntryOrderKey{};
  }
}

char ListSeparator(char decimal_point) { return decimal_point == ',' ? ';' : ','; }

std::string ExportField(std::string_view text, char separator) {
  // Only the separator in use forces quotes: with ';' a text containing a comma stays bare, as
  // does an empty one.
  if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    // Doubles an inner quote: with ';' as separator, a;"b" becomes "a;""b""".
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// The pointers lead into the cache and hold only until an entry is removed or the cache is
// refilled.
std::vector<const Entry*> ExportOrder(const PlanCache& cache) {
  std::vector<const Entry*> out;
  out.reserve(cache.entries().size());
  for (const auto& [key, e] : cache.entries()) out.push_back(&e);
  std::sort(out.begin(), out.end(), [](const Entry* x, const Entry* y) {
    const vs_rnpinfo_t &a = x->record, &b = y->record;
    // Compares raw bytes, so here '#' and '*' come before the digits, unlike in the list columns,
    // and entries with an empty number come first.
    if (int c = std::memcmp(a.rnr.kw, b.rnr.kw, sizeof a.rnr.kw)) return c < 0;
    if (a.ziffbewertgrp != b.ziffbewertgrp) return a.ziffbewertgrp < b.ziffbewertgrp;
    if (a.parid != b.parid) return a.parid < b.parid;
    // The record id settles remaining ties; std::sort is not stable, so the file order would
    // otherwise be open for them.
    return std::memcmp(a.rnrid.id, b.rnrid.id, sizeof a.rnrid.id) < 0;
  });
  return out;
}

}  // namespace frvnumplan
