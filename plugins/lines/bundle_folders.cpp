// The trunk-group folders: the list of a system's trunk groups and the folder of one trunk group
// with its lines, their menus (open, delete after the question, the trunk-group dialog, the MSN
// table, deleting lines, changing their assignment, new lines through the line wizard), and the
// change notifications of an online system's trunk groups.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/display_name.h"
#include "ferovan/group_msn.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "frvnfclient/nfclient.h"
#include "frvtools/enumtexts.h"
#include "frvtools/converters.h"
#include "frvtools/error.h"
#include "frvtools/notify.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "lines.h"
#include "platform/shell/constants.h"
#include "platform/shell/strret.h"
#include "ui/host.h"
#include "wizard_groups.h"

namespace frvlines {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOTIMPL;
using com::E_POINTER;
using com::REFIID;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;

namespace {

// Adds nothing to CPidl but a type of its own, so that the folder and container templates keep
// trunk-group items and line items apart at compile time.
class CBndlListPidl : public CPidl {
 public:
  using CPidl::CPidl;
};
class CBndlPidl : public CPidl {
 public:
  using CPidl::CPidl;
};

// Compares instead of subtracting, because an unsigned difference wraps: 1 - 2 would come out as a
// huge positive number.
int order(unsigned a, unsigned b) { return a < b ? -1 : a > b ? 1 : 0; }
int order_signed(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }

std::string xltgtyp_text(vs_xltgtyp_t type) { return FrvEnumText(FrvGetStringFromXltgtyp, type); }
std::string vkr_text(vs_verkehrsrichtung_t vkr) { return FrvEnumText(FrvGetStringFromVerkehrsrichtung, vkr); }
std::string intrnr_text(const vs_intrnr_t& number) {
  char text[kFrvIntrnrChars] = {};
  FrvGetStringFromIntrnr(text, sizeof text, number);
  return text;
}

// The MSN of an S0 MSN trunk group: the default entry's, else the first's; nothing without an
// entry or without ITelvo5. A service error is thrown.
std::optional<std::string> group_msn(const vs_id_t& bndlid) {
  // Each call opens a session. The access column comes through here for each S0 MSN row, so
  // filling that column costs a trip to the service per row.
  frvtools::TelvoSession session;
  auto t5 = session.as<telvo::ITelvo5>();
  if (!t5) return std::nullopt;
  std::optional<std::string> msn = Ferovan::DefaultGroupMsn(t5.get(), bndlid);
  session.end();
  return msn;
}

// The "access number / tie line" text of a trunk group shown for lines of type `type`: the
// partner (the system's Windows-1252 text) for tie lines, the number and its MSN for S0 MSN groups, else the number.
std::string access_text(const vs_bndlinfo_t& group, vs_xltgtyp_t type, bool spaced) {
  // The caller passes the type because the two folders differ: the line folder gives the type of
  // the line, the group list that of the group itself.
  if (type == VS_XLTGTYP_S0FV || type == VS_XLTGTYP_S2MFV)
    return frvtools::record_text(group.gegenanlage.standort, sizeof group.gegenanlage.standort);
  if (type != VS_XLTGTYP_S0MSN) return intrnr_text(group.intrnr);
  const std::string msn_word = ui::load_string(IDS_MSN);
  std::optional<std::string> msn;
  try {
    msn = group_msn(group.bndlid);
  } catch (const com::ComError& e) {
    // The error is shown here and then passed on, so the caller gets no half-built text.
    FrvReportError(0, e);
    throw;
  }
  // With number 20, MSN 555 and W for the loaded word, the spaced form is "20 W 555" and the other
  // "20W 555". Without an MSN they are "20 W" and "20W " with a trailing blank.
  if (spaced) return intrnr_text(group.intrnr) + " " + msn_word + (msn ? " " + *msn : std::string());
  return intrnr_text(group.intrnr) + msn_word + " " + msn.value_or("");
}

// Sends a change through the folder's IFrvShellChangeNotify (nothing when it has none).
void notify_folder(shell::IShellFolder* folder, uint32_t event, LPCITEMIDLIST item) {
  if (!folder) return;
  ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  folder->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
  if (notify) notify->OnChange(static_cast<int32_t>(event), item, nullptr);
}

// The common body of OnChange of both folders: item events with the item behind the folder's
// list, UPDATEDIR with the given list as it is.
HRESULT announce(LPCITEMIDLIST own, int32_t event, LPCITEMIDLIST item) {
  const uint32_t e = static_cast<uint32_t>(event);
  if (e == shell::SHCNE_MKDIR || e == shell::SHCNE_RMDIR || e == shell::SHCNE_UPDATEITEM) {
    // For these events `item` is relative to the folder, while the shell needs the full path from
    // the root, so both are joined in a local list. A null item announces the folder itself.
    // SHCNF_FLUSH makes the call wait until the event is delivered, so the local list lives long
    // enough.
    CPidl absolute;
    absolute.Assign(own);
    if (item) absolute.Append(item);
    FrvSHChangeNotify(event, shell::SHCNF_IDLIST | shell::SHCNF_FLUSH, absolute.list(), nullptr);
    return S_OK;
  }
  if (e == shell::SHCNE_UPDATEDIR) {
    // Here `item` is already a full list and must not be appended to `own`; NewLines passes the
    // folder's own list this way.
    FrvSHChangeNotify(event, shell::SHCNF_IDLIST | shell::SHCNF_FLUSH, item ? item : own, nullptr);
    return S_OK;
  }
  return E_INVALIDARG;
}

}  // namespace

// ---- the folder of one trunk group

namespace {

// The position of a column is its number in the switches of column_text and compare. Inserting or
// moving a column means renumbering both.
const FolderColumn kLineColumns[] = {{IDS_COL_LINE, 0, 120},    {IDS_COL_BELKZ, 0, 80},  {IDS_COL_INTRNR, 0, 120},
                                     {IDS_COL_BNDLNR, 0, 80},   {IDS_COL_XLTGTYP, 0, 80}, {IDS_COL_VKR, 0, 100},
                                     {IDS_COL_STATE, 0, 120}};
// The positions are the numbers image_index returns. Places 2 to 5 must match those of kXltgIcons,
// because both folders share that method; 6 and 7 exist only in the other list.
const int kLineIcons[] = {IDI_GROUP, IDI_GROUP_OPEN, IDI_LINE_FREE, IDI_LINE_BARRED, IDI_ANALOGUE_FREE,
                          IDI_ANALOGUE_BARRED};
// The external-lines folder's own list: its folder pictures first, the same line pictures, and
// those of the lines of type SV.
const int kXltgIcons[] = {IDI_LINES, IDI_LINES_OPEN, IDI_LINE_FREE, IDI_LINE_BARRED, IDI_ANALOGUE_FREE,
                          IDI_ANALOGUE_BARRED, IDI_SV_LINE_FREE, IDI_SV_LINE_BARRED};

// Compares addresses, not contents, so it works only as long as LineTagOf returns a reference to
// the kXltgTag object itself.
bool all_lines(const vs_id_t& bndlid) { return &LineTagOf(bndlid) == &kXltgTag; }

class CBndlFolder;

// The background menu: "Create new external line".
class CNewLineMenu final : public Ferovan::CItemMenu<CNewLineMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvlines::module_resources(); }
  CNewLineMenu(CBndlFolder* folder, bool all) : owner_(folder), all_(all) {}
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // The shell asks for the default command only, and this menu has none, so nothing is added.
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()},
                                 all_ ? IDM_XLTG_NEW : IDM_NEW_LINE, first, Ferovan::kMenuCommandBase);
  }
  HRESULT OnCommand(HWND invoking, unsigned command);

 private:
  CBndlFolder* owner_;  // kept alive by the reference SetFolder holds
  bool all_;
};

