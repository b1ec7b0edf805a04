// Opening a dialog or wizard class of another plug-in by class id.
#pragma once

#include <string_view>

#include "frvtools/report.h"
#include "platform/com/runtime.h"
#include "platform/com/unknown.h"
#include "ui/host.h"

namespace Ferovan {

// Creates class `clsid` in process for IUnknown, runs it and asks it for I. On success *out
// holds I; on failure *out is empty, exactly one CI error event (class, I's id, HRESULT) is
// written and the HRESULT is returned (REGDB_E_CLASSNOTREG for an unknown class, E_NOINTERFACE
// for a class without I).
template <class I>
platform::com::HRESULT CreateDialogObject(const platform::com::CLSID& clsid, platform::com::ComPtr<I>* out) {
  namespace com = platform::com;
  out->reset();
  com::ComPtr<com::IUnknown> unknown;
  com::HRESULT hr = com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, com::IUnknown::iid,
                                          unknown.put_void());
  if (com::SUCCEEDED(hr) && !unknown) hr = com::E_NOINTERFACE;
  // An in-process object runs as soon as it exists: there is nothing to start (OleRun).
  if (com::SUCCEEDED(hr)) hr = unknown->QueryInterface(I::iid, out->put_void());
  if (com::SUCCEEDED(hr) && !*out) hr = com::E_NOINTERFACE;
  if (com::FAILED(hr)) {
    out->reset();
    FrvReportCIErrorEvent(clsid, I::iid, hr);
  }
  return hr;
}

// CreateDialogObject for a command a person chose: when the class cannot be made (no module of
// this system provides it) the person is told so in a box on `invoking`, `text` under `caption`,
// besides the event.
template <class I>
platform::com::HRESULT OpenDialogObject(const platform::com::CLSID& clsid, platform::com::ComPtr<I>* out,
                                        platform::ui::Handle invoking, std::string_view text, std::string_view caption) {
  const platform::com::HRESULT hr = CreateDialogObject(clsid, out);
  if (platform::com::FAILED(hr))
    platform::ui::message_box(invoking, text, caption, platform::ui::MB_OK | platform::ui::MB_ICONERROR);
  return hr;
}

}  // namespace Ferovan
