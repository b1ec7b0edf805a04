// The system and group sheets as ISystemStore::EditSystem and EditSystemGroup show them (the root
// module's class CLSID_SystemSheets, made by the store), driven through the scripted host on the
// real catalogue.
#include "frvtools/testing/scripted.h"
#include "frvtop/catalogue_sheets.h"
#include "store_fixture.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace systems_test {
namespace {

namespace ui = platform::ui;
namespace reg = platform::registry;

// Drives the system and group property sheets through the store's own edit calls, with a scripted
// host acting as the user. Each test queues a sheet script, and a message where one is due, then
// calls EditSystem or EditSystemGroup, which runs the script and returns S_OK or S_FALSE. The
// results are read back through the store, and in some tests again after the catalogue state is
// reset, to prove what reached the file. The fixture registers the test's store as the catalogue
// class, so Apply saves into the store under test.
class CatalogueSheetTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    scope_ = std::make_unique<ui::HostScope>(host_);
    // The sheets' Apply saves through the catalogue's class, as in the program.
    store_class_ = std::make_unique<frvtools::testing::FakeClassRegistration>(CLSID_SystemStore, store_.get());
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the registration refers to store_, so it goes
    // before the base class cleans up.
    store_class_.reset();
    scope_.reset();
    StoreTest::TearDown();
  }
  SYSTEMINFO info_of(const GUID& id) {
    // GetSystem takes a pointer to a non-const GUID, hence the local copy.
    GUID key = id;
    ComPtr<ISystem> s;
    SYSTEMINFO info{};
    EXPECT_EQ(store_->GetSystem(&key, s.put()), S_OK);
    // EXPECT does not stop the function, so the pointer is tested before use; a failed lookup
    // returns a zeroed record.
    if (s) {
      EXPECT_EQ(s->GetSystemInfo(&info), S_OK);
    }
    return info;
  }
  void set_attributes(const GUID& id, uint32_t attributes) {
    // The record is changed directly in the store, not through ISystem, so the store's lock must
    // be held.
    std::lock_guard guard(store::Lock());
    store::FindSystemRecord(id).info.attributes = attributes;
  }
  std::vector<int> templates(ui::PropertySheet& sheet) {
    std::vector<int> out;
    for (int i = 0; i < sheet.page_count(); ++i) out.push_back(sheet.page(i).template_id());
    return out;
  }
  std::optional<std::string> quick_info(const GUID& id) {
    // Empty when no value has been stored, which is different from a stored "0".
    return reg::get_string(reg::Hive::CurrentUser, frvtop::SystemSettingsKey(id), "QuickInfo");
  }

  ui::ScriptedHost host_;
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<frvtools::testing::FakeClassRegistration> store_class_;
};

