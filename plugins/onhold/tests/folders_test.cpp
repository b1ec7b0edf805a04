// The music-on-hold folders, their rows and sheets over a FakeTelvo of a chosen interface version.
#include <gtest/gtest.h>

#include "ferovan/gathering.h"
#include "ferovan/registration.h"
#include "frvonhold_classes.h"
#include "frvtools/testing/efs_fake.h"
#include "frvtools/testing/fake_dialogs.h"
#include "music_fixture.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace onhold_folders_test {
namespace {

// ---- the rows

TEST_F(MusicTest, TheRowsOfTheOlderSettingShowTheAnnouncementsThatHaveAnInterval) {
  online(4);
  auto f = folder(false);
  old.select = VS_MOH_NONE;
  old.timer1_moh1 = 5;
  EXPECT_EQ(cells(f.get()), (std::vector<std::string>{"Music On Hold type:|No music"}));
  old.select = VS_MOH_EXTERN;
  old.rea = {1, 3, 2};
  old.timer1_moh1 = 0;
  old.timer2_moh1 = 15;
  std::strcpy(old.filename2.filename, "two.726");
  std::strcpy(old.dir2.path, "/ann2");
  CurrentMusicList().Clear();
  EXPECT_EQ(cells(f.get()), (std::vector<std::string>{
                                "Music On Hold type:|external source", "External music feed (F/S/A):|1/3/2",
                                "Separator|Separator", "Announcement text 2:|two.726",
                                "Directory for announcement text 2 (on PCMCIA card):|/ann2",
                                "Time interval up to announcement text 2:|15 Seconds"}));
  EXPECT_TRUE(list(f.get(), shell::SHCONTF_FOLDERS).empty()) << "folders only: no rows";
}

TEST_F(MusicTest, TheTenantsFollowTheVersionAndTheFeatures) {
  struct Case {
    int version, separation, per_tenant;
    std::vector<uint32_t> read;
    size_t rows;
    const char* first;
  } cases[] = {{6, 1, 0, {1}, 4, "Music On Hold type:|internal source"},
               {6, 1, 1, {1, 2, 3, 4}, 4 * 5 + 3, "Tenant/division:|1"},
               {9, 0, 0, {1, 2, 3, 4}, 4 * 5 + 3, "Channel|1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version * 100 + c.separation * 10 + c.per_tenant);
    online(c.version);
    separation = c.separation;
    per_tenant = c.per_tenant;
    read_tenants.clear();
    auto f = folder(true);
    const auto rows = cells(f.get());
    EXPECT_EQ(read_tenants, c.read) << "a tenant above the count is not read";
    ASSERT_EQ(rows.size(), c.rows) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[0], c.first);
    EXPECT_EQ(rows.back(), "Announcement text 1:|hello.726");
    if (c.read.size() == 1) {
      EXPECT_EQ(CurrentMusic2List().records()[3].fanr, 4u);
      EXPECT_EQ(CurrentMusic2List().records()[3].select, VS_MOH_NONE) << "an unread tenant holds zeros";
    } else {
      EXPECT_EQ(rows[5], "-|-");
    }
  }
}

TEST_F(MusicTest, ExactlyOneOfTheTwoFoldersIsListedForTheSystemsVersion) {
  const Ferovan::ModuleClass table[] = {
#include "frvonhold_classes.inc"
  };
  Ferovan::CFrvModule module({"frvonhold", "frvonhold.dll", &frvonhold::module_resources, table});
  ASSERT_EQ(module.RegisterServer("/opt/ostiva/libfrvonhold.so"), S_OK);
  for (int version : {4, 5, 4}) {
    SCOPED_TRACE(version);
    online(version);
    std::vector<Ferovan::GatheredFolder> listed;
    ASSERT_EQ(Ferovan::GatherAdtFolders(listed), S_OK);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].clsid, version == 4 ? CLSID_CMusicFolder : CLSID_CMusicFolder2);
    EXPECT_EQ(listed[0].name, "Music On Hold");
    EXPECT_EQ(listed[0].attributes, 0x28000000u);
  }
  EXPECT_EQ(module.UnregisterServer(), S_OK);
}

// ---- the menus

