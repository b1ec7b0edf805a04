// The pages of the system sheet that write the system-info record: Region's language list by
// interface version, the restart offered only after a written change, and the TCP/IP page that
// refuses a blank address and a blank or broken mask instead of writing 0.0.0.0; the Customer
// page keeps fields that fill their width.
#include <array>
#include <string>
#include <vector>

#include "sheet_fixture.h"
#include "frvtop_res.h"
#include "ui/letter_check.h"

namespace frvtools_test {
namespace {

constexpr const char* kRestartText = "will now be restarted";

std::vector<std::string> texts(const ui::Control& list) {
  std::vector<std::string> out;
  for (const auto& item : list.items) out.push_back(item.text);
  return out;
}

int run(COzkPropSheet::Pages pages) {
  COzkPropSheet sheet(0, pages, -1);
  return sheet.DoModal();
}

// The system sheet's pages and the module's other windows: every caption a person reaches by a
// letter carries one, and no letter stands on two captions of a window, in each language.
TEST(SheetLetters, EachCaptionCarriesItsOwnLetter) {
  for (ui::Lang lang : {ui::Lang::En, ui::Lang::De, ui::Lang::Fr}) {
    const auto twice = ui::letters_twice(frvtop_resources(), lang);
    EXPECT_TRUE(twice.empty()) << ::testing::PrintToString(twice);
  }
}

TEST_F(SheetTest, RegionListsTheLanguagesOfTheInterfaceVersion) {
  struct Case {
    uint32_t major, minor;  // release -> interface version
    std::vector<std::string> languages;
  };
  const Case cases[] = {
      {1, 2, {"German", "English", "French", "Italian"}},                                   // version 2
      {2, 0, {"German", "English", "French", "Italian", "Dutch"}},                          // version 3
      {2, 1, {"German", "English", "French", "Italian", "Dutch", "swedish", "Spanish"}},    // version 4
      {6, 0, {"German", "English", "French", "Italian", "Dutch", "swedish", "Spanish"}},    // version 13
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.major << "." << c.minor);
    auto system = online(c.major, c.minor, TelvoAnswers{10, false, false, false});
    info_.language = VS_LANGUAGE_FRENCH;
    ui::ScriptedHost host;
    ui::HostScope scope(host);
    host.expect_sheet("", [&](ui::PropertySheet& sheet) {
      const ui::Control& list = sheet.page(0).ctl(221);
      EXPECT_EQ(texts(list), c.languages);
      EXPECT_EQ(list.cur_sel, 2);  // the record's language
      sheet.press(ui::SheetButton::Ok);
    });
    EXPECT_EQ(run({.region = true}), ui::IDOK);
    EXPECT_TRUE(written_.empty());  // nothing changed, nothing written, no restart offered
  }
}

TEST_F(SheetTest, OnlyAWrittenChangeOffersTheRestart) {
  auto system = online(4, 0, TelvoAnswers{10, false, false, false});
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  // Opening and closing with OK: the values shown on opening are no change.
  host.expect_sheet("", [](ui::PropertySheet& sheet) {
    EXPECT_FALSE(sheet.apply_enabled());
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(run({.pnp = true, .region = true}), ui::IDOK);
  EXPECT_TRUE(written_.empty());

  // A new base number: Apply writes once, the second Apply is not offered, and closing offers
  // the restart (Cancel leaves the system running).
  host.expect_sheet("", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& pnp = sheet.page(0);
    EXPECT_EQ(pnp.text(223), "10");
    pnp.type(223, "21");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_FALSE(sheet.apply_enabled());
    sheet.press(ui::SheetButton::Ok);
  });
  host.expect_message(kRestartText, ui::IDCANCEL);
  EXPECT_EQ(run({.pnp = true, .region = true}), ui::IDOK);
  ASSERT_EQ(written_.size(), 1u);
  EXPECT_EQ(std::string(written_[0].base_number.tlnrnr, 2), "21");
  EXPECT_EQ(written_[0].language, VS_LANGUAGE_GERMAN);  // the rest of the record goes back as read
  EXPECT_STREQ(written_[0].ipaddr.ipaddr, "192.168.1.10");
  EXPECT_TRUE(system->disconnects.empty() || system->disconnects.back() / 10 % 10 == 0);  // no restart
}

TEST_F(SheetTest, TcpIpRefusesABlankAddressOrMaskAndAMaskWithGaps) {
  struct Case {
    const char* what;
    std::array<uint8_t, 4> address;
    bool address_blank;
    std::array<uint8_t, 4> mask;
    bool mask_blank;
    int focus;          // 0: accepted
    const char* message;
  };
  const Case cases[] = {
      {"blank address", {0, 0, 0, 0}, true, {255, 255, 255, 0}, false, 224, "IP address of the telephone system"},
      {"blank mask", {10, 0, 0, 5}, false, {0, 0, 0, 0}, true, 223, "valid subnetwork mask"},
      {"mask with a gap", {10, 0, 0, 5}, false, {255, 0, 255, 0}, false, 223, "valid subnetwork mask"},
      {"all-zero mask", {10, 0, 0, 5}, false, {0, 0, 0, 0}, false, 223, "valid subnetwork mask"},
      {"good", {10, 0, 0, 5}, false, {255, 255, 240, 0}, false, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto system = online(4, 0, TelvoAnswers{10, false, false, false});
    written_.clear();
    std::strcpy(info_.gateway.ipaddr, "");  // no gateway: the control stays blank
    ui::ScriptedHost host;
    ui::HostScope scope(host);
    host.expect_sheet("", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      EXPECT_TRUE(page.ctl(222).ip_blank);
      page.set_ip(224, c.address, c.address_blank);
      page.set_ip(223, c.mask, c.mask_blank);
      const bool closed = sheet.press(ui::SheetButton::Ok);
      EXPECT_EQ(closed, c.focus == 0);
      if (!closed) {
        EXPECT_EQ(page.focus(), c.focus);
        sheet.press(ui::SheetButton::Cancel);
      }
    });
    if (c.message) host.expect_message(c.message, ui::IDOK);
    if (!c.message) host.expect_message(kRestartText, ui::IDCANCEL);
    run({.tcpip = true});
    if (c.focus) {
      EXPECT_TRUE(written_.empty());
    } else {
      ASSERT_EQ(written_.size(), 1u);
      EXPECT_STREQ(written_[0].ipaddr.ipaddr, "10.0.0.5");
      EXPECT_STREQ(written_[0].mask.ipaddr, "255.255.240.0");
      EXPECT_STREQ(written_[0].gateway.ipaddr, "0.0.0.0");
    }
  }
}

TEST_F(SheetTest, AFailedWriteIsShownAndKeepsTheSheetOpenWithoutRestart) {
  auto system = online(4, 0, TelvoAnswers{10, false, false, false});
  server_->answer<&ITelvo::systeminfo_set>(E_FAIL);
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_sheet("", [](ui::PropertySheet& sheet) {
    sheet.page(0).select(221, 1);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_TRUE(sheet.page(0).modified());
    sheet.press(ui::SheetButton::Cancel);
  });
  host.expect_message("", ui::IDOK);  // the error report
  EXPECT_EQ(run({.region = true}), ui::IDCANCEL);
}

TEST_F(SheetTest, CustomerFieldsThatFillTheirWidthKeepEveryCharacter) {
  auto system = online(4, 0, TelvoAnswers{10, false, false, false});
  vs_customerinfo_t record{};
  std::memcpy(record.custno, "123456789012", 12);  // no terminator
  std::memcpy(record.name, "Acme", 4);
  record.startup = 77;
  std::vector<vs_customerinfo_t> written;
  server_->on<&ITelvo::customerinfo_get>([&](vs_customerinfo_t** out) {
    *out = task_copy(record);
    return S_OK;
  });
  server_->on<&ITelvo::customerinfo_set>([&](vs_customerinfo_t* in, vs_bool_t** out) {
    written.push_back(*in);
    *out = task_copy(vs_bool_t{});
    return S_OK;
  });
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_sheet("", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(220), "123456789012");
    EXPECT_FALSE(sheet.apply_enabled());
    page.type(225, "BR-0000000001");  // 13 characters into a 12-character field
    EXPECT_EQ(page.text(225), "BR-000000000");
    sheet.press(ui::SheetButton::Ok);
  });
  COzkPropSheet sheet(0, {.customer = true}, -1);
  EXPECT_EQ(sheet.DoModal(), ui::IDOK);
  ASSERT_EQ(written.size(), 1u);
  // OK without a change writes nothing (no rewrite of the backup data either).
  record = written[0];
  host.expect_sheet("", [](ui::PropertySheet& sheet) { sheet.press(ui::SheetButton::Ok); });
  COzkPropSheet again(0, {.customer = true}, -1);
  EXPECT_EQ(again.DoModal(), ui::IDOK);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(std::string(written[0].custno, 12), "123456789012");
  EXPECT_EQ(std::string(written[0].branchno, 12), "BR-000000000");
  EXPECT_STREQ(written[0].name, "Acme");
  EXPECT_EQ(written[0].startup, 77u);
}