TEST_F(CatalogueSheetTest, PagesAndConnectionTextFollowTheSystem) {
  // pages holds the template ids in tab order; connection is the text the first page should show.
  struct Case {
    const char* what;
    conntype_t type;
    uint32_t attributes;
    std::vector<int> pages;
    std::string connection;
  };
  const Case cases[] = {
      {"offline", CONNTYPE_OFFLINE, 0, {106, 107}, "Offline: Tessavo 400, Rel. 6.2"},
      {"ethernet", CONNTYPE_ETHERNET, 0, {106, 107, 108}, "Ethernet 10.0.0.1"},
      {"temporary", CONNTYPE_ETHERNET, SYSTEM_ATTRIBUTE_TEMPORARY, {106}, "Ethernet 10.0.0.1"},
      {"QRV", CONNTYPE_ETHERNET, SYSTEM_ATTRIBUTE_QRV, {106, 107, 206}, "QRV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case adds a system of its own, so attributes from one case do not reach the next.
    GUID id = add_system("Head office", {}, c.type);
    set_attributes(id, c.attributes);
    host_.expect_sheet("Head office Properties", [&](ui::PropertySheet& sheet) {
      EXPECT_EQ(templates(sheet), c.pages);
      EXPECT_EQ(sheet.page(0).text(208), c.connection);
      EXPECT_EQ(sheet.page(0).check_state(218), 1);  // no QuickInfo value yet: shown
      // Only this case has page 206 as its third tab.
      if (c.attributes & SYSTEM_ATTRIBUTE_QRV) {
        sheet.select_page(2);
        // Not connected: the port list stays empty.
        EXPECT_EQ(sheet.page(2).ctl(219).list->count(), 0);
        EXPECT_EQ(sheet.page(2).ctl(219).list->column_count(), 2);
      }
      sheet.press(ui::SheetButton::Cancel);
    });
    // A cancelled sheet with nothing applied gives S_FALSE.
    EXPECT_EQ(store_->EditSystem(&id), S_FALSE);
  }
}

TEST_F(CatalogueSheetTest, OkWritesOnlyTheModifiedPagesAndTheQuickInfoValue) {
  GUID id = add_system("Head office", {}, CONNTYPE_ISDN);
  {
    ComPtr<ISystem> s;
    ASSERT_EQ(store_->GetSystem(&id, s.put()), S_OK);
    SYSTEMINFO info = info_of(id);
    // Marks the customer and ISDN parts as the ones filled in; both are checked again after the
    // sheet closes.
    info.flags = SIF_CUSTOMER | SIF_ISDNPARAM;
    SetTextField(info.customer.szName, u"Customer");
    SetTextField(info.customer.szCustomerNo, u"K-17");
    SetTextField(info.isdnparam.szCallNum, u"0301");
    ASSERT_EQ(s->SetSystemInfo(&info), S_OK);
  }
  host_.expect_sheet("Head office Properties", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = sheet.page(0);
    general.type(207, "A remark");
    // Longer than the name field: 80 characters are typed and 63 come back below.
    general.type(206, std::string(80, 'n'));
    general.click(218);  // quick info off
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(store_->EditSystem(&id), S_OK);
  SYSTEMINFO info = info_of(id);
  EXPECT_EQ(N(info.szName), std::string(63, 'n'));
  EXPECT_EQ(N(info.szRemark), "A remark");
  // Only the General page was edited, so the contact and connection data set up above must be
  // unchanged.
  EXPECT_EQ(N(info.customer.szName), "Customer");
  EXPECT_EQ(N(info.customer.szCustomerNo), "K-17");
  EXPECT_EQ(info.conntype, CONNTYPE_ISDN);
  EXPECT_EQ(N(info.isdnparam.szCallNum), "0301");
  EXPECT_EQ(quick_info(id), "0");

  // Contact and connection pages: the customer number has no control and stays.
  host_.expect_sheet(" Properties", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).check_state(218), 0);
    sheet.select_page(1);
    sheet.page(1).type(211, "Bonn");
    sheet.select_page(2);
    ui::PropertyPage& connection = sheet.page(2);
    // 206 is the ISDN choice the system was created with; clicking 204 switches it to Ethernet.
    EXPECT_EQ(connection.check_state(206), 1);
    connection.click(204);
    connection.set_ip(202, {10, 1, 2, 3});
    sheet.press(ui::SheetButton::Apply);
    // Apply refreshes the General page while the sheet is still open.
    EXPECT_EQ(sheet.page(0).text(208), "Ethernet 10.1.2.3");
    sheet.press(ui::SheetButton::Cancel);
  });
  // The result is S_FALSE although Apply has already stored changes; the checks below show that
  // they stay.
  EXPECT_EQ(store_->EditSystem(&id), S_FALSE);
  info = info_of(id);
  EXPECT_EQ(N(info.customer.szCity), "Bonn");
  EXPECT_EQ(N(info.customer.szCustomerNo), "K-17");
  EXPECT_EQ(info.conntype, CONNTYPE_ETHERNET);
  EXPECT_EQ(N(info.ethernetparam.szIpAddr), "10.1.2.3");
  EXPECT_EQ(quick_info(id), "0");  // the General page was not modified
  // Apply wrote the catalogue's file at once: read again from it, the system holds what was
  // applied before Cancel.
  systems::testing::ResetCatalogueState();
  info = info_of(id);
  EXPECT_EQ(N(info.customer.szCity), "Bonn");
  EXPECT_EQ(info.conntype, CONNTYPE_ETHERNET);
  EXPECT_EQ(N(info.ethernetparam.szIpAddr), "10.1.2.3");
}

TEST_F(CatalogueSheetTest, QuickInfoOtherThanOneIsOffAndNoRadioGivesNoConnectionType) {
  GUID id = add_system("Plain", {}, CONNTYPE_NONE);
  // Any stored text but "1" should read as off, while a missing value reads as on, as the first
  // test shows.
  reg::store().set_value(reg::Hive::CurrentUser, frvtop::SystemSettingsKey(id), "QuickInfo", reg::Value::string("yes"));
  host_.expect_sheet("Plain Properties", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).check_state(218), 0);
    EXPECT_EQ(sheet.page(0).text(208), "");
    sheet.select_page(2);
    for (int radio = 204; radio <= 207; ++radio) EXPECT_EQ(sheet.page(2).check_state(radio), 0);
    // Typing a number selects no connection type: the number is stored below while conntype stays
    // CONNTYPE_NONE.
    sheet.page(2).type(209, "12");
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(store_->EditSystem(&id), S_OK);
  SYSTEMINFO info = info_of(id);
  EXPECT_EQ(info.conntype, CONNTYPE_NONE);
  EXPECT_EQ(N(info.ints0param.szCallNum), "12");
  EXPECT_EQ(N(info.ethernetparam.szIpAddr), "10.0.0.1");
}