// The menu of selected lines: delete, change assignment. Both commands answer their HRESULT.
class CBndlContextMenu final : public Ferovan::CItemMenu<CBndlContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {{"delete", ID_DELETE_LINES}, {"assignment", ID_ASSIGNMENT}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvlines::module_resources(); }
  explicit CBndlContextMenu(const vs_id_t& bndlid) : bndlid_(bndlid) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, MenuId(), first,
                                 Ferovan::kMenuCommandBase);
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (command == ID_DELETE_LINES) return DeleteLines(invoking);
    if (command == ID_ASSIGNMENT) return ChangeAssignment(invoking);
    return E_INVALIDARG;
  }

 private:
  HRESULT DeleteLines(HWND invoking);
  HRESULT ChangeAssignment(HWND invoking);
  // The external-lines folder greys the reassignment of lines of several types and of SV lines
  // (and their deletion too).
  int MenuId() {
    // The folder of a single trunk group shows the plain menu whatever the types of its lines.
    if (!all_lines(bndlid_)) return IDM_LINES;
    bool sv = false, mixed = false;
    std::optional<vs_xltgtyp_t> type;
    for (const CPidl& item : Items()) {
      vs_xltginfo_t line{};
      // A line whose record cannot be read has no say in the choice of menu.
      if (com::FAILED(GetLineRecord(line, item.list(), bndlid_))) continue;
      sv |= line.xltgtyp == VS_XLTGTYP_SV;
      // Each line is compared with the readable one before it. That is enough, because a selection
      // with two types has at least one neighbouring pair that differs: for A, A, B the third step
      // sets `mixed`.
      mixed |= type && *type != line.xltgtyp;
      type = line.xltgtyp;
    }
    // SV is tested first: a selection of one SV line and one S0AS line sets both flags and gets
    // the SV menu.
    return sv ? IDM_XLTG_SV : mixed ? IDM_XLTG_MIXED : IDM_LINES;
  }

  vs_id_t bndlid_;
};

