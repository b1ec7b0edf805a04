// Creating objects on ports over a fake service server: the ports of a module's container are
// handed to the creation commands as the module menu hands them.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "frame_folder.h"
#include "frvtools/error.h"
#include "hardware_fixture.h"
#include "module_create.h"
#include "module_items.h"

namespace hardware_test {
namespace {

using namespace frvhardware;
namespace com = platform::com;
using com::E_FAIL;

class ModuleCreateTest : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    online(10);
    // Port 1 of module 31 in slot 4 of frame 11, held by the module's container.
    std::lock_guard hold(ModuleRegistryLock());
    header_ = CBaugruppenPidl::CreatePortItem(kKindPortHeader, 1, 0);
    CBaugruppenItem row(header_, kKindPortHeader, id_of(31));
    row.records.port = 1;
    GetModuleContainer(key_).InsertItem(header_, row);  // the container owns the list now
  }
  void TearDown() override {
    ResetModuleRegistry();
    HardwareTest::TearDown();
  }
  PortSelection ports() {
    return {id_of(31), key_, {header_}, 0, [this](LPCITEMIDLIST item) { announced.push_back(item); }};
  }

  ModuleKey key_{id_of(11), 4};
  LPITEMIDLIST header_ = nullptr;
  std::vector<LPCITEMIDLIST> announced;
};

// A line whose proposal names no trunk group gets one of its own; when the line then cannot be
// made, that group is removed again and the line's error is raised.
TEST_F(ModuleCreateTest, ATrunkGroupMadeForAFailedLineIsRemovedAgain) {
  server_->on<&ITelvo::xltginfo_default>([](vs_id_t bgid, unsigned port, vs_xltgtyp_t type, vs_xltginfo_t** out) {
    vs_xltginfo_t l{};
    l.bgid = bgid;
    l.annr = port;
    l.xltgtyp = type;
    *out = task_copy(l);
    return S_OK;
  });
  server_->on<&ITelvo5::bndlinfo2_default>([](vs_xltgtyp_t, vs_bndlinfo2_t** out) {
    *out = task_copy(vs_bndlinfo2_t{});
    return S_OK;
  });
  server_->on<&ITelvo5::bndl_create2>([](vs_bndlinfo2_t* in, vs_bndlinfo2_t** out) {
    in->bndlid = id_of(512);
    *out = task_copy(*in);
    return S_OK;
  });
  bool refuse = true;
  std::vector<vs_xltginfo_t> made;
  server_->on<&ITelvo::xltg_create>([&](vs_xltginfo_t* in, vs_xltginfo_t** out) {
    if (refuse) {
      set_thread_error(u"No channels left.");
      return E_FAIL;
    }
    in->xltgid = id_of(401);
    made.push_back(*in);
    *out = task_copy(*in);
    return S_OK;
  });
  std::vector<uint32_t> removed;
  server_->on<&ITelvo::bndl_delete>([&](vs_id_t id, vs_bool_t** out) {
    removed.push_back(IdKey(id));
    *out = task_copy(vs_bool_true);
    return S_OK;
  });

  try {
    NewExternalLines(ports(), VS_XLTGTYP_S0AS, false);
    ADD_FAILURE() << "the failure of the line is raised";
  } catch (const FrvComError& e) {
    EXPECT_EQ(e.error(), E_FAIL);
    EXPECT_EQ(e.Description(), "No channels left.");
  }
  EXPECT_EQ(removed, std::vector<uint32_t>{512});
  EXPECT_TRUE(announced.empty());

  refuse = false;
  EXPECT_EQ(NewExternalLines(ports(), VS_XLTGTYP_S0AS, false), S_OK);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(IdKey(made[0].bndlid), 512u) << "the line is put into its new group";
  EXPECT_EQ(removed.size(), 1u);
  EXPECT_EQ(announced.size(), 1u);
}

}  // namespace
}  // namespace hardware_test
