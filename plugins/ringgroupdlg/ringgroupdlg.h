// The parallel-ringing group dialog frvringgroupdlg {a3071414-06bd-11d3-ad86-00e02935d8c8}: one
// group on a sheet of two pages, general (204: number, second numbers, name, type, members) and
// features (209: queuing, redirection), with the member dialog 219. The sheet keeps three
// bindings (group, members, second numbers); OK and Apply write them in that order: the group
// (created first for a new one), the second numbers, then the members, erased and set again in
// position order.
#pragma once

#include <telvoidl/telvo.h>

#include <memory>
#include <vector>

#include "ferovan/bindings.h"
#include "ferovan/dialog_classes.h"
#include "frvsubscriber/policies.h"
#include "platform/com/unknown.h"
#include "ui/resources.h"

namespace frvringgroupdlg {

inline constexpr int IDS_TITLE = 104, IDS_DELETE_ASK = 117, IDS_DELETE_CAPTION = 118, IDS_YES = 131, IDS_NO = 132,
                     IDS_MEMBERS_FULL = 136, IDS_NEW_MEMBER = 137, IDS_HEADER = 32783, IDS_COL_NUMBER = 32784,
                     IDS_COL_NAME = 32786, IDS_COL_TYPE = 32787, IDS_COL_EXCLUDE = 32788, IDS_TOO_LONG = 32789,
                     IDS_ERROR_CAPTION = 32790, IDS_INVALID = 32791, IDS_IN_USE = 32792, IDS_NOT_MEMBER = 32793,
                     IDS_MEMBER_ERROR = 32794, IDS_HANDSETS = 32795, IDS_ANALOGUE = 32796, IDS_DUPLICATE = 32797;
inline constexpr int IDD_GENERAL = 204, IDD_FEATURES = 209, IDD_MEMBER = 219;
inline constexpr int IDI_MODULE = 217;
// General page.
inline constexpr int IDC_ICON = 218, IDC_HEADER = 209, IDC_NUMBER = 206, IDC_SECOND = 208, IDC_NAME = 207,
                     IDC_TYPE = 211, IDC_MEMBERS = 234, IDC_ADD = 215, IDC_EDIT = 216, IDC_REMOVE = 217;
// Feature page.
inline constexpr int IDC_QUEUING = 232, IDC_REDIRECT_LABEL = 243, IDC_REDIRECT = 229, IDC_EXTERNAL = 235;
// Member dialog.
inline constexpr int IDC_MEMBER_NUMBER = 236, IDC_MEMBER_NAME = 237, IDC_MEMBER_EXCLUDE = 235, IDC_MEMBER_BROWSE = 239;

const platform::ui::ModuleResources& module_resources();

// ---- binding policies

struct SasInfo2Init {
  bool operator()(const vs_id_t& id, vs_sasinfo2_t& read) const;
};
// Creates a new group (read id 0) and keeps the stored record, then sets what still differs.
struct SasInfo2Apply {
  bool operator()(vs_sasinfo2_t& read, vs_sasinfo2_t& edited) const;
};
struct SasInfo2Update : SasInfo2Init {};

using MemberList = std::vector<vs_sastlninfo_t>;
struct SasTlnInfoVectorInit {
  bool operator()(const vs_id_t& id, MemberList& read) const;
};
// Equal lists write nothing; otherwise every read member is erased (last first) and the edited
// ones are set with positions 1, 2, ... in their order.
struct SasTlnInfoVectorApply {
  bool operator()(const MemberList& read, const MemberList& edited, const vs_id_t* key) const;
};
struct SasTlnInfoVectorUpdate : SasTlnInfoVectorApply {};

using GroupBinding = vspi::VspiImpl<vs_id_t, vs_sasinfo2_t, SasInfo2Init, SasInfo2Apply, SasInfo2Update>;
using MemberBinding =
    vsiseq::VsiseqImpl<MemberList, vs_id_t, SasTlnInfoVectorInit, SasTlnInfoVectorApply, SasTlnInfoVectorUpdate>;
using SecondBinding = frvsubscriber::ZwRnrBinding;

// ---- helpers the pages share

// The first four characters of a number read as a hexadecimal value up to the first other character.
unsigned HexValue(const vs_tlnrnr_t& number);
// The member type of a terminal: from its hardware type when that is set, else from its type.
vs_sastlntyp_t MemberTypeOf(vs_egtyp_t type, vs_egtyphw_t hardware);
// Inserts `member` at its position (0 counts as 1; past the end appends) among `members` taken
// in position order, moving the later ones on; the list comes back in position order.
void InsertAtPosition(MemberList& members, vs_sastlninfo_t member);

class CSasParallelSheet;

class CSasParallelDialog final : public platform::com::ComObject<CSasParallelDialog, Ferovan::IFrvSasParallelDialog> {
 public:
  CSasParallelDialog();
  ~CSasParallelDialog() override;
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // S_OK once OK wrote everything, or after Cancel when an Apply wrote; S_FALSE otherwise. A
  // failed write keeps the sheet open.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  platform::com::HRESULT SetSasId(vs_id_t id) override;
  // A task-memory copy of the group record as the system holds it (read, or written since), never
  // a value only typed; E_OUTOFMEMORY (and null) when none can be had.
  platform::com::HRESULT GetSasInfo(vs_sasinfo2_t** record) override;

 private:
  vs_id_t id_{};
  std::unique_ptr<GroupBinding> group_;
  std::unique_ptr<MemberBinding> members_;
  std::unique_ptr<SecondBinding> seconds_;
};

}  // namespace frvringgroupdlg
