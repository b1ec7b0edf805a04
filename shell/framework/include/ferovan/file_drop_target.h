// A drop target for files dragged from the file manager (CF_HDROP) onto a folder's list view.
// The drag is accepted when every file passes `Derived::Accepts(path)`; the effect is a copy, a
// move with Shift, nothing with Shift and Ctrl together. On the drop the files go to
// `Derived::Upload(files)`; a move is carried out as a copy, so the dropped files stay where they
// are. The effect answered is the drag's only when the upload answers S_OK: after a failure or
// a Cancel the source is told nothing was taken (a move would have it remove its files). `Derived` also supplies `static const ui::ModuleResources& module_resources()`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ferovan/manage_system.h"
#include "platform/com/unknown.h"
#include "platform/shell/constants.h"
#include "platform/shell/data_object.h"
#include "platform/shell/global_memory.h"
#include "platform/shell/hdrop.h"
#include "ui/resources.h"

namespace Ferovan {

template <class Derived>
class FileDropTarget : public platform::com::ComObject<Derived, platform::shell::IDropTarget>,
                       public ::CFrvManageSystem {
 public:
  using HRESULT = platform::com::HRESULT;
  using DWORD = platform::com::DWORD;

  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<platform::shell::IDropTarget>(this)}, riid, ppv);
  }
  void SetOwner(platform::shell::HWND owner) { owner_ = owner; }

  HRESULT DragEnter(platform::shell::IDataObject* data, DWORD keys, platform::shell::POINTL, DWORD* effect) override {
    auto call = this->EnterCall();
    platform::ui::ModuleScope scope(Derived::module_resources());
    accepted_ = false;
    platform::shell::FORMATETC format = HdropFormat();
    if (data && data->QueryGetData(&format) == platform::com::S_OK) {
      std::optional<std::vector<std::string>> files = Files(data);
      accepted_ = files.has_value();
      for (const std::string& f : files.value_or(std::vector<std::string>{}))
        if (!self().Accepts(f)) accepted_ = false;
    }
    if (effect) *effect = Effect(keys);
    return platform::com::S_OK;
  }
  HRESULT DragOver(DWORD keys, platform::shell::POINTL, DWORD* effect) override {
    if (effect) *effect = Effect(keys);
    return platform::com::S_OK;
  }
  HRESULT DragLeave() override {
    accepted_ = false;
    return platform::com::S_OK;
  }
  HRESULT Drop(platform::shell::IDataObject* data, DWORD keys, platform::shell::POINTL, DWORD* effect) override {
    auto call = this->EnterCall();
    platform::ui::ModuleScope scope(Derived::module_resources());
    const DWORD allowed = effect ? *effect : 0;
    if (effect) *effect = platform::shell::DROPEFFECT_NONE;
    if (!accepted_) return platform::com::E_FAIL;
    const DWORD chosen = Effect(keys);
    if (!(chosen & allowed)) return platform::com::E_FAIL;
    std::optional<std::vector<std::string>> files = data ? Files(data) : std::nullopt;
    if (!files) return platform::com::S_OK;
    const HRESULT hr = self().Upload(*files);
    if (effect && hr == platform::com::S_OK) *effect = chosen;
    return hr;
  }

 protected:
  platform::shell::HWND owner() const { return owner_; }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
  static platform::shell::FORMATETC HdropFormat() {
    platform::shell::FORMATETC f;
    f.cfFormat = platform::shell::CF_HDROP;
    return f;
  }
  static std::optional<std::vector<std::string>> Files(platform::shell::IDataObject* data) {
    platform::shell::FORMATETC format = HdropFormat();
    platform::shell::STGMEDIUM medium;
    if (platform::com::FAILED(data->GetData(&format, &medium))) return std::nullopt;
    std::optional<std::vector<std::string>> files =
        medium.tymed == platform::shell::TYMED_HGLOBAL ? platform::shell::ReadHdrop(medium.hGlobal) : std::nullopt;
    platform::shell::ReleaseStgMedium(&medium);
    return files;
  }
  DWORD Effect(DWORD keys) const {
    if (!accepted_) return platform::shell::DROPEFFECT_NONE;
    const bool shift = keys & platform::shell::MK_SHIFT, control = keys & platform::shell::MK_CONTROL;
    if (shift && control) return platform::shell::DROPEFFECT_NONE;
    return shift ? platform::shell::DROPEFFECT_MOVE : platform::shell::DROPEFFECT_COPY;
  }

  bool accepted_ = false;
  platform::shell::HWND owner_ = 0;
};

}  // namespace Ferovan
