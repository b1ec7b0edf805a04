// The quick-info dialog: what it shows of the records of the three interface forms.
#include "frvtop/quick_info.h"

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "platform/eventlog_test_support.h"
#include "ui/dialog.h"
#include "ui/scripted_host.h"

namespace frvtools_test {
namespace {

namespace ui = platform::ui;

TEST(QuickInfoText, MaintenanceLinesInTheirOrder) {
  struct Case {
    ui::Lang lang;
    uint32_t restrictions, failed;
    std::vector<std::string> lines;
  } cases[] = {
      {ui::Lang::En, 7, 2, {"Active redundancy mode", "Passive redundancy mode", "2 failed modules", "Flash card read-only"}},
      {ui::Lang::En, 0, 0, {"None"}},
      {ui::Lang::En, 1, 0, {"Flash card read-only"}},
      {ui::Lang::En, 2, 11, {"Passive redundancy mode", "11 failed modules"}},
      // One module reads with the singular.
      {ui::Lang::En, 0, 1, {"1 failed module"}},
      {ui::Lang::De, 0, 1, {"1 ausgefallene Baugruppe"}},
      {ui::Lang::De, 0, 2, {"2 ausgefallene Baugruppen"}},
      {ui::Lang::Fr, 0, 1, {"1 module en panne"}},
      {ui::Lang::Fr, 0, 3, {"3 modules en panne"}},
  };
  for (const Case& c : cases) {
    ui::set_language(c.lang);
    EXPECT_EQ(frvtop::QuickInfoMaintenanceLines(c.restrictions, c.failed), c.lines);
  }
  ui::set_language(ui::Lang::En);
  EXPECT_EQ(frvtop::QuickInfoUptime(0), "0 / 00 / 00");
  EXPECT_EQ(frvtop::QuickInfoUptime(3 * 86400 + 5 * 3600 + 7 * 60 + 59), "3 / 05 / 07");
  ui::set_language(std::nullopt);
}

class QuickInfoTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::eventlog::testing::use_memory_log();
    ui::set_language(ui::Lang::En);
  }
  void TearDown() override {
    registration_.reset();
    ui::set_language(std::nullopt);
    platform::eventlog::testing::reset_eventlog_state();
    CoreTest::TearDown();
  }
  // An online system of `major.minor` whose server answers the interfaces of `answers`.
  void serve(uint32_t major, uint32_t minor, TelvoAnswers answers) {
    system_ = make_online(major, minor);
    server_ = make_fake<FakeTelvo>(answers);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  // Shows the dialog and keeps the texts, visibility and bar position of its controls.
  void show() {
    host_.expect_dialog(260, [this](ui::Dialog& d) {
      for (int id : {208, 209, 224, 256, 257, 258, 259, 281}) {
        texts_[id] = d.text(id);
        visible_[id] = d.ctl(id).visible;
        enabled_[id] = d.ctl(id).enabled;
      }
      bar_ = d.ctl(251).pos;
      d.click(ui::IDOK);
    });
    ASSERT_EQ(frvtop::ShowQuickInfo(1, system_.get()), S_OK);
  }
  static vs_quickinfo_t record(uint32_t used, uint32_t cap) {
    vs_quickinfo_t q{};
    q.flashcardused = used;
    q.flashcardcap = cap;
    q.uptime = 86400 + 3600 + 60;
    q.lastmaintenanceloginfo.date = 0xFFFFFFFF;
    return q;
  }

  ui::ScriptedHost host_;
  ui::HostScope scope_{host_};
  ComPtr<FakeSystem> system_;
  ComPtr<FakeTelvo> server_;
  std::unique_ptr<FakeClassRegistration> registration_;
  std::map<int, std::string> texts_;
  std::map<int, bool> visible_, enabled_;
  int bar_ = -1;
};

TEST_F(QuickInfoTest, Version12ReadsTheFirstFormAndHidesTheScheduledReset) {
  serve(5, 1, TelvoAnswers{10, false, false, false});
  server_->on<&ITelvo10::quickinfo_get>([](vs_quickinfo_t** out) {
    *out = task_new(record(250000000, 1000000000));
    return S_OK;
  });
  show();
  EXPECT_EQ(texts_[259], "750 MB of 1000 MB (75%) available");
  EXPECT_EQ(bar_, 25);
  EXPECT_EQ(texts_[258], "1 / 01 / 01");
  EXPECT_FALSE(visible_[281]);
  EXPECT_FALSE(visible_[209]);
  EXPECT_EQ(texts_[208], "No documented maintenance");
  EXPECT_FALSE(enabled_[224]);
  EXPECT_EQ(texts_[257], "_OZK5147");  // release 5.1, build 47 of the login reply
}

TEST_F(QuickInfoTest, Version13WithAPastResetShowsADashAndNoFlashCard) {
  serve(6, 0, TelvoAnswers{10, true, false, false});
  server_->on<&ITelvo13::quickinfo2_get>([](vs_quickinfo2_t** out) {
    vs_quickinfo2_t q{};
    q.quickinfo = record(0, 0);
    q.resettime = 1000;
    *out = task_new(q);
    return S_OK;
  });
  server_->on<&ITelvo::time_get>([](unsigned int** out) {
    *out = task_new(5000u);
    return S_OK;
  });
  show();
  EXPECT_TRUE(visible_[209]);
  EXPECT_EQ(texts_[209], "-");
  EXPECT_EQ(texts_[259], "");
  EXPECT_EQ(bar_, 0);
  EXPECT_EQ(server_->count("quickinfo_get"), 0u);
}

TEST_F(QuickInfoTest, TheLastMaintenanceAndTheScheduledResetInTheDialogsLanguage) {
  serve(6, 0, TelvoAnswers{10, true, false, false});
  server_->on<&ITelvo13::quickinfo2_get>([](vs_quickinfo2_t** out) {
    vs_quickinfo2_t q{};
    q.quickinfo = record(0, 0);
    q.quickinfo.lastmaintenanceloginfo.date = 1590969600u + 43200u;  // 1 June 2020, noon UTC
    q.resettime = 1591086600u;                                        // 2 June 2020, 08:30 UTC
    *out = task_new(q);
    return S_OK;
  });
  server_->on<&ITelvo::time_get>([](unsigned int** out) {
    *out = task_new(1591000000u);
    return S_OK;
  });
  const struct {
    ui::Lang lang;
    const char *last, *reset;
  } cases[] = {
      {ui::Lang::En, "Monday, June 1, 2020", "Tuesday, June 2, 2020 08:30:00"},
      {ui::Lang::De, "Montag, 1. Juni 2020", "Dienstag, 2. Juni 2020 08:30:00"},
      {ui::Lang::Fr, "lundi 1er juin 2020", "mardi 2 juin 2020 08:30:00"},
  };
  for (const auto& c : cases) {
    ui::set_language(c.lang);
    show();
    EXPECT_EQ(texts_[208], c.last);
    EXPECT_EQ(texts_[209], c.reset);
    EXPECT_TRUE(enabled_[224]);
  }
}

// A quick info that could not be read is told, and no dialog of nothing ("1 January 1970",
// "0 / 00 / 00") follows: the failure is the answer.
TEST_F(QuickInfoTest, AServiceErrorIsReportedAndNoDialogOfNothingFollows) {
  serve(6, 2, TelvoAnswers{10, true, true, false});
  server_->on<&ITelvo15::quickinfo3_get>([](vs_quickinfo3_t**) -> HRESULT {
    set_thread_error(u"no quick info");
    return E_FAIL;
  });
  host_.expect_message("no quick info", ui::IDOK);
  EXPECT_EQ(frvtop::ShowQuickInfo(1, system_.get()), E_FAIL);
  EXPECT_EQ(host_.pending(), 0u);
}

}  // namespace
}  // namespace frvtools_test