TEST_F(MusicTest, PropertiesOfTheRowsNeedsExactlyOneRowOfATenant) {
  online(9);
  auto f = folder(true);
  const auto items = list(f.get());
  ASSERT_GT(items.size(), 6u);
  const struct {
    std::vector<size_t> rows;
    bool enabled;
  } cases[] = {{{0}, true}, {{5}, false}, {{0, 1}, false}, {{}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows.size() * 10 + (c.rows.empty() ? 0 : c.rows[0]));
    std::vector<Ferovan::CPidl> selected;
    for (size_t r : c.rows) selected.push_back(items[r]);
    ui::Menu menu;
    ASSERT_TRUE(com::SUCCEEDED(menu_of(f.get(), selected)->QueryContextMenu(menu, 0, 1, 100, 0)));
    EXPECT_EQ(!menu.find(1)->grayed, c.enabled);
    EXPECT_FALSE(menu.find(1 + 3)->grayed) << "Install files online";
  }
}

// ---- the sheet of interface 5 and later

TEST_F(MusicTest, AFailedWriteAfterOkKeepsTheSheetAndTheNextApplyWritesWhatIsLeft) {
  online(9);
  auto f = folder(true);
  ASSERT_FALSE(list(f.get()).empty());
  fail_fanr = 2;
  host.expect_sheet("Music On Hold", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 4);
    EXPECT_EQ(sheet.page(3).caption(), "Channel 4");
    for (int p = 1; p < 4; ++p) {
      ASSERT_TRUE(sheet.select_page(p));
      sheet.page(p).type(IDC_TIME1, std::to_string(30 + p));
    }
    host.expect_message("", ui::IDOK);  // the failed write is shown
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended()) << "the sheet stays open";
    for (int p = 1; p < 4; ++p) EXPECT_TRUE(sheet.page(p).modified()) << p;
    fail_fanr = 0;
    ASSERT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(f.get(), {}, ID_MUSIC_PROPERTIES), S_OK);
  EXPECT_EQ(written, (std::vector<uint32_t>{2, 2, 3, 4})) << "channel 1 unchanged; OK after Apply writes nothing";
  EXPECT_EQ(tenants[3].timer1, 33u);
}

TEST_F(MusicTest, APageStoresByItsTypeAndItsAnnouncements) {
  online(6);
  separation = per_tenant = 0;
  auto f = folder(true);
  const auto items = list(f.get());
  ASSERT_FALSE(items.empty());
  accesses.clear();
  host.expect_sheet("Music On Hold", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 1);
    EXPECT_EQ(sheet.page(0).caption(), "Tenant/division 1");
    ui::PropertyPage& page = sheet.page(0);
    // External without a music access is refused and the stored type comes back.
    host.expect_message("External Music On Hold cannot be set up", ui::IDOK);
    page.select(IDC_TYPE, page.ctl(IDC_TYPE).find_string_exact("external source"));
    EXPECT_EQ(page.text(IDC_TYPE), "internal source");
    EXPECT_FALSE(page.modified());
    // Announcement 2 on while announcement 1 is off: both are stored empty, the times stay.
    page.click(IDC_ANNOUNCE2_ON);
    page.click(IDC_ANNOUNCE1_ON);
    EXPECT_EQ(page.check_state(IDC_ANNOUNCE2_ON), 0);
    EXPECT_FALSE(page.is_enabled(IDC_ANNOUNCE2_ON)) << "2 depends on 1";
    page.type(IDC_MUSIC, "tango.726");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(f.get(), {items[0]}, ID_MUSIC_PROPERTIES), S_OK);
  ASSERT_EQ(written, (std::vector<uint32_t>{1}));
  EXPECT_EQ(FieldText(tenants[0].announce1_filename.filename), "");
  EXPECT_EQ(FieldText(tenants[0].announce2_filename.filename), "");
  EXPECT_EQ(tenants[0].timer1, 10u);
  EXPECT_EQ(FieldText(tenants[0].music_filename.filename), "tango.726");
  EXPECT_EQ(tenants[0].rea.r, 1u) << "rea stays for an internal type";
}

