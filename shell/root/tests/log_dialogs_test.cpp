// The maintenance log (reading in batches, rows and info tips, a failing read) and the log
// export dialog (default range and file, the Export button, failures that keep it open).
#include "frvtop/log_dialogs.h"

#include <cstring>
#include <fstream>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "platform/eventlog_test_support.h"
#include "platform/registry/test_support.h"
#include "ui/list_control.h"
#include "ui/scripted_host.h"

namespace frvtools_test {
namespace {

namespace ui = platform::ui;
using platform::com::CoTaskMemAlloc;

// A fake system log of `n` records; record i has the notice "note i" and the date 1.6.2020 + i days
// (at noon UTC, the same day in every zone the tests run in).
class MaintenanceLogTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    ui::set_language(ui::Lang::En);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo10::maintenancelogsearch_begin>([](vs_cookie_t** out) {
      *out = cookie("c0");
      return S_OK;
    });
    // Plays the server's cursor protocol: begin hands out c0, and call number k of next returns
    // the cursor ck with up to `batch` further records. The tests read from cookies_ which cursors
    // came back, and in what order.
    server_->on<&ITelvo10::maintenancelogsearch_next>(
        [this](vs_cookie_t* in, unsigned batch, vs_maintenancelogsearchinfo_t** out) {
          // The cursor is counted bytes with no terminating null, so the text is built with its
          // length. It is noted before the failure check, so a failing call is counted too.
          cookies_.emplace_back(in->cookie.cookie_val, in->cookie.cookie_len);
          // fail_at_ counts calls from 1; 0 means that no call fails.
          if (fail_at_ && cookies_.size() == fail_at_) return E_FAIL;
          // The last batch may be shorter than asked for. Once next_ has reached records_, n is 0
          // and the call still succeeds with an empty list.
          const size_t first = next_, n = std::min<size_t>(batch, records_ - next_);
          next_ += n;
          // The structure, its list and the cursor's bytes are separate task allocations, because
          // the reader takes over all three and frees them.
          auto* info = static_cast<vs_maintenancelogsearchinfo_t*>(CoTaskMemAlloc(sizeof **out));
          // Task memory is not cleared, so fields not set below would otherwise hold chance
          // values.
          std::memset(info, 0, sizeof *info);
          info->cookie = cookie_value("c" + std::to_string(cookies_.size()));
          auto& list = info->maintenanceloginfolist;
          list.vs_maintenanceloginfolist_t_len = static_cast<u_int>(n);
          list.vs_maintenanceloginfolist_t_val =
              static_cast<vs_maintenanceloginfo_t*>(CoTaskMemAlloc(n * sizeof(vs_maintenanceloginfo_t)));
          for (size_t i = 0; i < n; ++i) list.vs_maintenanceloginfolist_t_val[i] = record(first + i);
          *out = info;
          return S_OK;
        });
    server_->on<&ITelvo10::maintenancelogsearch_end>([this](vs_cookie_t* in) {
      // Kept to show that the search is closed with the last cursor the server gave, not with the
      // first.
      ended_with_ = std::string(in->cookie.cookie_val, in->cookie.cookie_len);
      return S_OK;
    });
    make_online(4, 0);
    // Registered after the system is made, under the class the library names for a server at this
    // point.
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  void TearDown() override {
    registration_.reset();
    // The language is a global setting; clearing it keeps this test's choice out of the next one.
    ui::set_language(std::nullopt);
    CoreTest::TearDown();
  }
  // A cursor holding `text`, its bytes in task memory; `cookie` allocates the record too.
  static vs_cookie_t cookie_value(const std::string& text) {
    vs_cookie_t c{};
    c.cookie.cookie_len = static_cast<u_int>(text.size());
    // Allocated by itself, as the bytes are freed apart from the structure that points to them.
    c.cookie.cookie_val = static_cast<char*>(CoTaskMemAlloc(text.size()));
    std::memcpy(c.cookie.cookie_val, text.data(), text.size());
    return c;
  }
  static vs_cookie_t* cookie(const std::string& text) {
    auto* c = static_cast<vs_cookie_t*>(CoTaskMemAlloc(sizeof(vs_cookie_t)));
    *c = cookie_value(text);
    return c;
  }
  vs_maintenanceloginfo_t record(size_t i) {
    vs_maintenanceloginfo_t r{};
    r.cause = VS_MAINTENANCECAUSE_HARDWARE_DEFECT;
    // Record 7 fills the notice field to its last byte and leaves no room for a terminating null,
    // so a reader that looks for one would run on into the next field.
    const std::string notice = i == 7 ? std::string(64, 'N') : "note " + std::to_string(i);
    std::memcpy(r.notice, notice.data(), std::min<size_t>(notice.size(), sizeof r.notice));
    // Ten bytes without the null; the record was zeroed above, so the text is terminated all the
    // same.
    std::memcpy(r.clientuserinfo.computername.computername, "SERVICE-PC", 10);
    std::memcpy(r.userdisplayname.username, "Erika Muster", 12);
    // Record 1, for example, gets 1590969600 + 43200 + 86400 = 1591099200, noon UTC on 2 June
    // 2020.
    r.date = 1590969600u + 43200u + static_cast<u_int>(i) * 86400u;
    return r;
  }

