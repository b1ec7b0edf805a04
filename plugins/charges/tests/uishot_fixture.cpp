// The fixture with which uishot draws the charge plug-in's pages filled, as a user sees them:
// "recording-v14", an online system of interface version 14 recording call data, whose server
// is a FakeTelvo. The general sheet shows page 208 (and, after "Call data printer" and OK, the
// warning 429), the terminal sheet pages 508 and 507, the central sheet pages 327 and 333.
#include "charges_fixture.h"
#include "accounts.h"
#include "curves.h"
#include "interfaces.h"
#include "pages.h"
#include "uishot_modules.h"

namespace charges_test {
namespace {

// The test fixture's set-up outside a test run, with uishot's own host left in place.
class RecordingSystem : public ChargesTest {
 public:
  RecordingSystem() {
    use_scripted_host = false;
    SetUp();
    record = general(4, 3, 1234);
    std::memcpy(format.zeile1, "Head office", 11);
    format.seitengroesse = 66;
    format.sprache = static_cast<vs_language_t>(2);
    format.szformat = static_cast<vs_szformat_t>(1);
    format.mrformat = static_cast<vs_mrformat_t>(1);
    features[VS_LM_GEB_FUER_CLIP].enabled = vs_bool_true;
    vs_gebkurve_t first = curve(0, 1250, 2500, 3750, 5000);
    first.bereich1 = 10;
    first.bereich2 = 50;
    first.bereich3 = 100;
    curves = {first};
    surcharge = {3, static_cast<vs_kurve_t>(2)};
    number_names["2104"] = "Reception";
    online(14);
  }
  ~RecordingSystem() override { TearDown(); }
  void TestBody() override {}
};

bool open_template(UishotOpen& open) {
  RecordingSystem system;
  switch (open.template_id) {
    case frvcharges::IDD_DATA_LOSS:
      open.walk = [](ui::PropertySheet& sheet) {
        sheet.page(0).click(frvcharges::IDC_TYPE_PRINTER);
        sheet.press(ui::SheetButton::Ok);
      };
      [[fallthrough]];
    case frvcharges::IDD_GENERAL:
      frvcharges::ShowGeneralSheet(0);
      return true;
    case frvcharges::IDD_TERMINAL:
    case frvcharges::IDD_CHARGE_CALL:
      frvcharges::ShowTerminalSheet(0, 0);
      return true;
    case frvcharges::IDD_CENTRAL:
    case frvcharges::IDD_FORMAT:
      frvcharges::ShowCentralSheet(0, 0);
      return true;
    case 220:
    case 237:
      frvcharges::ShowCurveSheet(0, 0, {});
      return true;
    case 419:
    case 439: {
      frvifpar::Record r{};
      auto& h = r.ifpar3;
      h.ifid = 3;
      h.art = VS_IFART_DRUCKER;
      h.typ = VS_IFTYP_V24_1;
      h.ra = 1;
      h.eb = 17;
      h.baudrate = VS_BAUD_9600;
      h.einzelzaehlung = VS_IFBETRIEB_HAUPT;
      h.summenzaehlung = h.monatsreport = VS_IFBETRIEB_OHNE;
      h.kurve = VS_KURVE_0;
      h.format = VS_EZFORMAT_2;
      h.gehend = h.kommend = VS_AUSGABE_JA;
      h.untbilliggsp = VS_IFUNTGSP_JA;
      h.untalrnrdienst = h.untalrnrprivat = VS_IFUNTAMT_TEIL;
      h.leerzeichen = 2;
      h.leerzeilen = 1;
      h.applikationen = 0x1;
      frvcharges::ShowInterfaceSheet(0, r);
      return true;
    }
    case 418: {
      vs_gebkto_t account{};
      account.ktoid = 12;
      std::memcpy(account.ktonr.ktonr, "2104", 4);
      std::memcpy(account.egname.tlnname, "Reception", 9);
      std::memcpy(account.kstnr.kstnr, "4711", 4);
      account.kurvennr = static_cast<vs_kurve_t>(3);
      account.format = static_cast<vs_ezformat_t>(2);
      account.sprache = static_cast<vs_language_t>(1);
      account.gehend = vs_bool_true;
      account.untbilliggsp = static_cast<vs_ktountgsp_t>(2);
      account.untalnrdienst = account.untalnrprivat = static_cast<vs_ktountamt_t>(2);
      frvcharges::ShowAccountSheet(0, account);
      return true;
    }
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered = uishot_register_module("frvcharges", &frvcharges::module_resources) &&
                                         uishot_register_fixture("frvcharges", "recording-v14", open_template);

}  // namespace
}  // namespace charges_test
