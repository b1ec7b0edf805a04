// The attendant-keypad folder and dialog in a browser window on the test catalogue's offline
// system (its real offline database), the modules loaded from the module directory as the
// program loads them. A system telephone is made through the service interface in a session of
// its own; the user sets up a keypad on it from the folder menu, changes the external keys'
// distribution in Properties and deletes the keypad, and each step is read back with the
// keypad search in a session of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "frvtools/options.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "stored_keypads.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace ui = platform::ui;
namespace com = platform::com;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr int IDC_NUMBER = 216, IDC_SEARCH_EXT = 213, IDC_ACCESS = 211;

std::string Number(const vs_tlnrnr_t& n) { return std::string(n.tlnrnr, strnlen(n.tlnrnr, 4)); }

class KeypadsBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(KEYPADS_PATH); }
  void SetUp() override {
    start("frvkeypads-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH,
                      KEYPADS_PATH, DIALOG_PATH});
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }
  // A system telephone of a model that carries keypads, on a digital subscriber module (one is
  // put into the first free slot that takes one: the test database has none); its call number.
  std::string make_attendant_terminal() {
    std::string number;
    in_own_session([&](telvo::ITelvo10* s) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(s->rainfo2list_get(&frames), S_OK);
      bool module_made = false;
      for (unsigned slot = 1; slot <= 20 && !module_made; ++slot)
        for (unsigned type : {10u, 20u, 8u, 18u}) {
          vs_bginfo3_t module{};
          module.ebplnr = slot;
          module.bgtyp = static_cast<vs_bgtyp_t>(type);
          vs_bginfo3_t* made = nullptr;
          if (s->bg_create3(frames->vs_rainfo2list_t_val[0].raid, &module, &made) == S_OK && made) module_made = true;
          com::CoTaskMemFree(made);
          if (module_made) break;
        }
      vs_bginfo3list_t* modules = nullptr;
      ASSERT_EQ(s->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
      for (u_int i = 0; i < modules->vs_bginfo3list_t_len && number.empty(); ++i) {
        const unsigned type = modules->vs_bginfo3list_t_val[i].bgtyp;
        if (type != 8 && type != 18 && type != 10 && type != 20 && type != 26 && type != 27) continue;
        vs_eginfo2_t* proposal = nullptr;
        if (s->eg_default2(modules->vs_bginfo3list_t_val[i].bgid, 1, VS_EGTYP_KEYTEL, &proposal) != S_OK) continue;
        proposal->egtyphw = VS_EGTYPHW_YW56;
        vs_eginfo2_t* made = nullptr;
        if (s->eg_create2(proposal, &made) == S_OK && made) number = Number(made->rnr);
        com::CoTaskMemFree(proposal);
        com::CoTaskMemFree(made);
      }
      com::CoTaskMemFree(modules->vs_bginfo3list_t_val);
      com::CoTaskMemFree(modules);
      com::CoTaskMemFree(frames->vs_rainfo2list_t_val);
      com::CoTaskMemFree(frames);
    });
    return number;
  }
  // The keypads the database holds.
  std::vector<vs_vteldatinfo_t> stored() {
    std::vector<vs_vteldatinfo_t> out;
    in_own_session([&](telvo::ITelvo10* s) {
      out = frvkeypads_test::StoredKeypads(s);
    });
    return out;
  }
  template <class Then>
  void menu_command(Browser& browser, unsigned command, Then&& then) {
    host.expect_popup(kFolderFirst + (command - 0x8000));
    then();
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    int list = 0;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list = id;
    view->context_menu(list, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
};

TEST_F(KeypadsBrowserTest, AKeypadIsSetUpChangedAndDeleted) {
  const std::string number = make_attendant_terminal();
  ASSERT_FALSE(number.empty());
  // The offline database offers no completion candidates of the keypad kind for a terminal
  // made this way: the user types the number with the completion switched off.
  CFrvOptions options;
  ASSERT_EQ(FrvGetOptions(&options), S_OK);
  options.bCallNumberHelp = 0;
  ASSERT_EQ(FrvSetOptions(&options), S_OK);
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "System features", "Attendant terminals (VTels)"});
  ASSERT_NE(browser, nullptr);
  const size_t before = stored().size();

  menu_command(*browser, 32773, [&] {
    host.expect_sheet("Properties of VTel keypads", [&](ui::PropertySheet& sheet) {
      sheet.active_page()->type(IDC_NUMBER, number);
      ASSERT_EQ(sheet.active_page()->text(IDC_NUMBER), number);
      ASSERT_TRUE(sheet.select_page(1));
      sheet.active_page()->select(IDC_ACCESS, 0);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  std::vector<vs_vteldatinfo_t> now = stored();
  ASSERT_EQ(now.size(), before + 1);
  const vs_vteldatinfo_t made = now.back();
  EXPECT_EQ(Number(made.egrnr), number);
  EXPECT_EQ(made.vtelartmask, VS_VTELART_GRUPPIERT);
  ASSERT_EQ(zlt::testing::rows(*browser).size(), before + 1);

  const int row = static_cast<int>(before);
  zlt::testing::list_of(*browser).user_select(row);
  const vs_sassuchart_t other = made.sassuchart_extern == VS_SASSUCHART_ZYKL ? VS_SASSUCHART_LINEAR : VS_SASSUCHART_ZYKL;
  menu_command(*browser, 32777, [&] {
    host.expect_sheet("Properties of VTel keypads", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.select_page(1));
      ui::PropertyPage& keys = *sheet.active_page();
      const ui::Control& search = keys.ctl(IDC_SEARCH_EXT);
      for (size_t i = 0; i < search.items.size(); ++i)
        if (static_cast<int>(i) != search.cur_sel) keys.select(IDC_SEARCH_EXT, static_cast<int>(i));
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  now = stored();
  ASSERT_EQ(now.size(), before + 1);
  EXPECT_EQ(now.back().sassuchart_extern, other);

  zlt::testing::list_of(*browser).user_select(row);
  menu_command(*browser, 32781, [&] { host.expect_message("Are you sure that you want to delete the keypad", ui::IDYES); });
  EXPECT_EQ(stored().size(), before);
}

}  // namespace
