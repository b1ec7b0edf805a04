// The new-system wizard driven through the scripted host: backups made by the service interface
// restored into a fresh system, a failed restore that leaves nothing behind, the release rules
// of the offline page and the online page's connection record.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "frvtools/description_files.h"
#include "frvtools/session.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/zip.h"
#include "frvtop/new_system_wizard.h"
#include "offline_fixture.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace {

using namespace telvo_test;
namespace ui = platform::ui;
using frvtools::testing::FakeSystem;
using frvtools::testing::FakeSystemStore;
using frvtools::testing::make_fake;
using frvtools::testing::make_system_info;
using systems::SYSTEMINFO;

// Page control ids.
constexpr int kName = 224, kOnline = 1047, kNewConfig = 249, kImport = 250, kBrowse = 233;
constexpr int kRelease = 1019, kType = 1037, kCountry = 1020, kLanguage = 1021, kBaseNumber = 1058, kNoRelease = 1108;
// Ids are unique within a page, not across pages: kAddress here and kName above are both 224, so a
// control must be looked up on the right page.
constexpr int kEthernet = 204, kS0 = 205, kV24 = 207, kAddress = 224, kS0Number = 209;

// Keeps the list's order, so comparing the result also checks how the entries are sorted.
std::vector<std::string> texts_of(const ui::Control& list) {
  std::vector<std::string> out;
  for (const auto& item : list.items) out.push_back(item.text);
  return out;
}

// Reads up to the terminating zero, so the field must be terminated.
std::string wide(const char16_t* field) { return utf16_to_utf8(field); }

class NewSystemWizard : public OfflineTest {
 protected:
  void SetUp() override {
    OfflineTest::SetUp();
    // The tests find sheets and list entries by their English texts, so the language is fixed
    // before any window is made.
    ui::set_language(ui::Lang::En);
    store_ = make_fake<FakeSystemStore>();
  }
  void TearDown() override {
    store_ = nullptr;
    frvtools::testing::reset_current_systems();
    // Also drops the German set by one test, should that test leave early.
    ui::set_language(std::nullopt);
    OfflineTest::TearDown();
  }

  // The offline database folder of a system with id `data1`.
  std::string database_of(const GUID& id) {
    // This system serves to ask for the path and is not added to the store. A system made by the
    // wizard under another name has the same folder, because the id decides it.
    auto system = make_fake<FakeSystem>(make_system_info(id, u"x", true));
    std::string path;
    EXPECT_EQ(FrvGetDatabasePath(path, system.get()), S_OK);
    return path;
  }

  // The frames of the database in `folder`, as (number, type).
  std::vector<std::pair<uint32_t, uint32_t>> frames_of(const std::string& folder) {
    auto session = offline(folder);
    std::vector<std::pair<uint32_t, uint32_t>> out;
    // A database that does not open gives an empty list, which then fails the comparison with a
    // backup's frames.
    if (session->OpenSession2(nullptr) != S_OK) return out;
    vs_rainfo2list_t* list = nullptr;
    EXPECT_EQ(session->rainfo2list_get(&list), S_OK);
    // The list is checked for null here because a failed EXPECT does not end the function.
    for (u_int i = 0; list && i < list->vs_rainfo2list_t_len; ++i)
      out.emplace_back(list->vs_rainfo2list_t_val[i].ranr, list->vs_rainfo2list_t_val[i].ratyp);
    free_copy_vs_rainfo2list_t(list);
    EXPECT_EQ(session->CloseSession(), S_OK);
    return out;
  }

  // A backup file made by the service interface of a seeded database with one frame added;
  // returns its path and leaves the database's frames in `frames`.
  // A backup made by the release-4.0 database class; `named` replaces the database version its
  // description names (as an earlier build's export names 21003).
  std::string make_backup(std::vector<std::pair<uint32_t, uint32_t>>& frames, uint32_t named = 0) {
    const std::string source = base_ + "/source";
    {
      // The session is closed at the end of this block, before the frames are read and the backup
      // is made from the same folder.
      auto session = offline(source);
      EXPECT_EQ(session->OpenSession2(nullptr), S_OK);
      vs_rainfo2_t* proposal = nullptr;
      // The session proposes a frame and ra_create2 adds it, so the backup differs from a freshly
      // seeded database and a restore can be told from a plain new one.
      EXPECT_EQ(session->ra_default2(&proposal), S_OK);
      vs_rainfo2_t* made = nullptr;
      if (proposal) {
        EXPECT_EQ(session->ra_create2(proposal, &made), S_OK);
      }
      free_copy_vs_rainfo2_t(proposal);
      free_copy_vs_rainfo2_t(made);
      EXPECT_EQ(session->CloseSession(), S_OK);
    }
    // Read from the source before the backup is made; the tests compare this with the restored
    // database.
    frames = frames_of(source);
    const std::string unpacked = base_ + "/unpacked";
    fs::create_directories(unpacked);
    vs_backuplabel_t label{};
    std::strcpy(label.backuplabel, "friday");
    EXPECT_EQ(database(source)->CreateBackup(utf8_to_utf16(unpacked).c_str(), 1, &label, nullptr, nullptr), S_OK);
    if (named) {
      std::string ini = read_text(unpacked + "/backup.ini");
      // The search includes the line's end, so a longer number does not match. The replacement
      // covers the 17 characters of "recstorever=40000" and leaves the line break in place.
      const size_t at = ini.find("recstorever=40000\n");
      EXPECT_NE(at, std::string::npos) << ini;
      if (at != std::string::npos) ini.replace(at, 17, "recstorever=" + std::to_string(named));
      // An earlier build's file names no release.
      if (const size_t line = ini.find("releaselabel="); line != std::string::npos)
        ini.erase(line, ini.find('\n', line) + 1 - line);
      // Rewritten before the archive is packed, so the .qyb carries the changed description.
      write_text(unpacked + "/backup.ini", ini);
    }
    // The file's name matters: a backup that is opened directly gives its system the name "Main
    // office".
    const std::string qyb = base_ + "/Main office.qyb";
    const char* names[] = {"backup.ini", "dbx"};
    EXPECT_EQ(FrvZip(qyb.c_str(), unpacked.c_str(), 2, names), S_OK);
    return qyb;
  }

