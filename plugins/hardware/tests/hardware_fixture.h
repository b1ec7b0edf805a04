// Common set-up of the hardware plug-in's tests: the memory registry, a scripted host, and an
// online system of a chosen interface version whose service server is a FakeTelvo answering
// the frame calls from a list of frames the test arranges.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frame_folder.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "frvtools/test_support.h"
#include "hardware.h"
#include "platform/registry/test_support.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "root_folder.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace hardware_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace ui = platform::ui;

// Copies the value byte for byte into a CoTaskMemAlloc block, which the receiver frees with
// CoTaskMemFree. Pointers inside the value are copied as they stand, so a nested block passes on
// with the copy and must not be freed here as well.
template <class T>
T* task_copy(const T& value) {
  auto* p = static_cast<T*>(platform::com::CoTaskMemAlloc(sizeof(T)));
  std::memcpy(static_cast<void*>(p), &value, sizeof(T));
  return p;
}

// A counted list {len, val} in task memory, as the server hands lists out.
template <class List, class T>
List* task_list(const std::vector<T>& items) {
  // The header and its array are two separate blocks, so a receiver frees the array first and the
  // header after it.
  auto* list = static_cast<List*>(platform::com::CoTaskMemAlloc(sizeof(List)));
  std::memset(static_cast<void*>(list), 0, sizeof(List));
  // An empty list still gets room for one element, so val points to a block even when len is 0.
  // That room is left unfilled, and readers must go by len.
  auto* val = static_cast<T*>(platform::com::CoTaskMemAlloc(sizeof(T) * (items.empty() ? 1 : items.size())));
  if (!items.empty()) std::memcpy(static_cast<void*>(val), items.data(), sizeof(T) * items.size());
  // The lists name their fields after their own type, such as vs_rainfo2list_t_len, so one
  // template can't use those names. Raw gives the same layout with common names. The assertion
  // below compares sizes only, so a list type used here must also keep the count before the
  // pointer.
  struct Raw {
    u_int len;
    T* val;
  };
  static_assert(sizeof(Raw) == sizeof(List));
  reinterpret_cast<Raw*>(list)->len = static_cast<u_int>(items.size());
  reinterpret_cast<Raw*>(list)->val = val;
  return list;
}

// Puts n into the first four bytes of the id and leaves the rest zero. frvhardware_key reads it
// back, so id_of(11) gives the key 11.
inline vs_id_t id_of(uint32_t n) {
  vs_id_t id{};
  std::memcpy(&id, &n, 4);
  return id;
}

// A search cookie holding `text`, in task memory as the server hands cookies out.
inline vs_cookie_t* cookie(const char* text) {
  auto* c = static_cast<vs_cookie_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_cookie_t)));
  // The length leaves out the terminating zero and none is stored: cookie("0") holds exactly one
  // byte. Readers must use cookie_len and not treat the value as a C string.
  c->cookie.cookie_len = static_cast<u_int>(std::strlen(text));
  c->cookie.cookie_val = static_cast<char*>(platform::com::CoTaskMemAlloc(c->cookie.cookie_len));
  std::memcpy(c->cookie.cookie_val, text, c->cookie.cookie_len);
  return c;
}

// `modules` sets only the count in anzbg; no module records are made for it. Fields not set here
// are zero.
inline vs_rainfo2_t frame(uint32_t id, unsigned ranr, unsigned modules = 0, unsigned tower = 0, unsigned floor = 0) {
  vs_rainfo2_t r{};
  r.raid = id_of(id);
  r.ranr = ranr;
  r.ratyp = static_cast<vs_ratyp_t>(1);
  r.maxbg = 16;
  r.anzbg = modules;
  r.turmnr = tower;
  r.etagennr = floor;
  r.status.btzus = VS_BTZUS_NICHT_GESPERRT;
  r.flags = 3;
  r.stainfo1 = 0x0F;
  return r;
}

// The interfaces a server of interface version `version` (1..15) answers.
inline TelvoAnswers answers_of(int version) {
  TelvoAnswers a;
  // Versions up to 10 set chain alone, while later ones keep chain at 10 and add later. Version 5
  // gives chain 5 and later 0; version 13 gives chain 10 and later 13.
  a.chain = version < 10 ? version : 10;
  a.later = version > 10 ? version : 0;
  return a;
}

