// System parameters, IP bandwidth, the used-number query and the validators that ask the
// telephone system, against a fake server of the current system.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "frvtools/feature_tables.h"
#include "frvtools/key_positions.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/sysparams.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/fake_telvo.h"
#include "frvtools/tokens.h"
#include "frvtools/validators.h"
#include "ui/host.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"
#include "ui/window.h"

using namespace frvtools::testing;
using platform::com::ComPtr;
namespace ui = platform::ui;
namespace com = platform::com;

namespace {

constexpr HRESULT kBroken = com::make_hresult(0x80040999);

template <class T>
T* task_copy(const T& value) {
  T* p = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T)));
  std::memcpy(p, &value, sizeof(T));
  return p;
}

GUID system_id(uint32_t n) { return GUID{n, 0x2222, 0x4333, {0x84, 0, 0, 0, 0, 0, 0, 1}}; }

// One offline system of a release (4.0: interface version 10, 3.4: version 9) made current, and a
// fake server registered under its class, answering sessions and the system parameters in
// `params`.
class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest() { ui::set_language(ui::Lang::En); }
  ~ServiceTest() override {
    registration_.reset();
    frvtools::testing::reset_current_systems();
    frvtools::testing::reset_sysparam_cache();
    ui::set_language(std::nullopt);
  }

  ComPtr<FakeTelvo> make_current(uint32_t id, uint32_t major, uint32_t minor, int chain = 10) {
    system_ = make_fake<FakeSystem>(make_system_info(system_id(id), u"S", true, major, minor));
    EXPECT_EQ(FrvSetCurrentSystem(system_.get()), S_OK);
    auto telvo = make_fake<FakeTelvo>(TelvoAnswers{chain, false, false, false});
    telvo->answer<&ITelvo::OpenSession>(S_OK);
    telvo->answer<&ITelvo5::OpenSession2>(S_OK);
    telvo->answer<&ITelvo::CloseSession>(S_OK);
    telvo->on<&ITelvo::sysparam_get>([this](vs_sysparam_t p, unsigned** out) {
      auto it = params.find(p);
      if (it == params.end()) return kBroken;
      *out = task_copy(it->second);
      return S_OK;
    });
    registration_.reset();
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), static_cast<ITelvo*>(telvo.get()));
    return telvo;
  }

  std::map<int, unsigned> params;
  ui::ScriptedHost host;
  ui::HostScope scope{host};
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

TEST_F(ServiceTest, SystemParametersAreRememberedPerSystem) {
  params = {{VS_SYSPARAM_MAX_TLNNAME_LEN, 12}};
  auto first = make_current(1, 4, 0);
  unsigned value = 0;
  ASSERT_EQ(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNNAME_LEN, &value), S_OK);
  EXPECT_EQ(value, 12u);
  ASSERT_EQ(FrvGetTelvoSysParamEx(VS_SYSPARAM_MAX_TLNNAME_LEN, &value, nullptr), S_OK);
  EXPECT_EQ(first->count("sysparam_get"), 1u);
  EXPECT_EQ(first->count("OpenSession2"), 1u);  // the second request opened no session
  EXPECT_EQ(first->count("CloseSession"), 1u);

  // Another system answers its own value, not the one remembered for the first.
  params = {{VS_SYSPARAM_MAX_TLNNAME_LEN, 16}};
  auto second = make_current(2, 4, 0);
  ASSERT_EQ(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNNAME_LEN, &value), S_OK);
  EXPECT_EQ(value, 16u);

  // A failing read is thrown and nothing is remembered.
  EXPECT_THROW(FrvGetTelvoSysParam(VS_SYSPARAM_MIN_AC_LEN, &value), com::ComError);
  params[VS_SYSPARAM_MIN_AC_LEN] = 3;
  ASSERT_EQ(FrvGetTelvoSysParam(VS_SYSPARAM_MIN_AC_LEN, &value), S_OK);
  EXPECT_EQ(value, 3u);

  frvtools::testing::reset_current_systems();
  EXPECT_THROW(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNNAME_LEN, &value), com::ComError);

  unsigned size = 0;
  EXPECT_EQ(FrvGetTelvoMaxFileBufSize(&size, nullptr), S_OK);
  EXPECT_EQ(size, 1024u);
}

