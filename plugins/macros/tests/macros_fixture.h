// Common set-up of the macro plug-in's tests: the memory registry, a scripted host and an
// online system of a chosen interface version whose server is a FakeTelvo holding macro records
// the test arranges (and can make fail), with the macro folder over it.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/item_menu.h"
#include "folder.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "frvtools/testing/online_system.h"
#include "macros.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "record_values.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace macros_test {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvmacros;
namespace shell = platform::shell;
namespace ui = platform::ui;
using platform::com::E_FAIL;

inline vs_appmakro3_t Macro(uint32_t nr, const std::string& text, const std::string& label = "") {
  vs_appmakro3_t m{};
  m.nr = nr;
  // Cuts a long text one character short of the field, so the zeroed last byte stays as its
  // terminator.
  std::memcpy(m.makro.makro, text.data(), std::min(text.size(), sizeof m.makro.makro - 1));
  // Unlike the text, a label may fill its field completely and then has no terminator.
  std::memcpy(m.bezeichnung.bezeichnung, label.data(), std::min(label.size(), sizeof m.bezeichnung.bezeichnung));
  return m;
}

inline constexpr uint32_t kAll = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS;

// The test's `macros` vector plays the system's storage, kept in the widest record type whichever
// interface version is chosen. A test usually fills it, calls online(), then Numbers() to make the
// folder read the list, and afterwards works through Cell, Menu or Invoke.
class MacroTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    // System parameters are cached beyond one test, so a maximum answered to an earlier test would
    // otherwise be used again.
    frvtools::testing::reset_sysparam_cache();
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(module_resources());
  }
  // Lets go of things from the user to the used: the folder before the resource and host scopes
  // set up ahead of it, then the online system and the reference to its server, and the base
  // class's part last because it was set up first.
  void TearDown() override {
    folder.reset();
    module_.reset();
    scope_.reset();
    online_.reset();
    server_.reset();
    CoreTest::TearDown();
  }

  // Builds the list answer of any of the three record families; the two member pointers say where
  // that family's list keeps its length and its array.
  template <class Record, class List>
  static List* ListOf(const std::vector<vs_appmakro3_t>& all, u_int List::*len, Record* List::*val) {
    auto* list = task_copy(List{});
    list->*len = static_cast<u_int>(all.size());
    // One element more than needed, so that an empty list still gets a real allocation. The array
    // belongs to whoever receives the answer.
    list->*val = static_cast<Record*>(platform::com::CoTaskMemAlloc(sizeof(Record) * (all.size() + 1)));
    // Takes the leading sizeof(Record) bytes of the widest record, which relies on the shorter
    // families being laid out like its beginning.
    for (size_t i = 0; i < all.size(); ++i) std::memcpy(&(list->*val)[i], &all[i], sizeof(Record));
    return list;
  }
  // Looks up by stored number, 1005 and not 5 for an event macro. The pointer goes stale as soon
  // as `macros` grows or shrinks.
  vs_appmakro3_t* Find(uint32_t nr) {
    for (auto& m : macros)
      if (m.nr == nr) return &m;
    return nullptr;
  }
  template <class Record>
  HRESULT Set(const Record& r) {
    if (fail_set) return E_FAIL;
    vs_appmakro3_t* m = Find(r.nr);
    if (!m) return E_FAIL;
    // Overwrites as many bytes as the family's record has, so a label already stored survives a
    // change made through a family without labels.
    std::memcpy(m, &r, sizeof r);
    if (!keep_labels) std::memset(m->bezeichnung.bezeichnung, 0, sizeof m->bezeichnung.bezeichnung);
    return S_OK;
  }
  template <class Record>
  HRESULT Create(const Record& r) {
    if (Find(r.nr) || (r.nr % 1000) >= 200) return E_FAIL;  // as the offline routine: 0-199, 1000-1199
    // Zeroed first, so a record created through a shorter family has an empty label.
    vs_appmakro3_t m{};
    std::memcpy(&m, &r, sizeof r);
    if (!keep_labels) std::memset(m.bezeichnung.bezeichnung, 0, sizeof m.bezeichnung.bezeichnung);
    macros.push_back(m);
    return S_OK;
  }
  HRESULT Delete(uint32_t nr) {
    // Counts calls over the whole test, refused ones included. The first call makes it 1, so
    // fail_delete_at = 0 never matches and 2 makes the second call fail.
    if (++deletes == fail_delete_at) return E_FAIL;
    std::erase_if(macros, [&](const vs_appmakro3_t& m) { return m.nr == nr; });
    return S_OK;
  }

  // An online system of interface `version` whose server answers the macro calls.
  void online(int version, bool telvo13 = false) {
    folder.reset();
    online_.reset();
    system_.reset();
    server_.reset();
    // Needed when a test calls online() again with another max_macros; the old value would
    // otherwise come from the cache.
    frvtools::testing::reset_sysparam_cache();
    TelvoAnswers a;
    // Versions up to 10 are described by `chain` and later ones by `later` as well: 7 gives 7 and
    // 0, 13 gives 10 and 13. `telvo13` adds the labelled records to a system that reports version
    // 10.
    a.chain = version < 10 ? version : 10;
    a.later = version > 10 ? version : 0;
    a.telvo13 = telvo13;
    online_.reset();  // the last system ends before the next begins
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(version, a);
    server_ = online_->telvo;
    // Read through `this` when the call comes, so the answer is the current max_macros; any other
    // parameter is answered with 0.
    server_->on<&ITelvo::sysparam_get>([this](vs_sysparam_t p, unsigned int** out) {
      *out = task_copy(p == VS_SYSPARAM_MAX_APPMAKRO_VAL ? max_macros : 0u);
      return S_OK;
    });
    server_->on<&ITelvo::lminfo_get>([](vs_lm_t* lm, vs_lminfo_t** out) {
      vs_lminfo_t f{};
      f.lm = *lm;
      f.enabled = vs_bool_true;
      *out = task_copy(f);
      return S_OK;
    });
    server_->on<&ITelvo::appmakrolist_get>([this](vs_appmakrolist_t** out) {
      *out = ListOf<vs_appmakro_t>(macros, &vs_appmakrolist_t::vs_appmakrolist_t_len, &vs_appmakrolist_t::vs_appmakrolist_t_val);
      // The first family's text is the shortest and may have been cut by the copy, so its last
      // character becomes the terminator.
      for (u_int i = 0; i < (*out)->vs_appmakrolist_t_len; ++i) (*out)->vs_appmakrolist_t_val[i].makro[112] = 0;
      return S_OK;
    });
    // The comma expression fills the answer first and then returns the result of Set, so `out` is
    // set even when the call fails; the create and delete handlers work the same way.
    server_->on<&ITelvo::appmakro_set>([this](vs_appmakro_t* in, vs_bool_t** out) { return *out = task_copy(vs_bool_true), Set(*in); });
    server_->on<&ITelvo::appmakro_create>([this](vs_appmakro_t* in, vs_appmakro_t** out) { return *out = task_copy(*in), Create(*in); });
    server_->on<&ITelvo::appmakro_delete>([this](vs_appmakro_t* in, vs_bool_t** out) { return *out = task_copy(vs_bool_true), Delete(in->nr); });
    server_->on<&ITelvo7::appmakro2list_get>([this](vs_appmakro2list_t** out) {
      *out = ListOf<vs_appmakro2_t>(macros, &vs_appmakro2list_t::vs_appmakro2list_t_len, &vs_appmakro2list_t::vs_appmakro2list_t_val);
      return S_OK;
    });
    server_->on<&ITelvo7::appmakro2_set>([this](vs_appmakro2_t* in, vs_bool_t** out) { return *out = task_copy(vs_bool_true), Set(*in); });
    server_->on<&ITelvo7::appmakro2_create>([this](vs_appmakro2_t* in, vs_appmakro2_t** out) { return *out = task_copy(*in), Create(*in); });
    server_->on<&ITelvo7::appmakro2_delete>([this](vs_appmakro2_t* in, vs_bool_t** out) { return *out = task_copy(vs_bool_true), Delete(in->nr); });
    server_->on<&ITelvo13::appmakro3list_get>([this](vs_appmakro3list_t** out) {
      *out = ListOf<vs_appmakro3_t>(macros, &vs_appmakro3list_t::vs_appmakro3list_t_len, &vs_appmakro3list_t::vs_appmakro3list_t_val);
      return S_OK;
    });
    server_->on<&ITelvo13::appmakro3_set>([this](vs_appmakro3_t* in, vs_bool_t** out) { return *out = task_copy(vs_bool_true), Set(*in); });
    server_->on<&ITelvo13::appmakro3_create>([this](vs_appmakro3_t* in, vs_appmakro3_t** out) { return *out = task_copy(*in), Create(*in); });
    server_->on<&ITelvo13::appmakro3_delete>([this](vs_appmakro3_t* in, vs_bool_t** out) { return *out = task_copy(vs_bool_true), Delete(in->nr); });
    system_ = online_->system;
    // The container is shared by all folders of the process; without this the rows of the previous
    // system would still be there.
    CurrentMacroContainer().Clear();
    ASSERT_EQ(CreateMacroFolder(nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    folder->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    // Two zero bytes are a bare terminator, the shortest valid item list.
    const uint8_t empty[2] = {0, 0};
    persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(empty));
  }

  // Besides answering the row numbers, the enumeration is what makes the folder fetch the records,
  // so tests call it even when they ignore the result.
  std::vector<uint32_t> Numbers(uint32_t flags = kAll) {
    ComPtr<shell::IEnumIDList> items;
    EXPECT_EQ(folder->EnumObjects(0, flags, items.put()), S_OK);
    std::vector<uint32_t> out;
    if (!items) return out;
    shell::LPITEMIDLIST item = nullptr;
    platform::com::ULONG fetched = 0;
    while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      // 0xFFFF stands for an item that is not a macro's, so that a wrong item shows up in the
      // comparison and is not skipped.
      out.push_back(MacroNumber(item).value_or(0xFFFF));
      shell::free_list(item);
    }
    return out;
  }
  std::string Cell(uint32_t number, int column) {
    ComPtr<Ferovan::IFrvShellFolder2> view;
    folder->QueryInterface(Ferovan::IFrvShellFolder2::iid, view.put_void());
    shell::LPITEMIDLIST item = MakeMacroItem(number);
    char text[700] = {};
    Ferovan::LVITEMA cell{};
    cell.mask = Ferovan::LVIF_TEXT;
    cell.iSubItem = column;
    cell.pszText = text;
    cell.cchTextMax = sizeof text;
    const HRESULT hr = view->GetListViewItem(item, &cell, 0);
    shell::free_list(item);
    // A failure comes back as its code in angle brackets, which cannot be mistaken for the
    // expected text.
    return hr == S_OK ? text : "<" + std::to_string(hr) + ">";
  }
  ComPtr<shell::IContextMenu> Menu(const std::vector<uint32_t>& numbers) {
    std::vector<shell::LPITEMIDLIST> items;
    for (uint32_t n : numbers) items.push_back(MakeMacroItem(n));
    ComPtr<shell::IContextMenu> menu;
    // No selection means the menu of the folder's background, where New is offered; otherwise the
    // menu belongs to the given items.
    if (numbers.empty())
      folder->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void());
    else
      folder->GetUIObjectOf(0, static_cast<platform::com::ULONG>(items.size()), const_cast<shell::LPCITEMIDLIST*>(items.data()),
                            shell::IContextMenu::iid, nullptr, menu.put_void());
    // The items are gone before the menu is used, so the menu has to work without these pointers.
    for (auto* p : items) shell::free_list(p);
    return menu;
  }
  HRESULT Invoke(const std::vector<uint32_t>& numbers, unsigned command, const char* verb = nullptr) {
    ComPtr<shell::IContextMenu> menu = Menu(numbers);
    if (!menu) return E_FAIL;
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    // By shell convention the verb pointer holds either a string or a small command offset. A
    // given `verb` wins, and `command` is then ignored.
    info.lpVerb = verb ? verb : reinterpret_cast<const char*>(static_cast<uintptr_t>(command - Ferovan::kMenuCommandBase));
    return menu->InvokeCommand(&info);
  }
  size_t calls(const char* name) const { return server_->count(name); }
  // Reads the server's record and not the folder's cache; together with Cell it shows whether the
  // two agree.
  std::string Text(uint32_t nr) {
    const vs_appmakro3_t* m = Find(nr);
    return m ? std::string(m->makro.makro) : "<none>";
  }

  std::vector<vs_appmakro3_t> macros;
  unsigned max_macros = 200;
  bool fail_set = false, keep_labels = true;
  int deletes = 0, fail_delete_at = 0;
  ui::ScriptedHost host;
  bool use_scripted_host = true;  // false: dialogs go to the host already in place
  ComPtr<shell::IShellFolder> folder;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

}  // namespace macros_test
