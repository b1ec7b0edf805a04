// The timed-task dialog frvtimedtaskdlg {a30713ad-06bd-11d3-ad86-00e02935d8c8}: one sheet over all
// time-controlled tasks of the system (trunk authorisation 204, DDI barring 202, call variants 408,
// reset 407). The sheet reads every task once into an edited copy; the pages change records of
// that copy in place, and OK or Apply write back exactly the records whose bytes changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/bindings.h"
#include "task_records.h"
#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvtimedtaskdlg {

// Strings.
inline constexpr int IDS_CAPTION = 101;
inline constexpr int IDS_FATAL = 102;         // "Fatal error:\n%1"
inline constexpr int IDS_FATAL_CAPTION = 103;
inline constexpr int IDS_HEADING = 104;
inline constexpr int IDS_PAIRS = 106;
inline constexpr int IDS_INVALID = 108;
inline constexpr int IDS_SECOND_WEEKDAY = 109;
inline constexpr int IDS_BAD_TYPE = 110;      // %1!u! the task type
inline constexpr int IDS_BAD_TIME = 111;      // %1!u!:%2!u!:%3!u! the stored time
// Pages, in the sheet's order.
inline constexpr int IDD_AMTSBER = 204;
inline constexpr int IDD_DWSP = 202;
inline constexpr int IDD_ANVAR = 408;
inline constexpr int IDD_RESET = 407;
inline constexpr int IDI_PAGE = 410;
// Controls every page has.
inline constexpr int IDC_ICON = 223;
inline constexpr int IDC_HEADING = 209;
// Trunk-authorisation page.
inline constexpr int IDC_AB_MASK0 = 220, IDC_AB_MASK1 = 222, IDC_AB_MASK2 = 221;
inline constexpr int IDC_AB_DELETE1 = 212, IDC_AB_DELETE2 = 219;
// Call-variant page.
inline constexpr int IDC_AV_TABS = 302;
// Reset page.
inline constexpr int IDC_RS_TIME = 266, IDC_RS_DATE = 339, IDC_RS_FROM = 264, IDC_RS_TO = 265;
inline constexpr int IDC_RS_REPEAT = 337, IDC_RS_ONCE = 338, IDC_RS_ONETIME = 336;
inline constexpr int IDC_RS_FROM_LABEL = 340, IDC_RS_TO_LABEL = 341, IDC_RS_DELETE = 247;

const platform::ui::ModuleResources& module_resources();
// The trace channel "frvtimedtaskdlg" (the failures of its service calls at level 1).
platform::TraceChannel trace_channel();

// Read and write policies of the two bindings; each opens a session of its own and shows its
// failure (no owner window) before answering false.
struct ZtrgInfoVectorInit {
  bool operator()(const vs_ztrgtyp_t& type, ZtrgSequence& read) const;
};
struct ZtrgInfoVectorApply {
  bool operator()(const ZtrgSequence& read, const ZtrgSequence& edited, const vs_ztrgtyp_t* key) const;
};
using ZtrgInfoVectorUpdate = ZtrgInfoVectorApply;
struct ZtrgInfoExInit {
  bool operator()(const vs_ztrgtyp_t& key, vs_ztrginfoex_t& read) const;
};
struct ZtrgInfoExApply {
  bool operator()(const vs_ztrginfoex_t& read, const vs_ztrginfoex_t& edited) const;
};
using ZtrgInfoExUpdate = ZtrgInfoExInit;

using ZtrgListBinding = vsiseq::VsiseqImpl<ZtrgSequence, vs_ztrgtyp_t, ZtrgInfoVectorInit, ZtrgInfoVectorApply,
                                           ZtrgInfoVectorUpdate>;
using ZtrgMaskBinding =
    vspi::VspiImpl<vs_ztrgtyp_t, vs_ztrginfoex_t, ZtrgInfoExInit, ZtrgInfoExApply, ZtrgInfoExUpdate>;

// What the sheet keeps for the life of the dialog object: both bindings, whether the tasks were
// read with the one-time moment (the server answered ITelvo13; the reset page shows the one-time
// controls only then, so nothing typed is dropped on write), the system's interface version and
// the tenant the call-variant page starts on.
struct ZtrgData {
  ZtrgListBinding tasks;
  ZtrgMaskBinding mask;
  bool moments = false;
  unsigned long version = 1;
  int tenant = 1;
};

class CZtrgDialog final : public platform::com::ComObject<CZtrgDialog, Ferovan::IFrvZtrgDialog> {
 public:
  CZtrgDialog();
  ~CZtrgDialog() override;
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // S_OK after OK once every write succeeded, and after Cancel when an Apply wrote; S_FALSE
  // otherwise. The first call reads the tasks; later calls show the edited copy again.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  platform::com::HRESULT SetStartPage(int32_t page) override;
  platform::com::HRESULT SetTenant(int32_t tenant) override;
  // The edited tasks as vs_ztrginfo_t in task memory; E_UNEXPECTED before the first DoModal.
  platform::com::HRESULT GetTasks(vs_ztrginfo_t** records, uint32_t* count) override;

 private:
  int start_page_ = 0;
  int tenant_ = 1;
  std::unique_ptr<ZtrgData> data_;
};

}  // namespace frvtimedtaskdlg
