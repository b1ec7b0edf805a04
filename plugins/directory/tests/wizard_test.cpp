// The telephone-book wizards and the entry page as a person goes through them, over a fake
// server: an import of five entries of which the system refuses one, Cancel while a long file
// loads, the export written whole or, when a write fails, not at all, and entries made and
// changed on the entry page.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "book_import.h"
#include "book_store.h"
#include "core_fixture.h"
#include "directory.h"
#include "entry_page.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/full_disk.h"
#include "platform/atomic_file.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "service.h"
#include "ui/scripted_host.h"
#include "wizards.h"

namespace {

using namespace frvtools_test;
using namespace frvdirectory;
namespace ui = platform::ui;

class BookWizardTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    host_scope = std::make_unique<ui::HostScope>(host);
    module = std::make_unique<ui::ModuleScope>(module_resources());
    server = make_fake<FakeTelvo>();
    server->answer<&ITelvo::OpenSession>(S_OK);
    server->answer<&ITelvo5::OpenSession2>(S_OK);
    server->answer<&ITelvo::CloseSession>(S_OK);
    server->on<&ITelvo::tbeinfo_add>([this](vs_tbeinfo_t* entry, vs_bool_t** out) {
      if (std::string(entry->tbename.tbename) == refused) return E_FAIL;
      added.push_back(*entry);
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server->on<&ITelvo::tbeinfo_set>([this](vs_tbeinfo_t* entry, vs_bool_t** out) {
      if (refused == "*" || std::string(entry->tbename.tbename) == refused) return E_FAIL;
      changed.push_back(*entry);
      return *out = task_copy(vs_bool_true), S_OK;
    });
    // The book the import compares with: `book` in one answer of the name search.
    server->on<&ITelvo::tbesearchbyname>([this](vs_tbesearchbyname_arg_t*, vs_tbenamelist_t** out) {
      if (!book_readable) return E_FAIL;
      vs_tbenamelist_t list{};
      list.tbenamelistcount = static_cast<u_int>(std::min<size_t>(book.size(), 5));
      for (u_int i = 0; i < list.tbenamelistcount; ++i) list.tbeinfo[i] = book[i];
      if (list.tbenamelistcount) {
        list.tbeinfo[list.tbenamelistcount - 1].tbemask |= 0x0800;
        list.tbeinfo[list.tbenamelistcount - 1].tbespecial = 1;
      }
      return *out = task_copy(list), S_OK;
    });
    server->on<&ITelvo::tbesearchbykw>([](vs_tbesearchbykw_arg_t*, vs_tbeinfolist_t** out) {
      return *out = task_copy(vs_tbeinfolist_t{}), S_OK;
    });
    server->on<&ITelvo::bndlidlist_get>([](vs_xltgtyp_t, vs_bndlidlist_t** out) {
      return *out = task_copy(vs_bndlidlist_t{}), S_OK;
    });
    server->on<&ITelvo::bndlinfo_default>([](vs_xltgtyp_t, vs_bndlinfo_t** out) {
      vs_bndlinfo_t d{};
      d.anzbelkz = 1;
      std::memcpy(d.arrbelkz[0].tlnrnr, "0000", 4);
      return *out = task_copy(d), S_OK;
    });
    system = make_online(6, 2);
    registration = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server->unknown());
    dir = ::testing::TempDir() + "/frvdirectory-wizard-" + std::to_string(getpid()) + "-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    registration.reset();
    server.reset();
    module.reset();
    host_scope.reset();
    CoreTest::TearDown();
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // From the welcome page to the loading page with `path` typed, and the file read.
  void ToLoaded(ui::PropertySheet& sheet, const std::string& path) {
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    sheet.active_page()->type(IDC_PATH, path);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    host.advance(1000);
  }

  ui::ScriptedHost host;
  std::unique_ptr<ui::HostScope> host_scope;
  std::unique_ptr<ui::ModuleScope> module;
  ComPtr<FakeTelvo> server;
  ComPtr<FakeSystem> system;
  std::unique_ptr<FakeClassRegistration> registration;
  std::string dir, refused;
  std::vector<vs_tbeinfo_t> added, changed;
  std::vector<vs_tbeinfo_t> book;  // what the system's book holds before an import
  bool book_readable = true;
};

TEST_F(BookWizardTest, AnImportOfFiveWithOneRefusedSaysSoAndEndsInterrupted) {
  const char sep = UserBookSeparator();
  std::string text;
  int number = 301;
  for (const char* name : {"Ann", "Bob", "Cy", "Dee", "Eve"})
    text += std::string(name) + sep + "0" + std::to_string(number++) + sep + "extern\r\n";
  text += "\r\n";                                  // skipped
  text += std::string("Fay") + sep + sep + "x\n";  // refused: no number
  std::ofstream(dir + "/book.csv", std::ios::binary) << text;
  refused = "Cy";
  std::string load_log, import_log, result;
  host.expect_sheet("Import Wizard", [&](ui::PropertySheet& sheet) {
    ToLoaded(sheet, dir + "/book");  // typed without its extension
    ui::PropertyPage& load = *sheet.active_page();
    EXPECT_EQ(load.text(IDC_LOADED), "5");
    EXPECT_EQ(load.text(IDC_ERRORS), "1");
    load_log = load.text(IDC_LOG);
    EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    EXPECT_EQ(sheet.wizard_buttons(), 0u);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Cancel));  // refused during the import
    host.advance(1000);
    import_log = sheet.active_page()->text(IDC_LOG);
    EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_NEXT);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Cancel));  // and after it
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    result = sheet.active_page()->text(IDC_RESULT);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  RunImportWizard(0);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(load_log, "Ann\r\nBob\r\nCy\r\nDee\r\nEve\r\nError in line 7: no dial number\r\n");
  EXPECT_TRUE(import_log.starts_with("Ann: added\r\nBob: added\r\nCy: refused: ")) << import_log;
  EXPECT_TRUE(import_log.ends_with(
      "Dee: added\r\nEve: added\r\nImport finished:\r\n  4 entries added\r\n"
      "  0 entries already in the book\r\n  0 entries changed\r\n  1 entry rejected\r\n"))
      << import_log;
  EXPECT_EQ(result, "The import was interrupted because a failure occured.");
  ASSERT_EQ(added.size(), 4u);
  EXPECT_EQ(added[3].tbetype, VS_TBETYPE_EXTERN);
}

