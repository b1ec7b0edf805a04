// Interface and class of the loadable test module.
#pragma once

#include "platform/com/runtime.h"

namespace comtest {

using namespace platform::com;

struct ICounter : IUnknown {
  static constexpr IID iid = make_guid("5E1D0001-0000-4000-8000-0000000000AA");
  virtual HRESULT Answer(int* out) = 0;
};

struct ICounter2 : ICounter {
  static constexpr IID iid = make_guid("5E1D0002-0000-4000-8000-0000000000AA");
};

inline constexpr CLSID kModuleClass = make_guid("5E1D00FF-0000-4000-8000-0000000000AA");

}  // namespace comtest
