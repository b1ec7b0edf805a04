// COM errors, their texts and events.
//
// Events go to the event logger's FrvEventLogNT class, created in process for every event.
// Traces go to the channel "frvtools", which the utilities library above names as well.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frvbase/error.h"
#include "frvbase/events.h"
#include "frvbase_res.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace com = platform::com;
namespace ui = platform::ui;
using com::FAILED;
using com::SUCCEEDED;
using com::HRESULT;
using frvjournal::EventID;
using frvjournal::EventType;

namespace {

constexpr int kIdsFirstErrorText = 29600;  // the texts of FrvErrorMessage
constexpr int kIdsSearchNoEnd = 29514;

platform::TraceChannel channel() {
  static const platform::TraceChannel main = platform::trace_register("frvtools");
  return main;
}

// ---- Event logger --------------------------------------------------------------------------

// The logger's class is found by id like any class, so that a registered replacement wins. When
// the process's class table does not know it, the logger module linked into this library is asked
// directly: the module registers its classes when it is loaded, and a linker that drops libraries
// no symbol is taken from (the toolchain's default --as-needed) would otherwise leave it unloaded
// in every program that reports through this library, and each event lost.
template <class Interface>
HRESULT create_event_log(Interface** out) {
  com::ComPtr<com::IClassFactory> factory;
  HRESULT hr = com::CoGetClassObject(frvjournal::CLSID_FrvEventLogNT, com::CLSCTX_INPROC_SERVER, com::IClassFactory::iid,
                                     factory.put_void());
  if (hr == com::REGDB_E_CLASSNOTREG)
    hr = frvjournal::GetClassObject(frvjournal::CLSID_FrvEventLogNT, com::IClassFactory::iid, factory.put_void());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, Interface::iid, reinterpret_cast<void**>(out));
}

void report_event(EventType type, EventID id, const std::vector<std::string>& texts) {
  com::ComPtr<frvjournal::IFrvEventLog> log;
  HRESULT hr = create_event_log(log.put());
  if (FAILED(hr) || !log) {
    // Without the logger the event is lost; leave at least a trace of it.
    platform::trace(channel(), 1, "event logger not available (0x%x): event 0x%x not written", static_cast<unsigned>(hr),
                    static_cast<unsigned>(id));
    return;
  }
  std::vector<std::u16string> wide;
  wide.reserve(texts.size());
  for (const std::string& t : texts) wide.push_back(com::utf8_to_utf16(t));
  std::vector<const com::WCHAR*> pointers;
  pointers.reserve(wide.size());
  for (const std::u16string& w : wide) pointers.push_back(w.c_str());
  hr = log->ReportFrvEvent(type, id, static_cast<uint16_t>(pointers.size()), pointers.empty() ? nullptr : pointers.data());
  if (FAILED(hr)) throw FrvComError::from_thread(hr);
}

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

}  // namespace


// ---- COM errors ----------------------------------------------------------------------------

FrvComError::FrvComError(HRESULT hr, com::IErrorInfo* info) : com::ComError(hr), info_(info) {
  if (info_) info_->AddRef();
}

FrvComError::FrvComError(const FrvComError& other) : com::ComError(other), info_(other.info_) {
  if (info_) info_->AddRef();
}

FrvComError& FrvComError::operator=(const FrvComError& other) {
  if (this == &other) return *this;
  if (other.info_) other.info_->AddRef();
  if (info_) info_->Release();
  com::ComError::operator=(other);
  info_ = other.info_;
  return *this;
}

FrvComError::~FrvComError() {
  if (info_) info_->Release();
}

FrvComError FrvComError::from_thread(HRESULT hr) {
  com::IErrorInfo* info = nullptr;
  com::GetErrorInfo(0, &info);
  FrvComError error(hr, info);
  if (info) info->Release();
  return error;
}

std::string FrvComError::Source() const {
  std::u16string s;
  if (info_ && SUCCEEDED(info_->GetSource(&s))) return com::utf16_to_utf8(s);
  return {};
}

std::string FrvComError::Description() const {
  std::u16string s;
  if (info_ && SUCCEEDED(info_->GetDescription(&s))) return com::utf16_to_utf8(s);
  return {};
}

std::string FrvComError::ErrorMessage() const { return FrvErrorMessage(error()); }

