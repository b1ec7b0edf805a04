// The time-announcement page and its install dialog over the test file system's languages.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "frvtools/zip.h"
#include "holdfiles_fixture.h"
#include "platform/paths.h"
#include "time_page.h"
#include "ui/dialog.h"
#include "ui/host.h"

namespace holdfiles_test {
namespace {

using Names = std::vector<std::string>;

TEST(HoldFilesLanguageIni, TheNeutralSectionGivesTheValuesWithoutRegardToCase) {
  const LanguageIni a = ParseLanguageIni("[de]\napplication=ivm\n[ Neutral ]\r\nApplication = Awake \r\nLANGUAGE=ENG\n");
  EXPECT_EQ(a.application, "Awake");
  EXPECT_EQ(a.language, "ENG");
  const LanguageIni b = ParseLanguageIni("application=awake\n[neutral]\n;language=GER\nlanguage\n");
  EXPECT_EQ(b.application, "");  // outside a section
  EXPECT_EQ(b.language, "");
  EXPECT_EQ(ParseLanguageIni("[neutral]\nlanguage=" + std::string(9500, 'x')).language.size(), 9000u);
}

class TimePageTest : public HoldFilesTest {
 protected:
  void SetUp() override {
    HoldFilesTest::SetUp();
    languages_ = &efs().area<EfsTimeLanguages>();
  }
  EfsTimeLanguages& languages() { return *languages_; }

  // A language archive with "language.ini" (none when `ini` is empty) and two clock files.
  std::string archive(const std::string& name, const std::string& ini) {
    const std::string root = platform::make_temp_dir("holdfiles-qyd");
    std::vector<std::string> names = {"00.726", "01.726"};
    std::ofstream(root + "/00.726") << "zero";
    std::ofstream(root + "/01.726") << "one";
    if (!ini.empty()) {
      std::ofstream(root + "/language.ini") << ini;
      names.push_back("language.ini");
    }
    std::vector<const char*> list;
    for (const std::string& n : names) list.push_back(n.c_str());
    const std::string path = dir_ + "/" + name;
    EXPECT_EQ(FrvZip(path.c_str(), root.c_str(), static_cast<int>(list.size()), list.data()), S_OK);
    platform::remove_tree(root);
    return path;
  }
  std::string english() { return archive("english.qyd", "[neutral]\napplication=awake\nlanguage=ENG\n"); }
  // The install dialog runs its transfer on the first tick of its timer.
  void transfer(bool cancel = false) {
    host.expect_dialog(IDD_TIME_INSTALL, [this, cancel](ui::Dialog& d) {
      if (cancel) d.click(ui::IDCANCEL);
      for (int i = 0; i < 5 && !d.ended(); ++i) host.advance(100);
      EXPECT_TRUE(d.ended());
    });
  }

