// Common set-up of the paging tests: an online system whose fake server keeps paging terminals
// and the general paging settings, and the host that plays the user.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/task_memory.h"
#include "paging.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "record_values.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace paging_test {

using namespace frvtools_test;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;
using namespace frvpaging;

// A paging terminal: id, number, name, mode and ability.
inline vs_pgeginfo_t terminal(uint32_t id, const char* number, const char* name, unsigned mode, unsigned ability,
                              vs_egtyp_t type = VS_EGTYP_PP_GAP) {
  // Value-initialised, so whatever is not set below stays zero: the paging number pgrnr is empty
  // until a test puts one.
  vs_pgeginfo_t r{};
  r.eginfo2.egid = id_of(id);
  put(r.eginfo2.rnr.tlnrnr, number);
  put(r.eginfo2.username.tlnname, name);
  r.eginfo2.egtyp = type;
  // The status column shows this value as "In operation".
  r.eginfo2.status.btzus = static_cast<vs_btzus_t>(1);
  // Mode and ability are sums of kText (1) and kSpeech (2), so 3 means both.
  r.pgtyp = mode;
  r.pgtypmask = ability;
  return r;
}

// The server's handlers read held, general and the refusal flags at the moment of each call, so a
// test may change them at any time, even from inside an open sheet.
class PagingTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(module_resources());
    TelvoAnswers a;
    a.chain = 10;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    // Numbers may have 4 characters and names 16; every other parameter answers 1.
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
      *out = task_copy(p == VS_SYSPARAM_MAX_TLNRNR_LEN ? 4u : p == VS_SYSPARAM_MAX_TLNNAME_LEN ? 16u : 1u);
      return S_OK;
    });
    server_->on<&ITelvo4::pgegsearch_begin>([this](unsigned int filter, vs_cookie_t** out) {
      filters.push_back(filter);
      *out = task_copy(cursor_at(0));
      return S_OK;
    });
    // The cookie carries the index of the next record. With 21 held and n = 20 the calls return 20
    // records, then 1, then an empty batch, and the cookie goes from 0 to 20 to 21.
    server_->on<&ITelvo4::pgegsearch_next>([this](vs_cookie_t* c, unsigned int n, vs_pgegsearchinfo_t** out) {
      const size_t at = cursor_index(c);
      std::vector<vs_pgeginfo_t> batch;
      for (size_t i = at; i < held.size() && batch.size() < n; ++i) batch.push_back(held[i]);
      auto* info = task_zeroed<vs_pgegsearchinfo_t>();
      info->cookie = cursor_at(at + batch.size());
      auto* list = task_list<vs_pgeginfolist_t>(batch);
      // Copies the length and the array pointer only. The array now belongs to info, so just the
      // outer struct is freed below.
      info->pgeginfolist = *list;
      com::CoTaskMemFree(list);
      *out = info;
      ++batches;
      return S_OK;
    });
    server_->on<&ITelvo4::pgegsearch_end>([this](vs_cookie_t*) {
      ++ends;
      return S_OK;
    });
    server_->on<&ITelvo4::pgeginfo_set>([this](vs_pgeginfo_t* in, vs_pgeginfo_t** out) {
      // Refused before it is recorded: writes holds accepted records only.
      if (refuse_writes) return com::E_FAIL;
      writes.push_back(*in);
      // The held record with the same terminal id takes the new values, so a later search returns
      // them.
      for (auto& r : held)
        if (number_of(r.eginfo2.egid) == number_of(in->eginfo2.egid)) r = *in;
      *out = task_copy(*in);
      return S_OK;
    });
    server_->on<&ITelvo4::pagingallg_get>([this](vs_pagingallg_t** out) {
      if (refuse_general_read) return com::E_FAIL;
      *out = task_copy(general);
      return S_OK;
    });
    server_->on<&ITelvo4::pagingallg_set>([this](vs_pagingallg_t* in, vs_bool_t** out) {
      // Counted before the answer is chosen, so a write answered with false counts too.
      ++general_writes;
      if (!general_set_answer) {
        *out = task_copy(vs_bool_false);
        // The call itself succeeds; only the returned value says that the settings were not taken.
        return S_OK;
      }
      general = *in;
      *out = task_copy(static_cast<vs_bool_t>(1));
      return S_OK;
    });
    server_->on<&ITelvo::eg_delete>([this](vs_id_t id) {
      // Only the id is noted. The record stays in held, and a new listing would still return it.
      deleted.push_back(number_of(id));
      return S_OK;
    });
    // VS_EGTYP_PP_STIMULUS is left out, so a terminal of that type gets the desk picture.
    server_->on<&ITelvo3::egtyplist_get_cand2>([](vs_id_t, unsigned int, unsigned int, vs_egtyplist_t** out) {
      *out = task_list<vs_egtyplist_t>(std::vector<vs_egtyp_t>{VS_EGTYP_PP_GAP, VS_EGTYP_PP_CAP});
      return S_OK;
    });
    system_ = make_online(6, 2);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    // The container and the candidate types outlive a single test; without these two calls, rows
    // and types from an earlier one would carry over.
    Ferovan::GetSystemContainer<CPgPidlContainer>(test_id(2)).Clear();
    ResetCandidateTerminalTypes();
  }
  // The registration goes before the server it refers to, and the two scopes end in the reverse
  // order of their creation.
  void TearDown() override {
    free_items();
    registration_.reset();
    server_.reset();
    system_.reset();
    module_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }

  ComPtr<Ferovan::IFrvShellFolder> folder() {
    ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(CreatePgFolder(nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    // An id list of one item: length 6 (two length bytes and four of data), then the zero length
    // that ends the list.
    const uint8_t parent[] = {6, 0, 'T', 's', 't', 1, 0, 0};
    EXPECT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(parent)), S_OK);
    return f;
  }
  // Frees the items of the previous call first, so pointers taken from items_ before it must not
  // be used afterwards.
  void list(Ferovan::IFrvShellFolder* f) {
    free_items();
    ComPtr<shell::IEnumIDList> e;
    ASSERT_EQ(f->EnumObjects(0, shell::SHCONTF_NONFOLDERS, e.put()), S_OK);
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == S_OK) items_.push_back(item);
  }
  ComPtr<shell::IContextMenu> item_menu(Ferovan::IFrvShellFolder* f, std::vector<shell::LPCITEMIDLIST> items) {
    ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(f->GetUIObjectOf(0, static_cast<com::ULONG>(items.size()), items.data(), shell::IContextMenu::iid, nullptr,
                               menu.put_void()),
              S_OK);
    return menu;
  }
  static HRESULT invoke(shell::IContextMenu* menu, unsigned command) {
    shell::CMINVOKECOMMANDINFO info{};
    // The verb is the command's offset from 0x8000, passed as an integer in place of a string:
    // ID_DELETE, 32771, becomes 3.
    info.lpVerb = shell::make_intresource(static_cast<uint16_t>(command - 0x8000));
    return menu->InvokeCommand(&info);
  }
  std::string cell(Ferovan::IFrvShellFolder* f, shell::LPCITEMIDLIST item, int column, int* image = nullptr) {
    char text[200] = {};
    Ferovan::LVITEMA it{};
    it.mask = Ferovan::LVIF_TEXT | Ferovan::LVIF_IMAGE;
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    EXPECT_EQ(f->GetListViewItem(item, &it, 0), S_OK);
    // Text and picture are both requested on each call, but the picture index is handed on only to
    // callers that pass image.
    if (image) *image = it.iImage;
    return text;
  }

  // Leaves the host in place that was there before (uishot's own).
  void release_host() { scope_.reset(); }

  std::vector<vs_pgeginfo_t> held, writes;
  std::vector<unsigned> filters;
  std::vector<uint32_t> deleted;
  vs_pagingallg_t general{};
  // batches includes the empty batch that ends a search.
  int batches = 0, ends = 0, general_writes = 0;
  bool refuse_writes = false, refuse_general_read = false;
  bool general_set_answer = true;  // false: pagingallg_set answers false and keeps nothing
  ui::ScriptedHost host;
  ComPtr<FakeTelvo> server_;
  // Owned by the fixture: released by the next list() or by TearDown.
  std::vector<shell::LPITEMIDLIST> items_;

 private:
  void free_items() {
    for (auto* item : items_) com::CoTaskMemFree(item);
    // Emptied because both list() and TearDown come here; a pointer left behind would be freed
    // twice.
    items_.clear();
  }
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

}  // namespace paging_test
