// The fixture with which uishot draws the DECT plug-in's pages with their own classes:
// "online-v15", an online system of interface version 15 whose service server is a FakeTelvo
// with central DECT data, a download-over-air state, handset types and modules, and a file
// system holding a "dect.ini". Wizard pages behind a step are reached as a person would.
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include "frvtools/testing/efs_fake.h"
#include "hardware_fixture.h"
#include "platform/bytes.h"
#include "radio.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace hardware_test {
namespace {

// Stands up the whole online environment in its constructor and takes it down in its destructor,
// so a plain local object is enough and no test runner is involved. The handlers registered on the
// server answer the calls with fixed data, each handing out a fresh task_copy or task_list
// allocation through its out pointer.
class OnlineRadio : public HardwareTest {
 public:
  OnlineRadio() {
    use_scripted_host = false;
    // Called by hand because this object is created directly by open_template; the destructor
    // makes the matching TearDown() call.
    SetUp();
    online(15);
    module_ = std::make_unique<ui::ModuleScope>(frvradio::module_resources());
    // Every parameter other than the three length limits answers 16. The access code "1234" served
    // below has exactly the minimum length of 4.
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
      *out = task_copy(p == VS_SYSPARAM_MIN_AC_LEN ? 4u : p == VS_SYSPARAM_MAX_AC_LEN ? 8u : p == VS_SYSPARAM_MIN_IPUI_LEN ? 0u : 16u);
      return S_OK;
    });
    server_->on<&ITelvo12::dectinfo4_get>([](vs_dectinfo4_t** out) {
      vs_dectinfo4_t r{};
      auto& d = r.dectinfo3.dectinfo2;
      // The text copies in this handler leave out the terminator; bytes they don't touch stay zero
      // from r{}.
      std::memcpy(d.emc.emc, "0A1F", 4);
      d.pabxid = 4711;
      std::memcpy(d.park.park, "31000047110001", 14);
      std::memcpy(d.ac.ac, "1234", 4);
      d.decttyp = VS_DECTTYP_DN2;
      d.easy_pp_setup = static_cast<vs_bool_t>(1);
      d.flags = 0x1FFF;
      // The offset counts from the start of the whole vs_dectinfo4_t, not from d. The compiler
      // can't check it, so a layout change would silently put the text elsewhere.
      std::memcpy(reinterpret_cast<char*>(&r) + 64, "Head office", 11);
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo15::doainfo2_get>([](vs_doainfo2_t** out) {
      vs_doainfo2_t r{};
      // Fills the first 32 bytes with eight different values: i = 0 puts 10 at offset 0, i = 7
      // puts 3 at offset 28. The text that follows starts right behind them at offset 32.
      for (uint32_t i = 0; i < 8; ++i) platform::put_u32(&r, i * 4, 10 - i);
      std::memcpy(reinterpret_cast<char*>(&r) + 32, "[4.12][4.13]", 12);
      platform::put_u32(&r, 96, 1);
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo3::egtyplist_get_cand2>([](vs_id_t, unsigned, unsigned, vs_egtyplist_t** out) {
      return *out = task_list<vs_egtyplist_t>(std::vector<vs_egtyp_t>{VS_EGTYP_PP_GAP, VS_EGTYP_PP_CAP}), S_OK;
    });
    server_->on<&ITelvo12::egbglist_get_cand>([](vs_egbglist_get_cand_arg_t*, vs_egbglist_t** out) {
      vs_egbginfo_t m{};
      m.bgid = id_of(31);
      m.r = 1;
      m.e = 3;
      m.bgtyp = VS_BGTYP_WS_UP08;
      return *out = task_list<vs_egbglist_t>(std::vector<vs_egbginfo_t>{m}), S_OK;
    });
    // Echoes the requested type, and proposes "33", which is also the first entry of free_numbers.
    server_->on<&ITelvo3::eg_default2>([](vs_id_t, unsigned, vs_egtyp_t type, vs_eginfo2_t** out) {
      vs_eginfo2_t r{};
      r.egtyp = type;
      std::memcpy(r.rnr.tlnrnr, "33", 2);
      return *out = task_copy(r), S_OK;
    });
    // Starts from the caller's record, so whatever the wizard entered comes back unchanged apart
    // from the new id and rea.
    server_->on<&ITelvo3::eg_create2>([](vs_eginfo2_t* in, vs_eginfo2_t** out) {
      vs_eginfo2_t r = *in;
      r.egid = id_of(501);
      r.rea = {1, 3, 4};
      return *out = task_copy(r), S_OK;
    });
    free_numbers = {"33", "34"};
    serve_free_numbers();
    efs_ = std::make_unique<frvtools::testing::EfsFake>(*server_.get());
    // An empty local file: the transfer ends at once without a service call.
    std::ofstream(dir_ + "/dect.ini");
  }
  // The order matters: efs_ was built on *server_, and members would otherwise be destroyed only
  // after this body, hence after TearDown().
  ~OnlineRadio() override {
    efs_.reset();
    module_.reset();
    TearDown();
  }
  // Empty because the class is used as an environment, not run as a test; the override is needed
  // to make it instantiable.
  void TestBody() override {}
  std::string path() const { return dir_ + "/dect.ini"; }

 private:
  std::unique_ptr<ui::ModuleScope> module_;
  std::unique_ptr<frvtools::testing::EfsFake> efs_;
};

// Presses a button that may not be offered.
bool press(ui::PropertySheet& sheet, ui::SheetButton button) {
  try {
    // Only std::logic_error is turned into false; other exceptions reach the caller.
    return sheet.press(button);
  } catch (const std::logic_error&) {
    return false;
  }
}

// The fixture lives until the function returns, so it covers the entire sheet or wizard call. It
// is also built for an unknown template id, which then yields false.
bool open_template(UishotOpen& open) {
  OnlineRadio fixture;
  // A copy of the path, which the walk captures by value: the walk is stored in open and so can
  // outlive the fixture.
  const std::string local = fixture.path();
  switch (open.template_id) {
    case frvradio::IDD_DATA:
      frvradio::ShowCentralDataSheet(0);
      return true;
    case frvradio::IDD_DOA:
      frvradio::ShowDoaSheet(0);
      return true;
    case frvradio::IDD_PP_COMPLETION:
      // Assigned before the wizard is started below, since the walk has to be in place when the
      // wizard's pages appear.
      open.walk = [](ui::PropertySheet& wizard) {
        press(wizard, ui::SheetButton::Next);
        wizard.page(1).type(frvradio::IDC_PP_NAME, "Anna Berg");
        wizard.page(1).click(frvradio::IDC_PP_CONFIGURE);
        press(wizard, ui::SheetButton::Next);
      };
      // The completion page needs the same wizard as the welcome and main pages; only the walk
      // differs.
      [[fallthrough]];
    case frvradio::IDD_PP_WELCOME:
    case frvradio::IDD_PP_MAIN:
      frvradio::RunHandsetWizard(0, nullptr, nullptr);
      return true;
    case frvradio::IDD_INI_PROGRESS:
    case frvradio::IDD_INI_COMPLETION: {
      // Both templates share one walk. For the progress page it stops after the second Next, with
      // page 2 showing; for the completion page it goes on through the transfer.
      const bool to_end = open.template_id == frvradio::IDD_INI_COMPLETION;
      open.walk = [local, to_end](ui::PropertySheet& wizard) {
        press(wizard, ui::SheetButton::Next);
        wizard.page(1).type(frvradio::IDC_INI_PATH, local);
        press(wizard, ui::SheetButton::Next);
        if (!to_end) return;
        // The page's timer, ticked until the transfer has ended.
        for (int i = 0; i < 100000 && !(wizard.wizard_buttons() & ui::PSWIZB_NEXT); ++i) {
          // Sending the tick directly avoids waiting for a real timer, and the yield lets other
          // threads run between ticks. After 100000 ticks the loop gives up, so a transfer that
          // never enables Next can't hang the walk.
          wizard.page(2).send_message(ui::WM_TIMER, 314);
          std::this_thread::yield();
        }
        press(wizard, ui::SheetButton::Next);
      };
      frvradio::RunIniWizard(0, nullptr, nullptr);
      return true;
    }
    case frvradio::IDD_INI_WELCOME:
    case frvradio::IDD_INI_PATH:
      frvradio::RunIniWizard(0, nullptr, nullptr);
      return true;
    default:
      return false;
  }
}

// Registration happens during static initialisation, before any call to open_template. Because of
// the &&, the fixture is registered only if the module registration returned true.
[[maybe_unused]] const bool registered = uishot_register_module("frvradio", &frvradio::module_resources) &&
                                         uishot_register_fixture("frvradio", "online-v15", open_template);

}  // namespace
}  // namespace hardware_test
