// Routines the terminal routines share: the capacity counters of terminals and terminal ports,
// the free terminal index of a port, the analogue adapter of a port, the next free handset
// number, and the port listings.
#include <algorithm>

#include "eg_internal.h"

namespace {

using platform::get_u16;
using platform::get_u32;
using namespace kfgr::eg;

// Counters per frame 1-4 and class slot (0: classes 1, 9, 17; 1: class 18; 2: class 19).
struct Counters {
  // The flag is set before the scan begins, so the table is built once per load. After that the
  // adjust routines keep it current, until kfgr_eg_counters_forget resets the whole struct and the
  // next use scans again.
  bool loaded = false;
  // The first index is the frame number itself, so row 0 stays unused.
  uint32_t terminals[5][3] = {};
  uint32_t ports[5][3] = {};
  uint32_t software = 0;
} g_counters;

// Counter slot of a frame and slot; false when the pair is not counted.
bool counter_slot(uint8_t frame, uint8_t slot, uint32_t* cls_index) {
  // This test keeps later table accesses within rows 1 to 4. The index is written just before a
  // true return, so a caller must not read it after false.
  if (frame < 1 || frame > 4) return false;
  uint32_t cls = kfgr_rahmen_kind_get(slot, frame);
  if (cls == 0) cls = slot;  // no frame record: the slot stands for its class
  switch (cls) {
    case 1: case 9: case 17: *cls_index = 0; return true;
    case 18: *cls_index = 1; return true;
    case 19: *cls_index = 2; return true;
    default: return false;
  }
}

// Reverse of counter_slot, except that classes 1 and 9 come back as 17: index 0 gives 17, 1 gives
// 18, 2 gives 19.
uint8_t class_number(uint32_t index) { return index == 0 ? 17 : static_cast<uint8_t>(17 + index); }

// How a stored terminal counts: terminal counter, terminal-port counter, software count.
struct Counts {
  bool terminal, port, software;
};
// Port kind 5 matters for two groups. Type 13 there still counts as a terminal but takes no port
// count, and type 2 there counts nowhere. Type 22 touches the software count alone.
Counts counts_of(uint8_t type, uint8_t port_kind) {
  if (type == 1 || type == 20 || is_dect(type)) return {true, true, false};
  if (type == 6 || type == 23 || type == 28 || type == 29) return {true, false, false};
  if (type == 13 || type == 15 || type == 16 || type == 17 || type == 40 || type == 41)
    return {true, port_kind != 5, false};
  if (type == 2) return {false, port_kind != 5, false};
  if (type == 22) return {false, false, true};
  return {false, false, false};
}

void load_counters() {
  if (g_counters.loaded) return;
  g_counters = Counters{};
  g_counters.loaded = true;
  uint32_t after = 0;
  // A 12-byte head and up to 20 entries of 8 bytes, 172 bytes in all. The buffer's size goes into
  // its first two bytes before each call.
  uint8_t list[12 + 20 * 8];
  for (;;) {
    std::memset(list, 0, sizeof(list));
    platform::put_u16(list, 0, sizeof(list));
    if (dbv040__01_dld_eg_keys1(&after, list, 20, after ? 1 : 0, kfgr::client()) != DBV_OK) break;
    uint32_t count = get_u32(list, 4);
    for (uint32_t i = 0; i < count; ++i) {
      // The page position moves on before the record is read, so a terminal that cannot be read is
      // passed over and cannot stall the scan.
      after = get_u32(list, 12 + i * 8);
      uint8_t eg[kEg];
      if (read_by_id(after, eg) != DBV_OK) continue;
      const uint8_t* key = eg + kKeyAt;
      uint8_t port[DBX__R01301_ANSCHLUSS_SIZE] = {};
      dbv013__01_get_anschluss(key, port, kfgr::client());
      Counts c = counts_of(eg[DBX__A04001_TYP_OFFSET], port[kPortKind]);
      uint32_t cls;
      if (c.software) ++g_counters.software;
      // Software terminals are counted above this test because their total covers the whole
      // system, whatever frame they sit in.
      if (!counter_slot(key[0], key[1], &cls)) continue;
      if (c.terminal) ++g_counters.terminals[key[0]][cls];
      if (c.port) ++g_counters.ports[key[0]][cls];
    }
    // A short page is the last one. A full page needs another call, even if that call finds
    // nothing more.
    if (count < 20) break;
  }
}

// Type of the module in the slot the class names.
uint8_t class_module_type(uint8_t frame, uint32_t cls_index) {
  // Index 0 looks up slot 17 for classes 1, 9 and 17 alike. A failed read gives type 0, which
  // leaves kfgr_eg_port_counter_check with its smaller limit.
  uint8_t key[2] = {frame, class_number(cls_index)};
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  if (dbv012__01_get_baugruppe(key, module, kfgr::client()) != DBV_OK) return 0;
  return module[DBX__A01201_TYP_OFFSET];
}

// A value of 1 adds one and any other value takes one off, stopping at zero so the unsigned
// counter cannot wrap. The first call scans the database and then applies its step on top.
void adjust(uint32_t (&table)[5][3], uint8_t frame, uint8_t slot, uint32_t value) {
  load_counters();
  uint32_t cls;
  if (!counter_slot(frame, slot, &cls)) return;
  uint32_t& v = table[frame][cls];
  if (value == 1) ++v;
  else if (v > 0) --v;
}

}  // namespace

