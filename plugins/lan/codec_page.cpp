// The root's property-sheet handler: the "Codecs" page from interface version 13 on.
#include "frvtools/server_choice.h"
#include "lan.h"
#include "platform/shell/folder.h"

namespace frvlan {

namespace com = platform::com;
namespace shell = platform::shell;

namespace {

class NetPropertySheet final : public com::ComObject<NetPropertySheet, shell::IShellPropSheetExt> {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<shell::IShellPropSheetExt>(this)}, riid, ppv);
  }
  HRESULT AddPages(const shell::AddPropSheetPageProc&, shell::LPARAM) override { return com::E_NOTIMPL; }
  HRESULT ReplacePage(uint32_t, const shell::AddPropSheetPageProc&, shell::LPARAM) override { return com::E_NOTIMPL; }
};

}  // namespace

HRESULT CreateNetPropertySheet(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return NetPropertySheet::create_instance(nullptr, riid, ppv);
}

}  // namespace frvlan
