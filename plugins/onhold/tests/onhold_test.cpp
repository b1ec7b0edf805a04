// The announcement-text install wizard over the test file system of an online system, and the
// export on an offline one.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/efs_announcements.h"
#include "frvtools/testing/efs_fake.h"
#include "frvtools/transfer.h"
#include "onhold.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace onhold_test {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvonhold;
namespace com = platform::com;
namespace ui = platform::ui;
namespace reg = platform::registry;
using com::S_OK;

// Runs the install wizard from its first page to Finish on a scripted host and checks what arrives
// in a fake file system. SetUp prepares the registry, the fake service with its file area, two
// announcement folders and a small local file. wizard() queues the steps a user would take, and
// RunAnstextWizard then opens the sheet that plays them, so expectations have to be queued before
// the run. The last two tests call AnstextInstall without the fixture, because it returns before
// it needs a service.
class AnstextTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    reg::testing::use_memory_store();
    frvtools::testing::reset_transfer_settings();
    const std::string key = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
    reg::store().create_key(reg::Hive::CurrentUser, key);
    // Written after the store was replaced and the transfer settings reset, so that the transfer
    // starts from this value alone.
    reg::store().set_value(reg::Hive::CurrentUser, key, "Method", reg::Value::string("telvo"));
    scope_ = std::make_unique<ui::HostScope>(host);
    TelvoAnswers a;
    a.chain = 13;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    // Works on the server by reference, so TearDown drops it before server_.
    efs_ = std::make_unique<EfsFake>(*server_.get());
    files_ = &efs_->area<EfsAnnouncements>();
    dir1 = files_->announcement_dir() + "/1";
    dir2 = files_->announcement_dir() + "/2";
    efs_->add_folder(dir1);
    efs_->add_folder(dir2);
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(13, release), S_OK);
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    local = dir_ + "/hello.726";
    // The content must not be empty, because the transfer counts a file of zero bytes as a
    // failure.
    std::ofstream(local, std::ios::binary) << "g726 data";
  }
  void TearDown() override {
    registration_.reset();
    efs_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    frvtools::testing::reset_transfer_settings();
    CoreTest::TearDown();
  }

  // Welcome, the file name typed, the transfer run to its end; `on_done` sees the transfer page
  // at its end, then Next and Finish.
  void wizard(const std::function<void(ui::PropertySheet&)>& on_done, const std::string& file = {}) {
    // The steps run later, when the sheet opens, so on_done and file are captured by copy;
    // references to the arguments would be dangling by then.
    host.expect_sheet("Upload Wizard", [this, on_done, file](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      sheet.active_page()->type(IDC_FILE, file.empty() ? local : file);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      // The transfer page enables Next alone once the job has ended. Each turn moves the scripted
      // clock on and gives a worker thread the chance to run; the limit keeps a stuck transfer
      // from looping for ever.
      for (int i = 0; i < 1000000 && sheet.wizard_buttons() != ui::PSWIZB_NEXT; ++i) {
        host.advance(100);
        std::this_thread::yield();
      }
      on_done(sheet);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      // Read before Finish, while the completion page is still the active one.
      result = sheet.active_page()->text(IDC_RESULT);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
    });
  }

  ui::ScriptedHost host;
  std::unique_ptr<EfsFake> efs_;
  EfsAnnouncements* files_ = nullptr;
  std::string dir1, dir2, local, result;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

TEST_F(AnstextTest, TheFileGoesIntoBothAnnouncementFolders) {
  wizard([](ui::PropertySheet& sheet) { EXPECT_EQ(sheet.active_page()->text(IDC_DONE_TEXT), "The file transfer is complete. Click Finish to proceed."); });
  // The empty file name leaves the path page to the steps queued above, which type the local file.
  const AnstextOutcome out = RunAnstextWizard(0, "");
  EXPECT_EQ(out.code, ui::ID_WIZFINISH);
  EXPECT_FALSE(out.failed || out.cancelled);
  EXPECT_EQ(efs_->file(dir1 + "/hello.726"), "g726 data");
  EXPECT_EQ(efs_->file(dir2 + "/hello.726"), "g726 data");
  EXPECT_EQ(result, "The announcement text has been installed successfully.");
}

TEST_F(AnstextTest, AMissingFolderIsMadeAndEqualFoldersGetTheFileOnce) {
  const std::string missing = files_->announcement_dir() + "/new";
  // Both texts name the same folder, which does not exist yet. The transfer reduces equal folders
  // to one, so one creation and one write are expected.
  files_->set_moh_dirs(missing, missing);
  wizard([](ui::PropertySheet&) {});
  RunAnstextWizard(0, "");
  EXPECT_EQ(efs_->created_, std::vector<std::string>{missing});
  EXPECT_EQ(efs_->file(missing + "/hello.726"), "g726 data");
  EXPECT_EQ(efs_->writes(), 1u);
}

