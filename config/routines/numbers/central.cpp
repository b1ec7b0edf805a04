// Central and emergency numbers of the tenants, second numbers of subscribers and hunt groups,
// and the external numbers remote service may call from.
#include <array>
#include <cstring>
#include <vector>

#include "kfgr/transaction.h"
#include "kfgr/terminals.h"
#include "numbers.h"

using namespace kfgr::num;

namespace {

// Fixed number of entries in a central number vector. The getter stops after this many, and the
// setter reads exactly this many slots, empty ones included.
constexpr uint32_t kCentral = 8;
constexpr uint32_t kSeconds = 8;
constexpr uint32_t kService = 16;
// Backing store for the list that kfgr__vs_zwrnrinfolist_get hands out. Each call of that function
// refills it from the front, so an earlier list is good only until the next call.
vs_zwrnrinfo_t g_seconds[kSeconds];

// A negative field reports the code alone. Otherwise the entry's index goes along as one byte,
// which the vectors here, with at most 16 entries, stay well inside.
template <class T>
kfgr_result_t<T> fail(uint32_t code, int field = -1) {
  kfgr_result_t<T> r;
  if (field >= 0) kfgr_status_set_error_at(r, code, static_cast<uint8_t>(field));
  else kfgr_status_set_error(r, code);
  return r;
}

using Record = std::array<uint8_t, DBX__R09201_RNR_SIZE>;

// The tenant's numbers (whole records) from its own number list.
uint32_t tenant_numbers(uint8_t tenant, std::vector<Record>& out) {
  out.clear();
  // The first call offers no room for records and is made only for its header: the counts at
  // offsets 4 and 8 add up to the room the second call needs.
  MemberList head(0, DBX__R09201_RNR_SIZE);
  if (dbv072__07_get_firma_ass_rnr(&tenant, head.data(), kfgr::client()) != DBV_OK) return 11;
  uint32_t total = get_u32(head.data(), 4) + get_u32(head.data(), 8);
  if (!total) return 0;
  MemberList list(total, DBX__R09201_RNR_SIZE);
  if (dbv072__07_get_firma_ass_rnr(&tenant, list.data(), kfgr::client()) != DBV_OK) return 11;
  // The records are copied out because the list's buffer ends with this function. The loop goes by
  // what the second call delivered, not by the total computed before it.
  for (uint32_t i = 0; i < list.count(); ++i) {
    Record r;
    std::memcpy(r.data(), list.at(i), r.size());
    out.push_back(r);
  }
  return 0;
}

// Kinds 7 and 11 to 13 mirror what kfgr__vs_zrnrinfovec_set writes for tenants 1 and 2 to 4, and
// kind 6 is its emergency kind. Change both places together.
bool central_kind(uint8_t kind, uint32_t typ) {
  return typ == 1 ? (kind == 7 || (kind >= 11 && kind <= 13)) : kind == 6;
}

// The tenant by id with its number 1-4: 0 or a status.
uint32_t tenant_of(const vs_id_t& faid, uint8_t* nr, uint32_t* id) {
  uint32_t tid = get_u32(faid.id, 0);
  uint8_t firma[DBX__R07201_FIRMA_SIZE];
  if (dbv072__01_get_firma_by_id(&tid, firma, kfgr::client()) != DBV_OK) return 11;
  *nr = firma[DBX__A07201_FIRMEN_NR_OFFSET];
  *id = tid;
  return kfgr_fanr_valid(*nr) ? 0 : 12;
}

// A number's owner: kind 1-3 and its reference (terminal port key, key position, group id).
struct Owner {
  uint8_t kind = 0;
  // Five bytes because a key position needs them. The other two kinds fill four and leave the last
  // byte zero.
  uint8_t ref[5] = {};
  uint8_t group = 1;  // the main number's digit-evaluation group
};

// The owner and all numbers of the owner of a main number record: 0 or 11.
uint32_t owner_numbers(const uint8_t* rnr, Owner& o, std::vector<Record>& numbers) {
  numbers.clear();
  o.kind = rnr[DBX__A09201_RNR_BEW_ERG_OFFSET];
  o.group = rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
  const auto key = rnr_key_of(rnr);
  uint8_t owner[4 + DBX__R06001_SAS_GRP_SIZE] = {};
  // Copies a record out of the list, which lives only inside its case block.
  auto add = [&](const uint8_t* n) {
    Record r;
    std::memcpy(r.data(), n, r.size());
    numbers.push_back(r);
  };
  switch (o.kind) {
    case 1: {
      if (dbv092__04_get_rnr_ass_eg(key.bytes, owner, kfgr::client()) != DBV_OK || !get_u32(owner, 0)) return 11;
      std::memcpy(o.ref, owner + 4, 4);
      MemberList list(64, DBX__R09201_RNR_SIZE);
      if (eg_numbers(o.ref, list) != DBV_OK) return 11;
      for (uint32_t i = 0; i < list.count(); ++i) add(list.at(i));
      return 0;
    }
    case 2: {
      // The answer starts with a four byte word that is zero when nothing is linked; the reference
      // follows at offset 4.
      if (dbv092__05_get_rnr_ass_taste(key.bytes, owner, kfgr::client()) != DBV_OK || !get_u32(owner, 0)) return 11;
      std::memcpy(o.ref, owner + 4, 5);
      KeyNumbers list;
      if (list.read(o.ref) != DBV_OK) return 11;
      for (uint32_t i = 0; i < list.count(); ++i) add(list.at(i));
      return 0;
    }
    case 3: {
      if (dbv092__15_get_rnr_ass_sas(key.bytes, owner, kfgr::client()) != DBV_OK || !get_u32(owner, 0)) return 11;
      std::memcpy(o.ref, owner + 4, 4);
      MemberList list(64, DBX__R09201_RNR_SIZE);
      if (sas_numbers(get_u32(o.ref, 0), list) != DBV_OK) return 11;
      for (uint32_t i = 0; i < list.count(); ++i) add(list.at(i));
      return 0;
    }
    default: return 11;
  }
}

// Type 1 is a main number. The setter below writes 3 for a special ring and 2 for every other
// second number.
bool is_second(const uint8_t* rnr) {
  uint8_t t = rnr[DBX__A09201_RNR_TYP_OFFSET];
  return t == 2 || t == 3;
}

// Twins in groups 6 and 7 are left out, so a second number stored in groups 1, 6 and 7 counts
// once. Callers refuse another one when the result is above 7, which makes eight the limit per
// owner.
uint32_t seconds_of_internal_groups(const std::vector<Record>& numbers) {
  uint32_t n = 0;
  for (const Record& r : numbers) {
    uint8_t g = r[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
    if (is_second(r.data()) && g >= 1 && g <= 4) ++n;
  }
  return n;
}

// The default branch stands for kind 3: an Owner filled by a successful owner_numbers holds 1, 2
// or 3. The number's record has to be created before it is linked.
uint32_t link(const Owner& o, const kfgr::rec::RnrKey& key) {
  switch (o.kind) {
    case 1: return dbv092__01_conn_rnr_to_endg(key.bytes, o.ref, kfgr::client());
    case 2: return dbv092__01_conn_rnr_to_taste(key.bytes, o.ref, kfgr::client());
    default: return dbv092__02_conn_rnr_to_sas(key.bytes, o.ref, kfgr::client());
  }
}

// Needs no owner reference, since the number's key alone identifies the link.
// kfgr__vs_zwrnrinfo_unset calls it before it deletes the record.
uint32_t unlink(uint8_t kind, const kfgr::rec::RnrKey& key) {
  switch (kind) {
    case 1: return dbv092__01_disc_rnr_from_endg(key.bytes, kfgr::client());
    case 2: return dbv092__01_disc_rnr_from_taste(key.bytes, kfgr::client());
    default: return dbv092__02_disc_rnr_from_sas(key.bytes, kfgr::client());
  }
}

// The main number behind `ernr` with its owner's numbers; `answer` receives the plan's answer
// and `rnr` the record when it exists. 0 or the status of a main number that is none.
uint32_t main_number(const vs_tlnrnr_t& ernr, uint32_t* answer, kfgr_rnp_check_t& check) {
  char number[5] = {};
  std::memcpy(number, ernr.tlnrnr, len4(ernr.tlnrnr));
  *answer = kfgr_rnp_check(check, number, 1, 0);
  if (*answer != 2) return 0;
  uint8_t kind = check.record[DBX__A09201_RNR_BEW_ERG_OFFSET];
  if (kind < 1 || kind > 3) return 17;
  if (check.record[DBX__A09201_RNR_TYP_OFFSET] != 1) return 25;
  return 0;
}

// The owner of a second number record compared with the main number's owner.
bool same_owner(const uint8_t* rnr, const Owner& o, bool* failed) {
  const auto key = rnr_key_of(rnr);
  uint8_t owner[4 + DBX__R06001_SAS_GRP_SIZE] = {};
  uint32_t res;
  // Number of reference bytes to compare: four for terminals and groups, five for keys.
  size_t width = 4;
  switch (rnr[DBX__A09201_RNR_BEW_ERG_OFFSET]) {
    case 1: res = dbv092__04_get_rnr_ass_eg(key.bytes, owner, kfgr::client()); break;
    case 2: res = dbv092__05_get_rnr_ass_taste(key.bytes, owner, kfgr::client()); width = 5; break;
    case 3: res = dbv092__15_get_rnr_ass_sas(key.bytes, owner, kfgr::client()); break;
    default: return false;
  }
  if (res != DBV_OK) {
    *failed = true;
    return false;
  }
  // The kind is compared as well as the reference, because a terminal's port key and a group id
  // could hold the same four bytes.
  return get_u32(owner, 0) && rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] == o.kind && std::memcmp(owner + 4, o.ref, width) == 0;
}

}  // namespace

