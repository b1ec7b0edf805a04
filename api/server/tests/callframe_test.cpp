/*
 * Provokes failures of different kinds and checks what the report functions leave behind: the
 * HRESULT, the thread's error object and, for some kinds, a journal event. For kfgr errors a test
 * builds a block of a code and numbered parameters; FormatKfgrError turns it into catalogue text
 * or nothing, and ReportKfgrError puts that text into the error object and the event. RPC errors
 * come from a fake client, so no server is needed. take_error and events read the results after
 * the call under test. The last test checks the trace lines of a scope.
 */
#include <rpc/rpc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "fixture.h"
#include "platform/paths.h"
#include "platform/trace.h"

namespace telvo_test {
namespace {

// number is the place of the insert in the catalogue text and counts from 1; the tests use 0 on
// purpose as an invalid one.
kfgr_msgparam_t int_param(uint32_t number, int32_t value) {
  kfgr_msgparam_t p{};
  p.number = number;
  p.type = KFGR_MSGPARAM_INT;
  p.value = value;
  return p;
}

// The length is passed along because a text that fills the field has no NUL at its end. It must
// not exceed the size of the field, as nothing here cuts it.
kfgr_msgparam_t text_param(uint32_t number, const char* text, size_t len) {
  kfgr_msgparam_t p{};
  p.number = number;
  p.type = KFGR_MSGPARAM_TEXT;
  std::memcpy(p.text, text, len);
  return p;
}

// The block points into the caller's vector and notes its size at this moment. The vector must
// outlive the block, and after a change to it the block has to be built again.
kfgr_errorinfo_t block(uint32_t code, std::vector<kfgr_msgparam_t>& params) {
  kfgr_errorinfo_t info{};
  info.code = code;
  info.params.params_len = static_cast<uint32_t>(params.size());
  info.params.params_val = params.data();
  return info;
}

using CallFrame = ServerTest;

TEST_F(CallFrame, ErrorBlockBecomesErrorObjectAndEventWithTheCatalogueText) {
  std::vector<kfgr_msgparam_t> params = {int_param(1, 3)};
  kfgr_errorinfo_t info = block(489, params);
  EXPECT_EQ(ReportKfgrError(CLSID_Telvo10Offline, "kfgr__vs_dhcpinfo_set", &info), E_FAIL);

  const std::string text = "The IP address range 3 includes a too large range.";
  ErrorObject e = take_error();
  ASSERT_TRUE(e.present);
  EXPECT_EQ(e.description, text);
  EXPECT_EQ(e.source, "Telvo10.TelvoOffline.1");
  EXPECT_EQ(e.guid, ITelvo::iid);

  auto ev = events();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].id, 0xC0000003u);
  EXPECT_EQ(ev[0].source, "Ferovan");
  EXPECT_EQ(ev[0].severity, el::Severity::Error);
  EXPECT_EQ(ev[0].texts, std::vector<std::string>{text});
  EXPECT_EQ(ev[0].message, "TELVO error: " + text + "\r\n");  // in the interface language, as the text
  EXPECT_EQ(frvjournal::CanUnloadNow(), S_OK);  // one logger per event, released again

  // The same block is reported for the other class, so the changed source can come only from the
  // class id.
  ReportKfgrError(CLSID_Telvo10Online, "vs_dhcpinfo_set_10", &info);
  EXPECT_EQ(take_error().source, "Telvo10.TelvoOnline.1");
}

// A text with no place for its inserts names its words after itself, a word's number kept and
// the full stop last; a word the catalogue does not know stands as it is. Several words are
// listed apart; bare numbers are not named.
TEST_F(CallFrame, ATextWithoutAPlaceNamesItsWordsAfterIt) {
  // In the fourth case "firm 2" is split into its word and number and becomes "tenant/division 2",
  // the bare 7 is left out, and "no vtel" becomes "VTel type"; a comma joins the two.
  const struct {
    uint32_t code;
    std::vector<kfgr_msgparam_t> params;
    const char* want;
  } cases[] = {
      {12, {text_param(1, "verm-zusch", 10)}, "Invalid interface parameter (VTelMode)"},
      {137, {text_param(1, "key 12", 6)}, "The key positions are already assigned (key 12)."},
      {12, {text_param(1, "odd", 3)}, "Invalid interface parameter (odd)"},
      {12, {text_param(1, "firm 2", 6), int_param(2, 7), text_param(3, "no vtel", 7)}, "Invalid interface parameter (tenant/division 2, VTel type)"},
      {12, {int_param(1, 7)}, "Invalid interface parameter"},
  };
  for (const auto& c : cases) {
    // block needs a vector it may hand out for writing, and the cases are constant, hence the
    // copy.
    std::vector<kfgr_msgparam_t> params = c.params;
    kfgr_errorinfo_t info = block(c.code, params);
    EXPECT_EQ(FormatKfgrError(&info), c.want) << c.want;
  }
}