// Answers 1 while there is room: a count of 999 passes, 1000 does not. A pair that counter_slot
// does not count has no limit here and also answers 1.
uint32_t kfgr_eg_counter_check(uint8_t frame, uint8_t slot) {
  load_counters();
  uint32_t cls;
  if (!counter_slot(frame, slot, &cls)) return 1;
  return g_counters.terminals[frame][cls] < 1000 ? 1 : 0;
}

uint32_t kfgr_eg_port_counter_check(uint8_t frame, uint8_t slot) {
  load_counters();
  uint32_t cls;
  if (!counter_slot(frame, slot, &cls)) return 1;
  uint8_t ctl = class_module_type(frame, cls);
  uint32_t limit = ctl == 35 || ctl == 23 ? 512 : 256;
  return g_counters.ports[frame][cls] < limit ? 1 : 0;
}

uint32_t kfgr_eg_sw_count_check() {
  load_counters();
  return g_counters.software < 1024 ? 1 : 0;
}

void kfgr_eg_count_adjust(uint8_t frame, uint8_t slot, uint32_t value) { adjust(g_counters.terminals, frame, slot, value); }
void kfgr_eg_port_count_adjust(uint8_t frame, uint8_t slot, uint32_t value) { adjust(g_counters.ports, frame, slot, value); }

void kfgr_eg_total_adjust(uint32_t value) {
  load_counters();
  if (value == 1) ++g_counters.software;
  else if (g_counters.software > 0) --g_counters.software;
}

void kfgr_eg_counters_forget() { g_counters = Counters{}; }

