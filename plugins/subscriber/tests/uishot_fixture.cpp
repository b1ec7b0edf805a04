// The fixtures with which uishot draws the module's pages filled, as a user sees them:
// "attendant-v2" opens the subscriber sheet of a system of interface version 2 for two
// terminals (one a standby attendant console, one not yet one), so page 303 shows its mixed
// state; "rights-v10" opens it on a system of version 10 for two terminals whose hardware,
// settings and rights differ:
// the second lacks the callback right (a grey cell that cannot be set) and may not have the
// charge counter (forbidden); "keys-v10" opens the keys page (207) of a system telephone with
// call keys, function keys and second numbers, and the key assignment sheet of its Ix key with
// the key page (209), the add-on keypad labels (304) and the second numbers (212). The service
// server is the fake of the tests; the registry is the memory store.
#include "fake_pbx.h"
#include "frvsubscriber/hw_pages.h"
#include "frvsubscriber/key_sheet.h"
#include "frvsubscriber/keys_page.h"
#include "frvtools/enumtexts.h"
#include "frvtools/options.h"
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

// A system telephone with an I key, an Ix key "220" with two second numbers, a function key with
// a destination and one with two features.
class KeysFixture : public SubscriberTest {
 public:
  KeysFixture() {
    SetUp();
    release_host();
    pbx.add_terminal(1, "210", "Reception");
    pbx.terminals[1].egtyphw = VS_EGTYPHW_YW56;
    pbx.keys[1].clear();
    const vs_tatyp_t types[] = {VS_TATYP_I, VS_TATYP_IX, VS_TATYP_FKT, VS_TATYP_FKT, VS_TATYP_EX};
    for (uint32_t k = 1; k <= 5; ++k) {
      vs_tainfo2_t key;
      std::memset(static_cast<void*>(&key), 0, sizeof key);
      key.taid = id(10 + k);
      key.egid = id(1);
      key.pos = k;
      key.typ = types[k - 1];
      if (k == 1) put(key.gtaattr.komrnr.tlnrnr, "210");
      if (k == 2) put(key.gtaattr.komrnr.tlnrnr, "220"), put(key.talabel.talabel, "Sales");
      if (k == 5) put(key.gtaattr.komrnr.tlnrnr, "230"), put(key.gtaattr.gehrnr.tlnrnr, "0");
      key.gtaattr.vorzug = static_cast<vs_vorzug_t>(1);
      key.gtaattr.rufameg = static_cast<vs_rufameg_t>(1);
      pbx.keys[1].push_back(key);
    }
    vs_talminfo2_t destination{}, pickup{};
    destination.lm = static_cast<vs_talm_t>(35);
    put(destination.zielrnr.zielrnr, "0815");
    put(destination.talabel.talabel, "Office");
    pickup.lm = static_cast<vs_talm_t>(24);
    put(pickup.zielrnr.zielrnr, "4711");
    pbx.features[13] = {destination};
    pbx.features[14] = {destination, pickup};
    for (const char* z : {"320", "321"})
      pbx.second_numbers.push_back(vs_zwrnrinfo_t{number("220"), number(z), static_cast<vs_rnprufart_t>(1)});
    put(pbx.labels[1].beist1.lbl[0], "Team A");
    put(pbx.labels[1].beist1.lbl[1], "Team B");
    CFrvOptions options;
    options.bCallNumberHelp = 0;
    FrvSetOptions(&options);
    use_version(10);
  }
  ~KeysFixture() override { TearDown(); }
  Pbx& store() { return pbx; }
  void TestBody() override {}
};

bool keys_v10(UishotOpen& open) {
  const int id_ = open.template_id;
  if (id_ != frvsubscriber::IDD_TASTEN && id_ != 209 && id_ != 304 && id_ != 212) return false;
  KeysFixture fixture;
  platform::ui::ModuleScope scope(frvsubscriber::module_resources());
  if (id_ == frvsubscriber::IDD_TASTEN) {
    frvsubscriber::CTlnSheet sheet(platform::ui::load_string(frvsubscriber::IDS_SUBSCRIBER), 0);
    const vs_id_t ids[] = {id(1)};
    sheet.CreatePages(1, ids, nullptr);
    sheet.do_modal(0);
    return true;
  }
  // The key sheet of the Ix key, as the keys page fills it.
  char text[201] = {};
  frvsubscriber::TaData key;
  key.egid = id(1);
  key.terminal = "210";
  key.hardware = FrvGetStringFromEgtyphw(text, sizeof text, VS_EGTYPHW_YW56);
  key.pos = 2;
  key.label = "Sales";
  key.type = FrvGetStringFromTatyp(text, sizeof text, VS_TATYP_IX);
  key.incoming = "220";
  key.clip = "220";
  frvsubscriber::TaDataMap keys{{id(12), key}};
  frvsubscriber::TaEntry entry;
  entry.taid = id(12);
  entry.data = key;
  for (const auto& z : fixture.store().second_numbers) entry.numbers.push_back(z);
  entry.count = static_cast<uint32_t>(entry.numbers.size());
  frvsubscriber::CTaPropSheet sheet(0, true, static_cast<vs_egtyp_t>(6), 0x600);
  sheet.SetKeys(keys, 0x600);
  sheet.hardware_types = {VS_EGTYPHW_YW56};
  sheet.SetKeyEntries({{id(12), entry}});
  sheet.current_type = VS_TATYP_IX;
  if (auto* labels = sheet.BeistPage()) labels->SetBeistInfo(fixture.store().labels[1]);
  sheet.do_modal(0);
  return true;
}

// The note the hardware page shows when the user leaves it with a changed hardware type: its
// text as the page gives it (string 212 of the module).
bool hardware_note(UishotOpen& open) {
  if (open.template_id != frvsubscriber::IDD_EGTYPHW_CHANGED) return false;
  platform::ui::ModuleScope scope(frvsubscriber::module_resources());
  frvsubscriber::CEgtyphwchangedDlg note(platform::ui::load_string(212));
  note.do_modal(0);
  return true;
}

bool attendant_v2(UishotOpen& open) { return open.template_id == frvsubscriber::IDD_VTEL && open_sheet(2); }
bool rights_v10(UishotOpen& open) {
  const int id = open.template_id;
  return (id == frvsubscriber::IDD_BER_INTERN1 || id == frvsubscriber::IDD_BER_INTERN2 || id == frvsubscriber::IDD_BER_AMT ||
          id == frvsubscriber::IDD_BER_GEBUEHREN || id == frvsubscriber::IDD_HW || id == frvsubscriber::IDD_EINSTELLUNGEN) &&
         open_sheet(10);
}

// The grids the sheets' pages fill, by page.
const UishotFills kFills = {{108, {201}}, {109, {206}}, {205, {207}}, {206, {208}}, {207, {220}}, {210, {268}}, {211, {275}}, {212, {296}}};

[[maybe_unused]] const bool registered = uishot_register_module("frvsubscriber", &frvsubscriber::module_resources) &&
                                         uishot_register_fixture("frvsubscriber", "attendant-v2", attendant_v2, kFills) &&
                                         uishot_register_fixture("frvsubscriber", "rights-v10", rights_v10, kFills) &&
                                         uishot_register_fixture("frvsubscriber", "keys-v10", keys_v10, kFills) &&
                                         uishot_register_fixture("frvsubscriber", "note", hardware_note, kFills);

}  // namespace
}  // namespace subscriber_test