TEST_F(CallFrame, MessagesOfErrorBlocks) {
  const char full24[] = "ABCDEFGHIJKLMNOPQRSTUVWX";  // all 24 characters used
  struct Case {
    const char* what;
    uint32_t code;
    std::vector<kfgr_msgparam_t> params;
    // nullopt means that no message can be made at all, which differs from a code without
    // catalogue text: that one still gets a general sentence with its number.
    std::optional<std::string> want;
  } cases[] = {
      {"no catalogue text", 999, {}, "The system returned error code 999."},
      {"code without text below 560", 26, {}, "The system returned error code 26."},
      {"text insert of 24 characters", 556, {text_param(1, full24, 24)},
       "It was try to delete or change a bundle, which was set as a destination of DS keys. At least the following "
       "REACT must be deleted before: ABCDEFGHIJKLMNOPQRSTUVWX"},
      {"text insert in the system code page", 511, {text_param(1, "B\xfc" "ro", 4)},
       "The redeploy for the following numbers could not be performed:B\xc3\xbcro"},
      {"same number twice: the first wins", 489, {int_param(1, 4), int_param(1, 5)},
       "The IP address range 4 includes a too large range."},
      {"only the insert of 531 is replaced", 531, {int_param(1, 17)},
       "The value exceeds the maximum number of SIP registrations (QY410: 64, QY400: 256)  for this control section. "
       "Please adjust the value accordingly. There is a maximum of 17 registrations left."},
      {"text offered for a number insert", 489, {text_param(1, "R1", 2)},
       "The IP address range R1 includes a too large range."},
      {"integer offered for a text insert", 511, {int_param(1, 42)},
       "The redeploy for the following numbers could not be performed:42"},
      {"number 0", 489, {int_param(0, 1)}, std::nullopt},
      {"number above the count", 489, {int_param(1, 1), int_param(3, 1)}, std::nullopt},
      {"unknown type", 489, {kfgr_msgparam_t{1, 7, 0, {}}}, std::nullopt},
      {"insert without parameter", 489, {}, std::nullopt},
  };
  for (auto& c : cases) {
    kfgr_errorinfo_t info = block(c.code, c.params);
    EXPECT_EQ(FormatKfgrError(&info), c.want) << c.what;
  }
  std::vector<kfgr_msgparam_t> many(100, int_param(1, 1));
  // The parameters are numbered 1 to 100, each within the count, so the refusal can come only from
  // how many there are: 100 are too many, 99 are accepted.
  for (uint32_t i = 0; i < 100; ++i) many[i].number = i + 1;
  kfgr_errorinfo_t info = block(0, many);
  EXPECT_FALSE(FormatKfgrError(&info));
  many.pop_back();
  // Built again because the old block still says 100. The 99 parameters have no place in the text
  // for code 0 and leave it unchanged.
  info = block(0, many);
  EXPECT_EQ(FormatKfgrError(&info), "No error");
  // One parameter is announced but the pointer is null, so there is no message, and the pointer
  // must not be followed.
  kfgr_errorinfo_t broken{489, {1, nullptr}};
  EXPECT_FALSE(FormatKfgrError(&broken));

  // The language is switched only after the English cases, since it holds for the texts formatted
  // on this thread from here on.
  kfgrmsg::testing::set_thread_language(kfgrmsg::Language::German);
  std::vector<kfgr_msgparam_t> one = {int_param(1, 2)};
  info = block(476, one);
  EXPECT_EQ(FormatKfgrError(&info),
            "Die vorgegebene Anzahl an einzurichtenden IV-Tasten ist um 2 zu hoch. Bitte reduzieren sie die Anzahl der "
            "einzurichtenden IV-Tasten um diesen Wert");
}

TEST_F(CallFrame, NoMessageStillGivesErrorObjectAndEventWithoutText) {
  // Parameter number 0 makes the formatting fail, as in the table above. The report must still
  // reach the caller and the journal, with an empty description and no texts.
  std::vector<kfgr_msgparam_t> params = {int_param(0, 1)};
  kfgr_errorinfo_t info = block(489, params);
  EXPECT_EQ(ReportKfgrError(CLSID_Telvo10Offline, "kfgr__vs_x", &info), E_FAIL);
  ErrorObject e = take_error();
  ASSERT_TRUE(e.present);
  EXPECT_EQ(e.description, "");
  auto ev = events();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_TRUE(ev[0].texts.empty());
  EXPECT_EQ(ev[0].id, 0xC0000003u);
}

// A client whose last error is set by the test, for the RPC error texts.
struct FakeClient {
  // The client operations are plain functions that get only the CLIENT pointer, so the error they
  // hand out lies in a static member that all fakes share.
  static rpc_err last;
  static void geterr(CLIENT*, rpc_err* e) { *e = last; }
  static void destroy(CLIENT*) {}
  static bool_t control(CLIENT*, u_int, void*) { return FALSE; }
  CLIENT::clnt_ops ops{};
  CLIENT client{};
  // The client points to the table inside the same object. A copy would still point to the table
  // of the original, so a fake is to be used where it was made.
  FakeClient() {
    ops.cl_geterr = geterr;
    ops.cl_destroy = destroy;
    ops.cl_control = control;
    client.cl_ops = &ops;
  }
};
rpc_err FakeClient::last{};

