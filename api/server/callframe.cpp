#include "telvo/callframe.h"

#include "cache_store.h"

#include <rpc/rpc.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "frvjournal/frvjournal.h"
#include "kfgrmsg/format.h"
#include "kfgrmsg/kfgrmsg.h"
#include "platform/registry/registry.h"
#include "telvo/registry_keys.h"
#include "telvo/test_support.h"

namespace telvo {
namespace {

namespace reg = platform::registry;

constexpr size_t kHookReserve = 10;
constexpr size_t kValueNameChars = 100;  // the enumeration's name buffer, terminator included
constexpr size_t kCatalogueBuffer = 8192;
constexpr uint32_t kMaxParams = 99;

// The hook list and the count of live offline and online objects. A recursive lock keeps them
// consistent when objects come and go on several threads, and lets a hook create or release
// service objects while it is being loaded or called.
struct Hooks {
  std::recursive_mutex mu;
  std::vector<ComPtr<ITelvoHook>> list;
  uint32_t objects = 0;
  // Whether `list` holds a hook, written under `mu` wherever the list changes: a call without
  // hooks (the usual case) learns it without the lock.
  std::atomic<bool> any{false};
};

Hooks& hooks() {
  static Hooks* h = new Hooks;  // outlives every service object, also at process exit
  return *h;
}

std::u16string wide(const std::string& s) { return utf8_to_utf16(s); }

}  // namespace

platform::TraceChannel telvo_trace() {
  static platform::TraceChannel channel = platform::trace_register("telvo");
  return channel;
}

void LoadHooks() {
  Hooks& h = hooks();
  std::lock_guard g(h.mu);
  if (++h.objects > 1) return;
  auto names = reg::store().value_names(reg::Hive::LocalMachine, kHooksKey);
  if (!names) return;
  h.list.reserve(kHookReserve);
  for (const auto& name : *names) {
    if (name.size() >= kValueNameChars) continue;  // cannot be a CLSID; the next names still count
    CLSID clsid;
    if (FAILED(CLSIDFromString(wide(name), &clsid))) continue;
    ComPtr<ITelvoHook> hook;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, ITelvoHook::iid, hook.put_void()))) continue;
    h.list.push_back(std::move(hook));
    h.any.store(true, std::memory_order_release);
  }
}

void ReleaseHooks() {
  Hooks& h = hooks();
  std::lock_guard g(h.mu);
  if (h.objects == 0) return;
  if (h.objects == 1) {
    std::vector<ComPtr<ITelvoHook>> gone;
    gone.swap(h.list);
    h.any.store(false, std::memory_order_release);
    for (auto& hook : gone) hook.reset();  // in list order
  }
  --h.objects;
}

void NotifyHooks(TELVOEVENTTYPE type, const char* call_name, bool offline, ITelvo10* object, uint32_t session_count) {
  Hooks& h = hooks();
  if (!h.any.load(std::memory_order_acquire)) return;  // the usual case: no event to make
  std::vector<ComPtr<ITelvoHook>> snapshot;  // a hook may change the list while it runs
  {
    std::lock_guard g(h.mu);
    snapshot = h.list;
  }
  if (snapshot.empty()) return;
  TELVOEVENT ev{};
  ev.eventtype = type;
  if (call_name) {
    // The first 59 characters; a name's leading ASCII (the usual name, all of it) is its UTF-16
    // as it stands, and only a name that leaves it within them is converted.
    constexpr size_t kNameChars = 59;
    size_t n = 0;
    for (; n < kNameChars && call_name[n] && !(static_cast<unsigned char>(call_name[n]) & 0x80); ++n)
      ev.szFuncName[n] = static_cast<WCHAR>(call_name[n]);
    if (n < kNameChars && call_name[n]) {
      std::u16string name = wide(call_name).substr(0, kNameChars);
      std::memcpy(ev.szFuncName, name.data(), name.size() * sizeof(WCHAR));
    }
  }
  ev.bOffline = offline ? 1 : 0;
  ev.punkTelvo = object;
  ev.dwSessionID = session_count;
  for (auto& hook : snapshot) hook->OnTelvoEvent(&ev);
}

namespace {
// Whether a catalogue text has a place for an insert ("%1" to "%99").
bool NamesInserts(const std::string& text) {
  for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 2)) {
    if (at + 1 >= text.size()) break;
    if (text[at + 1] >= '1' && text[at + 1] <= '9') return true;
  }
  return false;
}
}  // namespace

