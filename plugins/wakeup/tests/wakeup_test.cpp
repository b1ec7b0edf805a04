// The wake-up folders, sheets and data files as a user works them, over a FakeTelvo at interface
// versions 4 and 10.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "record_values.h"
#include "datafile.h"
#include "ferovan/folder_interfaces.h"
#include "folders.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "frvtools/testing/fake_dialogs.h"
#include "frvtools/zip.h"
#include "pages.h"
#include "platform/paths.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"
#include "wakeup.h"

namespace wakeup_test {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvwakeup;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using frvifpar::Record;

constexpr uint32_t kAll = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS;

Record interface_record(uint32_t ifid, vs_iftyp_t typ, uint32_t ra, uint32_t eb, uint32_t purposes,
                        vs_ifart_t art = VS_IFART_DRUCKER) {
  Record r{};
  auto& h = r.ifpar3;
  h.ifid = ifid;
  h.typ = typ;
  h.ra = ra;
  h.eb = eb;
  h.art = art;
  h.applikationen = purposes;
  h.ifstate = VS_IFSTATE_OK;
  h.formwecken = static_cast<vs_ifwecken_t>(1);
  h.baudrate = VS_BAUD_9600;
  h.leerzeichen = 2;
  h.leerzeilen = 1;
  return r;
}

// ---- data files

TEST(DataFile, TheDescriptionIsReadBoundedAndByTheRulesOfTheIniFile) {
  struct Case {
    const char* text;
    uint32_t application;
    std::string language, note;
  } cases[] = {
      {"[neutral]\napplication=AWAKE\nlanguage=de\n[de]\ncomment=Weckansagen\n", kDataFileWakeUp, "de", "Weckansagen"},
      {"[Neutral]\r\napplication = Ivm\r\nlanguage=english\r\n", kDataFileIvm, "engl", ""},
      {"[neutral]\napplication=voice\n[en]\ncomment=not the German note\n", kDataFileNone, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const WeckenDataFileInfo info = ParseDataFileIni(c.text);
    EXPECT_EQ(info.application, c.application);
    EXPECT_EQ(LanguageText(info), c.language);
    EXPECT_EQ(NoteText(info), c.note);
  }
  // All 4 and all 60 characters used: no terminator in the fields, exactly those texts shown.
  const std::string note(60, 'n'), longer = note + "-cut";
  const WeckenDataFileInfo full =
      ParseDataFileIni("[neutral]\nlanguage=frFRx\ndate=1100000000\n[de]\ncomment=" + longer + "\n");
  EXPECT_EQ(std::string(full.language, 4), "frFR");
  EXPECT_EQ(LanguageText(full), "frFR");
  EXPECT_EQ(NoteText(full), note);
  EXPECT_EQ(full.date, 1100000000u);
}

// The page's road: the entry "language.ini" of an archive, the four fields, and a second file or
// an archive without the entry giving no page.
TEST(DataFile, AnArchiveIsReadThroughItsEntry) {
  const std::string dir = platform::make_temp_dir("frvwakeup-qyd");
  {
    std::ofstream ini(dir + "/language.ini");
    ini << "[neutral]\napplication=awake\nlanguage=itIT\n[de]\ncomment=" << std::string(60, 'x') << "\n";
    std::ofstream other(dir + "/other.txt");
    other << "no description";
  }
  const std::string archive = dir + "/de.qyd", empty = dir + "/empty.qyd";
  const char* names[] = {"language.ini"};
  const char* others[] = {"other.txt"};
  ASSERT_EQ(FrvZip(archive.c_str(), dir.c_str(), 1, names), S_OK);
  ASSERT_EQ(FrvZip(empty.c_str(), dir.c_str(), 1, others), S_OK);
  WeckenDataFileInfo info{};
  ASSERT_EQ(ReadDataFileInfo(archive, info), S_OK);
  EXPECT_EQ(info.application, kDataFileWakeUp);
  EXPECT_EQ(LanguageText(info), "itIT");
  EXPECT_EQ(NoteText(info), std::string(60, 'x'));
  EXPECT_EQ(ReadDataFileInfo(empty, info), E_FAIL);
  EXPECT_EQ(ReadDataFileInfo(dir + "/other.txt", info), E_FAIL) << "no archive";
  platform::remove_tree(dir);
}

// ---- the plug-in over a fake system

class WakeUpTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_sysparam_cache();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvwakeup::module_resources());
    InterfaceCount() = 0;
    InterfaceMaximum() = 0;
  }
  void TearDown() override {
    module_.reset();
    scope_.reset();
    registration_.reset();
    server_.reset();
    CoreTest::TearDown();
  }

  void online(int version) {
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers a;
    a.chain = version < 10 ? version : 10;
    a.later = version > 10 ? version : 0;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo5::appwecken2_get>([this](vs_appwecken2_t** out) { return *out = task_copy(settings), S_OK; });
    server_->on<&ITelvo5::appwecken2_default>([this](vs_appwecken2_t** out) { return *out = task_copy(defaults), S_OK; });
    server_->on<&ITelvo5::appwecken2_set>([this](vs_appwecken2_t* in, vs_bool_t** out) {
      written.push_back(*in);
      if (fail_set) return E_FAIL;
      settings = *in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::appwecken_get>([this](vs_appwecken_t** out) {
      vs_appwecken_t narrow;
      std::memcpy(&narrow, &settings, sizeof narrow);
      return *out = task_copy(narrow), S_OK;
    });
    server_->on<&ITelvo::appwecken_set>([this](vs_appwecken_t* in, vs_bool_t** out) {
      narrow_written.push_back(*in);
      std::memcpy(&settings, in, sizeof *in);
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo4::rnrinfo_get>([this](vs_tlnrnr_t* number, vs_rnrinfo_t** out) {
      vs_rnrinfo_t r{};
      if (std::string(number->tlnrnr, strnlen(number->tlnrnr, 4)) == "123") {
        r.rnrtyp = VS_RNRINFOTYP_EG;
        std::memcpy(r.bez.bez, "Reception", 9);
        r.egtyphw = terminal_hardware;
      }
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo::rnrtyp_get>([](vs_rnrtyp_get_arg_t arg, unsigned int** out) {
      const bool known = std::string(arg.tlnrnr.tlnrnr, strnlen(arg.tlnrnr.tlnrnr, 4)) == "123";
      return *out = task_copy(known ? 0x20u & arg.rnrtypmask : 0u), S_OK;
    });
    server_->on<&ITelvo10::rnrtyp_get2>([](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
      vs_rnrtypmask_t m{};
      const bool known = std::string(arg.tlnrnr.tlnrnr, strnlen(arg.tlnrnr.tlnrnr, 4)) == "123";
      m.rnrtypmask = known ? 0x20u & arg.rnrtypmask : 0u;
      return *out = task_copy(m), S_OK;
    });
    server_->on<&ITelvo::eginfo_find>([this](vs_tlnrnr_t*, vs_eginfo_t** out) {
      vs_eginfo_t e{};
      e.egtyphw = terminal_hardware;
      return *out = task_copy(e), S_OK;
    });
    server_->on<&ITelvo::sysparam_get>([this](vs_sysparam_t p, unsigned int** out) {
      *out = task_copy(p == VS_SYSPARAM_MAX_IFPAR_VAL    ? interface_maximum
                       : p == VS_SYSPARAM_MASK_IFPAR_VAL ? interface_mask
                       : p == VS_SYSPARAM_MAX_TLNRNR_LEN ? 4u
                                                         : 0u);
      return S_OK;
    });
    auto modules = [this](vs_bglist_t** out) {
      auto* list = task_copy(vs_bglist_t{});
      list->vs_bglist_t_len = static_cast<u_int>(boards.size());
      list->vs_bglist_t_val = static_cast<vs_bg_t*>(com::CoTaskMemAlloc(sizeof(vs_bg_t) * (boards.size() + 1)));
      if (!boards.empty()) std::memcpy(list->vs_bglist_t_val, boards.data(), sizeof(vs_bg_t) * boards.size());
      return *out = list, S_OK;
    };
    server_->on<&ITelvo2::bglist_get>([modules](unsigned, vs_bglist_t** out) { return modules(out); });
    server_->on<&ITelvo6::bglist_get2>([modules](vs_bgmask2_t, vs_bglist_t** out) { return modules(out); });
    script_interfaces<&ITelvo3::ifparlist3_get, &ITelvo3::ifpar3_get, &ITelvo3::ifpar3_set, &ITelvo3::ifpar3_create,
                      &ITelvo3::ifpar3_delete, &ITelvo3::ifpar3_default, vs_ifpar3_t, vs_ifparlist3_t>();
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    CurrentRootContainer().Clear();
    CurrentInterfaceContainer().Clear();
  }

  // The interface operations over `interfaces`: get finds the interface at the record's place
  // when asked with ifid 0, delete takes the purposes it names away.
  template <auto List, auto Get, auto Set, auto Create, auto Delete, auto Default, class R, class L>
  void script_interfaces() {
    auto narrow = [](const Record& r) {
      R out;
      std::memcpy(static_cast<void*>(&out), &r, sizeof out);
      return out;
    };
    server_->on<List>([this, narrow](L** out) {
      auto* list = task_copy(L{});
      auto& [count, items] = *list;
      count = static_cast<u_int>(interfaces.size());
      items = static_cast<R*>(com::CoTaskMemAlloc(sizeof(R) * (interfaces.size() + 1)));
      size_t i = 0;
      for (const auto& [id, r] : interfaces) items[i++] = narrow(r);
      return *out = list, S_OK;
    });
    server_->on<Get>([this, narrow](R* in, R** out) {
      Record found{};
      for (const auto& [id, r] : interfaces) {
        const auto& h = r.ifpar3;
        if (in->ifid ? h.ifid == in->ifid : h.typ == in->typ && h.ra == in->ra && h.eb == in->eb) found = r;
      }
      return *out = task_copy(narrow(found)), S_OK;
    });
    server_->on<Set>([this](R* in, vs_bool_t** out) {
      Record& r = interfaces[in->ifid];
      std::memcpy(static_cast<void*>(&r), in, sizeof *in);
      ++interface_writes;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<Create>([this](R* in, R** out) {
      Record r = frvifpar::Widen(in, sizeof *in);
      r.ifpar3.ifid = interfaces.empty() ? 1 : interfaces.rbegin()->first + 1;
      interfaces[r.ifpar3.ifid] = r;
      ++creates;
      R made;
      std::memcpy(static_cast<void*>(&made), &r, sizeof made);
      return *out = task_copy(made), S_OK;
    });
    server_->on<Delete>([this](R* in, vs_bool_t** out) {
      auto it = interfaces.find(in->ifid);
      if (it != interfaces.end()) {
        it->second.ifpar3.applikationen &= ~in->applikationen;
        if (!it->second.ifpar3.applikationen) interfaces.erase(it);
      }
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<Default>([](R* in, R** out) {
      R d{};
      d.typ = in->typ;
      d.art = in->art;
      d.baudrate = VS_BAUD_9600;
      d.leerzeichen = 3;
      d.leerzeilen = 2;
      return *out = task_copy(d), S_OK;
    });
  }

  ComPtr<shell::IShellFolder> root() {
    ComPtr<shell::IShellFolder> folder;
    EXPECT_EQ(CreateRootFolder(nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    folder->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    LPITEMIDLIST self = MakeRootItem(77);
    persist->Initialize(self);
    shell::free_list(self);
    return folder;
  }
  ComPtr<shell::IShellFolder> interface_folder(shell::IShellFolder* parent) {
    LPITEMIDLIST item = MakeRootItem(0);
    ComPtr<shell::IShellFolder> folder;
    EXPECT_EQ(parent->BindToObject(item, nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
    shell::free_list(item);
    return folder;
  }
  std::vector<Ferovan::CPidl> list(shell::IShellFolder* folder, uint32_t flags = kAll) {
    ComPtr<shell::IEnumIDList> e;
    std::vector<Ferovan::CPidl> out;
    if (com::FAILED(folder->EnumObjects(0, flags, e.put()))) return out;
    LPITEMIDLIST item = nullptr;
    while (e->Next(1, &item, nullptr) == S_OK) {
      out.emplace_back();
      out.back().Assign(item);
      shell::free_list(item);
    }
    return out;
  }
  std::string cell(shell::IShellFolder* folder, const Ferovan::CPidl& item, int column) {
    ComPtr<Ferovan::IFrvShellFolder> frv;
    folder->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void());
    char text[260] = {};
    Ferovan::LVITEMA lv{};
    lv.mask = Ferovan::LVIF_TEXT;
    lv.iSubItem = column;
    lv.pszText = text;
    lv.cchTextMax = sizeof text;
    EXPECT_EQ(frv->GetListViewItem(item.list(), &lv, 0), S_OK);
    return text;
  }
  // Runs `command` of the menu of `items` (background when empty).
  com::HRESULT invoke(shell::IShellFolder* folder, const std::vector<Ferovan::CPidl>& items, unsigned command) {
    ComPtr<shell::IContextMenu> menu;
    if (items.empty()) {
      EXPECT_EQ(folder->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
    } else {
      std::vector<LPCITEMIDLIST> lists;
      for (const auto& i : items) lists.push_back(i.list());
      EXPECT_EQ(folder->GetUIObjectOf(0, static_cast<com::ULONG>(lists.size()), lists.data(), shell::IContextMenu::iid,
                                      nullptr, menu.put_void()),
                S_OK);
    }
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = reinterpret_cast<const char*>(static_cast<uintptr_t>(command - 0x8000));
    return menu->InvokeCommand(&info);
  }

  vs_appwecken2_t settings{}, defaults{};
  std::vector<vs_appwecken2_t> written;
  std::vector<vs_appwecken_t> narrow_written;
  bool fail_set = false;
  std::map<uint32_t, Record> interfaces;
  std::vector<vs_bg_t> boards;
  unsigned interface_maximum = 8, interface_mask = 0xB;
  int interface_writes = 0, creates = 0;
  vs_egtyphw_t terminal_hardware = VS_EGTYPHW_YW54;
  ui::ScriptedHost host;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

vs_appwecken2_t sample_settings() {
  vs_appwecken2_t s{};
  s.rufwieder = 3;
  s.rufpause = 5;
  std::memcpy(s.alarmrnr.tlnrnr, "123", 3);
  std::memcpy(s.egname.tlnname, "Porter", 6);
  s.rufzeit = 45;
  s.gespraechszeit = 60;
  std::strcpy(s.music_awake_filename.filename, "morning.726");
  std::strcpy(s.music_dir.path, "/moh");
  std::strcpy(s.announce_dir.path, "/ann");
  std::strcpy(s.uhr_dir.path, "/clock");
  s.start_timer = 5;
  s.repeat_timer = 30;
  return s;
}

TEST_F(WakeUpTest, TheRowsFollowTheVersionAndTheTimeAnnouncement) {
  struct Case {
    int version;
    vs_wecken_uhrselect_t select;
    size_t rows;
    const char* last;  // the setting of the alarm-terminal row
  } cases[] = {{4, VS_WECKUHR_NONE, 7, "123 Porter/"}, {10, VS_WECKUHR_NONE, 15, "123 Porter/"},
               {10, VS_WECKUHR_EINE, 16, "123 Porter/"}, {10, VS_WECKUHR_ZWEI, 17, "123 Porter/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version * 10 + c.select);
    online(c.version);
    settings = sample_settings();
    settings.uhr_select = c.select;
    auto folder = root();
    EXPECT_EQ(list(folder.get(), shell::SHCONTF_FOLDERS).size(), 1u) << "folders only: the sub-folder";
    CurrentRootContainer().Clear();
    auto items = list(folder.get());
    ASSERT_EQ(items.size(), c.rows);
    EXPECT_EQ(cell(folder.get(), items[0], 0), "Output interfaces");
    EXPECT_EQ(cell(folder.get(), items[3], 1), "3");
    EXPECT_EQ(cell(folder.get(), items[4], 1), "5  Minutes");
    EXPECT_EQ(cell(folder.get(), items[1], 0), "") << "a separator shows no text";
    EXPECT_EQ(cell(folder.get(), items.back(), 1).rfind(c.last, 0), 0u) << cell(folder.get(), items.back(), 1);
  }
}

TEST_F(WakeUpTest, AFailedWriteOnApplyKeepsThePageModifiedSoThatOkWritesAgain) {
  online(10);
  settings = sample_settings();
  auto folder = root();
  auto items = list(folder.get());
  ASSERT_GT(items.size(), 3u);
  fail_set = true;
  host.expect_sheet("Wake-up", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.set_text(IDC_REDIAL, "7");
    EXPECT_TRUE(sheet.apply_enabled());
    host.expect_message("", ui::IDOK);  // the failed write is shown
    sheet.press(ui::SheetButton::Apply);
    EXPECT_TRUE(page.modified()) << "a failed write leaves the edit to be written again";
    fail_set = false;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(folder.get(), {items[3]}, ID_WECKEN_PROPERTIES), S_OK);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1].rufwieder, 7u);
  EXPECT_EQ(settings.rufwieder, 7u);
}

TEST_F(WakeUpTest, BelowVersionFiveTheShortRecordIsWritten) {
  online(4);
  settings = sample_settings();
  auto folder = root();
  auto items = list(folder.get());
  host.expect_sheet("Wake-up", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page_count(), 2) << "General and Alarm terminal";
    EXPECT_FALSE(sheet.page(0).ctl(IDC_CALL_DURATION).visible);
    sheet.page(0).set_text(IDC_PAUSE, "12");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(folder.get(), {items[3]}, ID_WECKEN_PROPERTIES), S_OK);
  ASSERT_EQ(narrow_written.size(), 1u);
  EXPECT_EQ(narrow_written[0].rufpause, 12u);
  EXPECT_TRUE(written.empty());
}

TEST_F(WakeUpTest, InstallFilesHandsTheThreeDirectoriesToTheMusicFileDialog) {
  online(10);
  settings = sample_settings();
  auto folder = root();
  auto items = list(folder.get());
  auto dialog = make_fake<FakeFrvMOHDatDialog>();
  FakeClassRegistration registered(FakeFrvMOHDatDialog::clsid, dialog->unknown());
  std::vector<std::string> directories;
  dialog->on<&Ferovan::IFrvMOHDatDialog::SetDirectories>([&](const char* m, const char* a, const char* t) {
    directories = {m, a, t};
    return S_OK;
  });
  dialog->answer<&Ferovan::IFrvMOHDatDialog::DoModal>(com::S_FALSE);
  EXPECT_EQ(invoke(folder.get(), {items[0]}, ID_WECKEN_INSTALLFILES), com::S_FALSE);
  EXPECT_EQ(directories, (std::vector<std::string>{"/moh", "/ann", "/clock"}));
  // Without an announcement directory nothing is shown and the command succeeds.
  settings.announce_dir = {};
  CurrentRootContainer().Clear();
  items = list(folder.get());
  EXPECT_EQ(invoke(folder.get(), {items[0]}, ID_WECKEN_INSTALLFILES), S_OK);
  EXPECT_EQ(dialog->count("DoModal"), 1u);
}

// ---- output interfaces

TEST_F(WakeUpTest, TheInterfaceFolderListsOnlyWakeUpInterfaces) {
  online(10);
  interfaces[1] = interface_record(1, VS_IFTYP_V24_1, 1, 17, 0x200);
  interfaces[2] = interface_record(2, VS_IFTYP_EGV24, 0, 0, 0x201);
  std::memcpy(interfaces[2].ifpar3.egrnr.tlnrnr, "123", 3);
  std::memcpy(interfaces[2].ifpar3.egname.tlnname, "Reception", 9);
  interfaces[3] = interface_record(3, VS_IFTYP_V24_2, 1, 18, 0x1);
  interfaces[4] = interface_record(4, VS_IFTYP_V24_2, 2, 17, 0x200, VS_IFART_COMPUTER);
  auto folder = interface_folder(root().get());
  auto items = list(folder.get());
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(InterfaceCount(), 4u) << "all applications counted";
  EXPECT_EQ(cell(folder.get(), items[0], 1), "V24-1 (1/17 - 1)");
  EXPECT_EQ(cell(folder.get(), items[1], 1), "V24 terminal (123/Reception)");
  EXPECT_EQ(cell(folder.get(), items[0], 3), "2");
  EXPECT_EQ(cell(folder.get(), items[2], 3), "-") << "a computer interface has no page layout";
  // Sorting by interface puts terminal ports last.
  EXPECT_EQ(folder->CompareIDs(1, items[1].list(), items[0].list()), shell::make_compare_result(1));
  EXPECT_EQ(folder->CompareIDs(6, items[1].list(), items[0].list()), com::E_INVALIDARG);
}

TEST_F(WakeUpTest, AMaskOfBitEightOffersOnlyTheTerminalPort) {
  online(10);
  interface_mask = 0x8;
  auto folder = interface_folder(root().get());
  list(folder.get());
  host.expect_sheet("New interface", [&](ui::PropertySheet& sheet) {
    const auto& types = sheet.page(0).ctl(IDC_IF_TYPE).items;
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].text, "V24 terminal");
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(invoke(folder.get(), {}, ID_IF_NEW), S_OK);
}

TEST_F(WakeUpTest, ANewInterfaceOnAPrinterPortTakesItOverAndTheControlModuleEntryGivesItsPlace) {
  online(10);
  boards = {vs_bg_t{}, vs_bg_t{}};
  boards[0].r = 1, boards[0].e = 17;
  boards[1].r = 1, boards[1].e = 18, boards[1].master = 1;
  interfaces[5] = interface_record(5, VS_IFTYP_V24_1, 1, 18, 0x1);
  auto folder = interface_folder(root().get());
  EXPECT_TRUE(list(folder.get()).empty());
  host.expect_sheet("New interface", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    const int control = page.ctl(IDC_IF_MODULE).find_string_exact("1 / 18 (Control)");
    ASSERT_GE(control, 0);
    page.select(IDC_IF_MODULE, control);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(folder.get(), {}, ID_IF_NEW), S_OK);
  EXPECT_EQ(creates, 0) << "the printer interface at 1/18 is taken over";
  EXPECT_EQ(interfaces[5].ifpar3.applikationen, 0x201u);
  EXPECT_EQ(interfaces[5].ifpar3.ra, 1u);
  EXPECT_EQ(interfaces[5].ifpar3.eb, 18u);
  EXPECT_EQ(CurrentInterfaceContainer().numbers(), (std::vector<uint32_t>{5}));
}

TEST_F(WakeUpTest, TheMaximumReachedIsShownWithItsNumberAndKeepsTheSheetOpen) {
  online(10);
  interface_maximum = 4;
  boards = {vs_bg_t{}};
  boards[0].r = 2, boards[0].e = 19;
  for (uint32_t i = 1; i <= 4; ++i) interfaces[i] = interface_record(i, VS_IFTYP_V24_1, 1, 16 + i, 0x1);
  auto folder = interface_folder(root().get());
  list(folder.get());
  host.expect_sheet("New interface", [&](ui::PropertySheet& sheet) {
    sheet.page(0).select(IDC_IF_MODULE, 0);
    host.expect_message("Maximum No. of 4 interfaces has been reached.\nNo more new interfaces can be set up.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok)) << "the refused interface keeps the sheet open";
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(invoke(folder.get(), {}, ID_IF_NEW), S_OK);
  EXPECT_EQ(creates, 0);
  EXPECT_EQ(interfaces.size(), 4u);
}

TEST_F(WakeUpTest, DeletingTakesOnlyTheWakeUpOutputOff) {
  online(10);
  interfaces[1] = interface_record(1, VS_IFTYP_V24_1, 1, 17, 0x201);
  interfaces[2] = interface_record(2, VS_IFTYP_V24_2, 1, 17, 0x200);
  auto folder = interface_folder(root().get());
  auto items = list(folder.get());
  ASSERT_EQ(items.size(), 2u);
  host.expect_message("Do you really want to delete the wake-up output at interface V24-1 (1/17)?", ui::IDYES);
  EXPECT_EQ(invoke(folder.get(), items, ID_IF_DELETE), S_OK);
  ASSERT_EQ(interfaces.size(), 1u);
  EXPECT_EQ(interfaces[1].ifpar3.applikationen, 0x1u);
  EXPECT_TRUE(CurrentInterfaceContainer().numbers().empty());
}

}  // namespace
}  // namespace wakeup_test
