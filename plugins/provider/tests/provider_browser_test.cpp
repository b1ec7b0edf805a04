// The SIP providers of the test catalogue's offline systems as a user works on them in the
// browser: "Head office (offline)" > Network > External SIP; a SIP trunk made through the
// wizard, renamed in its sheet and deleted, each step read back by a second program on the same
// database; the same on the release-6.2 system, whose server creates through the version-15
// road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kNewTrunk = 6, kDelete = 3, kProperties = 4, kNewAccount = 5;
constexpr unsigned kNetworkProperties = 15;  // the network folder's Properties
constexpr int IDC_NAME = 207;

std::string text_of(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

struct Stored {
  std::string name;
  uint32_t id;
};

class ProviderBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(PROVIDER_PATH); }
  void SetUp() override {
    start("frvprovider-browser", /*hive_files=*/true);
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, LAN_PATH, PROVIDER_PATH,
                      ACCOUNT_DIALOG_PATH, ACCOUNT_WIZARD_PATH});
  }

  // The providers the database holds, read through the version-10 search by a second program:
  // batches of 10 followed to the empty one.
  std::vector<Stored> providers(bool release62) {
    std::vector<Stored> out;
    const std::string dir =
        release62 ? zlt::testing::head_office_62_database(data_) : zlt::testing::head_office_database(data_);
    zlt::testing::in_offline_session_of<telvo::ITelvo10>(dir, release62 ? 15 : 10, [&](telvo::ITelvo10* server) {
      vs_sipprovidersearchfilter_t all{VS_SIPPROVIDERSEARCH_ALL, {}};
      vs_cookie_t* first = nullptr;
      ASSERT_EQ(server->sipprovidersearch_begin(&all, &first), S_OK);
      std::string bytes(first->cookie.cookie_val, first->cookie.cookie_len);
      com::CoTaskMemFree(first->cookie.cookie_val);
      com::CoTaskMemFree(first);
      const auto cursor = [&] {
        vs_cookie_t c{};
        c.cookie.cookie_len = static_cast<u_int>(bytes.size());
        c.cookie.cookie_val = bytes.data();
        return c;
      };
      for (bool more = true; more;) {
        vs_cookie_t c = cursor();
        vs_sipprovidersearchinfolistinfo_t* batch = nullptr;
        ASSERT_EQ(server->sipprovidersearch_next(&c, 20, &batch), S_OK);
        const auto& list = batch->sipproviderinfolist;
        for (u_int i = 0; i < list.vs_sipproviderinfolist_t_len; ++i) {
          uint32_t id;
          std::memcpy(&id, list.vs_sipproviderinfolist_t_val[i].id.id, 4);
          out.push_back({text_of(list.vs_sipproviderinfolist_t_val[i].name.sipprovidername, 32), id});
        }
        more = list.vs_sipproviderinfolist_t_len != 0;
        bytes.assign(batch->cookie.cookie.cookie_val, batch->cookie.cookie.cookie_len);
        com::CoTaskMemFree(list.vs_sipproviderinfolist_t_val);
        com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
        com::CoTaskMemFree(batch);
      }
      vs_cookie_t c = cursor();
      EXPECT_EQ(server->sipprovidersearch_end(&c), S_OK);
    });
    return out;
  }
  std::string stored_name(bool release62, uint32_t id) {
    std::string name;
    const std::string dir =
        release62 ? zlt::testing::head_office_62_database(data_) : zlt::testing::head_office_database(data_);
    zlt::testing::in_offline_session_of<telvo::ITelvo10>(dir, release62 ? 15 : 10, [&](telvo::ITelvo10* server) {
      vs_id_t key{};
      std::memcpy(key.id, &id, 4);
      vs_sipproviderinfo_t* r = nullptr;
      ASSERT_EQ(server->sipproviderinfo_get(key, &r), S_OK);
      name = text_of(r->name.sipprovidername, 32);
      com::CoTaskMemFree(r);
    });
    return name;
  }
  // The names of the accounts of provider_ in the database, sorted, as a second program reads them.
  std::vector<std::string> accounts(const std::string& dir) {
    std::vector<std::string> out;
    zlt::testing::in_offline_session<telvo::ITelvo10>(dir, [&](telvo::ITelvo10* server) {
      vs_sipaccountsearchfilter_t filter{VS_SIPACCOUNTSEARCH_PROVIDER, provider_};
      vs_cookie_t* first = nullptr;
      ASSERT_EQ(server->sipaccountsearch_begin(&filter, &first), S_OK);
      std::string bytes(first->cookie.cookie_val, first->cookie.cookie_len);
      com::CoTaskMemFree(first->cookie.cookie_val);
      com::CoTaskMemFree(first);
      const auto cursor = [&] {
        vs_cookie_t c{};
        c.cookie.cookie_len = static_cast<u_int>(bytes.size());
        c.cookie.cookie_val = bytes.data();
        return c;
      };
      for (bool more = true; more;) {
        vs_cookie_t c = cursor();
        vs_sipaccountsearchinfolistinfo_t* batch = nullptr;
        ASSERT_EQ(server->sipaccountsearch_next(&c, 20, &batch), S_OK);
        const auto& list = batch->sipaccountinfolist;
        for (u_int i = 0; i < list.vs_sipaccountinfolist_t_len; ++i) {
          const auto& a = list.vs_sipaccountinfolist_t_val[i];
          out.push_back(text_of(reinterpret_cast<const char*>(a.accountname.sipaccountname), 32));
          account_ids_[out.back()] = a.id;
        }
        more = list.vs_sipaccountinfolist_t_len != 0;
        bytes.assign(batch->cookie.cookie.cookie_val, batch->cookie.cookie.cookie_len);
        com::CoTaskMemFree(list.vs_sipaccountinfolist_t_val);
        com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
        com::CoTaskMemFree(batch);
      }
      vs_cookie_t c = cursor();
      EXPECT_TRUE(com::SUCCEEDED(server->sipaccountsearch_end(&c)));  // the routine answers false
    });
    std::sort(out.begin(), out.end());
    return out;
  }
  vs_id_t provider_{};
  std::map<std::string, vs_id_t> account_ids_;

  const Stored* named(const std::vector<Stored>& list, const std::string& name) {
    for (const auto& p : list)
      if (p.name == name) return &p;
    return nullptr;
  }
  // The user's context menu in the view, choosing the command at `offset` of the folder's menu.
  void choose(Browser& browser, unsigned offset, const std::function<void()>& then) {
    host.expect_popup(kFolderFirst + offset);
    then();
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    ASSERT_NE(view, nullptr);
    for (int id : view->control_ids())
      if (view->ctl(id).list) return view->context_menu(id, ui::Point{10, 10});
    ADD_FAILURE() << "no list in the view";
  }

  void create_rename_delete(std::initializer_list<std::string> path, bool release62) {
    const size_t before = providers(release62).size();
    BrowserApp app;
    Browser* browser = zlt::testing::open_path(app, path);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(rows(*browser).size(), before);

    // New SIP trunk: the wizard's pages as they come, with a name of our own.
    choose(*browser, kNewTrunk, [&] {
      host.expect_sheet("SIP Trunk Wizard", [](ui::PropertySheet& w) {
        ASSERT_TRUE(w.press(ui::SheetButton::Next));
        w.page(1).type(IDC_NAME, "sip-test");
        while (w.active_index() < w.page_count() - 1) ASSERT_TRUE(w.press(ui::SheetButton::Next));
        EXPECT_TRUE(w.press(ui::SheetButton::Finish));
      });
    });
    EXPECT_EQ(host.pending(), 0u);
    auto after = providers(release62);
    ASSERT_EQ(after.size(), before + 1);
    const Stored* made = named(after, "sip-test");
    ASSERT_NE(made, nullptr);
    const uint32_t id = made->id;
    EXPECT_GE(row_named(*browser, "sip-test"), 0) << "listed at once";

    // Properties: renamed on the General page, to a name that fills all 32 characters.
    list_of(*browser).user_select(row_named(*browser, "sip-test"));
    choose(*browser, kProperties, [&] {
      host.expect_sheet("Properties", [](ui::PropertySheet& sheet) {
        EXPECT_EQ(sheet.page(0).text(IDC_NAME), "sip-test");
        sheet.page(0).type(IDC_NAME, "sip-renamed-0123456789-abcdefghi");
        EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
      });
    });
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_EQ(stored_name(release62, id), "sip-renamed-0123456789-abcdefghi");
    EXPECT_GE(row_named(*browser, "sip-renamed-0123456789-abcdefghi"), 0);

    // Delete, confirmed.
    list_of(*browser).user_select(row_named(*browser, "sip-renamed-0123456789-abcdefghi"));
    choose(*browser, kDelete, [&] { host.expect_message("delete the SIP trunk \"sip-renamed-0123456789-abcdefghi\"?", ui::IDYES); });
    EXPECT_EQ(host.pending(), 0u);
    after = providers(release62);
    EXPECT_EQ(after.size(), before);
    EXPECT_EQ(named(after, "sip-renamed-0123456789-abcdefghi"), nullptr);
    EXPECT_EQ(row_named(*browser, "sip-renamed-0123456789-abcdefghi"), -1);
  }
};

