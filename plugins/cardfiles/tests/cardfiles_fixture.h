// Common set-up of the file-system plug-in's tests: the memory registry, a scripted host and an
// online system whose server is a FakeTelvo with the file-system fake behind it (the volume
// "/flash" with a few files and folders).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cardfiles.h"
#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/item_menu.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/efs_fake.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "platform/shell/folder.h"
#include "platform/shell/idlist.h"
#include "ui/resources.h"
#include "platform/shell/context_menu.h"
#include "ui/menu.h"
#include "ui/scripted_host.h"

namespace cardfiles_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace ui = platform::ui;
namespace shell = platform::shell;

// A test walks to a folder with folder(), reads it through names() and cell(), and reaches the
// server side through efs() and server(). The fakes are built anew for each test, while the cache
// and the change switch belong to the process and are reset here.
class CardfilesTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // Must come before the first registry write, which would otherwise land in the user's own
    // settings.
    platform::registry::testing::use_memory_store();
    namespace reg = platform::registry;
    const std::string key = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
    reg::store().create_key(reg::Hive::CurrentUser, key);
    // Sends file transfers over the service interface, where the fake server answers them.
    reg::store().set_value(reg::Hive::CurrentUser, key, "Method", reg::Value::string("telvo"));
    // uishot draws in the language it was asked for.
    if (use_scripted_host) {
      // Fixed to English so that tests can compare texts. A test class that clears
      // use_scripted_host must do so before this SetUp runs.
      ui::set_language(ui::Lang::En);
      scope_ = std::make_unique<ui::HostScope>(host);
    }
    module_ = std::make_unique<ui::ModuleScope>(frvcardfiles::module_resources());
    TelvoAnswers a;
    a.chain = 10;
    server_ = make_fake<FakeTelvo>(a);
    // Each of the three ways to open a session is answered, so the code under test may pick the
    // one that suits its interface version.
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    efs_ = std::make_unique<EfsFake>(*server_.get());
    efs_->add_volume("/flash", 4096, 1000, 500);
    efs_->add_file("/flash/boot.ini", "[boot]\n");
    efs_->add_file("/flash/etc/a.txt", "alpha");
    // The length is given because the content starts with a zero byte; without it the string would
    // end there and the file would be empty.
    efs_->add_file("/flash/etc/sub/b.bin", std::string("\0\1\2\3", 4));
    system_ = make_online(6, 2);
    // Registered under the class id the plug-in's choice of server returns, so that creating the
    // server yields the fake.
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    // The switch is shared by the whole process, and an earlier test may have left it on.
    frvcardfiles::EfsSetChangesDisabled(false);
  }
  void TearDown() override {
    // Cached listings would otherwise outlive this test's server and show up in the next test.
    frvcardfiles::EfsClearCache();
    // Undone from the outside in: the module scope goes before the host scope it was opened in,
    // and efs_ before the server it was built on. Without the scripted host, scope_ is null and
    // its reset does nothing.
    module_.reset();
    scope_.reset();
    registration_.reset();
    efs_.reset();
    server_.reset();
    system_.reset();
    CoreTest::TearDown();
  }

  // The folder reached through `names_on_the_way` (none: the root), each level listed before
  // it is entered, as the shell does.
  ComPtr<Ferovan::IFrvShellFolder> folder(const std::vector<std::string>& names_on_the_way = {}) {
    ComPtr<Ferovan::IFrvShellFolder> at;
    EXPECT_EQ(frvcardfiles::CreateEfsFolder(nullptr, Ferovan::IFrvShellFolder::iid, at.put_void()), S_OK);
    // Two zero bytes are an empty item list, just the terminator, which makes the folder the root.
    static const uint8_t empty[2] = {0, 0};
    ComPtr<shell::IPersistFolder> persist;
    EXPECT_EQ(at->QueryInterface(shell::IPersistFolder::iid, persist.put_void()), S_OK);
    EXPECT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(empty)), S_OK);
    for (const std::string& name : names_on_the_way) {
      // Called for the listing itself; the names it returns are dropped.
      names(at, shell::SHCONTF_FOLDERS);
      shell::LPITEMIDLIST item = frvcardfiles::CEFSPidl::CreateItemId(name);
      ComPtr<Ferovan::IFrvShellFolder> child;
      EXPECT_EQ(at->BindToObject(item, nullptr, Ferovan::IFrvShellFolder::iid, child.put_void()), S_OK) << name;
      platform::com::CoTaskMemFree(item);
      at = child;
    }
    return at;
  }

  // The names a folder lists with `flags`, in order.
  std::vector<std::string> names(Ferovan::IFrvShellFolder* f, uint32_t flags = shell::SHCONTF_FOLDERS |
                                                                                 shell::SHCONTF_NONFOLDERS) {
    std::vector<std::string> out;
    ComPtr<shell::IEnumIDList> list;
    // The marker tells a failed listing from an empty folder, which gives an empty vector. Any
    // result but S_OK counts as failed, S_FALSE included.
    if (f->EnumObjects(0, flags, list.put()) != S_OK) return {"<failed>"};
    shell::LPITEMIDLIST item = nullptr;
    // The count may be null because one item is asked for at a time. Each item belongs to the
    // caller and is freed once its name is taken.
    while (list->Next(1, &item, nullptr) == S_OK) {
      out.push_back(frvcardfiles::CEFSPidl::NameOf(item));
      platform::com::CoTaskMemFree(item);
    }
    return out;
  }
  std::vector<std::string> names(const ComPtr<Ferovan::IFrvShellFolder>& f,
                                 uint32_t flags = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS) {
    return names(f.get(), flags);
  }

  // A cell of the list view.
  std::string cell(Ferovan::IFrvShellFolder* f, const std::string& name, int column, HRESULT* result = nullptr) {
    // Zeroed, so a call that fails without writing gives an empty text; pass `result` to tell that
    // from an empty cell.
    char text[200] = {};
    Ferovan::LVITEMA it{};
    it.mask = Ferovan::LVIF_TEXT;
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    shell::LPITEMIDLIST item = frvcardfiles::CEFSPidl::CreateItemId(name);
    HRESULT hr = f->GetListViewItem(item, &it, 0);
    platform::com::CoTaskMemFree(item);
    if (result) *result = hr;
    return text;
  }

  // Declared before scope_, which refers to it, and therefore destroyed after it.
  ui::ScriptedHost host;
  bool use_scripted_host = true;  // false: the host current before (uishot's drawing host)
  EfsFake& efs() { return *efs_; }
  FakeTelvo& server() { return *server_.get(); }

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  std::unique_ptr<EfsFake> efs_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

}  // namespace cardfiles_test
