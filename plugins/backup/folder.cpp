// The backup folder: the data versions stored on the telephone system, then (where the server
// offers them) a separator and the voice-mail modules, a separator and the auto-attendant
// modules. The item menu activates, copies out, deletes and shows data versions and restores
// module data; the drop target uploads dropped backup files; the folder class is also the
// property-sheet handler of backup files.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "backup.h"
#include "export_file.h"
#include "platform/error_words.h"
#include "wizard_pages.h"
#include "ferovan/display_name.h"
#include "ferovan/folder_icons.h"
#include "ferovan/file_drop_target.h"
#include "ferovan/file_group_data.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/search.h"
#include "frvtools/addresses.h"
#include "frvtools/closing.h"
#include "frvtools/description_files.h"
#include "frvtools/error.h"
#include "frvtools/menu.h"
#include "frvtools/notify.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/zip.h"
#include "frvtools/zip_transfer.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "platform/shell/global_memory.h"
#include "platform/shell/hdrop.h"
#include "platform/shell/strret.h"
#include "ui/dialog.h"
#include "ui/host.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace frvbackup {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

namespace {

constexpr uint8_t kTag[4] = {'b', 'a', 'k', 2};
constexpr size_t kLabelChars = 60;
enum Kind : uint8_t { kDataVersion = 0, kVoiceMail = 1, kSeparator = 2, kAttendant = 3 };

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }
std::string text_of(int id) { return ui::load_string(own(), id); }
std::string replaced(std::string text, const std::string& insert) {
  size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, insert);
  return text;
}

// ---- the items: "bak" version 2, a kind byte, then the label (kind 0) or the module id

class CBackupPidl : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  static bool IsBackupPidl(LPCITEMIDLIST pidl) {
    if (!pidl || shell::item_cb(pidl) < 6) return false;
    return std::memcmp(reinterpret_cast<const uint8_t*>(pidl) + 2, kTag, 4) == 0;
  }
  static LPITEMIDLIST Make(std::vector<uint8_t> payload) {
    CPidl made;
    if (!made.Create(payload.data(), static_cast<uint16_t>(payload.size()))) throw ComError(com::E_OUTOFMEMORY);
    return made.Detach();
  }
  static LPITEMIDLIST CreateDataVersionPidl(const std::string& label) {
    std::vector<uint8_t> payload(kTag, kTag + 4);
    payload.push_back(kDataVersion);
    const std::string text = label.substr(0, std::min(label.size(), kLabelChars));
    payload.insert(payload.end(), text.begin(), text.end());
    payload.push_back(0);
    return Make(std::move(payload));
  }
  static LPITEMIDLIST CreateModulePidl(Kind kind, uint32_t id) {
    std::vector<uint8_t> payload(kTag, kTag + 4);
    payload.push_back(kind);
    for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(id >> (8 * i)));
    return Make(std::move(payload));
  }
  static LPITEMIDLIST CreateSeparatorPidl() {
    std::vector<uint8_t> payload(kTag, kTag + 4);
    payload.push_back(kSeparator);
    return Make(std::move(payload));
  }

  Kind kind() const {
    if (!IsBackupPidl(list()) || shell::item_cb(list()) < 7) throw CPidlContainer::e_unknown_pidl();
    return static_cast<Kind>(bytes()[6]);
  }
  // The label a data-version item holds, read within the item's bytes.
  std::string Label() const {
    if (kind() != kDataVersion) throw CPidlContainer::e_unknown_pidl();
    const char* p = reinterpret_cast<const char*>(bytes()) + 7;
    const size_t room = shell::item_cb(list()) - 7;
    return std::string(p, ::strnlen(p, std::min(room, kLabelChars)));
  }
  uint32_t ModuleId() const {
    const Kind k = kind();
    if ((k != kVoiceMail && k != kAttendant) || shell::item_cb(list()) < 11) throw CPidlContainer::e_unknown_pidl();
    const uint8_t* b = bytes() + 7;
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  }

 private:
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(list()); }
};

// ---- the container: the records of the last enumeration by label and by module id

class CBackupPidlContainer : public CPidlContainer {
 public:
  HRESULT GetPidls(shell::HWND, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    {
      std::lock_guard hold(lock_);
      versions_.clear();
      voice_mail_.clear();
      attendants_.clear();
    }
    frvtools::TelvoSession session(600000);
    HRESULT hr = CleanUpBackupDirectory(session.telvo());
    if (com::FAILED(hr)) return hr;
    vs_backupinfolist_t* list = nullptr;
    frvtools::check_call(session.telvo()->backupinfolist_get(&list));
    std::map<std::string, vs_backupinfo_t> versions;
    for (u_int i = 0; list && i < list->vs_backupinfolist_t_len; ++i) {
      const vs_backupinfo_t& r = list->vs_backupinfolist_t_val[i];
      items.push_back(CBackupPidl::CreateDataVersionPidl(LabelKey(r)));
      versions[LabelKey(r)] = r;  // a later record of the same label replaces the earlier one
    }
    if (list) com::CoTaskMemFree(list->vs_backupinfolist_t_val);
    com::CoTaskMemFree(list);

    // Each search's cursor, batches and lists are freed by the search range on every way out.
    std::map<uint32_t, vs_ivminfo_t> voice_mail;
    if (auto telvo7 = session.as<telvo::ITelvo7>()) {
      Ferovan::SearchRange<vs_ivmsearchinfolistinfo_t> search(
          [&](vs_cookie_t** out) { return telvo7->ivmsearch_begin(out); },
          [&](vs_cookie_t* c, vs_ivmsearchinfolistinfo_t** out) { return telvo7->ivmsearch_next(c, 20, out); },
          [&](vs_cookie_t* c) { return telvo7->ivmsearch_end(c); });
      for (auto batch : search)
        for (vs_ivminfo_t r : batch) {
          if (voice_mail.empty()) items.push_back(CBackupPidl::CreateSeparatorPidl());
          items.push_back(CBackupPidl::CreateModulePidl(kVoiceMail, frvtools::id_value(r.ivmid)));
          r.langlist = {};  // the copy keeps no block of the batch
          voice_mail[frvtools::id_value(r.ivmid)] = r;
        }
      frvtools::check_call(search.finish());
    }
    std::map<uint32_t, vs_aattinfo_t> attendants;
    if (auto telvo8 = session.as<telvo::ITelvo8>()) {
      Ferovan::SearchRange<vs_aattsearchinfolistinfo_t> search(
          [&](vs_cookie_t** out) { return telvo8->aattsearch_begin(out); },
          [&](vs_cookie_t* c, vs_aattsearchinfolistinfo_t** out) { return telvo8->aattsearch_next(c, 5, out); },
          [&](vs_cookie_t* c) { return telvo8->aattsearch_end(c); });
      for (auto batch : search)
        for (const vs_aattinfo_t& r : batch) {
          if (attendants.empty()) items.push_back(CBackupPidl::CreateSeparatorPidl());
          items.push_back(CBackupPidl::CreateModulePidl(kAttendant, frvtools::id_value(r.id)));
          attendants[frvtools::id_value(r.id)] = r;
        }
      frvtools::check_call(search.finish());
    }
    session.end();
    std::lock_guard hold(lock_);
    versions_ = std::move(versions);
    voice_mail_ = std::move(voice_mail);
    attendants_ = std::move(attendants);
    return S_OK;
  }