  ComPtr<FakeTelvo> server_ = make_fake<FakeTelvo>(TelvoAnswers{10, false, false, false});
  std::unique_ptr<FakeClassRegistration> registration_;
  // The size of the log, the index of the first record not yet read, and the call that is to fail.
  // Tests change them before opening the log.
  size_t records_ = 45, next_ = 0, fail_at_ = 0;
  std::vector<std::string> cookies_;
  std::string ended_with_;
  ui::ScriptedHost host_;
  ui::HostScope scope_{host_};
};

TEST_F(MaintenanceLogTest, ReadsFortyFiveRecordsInFourCallsAndListsThem) {
  host_.expect_dialog(262, [](ui::Dialog& d) {
    ui::ListControl& list = *d.ctl(264).list;
    ASSERT_EQ(list.column_count(), 5);
    // The headings stay German although the language is English here; the dates in the rows do
    // follow the language.
    EXPECT_EQ(list.column(0).text, "Datum");
    EXPECT_EQ(list.column(4).text, "Notiz");
    // Fatal, because the rows up to 44 are read below.
    ASSERT_EQ(list.count(), 45);
    EXPECT_EQ(list.item_text(0, 1), "SERVICE-PC");
    EXPECT_EQ(list.item_text(0, 2), "Erika Muster");
    EXPECT_EQ(list.item_text(0, 4), "note 0");
    EXPECT_EQ(list.item_text(44, 4), "note 44");
    // Date and cause are merely checked to be there; the exact dates are the next test's subject.
    EXPECT_FALSE(list.item_text(0, 0).empty());
    EXPECT_FALSE(list.item_text(0, 3).empty());
    // A notice filling its whole field is shown whole, in the row and in its tip.
    EXPECT_EQ(list.item_text(7, 4), std::string(64, 'N'));
    EXPECT_EQ(list.info_tip(7), std::string(64, 'N'));
    EXPECT_EQ(list.info_tip(3), "note 3");
    d.click(ui::IDOK);
  });
  EXPECT_EQ(frvtop::ShowMaintenanceLog(0), ui::IDOK);
  // Each call hands back the cursor the one before it returned. The fourth call returned c4, and
  // that one goes to the end call.
  EXPECT_EQ(cookies_, (std::vector<std::string>{"c0", "c1", "c2", "c3"}));
  EXPECT_EQ(ended_with_, "c4");
  EXPECT_EQ(server_->count("CloseSession"), 1u);
}

TEST_F(MaintenanceLogTest, DatesAreWrittenInTheDialogsLanguage) {
  records_ = 2;
  const struct {
    ui::Lang lang;
    const char *first, *second;
  } cases[] = {
      {ui::Lang::En, "Monday, June 1, 2020", "Tuesday, June 2, 2020"},
      {ui::Lang::De, "Montag, 1. Juni 2020", "Dienstag, 2. Juni 2020"},
      {ui::Lang::Fr, "lundi 1er juin 2020", "mardi 2 juin 2020"},
  };
  for (const auto& c : cases) {
    ui::set_language(c.lang);
    // The fake keeps its position between searches; without the rewind the second language would
    // find the log already read to its end and get an empty list.
    next_ = 0;
    host_.expect_dialog(262, [&c](ui::Dialog& d) {
      ui::ListControl& list = *d.ctl(264).list;
      ASSERT_EQ(list.count(), 2);
      // The first of the month is tested for the French form "1er", which the second day does not
      // take.
      EXPECT_EQ(list.item_text(0, 0), c.first);
      EXPECT_EQ(list.item_text(1, 0), c.second);
      d.click(ui::IDOK);
    });
    EXPECT_EQ(frvtop::ShowMaintenanceLog(0), ui::IDOK);
  }
}

TEST_F(MaintenanceLogTest, AFailingReadIsReportedAndShowsNoDialog) {
  // The first batch arrives and the second call fails, so records already read must not be shown
  // as if they were the whole log.
  fail_at_ = 2;
  host_.expect_message("", ui::IDOK);
  EXPECT_EQ(frvtop::ShowMaintenanceLog(0), -1);
  // After a failed read the search is not ended, but the session is still closed, once.
  EXPECT_EQ(server_->count("maintenancelogsearch_end"), 0u);
  EXPECT_EQ(server_->count("CloseSession"), 1u);
}

TEST_F(MaintenanceLogTest, AnEmptyLogShowsAnEmptyList) {
  records_ = 0;
  host_.expect_dialog(262, [](ui::Dialog& d) {
    EXPECT_EQ(d.ctl(264).list->count(), 0);
    d.click(ui::IDOK);
  });
  EXPECT_EQ(frvtop::ShowMaintenanceLog(0), ui::IDOK);
  // One call with an empty batch is enough to end the reading; there is no second try.
  EXPECT_EQ(cookies_.size(), 1u);
}

class LogExportTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    ui::set_language(ui::Lang::En);
    platform::eventlog::testing::use_memory_log();
    // The variables are saved before they are pointed at the test's folder, so that the proposed
    // file and the lookup of the documents folder stay inside it. A variable that is not set is
    // saved as empty text.
    saved_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    saved_config_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("HOME", dir_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("HOME", saved_home_.c_str(), 1);
    // Empty stands for "was not set", so the variable is removed instead of being set to nothing.
    if (saved_config_.empty())
      ::unsetenv("XDG_CONFIG_HOME");
    else
      ::setenv("XDG_CONFIG_HOME", saved_config_.c_str(), 1);
    platform::eventlog::testing::reset_eventlog_state();
    ui::set_language(std::nullopt);
    CoreTest::TearDown();
  }
  std::string saved_home_, saved_config_;
  ui::ScriptedHost host_;
  ui::HostScope scope_{host_};
};

