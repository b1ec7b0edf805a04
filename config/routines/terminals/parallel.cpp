// Parallel connections: whether a terminal may join another, joining a terminal into the
// connection of the terminal that owns a call key, the members of a connection by number, and
// the small per-subscriber values of the subscriber dialog.
#include <algorithm>
#include <vector>

#include "eg_internal.h"

namespace {

using platform::get_u16;
using platform::get_u32;
using platform::put_u32;
using namespace kfgr::eg;

bool parallel_in(uint32_t v, std::initializer_list<uint32_t> s) { return std::find(s.begin(), s.end(), v) != s.end(); }
// The id's size tells which pool it goes back to: 0xFFFF is still a short id, 0x10000 is a long
// one.
void parallel_give_back(uint32_t id) { kfgr_freie_nummer_put(id < 0x10000 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, id); }

// True only when the view answers OK: a missing key and a failed read both come back as false.
bool has_key(const uint8_t key[4], uint8_t nr) {
  uint8_t pos[5] = {key[0], key[1], key[2], key[3], nr};
  uint8_t t[DBX__R04101_TASTE_SIZE];
  return dbv041__01_get_taste(pos, t, kfgr::client()) == DBV_OK;
}

// 1 when the number's voice box counts the number as its own, 0 when not, -1 on a view failure.
int parallel_voice_box_number(const char number[5]) {
  char k9[9];
  number9(k9, number, 4);
  const kfgr::rec::RnrKey key(1, k9);
  uint8_t box[4 + 116] = {};
  uint32_t r = dbv092__20_get_rnr_ass_ivmbox(key.bytes, box, kfgr::client());
  if (r == DBV_NOT_FOUND) return 0;
  if (r != DBV_OK) return -1;
  // A leading word of 0 means that no box is assigned, although the view itself succeeded.
  if (!get_u32(box, 0)) return 0;
  uint8_t rnr[DBX__R09201_RNR_SIZE];
  if (dbv092__01_get_rnr(key.bytes, rnr, kfgr::client()) != DBV_OK) return -1;
  // The box record starts behind the leading word; its word at offset 12 is compared with the id
  // of the number's own record.
  return get_u32(box, 4 + 12) == get_u32(rnr, DBX__A09201_ID_OFFSET) ? 1 : 0;
}

// The records of a ring, starting at a member: at most six.
uint32_t ring_read(const uint8_t* first, uint8_t (*records)[kEg]) {
  // Follows the links from `first` until they come back to it. With A -> B -> M -> A, a start at A
  // gives A, B, M; a terminal outside any connection has link 0 and gives just itself. A record
  // that cannot be read ends the list early without an error, so the count may be smaller than the
  // ring.
  uint32_t n = 0;
  std::memcpy(records[n++], first, kEg);
  uint32_t start = get_u32(first, DBX__A04001_ID_OFFSET);
  uint32_t next = get_u32(first, DBX__A04001_PARALLEL_EG_ID_OFFSET);
  // The limit of six protects the caller's array and also ends a chain that never returns to its
  // start.
  while (next != 0 && next != start && n < 6) {
    if (read_by_id(next, records[n]) != DBV_OK) break;
    next = get_u32(records[n++], DBX__A04001_PARALLEL_EG_ID_OFFSET);
  }
  return n;
}

// Writes the link attribute alone, leaving the other stored fields as they are; 0 as `next` takes
// the record out of a ring. The caller's copy of the record keeps its old link.
uint32_t parallel_set_link(const uint8_t* record, uint32_t next) {
  return dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, record + kKeyAt, DBX__A04001_PARALLEL_EG_ID, &next,
                                    kfgr::client()) == DBV_OK ? 0 : 11;
}