  vs_backupinfo_t GetBackupInfo(const CBackupPidl& item) const { return FindBackupInfo(item.Label()); }
  vs_backupinfo_t FindBackupInfo(const std::string& label) const { return find(versions_, label); }
  vs_ivminfo_t GetIvmInfo(uint32_t id) const { return find(voice_mail_, id); }
  vs_aattinfo_t GetAattInfo(uint32_t id) const { return find(attendants_, id); }
  void ClearAll() {
    std::lock_guard hold(lock_);
    Clear();
    versions_.clear();
    voice_mail_.clear();
    attendants_.clear();
  }

 private:
  template <class M, class K>
  typename M::mapped_type find(const M& map, const K& key) const {
    std::lock_guard hold(lock_);
    auto it = map.find(key);
    if (it == map.end()) throw e_unknown_pidl();
    return it->second;
  }
  std::map<std::string, vs_backupinfo_t> versions_;
  std::map<uint32_t, vs_ivminfo_t> voice_mail_;
  std::map<uint32_t, vs_aattinfo_t> attendants_;
};

CBackupPidlContainer& Versions() { return Ferovan::GetCurrentSystemContainer<CBackupPidlContainer>(); }

// The texts of a row: label, comment and date (0 for modules and separators).
struct ItemTexts {
  std::string label, comment;
  uint32_t date = 0;
};
ItemTexts GetItemTexts(const CBackupPidl& item) {
  ItemTexts t;
  switch (item.kind()) {
    case kDataVersion: {
      const vs_backupinfo_t r = Versions().FindBackupInfo(item.Label());
      t = {LabelOf(r), CommentOf(r), r.backupdate};
      break;
    }
    case kVoiceMail: t.label = RecordText(Versions().GetIvmInfo(item.ModuleId()).ivmname.ivmname); break;
    case kAttendant: {
      const vs_aattinfo_t a = Versions().GetAattInfo(item.ModuleId());
      char text[64];
      std::snprintf(text, sizeof text, "AATT %u-%u", a.f, a.s);
      t.label = text;
      break;
    }
    case kSeparator: break;
    default: throw CPidlContainer::e_unknown_pidl();
  }
  return t;
}

std::string FolderPath(const vs_path_t& p) { return FieldText(p.path); }
vs_path_t PathRecord(const std::string& s) {
  vs_path_t p{};
  std::memcpy(p.path, s.data(), std::min(s.size(), sizeof p.path - 1));
  return p;
}

// Makes the folder `path` of the telephone system again, empty (its parent must exist).
void CreateRemoteDirectory(std::string path, telvo::ITelvo* server) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  const size_t cut = path.find_last_of("/\\");
  if (path.empty() || cut == std::string::npos) return;
  vs_fsiteminfo_t item{};
  item.attr = 0x4000;
  const std::string name = path.substr(cut + 1);
  std::memcpy(item.name, name.data(), std::min(name.size(), sizeof item.name - 1));
  vs_fsiteminfo_t* made = nullptr;
  frvtools::check_call(server->fsitem_create(path.substr(0, cut).c_str(), &item, &made));
  com::CoTaskMemFree(made);
}

// Whether a backup archive can be read and names only entries below its folder.
HRESULT CheckArchive(const std::string& file, uint32_t& size) {
  size = 0;
  HRESULT hr = FrvCalcZipSize(file.c_str(), &size);
  if (com::FAILED(hr)) return hr;
  ComPtr<IFrvEnumZipEntry> entries;
  hr = FrvEnumZipEntries(file.c_str(), entries.put());
  if (com::FAILED(hr)) return hr;
  FRVZIPENTRY e{};
  com::ULONG got = 0;
  while (entries->Next(1, &e, &got) == S_OK && got == 1) {
    const std::string name = FieldText(e.szName);
    if (name.empty() || name[0] == '/' || name[0] == '\\' || ("/" + name + "/").find("/../") != std::string::npos ||
        name.find("..\\") != std::string::npos)
      return com::E_INVALIDARG;
  }
  return S_OK;
}

// ---- the progress sink of one command: the host's progress window, polled for Cancel