// Serves two folders: with the id of a trunk group it shows that group's lines, with the zero id
// all external lines. It keeps no lines itself; they live in CurrentBndlCache, which the menus
// change too, so access goes through LineLock. The id also selects the item tag, the icon list and
// the menus.
class CBndlFolder final : public Ferovan::RowFolder<CBndlFolder, CBndlPidl, CBndlPidlContainer, LinesFolderTraits,
                                                     Ferovan::IFrvNotificationHandler> {
 public:
  // The names listed are those of members defined below, so renaming one means changing this
  // string as well.
  static constexpr Ferovan::RowHooks kHooks{"is_item holds create_item_menu create_background_menu with_items clear_items registration icons kNoItemIcon kNoClassId kNoChild kNotificationProfile"};
  static constexpr com::CLSID kClsid{};
  static constexpr HRESULT kNoClassId = com::E_UNEXPECTED;  // made by the trunk-group list
  static constexpr HRESULT kNoChild = E_NOTIMPL;            // lines are no folders
  // Signed up for the trunk groups' changes after its first listing on an online system.
  static constexpr vs_notificationprofile_t kNotificationProfile = VS_NOTIFICATIONPROFILE_BNDL;
  static constexpr bool kNoItemIcon = true;
  static const char* class_name() { return "CBndlFolder"; }
  static std::span<const FolderColumn> columns() { return kLineColumns; }
  static std::span<const int> icons() { return kLineIcons; }

  // The external-lines folder draws from its own list.
  HRESULT CreateImageList(Ferovan::HIMAGELIST* out, int kind) override {
    if (!all_lines(bndlid_)) return RowFolder::CreateImageList(out, kind);
    // Any size other than large or small is refused before a list is made.
    if (kind != Ferovan::kImageListLarge && kind != Ferovan::kImageListSmall) return E_INVALIDARG;
    return CreateIconList(kXltgIcons, kind, out);
  }

  explicit CBndlFolder(const vs_id_t& bndlid) : bndlid_(bndlid) {}

  // The line's record and its trunk group's; throws e_unknown_pidl when either is missing.
  std::pair<vs_xltginfo_t, vs_bndlinfo_t> records(const CBndlPidl& item) {
    // One lock spans both lookups, so that the line and its group come from the same state of the
    // cache. The result is a pair of copies, which callers use after the lock is released. The
    // group is looked up by the line's own id, because `bndlid_` is zero in the external-lines
    // folder.
    std::lock_guard hold(LineLock());
    const vs_xltginfo_t line = CurrentBndlCache().GetContainer(bndlid_).FindXltg(item.list());
    std::optional<vs_bndlinfo_t> group = CurrentBndlCache().FetchBndlInfo(line.bndlid);
    if (!group) throw CPidlContainer::e_unknown_pidl();
    return {line, *group};
  }

  std::string line_text(const vs_xltginfo_t& line) {
    char text[257] = {};
    Ferovan::FormatResourceString(text, sizeof text, IDS_LINE_N, line.rea.r, line.rea.e, line.rea.a, line.knr);
    std::string out = text;
    if (line.xltgtyp == VS_XLTGTYP_S0AS || line.xltgtyp == VS_XLTGTYP_S0FV || line.xltgtyp == VS_XLTGTYP_S0MSN)
      out += "/2";
    return out;
  }

  std::string column_text(const CBndlPidl& item, int column) {
    const auto [line, group] = records(item);
    switch (column) {
      case 0:
        return line_text(line);
      case 1:
        return GroupCodesText(group);
      case 2:
        return access_text(group, line.xltgtyp, false);
      case 3:
        // Number 0 means no number and gives an empty cell; 7 gives "7".
        return group.bndlnr ? std::to_string(group.bndlnr) : std::string();
      case 4:
        return xltgtyp_text(line.xltgtyp);
      case 5:
        return vkr_text(group.vkr);
      case 6: {
        char text[200] = {};
        FrvGetStringFromBtzus(text, sizeof text, line.status.btzus);
        return text;
      }
      default:
        return {};
    }
  }

  // Pictures come in pairs, the free one at an even place and the barred one right after it: a
  // barred ASH line gives 5. The SV pair is used only in the external-lines folder, because the
  // list of a single trunk group ends at 5 and an SV line there takes the general pair.
  int image_index(const CBndlPidl& item) {
    const vs_xltginfo_t line = records(item).first;
    const bool barred = line.status.btzus == VS_BTZUS_GESPERRT;
    if (line.xltgtyp == VS_XLTGTYP_SV && all_lines(bndlid_)) return barred ? 7 : 6;
    if (line.xltgtyp == VS_XLTGTYP_ASH) return barred ? 5 : 4;
    return barred ? 3 : 2;
  }

  bool is_item(LPCITEMIDLIST item) const { return IsIdItem(item, LineTagOf(bndlid_)); }
  // Unknown lines fail before an unknown column.
  bool holds(LPCITEMIDLIST item) const {
    // Only the success of the lookup counts; the record is thrown away.
    vs_xltginfo_t r{};
    return com::SUCCEEDED(GetLineRecord(r, item, bndlid_));
  }
  int compare(platform::shell::LPARAM lparam, const CBndlPidl& a, const CBndlPidl& b) {
    const auto [x, gx] = records(a);
    const auto [y, gy] = records(b);
    // The low 16 bits carry the column number, the higher ones may hold shell flags and are masked
    // off.
    switch (lparam & 0xFFFF) {
      case 0:
        // The first differing part decides. 1/2/3 with knr 2 sorts before 1/2/4 with knr 1,
        // because the third part already differs and knr is not reached.
        if (int c = order(x.rea.r, y.rea.r)) return c;
        if (int c = order(x.rea.e, y.rea.e)) return c;
        if (int c = order(x.rea.a, y.rea.a)) return c;
        return order(x.knr, y.knr);
      case 1:
        return CompareGroupCodes(gx, gy);
      case 2:
        return CompareGroupAccess(gx, gy);
      case 3:
        return order(gx.bndlnr, gy.bndlnr);
      case 4:
        return order_signed(x.xltgtyp, y.xltgtyp);
      case 5:
        return order_signed(gx.vkr, gy.vkr);
      default:
        // Serves the state column and any number beyond it.
        return order_signed(x.status.btzus, y.status.btzus);
    }
  }

  // Answers only bits the caller asked about. Lines can be deleted but are not folders, which
  // agrees with kNoChild.
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) { return requested & shell::SFGAO_CANDELETE; }

  // A line's name is its line text (frame, slot, port and channel).
  std::string name_of(LPCITEMIDLIST pidl) {
    vs_xltginfo_t line{};
    if (com::FAILED(GetLineRecord(line, pidl, bndlid_))) throw com::ComError(E_INVALIDARG);
    return line_text(line);
  }

  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CBndlContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv,
                                                     bndlid_);
  }
  HRESULT create_background_menu(REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CNewLineMenu>(AsShellFolder(), AbsoluteList().list(), 0, nullptr, riid, ppv, this,
                                                 all_lines(bndlid_));
  }

  // A folder opened anew reads its lines and their groups again.
  HRESULT Initialize(LPCITEMIDLIST pidl) override {
    // The base has to accept the list first; when it fails, the shared cache is left as it is.
    HRESULT hr = RowFolder::Initialize(pidl);
    if (com::FAILED(hr)) return hr;
    auto scope = Enter();
    return clear_items();
  }

  // The lines are the trunk-group cache's, read under the lines' lock.
  template <class Body>
  HRESULT with_items(Body&& body) {
    // The lock is held for the whole body, because the container belongs to the shared cache and
    // another thread could change it in the middle of a walk.
    std::lock_guard hold(LineLock());
    return body(CurrentBndlCache().GetContainer(bndlid_));
  }
  // The lines go with the cached trunk groups, read again at the next call.
  HRESULT clear_items() {
    std::lock_guard hold(LineLock());
    // Both steps are needed: clearing the lines alone would show fresh lines beside old group data
    // such as codes and access numbers.
    CurrentBndlCache().GetContainer(bndlid_).Clear();
    CurrentBndlCache().SetStale();
    return S_OK;
  }
  frvnfclient::NotificationRegistration& registration() { return registration_; }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST) override {
    auto scope = Enter();
    return announce(AbsoluteList().list(), event, item1);
  }

  // The line wizard in its setup mode; the lines it made for this trunk group are added.
  HRESULT NewLines(HWND invoking) {
    auto scope = Enter();
    ComPtr<Ferovan::IFrvXltgWizard> wizard;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_XltgWizard, &wizard);
    if (com::FAILED(hr)) return hr;
    // Neither AddPort nor SetLines was called, so DoModal itself makes the sheet, in setup mode.
    hr = wizard->DoModal(invoking);
    // S_FALSE, the answer when the wizard wrote nothing, also returns here, so GetLines is called
    // only after something was written.
    if (hr != S_OK) return hr;
    vs_xltginfo_t* lines = nullptr;
    uint32_t count = 0;
    hr = wizard->GetLines(&lines, &count);
    // Takes the block before the result is checked, so that each return below frees it. The
    // pointer starts as null for the case that the call fails.
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(lines);
    if (com::FAILED(hr) || count == 0) return com::FAILED(hr) ? hr : S_OK;
    for (uint32_t i = 0; i < count; ++i) {
      // Taken anew for each line and released before the notification below, so no lock is held
      // while the shell reacts.
      std::lock_guard hold(LineLock());
      CurrentBndlCache().GetContainer(bndlid_).AddXltg(lines[i]);
    }
    // One refresh of the whole folder stands for all new lines. The full list is passed, because
    // announce does not complete the item of an UPDATEDIR event.
    OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), AbsoluteList().list(), nullptr);
    return S_OK;
  }

  bool notifications_registered() const { return registration_.active(); }

 private:
  vs_id_t bndlid_;
  frvnfclient::NotificationRegistration registration_;
};

