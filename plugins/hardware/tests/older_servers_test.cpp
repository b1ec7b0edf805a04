// Modules and frames on servers without the newer interfaces: the older method is called and its
// answer is what the user gets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hardware_fixture.h"
#include "platform/bytes.h"
#include "records.h"

namespace hardware_test {
namespace {

using namespace frvhardware;

template <class T>
T filled(uint8_t byte) {
  T r;
  std::memset(static_cast<void*>(&r), byte, sizeof r);
  return r;
}

class OlderServers : public HardwareTest {};

// A module reset goes to bg_reset3 from version 8 and to bg_reset from version 4; the older
// answer is widened. A server before version 4 cannot reset a module.
TEST_F(OlderServers, ModuleResetTakesTheMethodTheServerHas) {
  for (int version : {3, 4, 7, 8, 15}) {
    SCOPED_TRACE("interface version " + std::to_string(version));
    auto server = make_fake<FakeTelvo>(answers_of(version));
    std::vector<uint32_t> reset;
    server->on<&ITelvo4::bg_reset>([&](vs_id_t id, vs_bginfo2_t** out) {
      reset.push_back(platform::get_u32(id.id, 0));
      vs_bginfo2_t r = filled<vs_bginfo2_t>(0x44);
      r.bgid = id;
      return *out = task_copy(r), S_OK;
    });
    server->on<&ITelvo8::bg_reset3>([&](vs_id_t id, vs_bginfo3_t** out) {
      reset.push_back(platform::get_u32(id.id, 0) + 1000);
      vs_bginfo3_t r = filled<vs_bginfo3_t>(0x88);
      r.bgid = id;
      return *out = task_copy(r), S_OK;
    });
    ITelvo* t = static_cast<ITelvo*>(static_cast<ITelvo15*>(server.get()));
    if (version < 4) {
      EXPECT_THROW(ResetModule(t, id_of(7)), platform::com::ComError);
      EXPECT_TRUE(reset.empty());
      continue;
    }
    const vs_bginfo3_t module = ResetModule(t, id_of(7));
    EXPECT_EQ(reset, std::vector<uint32_t>{version >= 8 ? 1007u : 7u});
    EXPECT_EQ(platform::get_u32(module.bgid.id, 0), 7u);
    EXPECT_EQ(module.ebplnr, version >= 8 ? 0x88888888u : 0x44444444u);
  }
}

// The frame the user is offered comes from the server's proposal: ra_default2 from version 5,
// ra_default before, whose answer fills the record's older part and marks every field valid.
TEST_F(OlderServers, FrameProposalIsTheServersAnswer) {
  for (int version : {1, 4, 5, 15}) {
    SCOPED_TRACE("interface version " + std::to_string(version));
    auto server = make_fake<FakeTelvo>(answers_of(version));
    server->on<&ITelvo::ra_default>([](vs_rainfo_t** out) {
      vs_rainfo_t r = filled<vs_rainfo_t>(0);
      r.ranr = 3;
      r.ratyp = VS_RATYP_B;
      return *out = task_copy(r), S_OK;
    });
    server->on<&ITelvo5::ra_default2>([](vs_rainfo2_t** out) {
      vs_rainfo2_t r = filled<vs_rainfo2_t>(0);
      r.ranr = 5;
      r.ratyp = VS_RATYP_B;
      r.flags = 3;
      return *out = task_copy(r), S_OK;
    });
    ITelvo* t = static_cast<ITelvo*>(static_cast<ITelvo15*>(server.get()));
    vs_rainfo2_t offered{};
    offered.ranr = 99;
    ReadFrameDefaults(t, offered);
    EXPECT_EQ(offered.ranr, version >= 5 ? 5u : 3u);
    EXPECT_EQ(offered.ratyp, VS_RATYP_B);
    EXPECT_EQ(server->count(version >= 5 ? "ra_default2" : "ra_default"), 1u);
    EXPECT_EQ(server->count(version >= 5 ? "ra_default" : "ra_default2"), 0u);
  }
}

}  // namespace
}  // namespace hardware_test