// The database filled with as many providers as its routines take (a second program creates
// them), one name filling all 32 characters: the folder lists every one, the search followed
// past the server's batches of 10 to the empty one.
TEST_F(ProviderBrowserTest, TheFolderListsEveryProviderTheDatabaseHolds) {
  const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  size_t made = 0;
  zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* server) {
    for (int i = 0; i < 12; ++i) {
      vs_sipproviderinfo_t* proposal = nullptr;
      if (server->sipproviderinfo_default(&proposal) != S_OK) break;
      vs_sipproviderinfo_t in = *proposal;
      com::CoTaskMemFree(proposal);
      const std::string name = i == 0 ? full : "bulk-" + std::to_string(i);
      std::memset(in.name.sipprovidername, 0, 32);
      std::memcpy(in.name.sipprovidername, name.data(), name.size());
      vs_sipproviderinfo_t* out = nullptr;
      if (server->sipprovider_create(&in, &out) != S_OK) break;
      com::CoTaskMemFree(out);
      ++made;
    }
  });
  ASSERT_GE(made, 2u) << "the database takes at least two providers";
  const auto stored = providers(false);
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Network", "External SIP"});
  ASSERT_NE(browser, nullptr);
  std::vector<std::string> names;
  for (const auto& p : stored) names.push_back(p.name);
  auto shown = rows(*browser);
  std::sort(names.begin(), names.end());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, names);
  EXPECT_GE(row_named(*browser, full), 0) << "the name in full";
}

