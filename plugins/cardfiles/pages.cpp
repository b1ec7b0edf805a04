// The property pages of the file-system plug-in: the item sheet (name, type, place, size, times
// and permission bits of the selected files and folders, or the volume page of one volume), and
// the page the plug-in adds to the properties of its root folder with the change switch.
#include <array>
#include <cstring>
#include <memory>

#include "cardfiles.h"
#include "ferovan/folder_icons.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/manage_system.h"
#include "frvtools/addresses.h"
#include "frvtools/byte_size.h"
#include "frvtools/efs.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/shell/constants.h"
#include "platform/shell/folder.h"
#include "ui/property_sheet.h"

namespace frvcardfiles {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::S_OK;

namespace {

// Dialogs, strings and controls are numbered apart, so a number may appear twice: 204 is the
// dialog of a single item here and, in the table below, the check box of bit 0x080.
inline constexpr int IDD_ITEM = 204;
inline constexpr int IDD_ITEMS = 205;
inline constexpr int IDD_EFS = 206;
inline constexpr int IDD_VOLUME = 207;
inline constexpr int IDS_PROPERTIES_OF = 111;
inline constexpr int IDS_PROPERTIES_OF_MANY = 112;
inline constexpr int IDS_MULTIPLE_TYPES = 113;
inline constexpr int IDS_COUNTS = 114;
inline constexpr int IDS_DATA_MEDIUM = 124;
inline constexpr int IDC_NAME = 209;
inline constexpr int IDC_CHANGE_SWITCH = 218;

// Both bits are tested in a record's attr, the field whose low nine bits hold the permissions. An
// item without kFolderBit counts as a file.
inline constexpr uint32_t kFolderBit = 0x4000, kVolumeBit = 0x10000000;

// The nine permission bits with their check boxes: user, group and all users, each read, write
// and execute.
struct Permission {
  uint32_t bit;
  // The control id has to be listed, since it follows no rule: 206 and 208 lie among the boxes but
  // are the type and size texts.
  int box;
};
// The position in this table is also the index into States, so both must keep the same order.
// Permission bits 0x1A4 (rw-r--r--) are 0x100, 0x080, 0x020 and 0x004: positions 0, 1, 3 and 6,
// shown by boxes 201, 204, 202 and 203.
constexpr std::array<Permission, 9> kPermissions = {{{0x100, 201},
                                                     {0x080, 204},
                                                     {0x040, 210},
                                                     {0x020, 202},
                                                     {0x010, 205},
                                                     {0x008, 211},
                                                     {0x004, 203},
                                                     {0x002, 207},
                                                     {0x001, 212}}};
// The values go to set_check as they are, so they must stay equal to the control's unchecked,
// checked and undetermined states. kMixed means that the selected items differ in this bit; when
// the page is applied, each item then keeps its own.
enum : uint32_t { kClear = 0, kSet = 1, kMixed = 2 };
using States = std::array<uint32_t, 9>;

// Zero stands for a time that is not known and gives an empty field instead of a date in 1970.
std::string time_text(int64_t t) {
  if (t == 0) return {};
  char text[200] = {};
  FrvGetStringFromTimet2(text, sizeof text, t, false, false, false);
  return text;
}

// The inserts are handed on unchanged, so a string must be passed as c_str(), not as a
// std::string. The text passes through a buffer of 512 bytes.
std::string formatted(int id, auto... inserts) {
  char text[512] = {};
  Ferovan::FormatResourceString(text, sizeof text, id, inserts...);
  return text;
}

// Declared ahead because the two classes need each other: the sheet creates the page, and the page
// calls the sheet's ApplyChanges. The page's methods therefore stand after the sheet.
class CItemSheet;

// The "General" page of one or more items.
class CItemPage final : public ui::PropertyPage {
 public:
  // The page doesn't copy states and name but writes the user's edits straight into the sheet's
  // members, where ApplyChanges reads them. Both pointers must stay valid as long as the page
  // handles commands.
  CItemPage(CItemSheet& sheet, States* states, std::string* name, unsigned folders, unsigned files, uint64_t total,
            const vs_fsiteminfo_t& first, const std::string& location)
      : PropertyPage(ui::ResourceRef{&module_resources()}, folders + files == 1 ? IDD_ITEM : IDD_ITEMS),
        owner_(sheet), states_(states), name_(name), location_(location) {
    size_ = FrvFormatByteSize(total);
    // Only a single item has times and an icon to show; with several, the times stay empty and
    // icon_ stays 0.
    if (folders + files == 1) {
      title_ = RecordDisplayName(first);
      type_ = ui::load_string(folders ? IDS_FILE_FOLDER : IDS_FILE);
      created_ = time_text(first.ctime);
      changed_ = time_text(first.mtime);
      accessed_ = time_text(first.atime);
      icon_ = folders ? IDI_FOLDER : IDI_FILE;
    } else {
      title_ = formatted(IDS_COUNTS, folders, files);
      // Two folders and three files give the text for multiple types; three files alone give the
      // plain file type, as a selection of one kind keeps that kind's name.
      type_ = ui::load_string(folders && files ? IDS_MULTIPLE_TYPES : folders ? IDS_FILE_FOLDER : IDS_FILE);
    }
  }

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, unsigned code) override;
  bool on_apply() override;

