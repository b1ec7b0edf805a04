// Trunk-group seizure codes: list, search over all trunk groups, proposal, add / change / remove
// one code of a trunk group, and the codes of the IP trunk groups of a module as candidates.
#include <algorithm>

#include "trunk.h"

using namespace kfgr::trunk;

namespace {

// Upper bound of one search reply and the size of g_seizure_found, so the page size a caller asks
// for is cut to it before anything is written.
constexpr uint32_t kSeizureSearchMax = 10;
constexpr uint32_t kCandMax = 120;
// Serves three purposes that must stay in step: the size of g_seizure_list, the number of codes at
// which an add is refused, and the ceiling for the code index read from a search cookie.
constexpr uint32_t kCodesMax = 512;
// Lies outside the group bits, so internal_mask drops it; add and change read it separately to
// choose number type 5 instead of 4.
constexpr uint32_t kTypFlag = 0x40;

// One seizure code of a trunk group with the interface mask of the groups it is valid in.
struct CodeEntry {
  // Nine number bytes plus one that stays zero because entries are value-initialised; the strcmp
  // and strnlen calls on it rely on that terminator.
  char code[10];
  uint8_t kind;     // seizure kind (rnr_zusatz)
  uint32_t mask;    // interface mask: 0x01-0x08 groups 1-4, 0x10 group 6, 0x20 group 7, 0x40 rnr_typ 5
};

// The results below hand out pointers into these static buffers, so a reply is valid only until
// the next call that fills the same buffer.
vs_belkzinfo_t g_seizure_list[kCodesMax];
vs_belkzinfo_t g_seizure_default;
vs_belkzallinfo_t g_seizure_found[kSeizureSearchMax];
uint8_t g_seizure_cookie[12];
vs_tlnrnr_t g_seizure_cand[kCandMax];

// Group 5 and unknown groups give 0 and so add nothing to a mask. The interface mask leaves no gap
// for group 5: group 3 gives 0x04, group 6 gives 0x10 and group 7 gives 0x20.
uint32_t group_bit(uint8_t group) {
  switch (group) {
    case 1: case 2: case 3: case 4: return 1u << (group - 1);
    case 6: return 0x10;
    case 7: return 0x20;
    default: return 0;
  }
}

// Interface mask to the groups mask of the number creation (bit i-1 = group i).
uint32_t internal_mask(uint32_t mask) { return (mask & 0x0F) | ((mask & 0x10) << 1) | ((mask & 0x20) << 1); }

// The distinct codes reachable over a trunk group. 0 or the status.
uint32_t codes_of(uint32_t trunk_id, std::vector<CodeEntry>& out) {
  // Merges the collected numbers, which come one per group, into one entry per code. A code
  // present in groups 1, 2 and 6 ends as a single entry with mask 0x01 | 0x02 | 0x10 = 0x13.
  out.clear();
  auto collected = kfgr_bndl_lw_rnr_collect(trunk_id);
  if (!collected.ok) return kViewFailed;
  for (uint16_t i = 0; i < collected.value.count; ++i) {
    const kfgr_bndl_rnr_entry_t& e = collected.value.entries[i];
    Rnr rec;
    RnrKey key;
    // The record key is the group byte followed by the nine number bytes, the same layout
    // delete_numbers copies out of the owner lists.
    key.bytes[0] = e.group;
    std::memcpy(key.bytes + 1, e.number, 9);
    // A number that was collected but has no readable record fails the whole call, so callers
    // never work with a partial list.
    if (dbv092__01_get_rnr(key.bytes, rec, client()) != DBV_OK) return kViewFailed;
    if (rec[DBX__A09201_RNR_BEW_ERG_OFFSET] == 9) continue;
    auto it = std::find_if(out.begin(), out.end(), [&](const CodeEntry& c) { return std::memcmp(c.code, e.number, 9) == 0; });
    if (it == out.end()) {
      CodeEntry c{};
      std::memcpy(c.code, e.number, 9);
      // The kind comes from the first record met for the code; records of further groups only
      // widen the mask.
      c.kind = rec[DBX__A09201_RNR_ZUSATZ_OFFSET];
      out.push_back(c);
      it = out.end() - 1;
    }
    it->mask |= group_bit(e.group);
    if (rec[DBX__A09201_RNR_TYP_OFFSET] == 5) it->mask |= kTypFlag;
  }
  return 0;
}

// The numbers with a code linked to a trunk group (selection 4) or route (5).
uint32_t owner_numbers(uint8_t selection, uint32_t owner, std::vector<uint8_t>& list, uint32_t* count) {
  // Any selection other than 4 is treated as a route, so owner must be a route id in that case.
  return selection == 4 ? trunk_numbers(owner, list, count) : route_numbers(owner, list, count);
}

// Deletes the owner's numbers of a code whose group is outside keep_mask (internal form).
uint32_t delete_numbers(uint8_t selection, uint32_t owner, const char* code, uint32_t keep_mask, bool* any) {
  // Passing keep_mask 0 removes the code from every group. Deletions made before a failure are not
  // undone here; the caller's transaction has to be aborted.
  std::vector<uint8_t> list;
  uint32_t count = 0;
  *any = false;
  if (owner_numbers(selection, owner, list, &count) != DBV_OK) return kViewFailed;
  *any = count != 0;
  for (uint32_t i = 0; i < count; ++i) {
    RnrKey key;
    std::memcpy(key.bytes, member_at(list, 10, i), 10);
    // The owner's list holds all its codes, so numbers of other codes are passed over before the
    // group is checked.
    if (std::strncmp(key.number(), code, 9) != 0) continue;
    uint8_t group = key.group();
    if (group == 5 || group < 1 || group > 7) return kViewFailed;
    // Bit group-1 decides. An interface mask of 0x13 becomes 0x23 in internal form, which keeps
    // groups 1, 2 and 6 and deletes the code in 3, 4 and 7.
    if (keep_mask & (1u << (group - 1))) continue;
    if (belkz_rnr_delete(key, selection) != DBV_OK) return kViewFailed;
  }
  return 0;
}

// An add that makes no number is refused: 18 when the code existed in every group asked for, 12
// when the numbering plan refused it.
uint32_t add(uint8_t selection, uint32_t owner, const char* code, uint32_t mask, uint8_t kind) {
  uint32_t groups = internal_mask(mask);
  // A mask holding nothing but the type flag 0x40 names no group and ends here.
  if (groups == 0) return kBadInput;
  // Stays true only if the lookup finds a record in each requested group. For a route, one free
  // group is enough to go on, so a code that exists in group 1 but not in group 2 can still be
  // added with mask 0x03.
  bool all_exist = true;
  for (uint8_t group = 1; group <= 7; ++group) {
    if (group == 5 || !(groups & (1u << (group - 1)))) continue;
    RnrKey key(group, code);
    Rnr rec;
    uint32_t res = dbv092__01_get_rnr(key.bytes, rec, client());
    if (res == DBV_NOT_FOUND) all_exist = false;
    else if (res != DBV_OK) return kViewFailed;
    else if (selection == 4) return kExists;  // a trunk group takes only codes free in every group
  }
  if (all_exist) return kExists;
  uint32_t created = 0;
  uint8_t typ = (mask & kTypFlag) ? 5 : 4;
  if (belkz_rnr_create(code, selection, owner, groups, kind, typ, true, &created) != DBV_OK) return kViewFailed;
  // The creation can succeed as a call and still make no number, so the count decides the status.
  return created ? 0 : kBadInput;
}

// Narrows first and then creates: numbers in groups no longer wanted are deleted, after which the
// creation runs for the full set of wanted groups with the new kind and type.
uint32_t change(uint8_t selection, uint32_t owner, const char* code, uint32_t mask, uint8_t kind) {
  uint32_t groups = internal_mask(mask);
  bool any = false;
  if (uint32_t st = delete_numbers(selection, owner, code, groups, &any)) return st;
  // An owner without numbers has nothing to change, and that counts as success.
  if (!any) return 0;
  uint32_t created = 0;
  uint8_t typ = (mask & kTypFlag) ? 5 : 4;
  if (belkz_rnr_create(code, selection, owner, groups, kind, typ, false, &created) != DBV_OK) return kViewFailed;
  return 0;
}

// Common path of set and unset. It reads the trunk group, its routes and its codes, derives the
// mode from the mask and the known codes, and opens the transaction only once the checks have
// passed, so a refused request writes nothing.
kfgr_result_t<vs_bool_t> seizure_set(const vs_belkzinfo_t& in) {
  kfgr_result_t<vs_bool_t> r;
  Trunk t;
  uint32_t res = read_trunk_by_id(id_of(in.bndlid), t);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  // The direction check comes before the mode is known, so it refuses changes and removals as well
  // as adds.
  if (t[DBX__A07001_RICHTUNG_OFFSET] == VS_VERK_KOM) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  // The routes decide who owns the numbers: with at least one route the codes hang on the first
  // route, otherwise on the trunk group itself.
  std::vector<uint8_t> routes;
  uint32_t nroutes = 0;
  if (trunk_routes(t_id(t), routes, &nroutes) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  Code code(in.belkz.tlnrnr);
  std::vector<CodeEntry> codes;
  if (codes_of(t_id(t), codes) != 0) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  bool known = std::any_of(codes.begin(), codes.end(), [&](const CodeEntry& c) { return std::strcmp(c.code, code.text) == 0; });
  // A zero mask means removal whether or not the code is known; otherwise a known code is changed
  // and an unknown one added.
  enum { kAdd, kChange, kRemove } mode = in.wahlbewmask == 0 ? kRemove : known ? kChange : kAdd;
  if (mode == kAdd && codes.size() >= kCodesMax) {
    kfgr_status_set_error(r, kMaximum);
    return r;
  }
  // Digits are checked for adds only, so a code already stored can be changed or removed even if
  // it would not pass this check.
  if (mode == kAdd && !kfgr_digits_valid(2, code.text)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  // Selection and owner id must be chosen together, because owner_numbers interprets the id
  // according to the selection.
  uint8_t selection = nroutes ? 5 : 4;
  uint32_t owner = nroutes ? r_id(member_at(routes, kRouteSize, 0)) : t_id(t);
  uint8_t kind = static_cast<uint8_t>(in.belegungsart);
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  uint32_t st = 0;
  bool any = false;
  switch (mode) {
    case kAdd: st = add(selection, owner, code.text, in.wahlbewmask, kind); break;
    case kChange: st = change(selection, owner, code.text, in.wahlbewmask, kind); break;
    case kRemove: st = delete_numbers(selection, owner, code.text, 0, &any); break;
  }
  // The commit runs only if the step succeeded, and a failed commit joins the same error path,
  // which aborts.
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  // Exactly four bytes padded with zeros; a code of four or more digits leaves no terminator, so
  // this is not a C string.
  char four[4] = {};
  std::memcpy(four, code.text, strnlen(code.text, 4));
  // The number table is touched only after a successful commit, so an aborted request leaves it as
  // it was. A change keeps the code itself and needs no update.
  if (mode == kAdd) kfgr_rnrtab_add(four, 3);
  if (mode == kRemove) kfgr_rnrtab_remove(four, 3);
  r.value = vs_bool_true;
  return r;
}

// Limits the search over all trunk groups to types 1 to 9 and 13; trunk groups of other types are
// skipped without their codes being read.
bool searchable(uint8_t type) { return (type >= 1 && type <= 9) || type == 13; }

}  // namespace

// Works on the same merged entries as the set path, so each code appears once with all its groups
// in the mask.
kfgr_result_t<vs_belkzinfolist_t> kfgr__vs_belkzinfolist_get(vs_id_t id) {
  kfgr_result_t<vs_belkzinfolist_t> r;
  Trunk t;
  uint32_t res = read_trunk_by_id(id_of(id), t);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  std::vector<CodeEntry> codes;
  if (codes_of(t_id(t), codes) != 0) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  uint32_t n = 0;
  for (const CodeEntry& c : codes) {
    vs_belkzinfo_t& e = g_seizure_list[n++];
    // The buffer is reused between calls; clearing the entry removes digits left by a longer code
    // and terminates a shorter one.
    e = vs_belkzinfo_t{};
    e.bndlid = id;
    std::memcpy(e.belkz.tlnrnr, c.code, strnlen(c.code, 4));
    e.belegungsart = static_cast<vs_belegungsart_t>(c.kind);
    e.wahlbewmask = c.mask;
  }
  r.value.vs_belkzinfolist_t_len = n;
  r.value.vs_belkzinfolist_t_val = g_seizure_list;
  return r;
}

// Starts from the proposed free number. If records of that number with result 4 or 5 exist, their
// groups, type and kind are taken over; otherwise the kind follows from the trunk type and the
// mask from the configured default.
kfgr_result_t<vs_belkzinfo_t> kfgr__vs_belkzinfo_default(vs_xltgtyp_t type) {
  kfgr_result_t<vs_belkzinfo_t> r;
  auto number = kfgr_default_rnr_free_get();
  if (!number.ok) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  g_seizure_default = vs_belkzinfo_t{};
  std::memcpy(g_seizure_default.belkz.tlnrnr, number.value.text, strnlen(number.value.text, 4));
  bool found = false;
  for (uint8_t group = 1; group <= 7; ++group) {
    RnrKey key(group, number.value.text);
    Rnr rec;
    // Any failed read counts as no record in this group, so it does not spoil the proposal.
    if (dbv092__01_get_rnr(key.bytes, rec, client()) != DBV_OK) continue;
    uint8_t erg = rec[DBX__A09201_RNR_BEW_ERG_OFFSET];
    if (erg != 4 && erg != 5) continue;
    found = true;
    g_seizure_default.wahlbewmask |= group_bit(group) | (rec[DBX__A09201_RNR_TYP_OFFSET] == 5 ? kTypFlag : 0);
    // The mask collects all matching groups, while the kind is overwritten each time, so the
    // highest matching group decides it.
    g_seizure_default.belegungsart = static_cast<vs_belegungsart_t>(rec[DBX__A09201_RNR_ZUSATZ_OFFSET]);
  }
  if (!found) {
    switch (type) {
      case 1:
      case 2:
      case 4:
      case 9: g_seizure_default.belegungsart = VS_BELART_NONE; break;
      case VS_XLTGTYP_QSIGIP: g_seizure_default.belegungsart = VS_BELART_MIT_NACHWAHL_ALLGEMEIN; break;
      case VS_XLTGTYP_H323: g_seizure_default.belegungsart = VS_BELART_MIT_NACHWAHL_INTERN; break;
      case VS_XLTGTYP_SIP: g_seizure_default.belegungsart = VS_BELART_OHNE_NACHWAHL_ALLGEMEIN; break;
      default: g_seizure_default.belegungsart = static_cast<vs_belegungsart_t>(defaults::kSeizureKind); break;
    }
    g_seizure_default.wahlbewmask = kfgr_default_wahlbewmask(4);
  }
  r.value = g_seizure_default;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_belkzinfo_set(vs_belkzinfo_t info) { return seizure_set(info); }

// The zero mask is what selects removal in seizure_set; any mask the caller sent is ignored.
kfgr_result_t<vs_bool_t> kfgr__vs_belkzinfo_unset(vs_belkzinfo_t info) {
  info.wahlbewmask = 0;
  return seizure_set(info);
}

// Kind 1 tells the next call to start before the first trunk group and ignore the other fields.
kfgr_result_t<vs_cookie_t> kfgr__vs_belkzallsearch_begin() {
  kfgr_result_t<vs_cookie_t> r;
  std::memset(g_seizure_cookie, 0, sizeof(g_seizure_cookie));
  put_u32(g_seizure_cookie, 0, 1);
  r.value.cookie.cookie_len = sizeof(g_seizure_cookie);
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_seizure_cookie);
  return r;
}

// The cookie carries the whole cursor {kind (1 not started), trunk-group number reached, index of
// the next code}; nothing in it is trusted beyond those values.
kfgr_result_t<vs_belkzallsearchinfolistinfo_t> kfgr__vs_belkzallsearch_next(vs_belkzallsearch_next_arg_t arg) {
  kfgr_result_t<vs_belkzallsearchinfolistinfo_t> r;
  const char* c = arg.cookie.cookie.cookie_val;
  if (!c || arg.cookie.cookie.cookie_len != sizeof(g_seizure_cookie)) {
    kfgr_status_set_error(r, kProgramError);
    return r;
  }
  uint8_t cursor[12];
  std::memcpy(cursor, c, sizeof(cursor));
  bool started = get_u32(cursor, 0) != 1;
  uint8_t reached = started ? cursor[4] : 0;
  uint32_t index = started ? std::min<uint32_t>(get_u32(cursor, 8), kCodesMax) : 0;
  // A request for 0 entries is served as 1, and one for 50 as 10.
  uint32_t want = std::min<uint32_t>(arg.n ? arg.n : 1, kSeizureSearchMax);
  std::vector<uint8_t> all;
  uint32_t count = 0;
  uint32_t res = all_trunks(all, &count);
  if (res != DBV_OK && res != DBV_NOT_FOUND) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  uint32_t n = 0;
  bool more = false;
  uint8_t next_reached = reached;
  uint32_t next_index = 0;
  for (uint32_t i = 0; i < count && !more; ++i) {
    const uint8_t* t = all.data() + i * kTrunkSize;
    // Resuming by number needs all_trunks to deliver the trunk groups in ascending number; a lower
    // number arriving later would be skipped.
    if (started && t_nr(t) <= reached) continue;
    if (!searchable(t_type(t))) continue;
    std::vector<CodeEntry> codes;
    if (codes_of(t_id(t), codes) != 0) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    // The stored index applies to the first trunk group after the one reached.
    uint32_t k = index;
    index = 0;
    for (; k < codes.size(); ++k) {
      // Tested before an entry is written, so more is set only when a further code really exists.
      // The position of that code becomes the next start index.
      if (n == want) {
        more = true;
        next_index = k;
        break;
      }
      vs_belkzallinfo_t& e = g_seizure_found[n++];
      e = vs_belkzallinfo_t{};
      e.bndlid = make_id(t_id(t));
      std::memcpy(e.belkz.tlnrnr, codes[k].code, strnlen(codes[k].code, 4));
      e.belegungsart = static_cast<vs_belegungsart_t>(codes[k].kind);
      e.xltgtyp = static_cast<vs_xltgtyp_t>(t_type(t));
    }
    // A trunk group counts as reached only when all its codes were delivered. If the first group
    // has 12 codes and 10 are wanted, the reached number stays unchanged and index 10 is stored;
    // the next call enters the same group and returns the last two.
    if (!more) next_reached = t_nr(t);
  }
  // An empty reply with a null cookie marks the end. A search that ends exactly on a full page
  // still returns a cookie, and the call after it gets this empty reply.
  if (n == 0) {
    r.value.cookie.cookie.cookie_len = 0;
    r.value.cookie.cookie.cookie_val = nullptr;
    r.value.belkzallinfolist.vs_belkzallinfolist_t_len = 0;
    r.value.belkzallinfolist.vs_belkzallinfolist_t_val = g_seizure_found;
    return r;
  }
  std::memset(g_seizure_cookie, 0, sizeof(g_seizure_cookie));
  put_u32(g_seizure_cookie, 0, 2);
  g_seizure_cookie[4] = next_reached;
  put_u32(g_seizure_cookie, 8, more ? next_index : 0);
  r.value.cookie.cookie.cookie_len = sizeof(g_seizure_cookie);
  r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_seizure_cookie);
  r.value.belkzallinfolist.vs_belkzallinfolist_t_len = n;
  r.value.belkzallinfolist.vs_belkzallinfolist_t_val = g_seizure_found;
  return r;
}

// Gives at most one candidate per trunk group: the first code of each group of the requested type
// that has an IP trunk on the module's frame and slot.
kfgr_result_t<vs_tlnrnrlist_t> kfgr__vs_belkzlist_get_cand(vs_belkzlist_get_cand_arg_t arg) {
  kfgr_result_t<vs_tlnrnrlist_t> r;
  uint32_t bgid = id_of(arg.bgid);
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  uint32_t res = dbv012__01_get_baugruppe_by_id(&bgid, module, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? 16 : kViewFailed);
    return r;
  }
  // Checked after the module lookup, so an unknown module is reported even when the type is wrong
  // too.
  if (arg.xltgtyp != VS_XLTGTYP_QSIGIP && arg.xltgtyp != VS_XLTGTYP_SIP) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint8_t frame = module[DBX__A01201_RAHMENNR_OFFSET], slot = module[DBX__A01201_EINBAUPLATZ_OFFSET];
  std::vector<uint8_t> all;
  uint32_t count = 0;
  res = all_trunks(all, &count);
  if (res != DBV_OK && res != DBV_NOT_FOUND) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  uint32_t n = 0;
  for (uint32_t i = 0; i < count && n < kCandMax; ++i) {
    const uint8_t* t = all.data() + i * kTrunkSize;
    if (t_type(t) != arg.xltgtyp) continue;
    uint32_t id = t_id(t);
    std::vector<uint8_t> list;
    uint32_t trunks = 0;
    if (member_list_b(dbv070__12_get_bndl_ass_iptr, &id, 3, 54, list, &trunks) != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    bool on_module = false;
    for (uint32_t k = 0; k < trunks && !on_module; ++k) {
      const uint8_t* rea = member_at(list, 3, k);
      // The first two bytes of each three-byte member are frame and slot; one match is enough and
      // ends the loop.
      on_module = rea[0] == frame && rea[1] == slot;
    }
    if (!on_module) continue;
    std::vector<CodeEntry> codes;
    if (codes_of(id, codes) != 0) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    // A trunk group without codes takes no place in the result, so the candidates stay contiguous.
    if (codes.empty()) continue;
    g_seizure_cand[n] = vs_tlnrnr_t{};
    std::memcpy(g_seizure_cand[n].tlnrnr, codes[0].code, strnlen(codes[0].code, 4));
    ++n;
  }
  r.value.vs_tlnrnrlist_t_len = n;
  r.value.vs_tlnrnrlist_t_val = g_seizure_cand;
  return r;
}
