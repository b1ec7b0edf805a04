// User function 36, the voice-box number scan, called through the views.
#include "uf_fixture.h"

namespace uf_test {
namespace {

class VoiceBoxScan : public UserFunctionTest {
 protected:
  static Bytes request(const std::vector<uint8_t>& position, uint16_t step = 10, uint16_t kinds = 2) {
    Bytes b(UF36_REQUEST);
    b.u32(UF36_R_KIND, 4).raw(UF36_R_POSITION, position).u16(UF36_R_OWNER_KINDS, kinds).u16(UF36_R_GROUP, 1);
    b.u16(UF36_R_STEP, step).u16(30, 50);
    return b;
  }
  // Walks the scan as the voice-box default does: the numbers found, in order.
  std::vector<std::string> walk(uint16_t step, uint16_t kinds = 2, size_t* calls = nullptr) {
    std::vector<std::string> found;
    std::vector<uint8_t> position(UF36_POSITION, 0);
    for (size_t n = 0; n < 100; ++n) {
      Out out = call(RECSTORE_UF_VOICE_BOX_NUMBER_SCAN, request(position, step, kinds));
      EXPECT_EQ(out.size(), UF36_SIZE);
      if (calls) *calls = n + 1;
      if (out.u32(UF36_RESULT) != 0 || out.u8(UF36_KIND) > UF36_KIND_NUMBER) break;
      if (out.u16(UF36_FOUND)) found.push_back(out.str(UF36_NUMBER, 5));
      position = out.bytes(UF36_NEXT, UF36_POSITION);
    }
    return found;
  }
};

TEST_F(VoiceBoxScan, WalksGroupOneInKeyOrderSkippingWhatABoxCannotTake) {
  add_number(1, 1, "12", 1);
  add_number(2, 1, "100", 1);
  add_number(3, 1, "101", 3);     // a hunt group's number
  add_number(4, 1, "102", 2);     // a key's number
  add_number(5, 1, "10345", 1);   // longer than a box number
  Address boxed = add_number(6, 1, "104", 1);
  add_number(7, 2, "105", 1);     // another group
  add_number(8, 1, "*7", 1);
  Bytes box;
  box.u32(DBX__A24301_ID_OFFSET, 900);
  connect(add(DBX__R24301_SPRACHBOX, box), DBX__S24301_SBOX_TO_RNR, boxed);

  EXPECT_EQ(walk(10), (std::vector<std::string>{"*7", "100", "102", "12"}));
  EXPECT_EQ(walk(10, 1), (std::vector<std::string>{"*7", "100", "12"}));
  // One number per step still reaches every number; the walk is the same.
  size_t calls = 0;
  EXPECT_EQ(walk(1, 2, &calls), (std::vector<std::string>{"*7", "100", "102", "12"}));
  EXPECT_GE(calls, 8u);
}

TEST_F(VoiceBoxScan, RefusedRequestsAndAnEmptyGroup) {
  std::vector<uint8_t> start(UF36_POSITION, 0);
  Out empty = call(RECSTORE_UF_VOICE_BOX_NUMBER_SCAN, request(start));
  EXPECT_EQ(empty.u32(UF36_RESULT), 0u);
  EXPECT_EQ(empty.u8(UF36_KIND), UF36_KIND_END);
  EXPECT_EQ(empty.u16(UF36_FOUND), 0u);
  Bytes wrong_kind = request(start);
  wrong_kind.u32(UF36_R_KIND, 3);
  Bytes no_group = request(start);
  no_group.u16(UF36_R_GROUP, 0);
  for (const Bytes& b : {wrong_kind, no_group, request(start, 51), request(start, 10, 0)}) {
    Out out = call(RECSTORE_UF_VOICE_BOX_NUMBER_SCAN, b);
    EXPECT_EQ(out.u32(UF36_RESULT), UF36_REFUSED);
  }
  // A short request reads as zeros: refused, not read beyond its end.
  EXPECT_EQ(call(RECSTORE_UF_VOICE_BOX_NUMBER_SCAN, Bytes().u32(0, 4)).u32(UF36_RESULT), UF36_REFUSED);
}

}  // namespace
}  // namespace uf_test
