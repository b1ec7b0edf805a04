// The feature overview's "Advanced" options page over a FakeTelvo at interface versions 4 to 13.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "options_page.h"
#include "platform/registry/test_support.h"
#include "platform/shell/folder.h"
#include "record_values.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace featureview_test {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvfeatureview;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;

// Each test calls online() to build a fake server, sets `mask` or `answer`, and then drives the
// page through show(), which takes the same route as the shell: handler, AddPages(), sheet. The
// server's lambdas capture the fixture and read these fields when they are called, so a test may
// change them after online() and even while the sheet is open.
class OptionsPageTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(module_resources());
  }
  // The registration holds the server's interface, so it is dropped before the server, and both go
  // before the base fixture is torn down.
  void TearDown() override {
    module_.reset();
    scope_.reset();
    registration_.reset();
    server_.reset();
    CoreTest::TearDown();
  }

  // A system of interface version `version` whose server answers the chain up to `chain`.
  void online(int version, int chain = 0) {
    FRVOZKRELEASEINFO release{};
    // The release table counts from 0: version 4 is entry 3.
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    if (!chain) chain = version;
    TelvoAnswers a;
    // Versions up to 10 form one chain of interfaces; above that a single later interface is named
    // besides. online(12) gives chain 10 and later 12, online(10, 9) gives chain 9 and no later
    // one.
    a.chain = chain < 10 ? chain : 10;
    a.later = chain > 10 ? chain : 0;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    // The getters hand out a fresh task-memory block each time, because the page frees what it
    // receives.
    server_->on<&ITelvo4::vtoptionmask_get>([this](unsigned int** out) { return *out = task_copy(mask[0]), S_OK; });
    // The one-word setter only records the call. Unlike the four-word setter below it leaves
    // `mask` alone, so a page opened again would not show the write.
    server_->on<&ITelvo4::vtoptionmask_set>([this](unsigned int word, vs_bool_t** out) {
      written.push_back({word, 0, 0, 0});
      return *out = task_copy(answer), S_OK;
    });
    server_->on<&ITelvo10::vtoptionmask_get2>([this](vs_vtoptionmask_t** out) {
      return *out = task_copy(vs_vtoptionmask_t{mask[0], mask[1], mask[2], mask[3]}), S_OK;
    });
    server_->on<&ITelvo10::vtoptionmask_set2>([this](vs_vtoptionmask_t m, vs_bool_t** out) {
      written.push_back({m.optionmask1, m.optionmask2, m.optionmask3, m.optionmask4});
      // A refused write is recorded in `written` but does not reach `mask`, so a test can tell an
      // attempt from a change.
      if (answer == vs_bool_true) mask = written.back();
      return *out = task_copy(answer), S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor);
    // The fake is registered under the id FrvGetBestTelvoCLSID() answers once the system is
    // online, so no id is fixed per version here.
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  // Opens the overview's properties with the handler's page and runs `script` on the sheet;
  // returns the sheet's answer.
  int show(const std::function<void(ui::PropertySheet&, ui::PropertyPage&, ui::ListControl&)>& script) {
    com::ComPtr<shell::IShellPropSheetExt> handler;
    EXPECT_EQ(CreateAdtSheet(nullptr, shell::IShellPropSheetExt::iid, handler.put_void()), S_OK);
    std::vector<ui::PageHandle> pages;
    // The callback has to answer true: AddPages() turns a false answer into E_FAIL.
    EXPECT_EQ(handler->AddPages([&](ui::PageHandle p) { return pages.push_back(p), true; }, 0), S_OK);
    // Without exactly one page the script never runs; -1 also keeps pages[0] from being read on an
    // empty vector.
    if (pages.size() != 1) return -1;
    ui::PropertySheet sheet("System features");
    sheet.add_page(pages[0]);
    // The script is registered before do_modal(), because it runs while the sheet is shown.
    host.expect_sheet("System features", [&](ui::PropertySheet& shown) {
      ui::PropertyPage& page = shown.page(0);
      script(shown, page, *page.ctl(IDC_OPTION_LIST).list);
    });
    return sheet.do_modal(0);
  }
  static std::vector<std::string> texts(ui::ListControl& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item_text(i));
    return out;
  }
  // Rows and option numbers drift apart once options are hidden. At version 10 eight numbers below
  // 40 have no row, so option 40 sits in row 31; -1 means that the option has no row.
  static int row_of(ui::ListControl& list, int option) {
    for (int i = 0; i < list.count(); ++i)
      if (list.item_text(i) == "Option " + std::to_string(option)) return i;
    return -1;
  }

  // The system's options as the getters answer them: option n is bit (n - 1) % 32 of word (n - 1)
  // / 32, so option 40 is bit 7 of word 1.
  std::array<uint32_t, 4> mask{};
  // One entry for each setter call in order, refused ones included; a one-word write fills the
  // other three words with 0.
  std::vector<std::array<uint32_t, 4>> written;
  vs_bool_t answer = vs_bool_true;
  ui::ScriptedHost host;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

// Which options get a row, by version.
TEST(OptionRows, ReleasesHideTheOptionsTheyNoLongerUse) {
  auto has = [](const std::vector<int>& rows, int n) { return std::find(rows.begin(), rows.end(), n) != rows.end(); };
  // Below version 10 no option is hidden, so the 32 bits of the single word give 32 rows.
  const std::vector<int> v9 = OptionRows(9);
  ASSERT_EQ(v9.size(), 32u);
  EXPECT_EQ(v9.front(), 1);
  EXPECT_EQ(v9.back(), 32);
  // The row counts start from 128 options less the 8 hidden from version 10 on. Version 10 also
  // drops 53 and 54 (118), version 11 drops 44 to 48 as well (113), version 12 drops 35 and 44 to
  // 48 but brings 53 and 54 back (114), and version 13 loses these two again (112).
  struct Case {
    unsigned version;
    size_t rows;
    bool o35, o44_48, o53_54;
  } cases[] = {{10, 118, true, true, false}, {11, 113, true, false, false}, {12, 114, false, false, true},
               {13, 112, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const std::vector<int> rows = OptionRows(c.version);
    EXPECT_EQ(rows.size(), c.rows);
    for (int gone : {5, 6, 9, 11, 12, 17, 21, 28}) EXPECT_FALSE(has(rows, gone)) << gone;
    EXPECT_EQ(has(rows, 35), c.o35);
    for (int n = 44; n <= 48; ++n) EXPECT_EQ(has(rows, n), c.o44_48) << n;
    EXPECT_EQ(has(rows, 53), c.o53_54);
    EXPECT_EQ(has(rows, 54), c.o53_54);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
  }
}

// This calls the handler directly, since show() expects AddPages() to succeed. The version is
// checked before a page is made, so the callback is not reached.
TEST_F(OptionsPageTest, BelowVersionFourThereIsNoPage) {
  online(3);
  com::ComPtr<shell::IShellPropSheetExt> handler;
  ASSERT_EQ(CreateAdtSheet(nullptr, shell::IShellPropSheetExt::iid, handler.put_void()), S_OK);
  int added = 0;
  EXPECT_EQ(handler->AddPages([&](ui::PageHandle) { return ++added, true; }, 0), com::E_FAIL);
  EXPECT_EQ(added, 0);
}

// Version 4: one word, 32 rows, the release-4.0 notes hidden; OK writes the word back.
TEST_F(OptionsPageTest, VersionFourShowsOneWordAndWritesIt) {
  online(4);
  mask[0] = 0x80000011u;  // options 1, 5 and 32
  show([&](ui::PropertySheet& sheet, ui::PropertyPage& page, ui::ListControl& list) {
    ASSERT_EQ(list.count(), 32);
    EXPECT_EQ(list.item_text(0), "Option 1");
    EXPECT_TRUE(list.checked(0));
    // Option 5 has a row here, although it is hidden from version 10 on.
    EXPECT_TRUE(list.checked(4));
    EXPECT_FALSE(list.checked(5));
    EXPECT_TRUE(list.checked(31));
    EXPECT_FALSE(page.ctl(IDC_OBSOLETE_4).visible);
    EXPECT_FALSE(page.modified());  // filling marks nothing
    list.click_check(1);
    EXPECT_TRUE(page.modified());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(written.size(), 1u);
  // Row 1 is option 2, so the click adds bit 1: 0x80000011 becomes 0x80000013.
  EXPECT_EQ(written[0][0], 0x80000013u);
}

// Version 10: four words; hidden options are written as 0 bits; a selection change alone does
// not mark the page.
TEST_F(OptionsPageTest, VersionTenClearsHiddenOptionsAndMarksOnlyCheckChanges) {
  online(10);
  mask = {1u << 4 | 1u << 0, 1u << 2, 0, 1u << 31};  // options 5 (hidden), 1, 35, 128
  show([&](ui::PropertySheet& sheet, ui::PropertyPage& page, ui::ListControl& list) {
    EXPECT_EQ(list.count(), 118);
    EXPECT_TRUE(page.ctl(IDC_OBSOLETE_4).visible);
    EXPECT_EQ(row_of(list, 5), -1);
    ASSERT_GE(row_of(list, 35), 0);
    EXPECT_TRUE(list.checked(row_of(list, 35)));
    // Selecting a row changes its state but not its check image, and the page compares only the
    // images.
    list.user_select(3);
    EXPECT_FALSE(page.modified());
    const int r = row_of(list, 40);
    list.click_check(r);
    EXPECT_TRUE(page.modified());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(written.size(), 1u);
  // The words are rebuilt from the rows, so word 0 falls from 0x11 to 1 as option 5 has no row.
  // Word 1 keeps bit 2 (option 35) and gains bit 7 (option 40).
  EXPECT_EQ(written[0], (std::array<uint32_t, 4>{1u, 1u << 2 | 1u << 7, 0, 1u << 31}));
}

// A server without the interface the version needs: nothing was read, so OK writes nothing over
// the system's options.
TEST_F(OptionsPageTest, WithoutTheInterfaceOkWritesNothing) {
  online(10, 9);
  // With every bit set, a read that did get through would show up as a checked first row.
  mask = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  show([&](ui::PropertySheet& sheet, ui::PropertyPage&, ui::ListControl& list) {
    EXPECT_FALSE(list.checked(0));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_TRUE(written.empty());
}

// The service refusing the write (false): shown, the sheet stays open and the page modified; a
// second OK after the service accepts writes again.
TEST_F(OptionsPageTest, ARefusedWriteKeepsTheSheetOpen) {
  online(12);
  answer = vs_bool_false;
  show([&](ui::PropertySheet& sheet, ui::PropertyPage& page, ui::ListControl& list) {
    // Among the tested versions, only version 12 has a row for option 53.
    list.click_check(row_of(list, 53));
    // The message has to be expected before OK is pressed, because the failed write reports it
    // during the press.
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_TRUE(page.modified());
    answer = vs_bool_true;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(written.size(), 2u);
  // Only the second, accepted write changed the mask: option 53 is bit (53 - 1) % 32 = 20 of word
  // 1.
  EXPECT_EQ(mask[1], 1u << 20);  // option 53
}

// Every OK writes the whole mask, an unchanged one too; a clicked box is read back through the
// service when the page opens again, and an Apply then OK write the mask twice.
TEST_F(OptionsPageTest, EveryOkWritesTheMaskAndAClickedBoxIsReadBack) {
  online(10);
  mask = {1u, 0, 0, 0};  // option 1
  show([&](ui::PropertySheet& sheet, ui::PropertyPage&, ui::ListControl&) { EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)); });
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], (std::array<uint32_t, 4>{1u, 0, 0, 0}));

  show([&](ui::PropertySheet& sheet, ui::PropertyPage&, ui::ListControl& list) {
    list.click_check(row_of(list, 40));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  // One write from the first sheet, then one for Apply and one for OK, though nothing changed
  // between those two.
  EXPECT_EQ(written.size(), 3u);
  // A new page reads the mask afresh, so option 40 can only be checked here if the earlier write
  // reached the service.
  show([&](ui::PropertySheet& sheet, ui::PropertyPage&, ui::ListControl& list) {
    EXPECT_TRUE(list.checked(row_of(list, 1)));
    EXPECT_TRUE(list.checked(row_of(list, 40)));
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(written.size(), 3u) << "Cancel writes nothing";
}

}  // namespace
}  // namespace featureview_test
