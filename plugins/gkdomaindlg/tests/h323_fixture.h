// A system with H.323 domains and subscribers over a fake server, for the tests and uishot
// fixtures of the H.323 dialogs and wizards.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/error.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace h323_test {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace frvtools_test;

// Copies the bytes of a value into a block from CoTaskMemAlloc, because the dialogs and wizards
// free the server's answers with CoTaskMemFree. The copy is shallow: an array or cookie inside T
// needs a block of its own, which the handlers below allocate separately.
template <class T>
T* task_copy(const T& value) {
  auto* p = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T)));
  std::memcpy(static_cast<void*>(p), &value, sizeof(T));
  return p;
}
// Puts n into the first four bytes and leaves the rest zero; key_of reads it back, so the two are
// inverse for ids made here. id_of(0) is all zero, which the subscriber wizard takes for a record
// not yet created.
inline vs_id_t id_of(uint32_t n) {
  vs_id_t id{};
  std::memcpy(id.id, &n, 4);
  return id;
}
inline uint32_t key_of(const vs_id_t& id) {
  uint32_t k;
  std::memcpy(&k, id.id, 4);
  return k;
}
// Fills the unused rest of the field with zeros and never writes past its end. A text as long as
// the field leaves no terminating zero: "1000" in a char[4] field takes all four characters, so
// such fields have to be read with text(), which stops at the field's end.
template <size_t N>
void put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, strnlen(text, N));
}
template <size_t N>
std::string text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
// Fails the call with `what` as the error object's description.
inline com::HRESULT refuse(const char* what) {
  // A ComError thrown here must not leave the handler, since the fake interface reports failure
  // through its HRESULT.
  try {
    FrvError(com::E_FAIL, what);
  } catch (const com::ComError&) {
  }
  return com::E_FAIL;
}

