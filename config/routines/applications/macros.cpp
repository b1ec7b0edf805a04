// Macros of the computer interface: records `ci_makro` keyed by their number, valid numbers 0 to
// 199 (kind 1) and 1000 to 1199 (kind 2). The list holds every stored macro up to number 1199,
// lowest number first (not only the first 200). A number beyond 16 bits names no macro.
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "kfgr/web_terminals.h"
#include "platform/bytes.h"

namespace {

using kfgr::codes::kBadInput;
using kfgr::codes::kMissing;
using kfgr::codes::kViewFailed;

constexpr size_t kRec = DBX__R21201_CI_MAKRO_SIZE;
constexpr size_t kText = DBX__A21201_MAKRO_DATEN_LENGTH;  // 255 characters and a NUL
constexpr uint16_t kLastListed = 1199;
constexpr uint32_t kBatch = 100;

bool macros_valid_number(uint16_t nr) { return nr <= 199 || (nr >= 1000 && nr <= 1199); }
uint8_t kind_of(uint16_t nr) { return nr < 1000 ? 1 : 2; }

uint32_t macros_read(uint16_t nr, uint8_t rec[kRec]) { return dbv212__01_get_ci_makro(&nr, rec, kfgr::client()); }

vs_appmakro2_t to_info(const uint8_t rec[kRec]) {
  vs_appmakro2_t m{};
  m.nr = platform::get_u16(rec, DBX__A21201_MAKRO_NR_OFFSET);
  std::memcpy(m.makro, rec + DBX__A21201_MAKRO_DATEN_OFFSET, kText - 1);
  return m;
}

// Every macro numbered up to 1199 (at most 1200), in ascending order.
vs_appmakro2_t g_macros_list[kLastListed + 1];

// Fills g_list from the database. The view result (0 also for none).
uint32_t list_read(uint32_t* count) {
  *count = 0;
  static uint8_t block[12 + kBatch * kRec];
  uint16_t after = 0;
  bool first = true;
  for (;;) {
    std::memset(block, 0, 12);
    platform::put_u16(block, 0, sizeof block);
    uint32_t v = dbv000__01_gen_dld_get_recs(DBX__A21201_MAKRO_NR, &after, 2, kRec, kBatch, first ? 0 : 1, block,
                                             kfgr::client());
    if (v == DBV_NOT_FOUND) return DBV_OK;
    if (v != DBV_OK) return v;
    first = false;
    uint32_t got = platform::get_u32(block, 4);
    if (got > kBatch) got = kBatch;
    for (uint32_t i = 0; i < got; ++i) {
      const uint8_t* rec = block + 12 + i * kRec;
      after = platform::get_u16(rec, DBX__A21201_MAKRO_NR_OFFSET);
      if (after > kLastListed) return DBV_OK;
      g_macros_list[(*count)++] = to_info(rec);
    }
    if (got < kBatch) return DBV_OK;
  }
}

}  // namespace