// The fake's handlers capture the fixture and read its fields when called, so a test may change
// frames, max_rack or free_numbers after online() and the next call answers with the new values.
class HardwareTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    // System parameters cached by an earlier test would otherwise be answered in place of this
    // test's max_rack and max_floor.
    frvtools::testing::reset_sysparam_cache();
    // The flag is read only here, so a derived fixture has to clear it before calling this SetUp.
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvhardware::module_resources());
  }
  void TearDown() override {
    // Undone in the reverse order of construction: the class registration goes before the server
    // it hands out, and the host scope after the module resources.
    module_.reset();
    scope_.reset();
    registration_.reset();
    server_.reset();
    CoreTest::TearDown();
  }

  // Makes an online system of interface version `version` current, served by a fake that
  // answers the frame calls from `frames`.
  void online(int version) {
    // Releases are indexed from 0, so version 1 reads entry 0. A failed assertion here leaves
    // online() only, and the calling test runs on unless it checks for the failure.
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    server_ = make_fake<FakeTelvo>(answers_of(version));
    // All three ways of opening a session succeed, so the same set-up works whichever one the code
    // under test picks for the version.
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    // The list is built anew from frames on each call, so a frame deleted or changed through the
    // fake shows at the next read.
    server_->on<&ITelvo5::rainfo2list_get>([this](vs_rainfo2list_t** out) {
      *out = task_list<vs_rainfo2list_t>(frames);
      return S_OK;
    });
    // The key is recorded and S_OK answered even when no frame has the id, so a test should check
    // both deleted and frames.
    server_->on<&ITelvo::ra_delete>([this](vs_id_t id) {
      deleted.push_back(frvhardware_key(id));
      for (size_t i = 0; i < frames.size(); ++i)
        if (std::memcmp(&frames[i].raid, &id, 4) == 0) frames.erase(frames.begin() + static_cast<long>(i));
      return S_OK;
    });
    // The record is kept as it was sent and replaces the frame with the same id. An unknown id
    // adds no frame but is still answered with S_OK and a copy.
    server_->on<&ITelvo5::rainfo2_set>([this](vs_rainfo2_t* in, vs_rainfo2_t** out) {
      written.push_back(*in);
      for (auto& f : frames)
        if (std::memcmp(&f.raid, &in->raid, 4) == 0) f = *in;
      *out = task_copy(*in);
      return S_OK;
    });
    // A parameter other than the two maximum values is answered with 0.
    server_->on<&ITelvo::sysparam_get>([this](vs_sysparam_t p, unsigned int** out) {
      *out = task_copy(p == VS_SYSPARAM_MAX_RACK_VAL ? max_rack : p == VS_SYSPARAM_MAX_FLOOR_VAL ? max_floor : 0u);
      return S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  // The connection search answers "Office LAN" (1) and "Branch office LAN" (2) in one batch.
  void serve_two_network_connections() {
    server_->on<&ITelvo5::ncsearch_begin2>([](vs_ncsearchfilter2_t*, vs_cookie_t** out) {
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server_->on<&ITelvo5::ncsearch_next2>([](vs_ncsearch_next2_arg_t* arg, vs_ncsearchinfo2listinfo_t** out) {
      auto* answer = task_copy(vs_ncsearchinfo2listinfo_t{});
      std::vector<vs_ncinfo2_t> list;
      // The cookie's length marks the position. The first call brings an empty cookie and gets
      // both connections with a cookie of length 1; the next call brings that one back and gets an
      // empty list with an empty cookie.
      if (arg->cookie.cookie.cookie_len == 0) {
        list.resize(2);
        list[0].ncid = id_of(1);
        // The lengths leave out the terminating zero; resize has already zeroed the records, so
        // the names still end properly.
        std::memcpy(list[0].name.ncname, "Office LAN", 10);
        list[1].ncid = id_of(2);
        std::memcpy(list[1].name.ncname, "Branch office LAN", 17);
        answer->cookie.cookie.cookie_len = 1;
        answer->cookie.cookie.cookie_val = static_cast<char*>(platform::com::CoTaskMemAlloc(1));
        answer->cookie.cookie.cookie_val[0] = 1;
      }
      vs_ncinfo2list_t* l = task_list<vs_ncinfo2list_t>(list);
      // Only the header is copied into the answer and freed. Its array now belongs to the answer
      // and must stay allocated.
      answer->ncinfo2list = *l;
      platform::com::CoTaskMemFree(l);
      return *out = answer, S_OK;
    });
    server_->on<&ITelvo3::ncsearch_end>([](vs_cookie_t, vs_bool_t** out) {
      return *out = task_copy(static_cast<vs_bool_t>(1)), S_OK;
    });
  }

  // The call-number completion: the numbers of `free_numbers` that begin with the typed start.
  void serve_free_numbers() {
    server_->on<&ITelvo6::rnrcompletionsearch_begin>([this](vs_rnrcompletionsearchfilter_t* f, vs_cookie_t** out) {
      // The typed start may fill its field without a terminating zero, so at most four characters
      // are read.
      completion_start = std::string(f->rnrstart.tlnrnr, strnlen(f->rnrstart.tlnrnr, 4));
      *out = cookie("0");
      return S_OK;
    });
    server_->on<&ITelvo6::rnrcompletionsearch_next>(
        [this](vs_rnrcompletionsearch_next_arg_t* arg, vs_rnrcompletionsearchinfolistinfo_t** out) {
          // Cookie "0" from begin marks the first call and "1" each later one, which gets an empty
          // list. With the default numbers, the start "1" yields 14 and 15 on the first call, and
          // an empty start yields all three.
          const bool first = arg->cookie.cookie.cookie_val[0] == '0';
          std::vector<vs_tlnrnr_t> list;
          for (const std::string& n : free_numbers)
            if (first && n.starts_with(completion_start)) {
              vs_tlnrnr_t nr{};
              // The record is zeroed first, so a number shorter than the field is terminated.
              // Entries of free_numbers must fit the field.
              std::memcpy(nr.tlnrnr, n.data(), n.size());
              list.push_back(nr);
            }
          auto* info = task_copy(vs_rnrcompletionsearchinfolistinfo_t{});
          vs_cookie_t* next = cookie("1");
          info->cookie = *next;
          // Frees only the outer cookie block; the byte buffer inside it has passed to the answer.
          platform::com::CoTaskMemFree(next);
          vs_rnrlist_t* l = task_list<vs_rnrlist_t>(list);
          info->rnrlist = *l;
          platform::com::CoTaskMemFree(l);
          *out = info;
          return S_OK;
        });
    server_->on<&ITelvo6::rnrcompletionsearch_end>([](vs_cookie_t*, vs_bool_t** out) {
      *out = task_copy(static_cast<vs_bool_t>(1));
      return S_OK;
    });
  }

  // The IP hardware types of the maker's IP system telephones (1, 2, 16, 17, 8, 9, 13), as the
  // system lists them for a new IP telephone; each context asked for is kept.
  void serve_ip_telephone_types() {
    // The types come back in this order whatever the context is, so a test checks the context
    // through ip_type_contexts.
    server_->on<&ITelvo3::iphwtyplist_get_cand>([this](vs_iphwtyplist_get_cand_arg_t* arg, vs_iphwtyplist_t** out) {
      ip_type_contexts.push_back(arg->kontext);
      std::vector<vs_iphwtyp_t> types;
      for (unsigned t : {1u, 2u, 16u, 17u, 8u, 9u, 13u}) types.push_back(static_cast<vs_iphwtyp_t>(t));
      *out = task_list<vs_iphwtyplist_t>(types);
      return S_OK;
    });
  }

  // Turns an id into a plain number that tests can compare, as in deleted.
  static uint32_t frvhardware_key(const vs_id_t& id) {
    uint32_t k = 0;
    std::memcpy(&k, &id, 4);
    return k;
  }

  // Declared before scope_ and so destroyed after it, which keeps the host alive as long as the
  // scope refers to it.
  ui::ScriptedHost host;
  bool use_scripted_host = true;  // false: dialogs go to the host already in place
  std::vector<vs_rainfo2_t> frames;
  std::vector<vs_rainfo2_t> written;
  std::vector<uint32_t> deleted;
  unsigned max_rack = 7, max_floor = 9;
  std::vector<std::string> free_numbers = {"14", "15", "30"};
  std::string completion_start;
  std::vector<unsigned> ip_type_contexts;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

// A hardware test that opens the root folder of frames and binds the first frame's folder.
class FrameTest : public HardwareTest {
 protected:
  // The folders are released first, then the hook runs, and only then are the shared containers
  // emptied, so that no items carry over into the next test. The fake server stays until the base
  // class's TearDown.
  void TearDown() override {
    frame_.reset();
    root_.reset();
    after_folders_closed();
    frvhardware::CHardwarePidlContainer::ClearAll();
    {
      // The registry lock covers just this block and is released before the base class tears down.
      std::lock_guard hold(frvhardware::FrameRegistryLock());
      // Clears the container of frame id 11 alone, so tests built on this fixture give their first
      // frame that id.
      frvhardware::GetFrameContainer(id_of(11)).ClearAll();
    }
    HardwareTest::TearDown();
  }
  virtual void after_folders_closed() {}

  // The root folder, then the first frame's folder bound through it.
  void open_first_frame() {
    // Needs online() and at least one entry in frames beforehand; with no frame, Next doesn't
    // return S_OK and the assertion stops the set-up.
    ASSERT_EQ(frvhardware::CHardwareFolder::create(nullptr, Ferovan::IFrvShellFolder::iid, root_.put_void()), S_OK);
    // Two zero bytes are an item list holding only its terminator, which places the root folder at
    // the top of the namespace.
    static const uint8_t empty[2] = {0, 0};
    ComPtr<platform::shell::IPersistFolder> persist;
    root_->QueryInterface(platform::shell::IPersistFolder::iid, persist.put_void());
    ASSERT_EQ(persist->Initialize(reinterpret_cast<platform::shell::LPCITEMIDLIST>(empty)), S_OK);
    ComPtr<platform::shell::IEnumIDList> e;
    ASSERT_EQ(root_->EnumObjects(0, platform::shell::SHCONTF_FOLDERS, e.put()), S_OK);
    platform::shell::LPITEMIDLIST item = nullptr;
    Ferovan::ULONG n = 0;
    ASSERT_EQ(e->Next(1, &item, &n), S_OK);
    ASSERT_EQ(root_->BindToObject(item, nullptr, platform::shell::IShellFolder::iid, frame_.put_void()), S_OK);
    platform::shell::free_list(item);
  }

  ComPtr<Ferovan::IFrvShellFolder> root_;
  ComPtr<platform::shell::IShellFolder> frame_;
};

}  // namespace hardware_test