TEST_F(ServiceTest, VersionDependentTables) {
  const auto music = static_cast<vs_lm_t>(18);
  make_current(1, 2, 1, 4);  // interface version 4
  EXPECT_FALSE(FrvIsImportantLM(music));
  EXPECT_TRUE(FrvIsImportantLM(static_cast<vs_lm_t>(1)));
  make_current(2, 3, 0, 5);
  EXPECT_TRUE(FrvIsImportantLM(music));
  // Offline systems have the new key layout: position 46 is a key with one module.
  EXPECT_FALSE(FrvIsQzKeyWoHw(VS_EGTYPHW_QZ36, 46, 0x200));
  EXPECT_TRUE(FrvIsQzKeyWoHw(VS_EGTYPHW_QZ34, 4, 0x200));

  // Without a system the version is unknown: traced, and music on hold counts; the key check
  // lets the error through.
  frvtools::testing::reset_current_systems();
  EXPECT_TRUE(FrvIsImportantLM(music));
  EXPECT_THROW(FrvIsQzKeyWoHw(VS_EGTYPHW_QZ36, 46, 0x200), com::ComError);
}

TEST_F(ServiceTest, SessionsAroundOneInterface) {
  auto telvo = make_current(1, 4, 0);  // interface version 10
  EXPECT_EQ(frvtools::telvo_version(), 10u);

  // The waiting form shows the wait cursor for the call only, and answers what the body answers.
  const int answered = frvtools::with_session_waiting<ITelvo10>([&](ITelvo10* server) {
    EXPECT_NE(server, nullptr);
    EXPECT_EQ(host.wait_cursor_depth(), 1);
    return 7;
  });
  EXPECT_EQ(answered, 7);
  EXPECT_EQ(host.wait_cursor_depth(), 0);
  EXPECT_EQ(telvo->count("CloseSession"), 1u);

  // An HRESULT thrown by the body comes out as a ComError, the cursor restored.
  try {
    frvtools::with_session_waiting<ITelvo>([](ITelvo*) { throw kBroken; });
    ADD_FAILURE() << "the body's failure was swallowed";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.error(), kBroken);
  }
  EXPECT_EQ(host.wait_cursor_depth(), 0);

  // A server without the interface is refused before a session is opened.
  const size_t opened = telvo->count("OpenSession2");
  bool ran = false;
  EXPECT_THROW(frvtools::with_session<ITelvo15>([&](ITelvo15*) { ran = true; }), com::ComError);
  EXPECT_FALSE(ran);
  EXPECT_EQ(telvo->count("OpenSession2"), opened);

  // Without a current system the version is thrown, or the fallback answered.
  frvtools::testing::reset_current_systems();
  EXPECT_THROW(frvtools::telvo_version(), com::ComError);
  EXPECT_EQ(frvtools::telvo_version_or(3), 3u);
}

TEST_F(ServiceTest, ReportedBodiesAndRequiredInterfaces) {
  make_current(1, 4, 0);
  const platform::TraceChannel channel = platform::trace_register("frvtools-tests");
  // Every way a service call fails is shown once and answers false.
  const std::function<void()> failures[] = {
      [] { throw com::ComError(kBroken); },
      [] { throw kBroken; },
      [] { throw std::bad_alloc(); },
  };
  for (const auto& body : failures) {
    const size_t shown = host.transcript().size();
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(frvtools::reported(channel, 0, body));
    EXPECT_EQ(host.transcript().size(), shown + 1);
  }
  EXPECT_EQ(host.transcript().back().text, "Not enough memory resources are available to complete this operation.");
  // A body that went through, or answered for itself, shows nothing.
  const size_t shown = host.transcript().size();
  EXPECT_TRUE(frvtools::reported(channel, 0, [] {}));
  EXPECT_FALSE(frvtools::reported(channel, 0, [] { return false; }));
  EXPECT_EQ(host.transcript().size(), shown);

  frvtools::TelvoSession session;
  EXPECT_TRUE(frvtools::need_interface<ITelvo10>(session));
  try {
    frvtools::need_interface<ITelvo15>(session);
    ADD_FAILURE() << "a missing interface was answered";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.error(), com::E_NOINTERFACE);
  }
}

