// The team dialog classes: a folder creates one by class id, hands it the team to edit
// (SetTeamId; none for a new team), shows it (DoModal) and reads the team back (GetTeamInfo,
// GetTeamInfoX). Every opening reads the team again.
#pragma once

#include <cstring>
#include <memory>

#include "ferovan/dialog_classes.h"
#include "frvteamdlg/team_sheet.h"
#include "platform/com/runtime.h"
#include "platform/com/unknown.h"
#include "ui/resources.h"

namespace frvteamdlg {

// Shows the sheet: S_OK after OK, or after a Cancel that followed a successful Apply; S_FALSE
// when the team cannot be read or nothing was written.
platform::com::HRESULT RunTeamSheet(std::unique_ptr<CTeamSheet>& sheet, const TeamDialogKind& kind, uint32_t id,
                                    Ferovan::HWND parent);
// The team as the system now holds it, in task memory (88 or 120 bytes).
platform::com::HRESULT ReadTeam(const CTeamSheet* sheet, vs_teamtyp_t type, void** out, size_t size);

// One dialog class over interface I2 (whose third method reads the 120-byte record).
template <class Self, class I1, class I2>
class TeamDialog : public platform::com::ComObject<Self, I2> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup(
        {platform::com::qi_entry<I2>(static_cast<I2*>(this)), platform::com::qi_entry<I1>(static_cast<I1*>(this))},
        riid, ppv);
  }
  platform::com::HRESULT DoModal(Ferovan::HWND parent) override {
    platform::ui::ModuleScope scope(Self::resources());
    return RunTeamSheet(sheet_, Self::kind(), id_, parent);
  }
  platform::com::HRESULT SetTeamId(uint32_t id) override {
    id_ = id;
    return platform::com::S_OK;
  }
  platform::com::HRESULT GetTeamInfo(vs_teaminfo_t** record) override {
    platform::ui::ModuleScope scope(Self::resources());
    return ReadTeam(sheet_.get(), Self::kind().team, reinterpret_cast<void**>(record), sizeof(vs_teaminfo_t));
  }

 protected:
  platform::com::HRESULT ReadX(vs_teaminfoX_t** record) {
    platform::ui::ModuleScope scope(Self::resources());
    return ReadTeam(sheet_.get(), Self::kind().team, reinterpret_cast<void**>(record), sizeof(vs_teaminfoX_t));
  }
  uint32_t id_ = 0;
  std::unique_ptr<CTeamSheet> sheet_;
};

}  // namespace frvteamdlg
