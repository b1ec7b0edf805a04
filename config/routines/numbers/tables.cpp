// In-memory number tables: one array of 4-character call numbers per number kind.
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <vector>

#include "internal.h"
#include "kfgr/helpers.h"

namespace {

constexpr uint32_t kKinds[] = {1, 2, 3, 4, 5, 14, 15, 16, 17, 18};
char (*g_tables[19])[4] = {};

// While a routine transaction is open every change to the tables is logged with what it
// replaced, so an undone transaction takes the tables back with the database.
constexpr int32_t kAllocated = -1, kBuilt = -2;
struct Change {
  uint32_t kind;
  int32_t slot;  // kAllocated: the table was allocated; kBuilt: the tables were filled
  char old[4];
};
std::vector<Change> g_log;
bool g_logging = false;

// The tables are filled from the database on first use (rnrtab_build_later).
bool (*g_builder)() = nullptr;
bool g_built = true;
// Set while the builder runs, because table calls made from inside it come through ensure_built
// again and would otherwise start a second build.
bool g_building = false;

void free_tables() {
  for (auto& t : g_tables) {
    std::free(t);
    t = nullptr;
  }
}

void ensure_built() {
  if (g_built || g_building || !g_builder) return;
  // A build inside a routine transaction reads what the transaction wrote: its abort must drop
  // the tables, and the build itself is not logged entry by entry.
  if (g_logging) g_log.push_back(Change{0, kBuilt, {}});
  const bool logging = g_logging;
  g_logging = false;
  g_building = true;
  g_built = g_builder();
  g_building = false;
  g_logging = logging;
  if (!g_built) free_tables();  // tried again at the next use
}

void note(uint32_t kind, int32_t slot, const char* old) {
  if (!g_logging) return;
  Change c{kind, slot, {}};
  if (old) std::memcpy(c.old, old, 4);
  g_log.push_back(c);
}

bool known_kind(uint32_t kind) {
  for (uint32_t k : kKinds)
    if (k == kind) return true;
  return false;
}

// Only the first character is checked: a digit, # or *. That also keeps stored numbers apart from
// free slots, whose first byte is 0 or 1.
bool valid_number(const char n[4]) {
  char c = n[0];
  return (c >= '0' && c <= '9') || c == '#' || c == '*';
}

// Op 1 allocates the table and returns null if it already exists; op 2 returns the existing table
// or null; other values return null.
kfgr_rnrslot_t* table_op(uint32_t kind, uint8_t op) {
  // The build has to come before the test below: it may allocate this table, and op 1 must then
  // return null instead of the existing table.
  ensure_built();
  if (op == 1) {
    if (g_tables[kind]) return nullptr;
    return kfgr::rnrtab(kind, true);
  }
  if (op == 2) return kfgr::rnrtab(kind, false);
  return nullptr;
}

}  // namespace

uint32_t kfgr_rnrtab_size(uint32_t kind) {
  if (!known_kind(kind)) return 0;
  if (kind == 3) return 512;
  if (kind == 4) return 16;
  if (kind == 5) return 20;
  return 2048;
}

namespace kfgr {
char (*rnrtab(uint32_t kind, bool allocate))[4] {
  if (!known_kind(kind)) return nullptr;
  ensure_built();
  if (!g_tables[kind] && allocate) {
    // The zero fill matters because a slot whose first byte is 0 counts as free in
    // kfgr_rnrtab_add.
    g_tables[kind] = static_cast<char(*)[4]>(std::calloc(kfgr_rnrtab_size(kind), 4));
    if (g_tables[kind]) note(kind, kAllocated, nullptr);
  }
  return g_tables[kind];
}

// With no builder left, g_built goes to true so that later calls start from empty tables without a
// build. The log is dropped too, since its entries describe freed tables.
void rnrtab_free_all() {
  free_tables();
  g_log.clear();
  g_builder = nullptr;
  g_built = true;
}

void rnrtab_build_later(bool (*build)()) {
  rnrtab_free_all();
  g_builder = build;
  g_built = false;
}

// The mark is the log length, so a later mark can be undone alone: after marks 0 and 5, undoing to
// 5 keeps the first five entries.
size_t rnrtab_log_mark() {
  g_logging = true;
  return g_log.size();
}

// Goes backwards so that a slot changed twice ends with its oldest value, and a table allocated
// after the mark has its slots restored before it is freed. Logging stays on.
void rnrtab_log_undo(size_t mark) {
  while (g_log.size() > mark) {
    const Change& c = g_log.back();
    if (c.slot == kBuilt) {
      free_tables();
      g_built = false;
    } else if (c.slot == kAllocated) {
      std::free(g_tables[c.kind]);
      g_tables[c.kind] = nullptr;
    } else if (g_tables[c.kind]) {
      std::memcpy(g_tables[c.kind][c.slot], c.old, 4);
    }
    g_log.pop_back();
  }
}

void rnrtab_log_stop() {
  g_logging = false;
  g_log.clear();
}
}  // namespace kfgr

kfgr_rnrslot_t* kfgr_rnrtab1(uint8_t op) { return table_op(1, op); }
kfgr_rnrslot_t* kfgr_rnrtab2(uint8_t op) { return table_op(2, op); }
kfgr_rnrslot_t* kfgr_rnrtab3(uint8_t op) { return table_op(3, op); }
kfgr_rnrslot_t* kfgr_rnrtab4(uint8_t op) { return table_op(4, op); }
kfgr_rnrslot_t* kfgr_rnrtab5(uint8_t op) { return table_op(5, op); }
kfgr_rnrslot_t* kfgr_rnrtab14(uint8_t op) { return table_op(14, op); }
kfgr_rnrslot_t* kfgr_rnrtab15(uint8_t op) { return table_op(15, op); }
kfgr_rnrslot_t* kfgr_rnrtab16(uint8_t op) { return table_op(16, op); }
kfgr_rnrslot_t* kfgr_rnrtab17(uint8_t op) { return table_op(17, op); }
kfgr_rnrslot_t* kfgr_rnrtab18(uint8_t op) { return table_op(18, op); }