// The question comes from the transfer's own thread and is shown on the wizard's.
TEST_F(AnstextTest, NoToTheOverwriteQuestionSkipsBothFoldersAndIsAskedOnTheWizardsThread) {
  // Only the first folder holds the file already. The answer No ends the whole loop, so the second
  // folder gets nothing although no question arises for it.
  efs_->add_file(dir1 + "/hello.726", "old");
  // Puts the job on a real second thread, so the question has to cross over to the wizard's
  // thread.
  host.workers_inline = false;
  ui::set_thread_checks(true);
  wizard([](ui::PropertySheet&) {});
  host.expect_message("should it be overwritten?", ui::IDNO);
  const AnstextOutcome out = RunAnstextWizard(0, "");
  // The checks are a global switch, so they are turned off again before the expectations run.
  ui::set_thread_checks(false);
  EXPECT_TRUE(out.cancelled);
  EXPECT_EQ(efs_->file(dir1 + "/hello.726"), "old");
  EXPECT_FALSE(efs_->has_file(dir2 + "/hello.726"));
  EXPECT_EQ(result, "The installation of the announcement text for Music on Hold was not completed successfully.");
}

TEST_F(AnstextTest, AnEmptyFileFailsAndAMissingOneIsRefusedOnTheFilePage) {
  const std::string empty = dir_ + "/empty.726";
  std::ofstream(empty, std::ios::binary).flush();
  host.expect_sheet("Upload Wizard", [&](ui::PropertySheet& sheet) {
    sheet.press(ui::SheetButton::Next);
    sheet.active_page()->type(IDC_FILE, dir_ + "/none.726");
    // The path page refuses a name it cannot find and stays open, so another name can be typed
    // into the same field.
    EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
    sheet.active_page()->type(IDC_FILE, empty);
    // The path page tests only that the file exists, so the empty file gets past it and fails in
    // the transfer.
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    host.advance(100);
    EXPECT_EQ(sheet.active_page()->text(IDC_DONE_TEXT), "The data transfer was cancelled due to an error. Click Next to proceed.");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    EXPECT_EQ(sheet.active_page()->text(IDC_RESULT),
              "The installation of the announcement text for Music on Hold was not completed successfully.");
    sheet.press(ui::SheetButton::Finish);
  });
  host.expect_message("The file " + dir_ + "/none.726 does not exist.", ui::IDOK);
  EXPECT_TRUE(RunAnstextWizard(0, "").failed);
  // The failure is noted before the folder loop, which then stops ahead of the upload.
  EXPECT_EQ(efs_->writes(), 0u);
}

TEST_F(AnstextTest, CancelDuringTheTransferKeepsTheWizardOpenAndEndsWithTheCancelText) {
  host.expect_sheet("Upload Wizard", [&](ui::PropertySheet& sheet) {
    sheet.press(ui::SheetButton::Next);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));  // the file given by the export
    // Cancel returns false because it stops the job and not the sheet; the user still goes through
    // the remaining pages.
    EXPECT_FALSE(sheet.press(ui::SheetButton::Cancel));
    host.advance(100);
    EXPECT_EQ(sheet.active_page()->text(IDC_DONE_TEXT), "The upload was cancelled. Click Next to proceed.");
    sheet.press(ui::SheetButton::Next);
    sheet.press(ui::SheetButton::Finish);
  });
  EXPECT_TRUE(RunAnstextWizard(0, local).cancelled);
  // A stopped upload leaves no partial file behind, as the transfer removes a target it did not
  // finish.
  EXPECT_FALSE(efs_->has_file(dir1 + "/hello.726"));
}

// The offline check comes before the connection is set up, so a bare fake service is enough here.
TEST(AnstextExport, AnOfflineSystemGetsTheMessageAndNoWizard) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  auto telvo = make_fake<FakeTelvo>();
  CurrentOfflineSystem offline(*telvo.get());
  host.expect_message("because the ZLT is offline", ui::IDOK);
  AnstextInstall(0, "/tmp/x.726");
}

// Having no current system is a quiet return, so not even a message may appear in the transcript.
TEST(AnstextExport, WithoutACurrentSystemNothingIsShown) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  AnstextInstall(0, "/tmp/x.726");
  EXPECT_TRUE(host.transcript().empty());
}

}  // namespace
}  // namespace onhold_test
