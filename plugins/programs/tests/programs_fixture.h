// Common set-up of the application plug-in's tests: the memory registry, a scripted host and an
// online system of a chosen interface version whose server is a FakeTelvo answering the
// application, CI-Net and interface calls from records the test arranges (and can make fail).
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "app_folder.h"
#include "app_interfaces.h"
#include "app_sheet.h"
#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/enumtexts.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "programs.h"
#include "programs_test_support.h"
#include "record_values.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace programs_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace ui = platform::ui;
namespace shell = platform::shell;
using frvifpar::Record;

// The record starts zeroed, so what a test does not set is off or empty. `with_number` marks an
// application that is reached through a call number, which is what opens the number field in the
// interface sheet.
inline vs_app2_t App(uint32_t type, const char* number = "", bool with_number = false) {
  vs_app2_t a{};
  a.app.applikation = type;
  put(a.app.apprnr.tlnrnr, number);
  a.app.mitrnr = with_number ? vs_bool_true : vs_bool_false;
  return a;
}

inline vs_cinetserver_t Server(uint32_t id, const char* name, uint32_t type = 2, const char* number = "0301234") {
  vs_cinetserver_t s{};
  s.client_id = id;
  s.client_channeltype = static_cast<vs_cinetchanneltype_t>(type);
  // At most 19 characters are copied into the zeroed record, so a longer name is cut and still
  // ends in a zero. A name of 25 characters keeps its first 19.
  std::memcpy(s.client_name, name, std::min<size_t>(std::strlen(name), 19));
  put(s.client_rnr.extrnr, number);
  put(s.client_passwort.pwcrypted, "$1$plumoa$0123456789012345678901");
  s.filter.fbyte[0] = 0x80;
  return s;
}

// The defaults describe the place the fake's default record uses as well: V24-1 at 1/17 with 9600
// baud. An interface made with two arguments therefore occupies the place where a new sheet opens.
inline Record Interface(uint32_t ifid, uint32_t purposes, uint32_t art = VS_IFART_COMPUTER,
                        uint32_t typ = VS_IFTYP_V24_1, uint32_t ra = 1, uint32_t eb = 17) {
  Record r{};
  auto& h = r.ifpar3;
  h.ifid = ifid;
  h.applikationen = purposes;
  h.art = static_cast<vs_ifart_t>(art);
  h.typ = static_cast<vs_iftyp_t>(typ);
  h.ra = ra;
  h.eb = eb;
  h.ifstate = VS_IFSTATE_OK;
  h.baudrate = VS_BAUD_9600;
  return r;
}

