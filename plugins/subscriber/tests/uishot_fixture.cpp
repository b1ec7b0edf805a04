// The fixtures with which uishot draws the module's pages filled, as a user sees them:
// "attendant-v2" opens the subscriber sheet of a system of interface version 2 for two
// terminals (one a standby attendant console, one not yet one), so page 303 shows its mixed
// state; "rights-v10" opens it on a system of version 10 for two terminals whose hardware,
// settings and rights differ:
// the second lacks the callback right (a grey cell that cannot be set) and may not have the
// charge counter (forbidden). The service server is the fake of the tests; the registry is the
// memory store.
#include "fake_pbx.h"
#include "frvsubscriber/hw_pages.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/rights_pages.h"
#include "frvsubscriber/sheet.h"
#include "uishot_modules.h"

namespace subscriber_test {
namespace {

class Fixture : public SubscriberTest {
 public:
  explicit Fixture(unsigned version) {
    SetUp();
    release_host();
    pbx.add_terminal(1, "210", "Reception");
    pbx.add_terminal(2, "211", "Front desk");
    pbx.attendants[1].vteltypmask = 0x10;
    for (uint32_t t : {1u, 2u}) {
      pbx.rights[t].clear();
      for (int ber : {1, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 54, 55, 56, 57, 58, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24,
                      25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38, 39, 40, 41, 42, 51, 52, 53}) {
        if (t == 2 && ber == 14) continue;  // the second terminal lacks the callback right
        vs_berinfo2_t r{};
        r.ber = static_cast<vs_ber_t>(ber);
        r.state = ber % 3 == 0 ? VS_BERSTATE_ENABLED : VS_BERSTATE_DISABLED;
        if (t == 2 && (ber == 39 || ber == 30)) r.state = VS_BERSTATE_FORBIDDEN;
        if (ber == 29) r.uparam = 3 + t;  // trunk access level
        if (ber == 30) r.uparam = 1;      // change group
        if (ber == 37) r.uparam = 254;    // dialling group "all"
        if (ber == 32) std::memcpy(r.rnrparam1.zielrnr, "0815", 4);
        if (ber == 9 && t == 1) std::memcpy(r.rnrparam1.zielrnr, "4711", 4);
        if (ber == 10 && t == 2) r.state = VS_BERSTATE_ENABLED;  // the second: hotline after a time
        pbx.rights[t].push_back(r);
      }
    }
    // Hardware and settings: a keypad-capable type for the first, fewer settings for the second.
    pbx.terminals[1].egtyphw = static_cast<vs_egtyphw_t>(4);
    pbx.terminals[1].adapter = 0x2200;
    pbx.terminals[1].clip = number("210");
    pbx.terminals[2].clip = number("299");
    pbx.keypad_options[4] = 0x2E00;
    pbx.second_numbers.push_back(vs_zwrnrinfo_t{number("210"), number("310"), static_cast<vs_rnprufart_t>(0)});
    pbx.settings[1].flags = 0x3FFFF;
    pbx.settings[1].lshandapp = 4;
    pbx.settings[1].dispsprache = static_cast<vs_language_t>(2);
    pbx.settings[1].v24einst = {VS_V24MODE_TAPI, VS_BAUD_9600, VS_PARITY_NOPARITY, VS_DATABITS_8, VS_STOPBITS_1};
    pbx.settings[2].flags = 0x47F;
    pbx.settings[2].progsp = vs_bool_true;
    use_version(version);
  }
  ~Fixture() override { TearDown(); }
  void TestBody() override {}
};

bool open_sheet(unsigned version) {
  Fixture fixture(version);
  platform::ui::ModuleScope scope(frvsubscriber::module_resources());
  frvsubscriber::CTlnSheet sheet(platform::ui::load_string(frvsubscriber::IDS_SUBSCRIBER), 0);
  const vs_id_t ids[] = {id(1), id(2)};
  sheet.CreatePages(2, ids, nullptr);
  sheet.do_modal(0);
  return true;
}

bool attendant_v2(UishotOpen& open) { return open.template_id == frvsubscriber::IDD_VTEL && open_sheet(2); }
bool rights_v10(UishotOpen& open) {
  const int id = open.template_id;
  return (id == frvsubscriber::IDD_BER_INTERN1 || id == frvsubscriber::IDD_BER_INTERN2 || id == frvsubscriber::IDD_BER_AMT ||
          id == frvsubscriber::IDD_BER_GEBUEHREN || id == frvsubscriber::IDD_HW || id == frvsubscriber::IDD_EINSTELLUNGEN) &&
         open_sheet(10);
}

[[maybe_unused]] const bool registered = uishot_register_module("frvsubscriber", &frvsubscriber::module_resources) &&
                                         uishot_register_fixture("frvsubscriber", "attendant-v2", attendant_v2) &&
                                         uishot_register_fixture("frvsubscriber", "rights-v10", rights_v10);

}  // namespace
}  // namespace subscriber_test
