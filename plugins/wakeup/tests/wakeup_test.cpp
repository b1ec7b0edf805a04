// The wake-up folders, sheets and data files as a user works them, over a FakeTelvo at interface
// versions 4 and 10.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "wakeup_fixture.h"
#include "datafile.h"
#include "ferovan/folder_interfaces.h"
#include "folders.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "frvtools/testing/fake_dialogs.h"
#include "frvtools/testing/file_list_data.h"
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

// A data file's properties as a file's properties are shown: the folder class told the file,
// its page drawn after the call that added it, when no module is current any more.
TEST(DataFile, ThePropertiesPageIsFilledOutsideTheHandlersCalls) {
  const std::string dir = platform::make_temp_dir("frvwakeup-qyd-page");
  std::ofstream(dir + "/language.ini") << "[neutral]\napplication=Ivm\nlanguage=de\n[de]\ncomment=Ansagen\n";
  const std::string archive = dir + "/de.qyd";
  const char* names[] = {"language.ini"};
  ASSERT_EQ(FrvZip(archive.c_str(), dir.c_str(), 1, names), S_OK);
  com::ComPtr<shell::IShellExtInit> init;
  ASSERT_EQ(CreateRootFolder(nullptr, shell::IShellExtInit::iid, init.put_void()), S_OK);
  com::ComPtr<shell::IDataObject> data;
  FileListData::create_instance(nullptr, shell::IDataObject::iid, data.put_void(), std::vector<std::string>{archive});
  ASSERT_EQ(init->Initialize(nullptr, data.get(), nullptr), S_OK);
  auto pages = init.as<shell::IShellPropSheetExt>();
  ASSERT_TRUE(pages);
  ui::PropertySheet sheet("de.qyd");
  ASSERT_EQ(pages->AddPages([&](ui::PageHandle page) { sheet.add_page(std::move(page)); return true; }, 0), S_OK);
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  std::vector<std::string> shown;
  host.expect_sheet("de.qyd", [&](ui::PropertySheet& s) {
    for (int id : {IDC_QYD_APPLICATION, IDC_QYD_LANGUAGE, IDC_QYD_NOTE}) shown.push_back(s.page(0).text(id));
    EXPECT_TRUE(s.press(ui::SheetButton::Cancel));
  });
  sheet.do_modal(0);
  EXPECT_EQ(shown, (std::vector<std::string>{"IVM", "de", "Ansagen"}));
  platform::remove_tree(dir);
}

// ---- the plug-in over a fake system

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

// Changes on two pages go out in one write of the record; an OK that changed nothing writes
// nothing.
TEST_F(WakeUpTest, ChangesOnTwoPagesAreWrittenOnceAndAnUnchangedOkWritesNothing) {
  online(10);
  settings = sample_settings();
  auto folder = root();
  auto items = list(folder.get());
  ASSERT_GT(items.size(), 3u);
  host.expect_sheet("Wake-up", [&](ui::PropertySheet& sheet) {
    sheet.page(0).set_text(IDC_REDIAL, "7");
    ASSERT_TRUE(sheet.select_page(1));
    sheet.page(1).set_text(IDC_START_TIMER, "9");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(folder.get(), {items[3]}, ID_WECKEN_PROPERTIES), S_OK);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].rufwieder, 7u);
  EXPECT_EQ(written[0].start_timer, 9u);

  items = list(folder.get());
  host.expect_sheet("Wake-up", [&](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)); });
  EXPECT_EQ(invoke(folder.get(), {items[3]}, ID_WECKEN_PROPERTIES), S_OK);
  EXPECT_EQ(written.size(), 1u);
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
  // The root orders the lists below one row by the interface folder, the row alone first.
  auto top = root();
  ASSERT_FALSE(list(top.get()).empty());
  LPITEMIDLIST row = frvwakeup::MakeRootItem(0);
  Ferovan::CPidl below0, below1;
  below0.Assign(row);
  below0.Append(items[0].list());
  below1.Assign(row);
  below1.Append(items[1].list());
  EXPECT_EQ(top->CompareIDs(1, below1.list(), below0.list()), shell::make_compare_result(1));
  EXPECT_EQ(top->CompareIDs(1, row, below0.list()), shell::make_compare_result(-1));
  EXPECT_EQ(top->CompareIDs(0, items[0].list(), row), com::E_INVALIDARG) << "an interface is not a row of the root";
  shell::free_list(row);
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

// On the first interface version a new printer interface shows frame and slot; chosen as a
// terminal port they are hidden, and hold the terminal's place, so OK is not refused on them.
TEST_F(WakeUpTest, ANewInterfaceTurnedTerminalPortIsNotRefusedOnItsHiddenFrame) {
  online(1);
  script_interfaces<&ITelvo::ifparlist_get, &ITelvo::ifpar_get, &ITelvo::ifpar_set, &ITelvo::ifpar_create,
                    &ITelvo::ifpar_delete, &ITelvo::ifpar_default, vs_ifpar_t, vs_ifparlist_t>();
  auto folder = interface_folder(root().get());
  list(folder.get());
  host.expect_sheet("New interface", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_TRUE(page.ctl(IDC_IF_FRAME).visible) << "frame and slot on the first version";
    page.select(IDC_IF_TYPE, page.ctl(IDC_IF_TYPE).find_string_exact("V24 terminal"));
    EXPECT_FALSE(page.ctl(IDC_IF_FRAME).visible);
    page.type(IDC_IF_NUMBER, "123");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)) << "refused on a field the user cannot see";
  });
  EXPECT_EQ(invoke(folder.get(), {}, ID_IF_NEW), S_OK);
  ASSERT_EQ(creates, 1);
  EXPECT_EQ(interfaces.begin()->second.ifpar3.typ, VS_IFTYP_EGV24);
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