// The import's log tells for each line what became of it (already in the book, changed, refused,
// added) and counts each kind, in the person's language.
TEST_F(BookWizardTest, TheImportsLogTellsEachLinesOutcomeInThePersonsLanguage) {
  struct Case {
    ui::Lang lang;
    const char* caption;
    std::vector<std::string> lines;  // the log's line for each entry, up to the refusal's reason
    const char* summary;
  } cases[] = {
      {ui::Lang::En, "Import Wizard", {"Ann: already in the book", "Bobby: changed (was Bob, 0302)", "Cy: refused: ", "Dee: added"},
       "Import finished:\r\n  1 entry added\r\n  1 entry already in the book\r\n  1 entry changed\r\n"
       "  1 entry rejected\r\n"},
      {ui::Lang::De, "Import-Assistent", {"Ann: bereits im Telefonbuch", "Bobby: geändert (bisher Bob, 0302)", "Cy: abgelehnt: ", "Dee: hinzugefügt"},
       "Import beendet:\r\n  1 Eintrag hinzugefügt\r\n  1 Eintrag bereits im Telefonbuch\r\n  1 Eintrag geändert\r\n"
       "  1 Eintrag abgelehnt\r\n"},
      {ui::Lang::Fr, "Assistant d'importation", {"Ann : déjà dans l'annuaire", "Bobby : modifiée (auparavant Bob, 0302)", "Cy : refusée : ", "Dee : ajoutée"},
       "Importation terminée :\r\n  1 entrée ajoutée\r\n  1 entrée déjà dans l'annuaire\r\n  1 entrée modifiée\r\n"
       "  1 entrée refusée\r\n"},
  };
  const auto held = [](const char* name, const char* number) {
    vs_tbeinfo_t e{};
    e.tbemask = 0x000E;
    e.tbetype = VS_TBETYPE_EXTERN;
    std::memcpy(e.tbename.tbename, name, std::strlen(name));
    std::memcpy(e.tbedialnr.tbedialnr, number, std::strlen(number));
    return e;
  };
  const char sep = UserBookSeparator();
  std::ofstream(dir + "/book.csv", std::ios::binary)
      << "Ann" << sep << "0301" << sep << "extern\r\nBobby" << sep << "0302" << sep << "extern\r\nCy" << sep
      << "0303\r\nDee" << sep << "0304\r\n";
  refused = "Cy";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    book = {held("Ann", "0301"), held("Bob", "0302")};
    added.clear();
    changed.clear();
    ui::set_language(c.lang);
    std::string import_log;
    host.expect_sheet(c.caption, [&](ui::PropertySheet& sheet) {
      ToLoaded(sheet, dir + "/book.csv");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      host.advance(1000);
      import_log = sheet.active_page()->text(IDC_LOG);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
    });
    RunImportWizard(0);
    ui::set_language(std::nullopt);
    EXPECT_EQ(host.pending(), 0u);
    std::vector<std::string> logged;
    for (size_t at = 0, end; (end = import_log.find("\r\n", at)) != std::string::npos; at = end + 2)
      logged.push_back(import_log.substr(at, end - at));
    ASSERT_GE(logged.size(), c.lines.size()) << import_log;
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_TRUE(logged[i].starts_with(c.lines[i])) << logged[i];
    EXPECT_TRUE(import_log.ends_with(c.summary)) << import_log;
    // Only the changed line and the new one were written; the line already held was not.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_STREQ(changed[0].tbename.tbename, "Bobby");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_STREQ(added[0].tbename.tbename, "Dee");
  }
}

