// What the active-feature routines share: subscriber kinds, number keys, record reads and the
// walk over the call numbers their searches make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/kfgr.h"

namespace kfgr::features {

constexpr size_t kEg = DBX__R04001_ENDGERAET_SIZE;
constexpr size_t kTaste = DBX__R04101_TASTE_SIZE;
constexpr size_t kSas = DBX__R06001_SAS_GRP_SIZE;
constexpr size_t kRnr = DBX__R09201_RNR_SIZE;

// Subscriber kinds (vs_aktlmtyp_t).
constexpr uint32_t kVudare = 1, kVudareInPar = 2, kMsn = 3, kAnalog = 4, kAnalogInPar = 5, kTaste6 = 6,
                   kTasteInPar = 7, kSasKind = 8, kSasParallel = 9;
inline bool is_terminal_kind(uint32_t t) { return t >= 1 && t <= 5; }
inline bool is_key_kind(uint32_t t) { return t == 6 || t == 7; }
inline bool is_sas_kind(uint32_t t) { return t == 8 || t == 9; }

// Row of the kind table a terminal type belongs to: 1 system telephones, 2 MSN, 3 analogue,
// 0 not a subscriber of the active features.
uint32_t terminal_row(uint32_t egtyp);
// Kind of a terminal record (1-5), 0 when its type is none of the table.
uint32_t terminal_kind(const uint8_t eg[kEg]);

// A call number as the number keys hold it: up to 9 characters, zero-padded.
struct Digits {
  char text[10] = {};
  Digits() = default;
  Digits(const char* p, size_t n) {
    size_t len = strnlen(p, n < 9 ? n : 9);
    std::memcpy(text, p, len);
  }
  bool empty() const { return text[0] == 0; }
};
// {group, 9 characters}.
struct RnrKey {
  uint8_t bytes[10] = {};
  RnrKey(uint8_t group, const Digits& d) {
    bytes[0] = group;
    std::memcpy(bytes + 1, d.text, 9);
  }
};

inline Digits digits_of(const vs_tlnrnr_t& r) { return Digits(r.tlnrnr, 4); }
// Copies up to n characters of a number into a fixed field (no terminator needed).
inline void put_text(char* dst, size_t n, const char* src) {
  std::memset(dst, 0, n);
  std::memcpy(dst, src, strnlen(src, n));
}

inline uint32_t u32(const uint8_t* p, size_t off) {
  uint32_t v;
  std::memcpy(&v, p + off, 4);
  return v;
}
inline uint32_t id_of(const vs_id_t& id) {
  uint32_t v;
  std::memcpy(&v, id.id, 4);
  return v;
}
inline vs_id_t id_from(uint32_t v) {
  vs_id_t i{};
  std::memcpy(i.id, &v, 4);
  return i;
}

// Record reads through the views; each returns the view result.
uint32_t read_rnr(uint8_t group, const Digits& d, uint8_t rnr[kRnr]);
uint32_t read_eg_by_id(uint32_t id, uint8_t eg[kEg]);
uint32_t read_eg(const uint8_t port_key[4], uint8_t eg[kEg]);
uint32_t read_taste_by_id(uint32_t id, uint8_t t[kTaste]);
uint32_t read_sas_by_id(uint32_t id, uint8_t sas[kSas]);

// Hunt-group memberships of a terminal (port key) or key (position): 12-byte records, at most
// kMaxMemberships. 1, or 0 when the read fails.
constexpr uint32_t kMaxMemberships = 250;
constexpr size_t kMembership = DBX__R06101_SAS_TLN_SIZE;
uint32_t memberships(bool key, const uint8_t* position, uint8_t* entries, uint32_t* count);

// The system telephone-book name of {1, number} (16 characters, empty when there is none).
void name_of(const Digits& d, char name[16]);
// The 4-character number field of a terminal, key or group record.
inline void number_field(char out[4], const uint8_t* rec, size_t offset) {
  std::memset(out, 0, 4);
  std::memcpy(out, rec + offset, strnlen(reinterpret_cast<const char*>(rec + offset), 4));
}

// A walk over the call numbers of digit-evaluation group 1 in key order, starting after the
// number key kept in a search cookie. next() yields each number record; false at the end of the
// group, or with *failed set when a download fails.
class RnrWalk {
 public:
  explicit RnrWalk(const uint8_t after[10]);
  bool next(uint8_t rnr[kRnr], bool* failed);
  // Key of the last record yielded.
  const uint8_t* last_key() const { return last_; }

 private:
  uint8_t last_[10] = {};
  uint8_t list_[12 + 10 * kRnr] = {};
  uint32_t count_ = 0, pos_ = 0;
  bool started_ = false, done_ = false;
  uint8_t pending_[10] = {};
};

// The search cookie of the protection and forwarding searches: 20 bytes {start flag, all flag,
// 2 spare, number key of the last number handed out (10), 6 spare}.
struct NumberCookie {
  uint8_t start;
  uint8_t all;
  uint8_t spare[2];
  uint8_t last[10];
  uint8_t spare2[6];
};
static_assert(sizeof(NumberCookie) == 20, "number-walk cookie");

}  // namespace kfgr::features