TEST_F(SheetTest, TheGuardDisconnectsOnlyWhatItConnected) {
  auto system = online(4, 0, TelvoAnswers{10, false, false, false});
  {
    CFrvLoginLogoutMultiSystemNsx guard;
    EXPECT_EQ(guard.GetLoginResult(), S_OK);
    EXPECT_TRUE(guard.ConnectedHere());
    EXPECT_EQ(guard.CheckOffline(), S_FALSE);
    EXPECT_EQ(guard.CheckConnected(), S_OK);
    ASSERT_EQ(system->logins.size(), 1u);
    EXPECT_EQ(system->logins[0].dwFlags, 3u);
    EXPECT_EQ(system->logins[0].dwID, 1u);
  }
  EXPECT_EQ(system->disconnects.size(), 1u);
  // A connection that was there already (the connect call answers S_FALSE) is left alone.
  system->connect_result = S_FALSE;
  {
    CFrvLoginLogoutMultiSystemNsx guard;
    EXPECT_FALSE(guard.ConnectedHere());
  }
  EXPECT_EQ(system->disconnects.size(), 1u);
  // Without a current system every check answers E_UNEXPECTED.
  FrvSetCurrentSystem(nullptr);
  frvtools::testing::reset_current_systems();
  CFrvLoginLogoutMultiSystemNsx none;
  EXPECT_EQ(none.CheckOffline(), E_UNEXPECTED);
  EXPECT_EQ(none.CheckConnected(), E_UNEXPECTED);
  EXPECT_TRUE(FAILED(none.GetLoginResult()));
}

}  // namespace

// The guard asks about the kind of logon it made: a system logged in that way counts as
// connected, whatever another kind of logon would answer.
TEST_F(SheetTest, TheGuardAsksAboutItsOwnKindOfLogon) {
  auto system = online(4, 0, TelvoAnswers{10, false, false, false});
  system->login_ids_matter = true;
  CFrvLoginLogoutMultiSystemNsx guard;
  ASSERT_TRUE(guard.ConnectedHere());
  EXPECT_EQ(guard.CheckConnected(), S_OK);
  system->logged_in_ids.clear();  // logged off behind the guard's back
  EXPECT_EQ(guard.CheckConnected(), S_FALSE);
}

}  // namespace