std::optional<std::string> FormatKfgrError(const kfgr_errorinfo_t* info) {
  if (!info) return std::nullopt;
  const uint32_t count = info->params.params_len;
  if (count > kMaxParams) {
    platform::trace(telvo_trace(), 1, "errorinfo contains more than 99 parameters");
    return std::nullopt;
  }
  if (count && !info->params.params_val) return std::nullopt;

  std::string text;
  {
    std::vector<char> buf(kCatalogueBuffer);
    int32_t n = KfgrLoadString(info->code, buf.data(), static_cast<int32_t>(buf.size()));
    if (n > 0) {
      text.assign(buf.data(), static_cast<size_t>(n));
    } else {
      char fallback[64];
      std::snprintf(fallback, sizeof fallback, "The system returned error code %u.", info->code);
      text = fallback;
    }
  }

  std::vector<kfgrmsg::Insert> inserts(count);
  for (uint32_t i = 0; i < count; ++i) {
    const kfgr_msgparam_t& p = info->params.params_val[i];
    if (p.number == 0 || p.number > count) {
      platform::trace(telvo_trace(), 1, "bad msgparam number: %u", p.number);
      return std::nullopt;
    }
    kfgrmsg::Insert& slot = inserts[p.number - 1];
    if (slot.kind != kfgrmsg::Insert::Kind::Empty) {
      platform::trace(telvo_trace(), 1, "msgparam %u already specified", p.number);
      continue;
    }
    if (p.type == KFGR_MSGPARAM_INT) {
      slot = kfgrmsg::Insert::integer(p.value);
    } else if (p.type == KFGR_MSGPARAM_TEXT) {
      slot = kfgrmsg::Insert::of_text(cp1252_to_utf8(std::string(p.text, strnlen(p.text, sizeof p.text))));
    } else {
      platform::trace(telvo_trace(), 1, "invalid msgparam type: %u", static_cast<uint32_t>(p.type));
      return std::nullopt;
    }
  }
  // A text with no place for its inserts names its text inserts after itself, in the caller's
  // language: the field or the reason a refusal is about ("Invalid interface parameter (VTelMode)").
  if (count && !NamesInserts(text)) {
    std::optional<std::string> plain = kfgrmsg::format_message(text, {});
    if (!plain) return std::nullopt;
    std::string named;
    for (const kfgrmsg::Insert& insert : inserts) {
      if (insert.kind != kfgrmsg::Insert::Kind::Text) continue;  // the words, not bare numbers
      named += named.empty() ? "" : ", ";
      named += kfgrmsg::field_text(insert.text, kfgrmsg::thread_language());
    }
    if (named.empty()) return plain;
    const bool full_stop = !plain->empty() && plain->back() == '.';
    if (full_stop) plain->pop_back();
    return *plain + " (" + named + ")" + (full_stop ? "." : "");
  }
  return kfgrmsg::format_message(text, inserts);
}

HRESULT ReportKfgrError(REFCLSID clsid, const char* call_name, const kfgr_errorinfo_t* info) {
  platform::trace(telvo_trace(), 1, "%s: telvo error %u", call_name ? call_name : "", info ? info->code : 0);
  std::optional<std::string> message = FormatKfgrError(info);
  std::u16string text = message ? wide(*message) : std::u16string();
  SetTelvoErrorInfo(clsid, ITelvo::iid, message ? text.c_str() : nullptr);
  const WCHAR* texts[] = {text.c_str()};
  ReportTelvoEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_TELVO_ERROR, message ? 1 : 0, texts);
  return E_FAIL;
}

HRESULT RpcErrorText(const char* call_name, CLIENT* client) {
  std::string name = call_name ? call_name : "";
  // The RPC library's texts name the call first; they live in a static buffer of the library.
  const char* lib = client ? clnt_sperror(client, name.c_str()) : clnt_spcreateerror(name.c_str());
  std::string narrow = lib ? lib : name;
  while (!narrow.empty() && narrow.back() == '\n') narrow.pop_back();
  std::u16string text = wide(narrow);
  SetTelvoErrorInfo(CLSID_Telvo10Online, ITelvo::iid, text.c_str());
  const WCHAR* texts[] = {text.c_str()};
  ReportTelvoEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_RPC_ERROR, 1, texts);
  if (!client) return E_FAIL;
  struct rpc_err err{};
  clnt_geterr(client, &err);
  return err.re_status == RPC_PROCUNAVAIL ? E_NOTIMPL : E_FAIL;
}