// The count of loaded lines reads with the singular for one line and the plural otherwise, in
// each language.
TEST_F(BookWizardTest, TheLoadedLinesReadWithTheSingularForOne) {
  struct Case {
    ui::Lang lang;
    const char* caption;
    int lines;
    const char* word;
  };
  const Case cases[] = {{ui::Lang::De, "Import-Assistent", 1, "Zeile"}, {ui::Lang::De, "Import-Assistent", 2, "Zeilen"}, {ui::Lang::En, "Import Wizard", 1, "Line"}, {ui::Lang::En, "Import Wizard", 2, "Lines"}, {ui::Lang::Fr, "Assistant d'importation", 1, "ligne"}, {ui::Lang::Fr, "Assistant d'importation", 2, "lignes"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + " " + std::to_string(c.lines));
    std::string text;
    for (int i = 0; i < c.lines; ++i) text += "N" + std::to_string(i) + UserBookSeparator() + std::to_string(100 + i) + "\n";
    std::ofstream(dir + "/few.csv", std::ios::binary) << text;
    ui::set_language(c.lang);
    std::string loaded, word;
    host.expect_sheet(c.caption, [&](ui::PropertySheet& sheet) {
      ToLoaded(sheet, dir + "/few.csv");
      loaded = sheet.active_page()->text(IDC_LOADED);
      word = sheet.active_page()->text(IDC_LINES_WORD);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    RunImportWizard(0);
    ui::set_language(std::nullopt);
    EXPECT_EQ(loaded, std::to_string(c.lines));
    EXPECT_EQ(word, c.word);
  }
}

// Loaded again after Back, the count starts at 0 with its plural word, not the word of the count
// shown before ("0 Line" after "1 Line").
TEST_F(BookWizardTest, ALoadAgainStartsAtZeroLinesWhateverTheCountBefore) {
  std::ofstream(dir + "/one.csv", std::ios::binary) << "N" << UserBookSeparator() << "100\n";
  host.expect_sheet("Import Wizard", [&](ui::PropertySheet& sheet) {
    ToLoaded(sheet, dir + "/one.csv");
    ui::PropertyPage& load = *sheet.active_page();
    EXPECT_EQ(load.text(IDC_LOADED) + " " + load.text(IDC_LINES_WORD), "1 Line");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Back));
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ASSERT_EQ(sheet.active_page(), &load);
    EXPECT_EQ(load.text(IDC_LOADED) + " " + load.text(IDC_LINES_WORD), "0 Lines") << "before the file's first line was read";
    host.advance(1000);
    EXPECT_EQ(load.text(IDC_LOADED) + " " + load.text(IDC_LINES_WORD), "1 Line");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  RunImportWizard(0);
  EXPECT_EQ(host.pending(), 0u);
}

TEST_F(BookWizardTest, CancelWhileALongFileLoadsStopsAtOnce) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "N" + std::to_string(i) + UserBookSeparator() + "1\n";
  std::ofstream(dir + "/long.csv", std::ios::binary) << text;
  std::string loaded;
  host.expect_sheet("Import Wizard", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    sheet.active_page()->type(IDC_PATH, dir + "/long.csv");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    host.advance(3);
    loaded = sheet.active_page()->text(IDC_LOADED);
    EXPECT_EQ(sheet.wizard_buttons(), 0u);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  RunImportWizard(0);
  host.advance(100000);  // no step runs once the wizard is gone
  EXPECT_GT(std::stoi(loaded), 0);
  EXPECT_LT(std::stoi(loaded), 20000);
  EXPECT_TRUE(added.empty());
}

vs_tbeinfo_t Entry(const char* name, const char* number) {
  vs_tbeinfo_t e{};
  e.tbemask = 0x000E;
  e.tbetype = VS_TBETYPE_INTERN;
  std::memcpy(e.tbename.tbename, name, std::strlen(name));
  std::memcpy(e.tbedialnr.tbedialnr, number, std::strlen(number));
  return e;
}

// The export writes what the system holds when Next is pressed; a file it would replace is
// confirmed first and keeps its permissions, and a failed write leaves it whole.
TEST_F(BookWizardTest, TheExportIsWrittenWholeOrLeavesTheOldFile) {
  std::vector<vs_tbeinfo_t> entries = {Entry("C", "12")};
  std::string result;
  int reads = 0;
  const auto export_to = [&](const std::string& typed, const char* confirm = nullptr, int answer = ui::IDOK,
                             const char* failure = nullptr) {
    host.expect_sheet("Export Wizard", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_BACK);  // nothing typed yet
      sheet.active_page()->type(IDC_PATH, typed);
      if (confirm) host.expect_message(confirm, answer);
      if (failure) host.expect_message(failure, ui::IDOK);
      if (answer != ui::IDOK) {
        EXPECT_FALSE(sheet.press(ui::SheetButton::Next));  // the file page stays
        ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
        return;
      }
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      result = sheet.active_page()->text(IDC_RESULT);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
    });
    RunExportWizard(0, [&] { return ++reads, entries; });
    EXPECT_EQ(host.pending(), 0u);
  };
  entries.insert(entries.begin(), Entry("A;B", "11"));  // added after the wizard was opened
  export_to(dir + "/book");
  const std::string written = Slurp(dir + "/book.csv");
  EXPECT_EQ(result, "Telephone book successfully exported.");
  EXPECT_EQ(reads, 1);
  BookLoader back(written, UserBookSeparator(), UserBookTexts());
  back.Step(10);
  ASSERT_EQ(back.entries().size(), 2u);
  EXPECT_STREQ(back.entries()[0].tbename.tbename, "A;B");
  EXPECT_EQ(std::filesystem::status(dir + "/book.csv").permissions(), std::filesystem::perms(0600));

  const std::string replace = "The file \"" + dir + "/book.csv\" already exists. If you continue, the file will be overwritten.";
  std::filesystem::permissions(dir + "/book.csv", std::filesystem::perms(0644));
  entries.pop_back();
  export_to(dir + "/book.csv", replace.c_str(), ui::IDCANCEL);
  EXPECT_EQ(Slurp(dir + "/book.csv"), written);
  export_to(dir + "/book.csv", replace.c_str());
  EXPECT_EQ(Slurp(dir + "/book.csv").find("12"), std::string::npos);
  EXPECT_EQ(std::filesystem::status(dir + "/book.csv").permissions(), std::filesystem::perms(0644));
  const std::string kept = Slurp(dir + "/book.csv");

  platform::testing::set_atomic_write_fault(platform::testing::AtomicWriteFault::Write);  // a full disk
  export_to(dir + "/book.csv", replace.c_str(), ui::IDOK, "\": the disk is full.");
  platform::testing::set_atomic_write_fault(platform::testing::AtomicWriteFault::None);
  EXPECT_EQ(result, "The export was interrupted because a failure occured.");
  EXPECT_EQ(Slurp(dir + "/book.csv"), kept);

  // A file chosen in the save dialog had its replacement confirmed there: Next asks no more.
  entries = {Entry("D", "14")};
  host.expect_sheet("Export Wizard", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    host.expect_file_dialog(dir + "/book.csv");
    sheet.active_page()->click(IDC_BROWSE);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  RunExportWizard(0, [&] { return entries; });
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_NE(Slurp(dir + "/book.csv").find("14"), std::string::npos);
}

// The book read as the import page reads it.
void ReadTheBook(ITelvo* telvo, const std::function<void(std::span<const vs_tbeinfo_t>)>& take) {
  ReadBookBatches(telvo, take);
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) out.insert(e.path().filename().string());
  return out;
}

