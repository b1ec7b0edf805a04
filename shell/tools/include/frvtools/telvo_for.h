// Reaching a later interface of a service server (or any other object) safely: a server that
// lacks it is told apart from one that has it, and no call is ever made through a null pointer.
#pragma once

#include <string>

#include "platform/com/unknown.h"

namespace frvtools {

// The name of interface `iid` as reports show it: the service interfaces by their names, any
// other in registry form.
std::string interface_name(const platform::com::IID& iid);

// Makes an error object naming the missing interface (`name`) the thread's error object and
// returns E_NOINTERFACE.
platform::com::HRESULT missing_interface(const std::string& name);

// The name of interface I: its own `name` where it declares one, else interface_name.
template <class I>
std::string interface_name_of() {
  if constexpr (requires { I::name; }) return I::name;
  else return interface_name(I::iid);
}

// Asks `object` for interface I. S_OK with *out set, or E_NOINTERFACE with *out empty and an
// error object that names I (also for a null `object`).
template <class I>
platform::com::HRESULT TelvoFor(platform::com::IUnknown* object, platform::com::ComPtr<I>* out) {
  out->reset();
  if (object && platform::com::SUCCEEDED(object->QueryInterface(I::iid, out->put_void())) && *out)
    return platform::com::S_OK;
  out->reset();
  return missing_interface(interface_name_of<I>());
}

}  // namespace frvtools