// The holder of a block the server answered in task memory (leaks show in the sanitizer build).
TEST(TaskBlock, HoldsOneAnsweredBlock) {
  frvtools::TaskBlock<vs_id_t> block;
  EXPECT_FALSE(block);
  try {
    (void)block.get();
    ADD_FAILURE() << "a missing record was read";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.error(), com::E_UNEXPECTED);
  }

  *block.out() = task_copy(frvtools::id_of(0x01020304));
  EXPECT_EQ(frvtools::id_value(block.get()), 0x01020304u);
  // Lending the answer parameter again frees what was held: a call that answers nothing
  // leaves nothing behind.
  EXPECT_EQ(*block.out(), nullptr);
  EXPECT_FALSE(block);

  *block.out() = task_copy(frvtools::id_of(5));
  frvtools::TaskBlock<vs_id_t> moved = std::move(block);
  EXPECT_FALSE(block);
  EXPECT_EQ(frvtools::id_value(*moved), 5u);

  // Taking a copy: the call's failure wins over its block, a success without one is refused.
  vs_id_t* out = task_copy(frvtools::id_of(9));
  EXPECT_THROW(frvtools::take_block(kBroken, out), com::ComError);
  out = nullptr;
  try {
    frvtools::take_block(S_OK, out, com::E_UNEXPECTED);
    ADD_FAILURE() << "a missing record was taken";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.error(), com::E_UNEXPECTED);
  }
  out = task_copy(frvtools::id_of(11));
  EXPECT_TRUE(frvtools::same_id(frvtools::take_block(S_OK, out), frvtools::id_of(11)));
}

vs_qsigipinfo_t qsigip(unsigned mode, int codec, int packet, unsigned channels, unsigned kbits) {
  vs_qsigipinfo_t info{};
  info.guetekontext = mode;
  info.voipcodec = static_cast<vs_voipcodec_t>(codec);
  info.packetsize = packet;
  info.maxipconn = channels;
  info.bandbreite = kbits;
  return info;
}

TEST(QsigipBandwidth, LocalComputation) {
  struct Case {
    vs_qsigipinfo_t in;
    unsigned kbits;
    unsigned channels;
  };
  const Case cases[] = {
      {qsigip(1, 1, 20, 3, 0), 272, 3},      // 3 * 90400 = 271200 bit/s, rounded up
      {qsigip(2, 4, 30, 0, 256), 256, 10},   // 256000 / 25600
      {qsigip(2, 4, 80, 0, 100), 100, 6},    // rounded down
      {qsigip(1, 4, 25, 3, 7), 7, 3},        // no such packet size: unchanged
      {qsigip(1, 0, 20, 3, 7), 7, 3},        // no codec: unchanged
      {qsigip(3, 1, 20, 3, 7), 7, 3},        // other mode: unchanged
      {qsigip(1, 1, 10, 100000, 0), 11680000, 100000},
  };
  for (const Case& c : cases) {
    vs_qsigipinfo_t info = c.in;
    frvtools::compute_qsigip_bandwidth(info);
    EXPECT_EQ(info.bandbreite, c.kbits);
    EXPECT_EQ(info.maxipconn, c.channels);
  }
}

