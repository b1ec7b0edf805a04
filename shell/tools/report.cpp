// Error boxes.
//
// Boxes go through the process's Host (platform/ui); the two-answer error report is a class of
// this library registered under the error-report class id at library start, so the callers'
// creation by class id always finds it. COM errors and events are frvbase's (below the
// services).
#include <cstdlib>
#include <cstring>
#include <string>

#include "early_release.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/session.h"
#include "frvtools/startup.h"
#include "frvtools/texts.h"
#include "frvtools/transfer.h"
#include "frvtools_res.h"
#include "library_classes.h"
#include "platform/trace.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace com = platform::com;
namespace ui = platform::ui;
using com::FAILED;
using com::HRESULT;

namespace {

constexpr int kIdsErrorReport = 1362;
constexpr uint32_t kIdsEarlyRelease = 29512;  // "Release %1 of the telephone system does not offer this function."
// Longest text of a COM error box, in bytes.
constexpr size_t kMaxBoxText = 16384;

// ---- The error-report object ---------------------------------------------------------------

class ErrorReport : public com::ComObject<ErrorReport, IFrvErrorReport> {
 public:
  HRESULT query(com::REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<IFrvErrorReport>(this)}, riid, ppv); }

  HRESULT Show(ui::Handle owner) override {
    ui::message_box(owner, text_, caption_, ui::MB_OK | ui::MB_ICONERROR);
    return com::S_OK;
  }
  HRESULT ShowChoice(ui::Handle owner) override {
    int answer = ui::message_box(owner, text_, caption_, ui::MB_YESNO | ui::MB_ICONERROR);
    return answer == ui::IDYES ? com::S_OK : com::S_FALSE;
  }
  HRESULT SetCaption(const char* caption) override { return assign(caption_, caption); }
  HRESULT SetText(const char* text) override { return assign(text_, text); }

 private:
  static HRESULT assign(std::string& target, const char* value) {
    if (!value) return com::E_POINTER;
    target = value;
    return com::S_OK;
  }
  std::string caption_;
  std::string text_;
};

}  // namespace

namespace frvtools::detail {

HRESULT create_error_report(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (outer) {
    if (ppv) *ppv = nullptr;
    return com::CLASS_E_NOAGGREGATION;
  }
  return ErrorReport::create_instance(nullptr, riid, ppv);
}

}  // namespace frvtools::detail

// ---- Boxes ---------------------------------------------------------------------------------

HRESULT FrvReportError(ui::Handle owner, const char* caption, const char* text, bool choice) {
  try {
    com::ComPtr<IFrvErrorReport> report;
    HRESULT hr = com::CoCreateInstance(CLSID_FrvErrorReport, nullptr, com::CLSCTX_INPROC_SERVER, IFrvErrorReport::iid,
                                       report.put_void());
    if (FAILED(hr)) return hr;
    if (!report) return com::E_POINTER;
    hr = report->SetCaption(caption ? caption : "");
    if (FAILED(hr)) return hr;
    hr = report->SetText(text ? text : "");
    if (FAILED(hr)) return hr;
    return choice ? report->ShowChoice(owner) : report->Show(owner);
  } catch (...) {
    return com::E_FAIL;
  }
}

HRESULT FrvReportError(ui::Handle owner, const char* text) {
  std::string caption;
  try {
    caption = ui::load_string(ui::ResourceRef{&frvtools_resources()}, kIdsErrorReport);
  } catch (...) {
    return com::E_FAIL;
  }
  return FrvReportError(owner, caption.c_str(), text, false);
}

bool FrvSourceIsProgramId(const std::string& source) {
  const size_t last = source.rfind('.');
  if (last == std::string::npos || last == 0 || last + 1 == source.size() || source.find('.') == last) return false;
  if (source.find_first_not_of("0123456789", last + 1) != std::string::npos) return false;
  return source.find_first_of(" \t:") == std::string::npos;
}

HRESULT FrvReportError(ui::Handle owner, const com::ComError& error) { return FrvReportError(owner, error, {}); }

HRESULT FrvReportError(ui::Handle owner, const com::ComError& error, const std::string& caption) {
  try {
    std::string source, description;
    if (const auto* e = dynamic_cast<const FrvComError*>(&error)) {
      source = e->Source();
      description = e->Description();
    }
    if (!description.empty() && FrvUnreachableAlreadyTold(description)) return error.error();
    if (error.error() == FRV_E_LOGON_CANCELLED) return error.error();  // the person said no
    // A transfer's failure carries its words (the method, the connection's text) and is shown
    // where it happened; passed on without them it is not told a second time as a bare number.
    if (error.error() == FRV_E_TRANSFER && description.empty()) return error.error();
    std::string text;
    // A system of an early release lacks calls of the later folders: an unserved call, or an
    // interface it does not offer, is said in words that name the release (an unserved call
    // sets no error object, so a description the thread still holds belongs to another call).
    const HRESULT hr = error.error();
    const bool unserved = hr == com::E_NOTIMPL || hr == com::E_NOINTERFACE;
    uint32_t version = 0;
    std::string release = unserved ? frvtools::early_release_label(&version) : std::string();
    // An interface of the release's own version that the server lacks is the server's fault, not
    // the release's: the box names the interface.
    if (hr == com::E_NOINTERFACE && !release.empty())
      if (const size_t at = description.find("ITelvo"); at != std::string::npos)
        if (const unsigned long wanted = std::strtoul(description.c_str() + at + 6, nullptr, 10); wanted <= version)
          release.clear();
    if (!release.empty()) {
      text = frvtools::load_text(kIdsEarlyRelease);
      if (auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, release);
    } else {
      if (FrvSourceIsProgramId(source))
        platform::trace(frvtools::trace_channel(), 1, "error of %s: 0x%08x", source.c_str(), static_cast<unsigned>(hr));
      else if (!source.empty())
        text = source + ":\r\n\r\n";
      text += description.empty() ? FrvErrorMessage(hr) : description;
    }
    if (text.size() > kMaxBoxText) text.resize(kMaxBoxText);
    ui::message_box(owner, text, caption, ui::MB_TASKMODAL | ui::MB_ICONERROR);
  } catch (...) {
    // Showing an error must never raise a second one in a catch block.
  }
  return error.error();
}