namespace kfgr::eg {

// Returns the number of entries delivered, which may exceed max, although at most max are copied.
// A caller with a smaller buffer must bound its own loop. No list gives 0, a failed read gives -1.
int32_t port_terminals(const uint8_t port_key[3], uint8_t (*entries)[5], uint32_t max) {
  // Member list (head order A): delivered count at 8, 5-byte entries from 16; 316 bytes hold 60.
  uint8_t list[316] = {};
  platform::put_u16(list, 0, sizeof(list));
  uint32_t r = dbv013__01_get_anschl_ass_endg(port_key, list, kfgr::client());
  if (r == DBV_NOT_FOUND) return 0;
  if (r != DBV_OK) return -1;
  uint32_t n = std::min<uint32_t>(get_u32(list, 8), (sizeof(list) - 16) / 5);
  for (uint32_t i = 0; i < n && i < max; ++i) std::memcpy(entries[i], list + 16 + 5 * i, 5);
  return static_cast<int32_t>(n);
}

void rnrtab_forget(const char number[4]) {
  for (uint32_t kind : {1u, 14u, 15u, 16u, 17u, 18u}) kfgr_rnrtab_remove(number, kind);
}

// Answers 0 when the number is free in groups 1, 6 and 7; the first group that refuses decides the
// code.
uint32_t number_free(const char number[5]) {
  for (uint32_t group : {1u, 6u, 7u}) {
    kfgr_rnp_check_t check;
    switch (kfgr_rnp_check(check, number, group, 1)) {
      case 1: break;
      case 0: return 12;
      case 2: {
        const uint8_t* rec = check.record;
        // A taken number gives 319 when its record lies outside group 1 and its owner value is 4
        // to 7 or 11 to 13, otherwise 309.
        uint8_t g = rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET], owner = rec[DBX__A09201_RNR_BEW_ERG_OFFSET];
        if (g != 1 && ((owner >= 4 && owner <= 7) || (owner >= 11 && owner <= 13))) return 319;
        return 309;
      }
      case 3: return 108;
      case 4: return 107;
      default: return 11;
    }
  }
  return 0;
}

// Types outside this list need no label and count as success, so a caller can call this for any
// type.
uint32_t own_key_label_create(const uint8_t key[4], uint32_t type) {
  if (type != 1 && type != 20 && type != 26 && type != 31 && type != 32 && type != 39) return 0;
  uint8_t label[DBX__R04201_BESCHRIFTUNG_SIZE] = {};
  kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  if (image) std::memcpy(label, image->bytes + 3557, 32);
  label[32] = kfgr_default_u8(4069);
  std::memcpy(label + 33, key, 4);
  label[37] = 1;
  // The same five bytes, terminal key plus 1, also stand in the record at 33 to 37; the two must
  // agree.
  uint8_t pos[5] = {key[0], key[1], key[2], key[3], 1};
  return dbv042__01_crt_beschriftung(label, pos, kfgr::client()) == DBV_OK ? 0 : 11;
}

}  // namespace kfgr::eg

// On success the answer is 0, 1 or 2 and index is set. Otherwise 3 means a module type not
// handled, 4 a terminal type that does not fit the module, 5 no place left and 6 a failed read;
// index is then untouched.
uint32_t kfgr_eg_index_find(const uint8_t port_key[3], uint8_t module_type, uint8_t type, uint32_t flag,
                            uint8_t* index) {
  auto in = [](uint8_t v, std::initializer_list<uint8_t> s) { return std::find(s.begin(), s.end(), v) != s.end(); };
  uint32_t answer;
  uint32_t first = 0, last = 0;
  if (is_controller(module_type)) {
    if (in(type, {6, 7, 22, 24, 28})) answer = 1, first = 4, last = 63;
    else if (type == 20) answer = 0, first = 4, last = 63;
    else if (type == 8) answer = 1, first = 4, last = module_type == 35 ? 9 : 7;
    else if (type == 23) answer = 1, first = flag == 1 ? 4 : 5, last = flag == 1 ? 4 : 24;
    else if (is_dect(type)) answer = 1, first = 4, last = module_type == 1 ? 11 : module_type == 24 ? 19 : 35;
    else return 4;
  } else if (in(module_type, {2, 3, 4, 11, 25})) {
    if (!is_analog(type) && type != 18) return 4;
    answer = 0, first = 0, last = 0;
  } else if (in(module_type, {7, 8, 9, 10, 18, 20, 26, 27, 31, 36})) {
    if (type == 1) answer = 0, first = 4, last = 11;
    else if (type == 2) answer = 2, first = 128, last = 137;
    else return 4;
  } else {
    return 3;
  }
  // Occupancy limits of the port.
  uint32_t limit = 0;
  // The limit applies to the terminals of the whole port, not to those of one type. Types 1 and 2
  // share 18, which equals the 8 indexes 4 to 11 plus the 10 indexes 128 to 137.
  if (type == 1 || type == 2) limit = 18;
  else if (type == 8) limit = module_type == 35 ? 6 : 4;
  else if (is_dect(type)) limit = module_type == 23 || module_type == 35 ? 32 : module_type == 24 ? 16 : 8;
  else if (type == 22) limit = 60;
  if (limit) {
    uint8_t entries[60][5];
    int32_t n = kfgr::eg::port_terminals(port_key, entries, 60);
    if (n < 0) return 6;
    if (static_cast<uint32_t>(n) >= limit) return 5;
  }
  // Takes the lowest free index. A read error ends the search, so an unreadable place is never
  // handed out as free.
  for (uint32_t i = first; i <= last; ++i) {
    uint8_t key[4] = {port_key[0], port_key[1], port_key[2], static_cast<uint8_t>(i)};
    uint8_t eg[kEg];
    uint32_t r = read_by_key(key, eg);
    if (r == DBV_NOT_FOUND) {
      *index = static_cast<uint8_t>(i);
      return answer;
    }
    if (r != DBV_OK) return 6;
  }
  return 5;
}