TEST_F(ServiceTest, QsigipBandwidthAskedFromVersionSix) {
  auto telvo = make_current(1, 4, 0);
  telvo->on<&ITelvo6::qsigipbw_get>([](vs_qsigipinfo_t* in, vs_qsigipinfo_t** out) {
    vs_qsigipinfo_t answer = *in;
    answer.bandbreite = 999;
    *out = task_copy(answer);
    return S_OK;
  });
  vs_qsigipinfo_t info = qsigip(1, 1, 20, 3, 0);
  EXPECT_EQ(FrvGetTelvoQsigipBwVal(info).bandbreite, 999u);

  // A failing server is reported, then the value is computed here.
  telvo->answer<&ITelvo6::qsigipbw_get>(kBroken);
  host.expect_message("", ui::IDOK);
  info = qsigip(1, 1, 20, 3, 0);
  EXPECT_EQ(FrvGetTelvoQsigipBwVal(info).bandbreite, 272u);
  EXPECT_EQ(host.pending(), 0u);

  // Below version 6 the server is not asked.
  auto old = make_current(2, 3, 0, 5);
  info = qsigip(2, 4, 30, 0, 256);
  EXPECT_EQ(FrvGetTelvoQsigipBwVal(info).maxipconn, 10u);
  EXPECT_EQ(old->count("qsigipbw_get"), 0u);
}

vs_tlnrnr_t number(const char* text) {
  vs_tlnrnr_t n{};
  std::memcpy(n.tlnrnr, text, std::min<size_t>(std::strlen(text), 4));
  return n;
}

TEST_F(ServiceTest, NumberTypesByInterfaceVersion) {
  // Version 9: the one-mask query; the other masks stay as given.
  auto v9 = make_current(1, 3, 4, 9);
  v9->on<&ITelvo::rnrtyp_get>([](vs_rnrtyp_get_arg_t arg, unsigned** out) {
    *out = task_copy(std::string(arg.tlnrnr.tlnrnr, 2) == "10" ? 0x80000000u : 0x4u);
    return S_OK;
  });
  EXPECT_EQ(FrvRnrTypGet(vs_rnrtyp_get_arg_t{number("10"), 0x80000000u}), 0x80000000u);
  EXPECT_EQ(FrvRnrTypGet(vs_rnrtyp_get_arg_t{number("11"), 0x80000000u}), 0x4u);
  const vs_rnrtypmask_t four = FrvRnrTypGet(vs_rnrtyp_get2_arg_t{number("11"), 1, 2, 3, 4});
  EXPECT_EQ(four.rnrtypmask, 4u);
  EXPECT_EQ(four.rnrtypmask4, 4u);
  // A failing query is shown and answers 0 (one mask) or the masks as given.
  v9->answer<&ITelvo::rnrtyp_get>(kBroken);
  host.expect_message("", ui::IDOK).expect_message("", ui::IDOK);
  EXPECT_EQ(FrvRnrTypGet(vs_rnrtyp_get_arg_t{number("10"), 0x80000000u}), 0u);
  EXPECT_EQ(FrvRnrTypGet(vs_rnrtyp_get2_arg_t{number("10"), 1, 2, 3, 4}).rnrtypmask, 1u);

  // Version 10: all four masks in one call.
  auto v10 = make_current(2, 4, 0);
  v10->on<&ITelvo10::rnrtyp_get2>([](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
    *out = task_copy(vs_rnrtypmask_t{arg.rnrtypmask, 7, 8, 9});
    return S_OK;
  });
  const vs_rnrtypmask_t all = FrvRnrTypGet(vs_rnrtyp_get2_arg_t{number("12"), 0x80000000u, 0, 0, 0});
  EXPECT_EQ(all.rnrtypmask, 0x80000000u);
  EXPECT_EQ(all.rnrtypmask3, 8u);
  EXPECT_EQ(v10->count("rnrtyp_get"), 0u);
  v10->answer<&ITelvo10::rnrtyp_get2>(kBroken);
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(FrvRnrTypGet(vs_rnrtyp_get_arg_t{number("12"), 0x80000000u}), 0x80000000u);
  EXPECT_EQ(host.pending(), 0u);
}

// A page with the field (id 10) that `validate` checks after its exchange.
class Page : public ui::Window {
 public:
  explicit Page(std::function<void(ui::DataExchange&, const std::string&)> validate)
      : validate_(std::move(validate)) {
    add(10, ui::Kind::Edit);
    add(11, ui::Kind::Edit);
  }
  std::string value;
  std::string after;
  int after_checked = 0;