// All 4 bytes are compared and stored, so a shorter number must be zero-padded the same way on
// each call: 12 is '1', '2', 0, 0.
uint32_t kfgr_rnrtab_add(const char number[4], uint32_t kind) {
  if (!number || !valid_number(number)) return 0;
  auto* t = kfgr::rnrtab(kind, true);
  if (!t) return 0;
  uint32_t n = kfgr_rnrtab_size(kind);
  // A number is held once: adding it again changes nothing.
  for (uint32_t i = 0; i < n; ++i)
    if (std::memcmp(t[i], number, 4) == 0) return 1;
  // Takes the first slot that was never used (first byte 0) or was removed (first byte 1); a full
  // table gives 0.
  for (uint32_t i = 0; i < n; ++i)
    if (t[i][0] == 0 || t[i][0] == 1) {
      note(kind, static_cast<int32_t>(i), t[i]);
      std::memcpy(t[i], number, 4);
      return 1;
    }
  return 0;
}

void kfgr_rnrtab_remove(const char number[4], uint32_t kind) {
  if (!number || number[0] > '9') return;
  auto* t = kfgr::rnrtab(kind, false);
  if (!t) return;
  uint32_t n = kfgr_rnrtab_size(kind);
  for (uint32_t i = 0; i < n; ++i)
    if (std::memcmp(t[i], number, 4) == 0) {
      note(kind, static_cast<int32_t>(i), t[i]);
      std::memset(t[i], 0, 4);
      // The slot becomes 1, 0, 0, 0, which no valid number equals and which kfgr_rnrtab_add may
      // reuse.
      t[i][0] = 1;
      return;
    }
}

uint32_t kfgr_rnrtab_contains(const char number[4], uint32_t kind) {
  auto* t = kfgr::rnrtab(kind, false);
  if (!t || !number) return 0;
  uint32_t n = kfgr_rnrtab_size(kind);
  for (uint32_t i = 0; i < n; ++i)
    if (std::memcmp(t[i], number, 4) == 0) return 1;
  return 0;
}

kfgr_result_t<kfgr_rnr_text_t> kfgr_default_rnr_free_get() {
  kfgr_result_t<kfgr_rnr_text_t> r;
  kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  char start[5] = {};
  if (image) std::memcpy(start, image->bytes + kfgr_image::kStartNumber, 4);
  size_t width = strnlen(start, 4);
  if (width == 0) {
    kfgr_status_set_error(r, 14);
    return r;
  }
  // Count up within the start number's width; a number is free when no table holds it.
  uint32_t value = kfgr_str_to_uint(10, static_cast<uint32_t>(width), start);
  // For a start number of 200 the width is 3 and limit becomes 1000, so 200 to 999 are tried;
  // running out gives error 14, as does a missing start number.
  uint32_t limit = 1;
  for (size_t i = 0; i < width; ++i) limit *= 10;
  for (uint32_t v = value; v < limit; ++v) {
    char text[4] = {};
    kfgr_uint_to_str(10, static_cast<uint32_t>(width), v, text);
    bool used = false;
    for (uint32_t kind : {1u, 3u, 14u, 15u, 17u}) used = used || kfgr_rnrtab_contains(text, kind);
    if (!used) {
      std::memcpy(r.value.text, text, width);
      std::memcpy(r.value.text + 5, text, width);  // repeated behind it
      return r;
    }
  }
  kfgr_status_set_error(r, 14);
  return r;
}

// Kind 1 takes the number whatever the terminal, and type and hw decide the rest: type 26 yields
// 1, 14, 15, 17, 16 and 18, type 2 yields 1, 14 and 17. With at most six entries, kinds[8] has
// room.
uint32_t kfgr_rnrtab_add_terminal(const char number[4], uint8_t type, uint8_t hw) {
  auto in = [](uint8_t v, std::initializer_list<uint8_t> set) {
    for (uint8_t s : set)
      if (s == v) return true;
    return false;
  };
  bool handset = in(type, {9, 10, 11, 12, 25, 26, 27, 30, 31, 32, 33, 39});
  bool system = in(type, {1, 6});
  bool analogue = in(type, {13, 15, 40, 41});
  bool ip = type == 20;
  bool plain = in(type, {2, 22});  // MSN and software terminals
  uint32_t kinds[8];
  size_t n = 0;
  kinds[n++] = 1;
  if (system || analogue || handset || ip) {
    kinds[n++] = 14;
    kinds[n++] = 15;
    kinds[n++] = 17;
  } else if (plain) {
    kinds[n++] = 14;
    kinds[n++] = 17;
  }
  if (in(type, {26, 31, 32, 39}) || (ip && in(hw, {9, 11, 27, 28}))) kinds[n++] = 16;
  if (in(type, {26, 31, 32, 39}) || (ip && in(hw, {9, 28})) || (system && in(hw, {6, 9, 12, 17, 18, 21, 25, 28})))
    kinds[n++] = 18;
  uint32_t ok = 1;
  // The &= does not short-circuit, so each table is tried even after one fails, and the result is
  // 1 only when every add returned 1.
  for (size_t i = 0; i < n; ++i) ok &= kfgr_rnrtab_add(number, kinds[i]);
  return ok;
}
