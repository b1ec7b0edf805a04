// Module creation over port records that are already there.
#include "hardware_fixture.h"
#include "recstore/test_support.h"

namespace {

using hwtest::Hardware;

class ModulePorts : public Hardware {
 protected:
  // Moves a port record of a seeded module to another slot, so that a port record stands at
  // (frame, to_slot, port) with no module of its own there.
  void move_port(uint8_t frame, uint8_t slot, uint8_t port, uint8_t to_slot) {
    uint8_t key[3] = {frame, slot, port};
    ASSERT_EQ(dbv000__01_gen_set_one_attr(DBX__C01301_REA, 3, key, DBX__A01301_EINBAUPLATZ, 1, &to_slot, 13, 0, 0,
                                          client()),
              0u);
    uint8_t image[DBX__R01301_ANSCHLUSS_SIZE];
    ASSERT_TRUE(read_port(frame, to_slot, port, image));
  }
  size_t ports_at(uint8_t frame, uint8_t slot, uint8_t port) {
    size_t n = 0;
    for (const auto& rec : records(DBX__C01301_REA, 3, DBX__A01301_RAHMENNR_OFFSET, DBX__R01301_ANSCHLUSS_SIZE))
      n += rec[DBX__A01301_RAHMENNR_OFFSET] == frame && rec[DBX__A01301_EINBAUPLATZ_OFFSET] == slot &&
           rec[DBX__A01301_ANSCHLUSSNR_OFFSET] == port;
    return n;
  }
  uint32_t create(uint8_t slot, vs_bgtyp_t type) {
    vs_bginfo3_t info{};
    info.ebplnr = slot;
    info.bgtyp = type;
    auto r = kfgr__vs_bg_create3(hwtest::make_id(kfgr_raid_get(1)), info);
    return r.ok ? 0 : r.errorinfo.code;
  }
};

// A port record already at one of the new module's port numbers: the create is refused before it
// writes anything, and the port stays single.
TEST_F(ModulePorts, APortAlreadyInTheSlotRefusesTheModule) {
  for (uint8_t port : {1, 8}) {
    SCOPED_TRACE(port);
    move_port(1, 4, port, 5);
    size_t ports = count_ports(), modules = count_modules();
    EXPECT_EQ(create(5, VS_BGTYP_WX_S08), 18u);
    EXPECT_EQ(ports_at(1, 5, port), 1u);
    EXPECT_EQ(count_ports(), ports);
    EXPECT_EQ(count_modules(), modules);
    move_port(1, 5, port, 4);
  }
  // With the slot's ports gone, the same module is made with its eight ports.
  EXPECT_EQ(create(5, VS_BGTYP_WX_S08), 0u);
  for (uint8_t port = 1; port <= 8; ++port) EXPECT_EQ(ports_at(1, 5, port), 1u) << int(port);
}

// A controller made in a second frame with each of its writes failing in turn (among them the
// optional USB and Ethernet records): every failed write answers a failure and adds no module;
// the creation without a failing write makes it.
TEST_F(ModulePorts, AControllerWhoseWriteFailsIsNotMade) {
  vs_rainfo2_t f{};
  f.ranr = 2;
  f.ratyp = VS_RATYP_B;
  auto frame = kfgr__vs_ra_create2(f);
  ASSERT_TRUE(frame.ok) << frame.errorinfo.code;
  vs_bginfo3_t info{};
  info.ebplnr = 17;
  info.bgtyp = VS_BGTYP_WC1;
  const size_t modules = count_modules();
  for (uint64_t k = 1;; ++k) {
    recstore__write_faults_for_tests(1, k);
    auto r = kfgr__vs_bg_create3(frame.value.raid, info);
    const uint64_t writes = recstore__write_requests_for_tests(1);
    recstore__write_faults_off_for_tests();
    if (writes < k) {
      EXPECT_TRUE(r.ok) << "the creation without a failing write: " << r.errorinfo.code;
      EXPECT_EQ(count_modules(), modules + 1);
      break;
    }
    ASSERT_FALSE(r.ok) << "write " << k << " of " << writes << " failed, yet the controller was made";
    ASSERT_EQ(count_modules(), modules) << "write " << k;
  }
}

}  // namespace
