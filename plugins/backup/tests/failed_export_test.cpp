// The offline export where it cannot write: each failure named in words on the wizard (a
// read-only folder or drive, a full disk, a missing folder, a folder as name, a pipe nobody reads, a work
// folder that cannot be made), the run failed and nothing half written; and the archive written
// a piece at a time either whole or not at all, whatever piece a failure meets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "backup_fixture.h"
#include "export_file.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/testing/full_disk.h"
#include "platform/paths.h"
#include "ui/property_sheet.h"

namespace backup_test {
namespace {

namespace com = platform::com;

class FailedExportTest : public BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    offline();
    database().on<&ITelvoDatabase::CreateBackup>(
        [](const char16_t* path, unsigned, vs_backuplabel_t*, vs_backupcomment_t*, vs_userinfo_t*) {
          const std::string folder = com::utf16_to_utf8(path);
          std::ofstream(folder + "/backup.ini") << backup_ini("Export");
          std::ofstream(folder + "/db.d01") << std::string(3000, 'r');
          return S_OK;
        });
  }
  // Runs the export onto `file`: the message it shows (expected to hold `message`) and its result.
  HRESULT run(const std::string& file, const std::string& message) {
    const bool german = ui::language() == ui::Lang::De;
    host.expect_sheet(german ? "Export-Assistent" : "Export Wizard", [&](ui::PropertySheet& w) {
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      w.page(2).type(212, "Export");
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      host.expect_message(message, ui::IDOK);
      host.advance(100);
      host.advance(100);
      ASSERT_TRUE(w.press(ui::SheetButton::Next));
      EXPECT_EQ(w.page(4).text(204), german ? "Der Export wurde nicht erfolgreich abgeschlossen."
                                            : "The export was not completed successfully.");
      EXPECT_TRUE(w.press(ui::SheetButton::Finish));
    });
    com::ComPtr<Ferovan::IFrvBackupWizard> wizard;
    EXPECT_EQ(frvbackup::CBackupWizard::create(nullptr, Ferovan::IFrvBackupWizard::iid, wizard.put_void()), S_OK);
    EXPECT_EQ(wizard->SetFileName(file.c_str()), S_OK);
    const HRESULT hr = wizard->DoModal(0);
    EXPECT_EQ(host.pending(), 0u);
    return hr;
  }
  static std::string cannot(const std::string& file, const std::string& reason) {
    return "The data-backup file \"" + file + "\" cannot be created: " + reason + ".";
  }
};