 protected:
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(10, value);
    validate_(dx, value);
    dx.text(11, after);
    ++after_checked;
  }

 private:
  std::function<void(ui::DataExchange&, const std::string&)> validate_;
};

class ValidatorTest : public ServiceTest {
 protected:
  using Validate = std::function<void(ui::DataExchange&, const std::string&)>;

  bool save(const std::string& text, const Validate& validate) {
    page_ = std::make_unique<Page>(validate);
    page_->set_text(10, text);
    page_->set_focus(11);
    return page_->update_data(true);
  }

  std::unique_ptr<Page> page_;
};

TEST_F(ValidatorTest, CallNumbers) {
  params = {{VS_SYSPARAM_MIN_TLNRNR_LEN, 2}, {VS_SYSPARAM_MAX_TLNRNR_LEN, 4}};
  auto telvo = make_current(1, 4, 0);
  const Validate plain = [](ui::DataExchange& dx, const std::string& v) { FRV_DDV_tlnrnr(&dx, v, false, false); };
  EXPECT_TRUE(save("12Af", plain));

  host.expect_message("Enter digits only.", ui::IDOK);
  EXPECT_FALSE(save("12*", plain));
  EXPECT_EQ(page_->focus(), 10);
  EXPECT_EQ(page_->after_checked, 0);  // the first failure ends the exchange

  host.expect_message("Enter no fewer than 2 character(s).", ui::IDOK);
  EXPECT_FALSE(save("1", plain));
  host.expect_message("Please enter no more than 4 characters.", ui::IDOK);
  EXPECT_FALSE(save("12345", plain));
  EXPECT_TRUE(save("", [](ui::DataExchange& dx, const std::string& v) { FRV_DDV_tlnrnr(&dx, v, true, true); }));

  // Loading limits the edit to the system's maximum.
  Page page(plain);
  EXPECT_TRUE(page.update_data(false));
  EXPECT_EQ(page.ctl(10).limit, 4u);
}

TEST_F(ValidatorTest, UnusedCallNumbers) {
  params = {{VS_SYSPARAM_MIN_TLNRNR_LEN, 1}, {VS_SYSPARAM_MAX_TLNRNR_LEN, 4}};
  auto telvo = make_current(1, 4, 0);
  std::string asked;
  telvo->on<&ITelvo10::rnrtyp_get2>([&](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
    asked.assign(arg.tlnrnr.tlnrnr, 4);
    const bool free = asked.substr(0, 2) == "20";
    *out = task_copy(vs_rnrtypmask_t{free ? 0x80000000u : 0x2u, 0, 0, 0});
    return S_OK;
  });
  const Validate unused = [](ui::DataExchange& dx, const std::string& v) { FRV_DDV_tlnrnr(&dx, v, false, true); };
  EXPECT_TRUE(save("20", unused));
  EXPECT_EQ(asked, std::string("20\0\0", 4));
  host.expect_message("Enter an unused number.", ui::IDOK);
  EXPECT_FALSE(save("21", unused));

  // A failing query refuses the number after showing the error, on every interface version.
  telvo->answer<&ITelvo10::rnrtyp_get2>(kBroken);
  host.expect_message("", ui::IDOK).expect_message("Enter an unused number.", ui::IDOK);
  EXPECT_FALSE(save("20", unused));
  EXPECT_EQ(page_->focus(), 10);
  EXPECT_EQ(host.pending(), 0u);
}

