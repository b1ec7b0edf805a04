// The parallel-terminal wizard frvparallelassist {a30713c8-06bd-11d3-ad86-00e02935d8c8}: a
// wizard sheet in one of three modes that gives terminals one call number (a new parallel set,
// terminals added to a set) or numbers of their own (terminals removed from a set). It writes
// nothing but terminal records (eginfo_set).
#pragma once

#include <telvoidl/telvo.h>

#include <string>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "ui/resources.h"

namespace frvparallelassist {

inline constexpr int IDS_DONE_NEW = 101, IDS_DONE_REMOVE = 102, IDS_DONE_ADD = 103, IDS_CHOICE_NEW = 104,
                     IDS_CHOICE_ADD = 106, IDS_NUMBER_NEW = 107, IDS_NUMBER_REMOVE = 108, IDS_CAPTION_NEW = 110,
                     IDS_CAPTION_REMOVE = 111, IDS_CAPTION_ADD = 112, IDS_COL_NUMBER = 113, IDS_COL_PAR = 114,
                     IDS_COL_NAME = 115, IDS_COL_HW = 116, IDS_SET_NUMBER = 117, IDS_NOTE = 118, IDS_PICK_NUMBER = 119,
                     IDS_TOO_FEW = 120, IDS_TOO_MANY = 121, IDS_NOT_FREE = 122, IDS_CANNOT = 123, IDS_COL_ADDRESS = 133,
                     IDS_IN_LIST = 134, IDS_UNCHANGED = 135, IDS_CHOICE_TITLE = 136, IDS_CHOICE_SUB = 137,
                     IDS_NUMBER_TITLE = 138, IDS_NUMBER_SUB = 139, IDS_NOT_CHECKED = 142, IDS_MASTER_UNKNOWN = 143,
                     IDS_TOO_FEW_OFFERED = 144;
inline constexpr int IDD_INTRO = 107, IDD_CHOICE = 108, IDD_NUMBER = 109, IDD_DONE = 110;
inline constexpr int IDC_DONT_SHOW = 1028, IDC_LIST = 204, IDC_NUMBER = 205, IDC_NUMBER_LABEL = 210,
                     IDC_CHOICE_TEXT = 215, IDC_NUMBER_TEXT = 216, IDC_DONE_TEXT = 217;
inline constexpr int IDI_WATERMARK = 205, IDI_HEADER = 206, IDI_ANALOGUE = 207, IDI_PHONE = 208, IDI_CORDLESS = 209,
                     IDI_SOFTWARE = 210;

enum class Mode : unsigned { New = 0, Remove = 1, Add = 2 };

const platform::ui::ModuleResources& module_resources();

// One terminal of the candidate or terminal list.
struct ParEgEntry {
  vs_eginfo_t eg{};
  uint32_t parid = 0;
  uint32_t index = 0;  // running number within the candidate read (the rows' item data)
  uint32_t type = 0;   // numbering-plan type
  int number = 0;      // the call number's value: the candidates' sort key
};

// Whether a numbering-plan entry is a candidate: new sets (`fresh`) take group 1 only with a
// parallel id; both drop the data variants of two handset models and entries that are neither
// typed hardware nor analogue subscribers.
bool PassesFilter(const vs_rnpinfo_t& entry, bool fresh);
bool KeptAsCandidate(const vs_rnpinfo_t& entry);
ParEgEntry EntryOf(const vs_rnpinfo_t& entry, uint32_t index);
// The candidates of `indices` in that order; an index without a candidate, or given again, is
// left out.
std::vector<ParEgEntry> SelectByIndices(const std::vector<ParEgEntry>& candidates, const std::vector<uint32_t>& indices);
// The numbering-plan type of a terminal type (removal rows).
uint32_t PlanTypeOf(vs_egtyp_t type);
// The reason line of an eg_parallelable answer appended to `text` (which gets its header line
// first); an unknown code adds nothing.
void AppendReason(std::string& text, const std::string& number, unsigned code);

class CParEgWizard final : public platform::com::ComObject<CParEgWizard, Ferovan::IFrvparallelassist> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // The new-set wizard (RunWizard mode 0 over `owner`).
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  // mode 0 new set, 1 remove the given terminals, 2 add terminals to the set of ids[0]; S_OK.
  platform::com::HRESULT RunWizard(Ferovan::HWND owner, uint32_t count, const uint32_t* ids, uint32_t mode) override;
};

}  // namespace frvparallelassist
