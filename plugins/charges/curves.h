// The charge curve folder and its sheet: the system's curves (all sixteen with call data
// recording, else curve 0) with the surcharge record shared by all of them, edited one curve at
// a time on the curve page 220 and the general page 237.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/container.h"
#include "platform/com/types.h"
#include "platform/shell/idlist.h"
#include "ui/types.h"

namespace frvcharges {

// Item of the curve folder: 10 bytes, tag "gkv", version 1, the curve number.
platform::shell::LPITEMIDLIST MakeCurveItem(uint32_t number);
// The curve number of `item`; throws e_unknown_pidl for an item of another kind.
uint32_t CurveNumber(platform::shell::LPCITEMIDLIST item);

// The curves and the surcharge record the last fill read for one system.
class CurveContainer final : public Ferovan::CPidlContainer {
 public:
  platform::com::HRESULT GetPidls(platform::shell::HWND window, Ferovan::DWORD flags,
                                  std::vector<platform::shell::LPITEMIDLIST>& items) override;
  // The cached record of curve `number`; throws e_unknown_pidl when no fill read it.
  vs_gebkurve_t curve(uint32_t number) const;
  vs_gebzuschlag_t surcharge() const;
  // Takes the record the system now holds for its curve.
  void store(const vs_gebkurve_t& record);

 private:
  std::map<uint32_t, vs_gebkurve_t> curves_;
  vs_gebzuschlag_t surcharge_{};
};

CurveContainer& CurrentCurveContainer();

// The cell text of `column` (0..9) for `curve` as the folder shows it.
std::string CurveCellText(int column, const vs_gebkurve_t& curve, const vs_gebzuschlag_t& surcharge);

// Creates the curve folder for the absolute list `list`.
platform::com::HRESULT CreateCurveFolder(platform::shell::LPCITEMIDLIST list, platform::com::REFIID riid, void** ppv);

// The curve sheet of curve `number`; `written` hears of every curve record the system took.
// S_OK after OK or Cancel.
platform::com::HRESULT ShowCurveSheet(platform::ui::Handle owner, uint32_t number,
                                      const std::function<void(const vs_gebkurve_t&)>& written);

}  // namespace frvcharges
