// Hotline destinations: the relation {source, kind 10 internal / 11 external} that links a
// subscriber's own-number key (or an MSN terminal) to the number or external destination a
// hotline calls.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "keys_internal.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"
#include "records.h"

using platform::get_u32;

namespace kfgr::keys {

namespace {

constexpr size_t kTvc = DBX__R08001_TLN_VERB_CFG_SIZE;
constexpr size_t kDest = DBX__R09301_EXT_ZIEL_SIZE;

bool hotline_in(uint32_t v, std::initializer_list<uint32_t> set) {
  for (uint32_t x : set)
    if (x == v) return true;
  return false;
}

// The relations of a source (whole records), at most 64.
uint32_t relations_of(const HotlineSource& s, std::vector<uint8_t>& block, uint32_t* count) {
  // The block starts with a 16-byte head: its size goes in at offset 0, and the number of
  // delivered records and the offset of the first one come back at 8 and 12.
  constexpr size_t kHead = 16, kMax = 64;
  block.assign(kHead + kTvc * kMax, 0);
  platform::put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
  uint32_t id = s.id;
  uint32_t v = s.terminal ? dbv040__08_get_eg_ass_tvc(&id, block.data(), kfgr::client())
                          : dbv041__07_get_taste_ass_tvc(&id, block.data(), kfgr::client());
  *count = 0;
  // A source without relations is no error: the count stays 0 and the callers' loops do nothing.
  if (v == DBV_NOT_FOUND) return 0;
  if (v != DBV_OK) return 11;
  const uint32_t delivered = get_u32(block.data(), 8), first = get_u32(block.data(), 12);
  // Only records that lie wholly inside the block are counted, whatever number the head reports.
  for (uint32_t i = 0; i < delivered && first + kTvc * (i + 1) <= block.size(); ++i) ++*count;
  // The records move to the front so that callers can address record i at kTvc * i; the ranges may
  // overlap, hence memmove.
  if (*count) std::memmove(block.data(), block.data() + first, kTvc * *count);
  return 0;
}

// Makes (or finds) the external destination of digits: mode 1 splits a leading seizure code off.
uint32_t external_make(const char* digits, uint8_t mode, uint32_t* id) {
  kfgr_extziel_req_t req{};
  std::memcpy(req.digits, digits, strnlen(digits, 24));
  req.kind = 1;
  req.create = mode;
  uint8_t out[kDest] = {};
  uint32_t res = kfgr_extziel_create(req, out);
  // Results 0 and 4 both leave a usable record in out, from which the id is taken.
  if (res != 0 && res != 4) return 12;
  *id = get_u32(out, DBX__A09301_ID_OFFSET);
  return 0;
}

}  // namespace

// Returns 0 with h ready for hotline_write, 12 for an unusable destination, 169 for a foreign
// speed-dial group and 11 when the number check fails. h is reset first, so its old contents are
// lost even on an error.
uint32_t hotline_check(const char destination[25], uint8_t speed_group, Hotline& h) {
  h = Hotline{};
  std::memcpy(h.text, destination, strnlen(destination, 24));
  const size_t n = strnlen(h.text, 24);
  if (n == 0) return 12;
  kfgr_rnp_check_t check{};
  if (n <= 8) {
    const uint32_t answer = kfgr_rnp_check(check, h.text, 1, 0);
    if (answer > 4) return 11;
    // Only answer 2 is decided from the record here; the other answers up to 4 go on to the
    // external checks below.
    if (answer == 2) {
      h.owner = check.record[DBX__A09201_RNR_BEW_ERG_OFFSET];
      if (hotline_in(h.owner, {1, 2, 3, 7, 11, 12, 13})) return 0;
      if (h.owner == 9) {
        // A speed-dial number belongs to a speed-dial group: the subscriber's own.
        if (check.record[DBX__A09201_RNR_KURZW_GRP_OFFSET] != speed_group) return 169;
        h.external = true;
        return 0;
      }
      if (h.owner == 10) {
        h.external = true;
        return 0;
      }
      // A number with any other owner is refused at once and not tried as external digits.
      return 12;
    }
  }
  // External digits: behind a trunk seizure code, or a VPN number.
  kfgr_rnr_split_t split;
  kfgr_rnr_prefix_split(split, h.text);
  if (split.lead[0]) {
    h.external = true;
    h.trunk_code = true;
    return 0;
  }
  // Prefixes are tried from the shortest up: 12345 is checked as 1, 12, 123 and so on until one
  // belongs to owner 10. h.text keeps all the digits.
  for (size_t len = 1; len <= n && len <= 8; ++len) {
    char prefix[9] = {};
    std::memcpy(prefix, h.text, len);
    const uint32_t answer = kfgr_rnp_check(check, prefix, 1, 0);
    if (answer > 4) return 11;
    if (answer == 2 && check.record[DBX__A09201_RNR_BEW_ERG_OFFSET] == 10) {
      h.owner = 10;
      h.external = true;
      return 0;
    }
  }
  return 12;
}

uint32_t hotline_delete(const HotlineSource& s) {
  std::vector<uint8_t> block;
  uint32_t count = 0;
  if (uint32_t e = relations_of(s, block, &count)) return e;
  // The keys are collected before the first deletion. Relations of other kinds stay, and a failed
  // deletion returns 11 without restoring those already deleted.
  std::vector<kfgr_tvc_key_t> keys;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* t = block.data() + kTvc * i;
    const uint8_t kind = t[DBX__A08001_LM_VERB_ART_OFFSET];
    if (kind != 10 && kind != 11) continue;
    // The second key word is built low byte first: kind 10 followed by a byte 1 gives 10 + 256 =
    // 266.
    keys.push_back({get_u32(t, 0), static_cast<uint32_t>(t[4]) | static_cast<uint32_t>(t[5]) << 8});
  }
  for (const kfgr_tvc_key_t& k : keys)
    if (!kfgr_tvc_delete(k)) return 11;
  return 0;
}