// Fixture whose members are both the fake server's state and its record of calls. A test fills the
// domains and the knobs, calls system(), and may change the knobs afterwards, because the handlers
// read them when they are called; check_code, for example, is switched between two Adds. Handlers
// that check, write or create append to a vector before they refuse or answer, so the vectors
// count attempts, not successes.
class H323Test : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    // Read here and in TearDown, so a derived fixture that draws through another host has to clear
    // it before SetUp, as the uishot fixtures do in their constructors.
    if (use_scripted_host) {
      ui::set_language(ui::Lang::En);
      scope_ = std::make_unique<ui::HostScope>(host);
    }
  }
  void TearDown() override {
    online_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    if (use_scripted_host) ui::set_language(std::nullopt);
    CoreTest::TearDown();
  }

  // Creates the entry or, for a known id, overwrites the fields set here and keeps the others. The
  // reference stays valid while the map grows, so a test can go on changing the record through it.
  vs_h323dominfo_t& domain(uint32_t id, const char* name, const char* prefix, uint32_t mask = 0x10) {
    vs_h323dominfo_t& d = domains[id];
    d.h323domid = id_of(id);
    put(d.name.h323domname, name);
    put(d.h323domprefixinfo.prefix.tlnrnr, prefix);
    d.h323domprefixinfo.wahlbewmask = mask;
    d.bg = module;
    put(d.bg_ipaddr.ipaddr, "10.0.0.5");
    d.status.btzus = VS_BTZUS_NICHT_GESPERRT;
    return d;
  }
  vs_h323tlninfo_t& subscriber(uint32_t id, uint32_t dom, const char* number, vs_btzus_t barred = VS_BTZUS_NICHT_GESPERRT) {
    vs_h323tlninfo_t& t = subscribers[id];
    t.h323tlnid = id_of(id);
    put(t.tlnrnr.tlnrnr, number);
    put(t.name.h323tlnname, "Desk");
    put(t.tlnkey.oui, "00-0A-1B");
    put(t.tlnkey.no, "2C-3D-4E");
    t.ttl = VS_TRISTATE_OFF;
    t.ttlwert = 5;
    // The domain has to exist already, as at() throws for an unknown id. The subscriber gets a
    // copy, so later changes to the domain do not reach it.
    t.h323dominfo = domains.at(dom);
    t.status.btzus = barred;
    return t;
  }

  // A system of interface `version` whose server answers up to ITelvo`chain` (0: as the version).
  void system(int version, int chain = 0) {
    TelvoAnswers a;
    // With no chain given, version 6 yields chain 6 and later 0, while version 12 yields chain 10
    // and later 12. An explicit chain is taken as it is and leaves later at 0.
    a.chain = chain ? chain : (version < 10 ? version : 10);
    a.later = !chain && version > 10 ? version : 0;
    online_.reset();  // the last system ends before the next begins
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(version, a, 0x10042);
    // A call to system() brings a new fake server, so the handlers are registered again, while the
    // domains, knobs and recorded calls of the fixture carry over. A test that wants to count
    // afresh clears the vectors itself.
    server_ = online_->telvo;
    server_->on<&ITelvo::sysparam_get>([this](vs_sysparam_t p, unsigned int** out) {
      unsigned v = p == VS_SYSPARAM_MAX_H323DOMNAME_LEN ? 16u : p == VS_SYSPARAM_MAX_H323TLNNAME_LEN ? 16u
                 : p == VS_SYSPARAM_MAX_H323TLNKEY_LEN  ? 17u : p == VS_SYSPARAM_MAX_H323TLN_ANZ    ? domain_limit
                                                                                                      : 4u;
      return *out = task_copy(v), S_OK;
    });
    // The completion of numbers offers the typed number itself, once.
    server_->on<&ITelvo6::rnrcompletionsearch_begin>([this](vs_rnrcompletionsearchfilter_t* filter, vs_cookie_t** out) {
      completion_start = filter->rnrstart;
      completion_given = false;
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server_->on<&ITelvo6::rnrcompletionsearch_next>([this](vs_rnrcompletionsearch_next_arg_t*, vs_rnrcompletionsearchinfolistinfo_t** out) {
      auto* answer = task_copy(vs_rnrcompletionsearchinfolistinfo_t{});
      answer->rnrlist.vs_rnrlist_t_val = task_copy(completion_start);
      answer->rnrlist.vs_rnrlist_t_len = completion_given ? 0 : 1;
      completion_given = true;
      return *out = answer, S_OK;
    });
    server_->on<&ITelvo6::rnrcompletionsearch_end>([](vs_cookie_t*, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    server_->on<&ITelvo6::bglist_get_cand>([this](vs_bgmask_cand_t, vs_bglist_t** out) {
      auto* list = task_copy(vs_bglist_t{});
      list->vs_bglist_t_len = 2;
      list->vs_bglist_t_val = static_cast<vs_bg_t*>(com::CoTaskMemAlloc(2 * sizeof(vs_bg_t)));
      list->vs_bglist_t_val[0] = module;
      list->vs_bglist_t_val[1] = plain_module;
      return *out = list, S_OK;
    });
    server_->on<&ITelvo5::sbginfo3_get>([this](vs_id_t id, vs_sbginfo3_t** out) {
      vs_sbginfo3_t info{};
      info.bgid = id;
      info.sbgflags = key_of(id) == key_of(module.bgid) && voip ? 1u : 0u;
      put(info.sbgipinfo2.voipinfo.ipaddr.ipaddr, "10.0.0.5");
      return *out = task_copy(info), S_OK;
    });
    server_->on<&ITelvo8::h323info_get>([this](vs_h323info_t** out) {
      ++settings_reads;
      if (settings_read_fails) return refuse("the settings cannot be read");
      return *out = task_copy(settings), S_OK;
    });
    server_->on<&ITelvo8::h323info_set>([this](vs_h323info_t* in, vs_h323info_t** out) {
      settings_writes.push_back(*in);
      if (failing_writes > 0) return --failing_writes, refuse("the settings are locked");
      settings = *in;
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo3::voipcodeclist_get_cand>([this](vs_voipcodeclist_get_cand_arg_t* arg, vs_voipcodeclist_t** out) {
      codec_context = arg->kontext;
      auto* list = task_copy(vs_voipcodeclist_t{});
      list->vs_voipcodeclist_t_len = static_cast<u_int>(codecs.size());
      list->vs_voipcodeclist_t_val = static_cast<vs_voipcodec_t*>(com::CoTaskMemAlloc(sizeof(vs_voipcodec_t) * codecs.size()));
      for (size_t i = 0; i < codecs.size(); ++i) list->vs_voipcodeclist_t_val[i] = codecs[i];
      return *out = list, S_OK;
    });
    server_->on<&ITelvo3::packetsizelist_get_cand>([](vs_voipcodec_t codec, vs_packetsizelist_t** out) {
      const std::vector<unsigned> sizes = codec == 4 ? std::vector<unsigned>{30, 60} : std::vector<unsigned>{20, 40};
      auto* list = task_copy(vs_packetsizelist_t{});
      list->vs_packetsizelist_t_len = static_cast<u_int>(sizes.size());
      list->vs_packetsizelist_t_val = static_cast<unsigned*>(com::CoTaskMemAlloc(sizeof(unsigned) * sizes.size()));
      for (size_t i = 0; i < sizes.size(); ++i) list->vs_packetsizelist_t_val[i] = sizes[i];
      return *out = list, S_OK;
    });
    server_->on<&ITelvo6::h323dominfo_check>([this](vs_h323dominfo_check_arg_t* arg, vs_h323dominfocheck_t** out) {
      domain_checks.push_back(*arg);
      vs_h323dominfocheck_t answer{};
      answer.h323checkerrorcode = check_code;
      return *out = task_copy(answer), S_OK;
    });
    server_->on<&ITelvo6::h323dominfo_set>([this](vs_h323dominfo_t* in, vs_h323dominfo_t** out) {
      domain_writes.push_back(*in);
      // The write just recorded counts, so with fail_from 2 and failing_writes 1 the first write
      // passes, the second is refused and the third passes again.
      if (failing_writes > 0 && domain_writes.size() >= fail_from) return --failing_writes, refuse("the domain is in use");
      domains[key_of(in->h323domid)] = *in;
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo6::h323dominfo_default>([](vs_h323dominfo_default_arg_t*, vs_h323dominfo_t** out) {
      vs_h323dominfo_t d{};
      d.h323domprefixinfo.wahlbewmask = 0x10;
      d.status.btzus = VS_BTZUS_NICHT_GESPERRT;
      return *out = task_copy(d), S_OK;
    });
    server_->on<&ITelvo6::h323dom_create>([this](vs_h323dominfo_t* in, vs_h323dominfo_t** out) {
      created_domains.push_back(*in);
      if (failing_writes > 0) return --failing_writes, refuse("no more domains");
      vs_h323dominfo_t made = *in;
      // The vector already holds this request, so the first created domain gets id 91 and the
      // second 92; a refused request uses up a number too.
      made.h323domid = id_of(90 + static_cast<uint32_t>(created_domains.size()));
      domains[key_of(made.h323domid)] = made;
      return *out = task_copy(made), S_OK;
    });
    server_->on<&ITelvo6::h323tlninfo_check>([this](vs_h323tlninfo_check_arg_t* arg, vs_h323tlninfocheck_t** out) {
      subscriber_checks.push_back(*arg);
      vs_h323tlninfocheck_t answer{};
      answer.h323checkerrorcode = check_code;
      return *out = task_copy(answer), S_OK;
    });
    server_->on<&ITelvo6::h323tlninfo_set>([this](vs_h323tlninfo_t* in, vs_h323tlninfo_t** out) {
      subscriber_writes.push_back(*in);
      if (failing_writes > 0) return --failing_writes, refuse("the subscriber is in use");
      subscribers[key_of(in->h323tlnid)] = *in;
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo6::h323tlninfo_default>([](vs_h323tlninfo_default_arg_t* arg, vs_h323tlninfo_t** out) {
      vs_h323tlninfo_t t{};
      // Proposes the number after the one handed in, but at least 20: an empty number gives 0 + 1
      // and so 20, 21 gives 22, and 300 gives 301.
      unsigned next = static_cast<unsigned>(std::atoi(text(arg->tlnrnr.tlnrnr).c_str())) + 1;
      if (next < 20) next = 20;
      put(t.tlnrnr.tlnrnr, std::to_string(next).c_str());
      put(t.name.h323tlnname, "H.323");
      t.ttl = VS_TRISTATE_OFF;
      t.status.btzus = VS_BTZUS_NICHT_GESPERRT;
      return *out = task_copy(t), S_OK;
    });
    server_->on<&ITelvo6::h323tln_create>([this](vs_h323tlninfo_t* in, vs_h323tlninfo_t** out) {
      created_subscribers.push_back(*in);
      // Counts attempts, refused ones included. With fail_create_at 1 the first Finish is refused,
      // and the repeated one is attempt 2 and succeeds.
      if (fail_create_at == created_subscribers.size()) return refuse("the number is taken");
      vs_h323tlninfo_t made = *in;
      // Ids run from 201 by attempt: when the second of three creates is refused, the others get
      // 201 and 203.
      made.h323tlnid = id_of(200 + static_cast<uint32_t>(created_subscribers.size()));
      return *out = task_copy(made), S_OK;
    });
    server_->on<&ITelvo6::h323tlnsearch_begin>([](vs_h323tlnsearchfilter_t*, vs_cookie_t** out) {
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server_->on<&ITelvo6::h323tlnsearch_next>([this](vs_h323tlnsearch_next_arg_t* arg, vs_h323tlnsearchinfolistinfo_t** out) {
      auto* answer = task_copy(vs_h323tlnsearchinfolistinfo_t{});
      // The whole result comes in one batch, answered to the cookie of length 0 that begin hands
      // out. The batch carries a cookie of length 1, so the next call gets an empty list and the
      // caller's loop ends.
      if (arg->cookie.cookie.cookie_len == 0 && existing > 0) {
        answer->cookie.cookie.cookie_len = 1;
        answer->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
        answer->cookie.cookie.cookie_val[0] = 1;
        answer->h323tlninfolist.vs_h323tlninfolist_t_len = existing;
        answer->h323tlninfolist.vs_h323tlninfolist_t_val =
            static_cast<vs_h323tlninfo_t*>(com::CoTaskMemAlloc(sizeof(vs_h323tlninfo_t) * existing));
        std::memset(static_cast<void*>(answer->h323tlninfolist.vs_h323tlninfolist_t_val), 0, sizeof(vs_h323tlninfo_t) * existing);
      }
      return *out = answer, S_OK;
    });
    server_->on<&ITelvo6::h323tlnsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    system_ = online_->system;
  }

  bool use_scripted_host = true;  // uishot draws through its own host
  // Declared before scope_, which is built on it, so that it is destroyed after it.
  ui::ScriptedHost host;
  vs_bg_t module{id_of(7), 1, 3, static_cast<vs_bgtyp_t>(1), true};
  vs_bg_t plain_module{id_of(8), 1, 4, static_cast<vs_bgtyp_t>(2), false};
  bool voip = true;
  vs_tlnrnr_t completion_start{};
  bool completion_given = false;
  std::map<uint32_t, vs_h323dominfo_t> domains;
  std::map<uint32_t, vs_h323tlninfo_t> subscribers;
  vs_h323info_t settings{{id_of(1), static_cast<vs_codeccontext_t>(0), static_cast<vs_voipcodec_t>(1), 20, VS_TRISTATE_ON,
                          VS_TRISTATE_OFF}};
  std::vector<vs_voipcodec_t> codecs{static_cast<vs_voipcodec_t>(1), static_cast<vs_voipcodec_t>(4)};
  // 0 accepts. The subscriber wizard reads 4 as a bad number, 8 as a bad key and any other value
  // as bad parameters.
  unsigned check_code = 0;
  // The number of writes still to be refused, shared by the settings, the domain set and create,
  // and the subscriber set; h323tln_create goes by fail_create_at instead.
  int failing_writes = 0;
  size_t fail_from = 1;       // the first write (1-based) that may fail
  size_t fail_create_at = 0;  // the create (1-based) that fails; 0 none
  unsigned domain_limit = 64, existing = 0, codec_context = 0;
  int settings_reads = 0;
  bool settings_read_fails = false;
  std::vector<vs_h323dominfo_check_arg_t> domain_checks;
  std::vector<vs_h323dominfo_t> domain_writes, created_domains;
  std::vector<vs_h323tlninfo_check_arg_t> subscriber_checks;
  std::vector<vs_h323tlninfo_t> subscriber_writes, created_subscribers;
  std::vector<vs_h323info_t> settings_writes;
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
  std::unique_ptr<ui::HostScope> scope_;
};

}  // namespace h323_test