TEST_F(LogExportTest, ProposesTheDocumentsFolderElseHome) {
  // There is no user-dirs.dirs yet, so the home folder is the answer.
  EXPECT_EQ(frvtop::documents_folder(), dir_);
  ASSERT_TRUE(platform::make_directories(dir_ + "/config"));
  ASSERT_TRUE(platform::make_directories(dir_ + "/Dokumente"));
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before the folder is looked up. The $HOME in the entry has to be expanded by the reader.
  std::ofstream(dir_ + "/config/user-dirs.dirs") << "# written by a test\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  EXPECT_EQ(frvtop::documents_folder(), dir_ + "/Dokumente");

  // Set before the dialog is made, because its constructor fills in the proposals: the end of the
  // range is this time, while the start is fixed and does not follow the clock.
  host_.virtual_clock().set_wall_time(1700000000);
  frvtop::CLogExportDialog dialog;
  EXPECT_EQ(dialog.from, 915145200);
  EXPECT_EQ(dialog.to, 1700000000);
  EXPECT_EQ(dialog.file, dir_ + "/Dokumente/zltlog.xml");
}

TEST_F(LogExportTest, ExportIsEnabledByAFileNameAndAFailedExportKeepsTheDialog) {
  const std::string target = dir_ + "/picked.xml";
  host_.expect_dialog(239, [&](ui::Dialog& d) {
    EXPECT_EQ(d.ctl(230).datetime, 915145200);
    // An empty file name disables the button; the name picked through the button below enables it
    // again.
    d.type(232, "");
    EXPECT_FALSE(d.is_enabled(ui::IDOK));
    // Opens the file dialog, which the expectation further down answers with the target path.
    d.click(233);
    EXPECT_EQ(d.text(232), target);
    EXPECT_TRUE(d.is_enabled(ui::IDOK));
    // Into a folder that does not exist: the export fails, the dialog stays.
    d.type(232, dir_ + "/missing/zltlog.xml");
    d.click(ui::IDOK);
    // The failure is reported by the one message scripted below, and the dialog can then be used
    // again with another path.
    EXPECT_FALSE(d.ended());
    d.type(232, target);
    d.click(ui::IDOK);
  });
  // These answers are used while do_modal runs, so they must be in place before it, though they
  // stand after the dialog's script.
  host_.expect_file_dialog(target);
  host_.expect_message("", ui::IDOK);
  frvtop::CLogExportDialog dialog;
  EXPECT_EQ(dialog.do_modal(), ui::IDOK);
  // The file can be opened, so the second export after the failed one really wrote it.
  std::ifstream written(target);
  EXPECT_TRUE(written.good());
}

}  // namespace
}  // namespace frvtools_test