// An announcement is on by its file name: switched on with no file (the system's default names
// none), OK is refused with the cause and the focus on its file, and stores once it has one.
TEST_F(MusicTest, AnAnnouncementSwitchedOnWithoutAFileIsRefusedUntilItHasOne) {
  struct Case {
    int on, box;
    const char* message;
  };
  for (const Case c : {Case{IDC_ANNOUNCE1_ON, IDC_ANNOUNCE1, "Announcement text 1 is switched on but has no file. Choose or enter its file, or switch it off."},
                       Case{IDC_ANNOUNCE2_ON, IDC_ANNOUNCE2, "Announcement text 2 is switched on but has no file. Choose or enter its file, or switch it off."}}) {
    SCOPED_TRACE(c.on);
    online(9);
    tenants[0] = tenant(1, VS_MOH_INTERN);
    if (c.on == IDC_ANNOUNCE1_ON) tenants[0].announce1_filename = {};
    written.clear();
    auto f = folder(true);
    const auto items = list(f.get());
    ASSERT_FALSE(items.empty());
    host.expect_sheet("Music On Hold", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = *sheet.active_page();
      ASSERT_EQ(page.check_state(c.on), 0);
      page.click(c.on);
      EXPECT_EQ(page.text(c.box), "");
      host.expect_message(c.message, ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      EXPECT_FALSE(sheet.ended());
      EXPECT_EQ(page.focus(), c.box);
      page.type(c.box, "news.726");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(invoke(f.get(), {items[0]}, ID_MUSIC_PROPERTIES), S_OK);
    EXPECT_EQ(host.pending(), 0u);
    ASSERT_EQ(written, (std::vector<uint32_t>{1}));
    const bool first = c.on == IDC_ANNOUNCE1_ON;
    EXPECT_EQ(FieldText(tenants[0].announce1_filename.filename), first ? "news.726" : "hello.726");
    EXPECT_EQ(FieldText(tenants[0].announce2_filename.filename), first ? "" : "news.726");
  }
}

// External chosen where the record's access is not one of the system's music accesses: OK is
// refused until an access is selected, then the type and that access are stored.
TEST_F(MusicTest, AnExternalSourceWithoutASelectedAccessIsRefused) {
  online(9);
  tenants[0] = tenant(1, VS_MOH_INTERN);
  tenants[0].rea = {9, 9, 9};  // not offered
  written.clear();
  auto f = folder(true);
  const auto items = list(f.get());
  ASSERT_FALSE(items.empty());
  std::string chosen;
  host.expect_sheet("Music On Hold", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = *sheet.active_page();
    page.select(IDC_TYPE, page.ctl(IDC_TYPE).find_string_exact("external source"));
    ASSERT_EQ(page.cur_sel(IDC_ACCESS), -1);
    host.expect_message("An access (FSA) must be selected.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_EQ(page.focus(), IDC_ACCESS);
    EXPECT_TRUE(written.empty());
    page.select(IDC_ACCESS, 1);
    chosen = page.text(IDC_ACCESS);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(f.get(), {items[0]}, ID_MUSIC_PROPERTIES), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  ASSERT_EQ(written, (std::vector<uint32_t>{1}));
  EXPECT_EQ(tenants[0].select, VS_MOH_EXTERN);
  EXPECT_EQ(chosen, " 2 / 3 /1");  // port / slot / frame
  EXPECT_EQ(tenants[0].rea.r * 100 + tenants[0].rea.e * 10 + tenants[0].rea.a, 132u);
}

TEST_F(MusicTest, ATenantCountOfNoneGivesAMessageAndNoSheet) {
  online(9);
  host.expect_message("have not been read yet", ui::IDOK);
  EXPECT_EQ(ShowMusicSheet2(0, tenants, 0, 1), ui::IDCANCEL);
  EXPECT_EQ(host.pending(), 0u);
}

TEST_F(MusicTest, InstallFilesHandsRecordOnesDirectoriesToTheMusicFileDialog) {
  online(9);
  auto f = folder(true);
  const auto items = list(f.get());
  auto dialog = make_fake<FakeFrvMOHDatDialog>();
  FakeClassRegistration registered(FakeFrvMOHDatDialog::clsid, dialog->unknown());
  std::vector<std::string> directories;
  dialog->on<&Ferovan::IFrvMOHDatDialog::SetDirectories>([&](const char* m, const char* a, const char* t) {
    directories = {m, a, t ? t : "(none)"};
    return S_OK;
  });
  dialog->answer<&Ferovan::IFrvMOHDatDialog::DoModal>(com::S_FALSE);
  EXPECT_EQ(invoke(f.get(), {items[0]}, ID_MUSIC_INSTALL), com::S_FALSE);
  EXPECT_EQ(directories, (std::vector<std::string>{"/moh", "/ann", "(none)"}));
  tenants[0].announce_dir = {};
  CurrentMusic2List().Clear();
  list(f.get());
  EXPECT_EQ(invoke(f.get(), {}, ID_MUSIC_INSTALL), S_OK) << "an empty directory shows nothing";
  EXPECT_EQ(dialog->count("DoModal"), 1u);
}

// ---- the page of interface 4 and earlier

TEST_F(MusicTest, AFailedWriteOfTheOlderPageIsTriedAgainByTheNextApply) {
  online(4);
  old.select = VS_MOH_INTERN;
  old.timer1_moh1 = 5;
  old_default.timer2_moh1 = 30;
  std::strcpy(old.filename1.filename, "one.726");
  auto f = folder(false);
  const auto items = list(f.get());
  fail_set = true;
  host.expect_sheet("Music On Hold", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_INTERVAL2), "30") << "an interval of 0 shows the default";
    page.click(IDC_ANNOUNCE1_ON);  // off: the interval becomes 0 and the name stays
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
    EXPECT_TRUE(page.modified());
    fail_set = false;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)) << "nothing left to write";
  });
  EXPECT_EQ(invoke(f.get(), {items[0]}, ID_MUSIC_PROPERTIES), S_OK);
  ASSERT_EQ(old_written.size(), 2u);
  EXPECT_EQ(old.timer1_moh1, 0u);
  EXPECT_EQ(FieldText(old.filename1.filename), "one.726");
}