// The tenant is checked for both types, even though the emergency list is then read from tenant 1
// whichever tenant asked.
kfgr_result_t<vs_zrnrinfovec_t> kfgr__vs_zrnrinfovec_get(vs_zrnrinfovec_get_arg_t arg) {
  uint8_t nr = 0;
  uint32_t tid = 0;
  if (uint32_t code = tenant_of(arg.faid, &nr, &tid)) return fail<vs_zrnrinfovec_t>(code);
  if (arg.typ != VS_ZRNRTYP_INTERN && arg.typ != VS_ZRNRTYP_NOTRNR) return fail<vs_zrnrinfovec_t>(20);
  std::vector<Record> numbers;
  // Emergency numbers live with tenant 1.
  if (tenant_numbers(arg.typ == VS_ZRNRTYP_INTERN ? nr : 1, numbers)) return fail<vs_zrnrinfovec_t>(11);
  kfgr_result_t<vs_zrnrinfovec_t> r;
  uint32_t n = 0;
  for (const Record& rec : numbers) {
    if (n == kCentral) break;
    // Only group 1 is listed; a number's twins in other groups would otherwise show up as repeated
    // entries.
    if (rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] != 1 || !central_kind(rec[DBX__A09201_RNR_BEW_ERG_OFFSET], arg.typ))
      continue;
    vs_zrnrinfo_t& e = r.value.info[n++];
    copy_digits(e.rnr.tlnrnr, 4, rec.data() + DBX__A09201_RNR_OFFSET, 4);
    char name[17];
    if (name_of(rnr_key_of(rec.data()).bytes, name)) std::memcpy(e.name, name, 17);
  }
  return r;
}