TEST_F(CallFrame, RpcFailuresNameTheCallAndTellUnservedProceduresApart) {
  FakeClient fake;
  FakeClient::last = rpc_err{};
  FakeClient::last.re_status = RPC_PROCUNAVAIL;
  // A procedure the server does not offer gives E_NOTIMPL, while the timeout below gives E_FAIL,
  // so a caller can tell an unserved call from a broken one.
  EXPECT_EQ(RpcErrorText("vs_customerinfo_get_10", &fake.client), E_NOTIMPL);
  ErrorObject e = take_error();
  EXPECT_EQ(e.source, "Telvo10.TelvoOnline.1");
  // rfind with position 0 can match only at the start, so this checks that the text begins with
  // the name of the call.
  EXPECT_EQ(e.description.rfind("vs_customerinfo_get_10: ", 0), 0u) << e.description;
  EXPECT_NE(e.description.find("unavailable"), std::string::npos) << e.description;

  FakeClient::last.re_status = RPC_TIMEDOUT;
  EXPECT_EQ(RpcErrorText("vs_customerinfo_get_10", &fake.client), E_FAIL);
  // When clnt_create fails there is no client to ask for an error, so the report has to work with
  // a null pointer.
  EXPECT_EQ(RpcErrorText("clnt_create", nullptr), E_FAIL);
  auto ev = events();
  ASSERT_EQ(ev.size(), 3u);
  for (const auto& x : ev) EXPECT_EQ(x.id, 0xC0000002u);
  EXPECT_NE(ev[1].texts.at(0).find("Timed out"), std::string::npos) << ev[1].texts[0];
}

TEST_F(CallFrame, OtherReportsCarryTheirTexts) {
  // The report takes its error from errno, so this is set directly before the call. ENOENT is 2,
  // which appears in the event as text between the name of the call and the system's own message.
  errno = ENOENT;
  EXPECT_EQ(ReportWin32Error("CreateDirectory", CLSID_Telvo10Offline), E_FAIL);
  auto ev = events();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].id, 0xC000000Cu);
  EXPECT_EQ(ev[0].texts, (std::vector<std::string>{"CreateDirectory", "2", std::strerror(ENOENT)}));
  EXPECT_EQ(take_error().description, std::strerror(ENOENT));

  EXPECT_EQ(ReportRecstoreError("dbv__win32_recstore_dump", 17), E_FAIL);
  ErrorObject e = take_error();
  EXPECT_EQ(e.description, "RECSTORE (dbv__win32_recstore_dump) returned error code 17.");
  EXPECT_EQ(e.source, "Telvo10.TelvoOffline.1");
  EXPECT_EQ(ReportKfgrStatus("kfgr__offline_init"), E_FAIL);
  EXPECT_EQ(take_error().description, "KFGR (kfgr__offline_init) returned error status.");
  EXPECT_EQ(events().size(), 1u);  // neither adds an event
}

TEST_F(CallFrame, TaskMemoryFailureIsTracedAndReported) {
  // Even a request for no bytes gives a block that has to be freed, so a null pointer can only
  // mean failure.
  void* p = TelvoTaskMemAlloc(0);
  EXPECT_NE(p, nullptr);
  CoTaskMemFree(p);
  // Only one allocation is made to fail. The event carries the 64 bytes that were asked for.
  platform::com::testing::fail_next_task_allocs(1);
  EXPECT_EQ(TelvoTaskMemAlloc(64), nullptr);
  auto ev = events();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].id, 0xC0000004u);
  EXPECT_EQ(ev[0].texts, std::vector<std::string>{"64"});
}

TEST_F(CallFrame, ScopeTraceWritesBothLinesOnlyWhenTheLevelWasOn) {
  std::string dir = platform::make_temp_dir("telvotrace");
  setenv("FRV_TRACE_FILE", (dir + "/t.log").c_str(), 1);
  setenv("FRV_TRACE", "telvo:1", 1);
  platform::trace_reload_settings();
  { CTraceScope quiet(telvo_trace(), 3, "quiet"); }
  // The first scope asked for level 3 while the setting was 1. Now the same level is switched on,
  // and the reload makes it count before the next scope begins.
  setenv("FRV_TRACE", "telvo:3", 1);
  platform::trace_reload_settings();
  { CTraceScope loud(telvo_trace(), 3, "CTelvoOffline::OpenSession2"); }
  // The braces have ended the scope, so its closing line is written too. Tracing is turned off
  // before the file is read and its directory removed.
  unsetenv("FRV_TRACE");
  unsetenv("FRV_TRACE_FILE");
  platform::trace_reload_settings();
  std::ifstream in(dir + "/t.log");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all.find("quiet"), std::string::npos);
  EXPECT_NE(all.find("> CTelvoOffline::OpenSession2"), std::string::npos) << all;
  EXPECT_NE(all.find("< CTelvoOffline::OpenSession2"), std::string::npos) << all;
  platform::remove_tree(dir);
}

}  // namespace
}  // namespace telvo_test