// Defined down here because it needs the complete CBndlFolder, which is only declared where the
// menu class stands.
HRESULT CNewLineMenu::OnCommand(HWND invoking, unsigned command) {
  if (command != ID_NEW_LINE) return E_INVALIDARG;
  return owner_->NewLines(invoking);
}

namespace {

// A trunk group the line wizard made goes with its last line: once the deleted lines have left
// it empty it is deleted too, unless the system keeps it (something else still uses it).
void DeleteEmptiedWizardGroups(frvtools::TelvoSession& session, const std::vector<vs_id_t>& groups) {
  // The caller adds one id per deleted line, so three lines of group 5 bring 5 three times; this
  // list lets it be handled once. The zero id and groups without the wizard's mark are passed over
  // as well.
  std::vector<uint32_t> done;
  for (const vs_id_t& id : groups) {
    const uint32_t key = frvtools::id_value(id);
    if (!key || std::find(done.begin(), done.end(), key) != done.end() || !frvlineassist::IsWizardGroup(key)) continue;
    done.push_back(key);
    vs_bndlinfo_t* group = nullptr;
    // Asks the server rather than the cache, because the line count has to reflect the deletions
    // just made.
    const HRESULT read = session.telvo()->bndlinfo_get(id, &group);
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> group_guard(group);
    // When the group cannot be read or still has lines, both the group and its mark stay, so a
    // later deletion can try again.
    if (com::FAILED(read) || !group || group->anzxltg != 0) continue;
    vs_bool_t* deleted = nullptr;
    const HRESULT hr = session.telvo()->bndl_delete(id, &deleted);
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(deleted);
    // Success needs both a good HRESULT and a true answer, since the server can refuse without a
    // failing call.
    if (com::SUCCEEDED(hr) && deleted && *deleted) {
      // The mark goes with the group; left behind, it would apply to any later group that got the
      // same id.
      frvlineassist::MarkWizardGroup(key, false);
      CurrentBndlCache().SetStale();
    } else {
      com::SetErrorInfo(0, nullptr);  // the group stays; its refusal is no error of the lines
    }
  }
}

}  // namespace