// Makes the stored set equal to the given one in four steps: check all entries, rename those
// already stored, delete those no longer given, create the new ones. The check comes before the
// transaction, so a refused entry costs no write. A vector with only empty entries removes every
// stored number of this kind.
kfgr_result_t<vs_bool_t> kfgr__vs_zrnrinfovec_set(vs_zrnrinfovec_set_arg_t arg) {
  uint8_t nr = 0;
  uint32_t tid = 0;
  if (uint32_t code = tenant_of(arg.faid, &nr, &tid)) return fail<vs_bool_t>(code);
  uint8_t kind = 0;
  if (arg.typ == VS_ZRNRTYP_INTERN) {
    // Each tenant has its own kind: tenant 1 gets 7, and tenants 2, 3 and 4 get 11, 12 and 13.
    kind = nr == 1 ? 7 : static_cast<uint8_t>(9 + nr);
  } else if (arg.typ == VS_ZRNRTYP_NOTRNR) {
    kind = 6;
    // Emergency numbers are stored under tenant 1, so both the number and the id are switched
    // over. The id is needed later to link new records to the tenant.
    nr = 1;
    uint8_t firma[DBX__R07201_FIRMA_SIZE];
    if (dbv072__01_get_firma(&nr, firma, kfgr::client()) != DBV_OK) return fail<vs_bool_t>(11);
    tid = get_u32(firma, DBX__A07201_ID_OFFSET);
  } else {
    return fail<vs_bool_t>(12);
  }
  // Every given number must be free or one of these central numbers: a number that is not is
  // refused with its reason (and the index of its entry), never swapped for the stored one.
  const vs_zrnrinfo_t* given = arg.infovec.info;
  for (uint32_t i = 0; i < kCentral; ++i) {
    if (!len4(given[i].rnr.tlnrnr)) continue;
    char number[5] = {};
    std::memcpy(number, given[i].rnr.tlnrnr, len4(given[i].rnr.tlnrnr));
    kfgr_rnp_check_t check;
    uint32_t a = kfgr_rnp_check(check, number, 1, 0);
    // Answer 1 is a free number and 2 an existing one, which passes only if it already has the
    // kind being set. Another tenant's central number has a different kind and is refused.
    if (a == 1 || (a == 2 && check.record[DBX__A09201_RNR_BEW_ERG_OFFSET] == kind)) continue;
    return fail<vs_bool_t>(check_code(a), static_cast<int>(i));
  }
  std::vector<Record> numbers;
  if (tenant_numbers(nr, numbers)) return fail<vs_bool_t>(11);
  std::vector<Record> stored;
  for (const Record& rec : numbers)
    if (rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] == 1 && rec[DBX__A09201_RNR_BEW_ERG_OFFSET] == kind)
      stored.push_back(rec);
  // Marks the stored numbers claimed by a given entry; whatever is still unmarked after the
  // matching is deleted.
  std::vector<bool> used(stored.size(), false);
  kfgr_transaction tx;
  if (!tx.active()) return fail<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  std::vector<uint32_t> added;
  for (uint32_t i = 0; i < kCentral; ++i) {
    if (!len4(given[i].rnr.tlnrnr)) continue;
    bool matched = false;
    for (size_t s = 0; s < stored.size() && !matched; ++s) {
      // Comparing four characters covers a full four digit number without terminator, while a
      // shorter one stops at its zero byte, so 12 does not match 123. If the same digits are given
      // twice, the second entry finds the stored number used and falls through to the new ones.
      if (used[s] || std::strncmp(reinterpret_cast<const char*>(stored[s].data() + DBX__A09201_RNR_OFFSET),
                                  given[i].rnr.tlnrnr, 4) != 0)
        continue;
      used[s] = matched = true;
      char number[5] = {}, name[17] = {};
      std::memcpy(number, given[i].rnr.tlnrnr, len4(given[i].rnr.tlnrnr));
      std::memcpy(name, given[i].name, strnlen(given[i].name, 16));
      // A match updates only the name; the number record keeps its id and links.
      if (!kfgr_tbe_rnr_update(number, name)) return fail<vs_bool_t>(11, static_cast<int>(i));
    }
    // The index is kept rather than the entry, so a later failure can still point at the caller's
    // slot.
    if (!matched) added.push_back(i);
  }
  // Numbers no longer given go, with their twins of the trunk and fixed-connection groups.
  for (size_t s = 0; s < stored.size(); ++s) {
    if (used[s]) continue;
    const char* digits = reinterpret_cast<const char*>(stored[s].data() + DBX__A09201_RNR_OFFSET);
    for (uint8_t g : {1, 6, 7}) {
      uint8_t rec[DBX__R09201_RNR_SIZE];
      uint32_t res = dbv092__01_get_rnr(rnr_key(g, digits).bytes, rec, kfgr::client());
      // A twin may be missing, but the group 1 record was read from the tenant's list just before,
      // so its absence is an error.
      if (res == DBV_NOT_FOUND && g != 1) continue;
      if (res != DBV_OK) return fail<vs_bool_t>(11);
      // The same digits in group 6 or 7 can belong to something else; only a record of this kind
      // is a twin and may be deleted.
      if (rec[DBX__A09201_RNR_BEW_ERG_OFFSET] != kind) continue;
      // Every group's record has an id of its own, so the link to the tenant is undone with the id
      // just read, not with that of the group 1 record.
      uint32_t id = get_u32(rec, DBX__A09201_ID_OFFSET);
      dbv092__06_disc_rnr_fr_firma(&id, kfgr::client());
      vs_tbeinfo_t e{};
      e.tbemask = g == 1 ? 14 : 4110;
      e.tbetype = VS_TBETYPE_INTERN;
      e.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(g);
      std::memcpy(e.tbedialnr.tbedialnr, digits, strnlen(digits, 4));
      // The entry for the number is cleared before the number itself is deleted, and a failure of
      // either ends the call.
      if (!kfgr__vs_tbeinfo_clear(e).ok || kfgr_rnr_delete(g, digits) != 0) return fail<vs_bool_t>(11);
    }
  }
  for (uint32_t i : added) {
    char number[5] = {}, name[17] = {};
    std::memcpy(number, given[i].rnr.tlnrnr, len4(given[i].rnr.tlnrnr));
    std::memcpy(name, given[i].name, strnlen(given[i].name, 16));
    kfgr_rnp_check_t check;
    // Checked again inside the transaction, after the deletions and any earlier creations. This is
    // where an entry given twice has to prove that it is still free.
    if (kfgr_rnp_check(check, number, 1, kind) != 1) return fail<vs_bool_t>(12, static_cast<int>(i));
    uint32_t id = kfgr_freie_nummer_take(4);
    if (!id) return fail<vs_bool_t>(11);
    // Starts zeroed, so every field not set below is stored as zero.
    uint8_t rec[DBX__R09201_RNR_SIZE] = {};
    put_u32(rec, DBX__A09201_ID_OFFSET, id);
    digits9(reinterpret_cast<char*>(rec + DBX__A09201_RNR_OFFSET), number, 4);
    rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = 1;
    rec[DBX__A09201_GESPRAECHS_ART_OFFSET] = 16;
    rec[DBX__A09201_SPERRE_OFFSET] = 15;
    rec[DBX__A09201_RNR_BEW_ERG_OFFSET] = kind;
    rec[DBX__A09201_RNR_TYP_OFFSET] = 1;
    rec[DBX__A09201_RNR_KURZW_GRP_OFFSET] = 255;
    // The record must exist before it can be linked to the tenant; the second call runs only if
    // the first succeeded.
    if (dbv092__01_crt_rnr(rec, kfgr::client()) != DBV_OK ||
        dbv092__06_conn_rnr_to_firma(&id, &tid, kfgr::client()) != DBV_OK)
      return fail<vs_bool_t>(11);
    if (name[0] && !kfgr_tbe_rnr_update(number, name)) return fail<vs_bool_t>(11, static_cast<int>(i));
  }
  if (uint32_t res = tx.commit()) return fail<vs_bool_t>(kfgr_dbv_error_map(res));
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}

