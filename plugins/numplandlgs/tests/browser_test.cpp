// The numbering-plan wizards as the numbering-plan folder opens them, on the test catalogue's
// offline system (its real offline database): created by class id from the registered module
// while the user has the system open. A terminal put on the database by a second program gets a
// new number through the change wizard (a taken number keeps Finish off) and is then deleted
// through the delete wizard; each step is read back through the service in a session of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/search.h"
#include "frvtools/system.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "systems/interfaces.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComPtr;
using com::S_OK;
using zlt::BrowserApp;

constexpr com::GUID kHeadOffice = com::make_guid("5A1D0046-7E57-4D00-8A00-000000000002");
constexpr int IDC_CHA_FIRST = 1073, IDC_CHA_TAKEN = 1081;
constexpr unsigned kFree = 0x80000000u;

std::string Text(const char* f, size_t n) { return std::string(f, strnlen(f, n)); }

class NumplanDlgsBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(NUMPLANDLGS_PATH); }
  void SetUp() override {
    start("frvnumplandlgs-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, NUMPLANDLGS_PATH});
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }
  // An analogue terminal on the first module that takes one, made as a second program; its id.
  vs_id_t make_terminal() {
    vs_id_t made_id{};
    in_own_session([&](telvo::ITelvo10* server) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(server->rainfo2list_get(&frames), S_OK);
      vs_bginfo3list_t* modules = nullptr;
      ASSERT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
      for (u_int i = 0; i < modules->vs_bginfo3list_t_len && !made_id.id[0] && !made_id.id[1]; ++i) {
        vs_eginfo2_t* proposal = nullptr;
        if (server->eg_default2(modules->vs_bginfo3list_t_val[i].bgid, 1, static_cast<vs_egtyp_t>(13), &proposal) != S_OK)
          continue;
        vs_eginfo2_t* made = nullptr;
        if (server->eg_create2(proposal, &made) == S_OK && made) made_id = made->egid;
        com::CoTaskMemFree(proposal);
        com::CoTaskMemFree(made);
      }
      zlt::testing::free_list_answer(modules);
      zlt::testing::free_list_answer(frames);
    });
    return made_id;
  }
  // The terminal's number as the service reads it; empty when it has none (or no terminal).
  std::string number_of_terminal(const vs_id_t& egid) {
    std::string number;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_rnpdependencies_arg_t key{egid, VS_RNPIDTYP_EG};
      vs_rnprnr_t* out = nullptr;
      if (server->rnprnr_get(&key, &out) == S_OK && out) number = Text(out->rnr.tlnrnr, 4);
      com::CoTaskMemFree(out);
    });
    return number;
  }
  // The numbering-plan records: (number, record id, owner id).
  struct Entry {
    std::string number;
    vs_id_t rnrid, owner;
  };
  std::vector<Entry> plan() {
    std::vector<Entry> out;
    in_own_session([&](telvo::ITelvo10* t) {
      unsigned filter = 0xFFFFFF;
      Ferovan::SearchRange<vs_rnpsearchinfolistinfo_t> search(
          [&](vs_cookie_t** first) { return t->rnpsearch_begin(&filter, first); },
          [&](vs_cookie_t* cursor, vs_rnpsearchinfolistinfo_t** batch) {
            vs_rnpsearch_next_arg_t arg{*cursor, 5};
            return t->rnpsearch_next(&arg, batch);
          },
          [&](vs_cookie_t* cursor) {
            vs_bool_t* done = nullptr;
            const com::HRESULT hr = t->rnpsearch_end(cursor, &done);
            com::CoTaskMemFree(done);
            return hr;
          });
      for (auto batch : search)
        for (const vs_rnpinfo_t& r : batch) {
          com::CoTaskMemFree(r.zweitrnrlist.vs_tlnrnrlist_t_val);
          out.push_back({Text(r.rnr.kw, 7), r.rnrid, r.identifier});
        }
      EXPECT_EQ(search.finish(), S_OK);
    });
    return out;
  }
  // The first number above `from` of its length that the database holds free.
  std::string free_number_after(const std::string& from) {
    std::string found;
    in_own_session([&](telvo::ITelvo10* server) {
      for (unsigned n = static_cast<unsigned>(std::stoul(from)) + 1; found.empty() && n < 10000; ++n) {
        const std::string text = std::to_string(n);
        if (text.size() != from.size()) break;
        vs_rnrtyp_get2_arg_t arg{};
        std::memcpy(arg.tlnrnr.tlnrnr, text.data(), text.size());
        arg.rnrtypmask = kFree;
        vs_rnrtypmask_t* types = nullptr;
        if (server->rnrtyp_get2(arg, &types) == S_OK && types && (types->rnrtypmask & kFree)) found = text;
        com::CoTaskMemFree(types);
      }
    });
    return found;
  }
  void push_head_office() {
    ComPtr<systems::ISystemStore> store;
    ASSERT_EQ(com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, com::CLSCTX_INPROC_SERVER,
                                    systems::ISystemStore::iid, store.put_void()),
              S_OK);
    ComPtr<systems::ISystem> system;
    com::GUID id = kHeadOffice;
    ASSERT_EQ(store->GetSystem(&id, system.put()), S_OK);
    ASSERT_EQ(FrvPushSystem(system.get()), S_OK);
  }
};