 private:
  CItemSheet& owner_;
  // Points at the sheet's array: Build fills it, on_command changes it.
  States* states_;
  std::string* name_;  // null with several items: the name is shown, never taken
  std::string location_, size_, title_, type_, created_, changed_, accessed_;
  // 0 means that no icon is set, as on the page for several items.
  int icon_ = 0;
  // True while on_init_dialog fills the controls, so that on_command ignores the notifications
  // this causes.
  bool loading_ = false;
};

// The modal sheet of the selected items of one folder.
class CItemSheet final : public ui::PropertySheet {
 public:
  // The records must not be empty, since the title reads the first one. The base class is
  // initialised before the members, so that read happens before the vector is moved from.
  CItemSheet(com::IUnknown* folder, std::string path, std::vector<vs_fsiteminfo_t> records)
      : PropertySheet(formatted(records.size() == 1 ? IDS_PROPERTIES_OF : IDS_PROPERTIES_OF_MANY,
                                RecordDisplayName(records.front()).c_str())),
        folder_(folder), path_(std::move(path)), records_(std::move(records)) {}

  // Adds the sheet's one page: the volume page for one volume on a system of service interface
  // 2 or later, else the general page. A failed volume query is shown and leaves no page.
  HRESULT Build() {
    com::ULONG version = frvtools::telvo_version();
    if (records_.size() == 1 && (records_.front().attr & kVolumeBit) && version >= 2) {
      try {
        frvtools::TelvoSession session(0, telvo::ITelvo2::iid);
        auto server = session.as<telvo::ITelvo2>();
        vs_fsvolumeinfo_t* volume = nullptr;
        const std::string name = RecordName(records_.front());
        frvtools::check_call(server->fsvolumeinfo_get(name.c_str(), &volume));
        // The answer is memory the caller has to free, so it is copied first; the page then works
        // on the copy, and the session ends before the dialog opens.
        const vs_fsvolumeinfo_t copy = *volume;
        com::CoTaskMemFree(volume);
        session.end();
        add_page(EfsMakeVolumePage(copy));
        return S_OK;
      } catch (const ComError& e) {
        // No window exists yet at this point, hence 0 as the parent.
        FrvReportError(0, e);
        return e.error();
      }
    }
    unsigned folders = 0, files = 0;
    uint64_t total = 0;
    for (size_t i = 0; i < records_.size(); ++i) {
      const vs_fsiteminfo_t& r = records_[i];
      ++((r.attr & kFolderBit) ? folders : files);
      total += r.size;
      for (size_t k = 0; k < kPermissions.size(); ++k) {
        const uint32_t state = (r.attr & kPermissions[k].bit) ? kSet : kClear;
        // The first item sets the state and each later one can only confirm it or turn it to
        // kMixed. With attributes 0x1A4 and 0x124, bit 0x080 becomes mixed and 0x100 stays set. A
        // mixed state stays mixed, because an item's own state is only ever 0 or 1.
        if (i == 0) states_[k] = state;
        else if (states_[k] != state) states_[k] = kMixed;
      }
    }
    // With several items name_ stays empty, which ApplyChanges takes as "no rename".
    if (records_.size() == 1) name_ = RecordDisplayName(records_.front());
    add_page(std::make_shared<CItemPage>(*this, &states_, records_.size() == 1 ? &name_ : nullptr, folders, files, total,
                                         records_.front(), path_));
    return S_OK;
  }

