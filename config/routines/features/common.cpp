// Shared reads of the active-feature routines.
#include "common.h"

#include <initializer_list>

#include "kfgr/helpers.h"
#include "platform/bytes.h"

namespace kfgr::features {

namespace {
bool features_common_in(uint32_t v, std::initializer_list<uint32_t> set) {
  for (uint32_t x : set)
    if (x == v) return true;
  return false;
}
}  // namespace

uint32_t terminal_row(uint32_t egtyp) {
  if (features_common_in(egtyp, {1, 7, 8, 9, 10, 11, 12, 20, 22, 25, 26, 31, 32, 39})) return 1;
  if (egtyp == 2) return 2;
  if (features_common_in(egtyp, {13, 14, 15, 16, 17, 21, 29, 34, 35, 36, 37, 38, 40, 41})) return 3;
  return 0;
}

uint32_t terminal_kind(const uint8_t eg[kEg]) {
  const bool par = u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET) != 0;
  switch (terminal_row(eg[DBX__A04001_TYP_OFFSET])) {
    case 1: return par ? kVudareInPar : kVudare;
    case 2: return kMsn;
    case 3: return par ? kAnalogInPar : kAnalog;
    default: return 0;
  }
}

uint32_t read_rnr(uint8_t group, const Digits& d, uint8_t rnr[kRnr]) {
  return dbv092__01_get_rnr(RnrKey(group, d).bytes, rnr, client());
}
uint32_t read_eg_by_id(uint32_t id, uint8_t eg[kEg]) { return dbv040__01_get_endgeraet_by_id(&id, eg, client()); }
uint32_t read_eg(const uint8_t port_key[4], uint8_t eg[kEg]) { return dbv040__01_get_endgeraet(port_key, eg, client()); }
uint32_t read_taste_by_id(uint32_t id, uint8_t t[kTaste]) { return dbv041__01_get_taste_by_id(&id, t, client()); }
uint32_t read_sas_by_id(uint32_t id, uint8_t sas[kSas]) { return dbv060__04_get_sas_by_id(&id, sas, client()); }

uint32_t memberships(bool key, const uint8_t* position, uint8_t* entries, uint32_t* count) {
  return key ? kfgr_taste_sastln_list(position, entries, count) : kfgr_eg_sastln_list(position, entries, count);
}

void name_of(const Digits& d, char name[16]) {
  std::memset(name, 0, 16);
  if (d.empty()) return;
  // Found word at 0, the name record at 4.
  uint8_t out[4 + DBX__R09101_TBUCH_SIZE] = {};
  if (dbv091__01_get_name_ass_rnr(RnrKey(1, d).bytes, out, client()) != DBV_OK || !u32(out, 0)) return;
  std::memcpy(name, out + 4 + DBX__A09101_TB_NAME_OFFSET, 16);
}

RnrWalk::RnrWalk(const uint8_t after[10]) {
  std::memcpy(pending_, after, 10);
  // A cookie without a key starts at the first number of group 1.
  started_ = pending_[0] != 0;
  if (!started_) pending_[0] = 1;
}

bool RnrWalk::next(uint8_t rnr[kRnr], bool* failed) {
  *failed = false;
  if (done_) return false;
  if (pos_ >= count_) {
    std::memset(list_, 0, sizeof list_);
    platform::put_u16(list_, 0, sizeof list_);
    // Mode 0 finds the first key at or after the start, mode 1 the keys after it.
    uint32_t res = dbv092__01_dld_get_all_rnr(pending_, list_, 10, started_ ? 1 : 0, client());
    started_ = true;
    if (res != DBV_OK) {
      done_ = true;
      *failed = res != DBV_NOT_FOUND;
      return false;
    }
    count_ = platform::get_u32(list_, 4);
    pos_ = 0;
    if (count_ == 0 || count_ > 10) {
      done_ = true;
      return false;
    }
    const uint8_t* last = list_ + 12 + (count_ - 1) * kRnr;
    pending_[0] = last[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
    std::memcpy(pending_ + 1, last + DBX__A09201_RNR_OFFSET, 9);
  }
  const uint8_t* r = list_ + 12 + pos_ * kRnr;
  if (r[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] != 1) {
    done_ = true;
    return false;
  }
  ++pos_;
  std::memcpy(rnr, r, kRnr);
  last_[0] = 1;
  std::memcpy(last_ + 1, r + DBX__A09201_RNR_OFFSET, 9);
  return true;
}

}  // namespace kfgr::features
