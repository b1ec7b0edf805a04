// Common set-up of the VPN tests: an online system whose fake server keeps VPN destinations,
// and the host that plays the user.
#pragma once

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

namespace vpn_test {

using namespace frvtools_test;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;
using namespace frvtunnels;

// Starts from a zeroed record, so the bytes behind short texts agree between records, as same
// needs. The trunk line is "0" in each one.
inline vs_vpnzielinfo_t destination(const char* id, const char* wahl, const char* name, const char* rnr, const char* dw1 = "") {
  vs_vpnzielinfo_t r{};
  put(r.vpnid.tlnrnr, id);
  put(r.vpnwahl.tlnrnr, wahl);
  put(r.vpnname.tlnname, name);
  put(r.belegung.tlnrnr, "0");
  put(r.rnr.tbedialnr, rnr);
  put(r.dw1.tlnrnr, dw1);
  return r;
}
// A field of 4 characters may be full without a terminator, so the length is bounded. The slash
// keeps the halves apart: "1" and "23" give 1/23, "12" and "3" give 12/3.
inline std::string key_text(const vs_vpnzielinfo_t& r) {
  return std::string(r.vpnid.tlnrnr, strnlen(r.vpnid.tlnrnr, 4)) + "/" + std::string(r.vpnwahl.tlnrnr, strnlen(r.vpnwahl.tlnrnr, 4));
}
// Compares whole records, so bytes behind a terminator count as well.
inline bool same(const vs_vpnzielinfo_t& a, const vs_vpnzielinfo_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Plays the server with the vector held: a folder command reaches the registered fake, whose
// handlers read and change held. A test fills held, scripts host, runs a command and then looks at
// held and writes.
class VpnTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // Settings go to a store in memory, and the cached options are dropped because they may stem
    // from an earlier test.
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
    scope_ = std::make_unique<ui::HostScope>(host);
    TelvoAnswers a;
    a.chain = 10;
    server_ = make_fake<FakeTelvo>(a);
    // Both ways of opening a session succeed, whichever the folder takes.
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    // Key numbers may have 4 characters and labels 16; other parameters answer 0.
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
      *out = task_copy(p == VS_SYSPARAM_MAX_TLNRNR_LEN ? 4u : p == VS_SYSPARAM_MAX_TLNNAME_LEN ? 16u : 0u);
      return S_OK;
    });
    // held is read at the time of the call, so a test may fill or empty it after SetUp.
    server_->on<&ITelvo2::vpnzielinfolist_get>([this](vs_vpnzielinfolist_t** out) {
      *out = task_list<vs_vpnzielinfolist_t>(held);
      return S_OK;
    });
    server_->on<&ITelvo2::vpnziel_create>([this](vs_vpnzielinfo_t* in) {
      if (refuse_create) return com::E_FAIL;
      held.push_back(*in);
      return S_OK;
    });
    // Logs the record even when no key matches, so a write under a wrong key shows in writes
    // although held stays as it was.
    server_->on<&ITelvo2::vpnziel_set>([this](vs_vpnzielinfo_t* in) {
      for (auto& r : held)
        if (KeyOf(r) == KeyOf(*in)) r = *in;
      writes.push_back(*in);
      return S_OK;
    });
    // Compares all 4 bytes of each half, so the bytes behind a short text must agree too.
    server_->on<&ITelvo2::vpnziel_delete>([this](vs_vpnzielidwahl_t* in) {
      held.erase(std::remove_if(held.begin(), held.end(), [&](auto& r) {
                   return std::memcmp(r.vpnid.tlnrnr, in->vpnid.tlnrnr, 4) == 0 && std::memcmp(r.vpnwahl.tlnrnr, in->vpnwahl.tlnrnr, 4) == 0;
                 }),
                 held.end());
      return S_OK;
    });
    system_ = make_online(4, 0);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    // The container can outlive a test, so it is cleared of destinations listed earlier.
    Ferovan::GetSystemContainer<CVpnPidlContainer>(test_id(2)).Clear();
    // The trunk-line field completes from the system's candidates; these tests type whole codes.
    CFrvOptions options;
    options.bCallNumberHelp = 0;
    FrvSetOptions(&options);
  }
  // The registration goes before the server it hands out, and the former host returns before the
  // base class cleans up.
  void TearDown() override {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }
  // Leaves the host in place that was there before (uishot's own).
  void release_host() { scope_.reset(); }

  // Creates the folder and gives it a parent through IPersistFolder before a test uses it.
  ComPtr<Ferovan::IFrvShellFolder> folder() {
    ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(CreateVpnFolder(nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    const uint8_t parent[] = {6, 0, 'T', 's', 't', 1, 0, 0};
    EXPECT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(parent)), S_OK);
    return f;
  }
  // items_ owns the listed items: a second call or TearDown frees them, so a test must not keep
  // their pointers beyond that.
  void list(Ferovan::IFrvShellFolder* f) {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    ComPtr<shell::IEnumIDList> e;
    ASSERT_EQ(f->EnumObjects(0, shell::SHCONTF_NONFOLDERS, e.put()), S_OK);
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == S_OK) items_.push_back(item);
  }
  // Invokes a command of the folder's own menu by its offset, the id less 0x8000: ID_NEW, 40002,
  // becomes 7234.
  HRESULT folder_command(Ferovan::IFrvShellFolder* f, unsigned id) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.lpVerb = shell::make_intresource(static_cast<uint16_t>(id - 0x8000));
    return menu->InvokeCommand(&info);
  }
  // Invokes a command for the given items by its verb, such as "properties", and not by number.
  HRESULT item_command(Ferovan::IFrvShellFolder* f, std::vector<shell::LPCITEMIDLIST> items, const char* verb) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = f->GetUIObjectOf(0, static_cast<com::ULONG>(items.size()), items.data(), shell::IContextMenu::iid, nullptr,
                                  menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
  }
  // Each call overwrites the same file. Binary mode keeps the bytes exactly as given.
  std::string write_file(const std::string& text) {
    const std::string path = dir_ + "/in.xml";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // held is the server's present list; writes collects the records passed to vpnziel_set, in
  // order.
  std::vector<vs_vpnzielinfo_t> held, writes;
  bool refuse_create = false;  // vpnziel_create answers E_FAIL
  ui::ScriptedHost host;
  ComPtr<FakeTelvo> server_;
  std::vector<shell::LPITEMIDLIST> items_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

}  // namespace vpn_test