// A virtual port for a main record on the target's module: ports 148-165, an existing one of
// port type 17 with a free index, else the first that does not exist (made with type 17).
uint32_t virtual_port(const uint8_t target_key[4], uint8_t key_out[4]) {
  dbv_client_t* c = kfgr::client();
  // A port of another type is skipped, and a type 17 port with all 64 indexes taken leads on to
  // the next port. If 148 does not exist yet, it is created and the key becomes {frame, slot, 148,
  // 0}.
  for (uint8_t p = 148; p <= 165; ++p) {
    uint8_t pk[3] = {target_key[0], target_key[1], p};
    uint8_t port[DBX__R01301_ANSCHLUSS_SIZE] = {};
    uint32_t r = dbv013__01_get_anschluss(pk, port, c);
    if (r == DBV_NOT_FOUND) {
      port[DBX__A01301_RAHMENNR_OFFSET] = pk[0];
      port[DBX__A01301_EINBAUPLATZ_OFFSET] = pk[1];
      port[DBX__A01301_ANSCHLUSSNR_OFFSET] = p;
      port[DBX__A01301_TYP_OFFSET] = 17;
      port[DBX__A01301_ART_OFFSET] = 2;
      if (dbv013__01_crt_anschluss(port, c) != DBV_OK) return 11;
    } else if (r != DBV_OK) {
      return 11;
    } else if (port[DBX__A01301_TYP_OFFSET] != 17) {
      continue;
    }
    for (uint8_t i = 0; i < 64; ++i) {
      uint8_t k[4] = {pk[0], pk[1], p, i};
      uint8_t eg[kEg];
      uint32_t rr = read_by_key(k, eg);
      if (rr == DBV_NOT_FOUND) {
        // Only the key is chosen here. Nothing reserves it, so the caller has to create the record
        // at it before another search runs.
        std::memcpy(key_out, k, 4);
        return 0;
      }
      if (rr != DBV_OK) return 11;
    }
  }
  return 11;
}

// Drops a joiner's own number: its keys with their labels, the number records with their name,
// and the number's table entries.
uint32_t drop_own_number(const uint8_t* joiner) {
  dbv_client_t* c = kfgr::client();
  const uint8_t* key = joiner + kKeyAt;
  char number[5] = {};
  std::memcpy(number, joiner + DBX__A04001_RNR_OFFSET, 4);
  if (!kfgr_tbe_rnr_update(number, "")) return 11;
  // Only keys 0 and 1 are removed. This suffices because parallel_join refuses a joiner that has
  // any higher key.
  for (uint8_t nr : {0, 1}) {
    uint8_t pos[5] = {key[0], key[1], key[2], key[3], nr};
    uint8_t t[DBX__R04101_TASTE_SIZE];
    uint32_t r = dbv041__01_get_taste(pos, t, c);
    if (r == DBV_NOT_FOUND) continue;
    if (r != DBV_OK) return 11;
    // The label goes before its key, and a key without a label is no error.
    if (uint32_t rr = dbv042__01_del_beschriftung(pos, c); rr != DBV_OK && rr != DBV_NOT_FOUND) return 11;
    // The number records of the three groups are deleted once, together with key 1, and before
    // that key itself.
    if (nr == 1) {
      for (uint8_t group : {1, 6, 7}) {
        uint32_t rr = kfgr_rnr_delete(group, number);
        if (rr != 0 && rr != DBV_NOT_FOUND) return 11;
      }
    }
    if (dbv041__01_del_taste(pos, c) != DBV_OK) return 11;
    // The id is returned to its pool only after the key is deleted, so an id still in use cannot
    // be given out again.
    parallel_give_back(get_u32(t, DBX__A04101_ID_OFFSET));
  }
  rnrtab_forget(number);
  return 0;
}

}  // namespace

