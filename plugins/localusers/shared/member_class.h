// What the classes of the SIP user and user-group dialogs and wizards share: each holds one sheet,
// made at first use, runs it inside its module's resources and hands out the sheet's record; a
// wizard's Finish creates the record through one service call. The four modules include it.
#pragma once

#include <memory>
#include <utility>

#include "ferovan/dialog_class.h"
#include "ferovan/guards.h"
#include "ferovan/manage_system.h"
#include "frvtools/error.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"
#include "platform/com/unknown.h"
#include "ui/resources.h"

namespace frvmember {

// The class of one member dialog or wizard over `Sheet` (whose info() is the edited `Record`),
// answering `Interface` and `Also...`; `Resources` are its module's.
template <class Self, class Interface, class Sheet, class Record, const platform::ui::ModuleResources& (*Resources)(),
          class... Also>
class MemberClass : public platform::com::ComObject<Self, Interface>, public CFrvManageSystem {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup(
        {platform::com::qi_entry<Interface>(this), platform::com::qi_entry<Also>(this)...}, riid, ppv);
  }

  // The record as last edited (after Finish or a write, as the server stored it) in task memory,
  // which the caller frees; E_FAIL before a sheet was made.
  platform::com::HRESULT GetInfo(Record** record) override {
    if (!record) return platform::com::E_POINTER;
    *record = nullptr;
    if (!sheet_) return platform::com::E_FAIL;
    auto* out = static_cast<Record*>(platform::com::CoTaskMemAlloc(sizeof(Record)));
    if (!out) return platform::com::E_OUTOFMEMORY;
    *out = sheet_->info();
    *record = out;
    return platform::com::S_OK;
  }

 protected:
  Sheet& sheet() {
    if (!sheet_) sheet_ = std::make_unique<Sheet>();
    return *sheet_;
  }

  // A wizard's DoModal: S_OK once Finish created the record, S_FALSE otherwise.
  platform::com::HRESULT RunWizard() {
    auto call = this->EnterCall();
    return Ferovan::RunDialog(Resources(), [&] { return sheet().Run(0); }, {.other = platform::com::E_UNEXPECTED});
  }

  // A dialog's DoModal: S_OK after OK (which closes only once the write succeeded) and after a
  // Cancel that follows an Apply that wrote; S_FALSE otherwise.
  platform::com::HRESULT RunSheet(Ferovan::DialogErrors errors) {
    auto call = this->EnterCall();
    return Ferovan::RunDialog(
        Resources(), [&] {
          Sheet& s = sheet();
          const int code = s.do_modal(0);
          return Ferovan::ModalAnswer(code, s.wrote());
        },
        errors);
  }

  // A dialog's Init: the sheet reads the object of `id`.
  template <class Key>
  platform::com::HRESULT LoadSheet(const Key& id, Ferovan::DialogErrors errors) {
    auto call = this->EnterCall();
    return Ferovan::RunDialog(
        Resources(), [&] {
          sheet().Load(id);
          return platform::com::S_OK;
        },
        errors);
  }

 private:
  std::unique_ptr<Sheet> sheet_;
};

// The creation function of a member class, which takes no outer object.
template <class Class>
platform::com::HRESULT CreateMemberClass(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
  if (outer) {
    if (ppv) *ppv = nullptr;
    return platform::com::CLASS_E_NOAGGREGATION;
  }
  return Class::create_instance(nullptr, riid, ppv);
}

// A wizard's Finish: `create`(server, sent, answer) of ITelvo11 in a session of its own with a copy
// of `record`, which `wipe` clears after the call whatever it answered; `record` becomes the
// server's answer, or `otherwise`(sent) when it gave none. Throws the service's error.
template <class Record, class Create, class Wipe, class Otherwise>
void CreateRecord(Record& record, Create create, Wipe wipe, Otherwise otherwise) {
  frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
  auto t11 = session.as<telvo::ITelvo11>();
  Record sent = record;
  Record* out = nullptr;
  const platform::com::HRESULT hr = create(t11.get(), sent, &out);
  wipe(sent);
  frvtools::check_call(hr);
  Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(out);
  record = out ? *out : otherwise(sent);
  t11.reset();
  session.end();
}

}  // namespace frvmember