// Suggests a free second number and stores nothing. The main number may itself still be free
// (answer 1); there is then no owner, and the limit check is skipped.
kfgr_result_t<vs_zwrnrinfo_t> kfgr__vs_zwrnrinfo_default(vs_tlnrnr_t main) {
  kfgr_rnp_check_t check;
  uint32_t answer = 0;
  if (uint32_t code = main_number(main, &answer, check)) return fail<vs_zwrnrinfo_t>(code);
  switch (answer) {
    case 0: return fail<vs_zwrnrinfo_t>(12);
    case 3: case 4: return fail<vs_zwrnrinfo_t>(20);
    case 5: return fail<vs_zwrnrinfo_t>(11);
    default: break;
  }
  if (answer == 2) {
    Owner o;
    std::vector<Record> numbers;
    if (owner_numbers(check.record, o, numbers)) return fail<vs_zwrnrinfo_t>(11);
    // Eight second numbers already exist, so no suggestion is made. The setter applies the same
    // limit but reports it as 14.
    if (seconds_of_internal_groups(numbers) > 7) return fail<vs_zwrnrinfo_t>(15);
  }
  // Stays empty when there is no default image, and the search then gets an empty start number.
  // The fifth byte keeps the four copied ones terminated.
  char start[5] = {};
  if (const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2))
    std::memcpy(start, image->bytes + kfgr_image::kStartNumber, 4);
  auto found = kfgr_rnr_find_free_all(start);
  // Only a failure with code 11 keeps its code; every other failed search is reported as 14.
  if (!found.ok) return fail<vs_zwrnrinfo_t>(found.errorinfo.code == 11 ? 11 : 14);
  kfgr_result_t<vs_zwrnrinfo_t> r;
  r.value.ernr = main;
  std::memcpy(r.value.zwrnr.tlnrnr, found.value.text, strnlen(found.value.text, 4));
  return r;
}