// The port mapper's port (the field takes digits only) is a number from 1 to 65535; another is
// shown and keeps the sheet open, a good one is there the next time.
TEST_F(CatalogueSheetTest, ThePortMapperPortIsANumberUpTo65535) {
  GUID id = add_system("Branch", {}, CONNTYPE_ETHERNET);
  // Types one port and presses OK. closes says whether the sheet should accept it, which decides
  // the expected message and the result of EditSystem.
  auto enter = [&](const std::string& port, bool closes) {
    host_.expect_sheet("Branch Properties", [&](ui::PropertySheet& sheet) {
      sheet.select_page(2);
      sheet.page(2).type(211, port);
      EXPECT_EQ(sheet.press(ui::SheetButton::Ok), closes) << port;
      // A refused OK leaves the sheet running, so the script must cancel it to let EditSystem
      // return.
      if (!closes) sheet.press(ui::SheetButton::Cancel);
    });
    // Queued before EditSystem, because the message appears while the sheet's script is running.
    if (!closes) host_.expect_message("", ui::IDOK);
    EXPECT_EQ(store_->EditSystem(&id), closes ? S_OK : S_FALSE) << port;
  };
  // The nearest values outside the range on either side; 65535 below is the highest accepted.
  for (const char* wrong : {"0", "65536"}) enter(wrong, false);
  enter("65535", true);
  host_.expect_sheet("Branch Properties", [&](ui::PropertySheet& sheet) {
    sheet.select_page(2);
    EXPECT_EQ(sheet.page(2).text(211), "65535");
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(store_->EditSystem(&id), S_FALSE);
}

TEST_F(CatalogueSheetTest, AFailedWriteIsShownAndKeepsTheSheetOpen) {
  GUID id = add_system("Doomed");
  host_.expect_sheet("Doomed Properties", [&](ui::PropertySheet& sheet) {
    // Modifies the page so that OK has something to write.
    sheet.page(0).type(207, "never stored");
    GUID key = id;
    // Removing the system while its sheet is open makes the write behind OK fail.
    ASSERT_EQ(store_->RemoveSystem(&key), S_OK);  // removed in another window meanwhile
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    // The page must still count as modified, so the unsaved input is not taken for stored.
    EXPECT_TRUE(sheet.page(0).modified());
    sheet.press(ui::SheetButton::Cancel);
  });
  host_.expect_message("", ui::IDOK);
  EXPECT_EQ(store_->EditSystem(&id), S_FALSE);
  EXPECT_EQ(store_->EditSystem(&id), E_INVALIDARG);  // no sheet for a system that is gone
}

TEST_F(CatalogueSheetTest, GroupSheet) {
  GUID id = add_group("Branch");
  host_.expect_sheet("Branch Properties", [&](ui::PropertySheet& sheet) {
    // Inside the lambda, ASSERT leaves only the script, not the test.
    ASSERT_EQ(sheet.page_count(), 1);
    EXPECT_EQ(sheet.page(0).text(206), "Branch");
    sheet.page(0).type(206, "Branches");
    sheet.page(0).type(207, "North");
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(store_->EditSystemGroup(&id), S_OK);
  ComPtr<ISystemGroup> group;
  ASSERT_EQ(store_->GetSystemGroup(&id, group.put()), S_OK);
  SYSTEMGROUPINFO info{};
  ASSERT_EQ(group->GetSystemGroupInfo(&info), S_OK);
  EXPECT_EQ(N(info.szName), "Branches");
  EXPECT_EQ(N(info.szRemark), "North");
  // OK leaves the file to its caller, which saves after OK; Apply writes it at once.
  EXPECT_FALSE(std::filesystem::exists(store_path()));
  host_.expect_sheet("Branches Properties", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(207, "South");
    sheet.press(ui::SheetButton::Apply);
    sheet.press(ui::SheetButton::Cancel);
  });
  // Cancel after Apply gives S_FALSE here too, yet "South" has been written.
  EXPECT_EQ(store_->EditSystemGroup(&id), S_FALSE);
  // The old pointer is dropped before the reset, so the check below uses a group fetched from the
  // reloaded catalogue.
  group = nullptr;
  systems::testing::ResetCatalogueState();
  ASSERT_EQ(store_->GetSystemGroup(&id, group.put()), S_OK);
  ASSERT_EQ(group->GetSystemGroupInfo(&info), S_OK);
  EXPECT_EQ(N(info.szRemark), "South");

  // The top-level group refuses: the refusal is shown and the sheet stays open.
  GUID zero{};
  // The zero GUID names the top-level group, whose title here is "ZLT".
  host_.expect_sheet("ZLT Properties", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(206, "Renamed");
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    sheet.press(ui::SheetButton::Cancel);
  });
  host_.expect_message("Cannot change top-level system group", ui::IDOK);
  EXPECT_EQ(store_->EditSystemGroup(&zero), S_FALSE);
  ComPtr<ISystemGroup> top;
  // Fetches the group again to prove that the refused name did not reach the store.
  ASSERT_EQ(store_->GetSystemGroup(&zero, top.put()), S_OK);
  ASSERT_EQ(top->GetSystemGroupInfo(&info), S_OK);
  EXPECT_EQ(N(info.szName), "ZLT");
}

}  // namespace
}  // namespace systems_test