// The export where it cannot write: each failure named in words (a read-only folder or drive, a full
// disk, a missing folder, a pipe nobody reads), the run ended as interrupted and nothing half
// written; a folder as name is refused on the file page and never offered as a file to replace.
TEST_F(BookWizardTest, AFailedExportNamesItsReasonAndLeavesNothing) {
  std::vector<vs_tbeinfo_t> entries = {Entry("A", "11"), Entry("B", "12")};
  const auto export_to = [&](const std::string& file, const std::string& message) {
    std::string result;
    host.expect_sheet(ui::language() == ui::Lang::De ? "Export-Assistent" : "Export Wizard", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      sheet.active_page()->type(IDC_PATH, file);
      host.expect_message(message, ui::IDOK);
      if (std::filesystem::is_directory(file)) {  // refused on the file page
        EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
        ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
        return;
      }
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      result = sheet.active_page()->text(IDC_RESULT);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
    });
    RunExportWizard(0, [&] { return entries; });
    EXPECT_EQ(host.pending(), 0u);
    return result;
  };
  const auto cannot = [](const std::string& file, const char* reason) {
    return "The telephone book cannot be written to \"" + file + "\": " + reason + ".";
  };
  if (frvtools::testing::in_full_disk_child()) {
    const std::string full = frvtools::testing::full_disk("disk");
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(export_to(full + "/book.csv", cannot(full + "/book.csv", "the disk is full")),
              "The export was interrupted because a failure occured.");
    EXPECT_EQ(FilesIn(full), (std::set<std::string>{"filler"}));
    // A read-only drive refuses everyone, the administrator too.
    const std::string read_only = frvtools::testing::read_only_disk("read-only");
    ASSERT_FALSE(read_only.empty());
    EXPECT_EQ(export_to(read_only + "/book.csv", cannot(read_only + "/book.csv", "the drive is read-only")),
              "The export was interrupted because a failure occured.");
    EXPECT_EQ(FilesIn(read_only), std::set<std::string>{});
    return;
  }
  struct Row {
    const char* what;
    std::string folder, file, message;
  };
  const std::string read_only = dir + "/read-only", pipe = dir + "/pipe", folder = dir + "/folder";
  for (const std::string& d : {read_only, pipe, folder}) std::filesystem::create_directory(d);
  std::filesystem::create_directory(folder + "/book.csv");
  ASSERT_EQ(::mkfifo((pipe + "/book.csv").c_str(), 0600), 0);
  std::filesystem::permissions(read_only, std::filesystem::perms(0500));
  std::vector<Row> rows = {
      {"a missing folder", dir, dir + "/missing/book.csv", cannot(dir + "/missing/book.csv", "its folder does not exist")},
      {"a pipe nobody reads", pipe, pipe + "/book.csv", cannot(pipe + "/book.csv", "nobody is reading the pipe")},
      {"a folder as name", folder, folder + "/book.csv",
       "\"" + folder + "/book.csv\" is a folder. Enter the name of a file."},
  };
  if (::geteuid() != 0)  // the administrator writes into a read-only folder
    rows.push_back({"a read-only folder", read_only, read_only + "/book.csv",
                    cannot(read_only + "/book.csv", "writing there is not allowed (read-only)")});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::set<std::string> before = FilesIn(r.folder);
    const std::string result = export_to(r.file, r.message);
    if (!std::filesystem::is_directory(r.file)) EXPECT_EQ(result, "The export was interrupted because a failure occured.");
    EXPECT_EQ(FilesIn(r.folder), before);
  }
  // In a German window the words are German, the reason's too.
  ui::set_language(ui::Lang::De);
  EXPECT_EQ(export_to(dir + "/missing/book.csv", "Das Telefonbuch kann nicht nach „" + dir +
                                                     "/missing/book.csv“ geschrieben werden: der Ordner existiert nicht."),
            "Der Export wurde wegen eines Fehlers abgebrochen.");
  ui::set_language(std::nullopt);
  EXPECT_TRUE(std::filesystem::is_fifo(pipe + "/book.csv"));
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/book.csv"));
  std::filesystem::permissions(read_only, std::filesystem::perms(0700));

  // A pipe with its reader gets the book (small enough for the pipe's buffer, read once written).
  {
    const std::string fifo = pipe + "/book.csv";
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    host.expect_sheet("Export Wizard", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      sheet.active_page()->type(IDC_PATH, fifo);  // nothing to replace: not asked
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      EXPECT_EQ(sheet.active_page()->text(IDC_RESULT), "Telephone book successfully exported.");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
    });
    RunExportWizard(0, [&] { return entries; });
    std::string got(4096, '\0');
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    got.resize(n > 0 ? static_cast<size_t>(n) : 0);
    EXPECT_EQ(got, FormatBookLine(entries[0], UserBookSeparator(), UserBookTexts()) +
                       FormatBookLine(entries[1], UserBookSeparator(), UserBookTexts()));
  }

  // A full disk and a read-only drive, made in a namespace of a child run of this test.
  const std::string disks = dir + "/disks";
  std::filesystem::create_directory(disks);
  const auto child = frvtools::testing::run_in_full_disk_child(disks);
  if (!child) GTEST_SKIP() << "no user and mount namespaces here: the full-disk and read-only-drive rows did not run";
  EXPECT_EQ(child->status, 0) << child->output;
}