  // Writes the name and the bits the page changed, item by item; the cache and the views follow
  // each written item. False after a shown error (items written before it keep their change).
  bool ApplyChanges(ui::Handle window) {
    // Stays null without a folder or when the folder lacks the interface; the items are then
    // written and the cache updated, but no view is told.
    ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    if (folder_) folder_->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
    try {
      // Opened at the first item that really differs, so applying without a change opens no
      // session.
      std::unique_ptr<frvtools::TelvoSession> session;
      for (vs_fsiteminfo_t& record : records_) {
        // Taken before the record is overwritten: the server, the cache and the views still know
        // the item by this name.
        const std::string old_name = RecordName(record);
        std::string item_path;
        frvtools::check_call(EfsChildPath(path_, old_name, &item_path));
        // The edits go into a copy, so a refused name or a failed call leaves the record as the
        // server last gave it.
        vs_fsiteminfo_t changed = record;
        // An emptied name is never written; a name that does not fit the record is refused.
        const bool renamed = !name_.empty() && name_ != RecordDisplayName(record);
        std::string refused;
        if (renamed && !PutRecordName(changed, name_, &refused)) {
          ui::message_box(window, refused, {}, ui::MB_ICONERROR | ui::MB_OK);
          return false;
        }
        // kMixed matches neither line and leaves the bit alone, as do all bits outside the table.
        // Attributes 0x4180 with 0x080 cleared become 0x4100, and the folder bit survives.
        for (size_t k = 0; k < kPermissions.size(); ++k) {
          if (states_[k] == kSet) changed.attr |= kPermissions[k].bit;
          if (states_[k] == kClear) changed.attr &= ~kPermissions[k].bit;
        }
        // If a permission is set for two files and one already has it, only the other is sent.
        if (!renamed && changed.attr == record.attr) continue;
        if (!session) session = std::make_unique<frvtools::TelvoSession>();
        vs_fsiteminfo_t* answer = nullptr;
        frvtools::check_call(session->telvo()->fsiteminfo_set(item_path.c_str(), &changed, &answer));
        const vs_fsiteminfo_t written = *answer;
        com::CoTaskMemFree(answer);
        // The record now holds what the server stored, so a second Apply compares with that and
        // doesn't send the same change again.
        record = written;
        LPITEMIDLIST old_item = CEFSPidl::CreateItemId(old_name);
        if (renamed) {
          LPCITEMIDLIST new_item = nullptr;
          {
            // Removing and adding happen under one hold of the lock, so that no other holder finds
            // the folder without the item in between.
            std::lock_guard hold(EfsCacheLock());
            EfsRemoveItem(path_, old_item);
            EfsAddItem(path_, written, &new_item);
          }
          if (notify)
            notify->OnChange(static_cast<int32_t>((written.attr & kFolderBit) ? shell::SHCNE_RENAMEFOLDER
                                                                              : shell::SHCNE_RENAMEITEM),
                             old_item, new_item);
        } else {
          // Without a rename the entry keeps its name and is updated in place.
          EfsUpdateItemInfo(path_, written);
          if (notify) notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), old_item, nullptr);
        }
        com::CoTaskMemFree(old_item);
      }
      if (session) session->end();
      return true;
    } catch (const ComError& e) {
      FrvReportError(window, e);
      return false;
    }
  }

 private:
  using LPITEMIDLIST = shell::LPITEMIDLIST;
  using LPCITEMIDLIST = shell::LPCITEMIDLIST;
  // Held without a reference of its own: the caller must keep the folder alive while the sheet is
  // open.
  com::IUnknown* folder_;
  // The path of the folder that contains the items; each item's path is built from it and the
  // item's name.
  std::string path_;
  std::vector<vs_fsiteminfo_t> records_;
  States states_{};
  std::string name_;
};