namespace kfgr::eg {

// Joins the terminal `joiner_id` into the connection of the terminal owning key `key_id`.
uint32_t parallel_join(uint32_t key_id, uint32_t joiner_id) {
  // Runs in three stages: checks that change nothing, then the target's ring (created if missing)
  // and the joiner's place in it, then the loss of the joiner's number and the linking. It opens
  // no transaction itself, so after a failure in the later stages the earlier writes are left to
  // the caller to undo.
  dbv_client_t* c = kfgr::client();
  uint8_t joiner[kEg];
  if (read_by_id(joiner_id, joiner) != DBV_OK) return 11;
  char jnumber[5] = {};
  std::memcpy(jnumber, joiner + DBX__A04001_RNR_OFFSET, 4);
  if (kfgr_rnr_user_flag_get(jnumber)) return 358;
  // A link other than 0 means the joiner is already in a connection; a terminal can be in one ring
  // at a time, as it has a single link field.
  if (get_u32(joiner, DBX__A04001_PARALLEL_EG_ID_OFFSET) != 0) return 91;
  // An ISDN terminal owns its number itself and has no call key to give up: it cannot be a part.
  if (joiner[DBX__A04001_TYP_OFFSET] == 2) return 90;
  uint8_t taste[DBX__R04101_TASTE_SIZE];
  // The key id leads to the key record, and the position stored in that record leads to the
  // terminal owning it.
  if (dbv000__02_gen_get_one_rec(DBX__A04101_ID, &key_id, 4, taste, sizeof(taste), c) != DBV_OK) return 11;
  uint8_t target[kEg];
  if (read_by_key(taste + DBX__A04101_RAHMENNR_OFFSET, target) != DBV_OK) return 11;
  // The main record is not a terminal of its own and cannot be named as the target.
  if (target[DBX__A04001_TYP_OFFSET] == 24) return 11;

  // Suitability.
  if (has_key(target + kKeyAt, 61) || has_key(joiner + kKeyAt, 61)) return 142;
  int box = parallel_voice_box_number(jnumber);
  if (box < 0) return 11;
  if (box) return 142;
  uint8_t numbers[40];
  uint32_t count = 0;
  if (!kfgr_eg_taste_pos_list(joiner + kKeyAt, numbers, &count)) return 11;
  // The joiner may have no keys but 0 and 1, the ones drop_own_number can remove. Keys 0 and 1
  // pass; keys 0 and 5 pass the count but fail in the loop with 142.
  if (count > 2) return 142;
  for (uint32_t i = 0; i < count; ++i)
    if (numbers[i] > 1) return 142;
  {
    uint8_t pos[5] = {joiner[kKeyAt], joiner[kKeyAt + 1], joiner[kKeyAt + 2], joiner[kKeyAt + 3], 1};
    uint8_t k1[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(pos, k1, c) == DBV_OK) {
      // Key 1, if present, must be a plain call key of type 1 with no assignment in the view read
      // below, since it is about to be deleted.
      if (k1[DBX__A04101_TYP_OFFSET] != 1) return 142;
      uint8_t mfs[4 + 16] = {};
      if (dbv041__02_get_taste_ass_mfs(pos, mfs, c) == DBV_OK && get_u32(mfs, 0)) return 142;
    }
  }

  // The ring of the target, made on the first join.
  uint8_t ring[6][kEg];
  uint32_t n = ring_read(target, ring);
  // Link 0 means the target is still alone, so the main record has to be made first.
  if (get_u32(target, DBX__A04001_PARALLEL_EG_ID_OFFSET) == 0) {
    uint8_t main_key[4];
    if (uint32_t st = virtual_port(target + kKeyAt, main_key)) return st;
    uint32_t main_id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
    if (!main_id) return 11;
    // The main record carries the connection's common data; the target stays member '1' with
    // its keys, numbers and links.
    uint8_t main[kEg];
    std::memcpy(main, target, kEg);
    put_u32(main, DBX__A04001_ID_OFFSET, main_id);
    main[DBX__A04001_TYP_OFFSET] = 24;
    main[DBX__A04001_PAR_EG_INDEX_OFFSET] = '0';
    // Main record and target now point at each other. With target id 500 and main id 40 the links
    // are 500 -> 40 and 40 -> 500, the smallest closed ring.
    put_u32(main, DBX__A04001_PARALLEL_EG_ID_OFFSET, get_u32(target, DBX__A04001_ID_OFFSET));
    std::memcpy(main + kKeyAt, main_key, 4);
    uint8_t new_target[kEg];
    std::memcpy(new_target, target, kEg);
    new_target[DBX__A04001_PAR_EG_INDEX_OFFSET] = '1';
    put_u32(new_target, DBX__A04001_PARALLEL_EG_ID_OFFSET, main_id);
    if (dbv040__01_set_endgeraet(target + kKeyAt, new_target, c) != DBV_OK) return 11;
    if (dbv040__01_crt_endgeraet(main, c) != DBV_OK) return 11;
    // The main record gets the target's tenant as well; 0 means the target has none and there is
    // nothing to connect.
    uint32_t tenant = kfgr_eg_firma_get(target + kKeyAt);
    if (tenant) {
      uint8_t firma[DBX__R07201_FIRMA_SIZE];
      if (dbv072__01_get_firma_by_id(&tenant, firma, c) != DBV_OK ||
          dbv072__01_conn_firma_to_endg(&firma[DBX__A07201_FIRMEN_NR_OFFSET], main_key, c) != DBV_OK)
        return 11;
    }
    // The target's part character and link have changed in the database, so the record and the
    // ring are read again before a place is chosen from them.
    if (read_by_key(target + kKeyAt, target) != DBV_OK) return 11;
    n = ring_read(target, ring);
  }
  // A full ring has six records: the main record '0' and the members '1' to '5'.
  if (n > 5) return 15;

  // The joiner takes the lowest free part character and sits between its neighbours.
  bool used[6] = {};
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t code = ring[i][DBX__A04001_PAR_EG_INDEX_OFFSET];
    if (code >= '0' && code <= '5') used[code - '0'] = true;
  }
  // The search starts at 1 because '0' belongs to the main record. A gap left by an earlier member
  // is filled first: with '0', '1' and '3' present the joiner becomes '2'.
  int part = 1;
  while (part <= 5 && used[part]) ++part;
  if (part > 5) return 15;
  // `prev` becomes the record with the highest character below the new one, `next` the one with
  // the lowest above it. For a new '2' among '0', '1', '3' these are '1' and '3'.
  const uint8_t* prev = nullptr;
  const uint8_t* next = nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    int code = ring[i][DBX__A04001_PAR_EG_INDEX_OFFSET] - '0';
    if (code < part && (!prev || code > prev[DBX__A04001_PAR_EG_INDEX_OFFSET] - '0')) prev = ring[i];
    if (code > part && (!next || code < next[DBX__A04001_PAR_EG_INDEX_OFFSET] - '0')) next = ring[i];
  }
  // A joiner with the highest character has nobody above it, so the ring closes through the main
  // record: a new '3' after '0', '1', '2' sits between '2' and '0'.
  if (!next) {
    for (uint32_t i = 0; i < n; ++i)
      if (ring[i][DBX__A04001_PAR_EG_INDEX_OFFSET] == '0') next = ring[i];
  }
  if (!prev || !next) return 11;

  // The joiner's number is given up only now, when all refusals are behind and its place is known.
  if (uint32_t st = drop_own_number(joiner)) return st;
  // Read again so that the write below starts from the record as it is stored after the removal,
  // not from the copy taken at the start.
  if (read_by_id(joiner_id, joiner) != DBV_OK) return 11;
  std::memcpy(joiner + DBX__A04001_RNR_OFFSET, target + DBX__A04001_RNR_OFFSET, 5);
  std::memcpy(joiner + DBX__A04001_ID_RNR_OFFSET, target + DBX__A04001_ID_RNR_OFFSET, 5);
  joiner[DBX__A04001_PAR_EG_INDEX_OFFSET] = static_cast<uint8_t>('0' + part);
  put_u32(joiner, DBX__A04001_PARALLEL_EG_ID_OFFSET, get_u32(next, DBX__A04001_ID_OFFSET));
  // The joiner is stored with its onward link before the predecessor is pointed at it; the other
  // order would for a moment lead the ring into a record with link 0.
  if (dbv040__01_set_endgeraet(joiner + kKeyAt, joiner, c) != DBV_OK) return 11;
  if (parallel_set_link(prev, joiner_id)) return 11;
  uint32_t tenant = kfgr_eg_firma_get(target + kKeyAt);
  uint32_t jt = kfgr_eg_firma_get(joiner + kKeyAt);
  // A joiner with a different tenant is moved to the target's, the old assignment being removed
  // first. If the target has none, the joiner keeps its own.
  if (tenant && tenant != jt) {
    uint8_t firma[DBX__R07201_FIRMA_SIZE];
    if (jt && dbv072__01_disc_firma_from_endg(joiner + kKeyAt, c) != DBV_OK) return 11;
    if (dbv072__01_get_firma_by_id(&tenant, firma, c) != DBV_OK ||
        dbv072__01_conn_firma_to_endg(&firma[DBX__A07201_FIRMEN_NR_OFFSET], joiner + kKeyAt, c) != DBV_OK)
      return 11;
  }
  return 0;
}