// Answers 1 only for a port of kind 5 that has a suitable type 1 terminal, fewer than two analogue
// ones, none of them linked to that telephone, and a free index from 6 to 11. phone_key may be
// written even when the answer is 0.
uint32_t kfgr_eg_adapter_find(const uint8_t port_key[3], uint8_t* index, uint8_t phone_key[4]) {
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  if (dbv013__01_get_anschluss(port_key, port, kfgr::client()) != DBV_OK || port[kPortKind] != 5) return 0;
  bool phone = false, taken = false;
  uint32_t analog = 0;
  int32_t free_index = -1;
  uint8_t analog_keys[8][4];
  for (uint8_t i = 4; i <= 11; ++i) {
    uint8_t key[4] = {port_key[0], port_key[1], port_key[2], i};
    uint8_t eg[kEg];
    uint32_t r = read_by_key(key, eg);
    if (r == DBV_NOT_FOUND) {
      // Later free places overwrite earlier ones, so the highest wins: with 6, 9 and 11 free the
      // result is 11. Indexes 4 and 5 are never offered.
      if (i >= 6) free_index = i;
      continue;
    }
    if (r != DBV_OK) return 0;
    uint8_t type = eg[DBX__A04001_TYP_OFFSET], hw = eg[DBX__A04001_HW_EG_TYP_OFFSET];
    if (type == 1 && !(hw >= 23 && hw <= 28)) {
      phone = true;
      std::memcpy(phone_key, key, 4);
    } else if (type == 13 || type == 40 || type == 41) {
      std::memcpy(analog_keys[analog++], key, 4);
    }
  }
  // An analogue terminal already linked to the chosen telephone takes its adapter.
  for (uint32_t a = 0; phone && a < analog; ++a) {
    uint8_t owner[12] = {};
    if (dbv048__01_get_yr50_from_eg_anal(analog_keys[a], owner, kfgr::client()) == DBV_OK && get_u32(owner, 0) &&
        std::memcmp(owner + 4, phone_key, 4) == 0)
      taken = true;
  }
  if (!phone || taken || free_index < 0 || analog >= 2) return 0;
  *index = static_cast<uint8_t>(free_index);
  return 1;
}

// Numbers run from 1 to 1023 and continue after the last one noted in the marker record, wrapping
// at the end: a last number of 1023 gives 1. A result of 0 means a failed read or no free number.
uint32_t kfgr_dect_ppnr_next() {
  uint16_t marker_nr = 0xFFFF;
  uint8_t marker[DBX__R04902_ENDG_DECT2_SIZE] = {};
  uint32_t last = 0;
  if (dbv049__08_get_dn2_pp(&marker_nr, marker, kfgr::client()) == DBV_OK)
    last = static_cast<uint32_t>(marker[10]) << 8 | marker[11];
  uint32_t nr = last + 1;
  if (nr >= 1024 || nr == 0) nr = 1;
  for (uint32_t tries = 0; tries < 1023; ++tries) {
    uint16_t k = static_cast<uint16_t>(nr);
    uint8_t out[32] = {};
    uint32_t r = dbv049__06_get_eg_dect2_div(&k, out, kfgr::client());
    if (r == DBV_NOT_FOUND) return nr;
    if (r != DBV_OK) return 0;
    nr = nr >= 1023 ? 1 : nr + 1;
  }
  return 0;
}

