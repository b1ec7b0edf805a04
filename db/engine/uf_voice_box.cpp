// User function 36: the voice-box number scan. Each call examines a bounded run of call numbers
// of one digit-evaluation group, in key order from the position the caller hands back, and answers
// the first number a voice box can take; the caller repeats until it has what it needs.
#include <cstring>

#include "uf_common.h"

namespace {

using netdb::Task;

constexpr size_t kKey = DBX__C09201_RNR_LENGTH;  // group, then 9 digits
constexpr size_t kStarted = 10;                  // offset of the started mark in the position
constexpr uint16_t kDefaultStep = 10, kMaxStep = 50;
constexpr size_t kNumberMax = 4;                 // a voice box's numbers have at most 4 characters

// A number a voice box can take: its owner kind (evaluation result) is 1 (terminal) or, when
// allowed, 2 (key), it fits in 4 characters and no voice box holds it.
bool usable(Task* t, const uint8_t* image, uint16_t owner_kinds) {
  uint8_t kind = image[DBX__A09201_RNR_BEW_ERG_OFFSET];
  if (kind < 1 || kind > owner_kinds || kind > 2) return false;
  size_t n = strnlen(reinterpret_cast<const char*>(image + DBX__A09201_RNR_OFFSET), DBX__A09201_RNR_LENGTH);
  if (n == 0 || n > kNumberMax) return false;
  netdb::Address self = uf::current_address(t);
  return uf::owner_of(t, self, DBX__S24301_SBOX_TO_RNR) != netdb::S_OKAY;
}

}  // namespace

void recstore__uf_voice_box_number_scan(dbv_client_t* client, const uint8_t* arguments, size_t argument_size,
                                        uint8_t* output, size_t output_room, uint32_t* output_length) {
  uf::Output out(output, output_room, output_length);
  uf::Context ctx;
  if (!out.fits(0, UF36_SIZE) || !uf::open_call(client, &ctx, out, UF36_SIZE)) return;
  uf::Input in(arguments, argument_size);
  uint8_t position[UF36_POSITION] = {};
  in.copy(UF36_R_POSITION, position, sizeof position);
  out.put(UF36_NEXT, position, sizeof position);
  const uint16_t owner_kinds = in.u16(UF36_R_OWNER_KINDS);
  const uint16_t group = in.u16(UF36_R_GROUP);
  uint16_t step = in.u16(UF36_R_STEP);
  if (step == 0) step = kDefaultStep;
  if (in.u32(UF36_R_KIND) != 4 || owner_kinds == 0 || group == 0 || group > 255 || step > kMaxStep) {
    out.u32(UF36_RESULT, UF36_REFUSED);
    return;
  }
  Task* t = ctx.task;

  // Places the key position on the first number after the scan position (the group's first
  // number at the start); false when the group has no further number.
  auto first = [&]() -> bool {
    uint8_t key[kKey] = {};
    int s;
    if (position[kStarted]) {
      std::memcpy(key, position, kKey);
      s = t->key_find(DBX__C09201_RNR, key);
      if (s == netdb::S_OKAY || s == netdb::S_NOTFOUND) s = t->key_next(DBX__C09201_RNR);
    } else {
      key[0] = static_cast<uint8_t>(group);
      s = t->key_find(DBX__C09201_RNR, key);
      if (s == netdb::S_NOTFOUND) s = t->key_next(DBX__C09201_RNR);
    }
    return s == netdb::S_OKAY;
  };

  uint8_t kind = UF36_KIND_END;
  bool on = first();
  for (uint16_t examined = 0; on; ++examined) {
    uint8_t key[kKey];
    if (t->key_read(DBX__C09201_RNR, key) != netdb::S_OKAY || key[0] != group) break;  // past the group
    if (examined == step) {
      kind = UF36_KIND_NONE;  // this step's run is used up: the caller goes on from here
      break;
    }
    std::memcpy(position, key, kKey);
    position[kStarted] = 1;
    uint8_t image[DBX__R09201_RNR_SIZE];
    if (uf::read_current(t, image, sizeof image) != netdb::S_OKAY) break;
    if (usable(t, image, owner_kinds)) {
      kind = UF36_KIND_NUMBER;
      out.u16(UF36_FOUND, 1);
      out.put(UF36_NUMBER, image + DBX__A09201_RNR_OFFSET, kNumberMax);
      break;
    }
    // The owner check moved the current record; go on from the number just examined.
    if (t->key_find(DBX__C09201_RNR, key) != netdb::S_OKAY) break;
    on = t->key_next(DBX__C09201_RNR) == netdb::S_OKAY;
  }
  out.u8(UF36_KIND, kind);
  out.put(UF36_NEXT, position, sizeof position);
}