// A free number is created in up to three groups, while an existing second number of the same
// owner only has its type changed. Unlike the default above, the main number must already exist.
kfgr_result_t<vs_zwrnrinfo_t> kfgr__vs_zwrnrinfo_set(vs_zwrnrinfo_t info) {
  kfgr_rnp_check_t main_check;
  uint32_t answer = 0;
  if (uint32_t code = main_number(info.ernr, &answer, main_check)) return fail<vs_zwrnrinfo_t>(code);
  if (answer != 2) return fail<vs_zwrnrinfo_t>(answer == 0 ? 12 : answer == 5 ? 11 : 20);
  Owner o;
  std::vector<Record> numbers;
  if (owner_numbers(main_check.record, o, numbers)) return fail<vs_zwrnrinfo_t>(11);
  char second[5] = {};
  std::memcpy(second, info.zwrnr.tlnrnr, len4(info.zwrnr.tlnrnr));
  const uint8_t typ = info.rufart == VS_RNPLANRUFART_SONDERRUF ? 3 : 2;
  kfgr_rnp_check_t check;
  uint32_t a = kfgr_rnp_check(check, second, 1, 0);
  kfgr_transaction tx;
  if (!tx.active()) return fail<vs_zwrnrinfo_t>(kfgr_dbv_error_map(tx.begin_result()));
  if (a == 1) {
    if (seconds_of_internal_groups(numbers) > 7) return fail<vs_zwrnrinfo_t>(14);
    // The main number's own group comes first because that record is mandatory. The twins in 6 and
    // 7 follow and may be left out.
    const uint8_t groups[3] = {o.group, 6, 7};
    for (int i = 0; i < 3; ++i) {
      uint8_t rec[DBX__R09201_RNR_SIZE];
      // The new record inherits the owner kind and all other settings of the main number; only the
      // fields set below differ.
      std::memcpy(rec, main_check.record, sizeof(rec));
      // An id that cannot be taken (its write failed) fails the call, twins too.
      uint32_t id = kfgr_freie_nummer_take(4);
      if (!id) return fail<vs_zwrnrinfo_t>(11);
      put_u32(rec, DBX__A09201_ID_OFFSET, id);
      digits9(reinterpret_cast<char*>(rec + DBX__A09201_RNR_OFFSET), second, 4);
      rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = groups[i];
      rec[DBX__A09201_RNR_UR_GRP_OFFSET] = 0;
      rec[DBX__A09201_RNR_TYP_OFFSET] = typ;
      const auto key = rnr_key(groups[i], second, 4);
      // The trunk and fixed-connection twins are made where the number is free there.
      kfgr_transaction twin;
      // An inner transaction for each group lets one failed record be undone together with its
      // link, while the groups already done stay in place.
      if (!twin.active()) return fail<vs_zwrnrinfo_t>(kfgr_dbv_error_map(twin.begin_result()));
      const uint32_t made = dbv092__01_crt_rnr(rec, kfgr::client());
      if (made != DBV_OK || link(o, key) != DBV_OK) {
        twin.abort();
        // The id was taken for this record alone, so it goes back once the record is undone.
        id_put(id);
        // A twin whose number is taken there is left out; any other failed write fails the call.
        if (i == 0 || made != DBV_DUPLICATE_KEY) return fail<vs_zwrnrinfo_t>(11);
        continue;
      }
      if (twin.commit()) return fail<vs_zwrnrinfo_t>(11);
      // Only numbers in group 1 are entered in this table. The slot is four bytes without
      // terminator, zero padded when the number is shorter.
      if (groups[i] == 1) {
        char slot[4] = {};
        std::memcpy(slot, second, 4);
        kfgr_rnrtab_add(slot, 1);
      }
    }
  } else if (a == 2) {
    // Starts from the group in which the plan found the number, not from the main number's group.
    const uint8_t groups[3] = {check.record[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET], 6, 7};
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
      uint8_t rec[DBX__R09201_RNR_SIZE];
      const auto key = rnr_key(groups[i], second, 4);
      uint32_t res = dbv092__01_get_rnr(key.bytes, rec, kfgr::client());
      if (res != DBV_OK) {
        if (i == 0) return fail<vs_zwrnrinfo_t>(11);
        continue;
      }
      // Records of another type are passed over. If group 7 is reached with nothing changed so
      // far, the digits belong to something that is no second number, and the call ends with 18.
      if (!is_second(rec)) {
        if (groups[i] == 7 && !changed) return fail<vs_zwrnrinfo_t>(18);
        continue;
      }
      bool failed = false;
      // A second number of a different owner is never taken over: 18 for a mismatch, 11 when its
      // owner could not be read.
      if (!same_owner(rec, o, &failed)) return fail<vs_zwrnrinfo_t>(failed ? 11 : 18);
      rec[DBX__A09201_RNR_TYP_OFFSET] = typ;
      if (dbv092__01_set_rnr(key.bytes, rec, kfgr::client()) != DBV_OK) return fail<vs_zwrnrinfo_t>(11);
      changed = true;
    }
    // Another owner's number that is no second number anywhere is taken.
    if (!changed) return fail<vs_zwrnrinfo_t>(18);
  } else {
    return fail<vs_zwrnrinfo_t>(a == 3 ? 108 : a == 4 ? 107 : a == 5 ? 11 : 12);
  }
  if (uint32_t res = tx.commit()) return fail<vs_zwrnrinfo_t>(kfgr_dbv_error_map(res));
  kfgr_result_t<vs_zwrnrinfo_t> r;
  r.value = info;
  return r;
}