HRESULT CBndlContextMenu::DeleteLines(HWND invoking) {
  auto call = EnterCall();
  const auto& items = Items();
  if (items.empty()) return E_INVALIDARG;
  char text[512] = {};
  std::string caption;
  // A single line is named by its knr, so its record must be readable here. For several lines the
  // question gives only the count.
  if (items.size() == 1) {
    vs_xltginfo_t line{};
    if (com::FAILED(GetLineRecord(line, items[0].list(), bndlid_))) return E_FAIL;
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_LINE, line.knr);
    caption = ui::load_string(IDS_DELETE_LINE_CAPTION);
  } else {
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_LINES, static_cast<unsigned>(items.size()));
    caption = ui::load_string(IDS_DELETE_LINES_CAPTION);
  }
  // Any answer other than Yes, closing the box included, ends here before a session is opened.
  if (ui::message_box(invoking, text, caption, ui::MB_ICONWARNING | ui::MB_YESNO) != ui::IDYES) return S_FALSE;
  try {
    frvtools::TelvoSession session;
    std::vector<vs_id_t> groups;
    for (const CPidl& item : items) {
      vs_xltginfo_t line{};
      // A line that can no longer be found is skipped without an error, and the rest are still
      // deleted.
      if (com::FAILED(GetLineRecord(line, item.list(), bndlid_))) continue;
      frvtools::check_call(session.telvo()->xltg_delete(line.xltgid));
      // Noted only once the server has deleted the line. The line's own group id is used, because
      // `bndlid_` is zero in the external-lines folder.
      groups.push_back(line.bndlid);
      // The order is server, cache, shell: a view that reads again on the notification must no
      // longer find the line. Each line is finished before the next, so a failure part way leaves
      // the earlier ones correctly removed.
      RemoveLine(bndlid_, item.list());
      notify_folder(Folder(), shell::SHCNE_RMDIR, item.list());
    }
    // Runs after the loop, so that the server's line counts already include all deletions of this
    // selection.
    DeleteEmptiedWizardGroups(session, groups);
    session.end();
    return S_OK;
  } catch (const com::ComError& e) {
    FrvReportError(invoking, e);
    return e.error();
  }
}

