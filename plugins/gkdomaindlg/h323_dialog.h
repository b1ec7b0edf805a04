// The common part of the three H.323 dialog classes (system settings, domains, subscribers) and
// the exterior pages of the two H.323 wizards.
#pragma once

#include <telvoidl/telvo.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/manage_system.h"
#include "ferovan/wizard.h"
#include "platform/com/runtime.h"
#include "platform/com/unknown.h"
#include "ui/resources.h"

namespace frvh323 {

// A wizard's page without a header: welcome (Next), completion (Back, Finish) or fatal error
// (Cancel only); its control 238, where the template has one, is drawn in the title font.
class ExteriorPage : public Ferovan::WizardTitlePage {
 public:
  ExteriorPage(platform::ui::ResourceRef module, int template_id, unsigned buttons, std::string caption)
      : WizardTitlePage(module, template_id, 238, buttons, std::move(caption)) {}
};

// One of the three H.323 dialog classes over interface I (which extends IFrvDialog): the records
// it is given (SetData) are shown on one Sheet, made on the first DoModal and kept for the next,
// and handed back (GetData, a task-memory copy; none when there are none). DoModal answers by the
// dialog-class rule; `Self` may give `HRESULT BeforeSheet(HWND owner)` (anything but S_OK is
// answered without a sheet) and `static bool Failed(const Sheet&)` (E_FAIL after the sheet).
template <class Self, class I, class Record, class Sheet, const platform::ui::ModuleResources& (*Module)()>
class RecordDialog : public platform::com::ComObject<Self, I>, public CFrvManageSystem {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup(
        {platform::com::qi_entry<I>(static_cast<I*>(this)), platform::com::qi_entry<Ferovan::IFrvDialog>(static_cast<I*>(this))},
        riid, ppv);
  }

  platform::com::HRESULT DoModal(Ferovan::HWND owner) override {
    auto call = EnterCall();
    return Ferovan::RunDialog(Module(), [&] {
      if (const platform::com::HRESULT hr = static_cast<Self*>(this)->BeforeSheet(owner); hr != platform::com::S_OK)
        return hr;
      if (!sheet_) sheet_ = std::make_unique<Sheet>(records_);
      const int code = sheet_->do_modal(static_cast<platform::ui::Handle>(owner));
      if (Self::Failed(*sheet_)) return platform::com::E_FAIL;
      return Ferovan::ModalAnswer(code, sheet_->wrote());
    });
  }
  platform::com::HRESULT SetSite(platform::com::IUnknown* site) override { return site_.SetSite(site); }
  platform::com::HRESULT SetData(const Record* records, platform::shell::LPCITEMIDLIST const*, uint32_t count) override {
    if (count > 0 && !records) return platform::com::E_POINTER;
    records_.assign(records, records + count);
    return platform::com::S_OK;
  }
  platform::com::HRESULT GetData(Record** out, uint32_t* count) override {
    if (!out || !count) return platform::com::E_POINTER;
    *out = nullptr;
    *count = 0;
    if (records_.empty()) return platform::com::S_OK;
    auto* block = static_cast<Record*>(platform::com::CoTaskMemAlloc(sizeof(Record) * records_.size()));
    if (!block) return platform::com::E_OUTOFMEMORY;
    std::memcpy(static_cast<void*>(block), records_.data(), sizeof(Record) * records_.size());
    *out = block;
    *count = static_cast<uint32_t>(records_.size());
    return platform::com::S_OK;
  }

  // The defaults of the two hooks: nothing before the sheet, no failure after it.
  platform::com::HRESULT BeforeSheet(Ferovan::HWND) { return platform::com::S_OK; }
  static bool Failed(const Sheet&) { return false; }

 protected:
  std::vector<Record> records_;

 private:
  Ferovan::DialogSite site_;
  std::unique_ptr<Sheet> sheet_;
};

}  // namespace frvh323