// Hands the shared number's keys to another member, closes the ring around the leaver, and then
// builds up the leaver's own number. The hand-over comes first because it needs the leaver's
// record with the shared number still in it.
uint32_t parallel_leave(uint32_t id, const char number[5]) {
  dbv_client_t* c = kfgr::client();
  uint8_t eg[kEg];
  if (read_by_id(id, eg) != DBV_OK) return 11;
  const uint32_t next = get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET);
  // A terminal outside any connection is left unchanged and reported as success; `number` is not
  // assigned to it.
  if (next == 0) return 0;
  char shared[5] = {};
  std::memcpy(shared, eg + DBX__A04001_RNR_OFFSET, 4);
  // The member before this one, and the next one that is a terminal (not the main record).
  uint32_t prev = next;
  // The links run one way, so the predecessor is found by walking round until a record points at
  // `id`. In 10 -> 20 -> 30 -> 10 with 20 leaving, the walk reads 30, then 10, and stops with
  // `prev` = 10. Six records without a match mean the chain is not closed.
  for (int i = 0;; ++i) {
    if (i == 6) return 11;
    uint8_t m[kEg];
    if (read_by_id(prev, m) != DBV_OK) return 11;
    const uint32_t after = get_u32(m, DBX__A04001_PARALLEL_EG_ID_OFFSET);
    if (after == id) break;
    prev = after;
  }
  uint8_t heir[kEg];
  bool have_heir = false;
  // The heir is the first record after the leaver that is not the main record. Coming back to `id`
  // without finding one ends in 11, before anything has been written.
  for (uint32_t h = next, i = 0; h != id && i < 6; ++i) {
    if (read_by_id(h, heir) != DBV_OK) return 11;
    if (heir[DBX__A04001_TYP_OFFSET] != 24) {
      have_heir = true;
      break;
    }
    h = get_u32(heir, DBX__A04001_PARALLEL_EG_ID_OFFSET);
  }
  if (!have_heir) return 11;
  // The keys of the connection's number stay with the connection.
  if (uint32_t st = keys_hand_over(eg, heir, shared)) return st;
  const uint8_t* key = eg + kKeyAt;
  for (uint8_t nr : {0, 1}) {
    uint8_t pos[5] = {key[0], key[1], key[2], key[3], nr};
    uint8_t t[DBX__R04101_TASTE_SIZE];
    const uint32_t r = dbv041__01_get_taste(pos, t, c);
    if (r == DBV_NOT_FOUND) continue;
    if (r != DBV_OK) return 11;
    // A key of the shared number that could not be handed over: the connection keeps it.
    if (std::memcmp(t + DBX__A04101_TASTEN_RNR_OFFSET, shared, 4) == 0 && t[DBX__A04101_TYP_OFFSET] == 1) return 142;
  }
  // The ring closes around the member.
  const uint32_t link = next == prev ? 0 : next;
  uint8_t p[kEg];
  if (read_by_id(prev, p) != DBV_OK || parallel_set_link(p, link)) return 11;
  // The hand-over may have touched the record, so it is read afresh before the whole of it is
  // written back.
  if (read_by_id(id, eg) != DBV_OK) return 11;
  put_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET, 0);
  eg[DBX__A04001_PAR_EG_INDEX_OFFSET] = '0';
  // All five bytes are cleared first, so no characters of the old number remain behind a shorter
  // new one.
  std::memset(eg + DBX__A04001_RNR_OFFSET, 0, 5);
  std::memcpy(eg + DBX__A04001_RNR_OFFSET, number, strnlen(number, 4));
  if (dbv040__01_set_endgeraet(eg + kKeyAt, eg, c) != DBV_OK) return 11;
  if (uint32_t st = ring_dissolve(prev)) return st;

  // The member's own number: its key 0 and 1, the number records and the number tables, as a
  // new terminal has them.
  const uint8_t type = eg[DBX__A04001_TYP_OFFSET];
  // Type 2 owns its number directly and has no call key, so key creation and labelling are skipped
  // for it.
  if (type != 2) {
    uint8_t pos0[5] = {key[0], key[1], key[2], key[3], 0};
    uint8_t t[DBX__R04101_TASTE_SIZE];
    const uint32_t r = dbv041__01_get_taste(pos0, t, c);
    if (r == DBV_OK) {
      // An existing key 0 is kept, and only its three number fields change to the new number.
      // Without a key 0 one is created with type 12.
      for (size_t at : {size_t{DBX__A04101_TASTEN_RNR_OFFSET}, size_t{DBX__A04101_ENDG_RNR_OFFSET},
                        size_t{DBX__A04101_ID_RNR_OFFSET}}) {
        std::memset(t + at, 0, 5);
        std::memcpy(t + at, number, strnlen(number, 4));
      }
      if (dbv041__01_set_taste(pos0, t, c) != DBV_OK) return 11;
    } else if (r != DBV_NOT_FOUND) {
      return 11;
    } else if (uint32_t st = key_create(key, 0, 12, number)) {
      return st;
    }
    if (uint32_t st = key_create(key, 1, 1, number)) return st;
    if (uint32_t st = own_key_label_create(key, type)) return st;
  }
  // The last argument is false for type 2, for which no key 1 was made above.
  if (!kfgr_rnr_create_linked(number, key, type != 2)) return 11;
  // The in-memory tables follow only after the stored number records exist, so a failed creation
  // adds no entry.
  kfgr_rnrtab_add(number, 1);
  kfgr_rnrtab_add_terminal(number, type, eg[DBX__A04001_HW_EG_TYP_OFFSET]);
  return 0;
}

}  // namespace kfgr::eg