HRESULT CBndlContextMenu::ChangeAssignment(HWND invoking) {
  auto call = EnterCall();
  ComPtr<Ferovan::IFrvXltgWizard> wizard;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_XltgWizard, &wizard);
  if (com::FAILED(hr)) return hr;
  std::vector<vs_id_t> ids;
  for (const CPidl& item : Items()) {
    vs_xltginfo_t line{};
    // Lines whose records cannot be read are left out, so fewer lines than were selected may reach
    // the wizard.
    if (com::SUCCEEDED(GetLineRecord(line, item.list(), bndlid_))) ids.push_back(line.xltgid);
  }
  // Must come before DoModal: this call makes the sheet in assignment mode, and without it DoModal
  // would open the setup wizard. A service failure has already been shown by SetLines, so it is
  // only returned here.
  hr = wizard->SetLines(static_cast<uint32_t>(ids.size()), ids.data());
  if (com::FAILED(hr)) return hr;
  hr = wizard->DoModal(invoking);
  if (hr != S_OK) return hr;
  vs_xltginfo_t* lines = nullptr;
  uint32_t count = 0;
  hr = wizard->GetLines(&lines, &count);
  Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(lines);
  if (com::FAILED(hr)) return hr;
  // Hides the function of the same name and tests the id itself: zero is the external-lines
  // folder.
  const bool all_lines = frvtools::id_value(bndlid_) == 0;
  for (uint32_t i = 0; i < count; ++i) {
    // In the folder of group 5, a line that comes back with group 5 stays untouched, while one
    // that comes back with group 8 is taken out below.
    if (!all_lines && frvtools::id_value(lines[i].bndlid) == frvtools::id_value(bndlid_)) continue;  // the line stayed in this trunk group
    // Rebuilt from the line's id with this folder's tag, because the wizard answers records and
    // not shell items, while the cache and the notification need an item of this folder.
    CPidl made(MakeIdItem(LineTagOf(bndlid_), lines[i].xltgid));
    if (!made.list()) {
      FrvReportError(0, com::ComError(com::E_OUTOFMEMORY));
      return com::E_OUTOFMEMORY;
    }
    if (all_lines) {
      // Every line stays in the external-lines folder, with its new trunk group.
      {
        // The inner block releases the lock before the notification. That call waits for delivery,
        // and a view that reads the cache in response would otherwise meet a lock still held.
        std::lock_guard hold(LineLock());
        CurrentBndlCache().GetContainer(bndlid_).StoreXltg(lines[i]);
      }
      notify_folder(Folder(), shell::SHCNE_UPDATEITEM, made.list());
      // The item is freed by hand here and again at the end of the loop body; a new exit between
      // its creation and these places has to free it too.
      Ferovan::ShellFree(made.Detach());
      continue;
    }
    RemoveLine(bndlid_, made.list());
    notify_folder(Folder(), shell::SHCNE_RMDIR, made.list());
    Ferovan::ShellFree(made.Detach());
  }
  return S_OK;
}

}  // namespace

HRESULT CreateBndlFolder(const vs_id_t& bndlid, REFIID riid, void** ppv) {
  return CBndlFolder::create_instance(nullptr, riid, ppv, bndlid);
}

// The zero id selects the folder of all external lines, so no trunk group may be opened through
// CreateBndlFolder with that id.
HRESULT CreateXltgFolder(REFIID riid, void** ppv) { return CBndlFolder::create_instance(nullptr, riid, ppv, vs_id_t{}); }

// ---- the list of trunk groups

namespace {

const FolderColumn kGroupColumns[] = {{IDS_COL_BNDLNR, 0, 80},  {IDS_COL_BELKZ, 0, 120}, {IDS_COL_INTRNR, 0, 140},
                                      {IDS_COL_XLTGTYP, 0, 80}, {IDS_COL_OVERFLOW, 0, 80}, {IDS_COL_VKR, 0, 100},
                                      {IDS_COL_CHANNELS, 0, 100}};
const int kGroupIcons[] = {IDI_GROUP};

// Declared ahead of the menu; the folder further down creates the menu and gives it the selected
// items.
class CBndlListFolder;

// The menu of selected trunk groups: open, delete, the MSN table and the properties.
class CBndlListContextMenu final : public Ferovan::CItemMenu<CBndlListContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {{"explore", ID_EXPLORE}, {"open", ID_OPEN}, {"delete", ID_DELETE_GROUPS}};
    return table;
  }
  static constexpr unsigned kPropertiesCommand = ID_PROPERTIES;
  static const ui::ModuleResources& module_resources() { return frvlines::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    auto call = EnterCall();
    // Several groups get the common menu whatever their types. A single one gets the menu with the
    // MSN table only when its record is readable and its type is S0MSN, otherwise the plain one.
    int id = IDM_GROUPS;
    if (Items().size() == 1) {
      vs_bndlinfo_t group{};
      id = com::SUCCEEDED(GetBndlRecord(Items()[0].list(), group)) && group.xltgtyp == VS_XLTGTYP_S0MSN ? IDM_MSN_GROUP
                                                                                                        : IDM_GROUP;
    }
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, id, first,
                                       Ferovan::kMenuCommandBase);
    // Only a single group has a default command. Menu ids count from `first`, commands from
    // kMenuCommandBase: with `first` 100, the command at base + 2 has the id 102. CMF_EXPLORE
    // makes exploring the default instead of opening.
    if (com::SUCCEEDED(hr) && Items().size() == 1)
      menu.set_default(first + ((flags & shell::CMF_EXPLORE) ? ID_EXPLORE : ID_OPEN) - Ferovan::kMenuCommandBase);
    return hr;
  }

  HRESULT OnCommand(HWND invoking, unsigned command) {
    switch (command) {
      case ID_EXPLORE:
      case ID_OPEN:
        OpenItems(invoking, command == ID_EXPLORE);
        return S_OK;
      case ID_PROPERTIES:
        return ShowProperties(invoking);
      case ID_DELETE_GROUPS:
        return DeleteTrunkGroups(invoking);
      case ID_MSN_TABLE:
        return MsnTable(invoking);
      default:
        return E_INVALIDARG;
    }
  }

 private:
  HRESULT ShowProperties(HWND invoking);
  HRESULT DeleteTrunkGroups(HWND invoking);
  HRESULT MsnTable(HWND invoking);
};