// Expects h as filled by hotline_check. Old hotline relations go first, then the new one is
// created and linked to its source and destination; an error midway undoes nothing here.
uint32_t hotline_write(const HotlineSource& s, const Hotline& h) {
  dbv_client_t* c = kfgr::client();
  if (uint32_t e = hotline_delete(s)) return e;
  const uint8_t kind = h.external ? 11 : 10;
  uint8_t image[kTvc] = {};
  platform::put_u32(image, DBX__A08001_QUELL_ID_OFFSET, s.id);
  image[DBX__A08001_LM_VERB_ART_OFFSET] = kind;
  image[DBX__A08001_DIENST_OFFSET] = 1;
  image[DBX__A08001_ZIELTYP_OFFSET] = h.external ? 5 : 4;
  // The connect calls name the new relation by this key: source id in bytes 0 to 3, kind in byte
  // 4, the rest zero.
  uint8_t key[8] = {};
  platform::put_u32(key, 0, s.id);
  key[4] = kind;
  uint32_t id = s.id;
  if (dbv080__01_crt_tvc(image, c) != DBV_OK) return 12;
  const uint32_t linked = s.terminal ? dbv080__01_conn_tvc_to_eg(key, &id, c) : dbv080__02_conn_tvc_to_taste(key, &id, c);
  if (linked != DBV_OK) return 12;
  // Eight characters are enough for internal and speed-dial numbers, since hotline_check accepts
  // those only up to that length; longer external digits are passed on from h.text.
  char number[9] = {};
  std::memcpy(number, h.text, strnlen(h.text, 8));
  if (!h.external)
    return dbv080__05_conn_tvc_to_rnr_z(key, kfgr::rec::RnrKey(1, number).bytes, c) == DBV_OK ? 0 : 12;
  uint32_t dest = 0;
  if (h.trunk_code || h.owner == 10) {
    if (uint32_t e = external_make(h.text, h.trunk_code ? 1 : 0, &dest)) return e;
  } else {
    // A speed-dial number leads to its own external destination.
    uint8_t out[4 + kDest + 4] = {};
    // The answer starts with a found word, and the record follows at offset 4; a zero word means
    // there is no destination.
    if (dbv092__06_get_rnr_ass_ext_ziel(kfgr::rec::RnrKey(1, number).bytes, out, c) != DBV_OK || !get_u32(out, 0))
      return 12;
    dest = get_u32(out, 4 + DBX__A09301_ID_OFFSET);
  }
  return dbv080__06_conn_tvc_to_eziel_z(key, &dest, c) == DBV_OK ? 0 : 12;
}

// The first relation of kind 10 or 11 decides the result. Without one, or on a failed read, out
// stays an empty string.
void hotline_read(const HotlineSource& s, char out[25]) {
  std::memset(out, 0, 25);
  std::vector<uint8_t> block;
  uint32_t count = 0;
  if (relations_of(s, block, &count)) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* t = block.data() + kTvc * i;
    const uint8_t kind = t[DBX__A08001_LM_VERB_ART_OFFSET];
    if (kind != 10 && kind != 11) continue;
    uint8_t key[8] = {};
    std::memcpy(key, t, 6);
    // Destinations: a number (found word at 28, record at 32), an external destination (found
    // word at 100, record at 104).
    uint8_t owners[104 + kDest] = {};
    if (dbv080__02_get_tvc_ass_div1(key, owners, kfgr::client()) != DBV_OK) return;
    if (kind == 10) {
      if (get_u32(owners, 28)) std::memcpy(out, owners + 32 + DBX__A09201_RNR_OFFSET, 9);
      return;
    }
    if (!get_u32(owners, 100)) return;
    const uint8_t* dest = owners + 104;
    // The digits behind their seizure code, cut to the field.
    char joined[40] = {};
    const size_t b = strnlen(reinterpret_cast<const char*>(dest + DBX__A09301_BELKZ_OFFSET), 4);
    std::memcpy(joined, dest + DBX__A09301_BELKZ_OFFSET, b);
    std::memcpy(joined + b, dest + DBX__A09301_ZIEL_RNR_OFFSET,
                strnlen(reinterpret_cast<const char*>(dest + DBX__A09301_ZIEL_RNR_OFFSET), 24));
    // A code of 4 characters and 24 digits make 28, of which the last 4 are dropped; out[24] stays
    // zero and ends the string.
    std::memcpy(out, joined, 24);
    return;
  }
}

}  // namespace kfgr::keys
