// The fixture with which uishot draws the hardware plug-in's pages filled, as a user sees them:
// "online-v14", an online system of release 6.1 (interface version 14) with one frame, whose
// service server is a FakeTelvo. The frame sheet shows pages 120 and 409; the frame setup
// wizard pages 116, 143, 117 and 119.
#include "frame_folder.h"
#include "frame_sheet.h"
#include "module_sheet.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "frame_wizard.h"
#include "hardware_fixture.h"
#include "root_folder.h"
#include "uishot_modules.h"

namespace hardware_test {
namespace {

// The test fixture's set-up outside a test run, with uishot's own host left in place.
class OnlineFrames : public HardwareTest {
 public:
  OnlineFrames() {
    use_scripted_host = false;
    SetUp();
    online(14);
    frames = {frame(11, 1, 4, 1, 2)};
    frames[0].stainfo1 = 0x0F;
    frames[0].stainfo2 = 0x30;
    server_->on<&ITelvo5::ra_default2>([](vs_rainfo2_t** out) { return *out = task_copy(frame(0, 2)), S_OK; });
    server_->on<&ITelvo::ranrlist_get_cand>([](vs_ulist_t** out) {
      *out = task_list<vs_ulist_t>(std::vector<unsigned>{2, 3, 4});
      return S_OK;
    });
    server_->on<&ITelvo::ratyplist_get_cand>([](unsigned, vs_ratyplist_t** out) {
      *out = task_list<vs_ratyplist_t>(std::vector<vs_ratyp_t>{static_cast<vs_ratyp_t>(1), static_cast<vs_ratyp_t>(4)});
      return S_OK;
    });
  }
  ~OnlineFrames() override {
    frvhardware::CHardwarePidlContainer::ClearAll();
    {
      std::lock_guard hold(frvhardware::FrameRegistryLock());
      frvhardware::GetFrameContainer(id_of(11)).ClearAll();
    }
    TearDown();
  }
  void TestBody() override {}
  void script_modules() {
    server_->on<&ITelvo8::bginfo3list_get>([](vs_id_t, vs_bginfo3list_t** out) {
      vs_bginfo3_t m{};
      m.bgid = id_of(31);
      m.ebplnr = 17;
      m.bgtyp = VS_BGTYP_WC1;
      m.anzan = 56;
      m.status.btzus = VS_BTZUS_NICHT_GESPERRT;
      std::memcpy(&m.versionstr, "V4.0.31", 7);
      *out = task_list<vs_bginfo3list_t>(std::vector<vs_bginfo3_t>{m});
      return S_OK;
    });
    server_->on<&ITelvo::bgnrlist_get_cand>([](vs_id_t, vs_ulist_t** out) {
      *out = task_list<vs_ulist_t>(std::vector<unsigned>{1, 2});
      return S_OK;
    });
    server_->on<&ITelvo12::sbginfo4_get>([](vs_id_t id, vs_sbginfo4_t** out) {
      vs_sbginfo4_t c{};
      c.bgid = id;
      c.sbgcap = 1;
      c.flags = 0x8E;  // V.24 no. 1 and 2, USB, Ethernet
      c.v24param1.baudrate = 9600;
      c.v24param1.databits = 8;
      *out = task_copy(c);
      return S_OK;
    });
  }
  const vs_rainfo2_t& first_frame() const { return frames[0]; }
};

bool open_template(UishotOpen& open) {
  OnlineFrames fixture;
  switch (open.template_id) {
    case frvhardware::IDD_FRAME_GENERAL:
    case frvhardware::IDD_CONTROL_SECTIONS: {
      platform::shell::LPCITEMIDLIST item = nullptr;
      if (FAILED(frvhardware::CHardwarePidlContainer::AddFrameRecord(fixture.first_frame(), &item))) return false;
      std::vector<Ferovan::CPidl> items;
      items.emplace_back();
      items.back().Assign(item);
      frvhardware::ShowFrameSheet(nullptr, 0, items);
      return true;
    }
    case frvhardware::IDD_WIZ_INTRO:
    case frvhardware::IDD_WIZ_NUMBER:
    case frvhardware::IDD_WIZ_TYPE:
    case frvhardware::IDD_WIZ_COMPLETION:
      frvhardware::RunFrameSetupWizard(0);
      return true;
    case 146:
    case 148:
    case 399:
    case 402: {
      // One controller module of frame 1 in slot 17.
      platform::shell::LPCITEMIDLIST frame_item = nullptr;
      if (FAILED(frvhardware::CHardwarePidlContainer::AddFrameRecord(fixture.first_frame(), &frame_item))) return false;
      fixture.script_modules();
      {
        std::lock_guard hold(frvhardware::FrameRegistryLock());
        ComPtr<platform::shell::IEnumIDList> items;
        if (FAILED(frvhardware::GetFrameContainer(id_of(11)).CreateEnum(nullptr, 0, platform::shell::SHCONTF_FOLDERS,
                                                                         items.put())))
          return false;
      }
      std::vector<Ferovan::CPidl> items(1);
      platform::shell::LPITEMIDLIST slot = frvhardware::CreateRahmenPidl(17);
      items[0].Assign(slot);
      platform::shell::free_list(slot);
      frvhardware::ShowModuleSheet(nullptr, 0, id_of(11), items, nullptr);
      return true;
    }
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered = uishot_register_module("frvhardware", &frvhardware::module_resources) &&
                                         uishot_register_fixture("frvhardware", "online-v14", open_template);

}  // namespace
}  // namespace hardware_test