TEST_F(ValidatorTest, Ipei) {
  params = {{VS_SYSPARAM_MIN_IPUI_LEN, 1}, {VS_SYSPARAM_MAX_IPUI_LEN, 13}};
  make_current(1, 4, 0);
  const Validate ipei = [](ui::DataExchange& dx, const std::string& v) { FRV_DDV_ipei(&dx, v); };
  EXPECT_TRUE(save("1234567890121", ipei));
  host.expect_message("Not a valid IPEI", ui::IDOK);
  EXPECT_FALSE(save("1234567890127", ipei));
  EXPECT_EQ(page_->focus(), 10);
  EXPECT_TRUE(save("0000000000017", [](ui::DataExchange& dx, const std::string& v) {
    FRV_DDV_ipei(&dx, v, false, true);
  }));
  EXPECT_TRUE(save("", [](ui::DataExchange& dx, const std::string& v) { FRV_DDV_ipei(&dx, v, true); }));
  host.expect_message("You must enter a value.", ui::IDOK);
  EXPECT_FALSE(save("", ipei));
}

TEST_F(ValidatorTest, LengthRuleAndItsFallback) {
  params = {{VS_SYSPARAM_MIN_KUNDEN_NAME_LEN, 3}, {VS_SYSPARAM_MAX_KUNDEN_NAME_LEN, 200}};
  make_current(1, 4, 0);
  const Validate optional = [](ui::DataExchange& dx, const std::string& v) { FRV_DDV_customername(&dx, v, true); };
  EXPECT_TRUE(save("", optional));
  host.expect_message("Enter no fewer than 3 character(s).", ui::IDOK);
  EXPECT_FALSE(save("ab", optional));
  // The field's width caps a larger maximum.
  host.expect_message("Please enter no more than 52 characters.", ui::IDOK);
  EXPECT_FALSE(save(std::string(53, 'n'), optional));

  // A parameter that cannot be read is shown once; then 1 and the cap apply.
  host.expect_message("", ui::IDOK);
  EXPECT_TRUE(save("x", [](ui::DataExchange& dx, const std::string& v) { FRV_DDV_customerstreet(&dx, v, false); }));
  host.expect_message("", ui::IDOK).expect_message("You must enter a value.", ui::IDOK);
  EXPECT_FALSE(save("", [](ui::DataExchange& dx, const std::string& v) { FRV_DDV_ac(&dx, v); }));
  EXPECT_EQ(host.pending(), 0u);
}

TEST_F(ValidatorTest, BackupLabels) {
  params = {{VS_SYSPARAM_MIN_BACKUPLABEL_LEN, 1}, {VS_SYSPARAM_MAX_BACKUPLABEL_LEN, 60}};
  auto telvo = make_current(1, 4, 0);
  telvo->on<&ITelvo::backupinfolist_get>([](vs_backupinfolist_t** out) {
    auto* list = static_cast<vs_backupinfolist_t*>(com::CoTaskMemAlloc(sizeof(vs_backupinfolist_t)));
    list->vs_backupinfolist_t_len = 2;
    list->vs_backupinfolist_t_val = static_cast<vs_backupinfo_t*>(com::CoTaskMemAlloc(2 * sizeof(vs_backupinfo_t)));
    std::memset(list->vs_backupinfolist_t_val, 0, 2 * sizeof(vs_backupinfo_t));
    std::memcpy(list->vs_backupinfolist_t_val[0].backuplabel.backuplabel, "Monday", 6);
    std::memset(list->vs_backupinfolist_t_val[1].backuplabel.backuplabel, 'L', 60);  // all 60 in use
    *out = list;
    return S_OK;
  });
  const Validate new_label = [](ui::DataExchange& dx, const std::string& v) {
    FRV_DDV_backuplabel(&dx, v, false, true);
  };
  EXPECT_TRUE(save("Tuesday", new_label));
  EXPECT_TRUE(save("monday", new_label));
  host.expect_message("A data backup named \"Monday\" has already been installed.", ui::IDOK);
  EXPECT_FALSE(save("Monday", new_label));
  host.expect_message("has already been installed.", ui::IDOK);
  EXPECT_FALSE(save(std::string(60, 'L'), new_label));

  telvo->answer<&ITelvo::backupinfolist_get>(kBroken);
  host.expect_message("", ui::IDOK);
  EXPECT_FALSE(save("Tuesday", new_label));
  EXPECT_EQ(page_->focus(), 10);
  EXPECT_EQ(host.pending(), 0u);
}

}  // namespace
