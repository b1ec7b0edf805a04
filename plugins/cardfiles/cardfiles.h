// The file-system plug-in frvcardfiles: the telephone system's own file system as a tree of
// folders below each online system. An item carries only its name; what the system reports of
// it lives in a process-wide cache by system, folder path and name.
#pragma once

#include <cstdint>
#include <string>

#include <telvoidl/telvo_interfaces.h>

#include "ferovan/container.h"
#include "ferovan/pidl.h"
#include "platform/shell/folder.h"
#include "frvcardfiles_classes.h"
#include "frvtools/transfer.h"
#include "ui/types.h"
#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace platform::ui {
class PropertyPage;
}

namespace frvcardfiles {

using platform::com::HRESULT;

inline constexpr int IDS_NAME = 101;
inline constexpr int IDS_SIZE = 102;
inline constexpr int IDS_DISPLAY_NAME = 103;
inline constexpr int IDS_FOLDER_DESCRIPTION = 104;
inline constexpr int IDS_TYPE = 105;
inline constexpr int IDS_CHANGED = 106;
inline constexpr int IDS_NEW_FOLDER = 107;
inline constexpr int IDS_FILE_FOLDER = 108;
inline constexpr int IDS_FILE = 109;
inline constexpr int IDS_NEW_FILE = 125;
inline constexpr int IDS_COPY_PROGRESS = 121;
inline constexpr int IDS_COPY_TO = 123;
inline constexpr int IDS_COPY_TITLE = 110;
inline constexpr int IDS_CONFIRM_FOLDER_CAPTION = 115;
inline constexpr int IDS_CONFIRM_FOLDER = 116;
inline constexpr int IDS_CONFIRM_FILE_CAPTION = 117;
inline constexpr int IDS_CONFIRM_FILE = 118;
inline constexpr int IDS_CONFIRM_MANY_CAPTION = 119;
inline constexpr int IDS_CONFIRM_MANY = 120;
inline constexpr int IDM_ITEM = 203;
inline constexpr unsigned ID_COPY = 32768;
inline constexpr unsigned ID_DELETE = 32777;
inline constexpr unsigned ID_EXPLORE = 32786;
inline constexpr unsigned ID_OPEN = 32787;
inline constexpr int IDI_FOLDER_OPEN = 203;
inline constexpr int IDI_FOLDER = 204;
inline constexpr int IDI_FILE = 205;
inline constexpr unsigned ID_NEW_FOLDER = 32770;
inline constexpr unsigned ID_NEW_FILE = 32771;

// Longest name an item holds.
inline constexpr size_t kNameChars = 256;

// The item: cb 263 (7 for an empty name), "efs", version 1, the name zero-filled to 256 bytes
// and a terminating 0.
class CEFSPidl : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  // True when `pidl` begins with an item of this plug-in.
  static bool IsEfsPidl(platform::shell::LPCITEMIDLIST pidl);
  // A new one-item list (shell allocator) of `name` (at most 256 characters taken); null when
  // memory fails.
  static platform::shell::LPITEMIDLIST CreateItemId(const std::string& name);
  // The name of the list's first item (at most 256 characters).
  static std::string NameOf(platform::shell::LPCITEMIDLIST pidl);
};

// The items of one folder of one system, with their records by name.
class CEFSPidlContainer : public Ferovan::CPidlContainer {
 public:
  CEFSPidlContainer() = default;
  explicit CEFSPidlContainer(const std::string& path) : path_(path) {}
  HRESULT GetPidls(platform::shell::HWND window, platform::com::DWORD flags,
                   std::vector<platform::shell::LPITEMIDLIST>& items) override;

  // The record of a name; throws e_unknown_pidl when there is none.
  vs_fsiteminfo_t GetItemInfo(const std::string& name) const;
  vs_fsiteminfo_t GetItemInfo(platform::shell::LPCITEMIDLIST pidl) const { return GetItemInfo(CEFSPidl::NameOf(pidl)); }
  bool Knows(const std::string& name) const;
  // Takes ownership of `pidl` and stores the record under its name.
  void AddItem(platform::shell::LPITEMIDLIST pidl, const vs_fsiteminfo_t& info);
  void SetItemInfo(const vs_fsiteminfo_t& info);
  // Clears the items and forgets every record.
  void Invalidate();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::map<std::string, vs_fsiteminfo_t> info_;
};

// The name a record carries (at most 256 characters), as the system's bytes: the item's key and
// the part of its path.
std::string RecordName(const vs_fsiteminfo_t& info);
// The same name as the user sees it: the system's Windows-1252 text as UTF-8.
std::string RecordDisplayName(const vs_fsiteminfo_t& info);
// Stores the UTF-8 name the user gave into the record in the system's text; refused (false, the
// record unchanged, the reason in `message` in the user's language) when it does not fit whole.
bool PutRecordName(vs_fsiteminfo_t& info, const std::string& utf8, std::string* message);

// The process-wide cache: the container of (current system, path), made on first use. The
// lock guards the whole map and is held by the callers around longer uses.
std::recursive_mutex& EfsCacheLock();
CEFSPidlContainer& EfsGetContainer(const std::string& path);
// `out` may be null to ask only whether the name is known.
HRESULT EfsGetItemInfo(const std::string& path, const std::string& name, vs_fsiteminfo_t* out);
HRESULT EfsIsKnownItem(const std::string& path, platform::shell::LPCITEMIDLIST pidl);
// Adds an item of the record's name; the id stays the container's (`*out` is borrowed).
HRESULT EfsAddItem(const std::string& path, const vs_fsiteminfo_t& info, platform::shell::LPCITEMIDLIST* out);
HRESULT EfsRemoveItem(const std::string& path, platform::shell::LPCITEMIDLIST pidl);
HRESULT EfsUpdateItemInfo(const std::string& path, const vs_fsiteminfo_t& info);