std::string FrvErrorMessage(HRESULT hr) {
  // The codes with a text of their own; code i has the library's string kIdsFirstErrorText + i,
  // the unknown code's text follows the last one.
  static constexpr uint32_t kKnown[] = {
      0x00000000,
      0x80004001,
      0x80004002,
      0x80004003,
      0x80004004,
      0x80004005,
      0x80004021,
      0x8000FFFF,
      0x80040110,
      0x80040111,
      0x80040154,
      0x800401F0,
      0x800401F3,
      0x800401F8,
      0x800401F9,
      0x80070002,
      0x80070003,
      0x80070005,
      0x80070006,
      0x8007000E,
      0x80070020,
      0x80070050,
      0x80070057,
      0x80070070,
      0x800700B7,
      0x80070490,
      0x800704C7,
      0x80070714,
  };
  const ui::ResourceRef texts{&frvbase_resources()};
  for (size_t i = 0; i < std::size(kKnown); ++i)
    if (kKnown[i] == static_cast<uint32_t>(hr)) return ui::load_string(texts, kIdsFirstErrorText + static_cast<int>(i));
  if (hr == FRV_E_SEARCH_NO_END) return ui::load_string(texts, kIdsSearchNoEnd);
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  std::string text = ui::load_string(texts, kIdsFirstErrorText + static_cast<int>(std::size(kKnown)));
  if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, code);
  return text;
}

void FrvError(long hr, const char* description) {
  HRESULT code = static_cast<HRESULT>(hr);
  platform::trace(channel(), 1, "ZLT error (0x%x)", static_cast<unsigned>(code));
  com::ICreateErrorInfo* create = nullptr;
  if (com::FAILED(com::CreateErrorInfo(&create)) || !create) return;
  if (description) create->SetDescription(com::utf8_to_utf16(description).c_str());
  com::IErrorInfo* info = nullptr;
  HRESULT qi = create->QueryInterface(com::IErrorInfo::iid, reinterpret_cast<void**>(&info));
  create->Release();
  if (com::FAILED(qi) || !info) return;
  com::SetErrorInfo(0, info);
  FrvComError error(code, info);
  info->Release();
  throw error;
}

// ---- Events --------------------------------------------------------------------------------

void FrvReportEvent(EventType type, EventID id, const char* text, ...) {
  std::vector<std::string> texts;
  va_list args;
  va_start(args, text);
  for (const char* t = text; t; t = va_arg(args, const char*)) texts.emplace_back(t);
  va_end(args);
  report_event(type, id, texts);
}

void FrvReportOutOfMemoryEvent(size_t bytes) {
  platform::trace(channel(), 1, "Out of memory (%zu bytes)", bytes);
  report_event(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_OUT_OF_MEMORY, {std::to_string(bytes)});
}

void FrvReportCIErrorEvent(const com::CLSID& clsid, const com::IID& iid, HRESULT hr) {
  std::string c = com::guid_to_string(clsid);
  std::string i = com::guid_to_string(iid);
  std::string code = hex(static_cast<uint32_t>(hr));
  platform::trace(channel(), 1, "CoCreateInstance(%s, ..., %s, ...) failed (%s)", c.c_str(), i.c_str(), code.c_str());
  report_event(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_CI_ERROR, {c, i, code});
}

void FrvReportWin32ErrorEvent(const char* name) {
  int code = errno;
  FrvReportWin32ErrorEvent(name, static_cast<uint32_t>(code));
}

void FrvReportWin32ErrorEvent(const char* name, uint32_t code) {
  const char* described = code <= 0x7FFFFFFF ? strerrordesc_np(static_cast<int>(code)) : nullptr;
  std::string message = described ? described : "<no info available>";
  std::string what = name ? name : "";
  platform::trace(channel(), 1, "%s failed: %s", what.c_str(), message.c_str());
  report_event(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_WIN32_ERROR, {what, std::to_string(code), message});
}

HRESULT FrvExportEventLog(const char* file, uint32_t from, uint32_t to) {
  if (!file) return com::E_POINTER;
  com::ComPtr<frvjournal::IFrvEventLog2> log;
  if (FAILED(create_event_log(log.put())) || !log) return com::E_FAIL;
  HRESULT hr = log->Export(com::utf8_to_utf16(file).c_str(), from, to);
  if (FAILED(hr)) throw FrvComError::from_thread(hr);
  return hr;
}