TEST_F(NumplanDlgsBrowserTest, ATerminalIsRenumberedAndThenDeletedThroughTheWizards) {
  const vs_id_t terminal = make_terminal();
  ASSERT_NE(std::string(terminal.id, 4), std::string(4, '\0')) << "the offline system takes an analogue terminal";
  const std::string number = number_of_terminal(terminal);
  ASSERT_FALSE(number.empty());
  vs_id_t rnrid{};
  std::string taken;  // a number of another entry of the plan
  for (const Entry& e : plan()) {
    if (std::memcmp(e.owner.id, terminal.id, 4) == 0) rnrid = e.rnrid;
    if (e.number != number && e.number.find_first_not_of("0123456789") == std::string::npos) taken = e.number;
  }
  ASSERT_NE(std::string(rnrid.id, 4), std::string(4, '\0')) << "the terminal's number is in the plan";
  ASSERT_FALSE(taken.empty());
  const std::string fresh = free_number_after(number);
  ASSERT_FALSE(fresh.empty());

  BrowserApp app;
  ASSERT_TRUE(zlt::testing::open_path(app, {"Head office (offline)"}));
  push_head_office();

  // The change wizard: a taken number keeps Finish off; a free one is written on Finish.
  ComPtr<Ferovan::IFrvRnpChangeDialog> change;
  ASSERT_EQ(Ferovan::CreateDialogObject(Ferovan::CLSID_FrvRnpChangeDialog, &change), S_OK);
  host.expect_sheet("Change call numbers wizard", [&](ui::PropertySheet& w) {
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    w.active_page()->type(IDC_CHA_FIRST, taken);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.active_page()->text(IDC_CHA_TAKEN), taken + "\n");
    EXPECT_EQ(w.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_DISABLEDFINISH);
    ASSERT_TRUE(w.press(ui::SheetButton::Back));
    w.active_page()->set_text(IDC_CHA_FIRST, fresh);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.active_page()->text(IDC_CHA_TAKEN), "");
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  EXPECT_EQ(change->ChangeNumbers(0, 1, &rnrid), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(number_of_terminal(terminal), fresh);

  // The delete wizard: after Finish the terminal's number can no longer be read.
  ComPtr<Ferovan::IFrvRnpDelDialog> remove;
  ASSERT_EQ(Ferovan::CreateDialogObject(Ferovan::CLSID_FrvRnpDelDialog, &remove), S_OK);
  host.expect_sheet("Delete call number", [&](ui::PropertySheet& w) {
    while (w.active_index() < w.page_count() - 1) ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.title(), "Delete call number " + fresh + " Wizard");
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  EXPECT_EQ(remove->DeleteNumber(0, VS_RNPIDTYP_EG, &terminal), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(number_of_terminal(terminal), "");
  FrvPopSystem();
}

}  // namespace