// Answers with a status when the pair is refused and otherwise with a mask, where 0 is also a
// valid answer. With master type 1 and hardware type 2, a slave of type 1 gives 8192 for hardware
// type 0 and 512 for 5, while a slave of type 24 is refused with 12.
kfgr_result_t<uint32_t> kfgr__vs_eg_parallelable(vs_eg_parallelable_arg_t arg) {
  kfgr_result_t<uint32_t> r;
  uint8_t master[kEg], slave[kEg];
  if (read_by_id(id_of(arg.idmaster), master) != DBV_OK) return kfgr_status_set_error(r, 20), r;
  if (has_key(master + kKeyAt, 61)) return kfgr_status_set_error(r, 142), r;
  if (read_by_id(id_of(arg.idslave), slave) != DBV_OK) return kfgr_status_set_error(r, 20), r;
  char snumber[5] = {};
  std::memcpy(snumber, slave + DBX__A04001_RNR_OFFSET, 4);
  if (kfgr_rnr_user_flag_get(snumber)) return kfgr_status_set_error(r, 358), r;
  int box = parallel_voice_box_number(snumber);
  if (box < 0) return kfgr_status_set_error(r, 11), r;
  if (box) return kfgr_status_set_error(r, 142), r;
  if (has_key(slave + kKeyAt, 61)) return kfgr_status_set_error(r, 142), r;
  uint32_t mask = 0;
  uint8_t mark = master[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
  // This is only a starting value: the branches below replace it and do not add to it. A marked
  // master of type 1 with hardware type 0 therefore answers 4096, not 6144.
  if (mark == 2 || mark == 3) mask = 2048;
  uint8_t mt = master[DBX__A04001_TYP_OFFSET], mh = master[DBX__A04001_HW_EG_TYP_OFFSET];
  uint8_t st = slave[DBX__A04001_TYP_OFFSET], sh = slave[DBX__A04001_HW_EG_TYP_OFFSET];
  bool bad_slave = parallel_in(st, {24, 27, 30, 33});
  // For a master type outside this list neither the slave's type nor its hardware is looked at,
  // and the starting value stands.
  if (parallel_in(mt, {1, 20, 24, 26, 31, 32, 39})) {
    if (mh == 0) {
      mask = 4096;
    } else if (mh >= 1 && mh <= 3) {
      if (bad_slave) return kfgr_status_set_error(r, 12), r;
      if (parallel_in(st, {1, 20, 26, 31, 32, 39})) {
        if (sh == 0) mask = 8192;
        else if (parallel_in(sh, {4, 5, 6, 9, 11, 22, 23, 24, 25, 26, 27, 28}))
          mask = 512;
      }
    } else if (parallel_in(mh, {4, 5, 6, 9, 11, 22})) {
      if (bad_slave) return kfgr_status_set_error(r, 12), r;
      if (st == 1 || st == 20) {
        if (sh == 0) mask = 8192;
        else if (sh >= 1 && sh <= 3) mask = 1024;
      }
    } else if (parallel_in(mh, {12, 17, 18, 21})) {
      // Here the list names the exceptions: slave type 1 gives 8192, while slave type 26 leaves
      // the starting value.
      if (!parallel_in(st, {9, 10, 11, 12, 26, 31, 32, 39})) mask = 8192;
    } else if (mh >= 23 && mh <= 28) {
      if (bad_slave) return kfgr_status_set_error(r, 12), r;
      if (st == 1 || st == 20) {
        if (sh == 0) mask = 8192;
        else if (sh >= 1 && sh <= 3) mask = 0x20000;
      }
    }
  }
  r.value = mask;
  return r;
}

// The answer is a constant; no record is read and no terminal has an influence on it.
kfgr_result_t<uint32_t> kfgr__vs_pareg_get_cand() {
  kfgr_result_t<uint32_t> r;
  r.value = 2106929;
  return r;
}

kfgr_result_t<vs_eginfo2list_t> kfgr__vs_pareginfolist_find(vs_tlnrnr_t rnr) {
  // The returned list points at this static array, so the next call overwrites it; a caller that
  // needs it longer must copy it.
  static vs_eginfo2_t members[6];
  kfgr_result_t<vs_eginfo2list_t> r;
  r.value.vs_eginfo2list_t_val = members;
  dbv_client_t* c = kfgr::client();
  char k9[9];
  number9(k9, rnr.tlnrnr, 4);
  const kfgr::rec::RnrKey key(1, k9);
  uint8_t rec[DBX__R09201_RNR_SIZE];
  uint32_t res = dbv092__01_get_rnr(key.bytes, rec, c);
  if (res == DBV_NOT_FOUND) return kfgr_status_set_error(r, 12), r;
  if (res != DBV_OK) return kfgr_status_set_error(r, 11), r;
  uint8_t owner_key[4];
  uint8_t owner[12] = {};
  // The number record says what kind of owner it has: 1 a terminal, 2 a key. Any other kind is
  // answered with 12.
  switch (rec[DBX__A09201_RNR_BEW_ERG_OFFSET]) {
    case 1:
      // A failed lookup or a leading word of 0 returns here without setting an error status.
      if (dbv092__04_get_rnr_ass_eg(key.bytes, owner, c) != DBV_OK || !get_u32(owner, 0)) return r;
      std::memcpy(owner_key, owner + 4, 4);
      break;
    case 2: {
      if (dbv092__05_get_rnr_ass_taste(key.bytes, owner, c) != DBV_OK || !get_u32(owner, 0)) return r;
      uint8_t t[DBX__R04101_TASTE_SIZE];
      if (dbv041__01_get_taste(owner + 4, t, c) != DBV_OK || t[DBX__A04101_TYP_OFFSET] != 1) return r;
      // The first four bytes of a key's position are the key of its terminal, so both cases end
      // with the same kind of owner key.
      std::memcpy(owner_key, owner + 4, 4);
      break;
    }
    default:
      return kfgr_status_set_error(r, 12), r;
  }
  uint8_t first[kEg];
  if (read_by_key(owner_key, first) != DBV_OK) return r;
  uint8_t ring[6][kEg];
  uint32_t n = ring_read(first, ring), placed = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // The main record stands for the connection and not for a telephone, so it is left out of the
    // members.
    if (ring[i][DBX__A04001_TYP_OFFSET] == 24) continue;
    auto e = kfgr__vs_eginfo2_get(make_id(get_u32(ring[i], DBX__A04001_ID_OFFSET)));
    // A member whose details cannot be fetched is dropped and the next one closes up, so the list
    // has no gaps.
    if (e.ok) members[placed++] = e.value;
  }
  r.value.vs_eginfo2list_t_len = placed;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_tln2grp_set(vs_tln2grp_arg_t arg) {
  kfgr_result_t<vs_bool_t> r;
  // Groups 50 to 253 are refused before anything is read; 49 and 254 pass this check.
  if (arg.tbekwgrp >= 50 && arg.tbekwgrp <= 253) return kfgr_status_set_error(r, 6), r;
  uint8_t key[6] = {};
  std::memcpy(key, arg.tbedialnr.tbedialnr, strnlen(arg.tbedialnr.tbedialnr, 5));
  key[5] = '0';
  uint8_t eg[kEg + 64];
  uint32_t res = dbv040__02_get_endg_info(key, eg, kfgr::client());
  if (res == DBV_NOT_FOUND) return kfgr_status_set_error(r, 5), r;
  if (res != DBV_OK) return kfgr_status_set_error(r, 3), r;
  uint8_t value = static_cast<uint8_t>(arg.tbekwgrp);
  // An unchanged value needs no transaction and counts as success at once.
  if (eg[DBX__A04001_KURZW_GRP_OFFSET] != value) {
    kfgr_transaction tx;
    if (!tx_usable(tx)) return kfgr_status_set_error(r, 3), r;
    uint8_t k5[5];
    std::memcpy(k5, eg + kKeyAt, 4);
    k5[4] = 0;
    if (kfgr_eg_attr_set_all(DBX__C04001_REAC, k5, DBX__A04001_KURZW_GRP, &value, kfgr::client()) != 0)
      return kfgr_status_set_error(r, 3), r;
    // The value is read back before the commit, which is reached only if the stored group matches
    // the wanted one.
    uint8_t check[kEg];
    if (read_by_key(k5, check) != DBV_OK || check[DBX__A04001_KURZW_GRP_OFFSET] != value || tx.commit() != DBV_OK)
      return kfgr_status_set_error(r, 3), r;
  }
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<uint32_t> kfgr__vs_tlnhwappl_get2(vs_tlnhwappl_get2_arg_t arg) {
  kfgr_result_t<uint32_t> r;
  uint8_t eg[kEg];
  // `start` holds bit 2 of the answer. It stays set for a terminal outside a connection and for an
  // id that cannot be read, and is cleared for a member of a ring.
  uint32_t h, start = 2;
  if (read_by_id(id_of(arg.egid), eg) == DBV_OK) {
    h = eg[DBX__A04001_HW_EG_TYP_OFFSET];
    start = get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET) == 0 ? 2 : 0;
  } else {
    // Without a stored terminal the hardware type comes from the request, so a type can be asked
    // about before a terminal exists.
    h = arg.egtyphw;
  }
  uint32_t mask;
  // With hardware type 0 the terminal type decides, and it is taken from the request even if the
  // record was read.
  if (h == 0) {
    // 341 is 0x155, so bit 2 is absent whether or not the terminal is in a connection.
    if (arg.egtyp == 2) mask = 341;
    else if (parallel_in(arg.egtyp, {13, 40, 41}))
      mask = start | 0x15;
    else mask = start | 0x135;
  } else if (parallel_in(h, {9, 27, 28})) {
    mask = start | 0x135;
  } else if (parallel_in(h, {3, 6, 24, 25, 26}) || h > 28) {
    // Also takes in every hardware type above 28. An unconnected terminal of type 30 gets 2 |
    // 0x175 = 0x177, a ring member 0x175.
    mask = start | 0x175;
  } else if (parallel_in(h, {7, 8, 10, 12, 17, 18, 21})) {
    mask = start | 0x115;
  } else if (parallel_in(h, {13, 14, 19})) {
    mask = 277;
  } else {
    // What remains here are the hardware types 1, 2, 4, 5, 11, 15, 16, 20, 22 and 23.
    mask = start | 0x35;
  }
  r.value = mask;
  return r;
}
