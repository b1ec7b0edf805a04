#include "frvteamdlg/team_dialog.h"

#include "ui/property_sheet.h"
#include "frvtools/service_calls.h"

namespace frvteamdlg {

namespace com = platform::com;
namespace ui = platform::ui;

com::HRESULT RunTeamSheet(std::unique_ptr<CTeamSheet>& sheet, const TeamDialogKind& kind, uint32_t id,
                          Ferovan::HWND parent) {
  // A fresh sheet per opening: its data reads the team again, and edits cancelled before do
  // not show.
  sheet = std::make_unique<CTeamSheet>(ui::load_string(IDS_CAPTION), kind);
  sheet->SetTeamId(id);
  if (!sheet->PrepareSheet()) return com::S_FALSE;
  const int code = sheet->do_modal(parent);
  // OK ends the sheet only after its write succeeded (a failed write keeps it open).
  if (code == ui::IDOK || sheet->Written()) return com::S_OK;
  return com::S_FALSE;
}

com::HRESULT ReadTeam(const CTeamSheet* sheet, vs_teamtyp_t type, void** out, size_t size) {
  if (!out) return com::E_POINTER;
  *out = nullptr;
  if (!sheet) return com::S_FALSE;
  // The block is the caller's whatever the read gives; zeroed, it never holds stale bytes.
  void* block = com::CoTaskMemAlloc(size);
  if (!block) return com::E_OUTOFMEMORY;
  std::memset(block, 0, size);
  *out = block;
  const uint32_t id = sheet->TeamId();
  auto team = std::make_unique<TeamBinding>();
  vs_teaminfoX_t key{};
  key.teaminfo.teamid = frvtools::id_of(id);
  key.teaminfo.teamtyp = type;
  if (id == 0 || !team->Init(key, true)) return com::S_FALSE;
  std::memcpy(block, team->Get(true), size);
  return com::S_OK;
}

}  // namespace frvteamdlg
