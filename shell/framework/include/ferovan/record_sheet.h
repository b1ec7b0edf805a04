// A property sheet whose pages edit one record binding (ferovan/bindings.h): the pages change the
// binding's edited copy in their data exchange, and once every page has saved, OK and Apply write
// through the binding's Apply policy, which writes only what changed. A failed write keeps the
// sheet open with its pages modified, so that the next OK or Apply offers the same change again.
#pragma once

#include <string>
#include <utility>

#include "ferovan/bindings.h"
#include "platform/com/runtime.h"
#include "ui/property_sheet.h"

namespace Ferovan {

template <class Binding>
class RecordSheet : public platform::ui::PropertySheet {
 public:
  RecordSheet(std::string caption, Binding& binding) : PropertySheet(std::move(caption)), binding_(binding) {}

  // Whether an OK or Apply of this sheet wrote a change.
  bool wrote() const { return wrote_; }
  Binding& binding() { return binding_; }

  // The sheet over `owner`: S_OK after OK, or after Cancel once an Apply wrote; S_FALSE else.
  platform::com::HRESULT Show(platform::ui::Handle owner) {
    const int end = do_modal(owner);
    return end == platform::ui::IDOK || wrote_ ? platform::com::S_OK : platform::com::S_FALSE;
  }

 protected:
  // A failed write: the policy has shown why, or the sheet shows it here.
  virtual void on_write_failed() {}

  bool on_applied() override {
    const bool changed = differs(*binding_.Get(false), *binding_.Get(true));
    if (!binding_.Apply()) {
      on_write_failed();
      return false;
    }
    wrote_ = wrote_ || changed;
    return true;
  }

 private:
  Binding& binding_;
  bool wrote_ = false;
};

}  // namespace Ferovan
