// Service reads the pages share: candidate lists and system limits.
#pragma once

#include <vector>

#include "frvtools/service_session.h"
#include "util.h"

namespace frvbundledlg {

// The elements of a counted list a call answers; the list is freed.
template <class List, class Elem, class F>
std::vector<Elem> ReadCounted(Elem* List::*val, unsigned List::*len, F&& call) {
  std::vector<Elem> out;
  List* list = nullptr;
  const platform::com::HRESULT hr = call(&list);
  if (list) {
    if (platform::com::SUCCEEDED(hr)) out.assign(list->*val, list->*val + list->*len);
    platform::com::CoTaskMemFree(list->*val);
    platform::com::CoTaskMemFree(list);
  }
  frvtools::check_call(hr);
  return out;
}

// System parameter `p` through an open session; throws a ComError.
unsigned SysParam(telvo::ITelvo* t, vs_sysparam_t p);


}  // namespace frvbundledlg
