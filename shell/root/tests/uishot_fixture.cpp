// The fixtures with which uishot draws the root module's dialogs and pages filled, as a user
// sees them: "online-v13" (a current online system of release 6.0, interface version 13) and
// "online-v10" (release 4.0). The service server is a FakeTelvo answering the calls the dialogs
// make with plausible data; the registry is the memory store; the system store is a fake.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "frvtools/closing.h"
#include "frvtools/options.h"
#include "frvtools/environment.h"
#include "platform/registry/registry.h"
#include "frvtop/about_dialog.h"
#include "frvtop/disconnect_dialog.h"
#include "frvtop/log_dialogs.h"
#include "frvtop/new_system_wizard.h"
#include "frvtop/options_sheet.h"
#include "frvtop/quick_info.h"
#include "frvtop/system_folder.h"
#include "frvtop/system_info_dialog.h"
#include "frvtop/time_zones.h"
#include "sheet_fixture.h"
#include "uishot_modules.h"

namespace frvtools_test {
namespace {

using platform::com::CoTaskMemAlloc;

// Copies at most N bytes and adds no terminator. The rest of the field keeps its contents, so
// callers start from a zeroed struct: "6.0.12" writes six bytes and the zeros behind them end the
// text.
template <size_t N>
void put(char (&field)[N], std::string_view text) {
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

// A UTF-16 field of the system catalogue, terminated.
template <class T>
void put(T& field, std::u16string_view text) {
  // The copy stops one unit short of the field's end and counts in units, not bytes: u"Head
  // office" is 11 units, so 22 bytes are written.
  std::memcpy(field, text.data(), std::min(text.size(), std::size(field) - 1) * sizeof(char16_t));
}

// A search cursor holding `text`, its bytes in task memory.
vs_cookie_t cookie_value(std::string_view text) {
  vs_cookie_t c{};
  // The length is the exact byte count without a terminator: "c0" gives 2. Readers must go by the
  // length, not by a closing zero.
  c.cookie.cookie_len = static_cast<u_int>(text.size());
  c.cookie.cookie_val = static_cast<char*>(CoTaskMemAlloc(text.size()));
  std::memcpy(c.cookie.cookie_val, text.data(), text.size());
  return c;
}

// Sets an environment variable for the fixture's lifetime.
class EnvScope {
 public:
  EnvScope(const char* name, const std::string& value) : name_(name) {
    // The value is copied into a string because the pointer from getenv may become invalid when
    // setenv changes the variable.
    if (const char* v = std::getenv(name)) saved_ = v;
    ::setenv(name, value.c_str(), 1);
  }
  // A variable that was not set before is removed again, which differs from setting it to an empty
  // text.
  ~EnvScope() {
    if (saved_)
      ::setenv(name_, saved_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // A copy would restore the variable a second time, and possibly too early.
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  // Kept as a bare pointer, so the name must outlive the scope; the callers pass literals.
  const char* name_;
  std::optional<std::string> saved_;
};

// The system sheet's set-up (private data folder, memory registry, an online system whose server
// is the fake), made outside a test run, with the records the dialogs read.
class OnlineSystem : public SheetTest {
 public:
  // gtest does not run this object, so the constructor calls SetUp and the destructor calls
  // TearDown. `v13` chooses the release, the fake's answers and whether the ITelvo13 handlers are
  // installed.
  explicit OnlineSystem(bool v13) {
    SetUp();
    // Options cached by an earlier fixture in the same process would otherwise show in this one.
    frvtools::testing::reset_options_cache();
    system_ = v13 ? online(6, 0, TelvoAnswers{10, true, false, false}) : online(4, 0, TelvoAnswers{10, false, false, false});
    put(system_->info.szName, u"Head office");
    std::memcpy(info_.base_number.tlnrnr, "200", 3);
    info_.language = VS_LANGUAGE_ENGLISH;

    // The answer is a local of the handler, so task_copy gives the caller a block that outlasts
    // the call. Most handlers below work the same way.
    server_->on<&ITelvo::versioninfo_get>([](vs_versioninfo_t** out) {
      vs_versioninfo_t v{};
      v.typ = static_cast<vs_anlagentyp_t>(1);
      put(v.release, "6.0.12");
      *out = task_copy(v);
      return S_OK;
    });
    // `v13` is captured by value because the handler is called after the constructor has returned.
    server_->on<&ITelvo::releaseinfolist_get>([v13](vs_releaseinfolist_t** out) {
      auto* list = static_cast<vs_releaseinfolist_t*>(CoTaskMemAlloc(sizeof(vs_releaseinfolist_t)));
      list->vs_releaseinfolist_t_len = 1;
      // The list and its array are two separate task memory blocks, and the length above must
      // match the entries written.
      list->vs_releaseinfolist_t_val = static_cast<vs_releaseinfo_t*>(CoTaskMemAlloc(sizeof(vs_releaseinfo_t)));
      vs_releaseinfo_t r{};
      put(r.releaselabel.releaselabel, v13 ? "Release 6.0 (build 6.0.12)" : "Release 4.0 (build 4.0.31)");
      r.active = vs_bool_true;
      list->vs_releaseinfolist_t_val[0] = r;
      *out = list;
      return S_OK;
    });
    server_->on<&ITelvo::customerinfo_get>([](vs_customerinfo_t** out) {
      vs_customerinfo_t c{};
      put(c.name, "Gebr. Hoffmann Metallbau GmbH & Co. KG");
      put(c.street, "Industriestrasse 127");
      put(c.zipcode, "76131");
      put(c.city, "Karlsruhe-Durlach");
      put(c.telephone, "+49 721 9876-0");
      put(c.custno, "4711-0815");
      put(c.branchno, "KA-02");
      c.startup = 1577836800u;
      c.lastservice = 1767225600u;
      put(c.lastuser, "Erika Mustermann");
      *out = task_copy(c);
      return S_OK;
    });
    // The same time is given by timeinfo_get below, so the dialogs show one clock whichever call
    // they use.
    server_->on<&ITelvo::time_get>([](unsigned int** out) {
      *out = task_copy(1767268800u);
      return S_OK;
    });
    // Quick info: a condition that needs maintenance, the last logged maintenance, a day's
    // uptime, a reset scheduled for tomorrow and a flash card two-thirds full.
    vs_quickinfo_t quick{};
    quick.systemrestrictions = 1;
    quick.lastmaintenanceloginfo.cause = static_cast<vs_maintenancecause_t>(2);
    put(quick.lastmaintenanceloginfo.notice, "Software update to release 6.0");
    put(quick.lastmaintenanceloginfo.userdisplayname.username, "Erika Mustermann");
    quick.lastmaintenanceloginfo.date = 1767225600u;
    // In seconds: 86400 + 10800 + 1500 = 98700, shown as one day, 3 hours and 25 minutes.
    quick.uptime = 86400 + 3 * 3600 + 25 * 60;
    quick.flashcardused = 42;
    quick.flashcardcap = 64;
    // Captured by value, since `quick` is a local of the constructor.
    server_->on<&ITelvo10::quickinfo_get>([quick](vs_quickinfo_t** out) {
      *out = task_copy(quick);
      return S_OK;
    });
    // The older fixture gets no handlers for these interface-13 calls.
    if (v13) {
      server_->on<&ITelvo13::quickinfo2_get>([quick](vs_quickinfo2_t** out) {
        vs_quickinfo2_t q{};
        q.quickinfo = quick;
        q.resettime = 1767268800u + 86400u;
        *out = task_copy(q);
        return S_OK;
      });
      server_->on<&ITelvo13::timeinfo_get>([](vs_timeinfo_t** out) {
        vs_timeinfo_t t{};
        t.time = 1767268800u;
        // The result is dereferenced unchecked, so the rule must be one that zone_from_rule knows.
        // The assignment replaces the whole struct, so `zone` has to be set after it.
        t.timezone = *frvtop::zone_from_rule("CET-1CEST,M3.5.0,M10.5.0/3");
        t.timezone.zone = 60;  // W. Europe
        t.timeserver = 1;
        // One hour before the clock's time; the next synchronisation lies 23 hours after it, which
        // makes a daily interval.
        t.lastsync = 1767265200u;
        t.nextsync = 1767351600u;
        put(t.servername, "ptbtime1.ptb.de");
        *out = task_copy(t);
        return S_OK;
      });
    }
    // A system log of a few records, read in one batch.
    server_->on<&ITelvo10::maintenancelogsearch_begin>([](vs_cookie_t** out) {
      *out = task_copy(cookie_value("c0"));
      return S_OK;
    });
    // The handler uses the fixture's `log_read_`, so the fixture must outlive the calls made to
    // the server.
    server_->on<&ITelvo10::maintenancelogsearch_next>([this](vs_cookie_t*, unsigned, vs_maintenancelogsearchinfo_t** out) {
      static constexpr const char* kNotices[] = {"Extension 231 replaced", "Software update to release 6.0",
                                                 "Line card 2 checked after a lightning strike", "Night service times changed"};
      // The first call delivers the four records and later calls an empty batch, so a reader that
      // goes on until nothing comes stops after the second call.
      const size_t n = log_read_ ? 0 : std::size(kNotices);
      log_read_ = true;
      auto* info = static_cast<vs_maintenancelogsearchinfo_t*>(CoTaskMemAlloc(sizeof **out));
      // Task memory is not cleared, so members not set below would hold garbage without this.
      std::memset(info, 0, sizeof *info);
      info->cookie = cookie_value("c1");
      auto& list = info->maintenanceloginfolist;
      list.vs_maintenanceloginfolist_t_len = static_cast<u_int>(n);
      // At least one element is allocated, so an empty batch still carries a real array pointer
      // with length 0.
      list.vs_maintenanceloginfolist_t_val =
          static_cast<vs_maintenanceloginfo_t*>(CoTaskMemAlloc(std::max<size_t>(n, 1) * sizeof(vs_maintenanceloginfo_t)));
      for (size_t i = 0; i < n; ++i) {
        vs_maintenanceloginfo_t r{};
        // The causes cycle through 1, 2, 3 and then 1 again for the fourth record.
        r.cause = static_cast<vs_maintenancecause_t>(1 + i % 3);
        put(r.notice, kNotices[i]);
        put(r.clientuserinfo.computername.computername, "SERVICE-PC");
        put(r.userdisplayname.username, "Erika Mustermann");
        // Records lie nine days apart: 9 * 86400 = 777600 seconds.
        r.date = 1767225600u + static_cast<u_int>(i) * 86400u * 9u;
        list.vs_maintenanceloginfolist_t_val[i] = r;
      }
      *out = info;
      return S_OK;
    });
    server_->on<&ITelvo10::maintenancelogsearch_end>([](vs_cookie_t*) { return S_OK; });
    // Comes last, so the server's handlers and the system are in place before the module starts.
    FrvTopModuleStart();
  }
  ~OnlineSystem() override {
    // The system is let go before TearDown takes away what it was set up on.
    system_ = nullptr;
    frvtools::testing::reset_options_cache();
    TearDown();
  }
  OnlineSystem(const OnlineSystem&) = delete;
  OnlineSystem& operator=(const OnlineSystem&) = delete;

  // gtest declares this pure virtual; the empty body makes the class usable as an ordinary object.
  void TestBody() override {}
  FakeSystem* system() const { return system_.get(); }
  const std::string& dir() const { return dir_; }

 private:
  ComPtr<FakeSystem> system_;
  bool log_read_ = false;
};

// Runs a dialog class of the module by its class id.
void run_dialog_class(const CLSID& clsid) {
  // If the class cannot be created the function returns quietly and no dialog is shown.
  ComPtr<Ferovan::IFrvDialog> dialog;
  if (platform::com::CoCreateInstance(clsid, nullptr, platform::com::CLSCTX_ALL, Ferovan::IFrvDialog::iid,
                                      dialog.put_void()) == S_OK)
    dialog->DoModal(0);
}

bool open_template(UishotOpen& open, bool v13) {
  // Lives until the function returns. The dialogs are modal, so they are shown and closed while
  // the server and registry still exist.
  OnlineSystem fixture(v13);
  const int id = open.template_id;
  switch (id) {
    case 261: {
      // The name remembered from the last disconnect.
      FrvRegistryKey key;
      if (SUCCEEDED(FrvOpenRegistry(KEY_WRITE, &key))) {
        platform::registry::store().create_key(key.hive, key.path + "\\Login");
        platform::registry::store().set_value(key.hive, key.path + "\\Login", "UserFullName",
                                              platform::registry::Value::string("Erika Mustermann"));
      }
      ComPtr<IFrvDisconnectDialog> dialog;
      if (platform::com::CoCreateInstance(CLSID_FrvDisconnectDialog, nullptr, platform::com::CLSCTX_ALL,
                                          IFrvDisconnectDialog::iid, dialog.put_void()) == S_OK)
        dialog->DoModalEx(0, fixture.system(), true, false, 1);
      return true;
    }
    case 221: {
      // The dialog is created by its class id, so its class must be registered first; it is taken
      // out again so that a later run can register it anew.
      platform::com::register_classes(frvtop::about_dialog_classes().data(), frvtop::about_dialog_classes().size());
      run_dialog_class(frvtop::CLSID_FrvAboutDialog);
      platform::com::unregister_classes(frvtop::about_dialog_classes().data(), frvtop::about_dialog_classes().size());
      return true;
    }
    case 263: {
      frvtop::CollectSystemsDialog dialog(0xC0A80A07u);
      dialog.do_modal(0);
      return true;
    }
    // These six ids are pages of one sheet, which is opened with its page flags set.
    case 238: case 234: case 237: case 236: case 235: case 232: {
      COzkPropSheet sheet(0, {.general = true, .clock = true, .customer = true, .tcpip = true, .pnp = true, .region = true},
                          -1);
      sheet.DoModal();
      return true;
    }
    case 264: case 250: case 212:
      frvtop::ShowOptionsSheet(0);
      return true;
    case 205:
      // The QRV page's Test asks for the login first.
      open.walk = [](ui::PropertySheet& sheet) {
        for (int i = 0; i < sheet.page_count(); ++i)
          if (sheet.page(i).template_id() == 264 && sheet.select_page(i)) {
            // The dialog wanted is not a page: it opens from clicks on page 264. The walk is set
            // before ShowOptionsSheet because that call does not return until the sheet closes.
            sheet.page(i).click(276);
            sheet.page(i).click(279);
          }
      };
      frvtop::ShowOptionsSheet(0);
      return true;
    case 260:
      frvtop::ShowQuickInfo(0, fixture.system());
      return true;
    case 233: {
      // The General page of a feature folder, as its Properties command shows it.
      frvtop::SubFolderInfo info{};
      std::strcpy(info.name, "Call data recording");
      std::strcpy(info.description,
                  "Records the calls of the extensions and trunks and prepares them for charging per cost centre.");
      ui::PropertySheet sheet(info.name);
      sheet.set_prop_title(true);
      sheet.add_page(frvtop::MakeSubFolderPage(info));
      sheet.do_modal(0);
      return true;
    }
    case 262:
      frvtop::ShowMaintenanceLog(0);
      return true;
    case 239: {
      // The proposed file lies in the user's documents folder.
      EnvScope home("HOME", "/home/erika");
      // HOME now names a fixed folder so that the drawn path is the same on every machine;
      // settings stay in the fixture's private folder. The dialog is destroyed before both
      // variables are restored.
      EnvScope config("XDG_CONFIG_HOME", fixture.dir() + "/config");
      frvtop::CLogExportDialog dialog;
      dialog.do_modal(0);
      return true;
    }
    case 143: case 249: case 247: case 248: {
      auto store = make_fake<FakeSystemStore>();
      // Template 143 stops at the name page. 248 chooses online and presses Next once, 249 chooses
      // offline and presses it once, and 247 chooses offline and presses it twice.
      open.walk = [id](ui::PropertySheet& sheet) {
        ui::PropertyPage* page = sheet.active_page();
        page->type(224, "Branch Karlsruhe");
        if (id == 143) return;
        page->click(id == 248 ? 1047 : 1046);  // online or offline
        sheet.press(ui::SheetButton::Next);
        if (id == 247) sheet.press(ui::SheetButton::Next);  // an empty configuration
      };
      frvtop::RunNewSystemWizard(0, store.get(), GUID{});
      return true;
    }
    default:
      return false;  // drawn bare
  }
}

bool online_v13(UishotOpen& open) { return open_template(open, true); }
bool online_v10(UishotOpen& open) { return open_template(open, false); }

// Registration happens while the program's static objects are initialised. The second fixture is
// registered just when the first call returned true.
[[maybe_unused]] const bool registered =
    uishot_register_fixture("frvtop", "online-v13", online_v13, {{262, {264}}}) &&
    uishot_register_fixture("frvtop", "online-v10", online_v10, {{262, {264}}});

}  // namespace
}  // namespace frvtools_test