  // Name page -> "New offline configuration" -> offline page.
  static void to_offline_page(ui::PropertySheet& s, const char* name) {
    // The first Next leaves the name page. The second accepts the preset choice on the next page,
    // a new configuration, so nothing is clicked there.
    s.active_page()->type(kName, name);
    ASSERT_TRUE(s.press(ui::SheetButton::Next));
    ASSERT_TRUE(s.press(ui::SheetButton::Next));
    ASSERT_EQ(s.active_page()->template_id(), frvtop::kWizOfflinePage);
  }

  // Picks by text, so a changed order in the list does not matter. A failed ASSERT leaves this
  // helper and not the calling test.
  static void choose(ui::Window& page, int list, const std::string& text) {
    const int at = page.ctl(list).find_string_exact(text);
    ASSERT_GE(at, 0) << text;
    page.select(list, at);
  }

  // Opens `qyb` as the system folder does: the description first, then the wizard.
  HRESULT open_backup(const std::string& qyb, GUID& created) {
    // The parsed description is passed along with the path, because the wizard takes both.
    vs_backupinfo_t info{};
    EXPECT_EQ(FrvParseBackupIni(qyb.c_str(), &info), S_OK);
    return frvtop::RunBackupOpenWizard(0, store_.get(), qyb.c_str(), info, &created);
  }

  // Foretells the id that the fake store gives to its next system, which lets a test work out a
  // database folder before the wizard runs. It has to follow the store's own way of making ids.
  GUID next_id() const { return GUID{store_->next_id, 0x5e51, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}}; }

  ComPtr<FakeSystemStore> store_;
};

// An export of each release the table serves (made by that release's database class, with the
// system's country, language and starting number 10 as the desktop's export adds them) names its
// release, and the new system made from it is of that release: the offline page offers that row
// alone and shows the country and the export's starting number, and the system stores them. A
// backup that names release 1.0 "1.1" (as exports of earlier builds did) makes a 1.0 system too.
TEST_F(NewSystemWizard, AnExportOfEachReleaseMakesASystemOfThatReleaseWithItsNumberAndCountry) {
  // The first six rows use the default starting number 10 for both the export and the new system.
  // The last one exports 12345678 and expects 100.
  struct Case {
    unsigned version;   // interface version of the class that exports
    const char* named;  // the release the description names (empty: the class's own)
    const char* label;  // the offline page's only row
    unsigned major, minor;
    const char* base = "10";  // the export's starting number
    const char* kept = "10";  // the new system's
  } cases[] = {
      {1, "", "1.0", 1, 0},
      {1, "1.1", "1.0", 1, 0},
      {2, "", "1.2", 1, 2},
      {4, "", "2.1", 2, 1},
      {10, "", "4.0", 4, 0},
      {15, "", "6.2", 6, 2},
      {1, "", "1.0", 1, 0, "12345678", "100"},  // too long for the record: 1.0's own
  };
  const std::string source = base_ + "/source";
  {
    // Opening the session creates and seeds the database once; the class of each release then
    // exports this same source.
    auto session = offline(source);
    ASSERT_EQ(session->OpenSession2(nullptr), S_OK);
    EXPECT_EQ(session->CloseSession(), S_OK);
  }
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " named " + c.named + " base " + c.base);
    // The counter gives each case its own folder and archive, so no case reads files left by the
    // one before.
    const std::string unpacked = base_ + "/export" + std::to_string(++n);
    fs::create_directories(unpacked);
    ComPtr<ITelvoDatabase> of;
    // Interface versions count from 1 and the table from 0: version 10 uses entry 9.
    ASSERT_EQ(CoCreateInstance(telvo::kTelvoClassIds[c.version - 1].database, nullptr, CLSCTX_ALL, ITelvoDatabase::iid,
                               of.put_void()),
              S_OK);
    // The path must be set before CreateBackup, which reads the database there.
    ASSERT_EQ(of.as<ITelvoInit>()->SetDatabasePath(utf8_to_utf16(source).c_str()), S_OK);
    vs_backuplabel_t label{};
    std::strcpy(label.backuplabel, "export");
    ASSERT_EQ(of->CreateBackup(utf8_to_utf16(unpacked).c_str(), 1, &label, nullptr, nullptr), S_OK);
    std::string ini = read_text(unpacked + "/backup.ini");
    // The leading line break makes the search match a whole line. This checks what the class
    // itself wrote, before the name is replaced below.
    EXPECT_NE(ini.find("\nreleaselabel=" + std::string(c.label) + "\n"), std::string::npos) << ini;
    if (*c.named) {
      const size_t line = ini.find("releaselabel=");
      ASSERT_NE(line, std::string::npos) << ini;
      // Replaces up to the line break but not the break itself, so the following key stays on its
      // own line.
      ini.replace(line, ini.find('\n', line) - line, std::string("releaselabel=") + c.named);
    }
    write_text(unpacked + "/backup.ini", ini + "country=49\nlanguage=1\nbasecallnum=" + c.base + "\n");
    const std::string qyb = base_ + "/export" + std::to_string(n) + ".qyb";
    const char* names[] = {"backup.ini", "dbx"};
    ASSERT_EQ(FrvZip(qyb.c_str(), unpacked.c_str(), 2, names), S_OK);

    ui::ScriptedHost host;
    ui::HostScope scope(host);
    host.expect_sheet("Open", [&](ui::PropertySheet& s) {
      ui::PropertyPage& page = *s.active_page();
      EXPECT_EQ(texts_of(page.ctl(kRelease)), std::vector<std::string>{c.label});
      EXPECT_EQ(page.text(kBaseNumber), c.kept);
      // Stops the steps here if nothing is selected, because -1 turned into an index would be out
      // of range in the next line.
      ASSERT_GE(page.cur_sel(kCountry), 0);
      EXPECT_EQ(page.ctl(kCountry).items.at(static_cast<size_t>(page.cur_sel(kCountry))).text, "Germany");
      EXPECT_TRUE(s.press(ui::SheetButton::Finish));
    });
    GUID created{};
    ASSERT_EQ(open_backup(qyb, created), S_OK);
    // Nothing pending means the sheet was really opened and its steps ran; otherwise the checks
    // inside would be skipped unseen.
    EXPECT_EQ(host.pending(), 0u);
    ASSERT_TRUE(store_->systems.count(guid_to_string(created)));
    const SYSTEMINFO& info = store_->systems.at(guid_to_string(created))->info;
    EXPECT_EQ(info.offlineparam.uOzkMajor, c.major);
    EXPECT_EQ(info.offlineparam.uOzkMinor, c.minor);
    // The export's 49 is stored as it stands. A Germany taken from the list for a new 1.0 system
    // is stored as 1 instead, as the release rules test shows.
    EXPECT_EQ(info.offlineparam.uCountry, 49u);
    EXPECT_EQ(wide(info.offlineparam.szBaseNum), c.kept);
  }
}

