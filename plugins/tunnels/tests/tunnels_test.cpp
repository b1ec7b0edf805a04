// The VPN folder over a fake server: destinations edited together, the destination file written
// and read back, its refusals, and the destination page's key checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "record_values.h"
#include "tunnels.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;
using namespace frvtunnels;

vs_vpnzielinfo_t destination(const char* id, const char* wahl, const char* name, const char* rnr, const char* dw1 = "") {
  vs_vpnzielinfo_t r{};
  put(r.vpnid.tlnrnr, id);
  put(r.vpnwahl.tlnrnr, wahl);
  put(r.vpnname.tlnname, name);
  put(r.belegung.tlnrnr, "0");
  put(r.rnr.tbedialnr, rnr);
  put(r.dw1.tlnrnr, dw1);
  return r;
}
std::string key_text(const vs_vpnzielinfo_t& r) {
  return std::string(r.vpnid.tlnrnr, strnlen(r.vpnid.tlnrnr, 4)) + "/" + std::string(r.vpnwahl.tlnrnr, strnlen(r.vpnwahl.tlnrnr, 4));
}
bool same(const vs_vpnzielinfo_t& a, const vs_vpnzielinfo_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class VpnTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
    scope_ = std::make_unique<ui::HostScope>(host);
    TelvoAnswers a;
    a.chain = 10;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
      *out = task_copy(p == VS_SYSPARAM_MAX_TLNRNR_LEN ? 4u : p == VS_SYSPARAM_MAX_TLNNAME_LEN ? 16u : 0u);
      return S_OK;
    });
    server_->on<&ITelvo2::vpnzielinfolist_get>([this](vs_vpnzielinfolist_t** out) {
      *out = task_list<vs_vpnzielinfolist_t>(held);
      return S_OK;
    });
    server_->on<&ITelvo2::vpnziel_create>([this](vs_vpnzielinfo_t* in) {
      held.push_back(*in);
      return S_OK;
    });
    server_->on<&ITelvo2::vpnziel_set>([this](vs_vpnzielinfo_t* in) {
      for (auto& r : held)
        if (KeyOf(r) == KeyOf(*in)) r = *in;
      writes.push_back(*in);
      return S_OK;
    });
    server_->on<&ITelvo2::vpnziel_delete>([this](vs_vpnzielidwahl_t* in) {
      held.erase(std::remove_if(held.begin(), held.end(), [&](auto& r) {
                   return std::memcmp(r.vpnid.tlnrnr, in->vpnid.tlnrnr, 4) == 0 && std::memcmp(r.vpnwahl.tlnrnr, in->vpnwahl.tlnrnr, 4) == 0;
                 }),
                 held.end());
      return S_OK;
    });
    system_ = make_online(4, 0);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    Ferovan::GetSystemContainer<CVpnPidlContainer>(test_id(2)).Clear();
    // The trunk-line field completes from the system's candidates; these tests type whole codes.
    CFrvOptions options;
    options.bCallNumberHelp = 0;
    FrvSetOptions(&options);
  }
  void TearDown() override {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }

  ComPtr<Ferovan::IFrvShellFolder> folder() {
    ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(CreateVpnFolder(nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    const uint8_t parent[] = {6, 0, 'T', 's', 't', 1, 0, 0};
    EXPECT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(parent)), S_OK);
    return f;
  }
  void list(Ferovan::IFrvShellFolder* f) {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    ComPtr<shell::IEnumIDList> e;
    ASSERT_EQ(f->EnumObjects(0, shell::SHCONTF_NONFOLDERS, e.put()), S_OK);
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == S_OK) items_.push_back(item);
  }
  HRESULT folder_command(Ferovan::IFrvShellFolder* f, unsigned id) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.lpVerb = shell::make_intresource(static_cast<uint16_t>(id - 0x8000));
    return menu->InvokeCommand(&info);
  }
  HRESULT item_command(Ferovan::IFrvShellFolder* f, std::vector<shell::LPCITEMIDLIST> items, const char* verb) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = f->GetUIObjectOf(0, static_cast<com::ULONG>(items.size()), items.data(), shell::IContextMenu::iid, nullptr,
                                  menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
  }
  std::string write_file(const std::string& text) {
    const std::string path = dir_ + "/in.xml";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::vector<vs_vpnzielinfo_t> held, writes;
  ui::ScriptedHost host;
  ComPtr<FakeTelvo> server_;
  std::vector<shell::LPITEMIDLIST> items_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

TEST_F(VpnTest, DestinationsEditedTogetherKeepTheirOwnLabelsAndKeys) {
  held = {destination("12", "34", "Berlin", "0301"), destination("13", "", "Munich", "0891"),
          destination("14", "5", "Hamburg", "0401", "7")};
  auto f = folder();
  list(f.get());
  ASSERT_EQ(items_.size(), 3u);
  host.expect_sheet("12, ...", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_NAME), "") << "the labels differ";
    EXPECT_EQ(page.text(IDC_RNR), "");
    EXPECT_FALSE(page.is_enabled(IDC_VPNID));
    page.type(IDC_RNR, "0499");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(item_command(f.get(), {items_[0], items_[1], items_[2]}, "properties"), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  ASSERT_EQ(writes.size(), 3u);
  const char* labels[] = {"Berlin", "Munich", "Hamburg"};
  const char* keys[] = {"12/34", "13/", "14/5"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(held[i].vpnname.tlnname, labels[i]);
    EXPECT_EQ(key_text(held[i]), keys[i]);
    EXPECT_STREQ(held[i].rnr.tbedialnr, "0499");
  }
  EXPECT_STREQ(held[2].dw1.tlnrnr, "7") << "a field left alone keeps each destination's value";
}

TEST_F(VpnTest, AnExportImportedIntoAnEmptiedSystemGivesTheSameList) {
  held = {destination("12", "34", "Berlin", "0301", "0"), destination("7", "", "M\xc3\xbcnchen", "0891"),
          destination("", "99", "", "")};
  // The label in the system's code page.
  put(held[1].vpnname.tlnname, "M\xfc" "nchen");
  const std::vector<vs_vpnzielinfo_t> before = held;
  auto f = folder();
  const std::string path = dir_ + "/vpn.xml";
  host.expect_file_dialog(path);
  EXPECT_EQ(folder_command(f.get(), ID_EXPORT_ALL), S_OK);
  held.clear();
  f->InvalidateContent();
  host.expect_file_dialog(path);
  EXPECT_EQ(folder_command(f.get(), ID_IMPORT), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  ASSERT_EQ(held.size(), before.size());
  for (const auto& r : before)
    EXPECT_TRUE(std::any_of(held.begin(), held.end(), [&](const auto& h) { return same(h, r); })) << key_text(r);
  list(f.get());
  EXPECT_EQ(items_.size(), before.size());
}

TEST_F(VpnTest, TheFileIsReadByElementNameAndRefusedWhenItCannotBeTrusted) {
  const std::string head =
      "<?xml version=\"1.0\"?><zlt:zlt xmlns:zlt=\"http://www.halbrick.de/zlt/\" "
      "xmlns:vpn=\"http://www.halbrick.de/zlt/vpn/\"><vpn:vpn>";
  const std::string tail = "</vpn:vpn></zlt:zlt>";
  const struct {
    const char* name;
    std::string text;
    const char* refusal;  // part of the message; null: imported
    std::vector<std::string> keys;
  } cases[] = {
      {"a comment before the children", head + "<vpn:ziel><!-- x --> <vpn:id>12</vpn:id><vpn:wahl>3</vpn:wahl></vpn:ziel>" + tail,
       nullptr, {"12/3"}},
      {"no first digit and no destinations besides", head + "<vpn:ziel><vpn:id>5</vpn:id></vpn:ziel>" + tail, nullptr, {"5/"}},
      {"an empty list", head + tail, nullptr, {}},
      {"entities", "<?xml version=\"1.0\"?><!DOCTYPE zlt:zlt [<!ENTITY e \"1\">]>" + head +
                       "<vpn:ziel><vpn:id>&e;</vpn:id></vpn:ziel>" + tail,
       "no VPN destinations", {}},
      {"not well formed", head + "<vpn:ziel>", "no VPN destinations", {}},
      {"a label longer than its field",
       head + "<vpn:ziel><vpn:id>1</vpn:id></vpn:ziel><vpn:ziel><vpn:id>2</vpn:id><vpn:name>ABCDEFGHIJKLMNOPQRST</vpn:name></vpn:ziel>" + tail,
       "Destination 2", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    held.clear();
    auto f = folder();
    host.expect_file_dialog(write_file(c.text));
    if (c.refusal) host.expect_message(c.refusal, ui::IDOK);
    EXPECT_EQ(folder_command(f.get(), ID_IMPORT), c.refusal ? com::E_FAIL : S_OK);
    EXPECT_EQ(host.pending(), 0u);
    std::vector<std::string> keys;
    for (const auto& r : held) keys.push_back(key_text(r));
    EXPECT_EQ(keys, c.keys);
    for (const auto& r : held) EXPECT_EQ(r.dw1.tlnrnr[0], '\0');
  }
}

TEST_F(VpnTest, ANewDestinationNeedsAKeyWithinTheSystemsLength) {
  auto f = folder();
  host.expect_sheet("New VPN destination", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.ctl(IDC_DW1).cur_sel, 0);
    page.type(IDC_BELEGUNG, "0");
    host.expect_message("Enter VPN Id. and/or the VPN dialling.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    page.type(IDC_VPNID, "12");
    page.type(IDC_VPNWAHL, "345");
    host.expect_message("no more than 4 characters", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    page.type(IDC_VPNWAHL, "34");
    page.select(IDC_DW1, 10);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(folder_command(f.get(), ID_NEW), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(key_text(held[0]), "12/34");
  EXPECT_STREQ(held[0].dw1.tlnrnr, "0");
}

}  // namespace