 private:
  EfsTimeLanguages* languages_ = nullptr;
};

TEST_F(TimePageTest, TheLanguagesAreListedWithTheirMarksAndTheLimitDisablesAdd) {
  languages().add(VS_LANGUAGE_GERMAN);
  languages().add(VS_LANGUAGE_FRENCH, VS_INSTALLED_IVM);
  languages().add(VS_LANGUAGE_ITALIAN, VS_INSTALLED_AWAKE, true);
  limits[VS_SYSPARAM_MAX_AWAKE_IVM_LANGUGES_NUM] = 3;
  host.expect_sheet("Install files", [](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 3);
    sheet.select_page(2);
    ui::PropertyPage& page = sheet.page(2);
    EXPECT_EQ(names(page), (Names{"French *", "German", "Italian"}));
    EXPECT_EQ(list(page).item_text(2, 1), "Faulty, please install again.");
    EXPECT_EQ(page.text(IDC_INFO), "* This language can only be edited at the IVM dialogue.");
    EXPECT_FALSE(page.is_enabled(IDC_ADD));
    // the voice mail's language stays
    select(page, "French *");
    page.click(IDC_REMOVE);
    EXPECT_EQ(names(page).size(), 3u);
    sheet.press(ui::SheetButton::Cancel);
  });
  host.expect_message("The language \"French\" can not be deleted", ui::IDOK);
  EXPECT_EQ(run(true), S_FALSE);
}

// Removing a language greys Remove and frees Add at the limit; OK deletes it on the system. The
// last language of the list (Swedish) is named like the others.
TEST_F(TimePageTest, ARemovedLanguageFreesAddAndOkDeletesIt) {
  languages().add(VS_LANGUAGE_GERMAN);
  languages().add(VS_LANGUAGE_SWEDISH);
  limits[VS_SYSPARAM_MAX_AWAKE_IVM_LANGUGES_NUM] = 2;
  host.expect_sheet("Install files", [](ui::PropertySheet& sheet) {
    sheet.select_page(2);
    ui::PropertyPage& page = sheet.page(2);
    EXPECT_EQ(names(page), (Names{"German", "Swedish"}));
    EXPECT_FALSE(page.is_enabled(IDC_ADD));
    select(page, "German");
    page.click(IDC_REMOVE);
    EXPECT_EQ(names(page), Names{"Swedish"});
    EXPECT_FALSE(page.is_enabled(IDC_REMOVE)) << "the removed row took the selection with it";
    EXPECT_TRUE(page.is_enabled(IDC_ADD));
    EXPECT_TRUE(sheet.apply_enabled());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(run(true), S_OK);
  EXPECT_EQ(languages().deleted(), std::vector<vs_language_t>{VS_LANGUAGE_GERMAN});
  EXPECT_FALSE(efs().has_folder(languages().folder(VS_LANGUAGE_GERMAN)));
  EXPECT_EQ(languages().records().size(), 1u);
}

// An added language shows the archive it will be installed from and takes its place under the
// limit; when its install fails on Apply, the place is free again.
TEST_F(TimePageTest, AnAddedLanguageShowsItsArchiveAndHoldsItsPlaceUntilItFails) {
  limits[VS_SYSPARAM_MAX_AWAKE_IVM_LANGUGES_NUM] = 1;
  efs().add_volume("/ide", 1024, 100, 10);  // no room: the install fails
  const std::string chosen = english();
  host.expect_sheet("Install files", [&](ui::PropertySheet& sheet) {
    sheet.select_page(2);
    ui::PropertyPage& page = sheet.page(2);
    EXPECT_TRUE(page.is_enabled(IDC_ADD));
    page.click(IDC_ADD);
    EXPECT_EQ(list(page).item_text(0, 1), chosen) << "not the mark of a faulty language";
    EXPECT_FALSE(page.is_enabled(IDC_ADD)) << "the limit is reached";
    EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
    EXPECT_EQ(names(page), Names{});
    EXPECT_TRUE(page.is_enabled(IDC_ADD)) << "the language that failed left its place";
    sheet.press(ui::SheetButton::Cancel);
  });
  host.expect_file_dialog(chosen);
  host.expect_dialog(IDD_TIME_INSTALL, [this](ui::Dialog& d) {
    for (int i = 0; i < 5 && !d.ended(); ++i) host.advance(100);
  });
  host.expect_message("not enough disk space", ui::IDOK);
  host.expect_message("English could not be installed.", ui::IDOK);
  run(true);
  EXPECT_EQ(languages().records().size(), 0u);
}

// The voice mail's language is not replaced by an archive of the same language: it is said, and
// neither the list nor the system changes.
TEST_F(TimePageTest, AnArchiveOfTheVoiceMailsLanguageChangesNothing) {
  languages().add(VS_LANGUAGE_ENGLISH, VS_INSTALLED_IVM);
  host.expect_sheet("Install files", [](ui::PropertySheet& sheet) {
    sheet.select_page(2);
    sheet.page(2).click(IDC_ADD);
    EXPECT_EQ(names(sheet.page(2)), Names{"English *"});
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  host.expect_file_dialog(english()).expect_message("can not be overwritten", ui::IDOK);
  run(true);
  EXPECT_EQ(languages().creates(), 0u);
  EXPECT_EQ(languages().deleted(), std::vector<vs_language_t>{});
}

TEST_F(TimePageTest, UnusableArchivesAreRefusedWithTheirReason) {
  struct Case {
    std::string ini, shown;
  } cases[] = {
      {"", "The ini-file is completely missing."},
      {"[neutral]\nlanguage=ENG\n", "there is no application entry"},
      {"[neutral]\napplication=ivm\nlanguage=ENG\n", "designated for the ivm application"},
      {"[neutral]\napplication=awake\nlanguage=eng\n", "a language (eng) which is not supported"},
  };
  host.expect_sheet("Install files", [](ui::PropertySheet& sheet) {
    sheet.select_page(2);
    for (int i = 0; i < 4; ++i) sheet.page(2).click(IDC_ADD);
    EXPECT_EQ(names(sheet.page(2)), Names{});
    sheet.press(ui::SheetButton::Cancel);
  });
  int n = 0;
  for (const Case& c : cases)
    host.expect_file_dialog(archive("a" + std::to_string(n++) + ".qyd", c.ini)).expect_message(c.shown, ui::IDOK);
  EXPECT_EQ(run(true), S_FALSE);
}

TEST_F(TimePageTest, AnAddedLanguageIsCreatedAndItsArchiveUploadedIntoItsFolder) {
  host.expect_sheet("Install files", [](ui::PropertySheet& sheet) {
    sheet.select_page(2);
    sheet.page(2).click(IDC_ADD);
    EXPECT_EQ(list(sheet.page(2)).item_text(0, 0), "English");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  host.expect_file_dialog(english());
  transfer();
  EXPECT_EQ(run(true), S_OK);
  ASSERT_EQ(languages().records().size(), 1u);
  EXPECT_EQ(languages().records()[0].installed, VS_INSTALLED_AWAKE);
  const std::string folder = languages().folder(VS_LANGUAGE_ENGLISH);
  EXPECT_EQ(efs().file(folder + "/00.726"), "zero");
  EXPECT_EQ(efs().file(folder + "/01.726"), "one");
}

TEST_F(TimePageTest, ReplacingALanguageAsksFirstThenDeletesAndCreatesIt) {
  languages().add(VS_LANGUAGE_ENGLISH);
  host.expect_sheet("Install files", [](ui::PropertySheet& sheet) {
    sheet.select_page(2);
    sheet.page(2).click(IDC_ADD);
    EXPECT_EQ(names(sheet.page(2)), Names{"English"});
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  host.expect_file_dialog(english()).expect_message("The language \"English\" does already exist", ui::IDYES);
  transfer();
  EXPECT_EQ(run(true), S_OK);
  EXPECT_EQ(languages().deleted(), std::vector<vs_language_t>{VS_LANGUAGE_ENGLISH});
  EXPECT_EQ(languages().creates(), 1u);
  EXPECT_EQ(efs().file(languages().folder(VS_LANGUAGE_ENGLISH) + "/00.726"), "zero");  // not the old "clock"
}

TEST_F(TimePageTest, AFailedUploadKeepsTheSheetOpenAndLeavesNoLanguageFolder) {
  efs().add_volume("/ide", 1024, 100, 10);  // 10240 bytes: no room beside the margin
  host.expect_sheet("Install files", [this](ui::PropertySheet& sheet) {
    sheet.select_page(2);
    sheet.page(2).click(IDC_ADD);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(efs().has_folder(languages().folder(VS_LANGUAGE_ENGLISH)));
    EXPECT_EQ(names(sheet.page(2)), Names{});
    sheet.press(ui::SheetButton::Cancel);
  });
  host.expect_file_dialog(english());
  host.expect_dialog(IDD_TIME_INSTALL, [this](ui::Dialog& d) {
    for (int i = 0; i < 5 && !d.ended(); ++i) host.advance(100);
  });
  host.expect_message("not enough disk space", ui::IDOK);
  host.expect_message("English could not be installed.", ui::IDOK);
  EXPECT_EQ(run(true), S_OK);  // the language was made and deleted again
  EXPECT_EQ(languages().records().size(), 0u);
}

// With the transfer on its own thread (the model checks every call's thread): the refusal of
// the free space is shown on the dialog's thread.
TEST_F(TimePageTest, OnItsOwnThreadTheTransferShowsItsErrorsOnTheDialogsThread) {
  efs().add_volume("/ide", 1024, 100, 10);
  host.workers_inline = false;
  ui::set_thread_checks(true);
  host.expect_sheet("Install files", [](ui::PropertySheet& sheet) {
    sheet.select_page(2);
    sheet.page(2).click(IDC_ADD);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    sheet.press(ui::SheetButton::Cancel);
  });
  host.expect_file_dialog(english());
  host.expect_dialog(IDD_TIME_INSTALL, [this](ui::Dialog& d) {
    for (int i = 0; i < 1000000 && !d.ended(); ++i) {
      host.advance(100);
      std::this_thread::yield();
    }
  });
  host.expect_message("not enough disk space", ui::IDOK);
  host.expect_message("English could not be installed.", ui::IDOK);
  run(true);
  ui::set_thread_checks(false);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_FALSE(efs().has_folder(languages().folder(VS_LANGUAGE_ENGLISH)));
}

// A file of the archive that does not go through asks the transfer's Retry/Cancel box; the job
// asks it through the dialog's thread (a box made by the job itself fails the test), and Cancel
// there is a cancel of the install: the language is not installed and its folder goes.
TEST_F(TimePageTest, TheTransfersRetryBoxIsAskedOnTheDialogsThread) {
  const std::string key = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
  reg::store().set_value(reg::Hive::CurrentUser, key, "MaxSilentRetries", reg::Value::string("0"));
  host.expect_sheet("Install files", [](ui::PropertySheet& sheet) {
    sheet.select_page(2);
    sheet.page(2).click(IDC_ADD);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    sheet.press(ui::SheetButton::Cancel);
  });
  host.expect_file_dialog(english());
  efs().fail_on(languages().folder(VS_LANGUAGE_ENGLISH) + "/01.726");
  transfer();
  host.expect_message("A problem was encountered while transferring 01.726", ui::IDCANCEL);
  host.expect_message("Because installation was cancelled, English was not installed.", ui::IDOK);
  run(true);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_FALSE(efs().has_folder(languages().folder(VS_LANGUAGE_ENGLISH)));
}

TEST_F(TimePageTest, CancelInTheInstallDialogStopsBeforeAnyByteIsSent) {
  host.expect_sheet("Install files", [this](ui::PropertySheet& sheet) {
    sheet.select_page(2);
    sheet.page(2).click(IDC_ADD);
    const unsigned writes = efs().writes();
    sheet.press(ui::SheetButton::Ok);
    EXPECT_EQ(efs().writes(), writes);
    sheet.press(ui::SheetButton::Cancel);
  });
  host.expect_file_dialog(english());
  transfer(true);
  host.expect_message("Because installation was cancelled, English was not installed.", ui::IDOK);
  run(true);
  EXPECT_FALSE(efs().has_folder(languages().folder(VS_LANGUAGE_ENGLISH)));
}

// Cancel while the archive goes reaches the transfer: it stops at its next report, so of the
// archive's three files at most the one under way is written.
TEST_F(TimePageTest, CancelDuringTheUploadStopsItAtItsNextReport) {
  host.expect_sheet("Install files", [](ui::PropertySheet& sheet) {
    sheet.select_page(2);
    sheet.page(2).click(IDC_ADD);
    sheet.press(ui::SheetButton::Ok);
    sheet.press(ui::SheetButton::Cancel);
  });
  host.expect_file_dialog(english());
  unsigned written = 0;
  host.expect_dialog(IDD_TIME_INSTALL, [this, &written](ui::Dialog& d) {
    // The upload's lock file is the first thing made in the target: Cancel is pressed then.
    efs().telvo().on<&ITelvo::fsitem_create>([&d](const char*, vs_fsiteminfo_t* info, vs_fsiteminfo_t** out) {
      // The person's click comes from the GUI thread while the job runs; inline, it is played here.
      ui::WorkerJobScope person(false);
      if (!d.ended()) d.click(ui::IDCANCEL);
      *out = EfsFake::task_copy(*info);
      return S_OK;
    });
    const unsigned before = efs().writes();
    for (int i = 0; i < 5 && !d.ended(); ++i) host.advance(100);
    EXPECT_TRUE(d.ended());
    written = efs().writes() - before;
  });
  host.expect_message("Because installation was cancelled, English was not installed.", ui::IDOK);
  run(true);
  EXPECT_LE(written, 1u) << "the upload went on after Cancel";
  EXPECT_FALSE(efs().has_folder(languages().folder(VS_LANGUAGE_ENGLISH)));
}

TEST_F(TimePageTest, AServiceErrorInTheApplyKeepsTheSheetOpen) {
  languages().fail_create();
  host.expect_sheet("Install files", [](ui::PropertySheet& sheet) {
    sheet.select_page(2);
    sheet.page(2).click(IDC_ADD);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_TRUE(sheet.page(2).modified());
    sheet.press(ui::SheetButton::Cancel);
  });
  host.expect_file_dialog(english());
  host.expect_message("refused the language", ui::IDOK);
  EXPECT_EQ(run(true), S_FALSE);
}

}  // namespace
}  // namespace holdfiles_test
