// NcDialog: the network-connection dialog other plug-ins open by class id. The caller hands in
// the ids to edit (none for a new component), shows the sheet and, after S_OK, takes back the
// records the system holds for the components.
#include <cstring>
#include <vector>

#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/manage_system.h"
#include "nodedlg.h"
#include "sheet.h"
#include "ui/types.h"
#include "frvnodedlg_res.h"

namespace frvnodedlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

class CNcDialog final : public com::ComObject<CNcDialog, Ferovan::IFrvNcDialog>, public CFrvManageSystem {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<Ferovan::IFrvNcDialog>(this), com::qi_entry<Ferovan::IFrvDialog>(this)}, riid,
                          ppv);
  }

  // S_OK after OK, and after Cancel once an Apply wrote; S_FALSE otherwise. The results then
  // hold what the system returned for every component (a component whose write failed keeps
  // the values it had).
  HRESULT DoModal(Ferovan::HWND owner) override {
    auto call = EnterCall();
    return Ferovan::RunDialog(module_resources(), [&] {
      CNcSheet sheet;
      sheet.Load(ids_);
      const int code = sheet.do_modal(owner);
      if (code != ui::IDOK && !sheet.wrote()) return com::S_FALSE;
      for (const NcInfoX& r : sheet.StoredRecords()) results_.push_back(r);
      return com::S_OK;
    });
  }

  HRESULT SetComponents(const vs_id_t* ids, int32_t count) override {
    ids_.clear();
    if (count > 0 && !ids) return com::E_POINTER;
    if (count > 0) ids_.assign(ids, ids + count);
    return com::S_OK;
  }

  HRESULT GetComponents(vs_ncinfo_t** records, uint32_t* count) override {
    return Hand(records, count, [](const NcInfoX& r) { return ToNcInfo(r); });
  }
  HRESULT GetComponents2(vs_ncinfo2_t** records, uint32_t* count) override {
    return Hand(records, count, [](const NcInfoX& r) { return ToNcInfo2(r); });
  }

 private:
  // The results in task memory, which the caller frees; a null array when there is none.
  template <class T, class Convert>
  HRESULT Hand(T** records, uint32_t* count, Convert convert) {
    if (!records || !count) return com::E_POINTER;
    *records = nullptr;
    *count = static_cast<uint32_t>(results_.size());
    if (results_.empty()) return com::S_OK;
    auto* out = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T) * results_.size()));
    if (!out) return com::E_OUTOFMEMORY;
    for (size_t i = 0; i < results_.size(); ++i) out[i] = convert(results_[i]);
    *records = out;
    return com::S_OK;
  }

  std::vector<vs_id_t> ids_;
  std::vector<NcInfoX> results_;
};

}  // namespace

HRESULT CreateNcDialog(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  return CNcDialog::create_instance(outer, riid, ppv);
}

const platform::ui::ModuleResources& module_resources() { return frvnodedlg_resources(); }

}  // namespace frvnodedlg