HRESULT ReportWin32Error(const char* call_name, REFCLSID clsid) {
  const int code = errno;
  char buf[256];
  const char* msg = strerror_r(code, buf, sizeof buf);  // GNU form: returns the text
  std::u16string text = wide(msg ? msg : "");
  SetTelvoErrorInfo(clsid, ITelvo::iid, text.empty() ? nullptr : text.c_str());
  std::u16string name = wide(call_name ? call_name : "");
  std::u16string number = wide(std::to_string(code));
  const WCHAR* texts[] = {name.c_str(), number.c_str(), text.c_str()};
  ReportTelvoEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_WIN32_ERROR, 3, texts);
  return E_FAIL;
}

HRESULT ReportRecstoreError(const char* entry_point, uint32_t status) {
  std::string text = "RECSTORE (" + std::string(entry_point ? entry_point : "") + ") returned error code " +
                     std::to_string(status) + ".";
  SetTelvoErrorInfo(CLSID_Telvo10Offline, ITelvo::iid, wide(text).c_str());
  return E_FAIL;
}

HRESULT ReportKfgrStatus(const char* routine) {
  std::string text = "KFGR (" + std::string(routine ? routine : "") + ") returned error status.";
  SetTelvoErrorInfo(CLSID_Telvo10Offline, ITelvo::iid, wide(text).c_str());
  return E_FAIL;
}

void SetTelvoErrorInfo(REFCLSID clsid, REFIID iid, const WCHAR* text) {
  platform::trace(telvo_trace(), 1, "%s", text ? utf16_to_utf8(text).c_str() : "unspecified error");
  ComPtr<ICreateErrorInfo> info;
  if (FAILED(CreateErrorInfo(info.put()))) return;
  info->SetGUID(iid);
  std::string prog_id;
  if (SUCCEEDED(ProgIDFromCLSID(clsid, &prog_id))) info->SetSource(wide(prog_id).c_str());
  if (text) info->SetDescription(text);
  SetErrorInfo(0, info.as<IErrorInfo>().get());
}

void ReportTelvoEvent(int32_t type, uint32_t id, uint16_t count, const WCHAR* const* texts) {
  ComPtr<frvjournal::IFrvEventLog> log;
  if (FAILED(CoCreateInstance(frvjournal::CLSID_FrvEventLogNT, nullptr, CLSCTX_INPROC_SERVER,
                              frvjournal::IFrvEventLog::iid, log.put_void())))
    return;
  log->ReportFrvEvent(static_cast<frvjournal::EventType>(type), static_cast<frvjournal::EventID>(id), count, texts);
}

namespace {
// Test seam: allocations counted since count_task_allocs, and the one to fail.
thread_local size_t t_alloc_count = 0;
thread_local size_t t_alloc_fail_at = SIZE_MAX;

bool injected_failure() { return t_alloc_count++ == t_alloc_fail_at; }
}  // namespace

namespace testing {
void count_task_allocs() {
  t_alloc_count = 0;
  t_alloc_fail_at = SIZE_MAX;
}
size_t task_allocs() { return t_alloc_count; }
void fail_task_alloc_at(size_t n) {
  t_alloc_count = 0;
  t_alloc_fail_at = n;
}
}  // namespace testing

void* TaskMemAllocUnreported(size_t size) { return injected_failure() ? nullptr : CoTaskMemAlloc(size); }

void* TelvoTaskMemAlloc(size_t size) {
  void* p = injected_failure() ? nullptr : CoTaskMemAlloc(size);
  if (p) return p;
  platform::trace(telvo_trace(), 1, "CoTaskMemAlloc(%zu) failed", size);
  std::u16string text = wide(std::to_string(size));
  const WCHAR* texts[] = {text.c_str()};
  ReportTelvoEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_OUT_OF_MEMORY, 1, texts);
  return nullptr;
}

CTraceScope::CTraceScope(platform::TraceChannel channel, int level, const char* name)
    : channel_(channel), level_(level) {
  if (!platform::trace_enabled(channel, level)) return;
  name_ = name ? name : "";
  platform::trace(channel_, level_, "> %s", name_->c_str());
}

CTraceScope::~CTraceScope() {
  if (name_) platform::trace(channel_, level_, "< %s", name_->c_str());
}

namespace testing {

void reset_telvo_state() {
  Hooks& h = hooks();
  std::lock_guard g(h.mu);
  std::vector<ComPtr<ITelvoHook>> gone;
  gone.swap(h.list);
  h.any.store(false, std::memory_order_release);
  gone.clear();
  h.objects = 0;
  cache_store().Reset();
  count_task_allocs();
  reset_offline_sessions();
}

}  // namespace testing
}  // namespace telvo