// The flag goes up before the first control is touched. Otherwise filling the name field could
// count as typing and mark the page as modified.
bool CItemPage::on_init_dialog() {
  loading_ = true;
  PropertyPage::on_init_dialog();
  if (icon_) set_icon(243, ui::ResourceRef{&module_resources()}, icon_);
  set_text(IDC_NAME, title_);
  limit_text(IDC_NAME, kNameChars);
  set_text(206, type_);
  set_text(213, location_);
  set_text(208, size_);
  set_text(216, created_);
  set_text(215, changed_);
  set_text(214, accessed_);
  const bool disabled = EfsChangesDisabled();
  for (size_t k = 0; k < kPermissions.size(); ++k) {
    const int box = kPermissions[k].box;
    // The third state is allowed only on boxes that need it, and before set_check passes the value
    // 2.
    if ((*states_)[k] == kMixed) ctl(box).style |= ui::kStyleTriState;
    set_check(box, static_cast<int>((*states_)[k]));
    if (disabled) enable(box, false);
  }
  if (disabled) enable(IDC_NAME, false);
  loading_ = false;
  return true;
}

bool CItemPage::on_command(int id, unsigned code) {
  if (loading_) return false;
  if (code == ui::BN_CLICKED) {
    for (size_t k = 0; k < kPermissions.size(); ++k) {
      if (kPermissions[k].box != id) continue;
      // A mixed box becomes a definite one at its first click.
      ctl(id).style &= ~ui::kStyleTriState;
      // Any answer but 1 counts as clear, and the result is written back, so box and state agree
      // after the click.
      const uint32_t state = check_state(id) == 1 ? kSet : kClear;
      set_check(id, static_cast<int>(state));
      (*states_)[k] = state;
      set_modified();
      return true;
    }
  }
  // Without a name pointer, with several items selected, the field shows only the counts and must
  // not be read as a name.
  if (id == IDC_NAME && code == ui::EN_CHANGE && name_) {
    *name_ = text(IDC_NAME);
    set_modified();
    return true;
  }
  return false;
}

bool CItemPage::on_apply() { return owner_.ApplyChanges(sheet() ? sheet()->handle() : 0); }

// The access text of a volume: read and write, random or sequential, removable or fixed,
// formatted or not.
std::string access_text(uint32_t access) {
  std::string s;
  s += (access & 0x1) ? "r" : "-";
  s += (access & 0x2) ? "w" : "-";
  s += (access & 0x4) ? " / random" : " / sequential";
  s += (access & 0x8) ? " / removable" : " / fixed";
  s += (access & 0x10) ? " / formatted" : " / unformatted";
  return s;
}

std::string size_text(uint64_t bytes) { return FrvFormatByteSize(bytes) + " (" + std::to_string(bytes) + " bytes)"; }

