// Writes the framework's events through the event logger class. Reporting never throws into
// the allocation paths: a logger that cannot be created or fails is only traced.
#include "report_seam.h"

#include <string>

#include "frvjournal/frvjournal.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"

namespace Ferovan::detail {

using platform::com::FAILED;
using platform::com::HRESULT;

namespace {

void report(frvjournal::EventID id, const std::string& text) noexcept {
  try {
    static const platform::TraceChannel channel = platform::trace_register("frvtools");
    platform::com::ComPtr<frvjournal::IFrvEventLog> log;
    HRESULT hr = platform::com::CoCreateInstance(frvjournal::CLSID_FrvEventLogNT, nullptr,
                                                 platform::com::CLSCTX_INPROC_SERVER,
                                                 frvjournal::IFrvEventLog::iid, log.put_void());
    if (FAILED(hr)) {
      platform::trace(channel, 1, "event logger not available (0x%x)", static_cast<unsigned>(hr));
      return;
    }
    std::u16string wide = platform::com::utf8_to_utf16(text);
    const platform::com::WCHAR* texts[] = {wide.c_str()};
    hr = log->ReportFrvEvent(frvjournal::EVTTYPE_ERROR, id, 1, texts);
    if (FAILED(hr)) platform::trace(channel, 1, "event 0x%x not written (0x%x)", id, static_cast<unsigned>(hr));
  } catch (...) {
  }
}

}  // namespace

void ReportFunctionFailed(const char* function) noexcept {
  report(frvjournal::EVTID_FUNCTION_FAILED, function ? function : "");
}

void ReportOutOfMemory(size_t bytes) noexcept {
  try {
    static const platform::TraceChannel channel = platform::trace_register("frvtools");
    platform::trace(channel, 1, "Out of memory (%zu bytes)", bytes);
    report(frvjournal::EVTID_OUT_OF_MEMORY, std::to_string(bytes));
  } catch (...) {
  }
}

}  // namespace Ferovan::detail