// Lists the trunk groups, one row each, from the container of group records. Texts, sorting and
// names look a row up again by its item and keep no copy, so a record stored by the properties
// command shows at the next request.
class CBndlListFolder final : public Ferovan::RowFolder<CBndlListFolder, CBndlListPidl, CBndlListPidlContainer,
                                                         LinesFolderTraits, Ferovan::IFrvNotificationHandler> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item holds bind_child create_item_menu icons_of registration icons kForeignItem kEnsureItems kOtherObject kNoBackgroundMenu kNoClassId kNotificationProfile"};
  static constexpr com::CLSID kClsid{};
  static constexpr HRESULT kNoClassId = E_NOTIMPL;  // made by the external-lines folder
  static constexpr vs_notificationprofile_t kNotificationProfile = VS_NOTIFICATIONPROFILE_BNDL;
  static constexpr bool kEnsureItems = true;            // every item call lists the trunk groups first
  static constexpr HRESULT kForeignItem = E_INVALIDARG;  // CompareIDs of another kind of item
  static constexpr HRESULT kOtherObject = com::E_NOINTERFACE;
  static constexpr bool kNoBackgroundMenu = true;
  static const char* class_name() { return "CBndlListFolder"; }
  static std::span<const FolderColumn> columns() { return kGroupColumns; }
  static std::span<const int> icons() { return kGroupIcons; }

  std::string column_text(const CBndlListPidl& item, int column) {
    const vs_bndlinfo_t g = GetContainer().FindBndl(item.list());
    switch (column) {
      case 0:
        return GroupText(g.bndlnr);
      case 1:
        return GroupCodesText(g);
      case 2:
        // Passes the group's own type and asks for the spaced form, unlike the line folder.
        return access_text(g, g.xltgtyp, true);
      case 3:
        return xltgtyp_text(g.xltgtyp);
      case 4:
        // Overflow number 0 gives an empty cell, whereas a channel count of 0 is shown as "0" in
        // the last column.
        return g.ubndlnr ? std::to_string(g.ubndlnr) : std::string();
      case 5:
        return vkr_text(g.vkr);
      case 6:
        return std::to_string(g.anzxltg);
      default:
        return {};
    }
  }

  // Every trunk group shows image 0; an unknown item fails.
  int image_index(const CBndlListPidl& item) {
    GetContainer().FindBndl(item.list());
    return 0;
  }

  static std::pair<int, int> icons_of(int) { return {IDI_GROUP, IDI_GROUP_OPEN}; }

  bool is_item(LPCITEMIDLIST item) const { return IsIdItem(item, kGroupTag); }
  bool holds(LPCITEMIDLIST item) const {
    vs_bndlinfo_t r{};
    return com::SUCCEEDED(GetBndlRecord(item, r));
  }
  int compare(platform::shell::LPARAM lparam, const CBndlListPidl& a, const CBndlListPidl& b) {
    // Both records are fetched before the column is looked at, so an unknown item fails for each
    // column alike.
    const vs_bndlinfo_t x = GetContainer().FindBndl(a.list()), y = GetContainer().FindBndl(b.list());
    switch (lparam & 0xFFFF) {
      case 0:
        return order(x.bndlnr, y.bndlnr);
      case 1:
        return CompareGroupCodes(x, y);
      case 2:
        return CompareGroupAccess(x, y);
      case 3:
        return order_signed(x.xltgtyp, y.xltgtyp);
      case 4:
        return order(x.ubndlnr, y.ubndlnr);
      case 5:
        return order_signed(x.vkr, y.vkr);
      default:
        return order(x.anzxltg, y.anzxltg);
    }
  }

  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    // FOLDER and BROWSABLE let the shell open a group in place and bind to it, which leads to
    // bind_child.
    return requested & (shell::SFGAO_CANDELETE | shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE);
  }

  std::string name_of(LPCITEMIDLIST pidl) {
    // Tested first so that an unknown item is answered with E_INVALIDARG instead of the error
    // FindBndl raises.
    if (!GetContainer().Contains(pidl)) throw com::ComError(E_INVALIDARG);
    return GroupText(GetContainer().FindBndl(pidl).bndlnr);
  }

  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CBndlListContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv);
  }

  // A trunk group opens its folder of lines.
  HRESULT bind_child(LPCITEMIDLIST pidl, ComPtr<shell::IShellFolder>& child) {
    // The shell may bind to a group before this folder was ever listed, so the records are read
    // first.
    HRESULT hr = PrepareItems();
    if (com::FAILED(hr)) return hr;
    const vs_bndlinfo_t group = GetContainer().FindBndl(pidl);
    hr = CreateBndlFolder(group.bndlid, shell::IShellFolder::iid, child.put_void());
    if (com::FAILED(hr)) return hr;
    // The child needs its full path: this folder's list plus the group's item. The item is made
    // anew from the group's id, so nothing that might follow the first item in `pidl` gets into
    // the path.
    CPidl absolute(AbsoluteList());
    CPidl first(MakeIdItem(kGroupTag, group.bndlid));
    absolute.Append(first.list());
    Ferovan::ShellFree(first.Detach());
    if (auto persist = child.as<shell::IPersistFolder>()) persist->Initialize(absolute.list());
    return S_OK;
  }
  frvnfclient::NotificationRegistration& registration() { return registration_; }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST) override {
    auto scope = Enter();
    return announce(AbsoluteList().list(), event, item1);
  }

 private:
  frvnfclient::NotificationRegistration registration_;
};

