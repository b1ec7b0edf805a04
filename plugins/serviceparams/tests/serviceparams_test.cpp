// The service-parameter folder and its sheets as a user meets them, over a FakeTelvo at interface
// versions 1, 2-7, 8 and 13 with the service-call check (feature 85) off and on.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/container.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/server_choice.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "serviceparams.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace serviceparams_test {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvserviceparams;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;
using shell::LPITEMIDLIST;
using ui::SheetButton;

constexpr uint32_t kAll = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS;

vs_servicernrinfo_t number(uint32_t id, bool enabled, const char* rnr) {
  vs_servicernrinfo_t e{};
  std::memcpy(e.id.id, &id, 4);
  e.enabled = enabled ? vs_bool_true : vs_bool_false;
  std::memcpy(e.rnr.zielrnr, rnr, std::strlen(rnr));
  return e;
}

std::string text_of(const void* field, size_t n) { return FieldText(field, n); }

class ServiceParamsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(module_resources());
    std::memcpy(params.srnr.tlnrnr, "7788", 4);
    params.timeout = 150;
    params.activemodem = 1;
    feature.lm = VS_LM_SERVICEIDRNR_CHECK;
  }
  void TearDown() override {
    module_.reset();
    scope_.reset();
    registration_.reset();
    server_.reset();
    CoreTest::TearDown();
  }

  // A system at interface `version`: ITelvo8 and later answer the new record, the older ones
  // the old record.
  void online(int version) {
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers a;
    a.chain = version < 10 ? version : 10;
    a.later = version > 10 ? version : 0;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo8::serviceparameter2_get>([this](vs_serviceparameter2_t** out) {
      return *out = task_copy(params), S_OK;
    });
    server_->on<&ITelvo8::serviceparameter2_set>([this](vs_serviceparameter2_t* in, vs_bool_t** out) {
      written.push_back(*in);
      if (fail_writes && fail_writes--) return com::E_FAIL;
      params = *in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::serviceparameter_get>([this](vs_serviceparameter_t** out) {
      vs_serviceparameter_t old{};
      old.pwneu = params.pwneu;
      old.srnr = params.srnr;
      old.timeout = params.timeout;
      old.activemodem = params.activemodem;
      return *out = task_copy(old), S_OK;
    });
    server_->on<&ITelvo::serviceparameter_set>([this](vs_serviceparameter_t* in, vs_bool_t** out) {
      vs_serviceparameter2_t p = params;
      p.pwneu = in->pwneu;
      p.srnr = in->srnr;
      p.timeout = in->timeout;
      p.activemodem = in->activemodem;
      written.push_back(p);
      if (fail_writes && fail_writes--) return com::E_FAIL;
      params = p;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::lminfo_get>([this](vs_lm_t* lm, vs_lminfo_t** out) {
      EXPECT_EQ(*lm, VS_LM_SERVICEIDRNR_CHECK);
      return *out = task_copy(feature), S_OK;
    });
    server_->on<&ITelvo::lminfo_set>([this](vs_lminfo_t* in, vs_bool_t** out) {
      features_written.push_back(*in);
      feature = *in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
      EXPECT_EQ(p, VS_SYSPARAM_MAX_ZIELRNR_LEN);
      return *out = task_copy(20u), S_OK;
    });
    server_->on<&ITelvo2::servicernrinfovec_get>([this](vs_servicernrinfovec_t** out) {
      return *out = task_copy(numbers), S_OK;
    });
    server_->on<&ITelvo2::servicernrinfovec_set>([this](vs_servicernrinfovec_t* in, vs_bool_t** out) {
      numbers_written.push_back(*in);
      numbers = *in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo2::pw_set>([this](vs_pw_set_arg_t* in, vs_bool_t** out) {
      passwords.push_back({text_of(in->pw.pwcrypted, 32), in->whichpw});
      if (fail_writes && fail_writes--) return com::E_FAIL;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo5::mdinfo_get>([this](vs_id_t, vs_mdinfo_t** out) {
      if (!md_exists) return com::E_FAIL;
      return *out = task_copy(md), S_OK;
    });
    server_->on<&ITelvo5::mdinfo_default>([this](vs_mdinfo_t** out) { return *out = task_copy(md_default), S_OK; });
    server_->on<&ITelvo5::mdinfo_set>([this](vs_mdinfo_t* in, vs_mdinfo_t** out) {
      md_calls.push_back("set");
      if (fail_writes && fail_writes--) return com::E_FAIL;
      md = *in;
      return *out = task_copy(md), S_OK;
    });
    server_->on<&ITelvo5::md_create>([this](vs_mdinfo_t* in, vs_mdinfo_t** out) {
      md_calls.push_back("create");
      if (fail_writes && fail_writes--) return com::E_FAIL;
      md = *in;
      md_exists = true;
      return *out = task_copy(md), S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    ClearRows();
  }

  ComPtr<shell::IShellFolder> folder() {
    ComPtr<shell::IShellFolder> f;
    EXPECT_EQ(CreateSpmFolder(nullptr, shell::IShellFolder::iid, f.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    LPITEMIDLIST self = MakeItem(99);
    persist->Initialize(self);
    shell::free_list(self);
    return f;
  }
  std::vector<Ferovan::CPidl> list(shell::IShellFolder* f) {
    ComPtr<shell::IEnumIDList> e;
    std::vector<Ferovan::CPidl> out;
    if (com::FAILED(f->EnumObjects(0, kAll, e.put()))) return out;
    LPITEMIDLIST item = nullptr;
    while (e->Next(1, &item, nullptr) == S_OK) {
      out.emplace_back();
      out.back().Assign(item);
      shell::free_list(item);
    }
    return out;
  }
  std::string cell(shell::IShellFolder* f, const Ferovan::CPidl& item, int column) {
    ComPtr<Ferovan::IFrvShellFolder> frv;
    f->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void());
    char text[260] = {};
    Ferovan::LVITEMA lv{};
    lv.mask = Ferovan::LVIF_TEXT;
    lv.iSubItem = column;
    lv.pszText = text;
    lv.cchTextMax = sizeof text;
    EXPECT_EQ(frv->GetListViewItem(item.list(), &lv, 0), S_OK);
    return text;
  }
  // Each row as "item:name|contents".
  std::vector<std::string> rows(shell::IShellFolder* f) {
    std::vector<std::string> out;
    for (const auto& item : list(f))
      out.push_back(std::to_string(*ItemNumber(item.list())) + ":" + cell(f, item, 0) + "|" + cell(f, item, 1));
    return out;
  }
  com::HRESULT invoke(shell::IShellFolder* f, const std::vector<Ferovan::CPidl>& items, const char* verb) {
    ComPtr<shell::IContextMenu> menu;
    if (items.empty()) {
      EXPECT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
    } else {
      std::vector<shell::LPCITEMIDLIST> lists;
      for (const auto& i : items) lists.push_back(i.list());
      EXPECT_EQ(f->GetUIObjectOf(0, static_cast<com::ULONG>(lists.size()), lists.data(), shell::IContextMenu::iid,
                                 nullptr, menu.put_void()),
                S_OK);
    }
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
  }

  vs_serviceparameter2_t params{};
  vs_lminfo_t feature{};
  vs_servicernrinfovec_t numbers{};
  vs_mdinfo_t md{}, md_default{};
  bool md_exists = true;
  unsigned fail_writes = 0;
  std::vector<vs_serviceparameter2_t> written;
  std::vector<vs_lminfo_t> features_written;
  std::vector<vs_servicernrinfovec_t> numbers_written;
  std::vector<std::pair<std::string, vs_pwchoice_t>> passwords;
  std::vector<std::string> md_calls;
  ui::ScriptedHost host;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

const std::string kCallId = "Service call identification:";

// ---- the folder

TEST_F(ServiceParamsTest, TheRowsFollowTheVersionAndTheServiceCallCheck) {
  struct Case {
    const char* what;
    int version;
    bool check;
    std::vector<vs_servicernrinfo_t> entries;  // placed at positions 2, 7, 15 when three
    std::vector<std::string> rows;
  } cases[] = {
      {"version 1 reads no feature", 1, true, {}, {"0:Service number|7788", "1:Time-out for connections|2"}},
      {"check off", 8, false, {}, {"0:Service number|7788", "1:Time-out for connections|2"}},
      {"check on, nothing enabled", 8, true, {number(1, false, "0301")},
       {"0:Service number|7788", "1:Time-out for connections|2", "10:|", "11:" + kCallId + "|Access for no service number allowed."}},
      {"three enabled entries", 8, true, {number(1, true, "0301"), number(2, true, "0302*"), number(3, true, "0303??")},
       {"0:Service number|7788", "1:Time-out for connections|2", "10:|", "11:" + kCallId + "|0301", "12:|0302*",
        "13:|0303??"}},
      {"DTMF from version 13", 13, false, {}, {"0:Service number|7788 (QRV/DTMF)", "1:Time-out for connections|2"}},
      {"old record below 8", 5, false, {}, {"0:Service number|7788", "1:Time-out for connections|2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    online(c.version);
    feature.enabled = c.check ? vs_bool_true : vs_bool_false;
    numbers = {};
    const int places[] = {2, 7, 15};
    for (size_t i = 0; i < c.entries.size(); ++i) numbers.srnr[c.entries.size() == 3 ? places[i] : 0] = c.entries[i];
    auto f = folder();
    EXPECT_EQ(rows(f.get()), c.rows);
  }
}

TEST_F(ServiceParamsTest, VerbsAreMatchedExactlyAndPrintDoesNothing) {
  online(8);
  auto f = folder();
  const auto items = list(f.get());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(invoke(f.get(), {items[0]}, "print"), S_OK);
  EXPECT_EQ(invoke(f.get(), {items[0]}, "Password"), com::E_INVALIDARG);
  EXPECT_TRUE(host.transcript().empty());
}

// ---- the properties sheet

// OK writes the service number and the time-out in whole minutes through the record of the
// version's road; bits of activemodem other than bit 0 stay, and below 13 it is not touched.
TEST_F(ServiceParamsTest, ThePropertiesSheetWritesTheRecordOfItsRoad) {
  struct Case {
    int version;
    const char* srnr;
    const char* minutes;
    bool click_dtmf;
    int timeout, activemodem;
  } cases[] = {{8, "123", "", false, 0, 5}, {5, "9", "2", false, 120, 5}, {13, "44", "3", true, 180, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    online(c.version);
    params.activemodem = 5;
    params.timeout = 150;
    written.clear();
    auto f = folder();
    const auto items = list(f.get());
    host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
      EXPECT_EQ(sheet.page_count(), 2);
      ui::PropertyPage& page = sheet.page(0);
      EXPECT_EQ(page.focus(), IDC_TIMEOUT);  // opened from the time-out row
      EXPECT_EQ(page.text(IDC_TIMEOUT), "2");
      EXPECT_EQ(page.ctl(IDC_DTMF).visible, c.version >= 13);
      page.type(IDC_SRNR, c.srnr);
      page.type(IDC_TIMEOUT, c.minutes);
      if (c.click_dtmf) page.click(IDC_DTMF);
      EXPECT_TRUE(sheet.press(SheetButton::Ok));
    });
    EXPECT_EQ(invoke(f.get(), {items[1]}, "properties"), S_OK);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(std::string(written[0].srnr.tlnrnr, 4), std::string(c.srnr) + std::string(4 - strlen(c.srnr), '\0'));
    EXPECT_EQ(written[0].timeout, c.timeout);
    EXPECT_EQ(written[0].activemodem, c.activemodem);
  }
}

// A failed write keeps the sheet open with the change; a second Apply writes it again.
TEST_F(ServiceParamsTest, AFailedWriteKeepsTheSheetOpenAndApplyWritesAgain) {
  online(8);
  fail_writes = 1;
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(IDC_SRNR, "55");
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(sheet.page(0).modified());
    EXPECT_TRUE(sheet.press(SheetButton::Apply));
    EXPECT_FALSE(sheet.apply_enabled());
    EXPECT_TRUE(sheet.press(SheetButton::Cancel));
  });
  EXPECT_EQ(ShowPropertiesSheet(8, std::nullopt), ui::IDCANCEL);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(text_of(params.srnr.tlnrnr, 4), "55");
}

// ---- the password sheet

TEST_F(ServiceParamsTest, ThePasswordPairsAreCheckedBeforeAnythingIsWritten) {
  online(5);
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 2);
    ui::PropertyPage& zlt = sheet.page(0);
    zlt.type(IDC_PW_NEW, "abcd");
    zlt.type(IDC_PW_CONFIRM, "abcd");
    host.expect_message("at least 5 characters", ui::IDOK);
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    zlt.type(IDC_PW_NEW, "abcde");
    host.expect_message("System password and Confirmation\ndo not match!", ui::IDOK);
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    zlt.type(IDC_PW_CONFIRM, "abcde");
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  EXPECT_EQ(ShowPasswordSheet(5), ui::IDOK);
  ASSERT_EQ(written.size(), 1u);
  const std::string crypted(written[0].pwneu.pwcrypted, 32);
  EXPECT_EQ(crypted.substr(0, 10), "$1$plumoa$");
  EXPECT_EQ(crypted.find('\0'), std::string::npos);
  EXPECT_EQ(text_of(written[0].srnr.tlnrnr, 4), "7788");  // the rest of the record as read
  EXPECT_TRUE(passwords.empty());
}

// From version 8 the sheet holds only the telephone page: the subscriber service is sent first;
// a failed send keeps the sheet open and the next Apply repeats only what failed.
TEST_F(ServiceParamsTest, TheTelephonePasswordsAreSentInOrderAndAFailureIsRepeated) {
  online(8);
  fail_writes = 1;
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 1);
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_SYS_NEW, "4321");
    page.type(IDC_SYS_CONFIRM, "4321");
    page.type(IDC_TLN_NEW, "1234");
    page.type(IDC_TLN_CONFIRM, "1234");
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    EXPECT_TRUE(sheet.press(SheetButton::Apply));
    EXPECT_TRUE(sheet.press(SheetButton::Cancel));
  });
  EXPECT_EQ(ShowPasswordSheet(8), ui::IDCANCEL);
  using P = std::pair<std::string, vs_pwchoice_t>;
  EXPECT_EQ(passwords, (std::vector<P>{{"1234", VS_PWCHOICE_TLNSERVICE},
                                       {"1234", VS_PWCHOICE_TLNSERVICE},
                                       {"4321", VS_PWCHOICE_SYSTEMSERVICE}}));
  EXPECT_TRUE(written.empty());
}

}  // namespace
}  // namespace serviceparams_test