// Steps `job` to its end: a step says it has ended exactly when the import has.
void RunToEnd(BookImport& job) {
  for (int steps = 0; steps < 1000; ++steps) {
    const bool ended = job.Step(BookImport::Clock::now() + std::chrono::milliseconds(20));
    ASSERT_EQ(ended, job.finished()) << "step " << steps;
    if (ended) return;
  }
  FAIL() << "the import never ended";
}

// An import that has ended stays ended: a further step adds nothing and logs nothing more.
TEST_F(BookWizardTest, AnEndedImportStaysEnded) {
  ComPtr<ITelvo> telvo;
  ASSERT_EQ(server->unknown()->QueryInterface(ITelvo::iid, telvo.put_void()), S_OK);
  BookImport job(telvo.get(), nullptr, {Entry("A", "11"), Entry("B", "12")},
                 [](HRESULT) { return std::string("failed"); });
  while (!job.Step(BookImport::Clock::now() + std::chrono::milliseconds(20))) {
  }
  EXPECT_TRUE(job.finished());
  const std::string log = job.log();
  EXPECT_TRUE(job.Step(BookImport::Clock::now()));
  EXPECT_EQ(job.log(), log);
  EXPECT_EQ(added.size(), 2u);
}

// Write groups whose commit fails from the `fail_from`th end on, and that cannot begin from the
// `begin_fails_from`th begin on (0: they all begin).
struct FailingGroups : ITelvoWriteGroup {
  unsigned fail_from = 1, ends = 0, begin_fails_from = 0, begins = 0;
  HRESULT QueryInterface(const IID&, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT BeginWriteGroup() override { return ++begins >= begin_fails_from && begin_fails_from ? E_FAIL : S_OK; }
  HRESULT EndWriteGroup() override { return ++ends >= fail_from ? E_FAIL : S_OK; }
};

// A group whose commit fails takes back what it added: the log counts the entries it held (a
// refused one not among them) and the summary counts none of them as added.
TEST_F(BookWizardTest, AGroupWhoseCommitFailsIsToldAndNotCountedAsAdded) {
  struct Case {
    const char* what;
    std::chrono::milliseconds group_time;  // 0: a group for each entry
    unsigned fail_from;
    const char* not_saved;
    const char* summary;
  };
  const Case cases[] = {
      {"one group for the whole file", std::chrono::hours(1), 1, "the last 3 entries were not saved",
       "0 entries added\r\n  0 entries already in the book\r\n  0 entries changed\r\n  4 entries rejected"},
      {"the last of single groups", std::chrono::milliseconds(0), 4, "the last entry was not saved",
       "2 entries added\r\n  0 entries already in the book\r\n  0 entries changed\r\n  2 entries rejected"},
      {"the group of a change", std::chrono::milliseconds(0), 3, "the last entry was not saved",
       "2 entries added\r\n  0 entries already in the book\r\n  0 entries changed\r\n  1 entry rejected"},
  };
  ComPtr<ITelvo> telvo;
  ASSERT_EQ(server->unknown()->QueryInterface(ITelvo::iid, telvo.put_void()), S_OK);
  refused = "X";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailingGroups groups;
    groups.fail_from = c.fail_from;
    // C changes the book's entry of 14 (the third group in the last case: a group an entry).
    book = {Entry("Old C", "14")};
    std::vector<vs_tbeinfo_t> lines = {Entry("A", "11"), Entry("B", "12"), Entry("X", "13"), Entry("C", "14")};
    if (c.fail_from == 3) std::swap(lines[2], lines[3]);
    BookImport job(
        telvo.get(), &groups, lines, [](HRESULT) { return std::string("failed"); }, {}, c.group_time);
    job.read_book = ReadTheBook;
    RunToEnd(job);
    const std::string log = job.log();
    EXPECT_NE(log.find(c.not_saved), std::string::npos) << log;
    EXPECT_NE(log.find(c.summary), std::string::npos) << log;
    EXPECT_EQ(groups.ends, c.fail_from);
    EXPECT_EQ(job.added() + job.changed(), c.fail_from == 1 ? 0u : 2u);
  }
}