HRESULT CBndlListContextMenu::ShowProperties(HWND invoking) {
  // Only the first selected group is used, here and in MsnTable.
  if (Items().empty()) return E_INVALIDARG;
  vs_bndlinfo_t group{};
  if (com::FAILED(GetBndlRecord(Items()[0].list(), group))) return E_FAIL;
  // A group without lines gets a message instead of the dialog. This counts as handled, hence
  // S_OK.
  if (group.anzxltg == 0) {
    ui::message_box(invoking, ui::load_string(IDS_NO_LINES), ui::load_string(IDS_INFORMATION),
                    ui::MB_ICONWARNING | ui::MB_OK);
    return S_OK;
  }
  ComPtr<Ferovan::IFrvBndlDialog> dialog;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvBndlDialog, &dialog);
  if (com::FAILED(hr)) return hr;
  hr = dialog->SetBndlId(group.bndlid);
  if (hr != S_OK) return hr;
  hr = dialog->DoModal(invoking);
  // S_FALSE is no failure here: the record is still fetched below, and a null record then means
  // there is nothing to store.
  if (hr != S_OK && hr != S_FALSE) {
    ui::message_box(invoking, ui::load_string(IDS_BAD_ACCESS_CODE), ui::load_string(IDS_ERROR_CAPTION),
                    ui::MB_ICONWARNING | ui::MB_OK);
    return hr;
  }
  vs_bndlinfo_t* record = nullptr;
  hr = dialog->GetBndlInfo(&record);
  Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(record);
  if (com::FAILED(hr)) {
    FrvReportError(0, FrvComError::from_thread(hr));
    return hr;
  }
  if (record) {
    // Stored before the notification, so that the view finds the new values when it reads the row
    // again.
    CurrentBndlList().StoreBndl(*record);
    notify_folder(Folder(), shell::SHCNE_UPDATEITEM, Items()[0].list());
  }
  return S_OK;
}

HRESULT CBndlListContextMenu::DeleteTrunkGroups(HWND invoking) {
  const auto& items = Items();
  if (items.empty()) return E_INVALIDARG;
  char text[2048] = {};
  std::string caption;
  if (items.size() == 1) {
    vs_bndlinfo_t group{};
    if (com::FAILED(GetBndlRecord(items[0].list(), group))) return E_FAIL;
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_GROUP, group.bndlnr);
    caption = ui::load_string(IDS_DELETE_GROUP_CAPTION);
  } else {
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_GROUPS, static_cast<unsigned>(items.size()));
    caption = ui::load_string(IDS_DELETE_GROUPS_CAPTION);
  }
  const std::string message = std::string(text) + "\r\n\r\n" + ui::load_string(IDS_DELETE_GROUP_NOTE);
  if (ui::message_box(invoking, message, caption, ui::MB_ICONWARNING | ui::MB_YESNO) != ui::IDYES) return S_FALSE;
  try {
    frvtools::TelvoSession session(180000);
    for (const CPidl& item : items) {
      vs_bndlinfo_t group{};
      // Unlike the deletion of lines, a group whose record cannot be read ends the whole run with
      // an error.
      if (com::FAILED(GetBndlRecord(item.list(), group))) throw com::ComError(E_FAIL);
      vs_bool_t* deleted = nullptr;
      const HRESULT hr = session.telvo()->bndl_delete(group.bndlid, &deleted);
      // Set up before the result is checked, because check_call may throw and the block must be
      // freed then as well.
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(deleted);
      frvtools::check_call(hr);
      // A trunk group the system kept is not taken off the list.
      if (deleted && !*deleted) throw FrvComError::from_thread(E_FAIL);
      // Done group by group: if the second of three fails, the first is already off the list and
      // the other two stay on it.
      CurrentBndlList().Remove(item.list());
      notify_folder(Folder(), shell::SHCNE_RMDIR, item.list());
    }
    session.end();
    return S_OK;
  } catch (const com::ComError& e) {
    FrvReportError(invoking, e);
    return e.error();
  }
}

HRESULT CBndlListContextMenu::MsnTable(HWND invoking) {
  if (Items().empty()) return E_INVALIDARG;
  vs_bndlinfo_t group{};
  if (com::FAILED(GetBndlRecord(Items()[0].list(), group))) return E_FAIL;
  ComPtr<Ferovan::IFrvMsnTabelleDialog> dialog;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvMsnTabelleDialog, &dialog);
  if (com::FAILED(hr)) return hr;
  hr = dialog->SetBndlId(group.bndlid);
  // Anything other than S_OK stops here, S_FALSE included, so the dialog never opens without its
  // group.
  if (hr != S_OK) return hr;
  return dialog->DoModal(invoking);
}

}  // namespace

HRESULT CreateBndlListFolder(REFIID riid, void** ppv) { return CBndlListFolder::create_instance(nullptr, riid, ppv); }

}  // namespace frvlines