// The per-user switch that disables every change: read from HKCU "Embedded File System"
// `ReadOnly` (true when missing or not a number), written back by EfsSaveChangesSwitch.
bool EfsChangesDisabled();
void EfsSetChangesDisabled(bool disabled);
void EfsLoadChangesSwitch();
void EfsSaveChangesSwitch();

// The folder's path of a child: parent, a "/" unless the parent is empty or ends with one, the
// name. E_INVALIDARG for a result longer than 256 characters (never cut).
HRESULT EfsChildPath(const std::string& parent, const std::string& name, std::string* out);

const platform::ui::ModuleResources& module_resources();
HRESULT CreateEfsFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvcardfiles

namespace frvcardfiles {
// Destroys every container of every system (the plug-in's unload).
void EfsClearCache();
}  // namespace frvcardfiles

namespace frvcardfiles {

// The bytes of a volume: its blocks (loblock to hiblock) times the block size, in 64 bits.
uint64_t EfsVolumeBytes(const vs_fsvolumeinfo_t& volume);

// One item to transfer: its path relative to the folder, its record, whether it is a folder.
struct EfsEntry {
  std::string relative;
  vs_fsiteminfo_t item;
  bool folder;
};
// The items `names` of the folder `path` with everything below the selected folders (parents
// before their content), read over `server`; the files' bytes added to `*total`. E_FAIL for a
// name the cache does not know; E_INVALIDARG for a name from the system that would leave the
// receiving folder or a path past 256 characters. A failing service call is thrown (ComError).
HRESULT EfsCollectEntries(telvo::ITelvo* server, const std::string& path, const std::vector<std::string>& names,
                          IFrvProgressNotify* sink, std::vector<EfsEntry>* out, uint64_t* total);

// Copies the items `names` of the folder `path` (files, and folders with everything below them)
// into the local folder `destination`. A name from the system that would leave the destination,
// or a path longer than the system's 256 characters, is refused (E_INVALIDARG) before anything
// is written. S_OK; S_FALSE when a copied folder already exists there or the sink cancelled.
HRESULT EfsCopyItems(platform::ui::Handle owner, const std::string& path, const std::vector<std::string>& names,
                     const std::string& destination, IFrvProgressNotify* sink);
// Removes the items `names` of the folder `path` on the system and from the cache. E_FAIL and no
// call while changes are disabled or for an item the cache does not know.
HRESULT EfsDeleteItems(platform::ui::Handle owner, const std::string& path, const std::vector<std::string>& names);
// Creates an empty folder or file of a free name ("New folder", "New folder (2)", ...) in the
// folder `path` and adds it to the cache; its name in `*name`. E_FAIL while changes are disabled.
HRESULT EfsCreateNewItem(platform::ui::Handle owner, const std::string& path, bool folder, std::string* name);

}  // namespace frvcardfiles

namespace frvcardfiles {
// Uploads the local files and folders `locals` (folders with everything below them) into the
// folder `path` and adds each uploaded top-level item to the cache. E_FAIL while changes are
// disabled; E_INVALIDARG (nothing sent) for a remote path past 256 characters; S_FALSE when the
// sink cancelled, the cancelled item left out of the cache and nothing sent after it.
// `uploaded` (may be null) receives the names of the top-level items uploaded.
HRESULT EfsUploadItems(platform::ui::Handle owner, const std::string& path, const std::vector<std::string>& locals,
                       IFrvProgressNotify* sink, std::vector<std::string>* uploaded = nullptr);
// The bytes of the local files and folders `locals` (folders with everything below them).
uint64_t EfsLocalBytes(const std::vector<std::string>& locals);
// The data object of dragged items of the folder `path`, and the drop target that uploads into
// the folder `path` (the folder object `folder` hears of the new items).
HRESULT CreateEfsDataObject(const std::string& path, platform::com::ULONG count, const platform::shell::LPCITEMIDLIST* items,
                            platform::com::REFIID riid, void** ppv);
HRESULT CreateEfsDropTarget(platform::com::IUnknown* folder, const std::string& path, platform::shell::HWND owner,
                            platform::com::REFIID riid, void** ppv);
}  // namespace frvcardfiles

namespace frvcardfiles {
inline constexpr unsigned ID_PROPERTIES = 32778;
// Shows the modal property sheet of the items `records` (in selection order) of the folder
// `path`: their general page, or the volume page of one volume. `folder` hears the changes
// written (IFrvShellChangeNotify). The error of a failed volume query, after it was shown.
HRESULT EfsShowItemSheet(platform::com::IUnknown* folder, platform::ui::Handle parent, const std::string& path,
                         std::vector<vs_fsiteminfo_t> records);
// The read-only page of one volume.
std::shared_ptr<platform::ui::PropertyPage> EfsMakeVolumePage(const vs_fsvolumeinfo_t& volume);
// A volume's access bits as the volume page shows them ("rw / random / removable / formatted").
std::string EfsAccessText(uint32_t access);
// The property-sheet extension of the root folder's item: the page with the change switch.
HRESULT CreateEfsPropertySheet(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
}  // namespace frvcardfiles