// A group that cannot begin ends the import: the log and what the page is given say why, and the
// entries kept before it stay added.
TEST_F(BookWizardTest, AGroupThatCannotBeginEndsTheImportAndIsTold) {
  ComPtr<ITelvo> telvo;
  ASSERT_EQ(server->unknown()->QueryInterface(ITelvo::iid, telvo.put_void()), S_OK);
  FailingGroups groups;
  groups.fail_from = 100;
  groups.begin_fails_from = 2;
  BookImport job(
      telvo.get(), &groups, {Entry("A", "11"), Entry("B", "12"), Entry("C", "13")},
      [](HRESULT) { return std::string("cannot begin"); }, {}, std::chrono::milliseconds(0));
  std::string shown;
  job.on_kept = [&](const std::string& part) { shown += part; };
  RunToEnd(job);
  const std::string log = job.log();
  EXPECT_NE(log.find("ERROR: cannot begin"), std::string::npos) << log;
  EXPECT_NE(log.find("1 entry added"), std::string::npos) << log;
  EXPECT_EQ(shown, log);
  EXPECT_EQ(added.size(), 1u);
  EXPECT_EQ(job.errors(), 1u);

  // A book that cannot be read ends the import before anything is written, in words.
  book_readable = false;
  added.clear();
  BookImport unread(
      telvo.get(), nullptr, {Entry("A", "11")}, [](HRESULT) { return std::string("no book"); }, {});
  unread.read_book = ReadTheBook;
  RunToEnd(unread);
  EXPECT_TRUE(unread.log().starts_with("ERROR: no book\r\n")) << unread.log();
  EXPECT_EQ(unread.errors(), 1u);
  EXPECT_TRUE(added.empty());
}