TEST_F(MusicTest, AnEnabledIntervalTypedAsZeroIsRefused) {
  online(4);
  old.select = VS_MOH_EXTERN;
  old.rea = {1, 3, 2};
  old.timer1_moh1 = 5;
  auto f = folder(false);
  const auto items = list(f.get());
  host.expect_sheet("Music On Hold", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_ACCESS), "1 / 3 / 2");
    page.type(IDC_INTERVAL1, "0");
    host.expect_message("at least 1 second", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_EQ(page.focus(), IDC_INTERVAL1);
    page.type(IDC_INTERVAL1, "7");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(f.get(), {items[0]}, ID_MUSIC_PROPERTIES), S_OK);
  ASSERT_EQ(old_written.size(), 1u);
  EXPECT_EQ(old.timer1_moh1, 7u);
  EXPECT_EQ(old.rea.a, 2u);
}

// The files in the online system's folders are offered in the lists; type "none" locks every
// control of both announcements. The older page and the later one alike.
TEST_F(MusicTest, TheOnlineFilesAreOfferedAndTypeNoneLocksTheAnnouncements) {
  using Names = std::vector<std::string>;
  auto rows = [](ui::PropertyPage& page, int id) {
    Names out;
    for (const ui::ComboItem& item : page.ctl(id).items) out.push_back(item.text);
    return out;
  };
  for (const bool later : {false, true}) {
    SCOPED_TRACE(later ? "later page" : "older page");
    online(later ? 6 : 4);
    EfsFake efs(server());
    for (const char* f : {"/moh/waltz.726", "/moh/tango.726", "/moh/notes.txt", "/ann/hello.726", "/ann1/one.726"})
      efs.add_file(f, "g726");
    old.select = VS_MOH_NONE;
    std::strcpy(old.dir1.path, "/ann1");
    std::strcpy(old.filename1.filename, "one.726");
    tenants[0].select = VS_MOH_NONE;
    separation = per_tenant = 0;
    auto f = folder(later);
    const auto items = list(f.get());
    ASSERT_FALSE(items.empty());
    host.expect_sheet("Music On Hold", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      EXPECT_EQ(page.text(IDC_TYPE), "No music");
      if (later) {
        EXPECT_EQ(rows(page, IDC_MUSIC), (Names{"", "tango.726", "waltz.726"}));
        EXPECT_EQ(rows(page, IDC_ANNOUNCE1), (Names{"hello.726"}));
      } else {
        EXPECT_EQ(rows(page, IDC_ANNOUNCE1), (Names{"one.726"}));
      }
      for (int id : {IDC_ANNOUNCE1_ON, IDC_ANNOUNCE1, IDC_ANNOUNCE2_ON, IDC_ANNOUNCE2})
        EXPECT_FALSE(page.is_enabled(id)) << "control " << id << " with type none";
      for (int id : later ? std::vector<int>{IDC_TIME1, IDC_TIME2} : std::vector<int>{IDC_INTERVAL1, IDC_DIR1})
        EXPECT_FALSE(page.is_enabled(id)) << "control " << id << " with type none";
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    invoke(f.get(), {items[0]}, ID_MUSIC_PROPERTIES);
    EXPECT_EQ(host.pending(), 0u);
  }
}

}  // namespace

}  // namespace onhold_folders_test