int32_t kfgr_port_kind_count(uint8_t kind) {
  uint8_t start[3] = {};
  int32_t count = 0;
  bool first = true;
  for (;;) {
    uint8_t list[12 + 20 * DBX__R01301_ANSCHLUSS_SIZE] = {};
    platform::put_u16(list, 0, sizeof(list));
    uint32_t r = dbv000__01_gen_dld_get_recs(DBX__C01301_REA, start, 3, DBX__R01301_ANSCHLUSS_SIZE, 20, first ? 0 : 1,
                                             list, kfgr::client());
    if (r == DBV_NOT_FOUND) break;
    if (r != DBV_OK) return -1;
    uint32_t n = get_u32(list, 4);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* p = list + 12 + i * DBX__R01301_ANSCHLUSS_SIZE;
      if (p[kPortKind] == kind) ++count;
      // The key of the last port read is where the next page resumes.
      std::memcpy(start, p + DBX__A01301_RAHMENNR_OFFSET, 3);
    }
    first = false;
    if (n < 20) break;
  }
  return count;
}

int32_t kfgr_musik_port_count() { return kfgr_port_kind_count(15); }

namespace kfgr::eg {

uint32_t key_create(const uint8_t key[4], uint8_t key_nr, uint8_t key_type, const char number[5]) {
  uint32_t id = 0;
  // Ids come from the short pool; one that still names a key is skipped.
  for (int tries = 0; tries < 64 && !id; ++tries) {
    uint32_t candidate = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
    if (!candidate) return 11;
    uint8_t probe[DBX__R04101_TASTE_SIZE];
    // Only a clear "not found" accepts the candidate. A found key or a failed read moves on to
    // another number, for at most 64 tries.
    if (dbv000__02_gen_get_one_rec(DBX__A04101_ID, &candidate, 4, probe, sizeof(probe), kfgr::client()) ==
        DBV_NOT_FOUND)
      id = candidate;
  }
  if (!id) return 11;
  uint8_t t[DBX__R04101_TASTE_SIZE] = {};
  platform::put_u32(t, DBX__A04101_ID_OFFSET, id);
  platform::put_u16(t, DBX__A04101_RUF_REF_OFFSET, static_cast<uint16_t>(id));
  platform::put_u16(t, DBX__A04101_BEL_REF_OFFSET, static_cast<uint16_t>(id));
  t[DBX__A04101_PAR_EG_INDEX_OFFSET] = '0';
  t[DBX__A04101_TYP_OFFSET] = key_type;
  std::memcpy(t + DBX__A04101_TASTEN_RNR_OFFSET, number, 4);
  std::memcpy(t + DBX__A04101_ENDG_RNR_OFFSET, number, 4);
  std::memcpy(t + DBX__A04101_ID_RNR_OFFSET, number, 4);
  t[DBX__A04101_PROG_SPERRE_OFFSET] = kfgr_default_u8(kfgr_image::kKeyProgLock);
  t[DBX__A04101_SERVICE_ANFO_OFFSET] = kfgr_default_u8(kfgr_image::kKeyServiceMark);
  std::memcpy(t + DBX__A04101_RAHMENNR_OFFSET, key, 4);
  t[DBX__A04101_TASTEN_NR_OFFSET] = key_nr;
  return dbv041__01_crt_taste(t, kfgr::client()) == DBV_OK ? 0 : 11;
}

}  // namespace kfgr::eg