// The accounts of a provider that a second program made: the provider opens as their folder,
// listing what the account search reads; the wizard creates an account, Properties changes a
// user name in the account dialog and Delete removes an account, each read back from the database.
TEST_F(ProviderBrowserTest, AProviderOpensAsTheFolderOfItsAccountsAndDeleteRemovesOne) {
  const std::string dir = zlt::testing::head_office_database(data_);
  zlt::testing::in_offline_session<telvo::ITelvo10>(dir, [&](telvo::ITelvo10* server) {
    vs_sipproviderinfo_t* proposal = nullptr;
    ASSERT_EQ(server->sipproviderinfo_default(&proposal), S_OK);
    vs_sipproviderinfo_t in = *proposal;
    com::CoTaskMemFree(proposal);
    std::memset(in.name.sipprovidername, 0, 32);
    std::memcpy(in.name.sipprovidername, "acc-provider", 12);
    vs_sipproviderinfo_t* made = nullptr;
    ASSERT_EQ(server->sipprovider_create(&in, &made), S_OK);
    const vs_id_t provider = made->id;
    com::CoTaskMemFree(made);
    for (const char* name : {"acc-one", "acc-two"}) {
      vs_sipaccountinfo_t* a = nullptr;
      ASSERT_EQ(server->sipaccountinfo_default(provider, &a), S_OK);
      vs_sipaccountinfo_t account = *a;
      com::CoTaskMemFree(a);
      account.providerid = provider;
      std::memset(account.accountname.sipaccountname, 0, 32);
      std::memcpy(account.accountname.sipaccountname, name, std::strlen(name));
      std::memset(account.accselnr.tlnrnr, 0, 4);
      account.accselnr.tlnrnr[0] = '2';
      account.accselnr.tlnrnr[1] = name[5] == 'n' ? '1' : '2';
      vs_sipaccountinfo_t* out = nullptr;
      ASSERT_EQ(server->sipaccount_create(&account, &out), S_OK) << name;
      com::CoTaskMemFree(out);
    }
    provider_ = provider;
  });
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Network", "External SIP", "acc-provider"});
  ASSERT_NE(browser, nullptr);
  auto shown = rows(*browser);
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, accounts(dir));
  EXPECT_EQ(shown, (std::vector<std::string>{"acc-one", "acc-two"}));

  // New account through the wizard, as the user goes: its pages in order, a name of our own.
  choose(*browser, kNewAccount, [&] {
    host.expect_sheet("SIP account wizard", [](ui::PropertySheet& w) {
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      w.page(1).type(206, "acc-three");
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      w.page(2).type(245, "23");
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      EXPECT_TRUE(w.press(ui::SheetButton::Finish));
    });
  });
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(accounts(dir), (std::vector<std::string>{"acc-one", "acc-three", "acc-two"}));
  EXPECT_GE(row_named(*browser, "acc-three"), 0) << "listed at once";

  // Properties in the account dialog: a new user name, stored and read back by its id.
  list_of(*browser).user_select(row_named(*browser, "acc-two"));
  choose(*browser, kProperties, [&] {
    host.expect_sheet("Properties of the SIP account", [](ui::PropertySheet& sheet) {
      EXPECT_EQ(sheet.page(0).text(206), "acc-two");
      sheet.page(0).type(240, "renamed-user");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  EXPECT_EQ(host.pending(), 0u);
  zlt::testing::in_offline_session<telvo::ITelvo10>(dir, [&](telvo::ITelvo10* server) {
    vs_sipaccountinfo_t* r = nullptr;
    ASSERT_EQ(server->sipaccountinfo_get(account_ids_["acc-two"], &r), S_OK);
    EXPECT_EQ(text_of(reinterpret_cast<const char*>(r->username.sipusername), 32), "renamed-user");
    com::CoTaskMemFree(r);
  });

  list_of(*browser).user_select(row_named(*browser, "acc-one"));
  choose(*browser, kDelete, [&] { host.expect_message("delete the SIP account \"acc-one'\"?", ui::IDYES); });
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(accounts(dir), (std::vector<std::string>{"acc-three", "acc-two"}));
  auto left = rows(*browser);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"acc-three", "acc-two"}));
}