// The new system is of the release the backup names: that of the class that made it.
TEST_F(NewSystemWizard, ImportedBackupIsRestoredIntoTheNewSystem) {
  std::vector<std::pair<uint32_t, uint32_t>> frames;
  const std::string qyb = make_backup(frames);
  // The seeded database and the added frame make at least two, so the comparison at the end is not
  // between near-empty lists.
  ASSERT_GE(frames.size(), 2u);
  // Kept to show at the end that the import has not changed the backup file.
  const std::string original = read_text(qyb);

  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_sheet("New system", [&](ui::PropertySheet& s) {
    EXPECT_EQ(s.wizard_buttons(), 0u);  // no name yet
    s.active_page()->type(kName, "Branch");
    EXPECT_EQ(s.wizard_buttons(), ui::PSWIZB_NEXT);
    ASSERT_TRUE(s.press(ui::SheetButton::Next));
    ui::PropertyPage& import = *s.active_page();
    import.click(kImport);
    EXPECT_EQ(s.wizard_buttons(), ui::PSWIZB_BACK);  // no file yet
    import.click(kBrowse);
    EXPECT_EQ(import.text(245), qyb);
    ASSERT_TRUE(s.press(ui::SheetButton::Next));
    ui::PropertyPage& offline = *s.active_page();
    // Only the release that reads the backup's database version, and no type to choose.
    EXPECT_EQ(texts_of(offline.ctl(kRelease)), std::vector<std::string>{"4.0"});
    EXPECT_EQ(offline.cur_sel(kRelease), 0);
    // The type list is disabled without a selection, and the record accordingly stores system type
    // 0 below.
    EXPECT_FALSE(offline.is_enabled(kType));
    EXPECT_EQ(offline.cur_sel(kType), -1);
    EXPECT_EQ(s.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    EXPECT_TRUE(s.press(ui::SheetButton::Finish));
  });
  // Set before the wizard runs, although it is used later: the click on Browse inside the sheet's
  // steps opens this dialog.
  host.expect_file_dialog(qyb);
  GUID created{};
  // This entry point returns the sheet's end code, while RunBackupOpenWizard returns an HRESULT.
  ASSERT_EQ(frvtop::RunNewSystemWizard(0, store_.get(), GUID{}, &created), ui::ID_WIZFINISH);
  // A depth of 0 shows that each wait cursor set during the restore was taken back.
  EXPECT_EQ(host.wait_cursor_depth(), 0);

  auto& system = store_->systems.at(guid_to_string(created));
  const SYSTEMINFO& info = system->info;
  EXPECT_EQ(wide(info.szName), "Branch");
  EXPECT_EQ(info.conntype, systems::CONNTYPE_OFFLINE);
  // Exactly these two flags: an imported system has a name and offline data and no connection
  // data.
  EXPECT_EQ(info.flags, unsigned(systems::SIF_NAME | systems::SIF_OFFLINEPARAM));
  EXPECT_EQ(info.attributes, 0u);
  EXPECT_EQ(info.offlineparam.uOzkMajor, 4u);
  EXPECT_EQ(info.offlineparam.uOzkMinor, 0u);
  EXPECT_EQ(info.offlineparam.uSystemType, 0u);
  EXPECT_EQ(store_->saves, 1);
  // The proof of the restore: a new database without the backup's contents would lack the added
  // frame.
  EXPECT_EQ(frames_of(database_of(created)), frames);
  EXPECT_EQ(read_text(qyb), original);
}

// An earlier build's export names the engine's version (21003) whatever the release: it still
// makes a system of release 2.1.
TEST_F(NewSystemWizard, AnEarlierBuildsExportMakesARelease21System) {
  std::vector<std::pair<uint32_t, uint32_t>> frames;
  // 21003 replaces 40000 and the release line is removed, so the wizard has just the version
  // number from which to find release 2.1.
  const std::string qyb = make_backup(frames, 21003);
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_sheet("Open", [&](ui::PropertySheet& s) {
    EXPECT_EQ(texts_of(s.active_page()->ctl(kRelease)), std::vector<std::string>{"2.1"});
    EXPECT_TRUE(s.press(ui::SheetButton::Finish));
  });
  GUID created{};
  ASSERT_EQ(open_backup(qyb, created), S_OK);
  const SYSTEMINFO& info = store_->systems.at(guid_to_string(created))->info;
  EXPECT_EQ(info.offlineparam.uOzkMajor, 2u);
  EXPECT_EQ(info.offlineparam.uOzkMinor, 1u);
  EXPECT_EQ(frames_of(database_of(created)), frames);
}

// Opening a backup skips the name and choice pages. The name therefore comes from "Main
// office.qyb", and the system is marked temporary, whereas one imported through the new-system
// wizard has attributes 0.
TEST_F(NewSystemWizard, OpenedBackupBecomesATemporarySystem) {
  std::vector<std::pair<uint32_t, uint32_t>> frames;
  const std::string qyb = make_backup(frames);

  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_sheet("Open", [&](ui::PropertySheet& s) {
    ASSERT_EQ(s.page_count(), 1);
    EXPECT_EQ(s.wizard_buttons(), ui::PSWIZB_FINISH);  // no Back with one page
    EXPECT_TRUE(s.press(ui::SheetButton::Finish));
  });
  GUID created{};
  ASSERT_EQ(open_backup(qyb, created), S_OK);
  const SYSTEMINFO& info = store_->systems.at(guid_to_string(created))->info;
  EXPECT_EQ(wide(info.szName), "Main office");
  EXPECT_EQ(info.attributes, unsigned(systems::SYSTEM_ATTRIBUTE_TEMPORARY));
  EXPECT_EQ(frames_of(database_of(created)), frames);
}

TEST_F(NewSystemWizard, FailedRestoreEndsWithoutFinishAndLeavesNothing) {
  std::vector<std::pair<uint32_t, uint32_t>> frames;
  const std::string qyb = make_backup(frames);
  const std::string original = read_text(qyb);
  // Replaced after make_backup has used the real backend. Loading the restored database now fails
  // with 13, and the same number must appear in the message shown to the person.
  offline_backend().load = [](const char*, const char*, dbv_client_t*) { return 13u; };
  // Both are worked out before the wizard runs, because after the failure there is no system left
  // to ask for its folder.
  const GUID id = next_id();
  const std::string folder = database_of(id);

  // The same failure is reached in two ways, through the one-page open wizard and through the
  // import in the new-system wizard. Both rounds share the store and the failing backend.
  for (bool open_variant : {true, false}) {
    SCOPED_TRACE(open_variant ? "open a backup" : "new system");
    ui::ScriptedHost host;
    ui::HostScope scope(host);
    host.expect_sheet(open_variant ? "Open" : "New system", [&](ui::PropertySheet& s) {
      if (!open_variant) {
        s.active_page()->type(kName, "Branch");
        ASSERT_TRUE(s.press(ui::SheetButton::Next));
        s.active_page()->click(kImport);
        s.active_page()->click(kBrowse);
        ASSERT_TRUE(s.press(ui::SheetButton::Next));
      }
      // Finish is refused, yet the sheet does not stay open: it ends as if it had been cancelled.
      EXPECT_FALSE(s.press(ui::SheetButton::Finish));
      EXPECT_EQ(s.end_code(), ui::IDCANCEL);
    });
    if (!open_variant) host.expect_file_dialog(qyb);
    // Matches part of the message and answers it with OK.
    host.expect_message("error code 13", ui::IDOK);

    GUID created{};
    if (open_variant)
      EXPECT_EQ(open_backup(qyb, created), E_FAIL);
    else
      EXPECT_EQ(frvtop::RunNewSystemWizard(0, store_.get(), GUID{}, &created), ui::IDCANCEL);
    // The id stays zero, so a caller cannot take the removed system for a new one.
    EXPECT_EQ(created, GUID{});
    EXPECT_TRUE(store_->systems.empty());
    // The store counts across both rounds, so one removal per round gives 1 and then 2.
    EXPECT_EQ(store_->count("RemoveSystem"), open_variant ? 1u : 2u);
    EXPECT_FALSE(fs::exists(folder)) << folder;
    EXPECT_EQ(read_text(qyb), original);
    EXPECT_EQ(host.pending(), 0u);
  }
}

TEST_F(NewSystemWizard, BackupOfAnUnknownDatabaseVersionCannotBeFinished) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  GUID created{};
  // A database version that no release reads: Finish stays disabled and says why.
  const std::string future = base_ + "/future.qyb";
  // The archive holds a description and no database. That is enough here, because Finish is not
  // reached.
  write_text(base_ + "/backup.ini", "[neutral]\ndate=1700000000\nrecstorever=99999\noffline=true\n");
  const char* ini[] = {"backup.ini"};
  ASSERT_EQ(FrvZip(future.c_str(), base_.c_str(), 1, ini), S_OK);
  host.expect_sheet("Open", [&](ui::PropertySheet& s) {
    ui::PropertyPage& page = *s.active_page();
    EXPECT_TRUE(page.ctl(kRelease).items.empty());
    EXPECT_EQ(s.wizard_buttons(), ui::PSWIZB_DISABLEDFINISH);
    EXPECT_TRUE(page.ctl(kNoRelease).visible);
    EXPECT_NE(page.text(kNoRelease).find("99999"), std::string::npos) << page.text(kNoRelease);
    // The scripted host throws when a disabled button is pressed, so this confirms that Finish
    // cannot be used. The sheet then has to be cancelled.
    EXPECT_THROW(s.press(ui::SheetButton::Finish), std::logic_error);
    s.press(ui::SheetButton::Cancel);
  });
  // S_FALSE stands for a cancelled wizard, which differs from the E_FAIL of a failed restore.
  EXPECT_EQ(open_backup(future, created), S_FALSE);
  EXPECT_TRUE(store_->systems.empty());
  // Shows that no system was created and removed again, which an empty store alone would not
  // prove.
  EXPECT_EQ(store_->count("CreateSystem"), 0u);
}