class CProgressSink final : public com::ComObject<CProgressSink, IFrvProgressNotify> {
 public:
  HRESULT query(com::REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<IFrvProgressNotify>(this)}, riid, ppv); }
  HRESULT OnProgress(uint32_t value, uint32_t) override {
    done = base + value;
    if (!progress) return S_OK;
    progress->set_progress(done, total);
    return progress->cancelled() ? S_FALSE : S_OK;
  }
  std::unique_ptr<ui::Progress> progress;
  uint32_t total = 0, done = 0, base = 0;
};

// ---- the item menu

// Collects the files found below one item's folder, names relative to that folder; a Cancel in
// the progress window stops the walk.
class CFileCollector final : public com::ComObject<CFileCollector, IFrvEfsWalkCallback> {
 public:
  HRESULT query(com::REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<IFrvEfsWalkCallback>(this)}, riid, ppv); }
  HRESULT OnItem(const vs_path_t* folder, const vs_fsiteminfo_t* item) override {
    if (!target || !folder || !item) return S_OK;
    vs_path_t relative{};
    FrvEfsRelativize(&relative, &base, folder);
    FILEDESCRIPTORA d{};
    if (com::SUCCEEDED(FrvMakeFileDescriptorFromFsItemInfo(&d, item, relative.path))) target->push_back(d);
    return progress && progress->cancelled() ? S_FALSE : S_OK;
  }
  vs_path_t base{};
  std::vector<FILEDESCRIPTORA>* target = nullptr;
  ui::Progress* progress = nullptr;
};