std::string Selected(ui::PropertyPage& page, int id) {
  const int at = page.cur_sel(id);
  return at < 0 ? std::string("(none)") : page.ctl(id).items[static_cast<size_t>(at)].text;
}

TEST_F(BookWizardTest, ANewEntryIsWrittenOnlyWhenComplete) {
  host.expect_sheet("Telephone book", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_FALSE(sheet.ok_enabled()) << "a new entry opens incomplete";
    page.type(IDC_NUMBER, "4711");
    EXPECT_FALSE(sheet.ok_enabled()) << "no type, no name";
    EXPECT_THROW(sheet.press(ui::SheetButton::Ok), std::logic_error) << "OK is grey";
    page.select(IDC_TYPE, 2);  // External: the default code and group 0
    EXPECT_EQ(Selected(page, IDC_ACCESS), "0000");
    EXPECT_EQ(page.text(IDC_GROUP), "0");
    page.select(IDC_TYPE, 0);  // Internal empties both
    EXPECT_EQ(Selected(page, IDC_ACCESS), "(none)");
    EXPECT_EQ(page.text(IDC_GROUP), "");
    EXPECT_FALSE(sheet.ok_enabled()) << "no name";
    page.type(IDC_NAME, "\"Quoted");
    EXPECT_TRUE(sheet.ok_enabled());
    host.expect_message("Names must not begin with apostrophes.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    page.type(IDC_NAME, "Desk");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  vs_tbeinfo_t entry{};
  EXPECT_TRUE(ShowEntrySheet(0, entry, false));
  EXPECT_EQ(host.pending(), 0u);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].tbemask, 0x000Eu) << "an internal entry has no access, group, line access or type of call";
  EXPECT_STREQ(added[0].tbename.tbename, "Desk");
  EXPECT_EQ(added[0].tbetype, VS_TBETYPE_INTERN);
}