// The SIP settings on the offline system: the calculator's contexts through the real routine, and
// a bandwidth set in the dialog (the network folder's Properties on External SIP) read back by a
// fresh session with context 0.
TEST_F(ProviderBrowserTest, TheSipSettingsDialogWritesTheBandwidthOfTheDatabase) {
  const std::string dir = zlt::testing::head_office_database(data_);
  const auto get = [&](uint32_t context, uint32_t bandwidth, uint32_t calls) {
    vs_sipbwinfo_t got{};
    zlt::testing::in_offline_session<telvo::ITelvo10>(dir, [&](telvo::ITelvo10* server) {
      vs_sipbwinfo_t in{};
      in.guetekontext = context;
      in.bandbreite = bandwidth;
      in.maxsipipconn = calls;
      in.codecinfo.context = static_cast<vs_codeccontext_t>(5);
      in.codecinfo.codec = static_cast<vs_voipcodec_t>(1);
      in.codecinfo.packetsize = 20;
      vs_sipbwinfo_t* out = nullptr;
      ASSERT_EQ(server->sipbwinfo_get(&in, &out), S_OK);
      got = *out;
      com::CoTaskMemFree(out);
    });
    return got;
  };
  // The setting lives with the SIP channels: a provider made by a second program brings them.
  zlt::testing::in_offline_session<telvo::ITelvo10>(dir, [&](telvo::ITelvo10* server) {
    vs_sipproviderinfo_t* proposal = nullptr;
    ASSERT_EQ(server->sipproviderinfo_default(&proposal), S_OK);
    vs_sipproviderinfo_t in = *proposal;
    com::CoTaskMemFree(proposal);
    vs_sipproviderinfo_t* made = nullptr;
    ASSERT_EQ(server->sipprovider_create(&in, &made), S_OK);
    com::CoTaskMemFree(made);
  });
  const vs_sipbwinfo_t computed = get(1, 0, 4);
  EXPECT_EQ(computed.maxsipipconn, 4u);
  EXPECT_GT(computed.bandbreite, 0u) << "the bandwidth of four calls is computed";
  EXPECT_EQ(get(1, 0, 8).bandbreite, 2 * computed.bandbreite);

  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Network"});
  ASSERT_NE(browser, nullptr);
  list_of(*browser).user_select(row_named(*browser, "External SIP"));
  choose(*browser, kNetworkProperties, [&] {
    host.expect_sheet("SIP properties", [](ui::PropertySheet& sheet) {
      ASSERT_EQ(sheet.page_count(), 1);
      auto& page = sheet.page(0);
      if (!page.check_state(231)) page.click(231);  // Restrict bandwidth
      page.type(224, "2000");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  EXPECT_EQ(host.pending(), 0u);
  const vs_sipbwinfo_t stored = get(0, 0, 0);
  EXPECT_EQ(stored.bandbreite, 2000u);
  EXPECT_EQ(stored.guetekontext, 2u) << "restricted to the bandwidth given";

  // Without the restriction the dialog writes context 4, which the database keeps as none.
  list_of(*browser).user_select(row_named(*browser, "External SIP"));
  choose(*browser, kNetworkProperties, [&] {
    host.expect_sheet("SIP properties", [](ui::PropertySheet& sheet) {
      auto& page = sheet.page(0);
      EXPECT_EQ(page.check_state(231), 1);
      page.click(231);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(get(0, 0, 0).guetekontext, 4u);
}

TEST_F(ProviderBrowserTest, TheUserCreatesRenamesAndDeletesASipTrunk) { create_rename_delete({"Head office (offline)", "Network", "External SIP"}, false); }

TEST_F(ProviderBrowserTest, TheSameOnTheRelease62SystemGoesThroughTheLaterRecords) {
  create_rename_delete({"Branch offices", "Head office 6.2 (offline)", "Network", "External SIP"}, true);
}

// On the release-6.2 system a trunk's settings that only the later records carry and its codecs
// are changed in its sheet: the own port and CLIR mode of the Extended page, the DDI type and
// header of the Trunk Type page, the first codec's packet size and a second codec on the Codec
// page, all written by one OK and read back by a second program.
TEST_F(ProviderBrowserTest, TheSheetStoresTheLaterSettingsAndTheCodecTable) {
  constexpr int IDC_PACKET_1 = 170, IDC_CODEC_2 = 171, IDC_OWN_PORT = 268, IDC_CLIR = 274, IDC_DDI_TYPE = 248, IDC_DDI_HEADER = 252;
  constexpr int kCodecPage = 1, kExtendedPage = 2, kTrunkTypePage = 4;
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Branch offices", "Head office 6.2 (offline)", "Network", "External SIP"});
  ASSERT_NE(browser, nullptr);
  choose(*browser, kNewTrunk, [&] {
    host.expect_sheet("SIP Trunk Wizard", [](ui::PropertySheet& w) {
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      w.page(1).type(IDC_NAME, "sip-later");
      while (w.active_index() < w.page_count() - 1) ASSERT_TRUE(w.press(ui::SheetButton::Next));
      EXPECT_TRUE(w.press(ui::SheetButton::Finish));
    });
  });
  const std::vector<Stored> listed = providers(true);
  const Stored* made = named(listed, "sip-later");
  ASSERT_NE(made, nullptr);
  vs_id_t id{};
  std::memcpy(id.id, &made->id, 4);

  list_of(*browser).user_select(row_named(*browser, "sip-later"));
  choose(*browser, kProperties, [&] {
    host.expect_sheet("Properties", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.select_page(kCodecPage));
      ui::PropertyPage& codec = sheet.page(kCodecPage);
      codec.select(IDC_PACKET_1, codec.ctl(IDC_PACKET_1).find_string_exact("30"));
      codec.select(IDC_CODEC_2, codec.ctl(IDC_CODEC_2).find_string_exact("G.729"));
      ASSERT_TRUE(sheet.select_page(kExtendedPage));
      ui::PropertyPage& extended = sheet.page(kExtendedPage);
      extended.type(IDC_OWN_PORT, "5062");
      extended.select(IDC_CLIR, 3);  // after the empty entry: the third mode
      ASSERT_TRUE(sheet.select_page(kTrunkTypePage));
      ui::PropertyPage& trunk = sheet.page(kTrunkTypePage);
      trunk.select(IDC_DDI_TYPE, 1);    // prefix binding
      trunk.select(IDC_DDI_HEADER, 1);  // TO
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  EXPECT_EQ(host.pending(), 0u);

  zlt::testing::in_offline_session_of<telvo::ITelvo10>(
      zlt::testing::head_office_62_database(data_), 15, [&](telvo::ITelvo10* server) {
        com::ComPtr<telvo::ITelvo15> t15;
        ASSERT_EQ(server->QueryInterface(telvo::ITelvo15::iid, t15.put_void()), S_OK);
        vs_sipproviderinfo3_t* r = nullptr;
        ASSERT_EQ(t15->sipproviderinfo3_get(id, &r), S_OK);
        EXPECT_EQ(r->ownport, 5062u);
        EXPECT_EQ(r->clirmode, 3u);
        EXPECT_EQ(r->dditype, 1u);
        EXPECT_EQ(r->ddiheaderused, 1u);
        com::CoTaskMemFree(r);
        vs_codecinfo_arg_t arg{id, static_cast<vs_codeccontext_t>(5)};
        vs_codectable_t* table = nullptr;
        ASSERT_EQ(t15->codectable_get(&arg, &table), S_OK);
        EXPECT_EQ(table->codecinfo[0].codec, VS_VOIPCODEC_G711);
        EXPECT_EQ(table->codecinfo[0].packetsize, 30);
        EXPECT_EQ(table->codecinfo[1].codec, VS_VOIPCODEC_G729);
        EXPECT_EQ(table->codecinfo[1].payloadtype, 18u);  // its own, which the page offers no box for
        EXPECT_EQ(table->codecinfo[2].codec, VS_VOIPCODEC_NONE);
        com::CoTaskMemFree(table);
      });
}

}  // namespace
