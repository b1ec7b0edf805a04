// What every dialog class of a plug-in does the same way: DoModal runs its sheet in the module's
// resources, answers by one rule, and lets nothing thrown leave the class; SetSite keeps a
// counted reference to the caller's site.
//
// The rule of DoModal: S_OK when the sheet ended with OK, or when it wrote something before it
// was cancelled (an Apply), or when a wizard ended with Finish; S_FALSE when nothing was written. A failure that kept the sheet from
// opening, or that the class reports as such, is answered as its HRESULT.
#pragma once

#include <new>

#include "frvtools/report.h"
#include "platform/com/runtime.h"
#include "platform/com/unknown.h"
#include "ui/resources.h"
#include "ui/types.h"

namespace Ferovan {

// The answer of a DoModal whose sheet ended with `code` (IDOK, IDCANCEL ...) and had written
// (`wrote`) or not.
inline platform::com::HRESULT ModalAnswer(int code, bool wrote) {
  return code == platform::ui::IDOK || wrote ? platform::com::S_OK : platform::com::S_FALSE;
}

// The answer of a wizard class's DoModal: S_OK when the wizard ended with Finish (its creation
// went through), or when a wizard that writes on its way (`wrote`) had written before it was
// cancelled; S_FALSE otherwise.
inline platform::com::HRESULT WizardAnswer(int code, bool wrote = false) {
  return code == platform::ui::ID_WIZFINISH || wrote ? platform::com::S_OK : platform::com::S_FALSE;
}

// How RunDialog answers what its body throws.
struct DialogErrors {
  // A service error is shown over `owner` before it is answered.
  bool shown = false;
  platform::ui::Handle owner = 0;
  // What an exception that is neither a service error nor a lack of memory answers.
  platform::com::HRESULT other = platform::com::E_FAIL;
};

// Runs the body of a DoModal (or of any other method of a dialog class that answers an HRESULT)
// inside the module's resources and answers what it answers. Nothing thrown leaves it: a
// ComError, or an HRESULT thrown as an integer, is answered as its HRESULT (shown first when
// `errors.shown`), a lack of memory as E_OUTOFMEMORY, anything else as `errors.other`.
template <class Body>
platform::com::HRESULT RunDialog(const platform::ui::ModuleResources& module, Body&& body, DialogErrors errors = {}) {
  try {
    platform::ui::ModuleScope scope(module);
    return body();
  } catch (const platform::com::ComError& e) {
    if (errors.shown) FrvReportError(errors.owner, e);
    return e.error();
  } catch (platform::com::HRESULT hr) {
    if (errors.shown) FrvReportError(errors.owner, platform::com::ComError(hr));
    return hr;
  } catch (const std::bad_alloc&) {
    return platform::com::E_OUTOFMEMORY;
  } catch (...) {
    return errors.other;
  }
}

// The site a dialog class is given (SetSite): a counted reference, released with the holder or
// when another site is set.
class DialogSite {
 public:
  platform::com::HRESULT SetSite(platform::com::IUnknown* site) {
    if (site) site->AddRef();
    site_ = platform::com::ComPtr<platform::com::IUnknown>::attach(site);
    return platform::com::S_OK;
  }
  platform::com::IUnknown* get() const { return site_.get(); }

 private:
  platform::com::ComPtr<platform::com::IUnknown> site_;
};

}  // namespace Ferovan
