// The fixture with which uishot draws the DECT pages of the port sheet filled: "dect-v14", an
// online system of interface version 14 whose service server is a FakeTelvo, with one fixed part
// (page 158) or one radio-part port in a reflective environment (page 320).
#include <cstring>

#include "hardware_fixture.h"
#include "items.h"
#include "module_items.h"
#include "platform/shell/desktop.h"
#include "port_sheet.h"
#include "uishot_modules.h"

namespace hardware_test {
namespace {

class OnlineDect : public HardwareTest {
 public:
  OnlineDect() {
    use_scripted_host = false;
    SetUp();
    online(14);
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
      *out = task_copy(p == VS_SYSPARAM_MAX_FPBUSYLIMIT_VAL ? 8u : p == VS_SYSPARAM_MAX_FPLTGLEN_VAL ? 500u : 24u);
      return S_OK;
    });
  }
  ~OnlineDect() override {
    frvhardware::ResetModuleRegistry();
    TearDown();
  }
  void TestBody() override {}
};

bool open_template(UishotOpen& open) {
  OnlineDect fixture;
  frvhardware::CBaugruppenItem row;
  platform::shell::LPITEMIDLIST item = nullptr;
  switch (open.template_id) {
    case 158: {
      vs_fpinfo_t fp{};
      fp.fpid = id_of(201);
      fp.bgid = id_of(31);
      fp.fpnr = 4;
      fp.rea = {1, 3, 2};
      std::memcpy(fp.standort.standort, "Reception hall", 14);
      std::memcpy(&fp.swver, "7.2.14", 6);
      fp.busylimit = 4;
      fp.ltglaenge = 120;
      fp.autolaenge = VS_TRISTATE_OFF;
      fp.enrolment = VS_TRISTATE_ON;
      fp.status.btzus = VS_BTZUS_NICHT_GESPERRT;
      item = frvhardware::CBaugruppenPidl::CreateKind3(fp);
      row = frvhardware::CBaugruppenItem(item, frvhardware::kKindFixedPart, fp.bgid);
      row.records.fixed_part = fp;
      break;
    }
    case 320: {
      vs_rpportinfo2_t rp{};
      rp.rpportid = id_of(301);
      rp.bgid = id_of(31);
      rp.rpnr = 12;
      rp.rea = {1, 3, 1};
      rp.vannr = 2;
      std::memcpy(rp.standort.standort, "Roof, east side", 15);
      rp.active = VS_TRISTATE_ON;
      rp.flags = 0x181;
      rp.reflectflags = 0x3;  // set, and usable by the fixed part
      rp.status.btzus = VS_BTZUS_NICHT_GESPERRT;
      item = frvhardware::CBaugruppenPidl::CreateKind10(rp);
      row = frvhardware::CBaugruppenItem(item, frvhardware::kKindRadioPartPort, rp.bgid);
      row.records.radio_part_port = rp;
      break;
    }
    default:
      return false;
  }
  platform::shell::free_list(item);
  std::vector<frvhardware::CBaugruppenItem> rows = {row};
  frvhardware::ShowPortSheet(nullptr, 0, frvhardware::ModuleKey{}, std::move(rows));
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_fixture("frvhardware", "dect-v14", open_template);

}  // namespace
}  // namespace hardware_test