// An export that names a country and a language the release offers opens with them chosen.
TEST_F(NewSystemWizard, AnExportsCountryAndLanguageAreChosenOnTheOfflinePage) {
  const std::string qyb = base_ + "/named.qyb";
  write_text(base_ + "/backup.ini",
             "[neutral]\ndate=1700000000\nrecstorever=40000\noffline=true\ncountry=9\nlanguage=3\n");
  const char* ini[] = {"backup.ini"};
  ASSERT_EQ(FrvZip(qyb.c_str(), base_.c_str(), 1, ini), S_OK);
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_sheet("Open", [&](ui::PropertySheet& s) {
    ui::PropertyPage& page = *s.active_page();
    // Gives the data behind the selected entry. Without a selection it gives 0, which matches
    // neither 9 nor 3, so the check fails instead of reading outside the list.
    auto chosen = [&](int list) {
      const int at = page.cur_sel(list);
      return at < 0 ? uintptr_t(0) : page.ctl(list).items.at(static_cast<size_t>(at)).data;
    };
    EXPECT_EQ(chosen(kCountry), 9u);
    EXPECT_EQ(chosen(kLanguage), 3u);
    EXPECT_EQ(page.ctl(kLanguage).items.at(static_cast<size_t>(page.cur_sel(kLanguage))).text, "French");
    s.press(ui::SheetButton::Cancel);
  });
  GUID created{};
  EXPECT_EQ(open_backup(qyb, created), S_FALSE);
  EXPECT_TRUE(store_->systems.empty());
}

// A country and a language the person picks on the offline page replace those the export names.
TEST_F(NewSystemWizard, ACountryAndLanguagePickedAfterAnImportAreTheNewSystems) {
  std::vector<std::pair<uint32_t, uint32_t>> frames;
  // The returned path is not needed. The call is made for the unpacked folder it leaves, whose
  // description is extended and packed again under another name.
  make_backup(frames);
  const std::string unpacked = base_ + "/unpacked";
  write_text(unpacked + "/backup.ini", read_text(unpacked + "/backup.ini") + "country=9\nlanguage=3\n");
  const std::string qyb = base_ + "/named.qyb";
  const char* names[] = {"backup.ini", "dbx"};
  ASSERT_EQ(FrvZip(qyb.c_str(), unpacked.c_str(), 2, names), S_OK);
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  // Declared outside the steps because the page is gone when the wizard returns and the record can
  // be read.
  uintptr_t country = 0, language = 0;
  host.expect_sheet("Open", [&](ui::PropertySheet& s) {
    ui::PropertyPage& page = *s.active_page();
    choose(page, kCountry, "Germany");
    choose(page, kLanguage, "German");
    country = page.ctl(kCountry).items.at(static_cast<size_t>(page.cur_sel(kCountry))).data;
    language = page.ctl(kLanguage).items.at(static_cast<size_t>(page.cur_sel(kLanguage))).data;
    EXPECT_TRUE(s.press(ui::SheetButton::Finish));
  });
  GUID created{};
  ASSERT_EQ(open_backup(qyb, created), S_OK);
  const SYSTEMINFO& info = store_->systems.at(guid_to_string(created))->info;
  // Makes sure the picked entries differ from the export's 9 and 3. If they were equal, a wizard
  // that ignored the person's choice would pass too.
  EXPECT_NE(country, 9u);
  EXPECT_NE(language, 3u);
  EXPECT_EQ(info.offlineparam.uCountry, country);
  EXPECT_EQ(info.offlineparam.uLanguage, language);
}

// What an export names is forgotten once the person goes back and makes a new configuration
// instead: the new system has the lists' choice.
TEST_F(NewSystemWizard, ANewConfigurationAfterAnImportHasTheListsChoice) {
  const std::string qyb = base_ + "/named.qyb";
  // Description without a database: the imported file is read for the offline page but is not
  // restored in this test.
  write_text(base_ + "/backup.ini",
             "[neutral]\ndate=1700000000\nrecstorever=40000\noffline=true\ncountry=49\nlanguage=6\n");
  const char* ini[] = {"backup.ini"};
  ASSERT_EQ(FrvZip(qyb.c_str(), base_.c_str(), 1, ini), S_OK);
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  uintptr_t country = 0, language = 0;
  host.expect_sheet("New system", [&](ui::PropertySheet& s) {
    s.active_page()->type(kName, "Branch");
    ASSERT_TRUE(s.press(ui::SheetButton::Next));
    s.active_page()->click(kImport);
    s.active_page()->click(kBrowse);
    ASSERT_TRUE(s.press(ui::SheetButton::Next));
    ASSERT_EQ(s.active_page()->template_id(), frvtop::kWizOfflinePage);
    // Back leads from the offline page to the choice page, where the import is exchanged for a new
    // configuration. By then the page has already taken over the export's country and language.
    ASSERT_TRUE(s.press(ui::SheetButton::Back));
    s.active_page()->click(kNewConfig);
    ASSERT_TRUE(s.press(ui::SheetButton::Next));
    ui::PropertyPage& page = *s.active_page();
    ASSERT_GE(page.cur_sel(kCountry), 0);
    ASSERT_GE(page.cur_sel(kLanguage), 0);
    // Read after the second visit to the page and just before Finish, so these are the entries the
    // person sees when the system is made.
    country = page.ctl(kCountry).items.at(static_cast<size_t>(page.cur_sel(kCountry))).data;
    language = page.ctl(kLanguage).items.at(static_cast<size_t>(page.cur_sel(kLanguage))).data;
    EXPECT_TRUE(s.press(ui::SheetButton::Finish));
  });
  host.expect_file_dialog(qyb);
  GUID created{};
  ASSERT_EQ(frvtop::RunNewSystemWizard(0, store_.get(), GUID{}, &created), ui::ID_WIZFINISH);
  const SYSTEMINFO& info = store_->systems.at(guid_to_string(created))->info;
  EXPECT_EQ(info.offlineparam.uCountry, country);
  EXPECT_EQ(info.offlineparam.uLanguage, language);
}

// The offline page shows the country and language the new system gets: a country the export
// names by its dialling code (as the desktop's export names the system's), one the release's list
// lacks, and one that is no country (the list's choice shown and kept). A German window.
TEST_F(NewSystemWizard, TheOfflinePageShowsTheCountryAndLanguageTheNewSystemGets) {
  // A null country marks the row without fixed expectations. Its stored values are not used; the
  // record is compared with the data of the entries shown.
  struct Case {
    const char* named;  // the description's keys
    const char* country;
    const char* language;
    uint32_t stored_country, stored_language;
  } cases[] = {
      {"country=49\nlanguage=1\n", "Deutschland", "Deutsch", 49, 1},
      {"country=45\nlanguage=6\n", "Dänemark", "Dänisch", 45, 6},
      {"country=999\nlanguage=0\n", nullptr, nullptr, 0, 0},
  };
  std::vector<std::pair<uint32_t, uint32_t>> frames;
  make_backup(frames);
  const std::string unpacked = base_ + "/unpacked";
  // Each round appends its keys to this original text and not to the file of the round before, so
  // the keys do not pile up.
  const std::string ini = read_text(unpacked + "/backup.ini");
  // Switched after the backup is made. From here on the sheet's title and the lists' texts are
  // German, as the expectations need.
  ui::set_language(ui::Lang::De);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    write_text(unpacked + "/backup.ini", ini + c.named);
    const std::string qyb = base_ + "/named" + std::to_string(++n) + ".qyb";
    const char* names[] = {"backup.ini", "dbx"};
    ASSERT_EQ(FrvZip(qyb.c_str(), unpacked.c_str(), 2, names), S_OK);
    ui::ScriptedHost host;
    ui::HostScope scope(host);
    std::string country, language;
    uintptr_t listed_country = 0, listed_language = 0;
    host.expect_sheet("Öffnen", [&](ui::PropertySheet& s) {
      ui::PropertyPage& page = *s.active_page();
      // Both selections must exist before they are used as indexes in the next lines.
      ASSERT_GE(page.cur_sel(kCountry), 0);
      ASSERT_GE(page.cur_sel(kLanguage), 0);
      const ui::ComboItem& cy = page.ctl(kCountry).items.at(static_cast<size_t>(page.cur_sel(kCountry)));
      const ui::ComboItem& lg = page.ctl(kLanguage).items.at(static_cast<size_t>(page.cur_sel(kLanguage)));
      // The texts are copied, since the references point into the page's lists and the page does
      // not outlast the sheet.
      country = cy.text;
      language = lg.text;
      listed_country = cy.data;
      listed_language = lg.data;
      EXPECT_TRUE(s.press(ui::SheetButton::Finish));
    });
    GUID created{};
    ASSERT_EQ(open_backup(qyb, created), S_OK);
    const SYSTEMINFO& info = store_->systems.at(guid_to_string(created))->info;
    // For "country=45\nlanguage=6" the page shows Dänemark and Dänisch, and the record keeps 45
    // and 6. For 999 the values that the lists showed are expected.
    if (c.country) {
      EXPECT_EQ(country, c.country);
      EXPECT_EQ(language, c.language);
      EXPECT_EQ(info.offlineparam.uCountry, c.stored_country);
      EXPECT_EQ(info.offlineparam.uLanguage, c.stored_language);
    } else {  // what the lists show is what is stored
      EXPECT_EQ(info.offlineparam.uCountry, listed_country) << country;
      EXPECT_EQ(info.offlineparam.uLanguage, listed_language) << language;
    }
  }
  ui::set_language(ui::Lang::En);
}

// One run of the wizard goes through everything: the presets, the lists of four releases, the
// choices kept across a change of release, and at last a finished 1.0 system whose record is
// checked.
TEST_F(NewSystemWizard, ReleaseRulesOfTheOfflinePage) {
  struct Case {
    const char* release;
    std::vector<std::string> types, countries, languages;
    bool number_fixed;
  };
  // The texts are compared exactly and in the list's order, including the small letter of
  // "swedish".
  const Case cases[] = {
      {"1.0", {"Tessavo 400"}, {"Germany"}, {"German"}, true},
      {"2.0",
       {"Tessavo 400"},
       {"Belgium", "Germany", "Switzerland", "United Kingdom"},
       {"Dutch", "English", "French", "German", "Italian"},
       false},
      {"3.0",
       {"Tessavo 410"},
       {"Austria", "Belgium", "Germany", "Italy", "Netherlands", "Spain", "Sweden", "Switzerland", "United Kingdom"},
       {"Dutch", "English", "French", "German", "Italian", "Spanish", "swedish"},
       false},
      {"6.2",
       {"Tessavo 400", "Tessavo 410"},
       {"Austria", "Belgium", "Germany", "Italy", "Netherlands", "Spain", "Sweden", "Switzerland", "Taiwan",
        "United Kingdom"},
       {"Dutch", "English", "French", "German", "Italian", "Spanish", "swedish"},
       false},
  };
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_sheet("New system", [&](ui::PropertySheet& s) {
    to_offline_page(s, "Plant");
    ui::PropertyPage& page = *s.active_page();
    EXPECT_EQ(page.ctl(kRelease).items.size(), 15u);
    // Positions count from 0, so 14 is the last of the 15 releases.
    EXPECT_EQ(page.cur_sel(kRelease), 14);  // the newest
    EXPECT_EQ(page.ctl(kType).items.at(static_cast<size_t>(page.cur_sel(kType))).text, "Tessavo 410");
    EXPECT_EQ(s.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    // The cases run on the same page without reopening it, so this also checks that the lists are
    // emptied and refilled when the release changes.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.release);
      choose(page, kRelease, c.release);
      EXPECT_EQ(texts_of(page.ctl(kType)), c.types);
      EXPECT_EQ(texts_of(page.ctl(kCountry)), c.countries);
      EXPECT_EQ(texts_of(page.ctl(kLanguage)), c.languages);
      EXPECT_EQ(page.ctl(kBaseNumber).read_only(), c.number_fixed);
      // A refilled list must not be left without a selection, or the record would lack a value.
      EXPECT_GE(page.cur_sel(kType), 0);
      EXPECT_GE(page.cur_sel(kCountry), 0);
      EXPECT_GE(page.cur_sel(kLanguage), 0);
    }
    // The chosen country and language stay chosen while a release offers them, else the list's
    // first entry.
    struct Kept {
      int list;
      const char* rare;   // offered by 6.2, not by the release after it
      const char* older;  // the release that does not offer it
      const char* first;  // that release's first entry
      const char* common;
    };
    // With the first entry, Taiwan is chosen under 6.2; 3.1 lacks it, so the list falls back to
    // Austria. Switzerland is then chosen under 3.1 and is still selected under 5.0, which offers
    // it as well.
    for (const Kept& k : {Kept{kCountry, "Taiwan", "3.1", "Austria", "Switzerland"},
                          Kept{kLanguage, "swedish", "2.0", "Dutch", "French"}}) {
      SCOPED_TRACE(k.rare);
      choose(page, kRelease, "6.2");
      choose(page, k.list, k.rare);
      choose(page, kRelease, k.older);
      EXPECT_EQ(page.ctl(k.list).items.at(static_cast<size_t>(page.cur_sel(k.list))).text, k.first);
      choose(page, k.list, k.common);
      choose(page, kRelease, "5.0");
      EXPECT_EQ(page.ctl(k.list).items.at(static_cast<size_t>(page.cur_sel(k.list))).text, k.common);
    }

    // Release 1.0 forces the starting number 100 and records Germany, German, type 1.
    page.type(kBaseNumber, "42");
    // The 42 typed just before is overwritten, so the person's number does not survive the change
    // to this release.
    choose(page, kRelease, "1.0");
    EXPECT_EQ(page.text(kBaseNumber), "100");
    // The field is read-only now, and the scripted host throws when something is typed into it.
    EXPECT_THROW(page.type(kBaseNumber, "7"), std::logic_error);
    EXPECT_TRUE(s.press(ui::SheetButton::Finish));
  });
  GUID created{};
  ASSERT_EQ(frvtop::RunNewSystemWizard(0, store_.get(), GUID{}, &created), ui::ID_WIZFINISH);
  const SYSTEMINFO& info = store_->systems.at(guid_to_string(created))->info;
  EXPECT_EQ(wide(info.szName), "Plant");
  EXPECT_EQ(info.offlineparam.uOzkMajor, 1u);
  EXPECT_EQ(info.offlineparam.uOzkMinor, 0u);
  // These are the codes behind the list entries, here 1 for Germany and 1 for German.
  EXPECT_EQ(info.offlineparam.uCountry, 1u);
  EXPECT_EQ(info.offlineparam.uLanguage, 1u);
  EXPECT_EQ(info.offlineparam.uSystemType, 1u);
  EXPECT_EQ(wide(info.offlineparam.szBaseNum), "100");
  // The many changes on the page save nothing; the store is written once, at the end.
  EXPECT_EQ(store_->saves, 1);
}

TEST_F(NewSystemWizard, OfflineSystemInASubgroupNeedsAStartingNumber) {
  const GUID group{0x60, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
  // The group has to be in the store before the wizard is given its id as the parent of the new
  // system.
  store_->add_group(group, u"East");
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_sheet("New system", [&](ui::PropertySheet& s) {
    s.active_page()->type(kName, "   ");  // blanks are a name
    EXPECT_EQ(s.wizard_buttons(), ui::PSWIZB_NEXT);
    ASSERT_TRUE(s.press(ui::SheetButton::Next));
    ASSERT_TRUE(s.press(ui::SheetButton::Next));
    ui::PropertyPage& page = *s.active_page();
    choose(page, kRelease, "4.0");
    choose(page, kLanguage, "French");
    // Emptied on purpose, because the page does not start with a release that forces a number
    // here.
    page.type(kBaseNumber, "");
    // An empty number keeps the sheet open, shows the message expected below and puts the focus on
    // the field, so the person can correct it.
    EXPECT_FALSE(s.press(ui::SheetButton::Finish));
    EXPECT_EQ(page.focus(), kBaseNumber);
    // The letter is dropped as it is typed and "20" remains, which is enough for Finish and is
    // what the record holds.
    page.type(kBaseNumber, "2x0");  // digits only
    EXPECT_TRUE(s.press(ui::SheetButton::Finish));
  });
  // Registered once, so it covers the first Finish; the second one must go through without a
  // message.
  host.expect_message("starting call number", ui::IDOK);
  GUID created{};
  ASSERT_EQ(frvtop::RunNewSystemWizard(0, store_.get(), group, &created), ui::ID_WIZFINISH);
  auto& system = store_->systems.at(guid_to_string(created));
  EXPECT_EQ(system->parent, group);
  // 3 is French, the same code that an export gives as "language=3".
  EXPECT_EQ(system->info.offlineparam.uLanguage, 3u);
  EXPECT_EQ(system->info.offlineparam.uSystemType, 2u);
  EXPECT_EQ(wide(system->info.offlineparam.szBaseNum), "20");
}

// Walks through the online page's two rules: typing an address or a number selects its kind of
// connection, and Finish is offered when the selected kind has what it needs.
TEST_F(NewSystemWizard, OnlineConnectionRecord) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_sheet("New system", [&](ui::PropertySheet& s) {
    s.active_page()->type(kName, "Head office");
    s.active_page()->click(kOnline);
    ASSERT_TRUE(s.press(ui::SheetButton::Next));
    ui::PropertyPage& page = *s.active_page();
    ASSERT_EQ(page.template_id(), frvtop::kWizOnlinePage);
    EXPECT_EQ(s.wizard_buttons(), ui::PSWIZB_BACK);
    page.click(kEthernet);
    EXPECT_EQ(s.wizard_buttons(), ui::PSWIZB_BACK);  // no address yet
    page.type(kS0Number, "**21");                      // selects S0
    EXPECT_EQ(page.check_state(kS0), 1);
    EXPECT_EQ(page.check_state(kEthernet), 0);
    EXPECT_EQ(s.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    // Removing the number takes Finish away again, though S0 stays selected.
    page.type(kS0Number, "");
    EXPECT_EQ(s.wizard_buttons(), ui::PSWIZB_BACK);
    page.click(kV24);
    // V.24 needs neither an address nor a number, so Finish is available at once.
    EXPECT_EQ(s.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    // Typed again so that the field is filled when Ethernet is selected next; the checks on the
    // record below depend on it.
    page.type(kS0Number, "**21");
    page.set_ip(kAddress, {192, 168, 1, 10});  // selects Ethernet
    EXPECT_EQ(page.check_state(kEthernet), 1);
    EXPECT_EQ(page.check_state(kS0), 0);
    EXPECT_TRUE(s.press(ui::SheetButton::Finish));
  });
  GUID created{};
  ASSERT_EQ(frvtop::RunNewSystemWizard(0, store_.get(), GUID{}, &created), ui::ID_WIZFINISH);
  const SYSTEMINFO& info = store_->systems.at(guid_to_string(created))->info;
  EXPECT_EQ(info.conntype, systems::CONNTYPE_ETHERNET);
  // The S0 number is stored beside the Ethernet address although Ethernet is the chosen
  // connection, so a filled field is not lost by choosing another kind.
  EXPECT_EQ(info.flags, unsigned(systems::SIF_NAME | systems::SIF_ETHERNETPARAM | systems::SIF_INTS0PARAM));
  EXPECT_EQ(wide(info.ethernetparam.szIpAddr), "192.168.1.10");
  EXPECT_EQ(wide(info.ints0param.szCallNum), "**21");
  // An online system leaves the offline part of its record at zero.
  EXPECT_EQ(info.offlineparam.uOzkMajor, 0u);
}

}  // namespace