// Each failure says why; the run fails; the folder holds what it held (no file, no part of one).
TEST_F(FailedExportTest, EachFailureNamesItsReasonAndLeavesNothing) {
  if (frvtools::testing::in_full_disk_child()) {
    // A full disk under the file, and one under the export's work folder.
    const std::string full = frvtools::testing::full_disk("disk");
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(run(full + "/x.qyb", cannot(full + "/x.qyb", "the disk is full")), com::E_FAIL);
    EXPECT_EQ(entries_of(full), (std::set<std::string>{"filler"}));
    // A read-only drive refuses everyone, the administrator too.
    const std::string read_only = frvtools::testing::read_only_disk("read-only");
    ASSERT_FALSE(read_only.empty());
    EXPECT_EQ(run(read_only + "/x.qyb", cannot(read_only + "/x.qyb", "the drive is read-only")), com::E_FAIL);
    EXPECT_EQ(entries_of(read_only), std::set<std::string>{});
    const std::string work = frvtools::testing::full_disk("work", 3);  // room for the work folder, not its data
    ASSERT_FALSE(work.empty());
    ::setenv("TMPDIR", work.c_str(), 1);
    const std::string file = dir_ + "/y.qyb";
    EXPECT_EQ(run(file, "The export's work folder cannot be made: the disk is full."), com::E_FAIL);
    ::unsetenv("TMPDIR");
    EXPECT_FALSE(::access(file.c_str(), F_OK) == 0);
    EXPECT_EQ(entries_of(work), (std::set<std::string>{"filler"}));  // the work folder went
    return;
  }
  struct Row {
    const char* what;
    std::string folder, file, reason;
  };
  const std::string rows_dir = dir_ + "/rows";
  const std::string read_only = rows_dir + "/read-only", folder = rows_dir + "/out", pipe = rows_dir + "/pipe";
  ASSERT_EQ(::mkdir(rows_dir.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(read_only.c_str(), 0500), 0);
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((folder + "/x.qyb").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(pipe.c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((pipe + "/x.qyb").c_str(), 0600), 0);
  std::vector<Row> rows = {
      {"a missing folder", rows_dir, rows_dir + "/missing/x.qyb", "its folder does not exist"},
      {"a folder as name", folder, folder + "/x.qyb", "it is a folder, not a file"},
      {"a pipe nobody reads", pipe, pipe + "/x.qyb", "nobody is reading the pipe"},
  };
  if (::geteuid() != 0)  // the administrator writes into a read-only folder
    rows.push_back({"a read-only folder", read_only, read_only + "/x.qyb", "writing there is not allowed (read-only)"});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::set<std::string> before = entries_of(r.folder);
    EXPECT_EQ(run(r.file, cannot(r.file, r.reason)), com::E_FAIL);
    EXPECT_EQ(entries_of(r.folder), before);
  }
  // In a German window the words are German, the reason's too.
  ui::set_language(ui::Lang::De);
  const std::string missing = rows_dir + "/missing/x.qyb";
  EXPECT_EQ(run(missing, "Die Sicherungsdatei „" + missing + "“ kann nicht erstellt werden: der Ordner existiert nicht."),
            com::E_FAIL);
  ui::set_language(ui::Lang::En);
  struct stat st {};
  ASSERT_EQ(::stat((pipe + "/x.qyb").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A full disk and a read-only drive, made in a namespace of a child run of this test.
  const std::string disks = dir_ + "/disks";
  ASSERT_EQ(::mkdir(disks.c_str(), 0700), 0);
  const auto child = frvtools::testing::run_in_full_disk_child(disks);
  if (!child) GTEST_SKIP() << "no user and mount namespaces here: the full-disk and read-only-drive rows did not run";
  EXPECT_EQ(child->status, 0) << child->output;
}

// The archive written a piece at a time onto a new or an existing file, with a failure met at
// any byte of it (the file-size limit): the export either ends with the whole archive at the
// name and says it was written, or leaves the name as it was and nothing beside it and says why.
// After every piece the name still holds what it held before.
RC_GTEST_PROP(ExportPieces, EndsWholeOrLeavesNothingAndSaysWhy, ()) {
  const size_t size = *rc::gen::inRange<size_t>(0, 5 * 64 * 1024 + 100);
  const bool existing = *rc::gen::arbitrary<bool>();
  const bool limited = *rc::gen::arbitrary<bool>();
  const rlim_t limit = limited ? *rc::gen::inRange<rlim_t>(0, size + 2) : RLIM_INFINITY;

  const std::string dir = platform::make_temp_dir("frvbackup-pieces");
  RC_ASSERT(!dir.empty());
  const std::string source = dir + "/packed", target = dir + "/out/x.qyb";
  ::mkdir((dir + "/out").c_str(), 0700);
  std::string archive(size, '\0');
  for (size_t i = 0; i < size; ++i) archive[i] = static_cast<char>('a' + i % 23);
  std::ofstream(source, std::ios::binary) << archive;
  const std::string earlier = "earlier content";
  if (existing) std::ofstream(target, std::ios::binary) << earlier;
  const auto content = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("(none)");
  };
  const std::string before = content(target);

  // The limit holds for this process's writes only while the archive is written; the signal it
  // would raise is ignored, so that the write fails (EFBIG) as on a full disk.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit now = old_limit;
  now.rlim_cur = std::min(limit, old_limit.rlim_max);
  ::setrlimit(RLIMIT_FSIZE, &now);
  bool seen_whole_early = false;
  int error = -1;
  const frvbackup::WriteEnd end = frvbackup::WriteInPieces(
      source, target, [] { return false; },
      [&](uint64_t, uint64_t) {
        if (content(target) != before) seen_whole_early = true;  // the name changed before the end
      },
      &error);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &old, nullptr);

  RC_ASSERT(!seen_whole_early);
  const bool fits = !limited || limit >= size;
  if (fits) {
    RC_ASSERT(end == frvbackup::WriteEnd::Written);
    RC_ASSERT(error == 0);
    RC_ASSERT(content(target) == archive);
  } else {
    RC_ASSERT(end == frvbackup::WriteEnd::Failed);
    RC_ASSERT(error == EFBIG);  // why, for the words
    RC_ASSERT(content(target) == before);
  }
  RC_ASSERT(entries_of(dir + "/out") == (existing || fits ? std::set<std::string>{"x.qyb"} : std::set<std::string>{}));
  platform::remove_tree(dir);
}

}  // namespace
}  // namespace backup_test
