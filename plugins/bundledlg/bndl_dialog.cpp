#include "frvbundledlg/bndl_dialog.h"

#include <cstring>

#include "ferovan/dialog_class.h"
#include "frvbundledlg/module.h"
#include "platform/com/runtime.h"
#include "ui/resources.h"
#include "util.h"
#include "frvtools/service_calls.h"

namespace frvbundledlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;

CBndlDialog::CBndlDialog() = default;
CBndlDialog::~CBndlDialog() = default;

HRESULT CBndlDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvBndlDialog>(this)}, riid, ppv);
}

HRESULT CBndlDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

HRESULT CBndlDialog::SetBndlId(vs_id_t id) {
  id_ = id;
  return com::S_OK;
}

HRESULT CBndlDialog::DoModal(Ferovan::HWND parent) {
  ui::ModuleScope scope(module_resources());
  if (frvtools::id_is_zero(id_)) return com::E_INVALIDARG;
  // One sheet per opening: its bindings read the trunk group afresh.
  sheet_ = std::make_unique<CBndlSheet>(Str(IDS_TITLE));
  sheet_->set_help_button(false);
  sheet_->SetBndlId(id_);
  sheet_->CreatePagesAndBindings();
  sheet_->UpdateTitle();
  const int code = sheet_->do_modal(parent);
  // OK ends the sheet only after its write succeeded; a failed write keeps it open, so a
  // sheet that was then cancelled reports the failure.
  if (code != ui::IDOK && sheet_->ApplyFailed()) return com::E_FAIL;
  return Ferovan::ModalAnswer(code, sheet_->Written());
}

template <class T>
HRESULT CBndlDialog::Copy(T** out) {
  if (!out) return com::E_POINTER;
  *out = nullptr;
  if (!sheet_) return com::S_OK;
  // What the system holds, not what was typed: a cancelled sheet or a failed write leaves the
  // caller's rows as they are in the system.
  const vs_bndlinfoX_t held = sheet_->Held();
  auto* block = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T)));
  if (block) std::memcpy(static_cast<void*>(block), &held, sizeof(T));
  *out = block;
  return com::S_OK;
}

HRESULT CBndlDialog::GetBndlInfo(vs_bndlinfo_t** record) { return Copy(record); }
HRESULT CBndlDialog::GetBndlInfo2(vs_bndlinfo2_t** record) { return Copy(record); }
HRESULT CBndlDialog::GetBndlInfoX(vs_bndlinfoX_t** record) { return Copy(record); }

}  // namespace frvbundledlg