kfgr_result_t<vs_appmakro2list_t> kfgr__vs_appmakro2list_get() {
  kfgr_result_t<vs_appmakro2list_t> r;
  uint32_t count = 0;
  if (list_read(&count) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value.vs_appmakro2list_t_len = count;
  r.value.vs_appmakro2list_t_val = g_macros_list;
  return r;
}

kfgr_result_t<vs_appmakro2_t> kfgr__vs_appmakro2_create(vs_appmakro2_t appmakro2) {
  kfgr_result_t<vs_appmakro2_t> r;
  // No count limit: every valid number may hold a macro, and the list shows them all, so the
  // creation needs no list read (which made creating n macros cost n list reads).
  const uint16_t nr = static_cast<uint16_t>(appmakro2.nr);
  if (appmakro2.nr > 0xFFFF || !macros_valid_number(nr)) return kfgr_status_set_error(r, kBadInput), r;
  uint8_t rec[kRec] = {};
  if (macros_read(nr, rec) == DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  std::memset(rec, 0, kRec);
  platform::put_u16(rec, DBX__A21201_MAKRO_NR_OFFSET, nr);
  kfgr_strcopy_cleared(reinterpret_cast<char*>(rec + DBX__A21201_MAKRO_DATEN_OFFSET), appmakro2.makro, kText - 1,
                       sizeof appmakro2.makro);
  rec[DBX__A21201_MAKRO_TYP_OFFSET] = kind_of(nr);
  if (dbv212__01_crt_ci_makro(rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = appmakro2;
  return r;
}

kfgr_result_t<vs_appmakro2_t> kfgr__vs_appmakro2_get(vs_appmakro2_t appmakro2) {
  kfgr_result_t<vs_appmakro2_t> r;
  uint8_t rec[kRec];
  if (appmakro2.nr > 0xFFFF || macros_read(static_cast<uint16_t>(appmakro2.nr), rec) != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  r.value = to_info(rec);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_appmakro2_set(vs_appmakro2_t appmakro2) {
  kfgr_result_t<vs_bool_t> r;
  const uint16_t nr = static_cast<uint16_t>(appmakro2.nr);
  if (appmakro2.nr > 0xFFFF || !macros_valid_number(nr)) return kfgr_status_set_error(r, kBadInput), r;
  uint8_t rec[kRec];
  if (macros_read(nr, rec) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  kfgr_strcopy_cleared(reinterpret_cast<char*>(rec + DBX__A21201_MAKRO_DATEN_OFFSET), appmakro2.makro, kText - 1,
                       sizeof appmakro2.makro);
  if (dbv212__01_set_ci_makro(&nr, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_appmakro2_delete(vs_appmakro2_t appmakro2) {
  kfgr_result_t<vs_bool_t> r;
  const uint16_t nr = static_cast<uint16_t>(appmakro2.nr);
  uint8_t rec[kRec];
  if (appmakro2.nr > 0xFFFF || macros_read(nr, rec) != DBV_OK) return kfgr_status_set_error(r, kMissing), r;
  // the macro's label goes with it, so that a later macro of the same number has none
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (dbv212__01_del_ci_makro(&nr, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (!kfgr__vs_genericinfo_set(vs_genericinfo_t{KFGR_GENERIC_MACRO_LABEL, uint32_t{nr} + 1u, {}, {}}).ok)
    return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  r.value = vs_bool_true;
  return r;
}

// The later macro records carry a label beside the text. The macro record has no room for it:
// it is kept in the generic text record under its own kind, keyed by the macro's number + 1
// (number 0 is a macro, object 0 is no key), and goes with the macro.
namespace {

uint32_t label_key(uint32_t nr) { return nr + 1; }

bool read_label(uint32_t nr, vs_appmakro3label_t& label) {
  label = vs_appmakro3label_t{};
  auto g = kfgr__vs_genericinfo_get(KFGR_GENERIC_MACRO_LABEL, label_key(nr));
  if (!g.ok) return false;
  static_assert(sizeof label.bezeichnung <= sizeof g.value.parts[0], "a label is one part");
  std::memcpy(label.bezeichnung, g.value.parts[0], sizeof label.bezeichnung);
  return true;
}

// Inside the caller's transaction; an empty label removes the record.
bool write_label(uint32_t nr, const vs_appmakro3label_t& label) {
  vs_genericinfo_t g{};
  g.kind = KFGR_GENERIC_MACRO_LABEL;
  g.objid = label_key(nr);
  std::memcpy(g.parts[0], label.bezeichnung, sizeof label.bezeichnung);
  return kfgr__vs_genericinfo_set(g).ok != 0;
}

vs_appmakro2_t macro_of(const vs_appmakro3_t& m) {
  vs_appmakro2_t v{};
  v.nr = m.nr;
  std::memcpy(v.makro, m.makro.makro, sizeof v.makro);
  return v;
}

template <class T, class F>
kfgr_result_t<T> failed_as(const F& from) {
  kfgr_result_t<T> r;
  static_cast<kfgr_status_t&>(r) = from;
  return r;
}

vs_appmakro3_t g_list3[kLastListed + 1];

}  // namespace

kfgr_result_t<vs_appmakro3list_t> kfgr__vs_appmakro3list_get() {
  kfgr_result_t<vs_appmakro3list_t> r;
  uint32_t count = 0;
  if (list_read(&count) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  for (uint32_t i = 0; i < count; ++i) {
    g_list3[i] = vs_appmakro3_t{};
    g_list3[i].nr = g_macros_list[i].nr;
    std::memcpy(g_list3[i].makro.makro, g_macros_list[i].makro, sizeof g_list3[i].makro.makro);
    if (!read_label(g_macros_list[i].nr, g_list3[i].bezeichnung)) return kfgr_status_set_error(r, kViewFailed), r;
  }
  r.value.vs_appmakro3list_t_len = count;
  r.value.vs_appmakro3list_t_val = g_list3;
  return r;
}

kfgr_result_t<vs_appmakro3_t> kfgr__vs_appmakro3_create(vs_appmakro3_t appmakro3) {
  kfgr_result_t<vs_appmakro3_t> r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  auto made = kfgr__vs_appmakro2_create(macro_of(appmakro3));
  if (!made.ok) return failed_as<vs_appmakro3_t>(made);
  if (!write_label(appmakro3.nr, appmakro3.bezeichnung)) return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  r.value = appmakro3;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_appmakro3_set(vs_appmakro3_t appmakro3) {
  kfgr_result_t<vs_bool_t> r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  auto set = kfgr__vs_appmakro2_set(macro_of(appmakro3));
  if (!set.ok) return set;
  if (!write_label(appmakro3.nr, appmakro3.bezeichnung)) return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_appmakro3_delete(vs_appmakro3_t appmakro3) {
  return kfgr__vs_appmakro2_delete(macro_of(appmakro3));
}