// The read-only page of one volume.
class CVolumePage final : public ui::PropertyPage {
 public:
  explicit CVolumePage(const vs_fsvolumeinfo_t& v)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_VOLUME), volume_(v) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    set_icon(222, ui::ResourceRef{&module_resources()}, IDI_FOLDER);
    // The names are arrays of fixed size that may be filled without a closing zero, so the length
    // is bounded by the array.
    const auto field = [](const char* f, size_t n) { return std::string(f, ::strnlen(f, n)); };
    set_text(209, field(volume_.volumename, sizeof volume_.volumename));
    set_text(213, ui::load_string(IDS_DATA_MEDIUM));
    set_text(207, field(volume_.devicename, sizeof volume_.devicename));
    set_text(210, std::to_string(volume_.unit));
    set_text(211, access_text(volume_.access));
    set_text(219, volume_.bspdevice ? "BSP" : "EFS");
    set_text(212, size_text(volume_.blocksize));
    set_text(220, size_text(EfsVolumeBytes(volume_)));
    // Widened before multiplying: 2,000,000 free blocks of 4096 bytes are 8,192,000,000 bytes,
    // more than 32 bits can hold.
    set_text(221, size_text(static_cast<uint64_t>(volume_.freeblocks) * volume_.blocksize));
    set_text(216, time_text(volume_.creationtime));
    set_text(215, time_text(volume_.modificationtime));
    return true;
  }

 private:
  vs_fsvolumeinfo_t volume_;
};

// The page added to the root folder's properties: the switch that disables every change.
class CEFSPage final : public ui::PropertyPage {
 public:
  CEFSPage() : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_EFS), disabled_(EfsChangesDisabled()) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    set_check(IDC_CHANGE_SWITCH, disabled_ ? 1 : 0);
    return true;
  }
  // A click only marks the page as modified; the switch itself changes in on_apply, so cancelling
  // leaves it as it was.
  bool on_command(int id, unsigned code) override {
    if (id != IDC_CHANGE_SWITCH || code != ui::BN_CLICKED) return false;
    set_modified();
    return true;
  }
  bool on_apply() override {
    disabled_ = check_state(IDC_CHANGE_SWITCH) == 1;
    // Acts at once for every folder of the process; stored when the module unloads.
    EfsSetChangesDisabled(disabled_);
    return true;
  }

 private:
  bool disabled_;
};

// The property-sheet extension of the root folder's item.
class CEFSPropertySheet final : public com::ComObject<CEFSPropertySheet, shell::IShellPropSheetExt>,
                                public ::CFrvManageSystem {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<shell::IShellPropSheetExt>(this)}, riid, ppv);
  }
  HRESULT AddPages(const shell::AddPropSheetPageProc& add_page, shell::LPARAM) override {
    if (!add_page) return com::E_FAIL;
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    AddRef();  // the page holds the extension (and so the module) until the shell lets it go
    return add_page(ui::make_page_handle(std::make_unique<CEFSPage>(), [this] { Release(); })) ? S_OK : com::E_FAIL;
  }
  HRESULT ReplacePage(uint32_t, const shell::AddPropSheetPageProc&, shell::LPARAM) override { return com::E_NOTIMPL; }
};

}  // namespace

ui::PageHandle EfsMakeVolumePage(const vs_fsvolumeinfo_t& volume) { return std::make_shared<CVolumePage>(volume); }

std::string EfsAccessText(uint32_t access) { return access_text(access); }

// S_OK says that the sheet was shown, not that anything was changed. When Build fails, its error
// has already been reported and no dialog opens.
HRESULT EfsShowItemSheet(com::IUnknown* folder, ui::Handle parent, const std::string& path,
                         std::vector<vs_fsiteminfo_t> records) {
  if (records.empty()) return com::E_INVALIDARG;
  // Loading a string names no module, so the scope must stand before the sheet is constructed,
  // which already formats its title.
  ui::ModuleScope scope(module_resources());
  CItemSheet sheet(folder, path, std::move(records));
  if (HRESULT hr = sheet.Build(); hr != S_OK) return hr;
  sheet.do_modal(parent);
  return S_OK;
}

HRESULT CreateEfsPropertySheet(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // Cleared first, so that the caller also gets null when aggregation is refused.
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CEFSPropertySheet::create_instance(nullptr, riid, ppv);
}

}  // namespace frvcardfiles