// Removes the second number in every group where this owner has it, twins included. The list of
// numbers was copied beforehand, so deleting records does not disturb the loop.
kfgr_result_t<vs_bool_t> kfgr__vs_zwrnrinfo_unset(vs_zwrnrinfo_t info) {
  kfgr_rnp_check_t main_check;
  uint32_t answer = 0;
  if (uint32_t code = main_number(info.ernr, &answer, main_check)) return fail<vs_bool_t>(code);
  if (answer != 2) return fail<vs_bool_t>(answer == 0 ? 12 : answer == 5 ? 11 : 20);
  Owner o;
  std::vector<Record> numbers;
  if (owner_numbers(main_check.record, o, numbers)) return fail<vs_bool_t>(11);
  kfgr_transaction tx;
  if (!tx.active()) return fail<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  uint32_t removed = 0;
  for (const Record& rec : numbers) {
    uint8_t g = rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
    const char* digits = reinterpret_cast<const char*>(rec.data() + DBX__A09201_RNR_OFFSET);
    // The lengths must agree before the digits are compared; otherwise 12 would also remove 123.
    // Group 5 is passed over, which leaves 1 to 4, 6 and 7.
    if (!is_second(rec.data()) || g < 1 || g > 7 || g == 5 || strnlen(digits, 9) != len4(info.zwrnr.tlnrnr) ||
        std::strncmp(digits, info.zwrnr.tlnrnr, len4(info.zwrnr.tlnrnr)) != 0)
      continue;
    if (unlink(rec[DBX__A09201_RNR_BEW_ERG_OFFSET], rnr_key_of(rec.data())) != DBV_OK ||
        kfgr_rnr_delete(g, digits) != 0)
      return fail<vs_bool_t>(11);
    // Counts records, not numbers: a second number with both twins counts three. Zero means that
    // the owner has no such second number.
    ++removed;
  }
  if (!removed) return fail<vs_bool_t>(21);
  if (uint32_t res = tx.commit()) return fail<vs_bool_t>(kfgr_dbv_error_map(res));
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_zwrnrinfolist_t> kfgr__vs_zwrnrinfolist_get(vs_zwrnrinfolist_get_arg_t arg) {
  kfgr_rnp_check_t check;
  char number[5] = {};
  std::memcpy(number, arg.ernr.tlnrnr, len4(arg.ernr.tlnrnr));
  switch (kfgr_rnp_check(check, number, 1, 0)) {
    case 1: return fail<vs_zwrnrinfolist_t>(20);
    case 3: return fail<vs_zwrnrinfolist_t>(108);
    case 4: return fail<vs_zwrnrinfolist_t>(107);
    case 2: break;
    case 5: return fail<vs_zwrnrinfolist_t>(11);
    default: return fail<vs_zwrnrinfolist_t>(12);
  }
  // The type is checked before the owner kind, the reverse of main_number. A number failing both
  // gives 25 here and 17 there.
  if (check.record[DBX__A09201_RNR_TYP_OFFSET] != 1) return fail<vs_zwrnrinfolist_t>(25);
  uint8_t kind = check.record[DBX__A09201_RNR_BEW_ERG_OFFSET];
  if (kind < 1 || kind > 3) return fail<vs_zwrnrinfolist_t>(17);
  Owner o;
  std::vector<Record> numbers;
  if (owner_numbers(check.record, o, numbers)) return fail<vs_zwrnrinfolist_t>(11);
  // The caller's count is capped at the size of the shared buffer; a count of 0 yields an empty
  // list.
  const uint32_t want = arg.num < kSeconds ? arg.num : kSeconds;
  uint32_t n = 0;
  for (const Record& rec : numbers) {
    if (n == want) break;
    uint8_t g = rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
    if (!is_second(rec.data()) || g < 1 || g > 4) continue;
    vs_zwrnrinfo_t& e = g_seconds[n++];
    // Clears what an earlier call left in this slot.
    e = vs_zwrnrinfo_t{};
    e.ernr = arg.ernr;
    copy_digits(e.zwrnr.tlnrnr, 4, rec.data() + DBX__A09201_RNR_OFFSET, 4);
    e.rufart = rec[DBX__A09201_RNR_TYP_OFFSET] == 3 ? VS_RNPLANRUFART_SONDERRUF : VS_RNPLANRUFART_NONE;
  }
  kfgr_result_t<vs_zwrnrinfolist_t> r;
  r.value.vs_zwrnrinfolist_t_len = n;
  r.value.vs_zwrnrinfolist_t_val = n ? g_seconds : nullptr;
  return r;
}

kfgr_result_t<vs_servicernrinfovec_t> kfgr__vs_servicernrinfovec_get() {
  kfgr_result_t<vs_servicernrinfovec_t> r;
  // A 12 byte header followed by room for all records. The block's own size goes into its first
  // two bytes before the call, and the record count is read back at offset 4.
  uint8_t block[12 + kService * DBX__R09501_FW_RNR_SIZE] = {};
  put_u16(block, 0, sizeof(block));
  uint32_t key = 0;
  // A failed read returns the result as it was initialised, without setting a status.
  if (dbv095__01_dld_fw_rnr(&key, block, kService, 0, kfgr::client()) != DBV_OK) return r;
  uint32_t n = get_u32(block, 4);
  // The count comes from the answer, so it is also bounded by the room in the block and in the
  // result.
  for (uint32_t i = 0; i < n && i < kService; ++i) {
    const uint8_t* rec = block + 12 + i * DBX__R09501_FW_RNR_SIZE;
    vs_servicernrinfo_t& e = r.value.srnr[i];
    // The id travels with the entry because the setter uses it to find the stored record again.
    std::memcpy(e.id.id, rec + DBX__A09501_ID_OFFSET, 4);
    e.enabled = rec[DBX__A09501_EXT_RNR_PERMITTED_OFFSET] ? vs_bool_true : vs_bool_false;
    copy_digits(e.rnr.zielrnr, 25, rec + DBX__A09501_EXTERN_RNR_OFFSET, 25);
  }
  return r;
}

// Each entry is handled by its id and number: neither means skip, an id alone deletes, a number
// alone creates, and both update or replace. Stored numbers whose id is not in the vector stay as
// they are.
kfgr_result_t<vs_bool_t> kfgr__vs_servicernrinfovec_set(vs_servicernrinfovec_t vec) {
  kfgr_transaction tx;
  if (!tx.active()) return fail<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  for (uint32_t i = 0; i < kService; ++i) {
    const vs_servicernrinfo_t& e = vec.srnr[i];
    char number[26] = {};
    std::memcpy(number, e.rnr.zielrnr, strnlen(e.rnr.zielrnr, 25));
    uint32_t id = get_u32(e.id.id, 0);
    const int field = static_cast<int>(i);
    // A number with characters the system does not dial is refused, not silently dropped.
    if (number[0] && kfgr_digits_valid(7, number) != 1) return fail<vs_bool_t>(12, field);
    uint8_t rec[DBX__R09501_FW_RNR_SIZE] = {};
    if (id) {
      if (dbv095__01_get_fw_rnr(&id, rec, kfgr::client()) != DBV_OK) return fail<vs_bool_t>(66, field);
      // An emptied number is the request to delete; its id is given back only after the record is
      // gone.
      if (!number[0]) {
        if (dbv095__01_del_fw_rnr(&id, kfgr::client()) != DBV_OK) return fail<vs_bool_t>(11, field);
        id_put(id);
        continue;
      }
      uint8_t permitted = e.enabled ? 1 : 0;
      // With unchanged digits only the permission can differ, and it is written only if it does.
      // The comparison ends at the terminator of `number`, at index 25 at the latest.
      if (std::strncmp(reinterpret_cast<const char*>(rec + DBX__A09501_EXTERN_RNR_OFFSET), number, 28) == 0) {
        if (rec[DBX__A09501_EXT_RNR_PERMITTED_OFFSET] != permitted &&
            dbv095__01_set_fw_rnr_data(&id, &permitted, kfgr::client()) != DBV_OK)
          return fail<vs_bool_t>(11, field);
        continue;
      }
      // Changed digits replace the record: the old one is deleted and a new one created below
      // under the same id, so the id the caller holds stays valid.
      if (dbv095__01_del_fw_rnr(&id, kfgr::client()) != DBV_OK) return fail<vs_bool_t>(11, field);
    } else {
      if (!number[0]) continue;
      id = kfgr_freie_nummer_take(4);
      if (!id) return fail<vs_bool_t>(25, field);
    }
    // On the replace path the buffer still holds the old record, whose longer number would
    // otherwise leave digits behind the new one.
    std::memset(rec, 0, sizeof(rec));
    put_u32(rec, DBX__A09501_ID_OFFSET, id);
    std::memcpy(rec + DBX__A09501_EXTERN_RNR_OFFSET, number, strnlen(number, 25));
    rec[DBX__A09501_EXT_RNR_PERMITTED_OFFSET] = e.enabled ? 1 : 0;
    if (dbv095__01_crt_fw_rnr(rec, kfgr::client()) != DBV_OK) return fail<vs_bool_t>(11, field);
  }
  if (uint32_t res = tx.commit()) return fail<vs_bool_t>(kfgr_dbv_error_map(res));
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}