class CBackupContextMenu final : public Ferovan::CItemMenu<CBackupContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb kVerbs[] = {{"delete", ID_DELETE}, {"properties", ID_PROPERTIES}};
    return kVerbs;
  }
  static const ui::ModuleResources& module_resources() { return frvbackup::module_resources(); }

  // Separators are not kept; the kinds are counted.
  void Select(uint32_t count, const LPCITEMIDLIST* items) {
    std::vector<LPCITEMIDLIST> kept;
    versions_ = voice_ = attendants_ = 0;
    for (uint32_t i = 0; i < count; ++i) {
      if (!CBackupPidl::IsBackupPidl(items[i]) || shell::item_cb(items[i]) < 7) continue;
      switch (CBackupPidl(items[i]).kind()) {
        case kDataVersion: ++versions_; kept.push_back(items[i]); break;
        case kVoiceMail: ++voice_; kept.push_back(items[i]); break;
        case kAttendant: ++attendants_; kept.push_back(items[i]); break;
        default: break;
      }
    }
    SetItems(static_cast<uint32_t>(kept.size()), kept.data());
  }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    if (Items().empty()) return com::E_FAIL;
    try {
      const bool withheld = versions_ == 1 && voice_ == 0 && attendants_ == 0 && wizard::ActivationWithheld();
      const int id = voice_ == 0 && attendants_ == 0 ? IDM_DATA_VERSIONS
                     : versions_ == 0 && attendants_ == 0 ? IDM_VOICE_MAIL
                     : versions_ == 0 && voice_ == 0      ? IDM_ATTENDANT
                                                          : IDM_MIXED;
      HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, own(), id, first, Ferovan::kMenuCommandBase);
      if (com::FAILED(hr)) return hr;
      auto cmd = [first](unsigned command) { return first + (command - Ferovan::kMenuCommandBase); };
      if (id == IDM_DATA_VERSIONS) {
        if (Items().size() == 1 && !withheld) menu.set_default(cmd(ID_ACTIVATE));
        else menu.enable(cmd(ID_ACTIVATE), false);
      } else if (id == IDM_VOICE_MAIL && Items().size() > 1) {
        menu.enable(cmd(ID_RESTORE_IVM), false);
      } else if (id == IDM_ATTENDANT && Items().size() > 1) {
        menu.enable(cmd(ID_RESTORE_AATT), false);
      }
      return hr;
    } catch (const ComError& e) {
      return e.error();
    }
  }

  HRESULT OnCommand(shell::HWND invoking, unsigned command) {
    try {
      switch (command) {
        case ID_ACTIVATE: return Activate(invoking);
        case ID_COPY: return CopyToFolder(invoking);
        case ID_DELETE: return Delete(invoking);
        case ID_PROPERTIES: return ShowProperties();
        case ID_RESTORE_IVM: return RestoreModule(invoking, kVoiceMail);
        case ID_RESTORE_AATT: return RestoreModule(invoking, kAttendant);
        default: return com::E_INVALIDARG;
      }
    } catch (const ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return com::E_FAIL;
    }
  }

 private:
  // The item's folder on the system and its archive name; nullopt for a name that cannot be a
  // file name.
  std::pair<std::string, std::optional<std::string>> Source(const CBackupPidl& item, const frvtools::TelvoSession& s) {
    switch (item.kind()) {
      case kDataVersion: {
        const vs_backupinfo_t r = Versions().GetBackupInfo(item);
        return {FolderPath(r.directory), MakeBackupFileName(LabelOf(r))};
      }
      case kVoiceMail: {
        auto telvo7 = s.as<telvo::ITelvo7>();
        if (!telvo7) throw ComError(com::E_UNEXPECTED);
        const vs_ivminfo_t r = Versions().GetIvmInfo(item.ModuleId());
        return {ModulePath(*telvo7.get(), frvtools::id_value(r.ivmid)), MakeIvmFileName(RecordText(r.ivmname.ivmname))};
      }
      case kAttendant: {
        auto telvo8 = s.as<telvo::ITelvo8>();
        if (!telvo8) throw ComError(com::E_UNEXPECTED);
        const vs_aattinfo_t r = Versions().GetAattInfo(item.ModuleId());
        return {ModulePath(*telvo8.get(), frvtools::id_value(r.id)), MakeAattFileName(r.f, r.s)};
      }
      default: throw ComError(com::E_UNEXPECTED);
    }
  }
  template <class T>
  static std::string ModulePath(T& server, uint32_t id) {
    vs_path_t* p = nullptr;
    if constexpr (std::is_same_v<T, telvo::ITelvo7>)
      frvtools::check_call(server.ivmpath_get(frvtools::id_of(id), &p));
    else
      frvtools::check_call(server.aattpath_get(frvtools::id_of(id), &p));
    std::string path = FolderPath(*p);
    com::CoTaskMemFree(p);
    return path;
  }

  HRESULT Activate(shell::HWND invoking) {
    const vs_backupinfo_t r = Versions().GetBackupInfo(CBackupPidl(Items().front().list()));
    const WizardOutcome out = RunRestoreWizard(invoking, r);
    if (!out.finished || out.failed || out.cancelled) return S_FALSE;
    if (!out.restart) return S_OK;
    com::GUID system{};
    FrvGetCurrentSystemId(system);
    int choice = 2;
    HRESULT hr = FrvDisconnectDialog(invoking, false, true, choice);
    if (hr != S_OK) return hr;
    FrvDisconnectSystem(system, true, false, true, false);
    LPITEMIDLIST group = nullptr;
    if (com::SUCCEEDED(FrvGetFQSystemGroupPidl(FolderList(), &group))) {
      FrvCollapseFolder(group, invoking);
      com::CoTaskMemFree(group);
    }
    return hr;
  }

  HRESULT CopyToFolder(shell::HWND invoking) {
    FrvEnsureSystemConnection();
    frvtools::TelvoSession session;
    std::optional<std::string> target = ui::host().browse_folder(invoking, text_of(IDS_BROWSE_TITLE), "");
    if (!target) return S_FALSE;
    if (target->empty()) throw ComError(com::E_UNEXPECTED);
    ComPtr<CProgressSink> sink;
    CProgressSink::create_instance(nullptr, IFrvProgressNotify::iid, sink.put_void());
    sink->progress = ui::host().progress(text_of(IDS_COPYING), 0);
    if (!sink->progress) return com::E_FAIL;
    sink->progress->set_line(1, text_of(IDS_LOOKING));
    ComPtr<CFileCollector> collector;
    CFileCollector::create_instance(nullptr, IFrvEfsWalkCallback::iid, collector.put_void());
    collector->progress = sink->progress.get();
    // The files of every item are found first, so that the progress knows the total.
    std::vector<std::pair<std::string, std::optional<std::string>>> sources;
    for (const Ferovan::CPidl& i : Items()) {
      const CBackupPidl item(i.list());
      auto source = Source(item, session);
      std::vector<FILEDESCRIPTORA>& files = descriptors_[Key(item)];
      files.reserve(100);
      collector->base = PathRecord(source.first);
      collector->target = &files;
      HRESULT hr = FrvEfsWalk(&collector->base, true, collector.get(), session.telvo());
      collector->target = nullptr;
      if (com::FAILED(hr)) throw ComError(hr);
      if (hr != S_OK) return S_FALSE;
      for (const FILEDESCRIPTORA& d : files)
        if (d.dwFlags & FD_FILESIZE) sink->total += d.nFileSizeLow;
      sources.push_back(std::move(source));
    }
    if (sink->total == 0) {
      ui::message_box(invoking, text_of(IDS_NO_DATA), text_of(IDS_APP_TITLE), ui::MB_ICONINFORMATION);
      return S_FALSE;
    }
    sink->progress->set_line(1, text_of(IDS_DOWNLOADING));
    for (size_t n = 0; n < Items().size(); ++n) {
      const CBackupPidl item(Items()[n].list());
      const auto& [folder, name] = sources[n];
      if (!name) {
        ui::message_box(invoking, replaced(text_of(IDS_BAD_FILE_NAME), GetItemTexts(item).label), text_of(IDS_APP_TITLE),
                        ui::MB_ICONWARNING);
        continue;
      }
      const std::string file = *target + "/" + *name;
      // A folder of the archive's name is no file to replace: it is told, never offered. Only a
      // file is replaced on a Yes; a pipe or a device at the name is written into.
      struct stat st {};
      const bool there = ::stat(file.c_str(), &st) == 0;
      if (there && S_ISDIR(st.st_mode)) {
        ui::message_box(invoking, CannotCopy(file, EISDIR), text_of(IDS_APP_TITLE), ui::MB_ICONERROR);
        continue;
      }
      if (there && S_ISREG(st.st_mode) &&
          ui::message_box(invoking, replaced(text_of(IDS_OVERWRITE), *name), text_of(IDS_CONFIRM_OVERWRITE),
                          ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
        continue;
      sink->progress->set_line(2, file);
      const std::vector<FILEDESCRIPTORA>& files = descriptors_[Key(item)];
      const vs_path_t base = PathRecord(folder);
      sink->base = sink->done;
      // Packed in a work folder of the user's, then written onto the name whole or not at all, so
      // that a write that fails names its reason and leaves nothing of the archive there.
      char work[260] = {};
      if (HRESULT made = FrvCreateTempDirectory(work); com::FAILED(made)) throw ComError(made);
      const struct Tidy {
        const char* folder;
        ~Tidy() { FrvRemoveDirectory(folder); }
      } tidy{work};
      const std::string packed = std::string(work) + "/" + *name;
      const HRESULT hr = FrvDownloadToZip(packed.c_str(), &base, files.data(), static_cast<uint32_t>(files.size()),
                                          session.telvo(), sink.get(), sink->done, sink->total);
      if (com::FAILED(hr)) throw ComError(hr);
      if (hr != S_OK) break;  // the person stopped the copy
      int error = 0;
      if (WriteInPieces(
              packed, file, [] { return false; }, {}, &error) != WriteEnd::Written)
        ui::message_box(invoking, CannotCopy(file, error), text_of(IDS_APP_TITLE), ui::MB_ICONERROR);
    }
    session.end();
    return S_OK;
  }
  // Why the copy `file` could not be written, in the window's language.
  static std::string CannotCopy(const std::string& file, int error) {
    const std::string reason = platform::error_reason(error ? error : EIO, static_cast<platform::Language>(ui::language()),
                                                      platform::FileUse::Write);
    std::string text = text_of(IDS_CANNOT_COPY);
    if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, file);
    if (const size_t at = text.find("%2"); at != std::string::npos) text.replace(at, 2, reason);
    return text;
  }
  static std::string Key(const CBackupPidl& item) {
    const uint16_t cb = shell::item_cb(item.list());
    return std::string(reinterpret_cast<const char*>(item.list()), cb);
  }

  HRESULT Delete(shell::HWND invoking) {
    ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    if (Folder()) Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
    char question[512] = {};
    std::string caption;
    if (Items().size() == 1) {
      const vs_backupinfo_t r = Versions().GetBackupInfo(CBackupPidl(Items().front().list()));
      Ferovan::FormatResourceString(question, sizeof question, IDS_CONFIRM_DELETE, LabelOf(r).c_str());
      caption = text_of(IDS_CAPTION_DELETE);
    } else {
      Ferovan::FormatResourceString(question, sizeof question, IDS_CONFIRM_DELETE_MANY,
                                    static_cast<unsigned>(Items().size()));
      caption = text_of(IDS_CAPTION_DELETE_MANY);
    }
    if (ui::message_box(invoking, question, caption, ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES) return S_FALSE;
    FrvEnsureSystemConnection();
    frvtools::TelvoSession session;
    for (const Ferovan::CPidl& item : Items()) {
      vs_backupinfo_t r = Versions().GetBackupInfo(CBackupPidl(item.list()));
      frvtools::check_call(session.telvo()->backup_remove(&r.backuplabel));
      Versions().Remove(item.list());
      if (notify) notify->OnChange(static_cast<int32_t>(shell::SHCNE_DELETE), item.list(), nullptr);
    }
    session.end();
    return S_OK;
  }

  HRESULT ShowProperties();

  // Restores a module's data from an archive. The archive and the room for it are checked
  // before anything on the system changes; a voice-mail module is barred while its folder is
  // replaced and stays barred (with a message) when the upload did not end.
  HRESULT RestoreModule(shell::HWND invoking, Kind kind) {
    const bool voice = kind == kVoiceMail;
    ui::FileDialogRequest request;
    request.owner = invoking;
    request.filters = {{voice ? "*.ivb" : "*.aab", voice ? "*.ivb" : "*.aab"}};
    request.default_ext = voice ? "ivb" : "aab";
    request.must_exist = request.path_must_exist = true;
    std::optional<std::string> file = ui::host().file_dialog(request);
    if (!file) return S_FALSE;
    const uint32_t id = CBackupPidl(Items().front().list()).ModuleId();
    if (ui::message_box(invoking, text_of(voice ? IDS_RESTORE_IVM_TEXT : IDS_RESTORE_AATT_TEXT),
                        text_of(voice ? IDS_RESTORE_IVM : IDS_RESTORE_AATT), ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
      return S_FALSE;
    uint32_t size = 0;
    HRESULT hr = CheckArchive(*file, size);
    if (com::FAILED(hr)) {
      ui::message_box(invoking, text_of(IDS_ARCHIVE_UNFIT), text_of(IDS_APP_TITLE), ui::MB_ICONERROR);
      return hr;
    }
    FrvEnsureSystemConnection();
    frvtools::TelvoSession session(0, voice ? telvo::ITelvo7::iid : telvo::ITelvo8::iid);
    auto telvo7 = session.as<telvo::ITelvo7>();
    auto telvo8 = session.as<telvo::ITelvo8>();
    const std::string folder = voice ? ModulePath(*telvo7.get(), id) : ModulePath(*telvo8.get(), id);
    if (!EnoughSpace(PathRecord(folder), size)) {
      ui::message_box(invoking, text_of(IDS_NO_SPACE), text_of(IDS_APP_TITLE), ui::MB_ICONERROR);
      return com::E_FAIL;
    }
    vs_ivminfo_t* record = nullptr;
    struct Free {
      vs_ivminfo_t*& r;
      ~Free() {
        if (r) com::CoTaskMemFree(r->langlist.vs_ivmlanglist_t_val);
        com::CoTaskMemFree(r);
      }
    } free_record{record};
    if (voice) {
      frvtools::check_call(telvo7->ivminfo_get(frvtools::id_of(id), &record));
      SetState(*telvo7.get(), *record, VS_BTZUS_SPERREN);
    }
    ComPtr<CProgressSink> sink;
    CProgressSink::create_instance(nullptr, IFrvProgressNotify::iid, sink.put_void());
    sink->progress = ui::host().progress(text_of(IDS_COPYING), 0);
    if (!sink->progress) return com::E_FAIL;
    sink->total = size;
    frvtools::check_call(session.telvo()->fsitem_remove(folder.c_str()));
    CreateRemoteDirectory(folder, session.telvo());
    const vs_path_t target = PathRecord(folder);
    hr = FrvZipUpload(file->c_str(), &target, session.telvo(), sink.get());
    sink->progress.reset();
    if (hr != S_OK) {
      if (com::FAILED(hr)) FrvReportError(invoking, ComError(hr));
      if (voice) ui::message_box(invoking, text_of(IDS_MODULE_BARRED), text_of(IDS_RESTORE_IVM), ui::MB_ICONWARNING);
      return hr;
    }
    if (voice) SetState(*telvo7.get(), *record, VS_BTZUS_FREIGABE);
    session.end();
    return S_OK;
  }
  static void SetState(telvo::ITelvo7& server, vs_ivminfo_t& record, vs_btzus_t state) {
    record.btzus = state;
    vs_ivminfo_t* written = nullptr;
    frvtools::check_call(server.ivminfo_set(&record, &written));
    if (written) com::CoTaskMemFree(written->langlist.vs_ivmlanglist_t_val);
    com::CoTaskMemFree(written);
  }

  std::map<std::string, std::vector<FILEDESCRIPTORA>> descriptors_;
  uint64_t versions_ = 0, voice_ = 0, attendants_ = 0;
};

// ---- the page of a data version or a backup file

class CQybPage final : public ui::PropertyPage {
 public:
  CQybPage(const vs_backupinfo_t& info, bool file_page)
      : PropertyPage(own(), IDD_DATA_VERSION, text_of(IDS_GENERAL)), info_(info), file_page_(file_page) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    set_text(208, LabelOf(info_));
    // The file's page always shows local time in the long form; a data version's page converts
    // only what was made offline.
    set_text(209, info_.backupdate ? wizard_date(info_.backupdate) : std::string());
    set_text(210, CommentOf(info_));
    set_text(211, RecordText(info_.customername.customername));
    set_text(212, RecordText(info_.customernumber.customernumber));
    set_text(213, ReleaseOf(info_));
    set_text(214, info_.recstorever ? std::to_string(info_.recstorever) : std::string());
    const std::string user = RecordText(info_.creator.username.username),
                      computer = RecordText(info_.creator.computername.computername);
    set_text(215, user.empty() && computer.empty() ? std::string() : user + "@" + computer);
    return true;
  }

 private:
  std::string wizard_date(uint32_t t) const {
    char text[200] = {};
    FrvGetStringFromTimet2(text, sizeof text, t, !file_page_, file_page_ || info_.offline, false);
    return text;
  }
  vs_backupinfo_t info_;
  bool file_page_;
};

HRESULT CBackupContextMenu::ShowProperties() {
  vs_backupinfo_t common{};
  std::string title;
  bool first = true;
  for (const Ferovan::CPidl& item : Items()) {
    const vs_backupinfo_t r = Versions().GetBackupInfo(CBackupPidl(item.list()));
    if (first) {
      common = r;
      title = LabelOf(r);
      first = false;
      continue;
    }
    auto clear_if_differs = [](auto& field, const auto& other) {
      if (std::memcmp(&field, &other, sizeof field) != 0) std::memset(&field, 0, sizeof field);
    };
    clear_if_differs(common.backuplabel, r.backuplabel);
    clear_if_differs(common.backupdate, r.backupdate);
    clear_if_differs(common.backupcomment, r.backupcomment);
    clear_if_differs(common.customername, r.customername);
    clear_if_differs(common.customernumber, r.customernumber);
    clear_if_differs(common.releaselabel, r.releaselabel);
    clear_if_differs(common.recstorever, r.recstorever);
    clear_if_differs(common.creator.username, r.creator.username);
    clear_if_differs(common.creator.computername, r.creator.computername);
  }
  if (Items().size() > 1) title += ", ...";
  ui::PropertySheet sheet(replaced(text_of(IDS_PROPERTIES_OF), title), false);
  sheet.add_page(ui::make_page_handle(std::make_unique<CQybPage>(common, false), {}));
  sheet.do_modal(0);
  return S_OK;
}

// ---- the data object: dragged data versions described as backup files

// Data versions dragged out as virtual files: their names only (the archives are not carried).
class CDataObject final : public Ferovan::FileGroupDataObject<CDataObject> {
 public:
  CDataObject() : FileGroupDataObject(false) {}
  static platform::TraceChannel trace_channel() { return frvbackup::trace_channel(); }
  void SetItems(com::ULONG count, LPCITEMIDLIST* items) {
    for (com::ULONG i = 0; i < count; ++i) items_.emplace_back(Ferovan::CPidl(items[i]));
  }

  // One descriptor per dragged data version: its archive name and the moment it was made. A
  // label that cannot be a file name gives no descriptor.
  HRESULT BuildDescriptors(std::vector<FILEDESCRIPTORA>& out) {
    try {
      for (const Ferovan::CPidl& item : items_) {
        const vs_backupinfo_t r = Versions().GetBackupInfo(CBackupPidl(item.list()));
        const std::optional<std::string> name = MakeBackupFileName(LabelOf(r));
        if (!name) continue;
        FILEDESCRIPTORA d{};
        d.dwFlags = 0x4000 | FD_CREATETIME;  // progress shown by the receiver, creation time given
        std::memcpy(d.cFileName, name->data(), std::min(name->size(), sizeof d.cFileName - 1));
        FrvTimetToFileTime(r.backupdate, &d.ftCreationTime);
        out.push_back(d);
      }
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return com::E_FAIL;
    }
    return S_OK;
  }

 private:
  std::vector<Ferovan::CPidl> items_;
};

// ---- the drop target: backup files dropped on the list view become new data versions

std::optional<std::vector<std::string>> DroppedFiles(shell::IDataObject* data) {
  shell::FORMATETC format;
  format.cfFormat = shell::CF_HDROP;
  shell::STGMEDIUM medium;
  if (com::FAILED(data->GetData(&format, &medium))) return std::nullopt;
  std::optional<std::vector<std::string>> files =
      medium.tymed == shell::TYMED_HGLOBAL ? shell::ReadHdrop(medium.hGlobal) : std::nullopt;
  shell::ReleaseStgMedium(&medium);
  return files;
}

class CDropTarget final : public Ferovan::FileDropTarget<CDropTarget> {
 public:
  static const ui::ModuleResources& module_resources() { return frvbackup::module_resources(); }
  static bool Accepts(const std::string& file) {
    vs_backupinfo_t info{};
    return FrvParseBackupIni(file.c_str(), &info) == S_OK;
  }
  HRESULT Upload(const std::vector<std::string>& files) { return UploadFiles(files); }

 private:
  HRESULT UploadFiles(const std::vector<std::string>& files) {
    ComPtr<CProgressSink> sink;
    CProgressSink::create_instance(nullptr, IFrvProgressNotify::iid, sink.put_void());
    sink->progress = ui::host().progress(text_of(IDS_COPYING), 0);
    for (const std::string& f : files) {
      uint32_t size = 0;
      HRESULT hr = FrvCalcZipSize(f.c_str(), &size);
      if (com::FAILED(hr)) return hr;
      sink->total += size;
    }
    HRESULT result = S_OK;
    try {
      FrvEnsureSystemConnection();
      frvtools::TelvoSession session;
      for (const std::string& f : files) {
        vs_backupinfo_t info{};
        result = FrvParseBackupIni(f.c_str(), &info);
        if (result != S_OK) return com::FAILED(result) ? result : com::E_FAIL;
        // The label names the data version's folder on the system: one that cannot is said in
        // words before anything is sent.
        if (!IsFolderLabel(LabelOf(info))) {
          ui::message_box(owner(), replaced(text_of(IDS_BAD_LABEL), LabelOf(info)), text_of(IDS_APP_TITLE),
                          ui::MB_ICONERROR);
          result = com::E_FAIL;
          break;
        }
        // A data version of that label is the system's already: it is neither written over nor,
        // should this transfer fail, removed with the failed one. Said as the upload wizard says it.
        if (wizard::LabelTaken(session.telvo(), info.backuplabel)) {
          ui::message_box(owner(), text_of(144), text_of(IDS_APP_TITLE), ui::MB_ICONWARNING);
          result = com::E_FAIL;
          break;
        }
        CleanUpBackupDirectory(session.telvo());
        vs_path_t* folder = nullptr;
        frvtools::check_call(session.telvo()->backup_prepare_upload(&info.backuplabel, &folder));
        const vs_path_t target = *folder;
        com::CoTaskMemFree(folder);
        if (!EnoughSpace(target, sink->total)) {
          ui::message_box(owner(), text_of(IDS_NO_SPACE), text_of(IDS_APP_TITLE), ui::MB_ICONERROR);
          result = com::E_FAIL;
        } else {
          sink->base = sink->done;
          result = FrvZipUpload(f.c_str(), &target, session.telvo(), sink.get());
        }
        if (result != S_OK) {
          // A data version that did not arrive whole (a failure, Cancel in the progress window or
          // in the transfer's Retry/Cancel box) goes again with its lock file, so that no half
          // data version is listed; the files dropped after it are not sent.
          const HRESULT there = session.telvo()->fsitem_exists(target.path);
          frvtools::check_call(there);
          if (there == S_OK) frvtools::check_call(session.telvo()->fsitem_remove(target.path));
          break;
        }
      }
      session.end();
    } catch (const ComError& e) {
      // Shown here; the drop answers the error, so that the source is told nothing was taken.
      FrvReportError(owner(), e);
      return e.error();
    }
    return result;
  }
};

// ---- the folder

const FolderColumn kColumns[] = {
    {IDS_COL_LABEL, ui::LVCFMT_LEFT, 100},
    {IDS_COL_DATE, ui::LVCFMT_RIGHT, 100},
    {IDS_COL_COMMENT, ui::LVCFMT_LEFT, 100},
};
const int kIcons[] = {IDI_ROW};

// Rank of a kind in the list: data versions, then voice mail, then auto-attendants; a
// separator sits before the modules of its group.
int Rank(Kind k) { return k == kDataVersion ? 0 : k == kVoiceMail ? 2 : k == kAttendant ? 4 : 1; }

inline constexpr char kBackupTrace[] = "frvbackup";
using BackupTraits =
    Ferovan::RowTraitsAt<Ferovan::OwnMenuRowTraits<&module_resources, kBackupTrace>, Ferovan::IFrvShellFolder4>;

class CBackupFolder final : public Ferovan::RowFolder<CBackupFolder, CBackupPidl, CBackupPidlContainer, BackupTraits,
                                                      shell::IShellExtInit, shell::IShellPropSheetExt> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item create_item_menu other_object attributes_of listing_failed clear_items icons OnBackgroundCommand DropTarget kForeignItem kCompareAnyColumn kNoBackgroundMenu"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureBackup;
  static constexpr HRESULT kForeignItem = com::E_INVALIDARG;
  static constexpr bool kCompareAnyColumn = true;
  static constexpr bool kNoBackgroundMenu = true;  // menu 202 through OnBackgroundCommand
  static const char* class_name() { return "CBackupFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }
  static bool IsSeparator(LPCITEMIDLIST item) {
    return CBackupPidl::IsBackupPidl(item) && shell::item_cb(item) >= 7 && CBackupPidl(item).kind() == kSeparator;
  }

  HRESULT query(com::REFIID riid, void** ppv) {
    if (riid == Ferovan::IFrvShellChangeNotify::iid || riid == shell::IShellExtInit::iid ||
        riid == shell::IShellPropSheetExt::iid)
      return com::qi_lookup({com::qi_entry<Ferovan::IFrvShellChangeNotify>(this), com::qi_entry<shell::IShellExtInit>(this),
                             com::qi_entry<shell::IShellPropSheetExt>(this)},
                            riid, ppv);
    return FolderBaseType::query(riid, ppv);
  }

  // ---- the property-sheet handler of one backup file
  HRESULT Initialize(LPCITEMIDLIST, shell::IDataObject* data, shell::HKEY) override {
    auto scope = Enter();
    if (!data) return com::E_FAIL;
    std::optional<std::vector<std::string>> files = DroppedFiles(data);
    if (!files || files->size() != 1 || files->front().size() >= 260) return com::E_FAIL;
    vs_backupinfo_t info{};
    HRESULT hr = FrvParseBackupIni(files->front().c_str(), &info);
    if (hr != S_OK) return com::FAILED(hr) ? hr : com::E_FAIL;
    file_info_ = info;
    have_file_ = true;
    return S_OK;
  }
  HRESULT AddPages(const shell::AddPropSheetPageProc& add_page, shell::LPARAM) override {
    auto scope = Enter();
    if (!have_file_ || !add_page) return com::E_FAIL;
    AddRef();  // the page holds the folder until it is released
    ui::PageHandle page = ui::make_page_handle(std::make_unique<CQybPage>(file_info_, true), [this] { Release(); });
    return add_page(std::move(page)) ? S_OK : com::E_FAIL;
  }
  HRESULT ReplacePage(uint32_t, const shell::AddPropSheetPageProc&, shell::LPARAM) override { return com::E_NOTIMPL; }

  std::string column_text(const CBackupPidl& item, int column) {
    const ItemTexts t = GetItemTexts(item);
    if (column == 0) return t.label;
    if (column == 2) return t.comment;
    if (column != 1 || t.date == 0) return {};
    char text[200] = {};
    FrvGetStringFromTimet2(text, sizeof text, t.date, true, false, false);
    return text;
  }

  int compare(shell::LPARAM lparam, const CBackupPidl& a, const CBackupPidl& b) {
    const Kind ka = a.kind(), kb = b.kind();
    if (ka != kb) return Rank(ka) < Rank(kb) ? -1 : 1;
    if ((lparam & 0xFFFF) > 2) throw ComError(com::E_INVALIDARG);
    const ItemTexts x = GetItemTexts(a), y = GetItemTexts(b);
    switch (lparam & 0xFFFF) {
      case 0: return std::strcmp(x.label.c_str(), y.label.c_str());
      case 1: return x.date < y.date ? -1 : x.date > y.date ? 1 : 0;
      default: return std::strcmp(x.comment.c_str(), y.comment.c_str());
    }
  }

  bool is_item(LPCITEMIDLIST item) { return CBackupPidl::IsBackupPidl(item); }

  // A listing that cannot be read is shown to the user.
  HRESULT listing_failed(shell::HWND owner, const ComError& e) {
    FrvReportError(owner, e);
    return e.error();
  }

  // Backups dropped on the list are copied to the system.
  using DropTarget = CDropTarget;

  // Only data versions and separators can be deleted.
  com::ULONG attributes_of(com::ULONG count, LPCITEMIDLIST* items, com::ULONG asked) {
    if (!(asked & shell::SFGAO_CANDELETE)) return 0;
    for (com::ULONG i = 0; i < count; ++i)
      if (CBackupPidl::IsBackupPidl(items[i]) && shell::item_cb(items[i]) >= 7) {
        const Kind k = CBackupPidl(items[i]).kind();
        if (k == kVoiceMail || k == kAttendant) return 0;
      }
    return shell::SFGAO_CANDELETE;
  }

  // The selection's files, for copying out.
  HRESULT other_object(shell::HWND, com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    if (riid != shell::IDataObject::iid) return com::E_NOINTERFACE;
    if (count == 0 || !items) {
      platform::trace(trace_channel(), 1, "  cidl must greater than 0");
      return com::E_INVALIDARG;
    }
    ComPtr<shell::IDataObject> data;
    HRESULT hr = CDataObject::create_instance(nullptr, shell::IDataObject::iid, data.put_void());
    if (com::FAILED(hr)) return hr;
    static_cast<CDataObject*>(data.get())->SetItems(count, items);
    return data->QueryInterface(riid, ppv);
  }

  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = CBackupContextMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void());
    if (com::FAILED(hr)) return hr;
    auto* own = static_cast<CBackupContextMenu*>(menu.get());
    own->SetFolder(AsShellFolder(), AbsoluteList().list());
    own->Select(count, items);
    return menu->QueryInterface(riid, ppv);
  }

  std::string name_of(LPCITEMIDLIST pidl) { return GetItemTexts(CBackupPidl(pidl)).label; }

  HRESULT clear_items() {
    GetContainer().ClearAll();
    return S_OK;
  }

  // A separator row is drawn as a rule across each column, as in the other folders, with no
  // text and no icon.
  HRESULT OnCustomDraw(Ferovan::NMLVCUSTOMDRAW* draw, LPCITEMIDLIST item, intptr_t* result) override {
    if (!draw || !result) return com::E_POINTER;
    if (draw->dwDrawStage != (Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM))
      return Ferovan::CommonOnCustomDraw(draw, result);
    const bool separator = IsSeparator(item);
    draw->fDrawRule = separator;
    *result = separator ? Ferovan::CDRF_SKIPDEFAULT : Ferovan::CDRF_DODEFAULT;
    return S_OK;
  }
  int image_index(const CBackupPidl& item) { return IsSeparator(item.list()) ? -1 : 0; }
  HRESULT GetSubItemColors(LPCITEMIDLIST, int, int, uint32_t, Ferovan::COLORREF*, Ferovan::COLORREF*) override {
    return com::E_NOTIMPL;
  }
  HRESULT GetInfoTip(LPCITEMIDLIST, char*, uint32_t) override { return com::E_NOTIMPL; }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    return AnnounceChange(event, item1, item2);
  }

  // "&Save data version..." and "&Upload Wizard...": after a successful run the folder reads
  // its list again; an upload with the restart box restarts the system.
  HRESULT OnBackgroundCommand(shell::HWND invoking, unsigned command) {
    try {
      WizardOutcome out;
      if (command == ID_SAVE)
        out = RunBackupWizard(invoking, "", AsShellFolder());
      else if (command == ID_UPLOAD_WIZARD)
        out = RunUploadWizard(invoking, "", AsShellFolder());
      else return com::E_INVALIDARG;
      if (!out.finished || out.failed || out.cancelled) return S_OK;
      GetContainer().ClearAll();
      AnnounceFolderChange();
      if (out.restart) FrvPostCloseMessage(true, true);
      return S_OK;
    } catch (const ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    }
  }

 private:
  vs_backupinfo_t file_info_{};
  bool have_file_ = false;
};

}  // namespace

HRESULT CreateBackupFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CBackupFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvbackup
