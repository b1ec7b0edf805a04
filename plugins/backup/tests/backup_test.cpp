// The backup plug-in over a fake server with its file system: the archive names, the folder's
// rows, the item menu (copy out, delete, module restore), the backup wizard online and offline,
// the activation wizard and the upload wizard.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "backup_fixture.h"
#include "export_file.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/addresses.h"
#include "frvtools/closing.h"
#include "systems/interfaces.h"
#include "frvtools/description_files.h"
#include "frvtools/efs.h"
#include "frvtools/testing/file_list_data.h"
#include "frvtools/testing/full_disk.h"
#include "platform/paths.h"
#include "platform/shell/global_memory.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "ui/list_control.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace backup_test {
namespace {

namespace com = platform::com;
namespace shell = platform::shell;
using frvbackup::MakeBackupFileName;
using frvbackup::MakeIvmFileName;

// Names of the archives: characters a PC file system refuses or reads as a path become
// underscores; names that would be the folder itself or its parent are refused.
TEST(ArchiveNames, ReplaceAndRefuse) {
  const struct {
    std::string label;
    std::optional<std::string> name;
  } labels[] = {{"a/b", "a_b.qyb"},
                {"x<>:'\"\\|y", "x_______y.qyb"},
                {"tab\there\n", "tab_here_.qyb"},
                {".", std::nullopt},
                {"..", std::nullopt},
                {"", std::nullopt},
                {"...", "....qyb"},
                {std::string(70, 'L'), std::string(60, 'L') + ".qyb"}};
  for (const auto& c : labels) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(MakeBackupFileName(c.label), c.name);
  }
  EXPECT_EQ(MakeIvmFileName("Mail:1"), "Mail_1.ivb");
  EXPECT_EQ(MakeIvmFileName("SeventeenLetters!"), "SeventeenLetters.ivb");
  EXPECT_EQ(frvbackup::MakeAattFileName(1, 3), "aatt-1-3.aab");
}

// The export's archive written onto a regular file a piece at a time: a stop before a piece
// leaves the file as it was and nothing beside it; without a stop, or with one asked only after
// the last piece, the file holds the archive, with an existing file's permissions (0600 when
// new). A folder that is not there fails and leaves nothing.
TEST(ExportFile, AStopLeavesTheFileAsItWasAndALateOneComesTooLate) {
  const std::string dir = platform::make_temp_dir("frvbackup-export-file");
  ASSERT_FALSE(dir.empty());
  const std::string source = dir + "/packed";
  const std::string archive(200 * 1024 + 7, 'a');  // four pieces, the last a short one
  std::ofstream(source, std::ios::binary) << archive;
  const auto content = [](const std::string& path) {
    std::ostringstream out;
    out << std::ifstream(path, std::ios::binary).rdbuf();
    return out.str();
  };
  const struct {
    const char* name;
    bool existing;  // an earlier file of the person's (0644) is there
    int stop_at;    // the stop's answer turns yes at this call (0: never)
    frvbackup::WriteEnd end;
  } cases[] = {
      {"new, no stop", false, 0, frvbackup::WriteEnd::Written},
      {"existing, no stop", true, 0, frvbackup::WriteEnd::Written},
      {"existing, stop before the second piece", true, 2, frvbackup::WriteEnd::Stopped},
      {"new, stop before the first piece", false, 1, frvbackup::WriteEnd::Stopped},
      {"existing, stop after the last piece", true, 5, frvbackup::WriteEnd::Written},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = dir + "/out/x.qyb";
    platform::remove_tree(dir + "/out");
    ASSERT_EQ(::mkdir((dir + "/out").c_str(), 0700), 0);
    if (c.existing) {
      std::ofstream(target, std::ios::binary) << "earlier";
      ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    }
    int asked = 0;
    std::vector<uint64_t> reported;
    const frvbackup::WriteEnd end = frvbackup::WriteInPieces(
        source, target, [&] { return c.stop_at && ++asked >= c.stop_at; },
        [&](uint64_t written, uint64_t total) {
          EXPECT_EQ(total, archive.size());
          reported.push_back(written);
        });
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(entries_of(dir + "/out"), c.existing || end == frvbackup::WriteEnd::Written
                                            ? std::set<std::string>{"x.qyb"}
                                            : std::set<std::string>{});
    if (end == frvbackup::WriteEnd::Written) {
      EXPECT_EQ(content(target), archive);
      EXPECT_EQ(reported.size(), 4u);
      struct stat st {};
      ASSERT_EQ(::stat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.existing ? 0644u : 0600u);
    } else if (c.existing) {
      EXPECT_EQ(content(target), "earlier");
    }
  }
  EXPECT_EQ(frvbackup::WriteInPieces(source, dir + "/missing/x.qyb", [] { return false; }),
            frvbackup::WriteEnd::Failed);
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
  platform::remove_tree(dir);
}

// ---- the folder and its item menu

class FolderTest : public BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    online(10);
  }
  void TearDown() override {
    folder_.reset();
    BackupTest::TearDown();
  }
  void open() {
    items_.clear();
    folder_.reset();
    ASSERT_EQ(frvbackup::CreateBackupFolder(nullptr, Ferovan::IFrvShellFolder4::iid, folder_.put_void()), S_OK);
    static const uint8_t empty[2] = {0, 0};
    com::ComPtr<shell::IPersistFolder> persist;
    ASSERT_EQ(folder_->QueryInterface(shell::IPersistFolder::iid, persist.put_void()), S_OK);
    ASSERT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(empty)), S_OK);
    ASSERT_EQ(folder_->InvalidateContent(), S_OK);  // the cache of the system outlives a test
    com::ComPtr<shell::IEnumIDList> list;
    ASSERT_EQ(folder_->EnumObjects(0, shell::SHCONTF_NONFOLDERS, list.put()), S_OK);
    shell::LPITEMIDLIST item = nullptr;
    while (list->Next(1, &item, nullptr) == S_OK) {
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(item);
      items_.emplace_back(bytes, bytes + shell::item_cb(item) + 2);
      com::CoTaskMemFree(item);
    }
  }
  std::string cell(size_t row, int column) {
    char text[100] = {};
    Ferovan::LVITEMA it{};
    it.mask = Ferovan::LVIF_TEXT;
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    EXPECT_EQ(folder_->GetListViewItem(item(row), &it, 0), S_OK);
    return text;
  }
  shell::LPCITEMIDLIST item(size_t row) { return reinterpret_cast<shell::LPCITEMIDLIST>(items_.at(row).data()); }
  com::ComPtr<shell::IContextMenu> menu_of(std::vector<size_t> rows) {
    std::vector<shell::LPCITEMIDLIST> chosen;
    for (size_t r : rows) chosen.push_back(item(r));
    com::ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(folder_->GetUIObjectOf(0, static_cast<com::ULONG>(chosen.size()), chosen.data(), shell::IContextMenu::iid,
                                     nullptr, menu.put_void()),
              S_OK);
    return menu;
  }
  HRESULT invoke(std::vector<size_t> rows, unsigned command) {
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = reinterpret_cast<const char*>(static_cast<uintptr_t>(command - 0x8000));
    return menu_of(std::move(rows))->InvokeCommand(&info);
  }
  std::vector<std::vector<uint8_t>> items_;
  com::ComPtr<Ferovan::IFrvShellFolder4> folder_;
};

// Data versions in the system's order, then a separator and the voice-mail modules, then a
// separator and the auto-attendant modules; the items' lengths follow the label.
TEST_F(FolderTest, RowsInGroupsWithSeparators) {
  versions().add(std::string(60, 'L'), 1, "long");
  versions().add("A", 3, "sh\xF6rt");
  for (unsigned id = 1; id <= 21; ++id) modules().add_voice_mail(id, (id == 21 ? "B\xF6x" : "Box") + std::to_string(id));
  modules().add_attendant(7, 1, 3);
  open();
  ASSERT_EQ(items_.size(), 2u + 1 + 21 + 1 + 1);
  EXPECT_EQ(shell::item_cb(item(0)), 68);
  EXPECT_EQ(shell::item_cb(item(1)), 9);
  EXPECT_EQ(cell(1, 2), "sh\xC3\xB6rt");  // the system's Windows-1252 text, decoded
  EXPECT_EQ(cell(2, 0), "");  // separator
  EXPECT_EQ(cell(3, 0), "Box1");
  EXPECT_EQ(cell(23, 0), "Böx21");
  EXPECT_EQ(modules().ivm_batches(), 3u);  // 20, 1, then the empty batch that ends the search
  EXPECT_EQ(cell(25, 0), "AATT 1-3");
  // Separators draw no text; only data versions and separators can be deleted.
  Ferovan::NMLVCUSTOMDRAW draw{};
  draw.dwDrawStage = Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM;
  intptr_t result = -1;
  ASSERT_EQ(folder_->OnCustomDraw(&draw, item(2), &result), S_OK);
  EXPECT_EQ(result, Ferovan::CDRF_SKIPDEFAULT);
  EXPECT_TRUE(draw.fDrawRule) << "a rule, as the other folders draw";
  Ferovan::NMLVCUSTOMDRAW plain{};
  plain.dwDrawStage = Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM;
  ASSERT_EQ(folder_->OnCustomDraw(&plain, item(3), &result), S_OK);
  EXPECT_EQ(result, Ferovan::CDRF_DODEFAULT);
  EXPECT_FALSE(plain.fDrawRule);
  auto deletable = [&](std::vector<size_t> rows) {
    std::vector<shell::LPCITEMIDLIST> chosen;
    for (size_t r : rows) chosen.push_back(item(r));
    com::ULONG attributes = shell::SFGAO_CANDELETE;
    EXPECT_EQ(folder_->GetAttributesOf(static_cast<com::ULONG>(chosen.size()), chosen.data(), &attributes), S_OK);
    return attributes == shell::SFGAO_CANDELETE;
  };
  EXPECT_TRUE(deletable({0, 2}));
  EXPECT_FALSE(deletable({0, 3}));
  // Columns beyond the third are refused for two data versions; kinds sort in their groups.
  EXPECT_EQ(folder_->CompareIDs(3, item(0), item(1)), com::E_INVALIDARG);
  EXPECT_EQ(static_cast<int16_t>(folder_->CompareIDs(0, item(25), item(0)) & 0xFFFF), 1);
  EXPECT_EQ(static_cast<int16_t>(folder_->CompareIDs(0, item(2), item(3)) & 0xFFFF), -1);
}

TEST_F(FolderTest, NoModulesWithoutTheirInterfaces) {
  FolderTest::TearDown();
  BackupTest::SetUp();
  online(6);
  versions().add("only");
  open();
  ASSERT_EQ(items_.size(), 1u);
}

// Copy to folder: each item becomes one archive named after it in the chosen folder; a data
// version whose label cannot be a file name is refused with a message and writes nothing.
TEST_F(FolderTest, CopyToFolderNamesTheArchives) {
  versions().add("a/b");
  efs().add_file(versions().folder("a/b") + "/db.d01", "database");
  versions().add("..");
  efs().add_file(versions().folder("..") + "/db.d01", "escape");
  modules().add_voice_mail(4, "Mail:1", {{"greeting.726", "hello"}});
  modules().add_attendant(9, 1, 3, {{"menu.txt", "press 1"}});
  open();
  const std::string target = dir_ + "/out";
  ::mkdir(target.c_str(), 0700);
  host.expect_folder(target);
  host.expect_progress("Copying to folder");
  host.expect_message("cannot be used as a file name", ui::IDOK);
  EXPECT_EQ(invoke({0, 1, 3, 5}, frvbackup::ID_COPY), S_OK);
  EXPECT_EQ(entries_of(target), (std::set<std::string>{"a_b.qyb", "Mail_1.ivb", "aatt-1-3.aab"}));
  EXPECT_EQ(entries_of(dir_).count(".qyb"), 0u);
  vs_backupinfo_t none{};
  EXPECT_NE(FrvParseBackupIni((target + "/a_b.qyb").c_str(), &none), S_OK);  // the data version's own files
  char unpacked[260] = {};
  ASSERT_EQ(FrvUnzip((target + "/Mail_1.ivb").c_str(), unpacked), S_OK);
  EXPECT_EQ(read(std::string(unpacked) + "/greeting.726"), "hello");
  FrvRemoveDirectory(unpacked);

  // Cancelling the folder choice changes nothing; an existing archive is kept when the user
  // says No.
  host.expect_folder(std::nullopt);
  EXPECT_EQ(invoke({0}, frvbackup::ID_COPY), S_FALSE);
  std::ofstream(target + "/a_b.qyb") << "mine";
  host.expect_folder(target);
  host.expect_progress("Copying to folder");
  host.expect_message("already contains a file named \"a_b.qyb\"", ui::IDNO);
  EXPECT_EQ(invoke({0}, frvbackup::ID_COPY), S_OK);
  EXPECT_EQ(read(target + "/a_b.qyb"), "mine");
}

// Copy to folder where it cannot write: each failure says why in the window's language (a
// missing folder, a folder of the archive's name, which is never offered as a file to replace,
// a pipe nobody reads, a read-only folder or drive, a full disk), and the folder holds what it
// held, no part of an archive.
TEST_F(FolderTest, ACopyThatCannotWriteNamesItsReasonAndLeavesNothing) {
  versions().add("v1");
  efs().add_file(versions().folder("v1") + "/db.d01", std::string(3000, 'd'));
  open();
  const auto copy = [&](const std::string& folder, const std::string& message) {
    host.expect_folder(folder);
    host.expect_progress("");
    host.expect_message(message, ui::IDOK);
    EXPECT_EQ(invoke({0}, frvbackup::ID_COPY), S_OK);
    EXPECT_EQ(host.pending(), 0u);
  };
  struct Restore {
    ~Restore() { ui::set_language(std::nullopt); }
  } restore;
  if (frvtools::testing::in_full_disk_child()) {
    const std::string full = frvtools::testing::full_disk("disk");
    ASSERT_FALSE(full.empty());
    copy(full, "The file \"" + full + "/v1.qyb\" cannot be written: the disk is full.");
    EXPECT_EQ(entries_of(full), (std::set<std::string>{"filler"}));
    const std::string read_only = frvtools::testing::read_only_disk("read-only");
    ASSERT_FALSE(read_only.empty());
    ui::set_language(ui::Lang::De);
    copy(read_only, "Die Datei „" + read_only + "/v1.qyb“ kann nicht geschrieben werden: das Laufwerk ist schreibgeschützt.");
    EXPECT_EQ(entries_of(read_only), std::set<std::string>{});
    return;
  }
  const std::string rows_dir = dir_ + "/rows";
  const std::string folder = rows_dir + "/folder", pipe = rows_dir + "/pipe", read_only = rows_dir + "/read-only";
  for (const std::string& d : {rows_dir, folder, folder + "/v1.qyb", pipe}) ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(read_only.c_str(), 0500), 0);
  ASSERT_EQ(::mkfifo((pipe + "/v1.qyb").c_str(), 0600), 0);
  struct Row {
    const char* what;
    std::string folder;
    ui::Lang language;
    std::string message;
  };
  std::vector<Row> rows = {
      {"a missing folder", rows_dir + "/missing", ui::Lang::En,
       "The file \"" + rows_dir + "/missing/v1.qyb\" cannot be written: its folder does not exist."},
      {"a folder as name", folder, ui::Lang::De,
       "Die Datei „" + folder + "/v1.qyb“ kann nicht geschrieben werden: ist ein Ordner, keine Datei."},
      {"a pipe nobody reads", pipe, ui::Lang::Fr,
       "Le fichier « " + pipe + "/v1.qyb » ne peut pas être écrit : personne ne lit le tube."},
  };
  if (::geteuid() != 0)  // the administrator writes into a read-only folder
    rows.push_back({"a read-only folder", read_only, ui::Lang::En,
                    "The file \"" + read_only + "/v1.qyb\" cannot be written: writing there is not allowed (read-only)."});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ui::set_language(r.language);
    const std::set<std::string> before = entries_of(r.folder);
    copy(r.folder, r.message);  // the folder of the archive's name gets no question to replace it
    EXPECT_EQ(entries_of(r.folder), before);
  }
  struct stat st {};
  ASSERT_EQ(::stat((pipe + "/v1.qyb").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe stays a pipe";
  ui::set_language(std::nullopt);

  const std::string disks = dir_ + "/disks";
  ASSERT_EQ(::mkdir(disks.c_str(), 0700), 0);
  const auto child = frvtools::testing::run_in_full_disk_child(disks);
  if (!child) GTEST_SKIP() << "no user and mount namespaces here: the full-disk and read-only-drive rows did not run";
  EXPECT_EQ(child->status, 0) << child->output;
}

// A copy out of the folder packs each archive in a work folder of its own below TMPDIR and
// writes it only to the chosen folder: run where the root file system is read-only (in a child
// of its own mount namespace, so the machine is never changed), it still works, and afterwards
// the temporary and working folders hold what they held before. The child's own files (the
// fixture's folder, its trace) lie on a tmpfs of its own, wherever the caller's TMPDIR is.
TEST_F(FolderTest, ACopyWritesOnlyInItsWorkFolderAndTheChosenFolder) {
  if (!frvtools::testing::in_full_disk_child()) {
    const auto child = frvtools::testing::run_in_full_disk_child(dir_, /*own_temp=*/true);
    if (!child) GTEST_SKIP() << "no user and mount namespaces here: the copy was not run under a read-only root";
    EXPECT_EQ(child->status, 0) << child->output;
    return;
  }
  // Writable only below the test's own tmpfs; the root mount (not the mounts below it) read-only.
  const std::string own = std::getenv(frvtools::testing::kFullDiskFolder) + std::string("/own");
  ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
  ASSERT_EQ(::mount("none", own.c_str(), "tmpfs", 0, "size=4m,mode=0700"), 0) << std::strerror(errno);
  struct statvfs root {};
  ASSERT_EQ(::statvfs("/", &root), 0);
  unsigned long kept = MS_BIND | MS_REMOUNT;  // the flags a namespace may not drop
  for (const auto& [st, ms] : {std::pair{ST_NOSUID, MS_NOSUID}, {ST_NODEV, MS_NODEV}, {ST_NOEXEC, MS_NOEXEC}})
    if (root.f_flag & st) kept |= ms;
  ASSERT_EQ(::mount(nullptr, "/", nullptr, kept | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  // Writable again at the end, so that the test's own folders go wherever they are.
  const struct Writable {
    unsigned long flags;
    ~Writable() { ::mount(nullptr, "/", nullptr, flags, nullptr); }
  } writable{root.f_flag & ST_RDONLY ? kept | MS_RDONLY : kept};
  ASSERT_NE(::access("/", W_OK), 0) << "the root file system is still writable";
  const std::string tmp = own + "/tmp", cwd = own + "/cwd", target = own + "/out";
  for (const std::string& d : {tmp, cwd, target}) ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  ASSERT_EQ(::chdir(cwd.c_str()), 0);

  versions().add("v1");
  efs().add_file(versions().folder("v1") + "/db.d01", std::string(3000, 'd'));
  modules().add_voice_mail(4, "Mail:1", {{"greeting.726", "hello"}});
  open();
  host.expect_folder(target);
  host.expect_progress("Copying to folder");
  EXPECT_EQ(invoke({0, 2}, frvbackup::ID_COPY), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(entries_of(target), (std::set<std::string>{"v1.qyb", "Mail_1.ivb"}));
  EXPECT_EQ(entries_of(tmp), std::set<std::string>{}) << "a work folder was left in TMPDIR";
  EXPECT_EQ(entries_of(cwd), std::set<std::string>{}) << "the copy wrote into the working folder";
}

TEST_F(FolderTest, MenusByKindAndDelete) {
  versions().add("one");
  versions().add("two");
  versions().add("three");
  modules().add_voice_mail(4, "Box");
  modules().add_voice_mail(5, "Box2");
  open();
  const struct {
    std::vector<size_t> rows;
    unsigned command;
    bool present, enabled;
  } cases[] = {{{0}, frvbackup::ID_ACTIVATE, true, true},  {{0, 1}, frvbackup::ID_ACTIVATE, true, false},
               {{4}, frvbackup::ID_RESTORE_IVM, true, true}, {{4, 5}, frvbackup::ID_RESTORE_IVM, true, false},
               {{0, 4}, frvbackup::ID_DELETE, false, false}, {{0, 4}, frvbackup::ID_COPY, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows.size() * 10 + c.rows.back());
    ui::Menu menu;
    ASSERT_TRUE(com::SUCCEEDED(menu_of(c.rows)->QueryContextMenu(menu, 0, 1, 100, 0)));
    const ui::MenuItem* m = menu.find(1 + c.command - 0x8000);
    EXPECT_EQ(m != nullptr, c.present);
    if (m) {
      EXPECT_EQ(!m->grayed, c.enabled);
    }
  }
  restrictions = 4;  // activation withheld by the system
  ui::Menu menu;
  ASSERT_TRUE(com::SUCCEEDED(menu_of({0})->QueryContextMenu(menu, 0, 1, 100, 0)));
  EXPECT_TRUE(menu.find(1 + frvbackup::ID_ACTIVATE - 0x8000)->grayed);

  host.expect_message("Should the 3 data versions be deleted", ui::IDYES);
  EXPECT_EQ(invoke({0, 1, 2}, frvbackup::ID_DELETE), S_OK);
  EXPECT_TRUE(versions().labels().empty());
  EXPECT_FALSE(efs().has_folder("/hd/backups/one"));
}

// "Activate..." runs the activation wizard for the chosen data version; without the restart box
// the system goes on running and the command answers S_OK.
TEST_F(FolderTest, ActivateRunsTheActivationWizard) {
  versions().add("Monday", frvbackup::kSystemData | frvbackup::kChargeData);
  open();
  host.expect_sheet("Activation Wizard", [&](ui::PropertySheet& w) {
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(1).check_state(201), 1);
    EXPECT_TRUE(w.page(1).is_enabled(202));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.advance(100);
    host.advance(100);
    EXPECT_EQ(w.page(2).text(214), "Activation is complete.");
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(3).check_state(211), 0);
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  EXPECT_EQ(invoke({0}, frvbackup::ID_ACTIVATE), S_OK);
  EXPECT_EQ(versions().restored(), (std::vector<std::pair<std::string, unsigned>>{{"Monday", frvbackup::kSystemData}}));
}

// A module's data are replaced only from an archive that can be read: an unreadable one
// removes nothing and leaves the module in service.
TEST_F(FolderTest, ModuleRestoreChecksTheArchiveFirst) {
  modules().add_voice_mail(4, "Box", {{"old.726", "old"}});
  open();
  const std::string bad = dir_ + "/broken.ivb";
  std::ofstream(bad) << "no archive";
  host.expect_file_dialog(bad);
  host.expect_message("Existing data will be overwritten", ui::IDYES);
  host.expect_message("cannot be read", ui::IDOK);
  EXPECT_TRUE(com::FAILED(invoke({1}, frvbackup::ID_RESTORE_IVM)));
  EXPECT_TRUE(efs().removed_.empty());
  EXPECT_TRUE(modules().states().empty());
  EXPECT_EQ(efs().file(modules().ivm_folder(4) + "/old.726"), "old");
}

// Cancel during the upload leaves the module barred and says so; a finished upload puts it
// back in service with the archive's files in its folder.
TEST_F(FolderTest, ModuleRestoreBarsUntilTheUploadEnds) {
  modules().add_voice_mail(4, "Box", {{"old.726", "old"}});
  open();
  const std::string good = archive("box.ivb", {{"new.726", "new"}});
  host.expect_file_dialog(good);
  host.expect_message("Existing data will be overwritten", ui::IDYES);
  host.expect_progress("Copying to folder", 1);
  host.expect_message("stays out of service", ui::IDOK);
  EXPECT_EQ(invoke({1}, frvbackup::ID_RESTORE_IVM), S_FALSE);
  EXPECT_EQ(modules().state(4), VS_BTZUS_SPERREN);

  host.expect_file_dialog(good);
  host.expect_message("Existing data will be overwritten", ui::IDYES);
  host.expect_progress("Copying to folder");
  EXPECT_EQ(invoke({1}, frvbackup::ID_RESTORE_IVM), S_OK);
  EXPECT_EQ(modules().state(4), VS_BTZUS_FREIGABE);
  EXPECT_EQ(efs().file(modules().ivm_folder(4) + "/new.726"), "new");
  EXPECT_FALSE(efs().has_file(modules().ivm_folder(4) + "/old.726"));
}

// Dragged data versions are described as backup files named after them.
TEST_F(FolderTest, DraggedVersionsAreDescribedAsBackupFiles) {
  versions().add("x", 1, "", 1700000000);
  versions().add("a/b");
  open();
  std::vector<shell::LPCITEMIDLIST> chosen = {item(0), item(1)};
  com::ComPtr<shell::IDataObject> data;
  ASSERT_EQ(folder_->GetUIObjectOf(0, 2, chosen.data(), shell::IDataObject::iid, nullptr, data.put_void()), S_OK);
  shell::FORMATETC format;
  format.cfFormat = shell::RegisterClipboardFormat("FileGroupDescriptor");
  ASSERT_EQ(data->QueryGetData(&format), S_OK);
  shell::STGMEDIUM medium;
  ASSERT_EQ(data->GetData(&format, &medium), S_OK);
  const auto* bytes = static_cast<const uint8_t*>(shell::GlobalLock(medium.hGlobal));
  ASSERT_EQ(shell::GlobalSize(medium.hGlobal), 4 + 2 * sizeof(FILEDESCRIPTORA));
  uint32_t count = 0;
  std::memcpy(&count, bytes, 4);
  EXPECT_EQ(count, 2u);
  FILEDESCRIPTORA first{}, second{};
  std::memcpy(&first, bytes + 4, sizeof first);
  std::memcpy(&second, bytes + 4 + sizeof first, sizeof second);
  EXPECT_STREQ(first.cFileName, "x.qyb");
  EXPECT_STREQ(second.cFileName, "a_b.qyb");
  FILETIME made{};
  FrvTimetToFileTime(1700000000, &made);
  EXPECT_EQ(std::memcmp(&first.ftCreationTime, &made, sizeof made), 0);
  shell::GlobalUnlock(medium.hGlobal);
  shell::ReleaseStgMedium(&medium);
  shell::FORMATETC other;
  other.cfFormat = shell::CF_HDROP;
  EXPECT_EQ(data->GetData(&other, &medium), com::E_INVALIDARG);
  EXPECT_EQ(data->GetCanonicalFormatEtc(&format, nullptr), com::E_INVALIDARG);
}

// Dropped backup files: the effect follows the keys, each file becomes a data version in the
// order dropped, and too little room on the data disk is said and uploads nothing.
TEST_F(FolderTest, DroppedBackupFilesBecomeDataVersions) {
  open();
  com::ComPtr<shell::IDropTarget> target;
  ASSERT_EQ(folder_->CreateViewObject(0, shell::IDropTarget::iid, target.put_void()), S_OK);
  auto data_of = [](std::vector<std::string> files) {
    com::ComPtr<shell::IDataObject> d;
    FileListData::create_instance(nullptr, shell::IDataObject::iid, d.put_void(), std::move(files));
    return d;
  };
  const std::string text = dir_ + "/notes.txt";
  std::ofstream(text) << "no backup";
  const std::string one = archive("one.qyb", {{"backup.ini", backup_ini("Dropped 1")}, {"db.d01", "11"}});
  const std::string two = archive("two.qyb", {{"backup.ini", backup_ini("Dropped 2")}, {"db.d01", "22"}});
  const shell::POINTL at{};
  const struct {
    std::vector<std::string> files;
    com::DWORD keys, effect;
  } drags[] = {{{text}, 0, shell::DROPEFFECT_NONE},
               {{one, two}, 0, shell::DROPEFFECT_COPY},
               {{one, two}, shell::MK_SHIFT, shell::DROPEFFECT_MOVE},
               {{one, two}, shell::MK_SHIFT | shell::MK_CONTROL, shell::DROPEFFECT_NONE}};
  for (const auto& d : drags) {
    SCOPED_TRACE(d.files.size() * 10 + d.keys);
    com::DWORD effect = shell::DROPEFFECT_COPY | shell::DROPEFFECT_MOVE;
    ASSERT_EQ(target->DragEnter(data_of(d.files).get(), d.keys, at, &effect), S_OK);
    EXPECT_EQ(effect, d.effect);
    ASSERT_EQ(target->DragLeave(), S_OK);
  }
  com::DWORD effect = shell::DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(data_of({text}).get(), 0, at, &effect), S_OK);
  EXPECT_EQ(target->Drop(data_of({text}).get(), 0, at, &effect), com::E_FAIL);

  effect = shell::DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(data_of({one, two}).get(), 0, at, &effect), S_OK);
  host.expect_progress("Copying to folder");
  EXPECT_EQ(target->Drop(data_of({one, two}).get(), 0, at, &effect), S_OK);
  EXPECT_EQ(effect, shell::DROPEFFECT_COPY);
  open();
  EXPECT_EQ(cell(0, 0), "Dropped 1");
  EXPECT_EQ(cell(1, 0), "Dropped 2");

  // A label already on the system is said and sent again nowhere: the stored version keeps its
  // files, also when a later transfer of the same label would have failed and been removed.
  const std::string again = archive("again.qyb", {{"backup.ini", backup_ini("Dropped 1")}, {"db.d01", "99"}});
  effect = shell::DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(data_of({again}).get(), 0, at, &effect), S_OK);
  host.expect_progress("Copying to folder");
  host.expect_message("already exists", ui::IDOK);
  EXPECT_EQ(target->Drop(data_of({again}).get(), 0, at, &effect), com::E_FAIL);
  EXPECT_TRUE(efs().has_file(versions().folder("Dropped 1") + "/backup.ini"));
  EXPECT_EQ(efs().file(versions().folder("Dropped 1") + "/db.d01"), "11");

  efs().add_volume("/hd", 1, 400000000, 10);
  const std::string three = archive("three.qyb", {{"backup.ini", backup_ini("Dropped 3")}});
  effect = shell::DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(data_of({three}).get(), 0, at, &effect), S_OK);
  host.expect_progress("Copying to folder");
  host.expect_message("not enough free memory", ui::IDOK);
  EXPECT_EQ(target->Drop(data_of({three}).get(), 0, at, &effect), com::E_FAIL);
  EXPECT_FALSE(efs().has_folder(versions().folder("Dropped 3"))) << "the prepared folder stays";

  // A label that cannot name a folder on the system is said in words; nothing is sent.
  const std::string slash = archive("slash.qyb", {{"backup.ini", backup_ini("a/b")}});
  effect = shell::DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(data_of({slash}).get(), 0, at, &effect), S_OK);
  host.expect_progress("Copying to folder");
  host.expect_message("The label \"a/b\" cannot name a data version", ui::IDOK);
  const size_t made = efs().created_.size();
  EXPECT_EQ(target->Drop(data_of({slash}).get(), 0, at, &effect), com::E_FAIL);
  EXPECT_EQ(efs().created_.size(), made);
}

// The scripted host whose progress windows keep each bar they are given, as "done/total".
class BarHost : public ui::ScriptedHost {
 public:
  std::vector<std::string> bars;
  std::unique_ptr<ui::Progress> progress(std::string_view title, unsigned flags) override {
    struct Kept : ui::Progress {
      std::unique_ptr<ui::Progress> shown;
      std::vector<std::string>* bars;
      void set_line(int line, std::string_view text) override { shown->set_line(line, text); }
      void set_progress(uint64_t done, uint64_t total) override {
        bars->push_back(std::to_string(done) + "/" + std::to_string(total));
        shown->set_progress(done, total);
      }
      bool cancelled() override { return shown->cancelled(); }
    };
    auto kept = std::make_unique<Kept>();
    kept->shown = ui::ScriptedHost::progress(title, flags);
    kept->bars = &bars;
    return kept;
  }
};

// Several dropped files share one bar: it goes on from where the file before ended and reaches
// the whole at the last.
TEST_F(FolderTest, SeveralDroppedFilesShareOneBarThatOnlyGoesOn) {
  open();
  com::ComPtr<shell::IDropTarget> target;
  ASSERT_EQ(folder_->CreateViewObject(0, shell::IDropTarget::iid, target.put_void()), S_OK);
  const std::string one = archive("one.qyb", {{"backup.ini", backup_ini("Bar 1")}, {"db.d01", std::string(3000, '1')}});
  const std::string two = archive("two.qyb", {{"backup.ini", backup_ini("Bar 2")}, {"db.d01", std::string(3000, '2')}});
  com::ComPtr<shell::IDataObject> data;
  FileListData::create_instance(nullptr, shell::IDataObject::iid, data.put_void(), std::vector<std::string>{one, two});
  BarHost bars;
  ui::HostScope scope(bars);
  bars.expect_progress("Copying to folder");
  const shell::POINTL at{};
  com::DWORD effect = shell::DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(data.get(), 0, at, &effect), S_OK);
  EXPECT_EQ(target->Drop(data.get(), 0, at, &effect), S_OK);
  ASSERT_GE(bars.bars.size(), 2u);
  uint64_t before = 0, total = 0;
  for (const std::string& bar : bars.bars) {
    const uint64_t done = std::stoull(bar), whole = std::stoull(bar.substr(bar.find('/') + 1));
    EXPECT_GE(done, before) << ::testing::PrintToString(bars.bars);
    before = done;
    total = whole;
  }
  EXPECT_EQ(before, total) << ::testing::PrintToString(bars.bars);
  EXPECT_TRUE(efs().has_file(versions().folder("Bar 2") + "/db.d01"));
}

// A dropped file whose transfer fails (Cancel in its Retry/Cancel box) leaves no part of its data
// version, and the files dropped after it are not sent.
TEST_F(FolderTest, ADropWhoseTransferFailsLeavesNothingAndSendsNoMore) {
  open();
  com::ComPtr<shell::IDropTarget> target;
  ASSERT_EQ(folder_->CreateViewObject(0, shell::IDropTarget::iid, target.put_void()), S_OK);
  const std::string lost = archive("lost.qyb", {{"backup.ini", backup_ini("Lost")}, {"db.d01", "11"}});
  const std::string next = archive("next.qyb", {{"backup.ini", backup_ini("Next")}, {"db.d01", "22"}});
  com::ComPtr<shell::IDataObject> data;
  FileListData::create_instance(nullptr, shell::IDataObject::iid, data.put_void(), std::vector<std::string>{lost, next});
  server().on<&ITelvo::file_write>([](vs_cookie_t*, vs_bytelist_t*, vs_cookie_t**) { return com::E_FAIL; });
  const size_t made = efs().created_.size();
  const shell::POINTL at{};
  com::DWORD effect = shell::DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(data.get(), 0, at, &effect), S_OK);
  host.expect_progress("Copying to folder");
  host.expect_message("A problem was encountered", ui::IDCANCEL);
  EXPECT_NE(target->Drop(data.get(), 0, at, &effect), S_OK);
  EXPECT_FALSE(efs().has_folder(versions().folder("Lost")));
  const std::vector<std::string> made_now(efs().created_.begin() + made, efs().created_.end());
  EXPECT_TRUE(std::none_of(made_now.begin(), made_now.end(),
                           [&](const std::string& p) { return p.starts_with(versions().folder("Next")); }))
      << ::testing::PrintToString(made_now);
  EXPECT_TRUE(versions().labels().empty()) << ::testing::PrintToString(versions().labels());
}

// A drop whose transfer did not arrive whole, where the system then fails the look-up of the
// half data version, says that failure in its box instead of passing over it; nothing is taken.
TEST_F(FolderTest, AFailedLookUpAfterAFailedDropIsSaid) {
  open();
  com::ComPtr<shell::IDropTarget> target;
  ASSERT_EQ(folder_->CreateViewObject(0, shell::IDropTarget::iid, target.put_void()), S_OK);
  const std::string file = archive("lost.qyb", {{"backup.ini", backup_ini("Lost")}, {"db.d01", "11"}});
  com::ComPtr<shell::IDataObject> data;
  FileListData::create_instance(nullptr, shell::IDataObject::iid, data.put_void(), std::vector<std::string>{file});
  server().on<&ITelvo::file_write>([this](vs_cookie_t*, vs_bytelist_t*, vs_cookie_t**) {
    efs().fail_on(versions().folder("Lost"));  // from now on the system answers nothing on it
    return com::E_FAIL;
  });
  const shell::POINTL at{};
  com::DWORD effect = shell::DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(data.get(), 0, at, &effect), S_OK);
  host.expect_progress("Copying to folder");
  host.expect_message("A problem was encountered", ui::IDCANCEL);
  host.expect_message("The telephone system refused the file operation.", ui::IDOK);
  EXPECT_TRUE(com::FAILED(target->Drop(data.get(), 0, at, &effect)));
}

// The properties of several data versions show what they have in common.
TEST_F(FolderTest, PropertiesOfSeveralVersions) {
  versions().add("Monday", 1, "same");
  versions().add("Tuesday", 1, "same");
  open();
  host.expect_sheet("Properties of Monday, ...", [](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).text(208), "");
    EXPECT_EQ(sheet.page(0).text(210), "same");
    EXPECT_EQ(sheet.page(0).text(214), "1");
    EXPECT_EQ(sheet.page(0).text(215), "");
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(invoke({0, 1}, frvbackup::ID_PROPERTIES), S_OK);
}

// A backup file's own page names its release as this system names it: a file of an earlier
// build's export that named release 1.0 "1.1" shows 1.0.
TEST_F(FolderTest, ABackupFilesPageNamesItsRelease) {
  const std::pair<const char*, const char*> releases[] = {{"1.1", "1.0"}, {"4.0", "4.0"}};
  int n = 0;
  for (const auto& [named, shown] : releases) {
    SCOPED_TRACE(named);
    const std::string file = archive("page" + std::to_string(++n) + ".qyb",
                                     {{"backup.ini", backup_ini("Branch") + "releaselabel=" + named + "\n"}});
    com::ComPtr<shell::IShellExtInit> init;
    ASSERT_EQ(frvbackup::CreateBackupFolder(nullptr, shell::IShellExtInit::iid, init.put_void()), S_OK);
    com::ComPtr<shell::IDataObject> data;
    FileListData::create_instance(nullptr, shell::IDataObject::iid, data.put_void(), std::vector<std::string>{file});
    ASSERT_EQ(init->Initialize(nullptr, data.get(), nullptr), S_OK);
    com::ComPtr<shell::IShellPropSheetExt> pages;
    ASSERT_EQ(init->QueryInterface(shell::IShellPropSheetExt::iid, pages.put_void()), S_OK);
    ui::PropertySheet sheet("page.qyb");
    auto add = [&](ui::PageHandle p) {
      sheet.add_page(std::move(p));
      return true;
    };
    ASSERT_EQ(pages->AddPages(add, 0), S_OK);
    std::string label, release;
    host.expect_sheet("page.qyb", [&](ui::PropertySheet& shown_sheet) {
      label = shown_sheet.page(0).text(208);
      release = shown_sheet.page(0).text(213);
      shown_sheet.press(ui::SheetButton::Ok);
    });
    sheet.do_modal(0);
    EXPECT_EQ(label, "Branch");
    EXPECT_EQ(release, shown) << "the release on the file's page";
  }
}

// ---- the backup wizard

// The system data version "v1", saved on release `named`.
vs_backupinfo_t system_data_of_release(const char* named) {
  vs_backupinfo_t version{};
  std::memcpy(version.backuplabel.backuplabel, "v1", 2);
  std::memcpy(version.releaselabel.releaselabel, named, std::strlen(named));
  version.backuptype = frvbackup::kSystemData;
  return version;
}

class WizardTest : public BackupTest {
 protected:
  // Next on the upload's file page shows `said` and the wizard stays on that page; it is then
  // cancelled.
  void refused_on_file_page(ui::PropertySheet& w, const std::string& said) {
    host.expect_message(said, ui::IDOK);
    w.press(ui::SheetButton::Next);
    EXPECT_EQ(host.pending(), 0u) << "refused without a word";
    EXPECT_EQ(w.active_index(), 1);
    EXPECT_TRUE(w.press(ui::SheetButton::Cancel));
  }
  // A backup whose first poll answers `progress` while the user presses Cancel: the running
  // page's words once the job has ended, then the last page, the class's answer and the
  // system's cancels.
  struct CancelCase {
    vs_progressinfo_t progress;
    const char* after;
    bool backed_up;
    HRESULT answer;
    unsigned cancels;
  };
  void run_cancelled_backup(const CancelCase& c) {
    online(10);
    ui::PropertySheet* sheet = nullptr;
    int polls = 0;
    server().on<&ITelvo::backup_get_progressinfo>([&](vs_progressinfo_t** out) {
      ++polls;
      EXPECT_EQ(versions().cancels(), 0u);
      if (polls == 1) sheet->press(ui::SheetButton::Cancel);  // the user, as the first poll answers
      *out = EfsFake::task_copy(c.progress);
      return S_OK;
    });
    host.expect_sheet("Backup Wizard", [&](ui::PropertySheet& w) {
      sheet = &w;
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      ASSERT_TRUE(w.press(ui::SheetButton::Next));  // system data
      w.page(2).type(212, "Friday");
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      host.advance(100);
      host.advance(100);
      EXPECT_EQ(w.page(3).text(214), c.after);
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      EXPECT_EQ(w.page(4).text(204) == "The data version was not backed up successfully.", !c.backed_up);
      EXPECT_TRUE(w.press(ui::SheetButton::Finish));
    });
    com::ComPtr<Ferovan::IFrvBackupWizard> wizard;
    ASSERT_EQ(frvbackup::CBackupWizard::create(nullptr, Ferovan::IFrvBackupWizard::iid, wizard.put_void()), S_OK);
    EXPECT_EQ(wizard->DoModal(0), c.answer);
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(versions().cancels(), c.cancels);
  }
};

// Cancel while the system backs up: the wizard waits for the next poll, then asks the system to
// stop; the class answers S_FALSE.
TEST_F(WizardTest, CancelDuringTheBackupStopsAfterTheNextPoll) {
  run_cancelled_backup({{10, 100, 50}, "The operation was interrupted. Click on \"Continue\" to proceed.", false, S_FALSE, 1});
  EXPECT_EQ(waited_ms, 2000);
}

// A Cancel that comes as the system reports the backup complete is too late: the page says the
// backup is complete and the system is asked to cancel nothing.
TEST_F(WizardTest, CancelAsTheBackupEndsComesTooLate) {
  run_cancelled_backup({{100, 100, 0}, "The data backup is completed. To proceed, press Next.", true, S_OK, 0});
}

// The bar of a running backup or activation is busy until the system names a total, then shows
// the share done. The job runs on its own thread and is held before each poll while the page is
// looked at.
TEST_F(WizardTest, TheBarIsBusyUntilTheSystemNamesATotalThenShowsTheShareDone) {
  struct Case {
    const char* wizard;
    int progress_page;
    std::function<void(ui::PropertySheet&)> to_progress;
    std::function<void()> run;
  };
  vs_backupinfo_t version{};
  std::memcpy(version.backuplabel.backuplabel, "v1", 2);
  version.backuptype = frvbackup::kChargeData;
  const Case cases[] = {
      {"Backup Wizard", 3,
       [](ui::PropertySheet& w) {
         ASSERT_TRUE(w.press(ui::SheetButton::Next));
         ASSERT_TRUE(w.press(ui::SheetButton::Next));  // system data
         w.page(2).type(212, "Friday");
         ASSERT_TRUE(w.press(ui::SheetButton::Next));
       },
       [] {
         com::ComPtr<Ferovan::IFrvBackupWizard> wizard;
         ASSERT_EQ(frvbackup::CBackupWizard::create(nullptr, Ferovan::IFrvBackupWizard::iid, wizard.put_void()), S_OK);
         EXPECT_EQ(wizard->DoModal(0), S_OK);
       }},
      {"Activation Wizard", 2,
       [](ui::PropertySheet& w) {
         ASSERT_TRUE(w.press(ui::SheetButton::Next));
         w.page(1).click(202);
         ASSERT_TRUE(w.press(ui::SheetButton::Next));
       },
       [&] {
         const frvbackup::WizardOutcome out = frvbackup::RunRestoreWizard(0, version);
         EXPECT_TRUE(out.finished && !out.failed && !out.cancelled);
       }},
  };
  online(10);
  versions().add("v1", frvbackup::kSystemData | frvbackup::kChargeData);
  host.workers_inline = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wizard);
    std::mutex lock;
    std::condition_variable changed;
    int held_at = -1, released = -1, polls = 0;
    frvbackup::SetPollWaitForTests([&](int) {  // the job's thread, before each poll
      std::unique_lock hold(lock);
      const int at = polls;
      held_at = at;
      changed.notify_all();
      changed.wait(hold, [&] { return released >= at; });
    });
    server().on<&ITelvo::backup_get_progressinfo>([&](vs_progressinfo_t** out) {
      std::lock_guard hold(lock);
      *out = EfsFake::task_copy(++polls == 1 ? vs_progressinfo_t{10, 100, 50} : vs_progressinfo_t{100, 100, 0});
      return S_OK;
    });
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto advance_until = [&](const std::function<bool()>& ready) {
      while (!ready() && std::chrono::steady_clock::now() < bound) {
        host.advance(10);
        std::this_thread::yield();
      }
      return ready();
    };
    auto held_before = [&](int poll) {
      return [&, poll] {
        std::lock_guard hold(lock);
        return held_at == poll;
      };
    };
    auto release = [&](int poll) {
      std::lock_guard hold(lock);
      released = poll;
      changed.notify_all();
    };
    host.expect_sheet(c.wizard, [&](ui::PropertySheet& w) {
      c.to_progress(w);
      const ui::Control& bar = w.page(c.progress_page).ctl(205);
      EXPECT_EQ(std::pair(bar.range_lo, bar.range_hi), std::pair(0, 0)) << "busy as the page opens";
      EXPECT_TRUE(advance_until(held_before(0)));
      host.advance(100);
      EXPECT_EQ(std::pair(bar.range_lo, bar.range_hi), std::pair(0, 0)) << "busy while the job waits for its first answer";
      release(0);
      EXPECT_TRUE(advance_until(held_before(1)));
      host.advance(100);
      EXPECT_EQ(std::pair(bar.range_lo, bar.range_hi), std::pair(0, 100)) << "10 of 100 done";
      EXPECT_EQ(bar.pos, 10);
      release(1);
      EXPECT_TRUE(advance_until([&] { return (w.wizard_buttons() & ui::PSWIZB_NEXT) != 0; }));
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      EXPECT_TRUE(w.press(ui::SheetButton::Finish));
    });
    c.run();
    frvbackup::SetPollWaitForTests({});
    EXPECT_EQ(polls, 2);
  }
}

// A backup whose progress the system stops answering (its connection cut) ends as failed, told
// as what it means to the technician with the connection's own words after it.
TEST_F(WizardTest, ABackupWhosePollFailsTellsTheTechnicianWhatToLookFor) {
  online(10);
  server().on<&ITelvo::backup_get_progressinfo>([](vs_progressinfo_t**) {
    frvtools::testing::set_thread_error(u"vs_backup_get_progressinfo_10: RPC: Unable to receive", u"Telvo");
    return com::E_FAIL;
  });
  host.expect_sheet("Backup Wizard", [&](ui::PropertySheet& w) {
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));  // system data
    w.page(2).type(212, "Friday");
    host.expect_message("Log on to the system again and look in the folder Data backup", ui::IDOK);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.advance(100);
    host.advance(100);
    EXPECT_EQ(w.page(3).text(214), "The operation was interrupted due to an error. Click on \"Continue\" to proceed.");
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(4).text(204), "The data version was not backed up successfully.");
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  com::ComPtr<Ferovan::IFrvBackupWizard> wizard;
  ASSERT_EQ(frvbackup::CBackupWizard::create(nullptr, Ferovan::IFrvBackupWizard::iid, wizard.put_void()), S_OK);
  EXPECT_EQ(wizard->DoModal(0), com::E_FAIL);
  std::string box;
  for (const auto& shown : host.transcript())
    if (shown.kind == "message") box = shown.text;
  EXPECT_NE(box.find("RPC: Unable to receive"), std::string::npos) << box;
}

// At the most data versions the tidy-up page comes first; Next waits for a choice and removes it.
// The labels are the system's Windows-1252 text: shown decoded, removed by the system's bytes,
// and a new one written in the system's text.
TEST_F(WizardTest, TidyUpAtTheMaximum) {
  online(10);
  for (const char* label : {"a", "b\xE9", "c"}) versions().add(label);
  host.expect_sheet("Backup Wizard", [&](ui::PropertySheet& w) {
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_EQ(w.page(1).template_id(), 217);
    EXPECT_EQ(w.wizard_buttons(), ui::PSWIZB_BACK);
    EXPECT_EQ(w.page(1).ctl(209).list->item_text(1, 0), "bé");
    w.page(1).ctl(209).list->user_select(1);
    EXPECT_EQ(w.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(versions().labels(), (std::vector<std::string>{"a", "c"}));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    w.page(3).type(212, "new€");
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.advance(100);
    host.advance(100);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  const frvbackup::WizardOutcome out = frvbackup::RunBackupWizard(0, "", nullptr);
  EXPECT_TRUE(out.finished && !out.failed && !out.cancelled);
  EXPECT_EQ(versions().labels(), (std::vector<std::string>{"a", "c", "new\x80"}));
}

// A label names the data version's folder on the system: one that cannot (a separator, "." or
// "..", a control character) is refused on the label page in words and nothing is saved; the
// label typed then is.
TEST_F(WizardTest, ALabelThatCannotNameAFolderIsRefusedOnItsPage) {
  online(10);
  host.expect_sheet("Backup Wizard", [&](ui::PropertySheet& w) {
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));  // system data
    const int label_page = w.active_index();
    for (const char* bad : {"a/b", "a\\b", "..", ".", "\x01", "tab\there", "\x1F", "del\x7F"}) {
      SCOPED_TRACE(bad);
      w.page(label_page).type(212, bad);
      host.expect_message(std::string("The label \"") + bad + "\" cannot name a data version", ui::IDOK);
      EXPECT_FALSE(w.press(ui::SheetButton::Next));
      EXPECT_EQ(w.active_index(), label_page);
    }
    EXPECT_TRUE(versions().labels().empty());
    w.page(label_page).type(212, "a b.c");  // a blank is no control character
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.advance(100);
    host.advance(100);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  const frvbackup::WizardOutcome out = frvbackup::RunBackupWizard(0, "", nullptr);
  EXPECT_TRUE(out.finished && !out.failed && !out.cancelled);
  EXPECT_EQ(versions().labels(), (std::vector<std::string>{"a b.c"}));
}

// The offline export: with a file name given there is no path page and the archive holds what
// the database object wrote; a cancel during the export leaves an existing file as it was and no
// file of the export behind.
TEST_F(WizardTest, OfflineExportWritesOrLeavesTheFile) {
  offline();
  std::string written_to;
  bool cancel = false;
  ui::PropertySheet* sheet = nullptr;
  database().on<&ITelvoDatabase::CreateBackup>(
      [&](const char16_t* path, unsigned type, vs_backuplabel_t* label, vs_backupcomment_t*, vs_userinfo_t*) {
        written_to = com::utf16_to_utf8(path);
        EXPECT_EQ(type, 1u);
        std::ofstream(written_to + "/backup.ini") << backup_ini(frvbackup::FieldText(label->backuplabel));
        std::ofstream(written_to + "/db.d01") << (cancel ? "rows of the cancelled run" : "rows");
        if (cancel) sheet->press(ui::SheetButton::Cancel);
        return S_OK;
      });
  auto run = [&](const std::string& file, const char* end_text, const char* message = nullptr) {
    host.expect_sheet("Export Wizard", [&](ui::PropertySheet& w) {
      sheet = &w;
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      EXPECT_FALSE(w.page(1).is_enabled(202));  // offline: system data only
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      w.page(2).type(212, "Export");
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      if (message) host.expect_message(message, ui::IDOK);
      host.advance(100);
      host.advance(100);
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      EXPECT_EQ(w.page(4).text(204), end_text);
      EXPECT_TRUE(w.press(ui::SheetButton::Finish));
    });
    com::ComPtr<Ferovan::IFrvBackupWizard> wizard;
    EXPECT_EQ(frvbackup::CBackupWizard::create(nullptr, Ferovan::IFrvBackupWizard::iid, wizard.put_void()), S_OK);
    EXPECT_EQ(wizard->SetFileName(file.c_str()), S_OK);
    return wizard->DoModal(0);
  };
  const std::string target = dir_ + "/out";
  ::mkdir(target.c_str(), 0700);
  const std::string file = target + "/x.qyb";
  EXPECT_EQ(run(file, "The data version has been exported successfully."), S_OK);
  vs_backupinfo_t info{};
  ASSERT_EQ(FrvParseBackupIni(file.c_str(), &info), S_OK);
  EXPECT_EQ(frvbackup::LabelOf(info), "Export");
  // The offline system's country, language and whole starting number ("100", its zeros kept).
  FrvBackupSystem named;
  ASSERT_EQ(FrvParseBackupSystem(file.c_str(), &named), S_OK);
  EXPECT_EQ(named.country, 49u);
  EXPECT_EQ(named.language, 1u);
  EXPECT_EQ(named.base_number, "100");
  EXPECT_FALSE(written_to.empty());
  EXPECT_TRUE(entries_of(written_to).empty());  // the work folder went

  const std::string before = read(file);
  cancel = true;
  EXPECT_EQ(run(file, "The export was not completed successfully."), S_FALSE);
  EXPECT_EQ(read(file), before);
  EXPECT_EQ(entries_of(target), (std::set<std::string>{"x.qyb"}));

  // A file that cannot be written is said, and the run has failed.
  cancel = false;
  EXPECT_EQ(run(dir_ + "/missing/x.qyb", "The export was not completed successfully.",
                "cannot be created: its folder does not exist."),
            com::E_FAIL);

  // A description the system's country, language and number cannot be added to (a folder in
  // its place) fails the run too, and the file stays as it was.
  database().on<&ITelvoDatabase::CreateBackup>(
      [&](const char16_t* path, unsigned, vs_backuplabel_t*, vs_backupcomment_t*, vs_userinfo_t*) {
        ::mkdir((com::utf16_to_utf8(path) + "/backup.ini").c_str(), 0700);
        return S_OK;
      });
  EXPECT_EQ(run(file, "The export was not completed successfully.", "The data-backup file cannot be created."),
            com::E_FAIL);
  EXPECT_EQ(read(file), before);
}

// The export's file page, with no file name given, asks for the file in the window's language,
// its sentence whole.
TEST_F(WizardTest, TheExportsFilePageAsksForTheFileInTheWindowsLanguage) {
  struct Restore {
    ~Restore() { ui::set_language(std::nullopt); }
  } restore;
  const struct {
    ui::Lang lang;
    const char* words;
  } cases[] = {
      {ui::Lang::En, "Choose the file to be created: click on \"Browse\" to open a data selection field."},
      {ui::Lang::De, "Wählen Sie die zu erstellende Datei: Mit „Durchsuchen“ öffnen Sie eine Dateiauswahl."},
      {ui::Lang::Fr, "Choisissez le fichier à créer : cliquez sur « Parcourir » pour choisir un fichier."},
  };
  offline();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    ui::set_language(c.lang);
    std::string words;
    host.expect_sheet("", [&](ui::PropertySheet& w) {
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      ASSERT_EQ(w.active_page()->template_id(), 215) << "the file page";
      words = w.active_page()->text(1803);
      EXPECT_TRUE(w.press(ui::SheetButton::Cancel));
    });
    frvbackup::RunBackupWizard(0, "", nullptr);
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_EQ(words, c.words);
  }
}

// ---- the activation wizard

TEST_F(WizardTest, ActivationCancelOffersNoRestart) {
  online(10);
  versions().add("v1", frvbackup::kSystemData | frvbackup::kChargeData);
  vs_backupinfo_t version{};
  std::memcpy(version.backuplabel.backuplabel, "v1", 2);
  version.backuptype = frvbackup::kChargeData;  // no system data in this version
  ui::PropertySheet* sheet = nullptr;
  server().on<&ITelvo::backup_get_progressinfo>([&](vs_progressinfo_t** out) {
    sheet->press(ui::SheetButton::Cancel);
    *out = EfsFake::task_copy(vs_progressinfo_t{1, 100, 50});
    return S_OK;
  });
  host.expect_sheet("Activation Wizard", [&](ui::PropertySheet& w) {
    sheet = &w;
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_FALSE(w.page(1).is_enabled(201));
    host.expect_message("You must select the data", ui::IDOK);
    EXPECT_FALSE(w.press(ui::SheetButton::Next));
    w.page(1).click(202);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.advance(100);
    host.advance(100);
    EXPECT_NE(w.page(2).text(214).find("will be continued in the system"), std::string::npos);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_NE(w.page(3).text(204).find("will take again some minutes"), std::string::npos);
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  const frvbackup::WizardOutcome out = frvbackup::RunRestoreWizard(0, version);
  EXPECT_TRUE(out.cancelled);
  EXPECT_FALSE(out.restart);
  EXPECT_EQ(versions().restored(), (std::vector<std::pair<std::string, unsigned>>{{"v1", frvbackup::kChargeData}}));
  EXPECT_EQ(versions().cancels(), 0u);  // the system goes on with the activation
}

// An activation the system refuses (the simulator refuses a data version whose records it cannot
// load): its words are shown, the progress and last pages say it failed, and no restart follows.
TEST_F(WizardTest, ActivationRefusedShowsTheSystemsWordsAndOffersNoRestart) {
  online(10);
  vs_backupinfo_t version{};
  std::memcpy(version.backuplabel.backuplabel, "Gone", 4);  // a version the system does not hold
  version.backuptype = frvbackup::kSystemData;
  host.expect_sheet("Activation Wizard", [&](ui::PropertySheet& w) {
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.expect_message("No such data version.", ui::IDOK);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.advance(100);
    host.advance(100);
    EXPECT_NE(w.page(2).text(214).find("interrupted due to an error"), std::string::npos) << w.page(2).text(214);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(3).text(204), "Activation was not completed successfully.");
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  const frvbackup::WizardOutcome out = frvbackup::RunRestoreWizard(0, version);
  EXPECT_TRUE(out.failed);
  EXPECT_FALSE(out.restart);
  EXPECT_TRUE(versions().restored().empty());
}

// A stored data version of another release is refused before the wizard opens, in words naming
// both releases; one of the system's release (1.0 and 1.1 being one database version) and one
// of an earlier build, which names none, open the wizard.
TEST_F(WizardTest, ActivationOfAnotherReleasesVersionIsRefusedBeforeTheWizard) {
  const struct {
    int version;  // the system's interface version
    const char* named;
    bool refused;
  } cases[] = {
      {10, "6.2", true},
      {10, "4.0", false},
      {10, "", false},
      {1, "1.1", false},
      {1, "1.0", false},
      {1, "1.2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + c.named);
    online(c.version);
    const vs_backupinfo_t version = system_data_of_release(c.named);
    bool opened = false;
    if (c.refused)
      host.expect_message(std::string("release ") + c.named, ui::IDOK);
    else
      host.expect_sheet("Activation Wizard", [&](ui::PropertySheet& w) {
        opened = true;
        EXPECT_TRUE(w.press(ui::SheetButton::Cancel));
      });
    frvbackup::RunRestoreWizard(0, version);
    EXPECT_EQ(opened, !c.refused);
    EXPECT_EQ(host.pending(), 0u);
    if (c.refused) {
      const std::string said = host.transcript().back().text;
      EXPECT_NE(said.find(c.version == 10 ? "release 4.0" : "release 1.0"), std::string::npos) << said;
    }
    EXPECT_TRUE(versions().restored().empty());
  }
}

// The box refusing another release's data version names the system's release as it runs: a
// 1.2 system is 1.2 (and takes 1.2 data), a 2.1 system 2.1; data named 1.1 is told as 1.0, and
// so is a 1.0 system that says it runs 1.1.
TEST_F(WizardTest, TheOtherReleaseBoxNamesTheSystemsRunningRelease) {
  const struct {
    int version;  // the system's interface version
    const char* named;
    const char* said;     // the box's words; null: the wizard opens
    int says_minor = -1;  // the minor release the system says it runs; -1: its own
  } cases[] = {
      {2, "1.2", nullptr},
      {2, "1.1", "saved on release 1.0; this telephone system runs release 1.2,"},
      {4, "1.1", "saved on release 1.0; this telephone system runs release 2.1,"},
      {4, "2.1", nullptr},
      {1, "1.0", nullptr, 1},
      {1, "1.2", "saved on release 1.2; this telephone system runs release 1.0,", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + c.named);
    online(c.version);
    if (c.says_minor >= 0) system().connection->details.dwReleaseMinor = static_cast<uint32_t>(c.says_minor);
    const vs_backupinfo_t version = system_data_of_release(c.named);
    bool opened = false;
    if (c.said)
      host.expect_message(c.said, ui::IDOK);
    else
      host.expect_sheet("Activation Wizard", [&](ui::PropertySheet& w) {
        opened = true;
        EXPECT_TRUE(w.press(ui::SheetButton::Cancel));
      });
    frvbackup::RunRestoreWizard(0, version);
    EXPECT_EQ(host.pending(), 0u) << (c.said ? "the box did not say: " + std::string(c.said) : "no wizard opened");
    EXPECT_EQ(opened, !c.said);
    EXPECT_TRUE(versions().restored().empty());
  }
}

// ---- the upload wizard

// Too little room on the data disk: message 185, and the prepared folder goes again.
TEST_F(WizardTest, UploadWithoutRoomLeavesNothing) {
  online(10, 10000);
  const std::string file = archive("big.qyb", {{"backup.ini", backup_ini("Big")}, {"db.d01", std::string(5000, 'x')}});
  host.expect_sheet("Upload Wizard", [&](ui::PropertySheet& w) {
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.wizard_buttons(), ui::PSWIZB_BACK);
    EXPECT_EQ(w.page(1).header_subtitle(), "Choose the file that contains the data version.");
    EXPECT_EQ(w.page(1).text(1826),
              "Choose the file that contains the data version to be uploaded: click on \"Browse\" to open a data "
              "selection field.");
    host.expect_file_dialog(file);
    w.page(1).click(207);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(2).text(212), "Big");
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.expect_message("not enough free memory", ui::IDOK);
    host.advance(100);
    host.advance(100);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(4).text(204), "The upload was not completed successfully.");
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  const frvbackup::WizardOutcome out = frvbackup::RunUploadWizard(0, "", nullptr);
  EXPECT_TRUE(out.failed);
  EXPECT_FALSE(efs().has_folder(versions().folder("Big")));
  EXPECT_TRUE(versions().labels().empty());
}

// An upload with activation: the data version is stored, then activated without its call
// charges; the transfer page ends with its bar shown full again (the activation hid it), and the
// completion page offers the restart.
TEST_F(WizardTest, UploadAndActivate) {
  online(10);
  const std::string file =
      archive("ok.qyb", {{"backup.ini", backup_ini("Ok", frvbackup::kSystemData | frvbackup::kChargeData)}});
  host.expect_sheet("Upload Wizard", [&](ui::PropertySheet& w) {
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(1).text(212), file);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    const ui::Control& busy = w.active_page()->ctl(205);
    EXPECT_EQ(std::pair(busy.range_lo, busy.range_hi), std::pair(0, 0)) << "busy over the page";
    EXPECT_TRUE(busy.visible);
    EXPECT_EQ(w.active_page()->text(1833), "Uploading the data version.");
    host.advance(100);
    host.advance(100);
    const ui::Control& bar = w.active_page()->ctl(208);
    EXPECT_TRUE(bar.visible) << "the bar after the activation";
    EXPECT_EQ(bar.pos, 100);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    w.page(4).click(211);
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  const frvbackup::WizardOutcome out = frvbackup::RunUploadWizard(0, file, nullptr);
  EXPECT_TRUE(out.finished && !out.failed && !out.cancelled && out.restart);
  EXPECT_EQ(versions().labels(), (std::vector<std::string>{"Ok"}));
  EXPECT_EQ(versions().restored(), (std::vector<std::pair<std::string, unsigned>>{{"Ok", frvbackup::kSystemData}}));
}

// The upload's information page names the file's release as this system names it: a file of an
// earlier build's export that named release 1.0 "1.1" shows 1.0 (and is taken by a 1.0 system).
TEST_F(WizardTest, TheUploadsInformationPageNamesTheFilesRelease) {
  const struct {
    int version;  // the system's interface version
    const char* named;
    const char* shown;
  } cases[] = {{1, "1.1", "1.0"}, {1, "1.0", "1.0"}, {10, "4.0", "4.0"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    online(c.version);
    const std::string file = archive("r" + std::to_string(++n) + ".qyb",
                                     {{"backup.ini", backup_ini("R", frvbackup::kSystemData) + "releaselabel=" + c.named + "\n"}});
    std::string shown;
    int page = -1;
    host.expect_sheet("Upload Wizard", [&](ui::PropertySheet& w) {
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      page = w.active_index();
      shown = w.active_page()->text(215);
      EXPECT_TRUE(w.press(ui::SheetButton::Cancel));
    });
    frvbackup::RunUploadWizard(0, file, nullptr);
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_EQ(page, 2) << "the information page";
    EXPECT_EQ(shown, c.shown);
  }
}

// The upload's file page says in each language which file to choose: the words in its header
// and above the file name, whole to their last letter; its upload page says what it does.
TEST_F(WizardTest, TheUploadsFilePageSaysWhichFileToChooseInEachLanguage) {
  struct Restore {
    ~Restore() { ui::set_language(ui::Lang::En); }
  } restore;
  const struct {
    ui::Lang language;
    const char* caption;
    const char* header;
    const char* above;
    const char* uploading;  // the upload page's line
  } rows[] = {
      {ui::Lang::En, "Upload Wizard", "Choose the file that contains the data version.",
       "Choose the file that contains the data version to be uploaded: click on \"Browse\" to open a data selection "
       "field.",
       "Uploading the data version."},
      {ui::Lang::De, "Übertragungs-Assistent", "Wählen Sie die Datei, die den Datenstand enthält.",
       "Wählen Sie die Datei, die den zu übertragenden Datenstand enthält: Mit „Durchsuchen“ öffnen Sie eine "
       "Dateiauswahl.",
       "Der Datenstand wird übertragen."},
      {ui::Lang::Fr, "Assistant de transfert", "Choisissez le fichier qui contient la version de données.",
       "Choisissez le fichier contenant la version de données à transférer : cliquez sur « Parcourir » pour choisir "
       "un fichier.",
       "Transfert de la version de données."},
  };
  online(10);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.caption);
    ui::set_language(r.language);
    const std::string file =
        archive(std::string(r.caption) + ".qyb", {{"backup.ini", backup_ini(r.caption, frvbackup::kChargeData)}});
    bool shown = false;
    host.expect_sheet(r.caption, [&](ui::PropertySheet& w) {
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      ASSERT_EQ(w.active_index(), 1) << "the file page";
      shown = true;
      EXPECT_EQ(w.active_page()->header_subtitle(), r.header);
      EXPECT_EQ(w.active_page()->text(1826), r.above);
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      EXPECT_EQ(w.active_page()->text(1833), r.uploading);
      host.advance(100);
      host.advance(100);
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      EXPECT_TRUE(w.press(ui::SheetButton::Finish));
    });
    frvbackup::RunUploadWizard(0, file, nullptr);
    EXPECT_EQ(host.pending(), 0u) << "no wizard of that caption opened";
    EXPECT_TRUE(shown);
  }
}

// A backup of another release with activation chosen is refused on the file page, in a box
// naming the file and both releases; the wizard stays there and nothing reaches the system.
TEST_F(WizardTest, UploadOfAnotherReleasesBackupWithActivationIsRefused) {
  online(10);
  const std::string file = archive(
      "other.qyb", {{"backup.ini", backup_ini("Other", frvbackup::kSystemData) + "releaselabel=6.2\n"}});
  host.expect_sheet("Upload Wizard", [&](ui::PropertySheet& w) {
    EXPECT_EQ(w.page(0).check_state(202), 1);  // activation chosen
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_EQ(w.page(1).text(212), file);
    refused_on_file_page(w, "The file " + file +
                                " holds a data version of release 6.2; this telephone system runs release 4.0, so "
                                "it cannot be activated here. Nothing was changed.");
  });
  const frvbackup::WizardOutcome out = frvbackup::RunUploadWizard(0, file, nullptr);
  EXPECT_FALSE(out.finished);
  EXPECT_TRUE(versions().labels().empty());
  EXPECT_FALSE(efs().has_folder(versions().folder("Other")));
  EXPECT_TRUE(versions().restored().empty());
}

// A file whose label cannot name a folder on the system, or names a data version the system
// holds already, is refused on the file page in a box of the wizard's caption; the wizard stays
// there and nothing is sent.
TEST_F(WizardTest, TheUploadsFilePageRefusesALabelTheSystemCannotTake) {
  online(10);
  versions().add("Taken");
  const struct {
    const char* label;
    std::string said;
    unsigned icon;
  } cases[] = {
      {"a/b",
       "The label \"a/b\" cannot name a data version: it must not contain / or \\ or control characters, and it "
       "must not be \".\" or \"..\". Please choose another label.",
       ui::MB_ICONERROR},
      {"..", "The label \"..\" cannot name a data version", ui::MB_ICONERROR},
      {"Taken", "A backup data version with this label already exists.", ui::MB_ICONWARNING},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = archive("refused.qyb", {{"backup.ini", backup_ini(c.label)}, {"db.d01", "11"}});
    const size_t made = efs().created_.size();
    host.expect_sheet("Upload Wizard", [&](ui::PropertySheet& w) {
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      refused_on_file_page(w, c.said);
    });
    const frvbackup::WizardOutcome out = frvbackup::RunUploadWizard(0, file, nullptr);
    EXPECT_FALSE(out.finished);
    const auto told = std::find_if(host.transcript().rbegin(), host.transcript().rend(),
                                   [](const ui::ScriptedHost::Shown& s) { return s.kind == "message"; });
    ASSERT_NE(told, host.transcript().rend());
    EXPECT_EQ(told->caption, "Tessavo Backup");
    EXPECT_EQ(told->style, c.icon);
    EXPECT_EQ(versions().labels(), (std::vector<std::string>{"Taken"}));
    EXPECT_EQ(efs().created_.size(), made);
  }
}

// "Only upload" chosen by a click: another release's backup is taken, as a data version that is
// not activated; no word about activating comes.
TEST_F(WizardTest, OnlyUploadingAnotherReleasesBackupIsTakenAndActivatesNothing) {
  online(10);
  const std::string file = archive(
      "other.qyb", {{"backup.ini", backup_ini("Other", frvbackup::kSystemData) + "releaselabel=6.2\n"}});
  host.expect_sheet("Upload Wizard", [&](ui::PropertySheet& w) {
    w.page(0).click(203);
    EXPECT_EQ(w.page(0).check_state(202), 0) << "the click on the other choice clears activation";
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_EQ(w.page(1).text(212), file);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.advance(100);
    host.advance(100);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(4).text(204), "The upload of the data version was completed successfully.");
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  const frvbackup::WizardOutcome out = frvbackup::RunUploadWizard(0, file, nullptr);
  EXPECT_TRUE(out.finished && !out.failed && !out.cancelled && !out.restart);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_TRUE(efs().has_file(versions().folder("Other") + "/backup.ini"));
  EXPECT_TRUE(versions().restored().empty());
}

// Cancel on the progress page reaches the transfer: nothing is sent, the prepared folder goes
// and the chosen activation is not started.
TEST_F(WizardTest, UploadCancelStopsTheTransferAndActivatesNothing) {
  online(10);
  const std::string file = archive("stop.qyb", {{"backup.ini", backup_ini("Stop", frvbackup::kSystemData)},
                                                {"db.d01", std::string(4000, 'x')}});
  ui::PropertySheet* sheet = nullptr;
  // The free-space check runs on the progress page before the first byte goes: Cancel is pressed there.
  server().on<&telvo::ITelvo2::fsvolumeinfo_get>([&](const char*, vs_fsvolumeinfo_t** out) {
    sheet->press(ui::SheetButton::Cancel);
    vs_fsvolumeinfo_t room{};
    room.freeblocks = 100000;
    room.blocksize = 1024;
    *out = EfsFake::task_copy(room);
    return S_OK;
  });
  host.expect_sheet("Upload Wizard", [&](ui::PropertySheet& w) {
    sheet = &w;
    EXPECT_EQ(w.page(0).check_state(202), 1);  // activation chosen
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.advance(100);
    host.advance(100);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(4).text(204), "The upload was not completed successfully.");
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  const frvbackup::WizardOutcome out = frvbackup::RunUploadWizard(0, file, nullptr);
  EXPECT_TRUE(out.cancelled);
  EXPECT_FALSE(out.restart);
  EXPECT_TRUE(versions().restored().empty()) << "the cancelled upload was activated";
  EXPECT_FALSE(efs().has_file(versions().folder("Stop") + "/db.d01"));
}

// Cancel while the system activates the sent version only stops the waiting: the version is
// there and its activation goes on, but the run ends as interrupted and offers no restart.
TEST_F(WizardTest, UploadCancelledWhileTheSystemActivatesEndsInterruptedWithoutARestart) {
  online(10);
  const std::string file = archive("late.qyb", {{"backup.ini", backup_ini("Late", frvbackup::kSystemData)}});
  ui::PropertySheet* sheet = nullptr;
  server().on<&ITelvo::backup_get_progressinfo>([&](vs_progressinfo_t** out) {
    sheet->press(ui::SheetButton::Cancel);  // the person, as the system activates
    *out = EfsFake::task_copy(vs_progressinfo_t{1, 100, 50});
    return S_OK;
  });
  host.expect_sheet("Upload Wizard", [&](ui::PropertySheet& w) {
    sheet = &w;
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.advance(100);
    host.advance(100);
    EXPECT_EQ(w.page(3).text(214), "The upload was interrupted. Click on \"Continue\" to proceed.");
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(4).text(204), "The upload was not completed successfully.");
    EXPECT_FALSE(w.page(4).ctl(211).visible) << "no restart offered";
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  const frvbackup::WizardOutcome out = frvbackup::RunUploadWizard(0, file, nullptr);
  EXPECT_TRUE(out.cancelled);
  EXPECT_FALSE(out.restart);
  EXPECT_EQ(versions().restored(), (std::vector<std::pair<std::string, unsigned>>{{"Late", frvbackup::kSystemData}}));
}

// Cancel in the transfer's Retry/Cancel box ends the upload as Cancel on the page does: no data
// version and none of its files stay, nothing is activated (a finished upload leaves its version
// and activates it: UploadAndActivate).
TEST_F(WizardTest, UploadCancelledInItsRetryBoxLeavesNothing) {
  online(10);
  const std::string file = archive("retry.qyb", {{"backup.ini", backup_ini("Retry", frvbackup::kSystemData)},
                                                 {"db.d01", std::string(4000, 'x')}});
  server().on<&ITelvo::file_write>([](vs_cookie_t*, vs_bytelist_t*, vs_cookie_t**) { return com::E_FAIL; });
  host.expect_sheet("Upload Wizard", [&](ui::PropertySheet& w) {
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.expect_message("A problem was encountered", ui::IDCANCEL);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.advance(100);
    host.advance(100);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(4).text(204), "The upload was not completed successfully.");
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  const frvbackup::WizardOutcome out = frvbackup::RunUploadWizard(0, file, nullptr);
  EXPECT_TRUE(out.cancelled);
  EXPECT_FALSE(out.failed);
  EXPECT_FALSE(out.restart);
  EXPECT_TRUE(versions().labels().empty()) << ::testing::PrintToString(versions().labels());
  EXPECT_TRUE(versions().restored().empty()) << "the cancelled upload was activated";
  EXPECT_FALSE(efs().has_file(versions().folder("Retry") + "/db.d01"));
  EXPECT_FALSE(efs().has_file(versions().folder("Retry") + "/backup.ini"));
}

// A system whose restrictions withhold activation: only the upload is offered and done.
TEST_F(WizardTest, UploadOnlyWhereActivationIsWithheld) {
  online(10);
  restrictions = 4;
  const std::string file = archive("only.qyb", {{"backup.ini", backup_ini("Only")}});
  host.expect_sheet("Upload Wizard", [&](ui::PropertySheet& w) {
    EXPECT_FALSE(w.page(0).is_enabled(202));
    EXPECT_EQ(w.page(0).check_state(203), 1);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.advance(100);
    host.advance(100);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(4).text(204), "The upload of the data version was completed successfully.");
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  const frvbackup::WizardOutcome out = frvbackup::RunUploadWizard(0, file, nullptr);
  EXPECT_TRUE(out.finished && !out.failed && !out.restart);
  EXPECT_TRUE(efs().has_file(versions().folder("Only") + "/backup.ini"));
  EXPECT_TRUE(versions().restored().empty());
}

// The install entry point: the log-on first, then the upload wizard for the file named by the
// whole command line; after an activating upload with the restart box the system restarts (the
// windows on it are closed) before the log-off.
TEST_F(WizardTest, InstallEntryPoint) {
  online(10);
  ComPtr<FakeSystemStore> store = make_fake<FakeSystemStore>();
  store->systems[platform::com::guid_to_string(test_id(2))] = system_ptr();
  store->login_id = test_id(2);
  FakeClassRegistration store_class(systems::CLSID_SystemStore, store->unknown());
  const std::string file = archive("my backup.qyb", {{"backup.ini", backup_ini("Installed")}});
  int closed = 0;
  const int closer = frvtools::add_namespace_window_closer([&](const auto&) { ++closed; });

  store->login_result = S_FALSE;  // the user cancelled
  frvbackup::InstallFromCommandLine(0, file.c_str());
  EXPECT_EQ(store->count("GetSystem"), 0u);

  store->login_result = S_OK;
  host.expect_sheet("Upload Wizard", [&](ui::PropertySheet& w) {
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    EXPECT_EQ(w.page(1).text(212), file);  // blanks and all
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    host.advance(100);
    host.advance(100);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    w.page(4).click(211);
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  });
  frvbackup::InstallFromCommandLine(0, file.c_str());
  frvtools::remove_namespace_window_closer(closer);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(system().count("Disconnect2"), 2u);  // the restart, then the log-off
  EXPECT_EQ(versions().restored(), (std::vector<std::pair<std::string, unsigned>>{{"Installed", 1u}}));
}

}  // namespace
}  // namespace backup_test