TEST_F(BookWizardTest, AChangedEntryKeepsItsCodeAndARefusedWriteKeepsTheSheet) {
  vs_tbeinfo_t entry{};
  entry.tbemask = 0x06EF;
  entry.tbeid.id[0] = 9;
  entry.tbetype = VS_TBETYPE_EXTERN;
  std::memcpy(entry.tbename.tbename, "Old", 3);
  std::memcpy(entry.tbedialnr.tbedialnr, "0301", 4);
  std::memcpy(entry.tbebelkz.tlnrnr, "81", 2);  // no trunk group lists it any more
  entry.tbekwgrp = static_cast<vs_kwgrp_t>(4);
  entry.tbeprot = VS_TBEPROT_GRUNDBER;
  entry.tbetalk = VS_TBETALK_PRIVAT;
  refused = "*";  // every change refused
  host.expect_sheet("Telephone book", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_FALSE(page.ctl(IDC_TYPE).enabled);
    EXPECT_FALSE(page.ctl(IDC_NUMBER).enabled) << "an external entry without speed-dial keeps its number";
    page.type(IDC_NAME, "New");
    host.expect_message("", ui::IDOK);  // the refusal
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_EQ(page.text(IDC_NAME), "New");
    refused.clear();
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_TRUE(ShowEntrySheet(0, entry, true));
  ASSERT_EQ(changed.size(), 1u);
  const vs_tbeinfo_t& w = changed[0];
  EXPECT_EQ(w.tbeid.id[0], 9);
  EXPECT_EQ(w.tbemask & 0x0001u, 0u);
  EXPECT_EQ(std::string(w.tbebelkz.tlnrnr, strnlen(w.tbebelkz.tlnrnr, 4)), "81");
  EXPECT_EQ(w.tbekwgrp, 4);
  EXPECT_EQ(w.tbeprot, VS_TBEPROT_GRUNDBER);
  EXPECT_EQ(w.tbetalk, VS_TBETALK_PRIVAT);
  EXPECT_STREQ(entry.tbename.tbename, "New") << "the caller's record is the one written";
}

// A new entry is added once: an Apply adds it, an OK after it without a change adds nothing
// again, and an Apply before Cancel still counts as written. A change after an Apply is a
// further entry, as the add names no entry to change.
TEST_F(BookWizardTest, ANewEntryAppliedThenConfirmedIsAddedOnce) {
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "Apply, Cancel" : "Apply, OK");
    added.clear();
    host.expect_sheet("Telephone book", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.type(IDC_NUMBER, "4711");
      page.select(IDC_TYPE, 0);
      page.type(IDC_NAME, "Desk");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Apply));
      EXPECT_TRUE(sheet.press(cancel ? ui::SheetButton::Cancel : ui::SheetButton::Ok));
    });
    vs_tbeinfo_t entry{};
    EXPECT_TRUE(ShowEntrySheet(0, entry, false));
    EXPECT_EQ(host.pending(), 0u);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_STREQ(added[0].tbename.tbename, "Desk");
    EXPECT_STREQ(entry.tbename.tbename, "Desk");
  }
}

}  // namespace