// The protected records are the server's state. A test arranges them, calls online() and then
// works the folder. The fake's answers read these members when they are called, so a later change
// is seen by the next call, though not by what the plug-in has already cached.
class ProgramsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    // System parameters and the plug-in's own state outlive a test object. They are reset here so
    // that no value read in one test is used in the next.
    frvtools::testing::reset_sysparam_cache();
    frvprograms::ResetProgramsState();
    // The flag is read here once, so a test class that wants another host has to clear it before
    // this SetUp runs.
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvprograms::module_resources());
    // The five default filter categories of the system.
    for (int k = 0; k < 5; ++k) {
      vs_cinetfilter_t f{};
      f.fbyte[k] = 0x0F;
      // Filter k has the low four bits of byte k. Filter 2 also has 0x03 in byte 0, which lies
      // inside the 0x0F of filter 0, so the categories are not disjoint and a test can meet the
      // overlap.
      if (k == 2) f.fbyte[0] = 0x03;  // "Names" covers part of "Charges"
      filters.push_back(f);
    }
  }
  void TearDown() override {
    module_.reset();
    scope_.reset();
    // The registration was given the server's interface, so it goes before the server, and the
    // system goes last. The base class cleans up after everything built on it is gone.
    registration_.reset();
    server_.reset();
    system_.reset();
    CoreTest::TearDown();
  }

  // Makes an online system of interface version `version` current, served by a fake over the
  // records below.
  void online(int version) {
    FRVOZKRELEASEINFO release{};
    // The release table counts from zero: version 1 is entry 0 and version 13 is entry 12. If the
    // lookup fails, only online() is left, and the test goes on without a server.
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers answers;
    // Up to version 10 the interfaces form one chain, and a newer one is named separately. Version
    // 2 gives chain 2 and later 0, version 10 gives 10 and 0, version 13 gives 10 and 13.
    answers.chain = version < 10 ? version : 10;
    answers.later = version > 10 ? version : 0;
    server_ = make_fake<FakeTelvo>(answers);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    // The older call returns just the inner record of each application, cut from the same `apps`
    // the newer call returns whole. A test arranges its applications once for both.
    server_->on<&ITelvo::applist_get>([this](vs_applist_t** out) {
      std::vector<vs_app_t> old;
      for (const auto& a : apps) old.push_back(a.app);
      *out = task_list<vs_applist_t>(old);
      return S_OK;
    });
    server_->on<&ITelvo2::applist2_get>([this](vs_applist2_t** out) {
      *out = task_list<vs_applist2_t>(apps);
      return S_OK;
    });
    // The older call knows yes or no only: kind 1 reads as false and any other kind as true.
    server_->on<&ITelvo::appcivoice_get>([this](vs_appcivoice_t** out) {
      *out = task_copy(vs_appcivoice_t{voice_kind != 1 ? vs_bool_true : vs_bool_false});
      return S_OK;
    });
    // The older write is logged but leaves `voice_kind` as it was, so a later read does not show
    // it. The newer write below changes the kind and logs it.
    server_->on<&ITelvo::appcivoice_set>([this](vs_appcivoice_t* in, vs_bool_t** out) {
      written_old_voice.push_back(in->mailrufzeit);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo4::appcivoice2_get>([this](vs_appcivoice2_t** out) {
      *out = task_copy(vs_appcivoice2_t{static_cast<vs_appcivoiceart_t>(voice_kind)});
      return S_OK;
    });
    server_->on<&ITelvo4::appcivoice2_set>([this](vs_appcivoice2_t* in, vs_bool_t** out) {
      voice_kind = in->civoiceart;
      written_voice.push_back(in->civoiceart);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo3::cinetclient_get>([this](vs_cinetclient_t** out) {
      *out = task_copy(client);
      return S_OK;
    });
    server_->on<&ITelvo3::cinetclient_set>([this](vs_cinetclient_t* in, vs_bool_t** out) {
      client = *in;
      ++client_writes;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo3::cinetserverlist_get>([this](vs_cinetserverlist_t** out) {
      std::vector<vs_cinetserver_t> list;
      for (const auto& [id, s] : servers) list.push_back(s);
      *out = task_list<vs_cinetserverlist_t>(list);
      return S_OK;
    });
    // Creates take the lowest free number, as the system does.
    server_->on<&ITelvo3::cinetserver_create>([this](vs_cinetserver_t* in, vs_cinetserver_t** out) {
      const std::string name(in->client_name, strnlen(in->client_name, 20));
      // The failure is chosen by name, because the number does not exist yet at this point. A
      // failed create leaves neither a record nor a log entry.
      if (fail_create_named.count(name)) return platform::com::E_FAIL;
      vs_cinetserver_t made = *in;
      // The number in the request is ignored. With 1, 2 and 4 taken the loop stops at 3, so a
      // deleted number is given out again.
      made.client_id = 1;
      while (servers.count(made.client_id)) ++made.client_id;
      servers[made.client_id] = made;
      server_log.push_back("create " + std::to_string(made.client_id) + " " + name);
      *out = task_copy(made);
      return S_OK;
    });
    server_->on<&ITelvo3::cinetserver_set>([this](vs_cinetserver_t* in, vs_bool_t** out) {
      // Just the filter is taken over, whatever else the request carries. A test that expects a
      // new name or number has to see a delete and a create in the log instead.
      servers[in->client_id].filter = in->filter;
      server_log.push_back("set " + std::to_string(in->client_id));
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo3::cinetserver_delete>([this](vs_cinetserver_t* in, vs_bool_t** out) {
      servers.erase(in->client_id);
      server_log.push_back("delete " + std::to_string(in->client_id));
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo3::cinetfilterlist_default>([this](vs_cinetfilterlist_t** out) {
      *out = task_list<vs_cinetfilterlist_t>(filters);
      return S_OK;
    });
    // The three generations work over the same `interfaces`, so a test arranges full records once
    // and each version sees as much of them as its own record holds.
    script_interfaces<&ITelvo2::ifparlist2_get, &ITelvo2::ifpar2_get, &ITelvo2::ifpar2_set, &ITelvo2::ifpar2_create,
                      &ITelvo2::ifpar2_delete, &ITelvo2::ifpar2_default, vs_ifpar2_t, vs_ifparlist2_t>();
    script_interfaces<&ITelvo3::ifparlist3_get, &ITelvo3::ifpar3_get, &ITelvo3::ifpar3_set, &ITelvo3::ifpar3_create,
                      &ITelvo3::ifpar3_delete, &ITelvo3::ifpar3_default, vs_ifpar3_t, vs_ifparlist3_t>();
    script_interfaces<&ITelvo13::ifparlist4_get, &ITelvo13::ifpar4_get, &ITelvo13::ifpar4_set,
                      &ITelvo13::ifpar4_create, &ITelvo13::ifpar4_delete, &ITelvo13::ifpar4_default, vs_ifpar4_t,
                      vs_ifparlist4_t>();
    server_->on<&ITelvo::sysparam_get>([this](vs_sysparam_t p, unsigned int** out) {
      auto it = sysparams.find(p);
      *out = task_copy(it == sysparams.end() ? 0u : it->second);
      return S_OK;
    });
    auto number_type = [this](const vs_tlnrnr_t& n, unsigned mask) {
      auto it = number_types.find(std::string(n.tlnrnr, strnlen(n.tlnrnr, 4)));
      // An unlisted number is free, which is bit 31. The answer is cut to the caller's mask, so a
      // caller that leaves bit 31 out gets 0 for a free number just as for a number listed with 0.
      return (it == number_types.end() ? 0x80000000u : it->second) & mask;
    };
    server_->on<&ITelvo::rnrtyp_get>([number_type](vs_rnrtyp_get_arg_t arg, unsigned int** out) {
      *out = task_copy(number_type(arg.tlnrnr, arg.rnrtypmask));
      return S_OK;
    });
    server_->on<&ITelvo10::rnrtyp_get2>([number_type](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
      *out = task_copy(vs_rnrtypmask_t{number_type(arg.tlnrnr, arg.rnrtypmask), 0, 0, 0});
      return S_OK;
    });
    server_->on<&ITelvo::lminfo_get>([this](vs_lm_t* lm, vs_lminfo_t** out) {
      vs_lminfo_t f{};
      f.lm = *lm;
      // The answer is the same for whichever feature is asked about, with the question copied back
      // into it. The one switch `tenant_separation` therefore turns them on or off together.
      f.enabled = tenant_separation ? vs_bool_true : vs_bool_false;
      *out = task_copy(f);
      return S_OK;
    });
    // Both module calls return `boards` unfiltered and ignore the mask they are given. What a page
    // leaves out of its list is therefore the plug-in's own choice.
    auto modules = [this](vs_bglist_t** out) {
      *out = task_list<vs_bglist_t>(boards);
      return S_OK;
    };
    server_->on<&ITelvo2::bglist_get>([modules](unsigned, vs_bglist_t** out) { return modules(out); });
    server_->on<&ITelvo6::bglist_get2>([modules](vs_bgmask2_t, vs_bglist_t** out) { return modules(out); });
    // The search always succeeds and finds nothing: begin gives a zeroed cookie, next a zeroed
    // result, and end confirms.
    server_->on<&ITelvo4::belkzallsearch_begin>([](vs_cookie_t** out) {
      *out = task_copy(vs_cookie_t{});
      return S_OK;
    });
    server_->on<&ITelvo4::belkzallsearch_next>(
        [](vs_belkzallsearch_next_arg_t*, vs_belkzallsearchinfolistinfo_t** out) {
          *out = task_copy(vs_belkzallsearchinfolistinfo_t{});
          return S_OK;
        });
    server_->on<&ITelvo4::belkzallsearch_end>([](vs_cookie_t, vs_bool_t** out) {
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo4::rnrinfo_get>([](vs_tlnrnr_t* number, vs_rnrinfo_t** out) {
      vs_rnrinfo_t info{};
      info.rnr = *number;
      *out = task_copy(info);
      return S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    // A test may call online() several times, once for each version. Without these two calls the
    // records cached from the preceding system would be shown for the new one.
    frvprograms::CurrentAppContainer().Clear();
    frvprograms::CurrentAppIfContainer().Clear();
  }

  // The interface version can no longer be read (the system cannot name its release).
  void lose_version() { system_->ozk_failure = platform::com::E_FAIL; }

  size_t calls(const char* name) const { return server_->count(name); }

  // The interface operations of one record generation over `interfaces`: get finds the
  // interface at the record's place when asked with ifid 0, delete removes it.
  template <auto List, auto Get, auto Set, auto Create, auto Delete, auto Default, class R, class L>
  void script_interfaces() {
    // Some generations hold the common part as a member `ifpar3`, and for one the record is that
    // part itself. Asking for the member at compile time lets the same answers serve both.
    auto head = [](auto& r) -> auto& {
      if constexpr (requires { r.ifpar3; }) return r.ifpar3;
      else return r;
    };
    auto narrow = [](const Record& r) {
      R out;
      // Copies the leading bytes of the widest record. This works because each older record has
      // the layout of the beginning of Record, and a field past its end is simply lost to that
      // version.
      std::memcpy(static_cast<void*>(&out), &r, sizeof out);
      return out;
    };
    server_->on<List>([this, narrow](L** out) {
      std::vector<R> list;
      for (const auto& [id, r] : interfaces) list.push_back(narrow(r));
      *out = task_list<L>(list);
      return S_OK;
    });
    server_->on<Get>([this, narrow, head](R* in, R** out) {
      Record found{};
      for (const auto& [id, r] : interfaces) {
        const auto& h = r.ifpar3;
        // With a number set, only that number counts and the place is ignored. With 0 the type, ra
        // and eb have to agree: asking for V24-1 at 1/17 finds the interface standing there, which
        // is how an occupied place is noticed.
        if (head(*in).ifid ? h.ifid == head(*in).ifid
                           : h.typ == head(*in).typ && h.ra == head(*in).ra && h.eb == head(*in).eb)
          found = r;
      }
      *out = task_copy(narrow(found));
      return S_OK;
    });
    server_->on<Set>([this, head](R* in, vs_bool_t** out) {
      Record& r = interfaces[head(*in).ifid];
      // Overwrites as many bytes as the caller's generation has. Fields that only a newer record
      // carries keep their stored values when an older version writes.
      std::memcpy(static_cast<void*>(&r), in, sizeof *in);
      ++interface_writes;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<Create>([this, narrow](R* in, R** out) {
      Record r = frvifpar::Widen(in, sizeof *in);
      // The new number is one above the highest, so gaps are not filled: after 1 and 3 comes 4.
      // The CI-Net connections above take the lowest free number instead.
      r.ifpar3.ifid = interfaces.empty() ? 1 : interfaces.rbegin()->first + 1;
      r.ifpar3.ifstate = VS_IFSTATE_KREIERT;
      interfaces[r.ifpar3.ifid] = r;
      ++interface_creates;
      *out = task_copy(narrow(r));
      return S_OK;
    });
    server_->on<Delete>([this, head](R* in, vs_bool_t** out) {
      // The check comes before the log and the erase, so a failing delete leaves no trace in
      // `deleted`. The initial 0 makes no delete fail, as the numbers given out start at 1.
      if (fail_delete_of == head(*in).ifid) return platform::com::E_FAIL;
      // Logs the request as sent, not the stored record, so a test can check which application
      // bits the plug-in asked to remove.
      deleted.push_back(frvifpar::Widen(in, sizeof *in));
      interfaces.erase(head(*in).ifid);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<Default>([this, narrow, head](R* in, R** out) {
      asked_default = frvifpar::Widen(in, sizeof *in);
      Record d{};
      d.ifpar3.art = head(*in).art;
      d.ifpar3.typ = head(*in).typ;
      d.ifpar3.baudrate = VS_BAUD_9600;
      // The place is 1/17 whatever type is asked for, while kind and type are copied from the
      // request.
      d.ifpar3.ra = 1;
      d.ifpar3.eb = 17;
      *out = task_copy(narrow(d));
      return S_OK;
    });
  }

  // The application folder as a user reaches it, enumerated with `flags`.
  ComPtr<shell::IShellFolder> AppFolder() {
    // Two zero bytes are an empty item list: the length of the first item is 0, which ends the
    // list. The folder is thereby placed at the root.
    static const uint8_t kRootList[2] = {0, 0};
    ComPtr<shell::IShellFolder> root;
    EXPECT_EQ(frvprograms::CreateAppFolder(nullptr, shell::IShellFolder::iid, root.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    root->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(kRootList));
    return root;
  }
  // Its "Interfaces" sub-folder.
  ComPtr<shell::IShellFolder> InterfaceFolder() {
    auto root = AppFolder();
    ComPtr<shell::IShellFolder> folder;
    shell::LPITEMIDLIST item = frvprograms::MakeAppItem(frvprograms::kInterfacesKey);
    EXPECT_EQ(root->BindToObject(item, nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
    // The item is needed for the binding alone and belongs to this method, so it is freed whether
    // or not the binding worked.
    shell::free_list(item);
    return folder;
  }
  // The keys of the folder's items as `key_of` reads them, in the folder's order.
  template <class Key>
  std::vector<Key> Listed(shell::IShellFolder* folder, Key (*key_of)(shell::LPCITEMIDLIST),
                          uint32_t flags = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS) {
    ComPtr<shell::IEnumIDList> items;
    EXPECT_EQ(folder->EnumObjects(0, flags, items.put()), S_OK);
    std::vector<Key> out;
    shell::LPITEMIDLIST item = nullptr;
    platform::com::ULONG fetched = 0;
    // Fetches one item at a time until the enumerator no longer returns S_OK. The null check is
    // needed because a failed EnumObjects is only recorded above and does not stop the method.
    while (items && items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      // The key has to be read before the item is freed. The result holds plain keys, so callers
      // have nothing to release.
      out.push_back(key_of(item));
      shell::free_list(item);
    }
    return out;
  }
  // The text of one column of `item`, which is freed here.
  std::string Cell(shell::IShellFolder* folder, shell::LPITEMIDLIST item, int column) {
    ComPtr<Ferovan::IFrvShellFolder> frv;
    folder->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void());
    // The buffer starts zeroed, so a failed call yields an empty text beside its recorded failure
    // and not leftover memory.
    char text[256] = {};
    Ferovan::LVITEMA lv;
    lv.mask = 1;
    lv.iSubItem = column;
    lv.pszText = text;
    lv.cchTextMax = sizeof text;
    EXPECT_EQ(frv->GetListViewItem(item, &lv, 0), S_OK);
    shell::free_list(item);
    return text;
  }
  // Opens the context menu of `owned` (freed here) into `shown`, then invokes `verb` (none: the
  // menu is only filled).
  HRESULT Command(shell::IShellFolder* folder, const std::vector<shell::LPITEMIDLIST>& owned, const char* verb,
                  ui::Menu* shown = nullptr) {
    std::vector<shell::LPCITEMIDLIST> items(owned.begin(), owned.end());
    ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(folder->GetUIObjectOf(0, static_cast<platform::com::ULONG>(items.size()), items.data(),
                                    shell::IContextMenu::iid, nullptr, menu.put_void()),
              S_OK);
    // The items are freed as soon as the menu object exists, before it is filled or invoked. The
    // commands therefore have to work from the object's own copy of the selection.
    for (auto* p : owned) shell::free_list(p);
    ui::Menu popup;
    // The menu is filled before the command is invoked, as the shell does it. Ids run from 1 to
    // 0x7FFF, which is why an entry's id is its command offset plus 1.
    EXPECT_TRUE(platform::com::SUCCEEDED(menu->QueryContextMenu(shown ? *shown : popup, 0, 1, 0x7FFF, 0)));
    if (!verb) return S_OK;
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
  }

  std::vector<vs_app2_t> apps;
  uint32_t voice_kind = 1;
  std::vector<vs_bool_t> written_old_voice;
  std::vector<uint32_t> written_voice;
  vs_cinetclient_t client{};
  int client_writes = 0;
  std::map<uint32_t, vs_cinetserver_t> servers;
  std::vector<std::string> server_log;
  std::set<std::string> fail_create_named;  // connection names whose create fails
  std::vector<vs_cinetfilter_t> filters;
  // The key has to equal the ifid inside the record. The fake's get compares the record's field,
  // while set and delete use the key, so a mismatch would make them act on different interfaces.
  std::map<uint32_t, Record> interfaces;
  std::vector<Record> deleted;
  Record asked_default{};  // what the last default-record call was given
  uint32_t fail_delete_of = 0;
  int interface_writes = 0, interface_creates = 0;
  // Starting values that a test may change. Values already read can be cached until the next
  // SetUp, so a limit is best set before online().
  std::map<int, unsigned> sysparams{{VS_SYSPARAM_MAX_TLNRNR_LEN, 4},
                                    {VS_SYSPARAM_MAX_TLNNAME_LEN, 16},
                                    {VS_SYSPARAM_MIN_IF_ETHERNET_PORT, 1025},
                                    {VS_SYSPARAM_MAX_IF_ETHERNET_PORT, 65000},
                                    {VS_SYSPARAM_DEF_CINET_PORT, 8888},
                                    {VS_SYSPARAM_MAX_CINET_CLIENTS_ANZ, 4},
                                    {VS_SYSPARAM_MAX_ZIELRNR_LEN, 20},
                                    {VS_SYSPARAM_MAX_BELKZ_LEN, 4},
                                    {VS_SYSPARAM_MAX_RBELKZ_LEN, 4},
                                    {VS_SYSPARAM_MAX_IFPAR_VAL, 8},
                                    {VS_SYSPARAM_MASK_IFPAR_VAL, 0x13}};
  std::map<std::string, unsigned> number_types;  // number -> type bits (others: free, bit 31)
  bool tenant_separation = false;
  // Two modules, at 1/17 and 1/18. The first is the place of the default record, so a new sheet
  // opens with a module selected unless the test changes this list.
  std::vector<vs_bg_t> boards{{{}, 1, 17, static_cast<vs_bgtyp_t>(1), 1}, {{}, 1, 18, static_cast<vs_bgtyp_t>(1), 0}};

  ui::ScriptedHost host;
  bool use_scripted_host = true;  // false: dialogs go to the host already in place

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

}  // namespace programs_test
