// The folder of one kind of subscriber group (parallel-ringing groups, pick-up groups): its items
// are the groups of the kind's per-system cache, each with its record and (read on demand) the
// call numbers of its members. The background menu offers New, the item menu Delete and
// Properties; a group is created and edited by the kind's dialog class. On an online system with
// notifications switched on the folder registers for the kind's profiles after its first listing
// and forgets its content when one of them is delivered.
//
// `K` names the kind: module_resources(), trace_channel(), kClsid, class_name(), kTag, Record,
// IdOf(record), Fill(session, keep), ReadMembers(session, id, numbers) (false: the server gave
// no list), Delete(session, id), columns(), Text(record, title, members), Compare(a, b, title),
// Image(record), Name(record), Question(record) (the deletion question for one group),
// kMaxParameter (the system parameter of the largest number of groups), Dialog, kDialogClass,
// Select(dialog, id), Read(dialog, record), kReadAfterCancel (Properties takes the dialog's
// record back after S_FALSE too), kSkipUnknown (Delete skips selected groups the cache no longer
// holds instead of failing) and kProfiles (the notification profiles the folder listens to).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/folder_icons.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvnfclient/nfclient.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/system.h"
#include "frvtools/service_calls.h"
#include "platform/shell/constants.h"
#include "ui/host.h"

namespace frvgroupings {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// String ids every kind's table holds.
inline constexpr int IDS_CONFIRM_ONE = 270;
inline constexpr int IDS_CONFIRM_MANY = 276;
inline constexpr int IDS_LIMIT_CAPTION = 277;
inline constexpr int IDS_LIMIT = 278;
inline constexpr int IDS_NO_DIALOG = 279;  // the kind's dialog class is not installed
inline constexpr int IDS_KIND_NAME = 101;   // the folder's name
inline constexpr int IDS_ASK_MANY = 32779;
// Menus and commands every kind's table holds.
inline constexpr int IDM_NEW = 202, IDM_ONE = 203, IDM_MANY = 277;
inline constexpr unsigned kDelete = 32777, kNew = 32780, kProperties = 32782;

// Whether some module provides class `clsid` (its class object can be had).
inline bool ClassAvailable(const platform::com::CLSID& clsid) {
  platform::com::ComPtr<platform::com::IClassFactory> factory;
  return platform::com::SUCCEEDED(platform::com::CoGetClassObject(clsid, platform::com::CLSCTX_INPROC_SERVER,
                                                                  platform::com::IClassFactory::iid,
                                                                  factory.put_void())) &&
         factory;
}

inline vs_id_t IdOf(uint32_t id) {
  vs_id_t out;
  std::memcpy(out.id, &id, 4);
  return out;
}

// Member call numbers as the "Members" column shows them: each followed by one blank.
inline std::string MembersText(const std::vector<std::string>& numbers) {
  std::string out;
  for (const std::string& n : numbers) out += n + ' ';
  return out;
}

template <class... Inserts>
std::string Format(int id, const Inserts&... inserts) {
  char buffer[1024] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}

// The groups of one kind for one system, in the order the service listed them, with their
// records and the member lists read so far. Records stay after an item is removed.
template <class K>
class GroupCache final : public Ferovan::CPidlContainer {
 public:
  using Record = typename K::Record;

  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & platform::shell::SHCONTF_NONFOLDERS)) return platform::com::S_OK;
    try {
      platform::ui::WaitCursor wait;
      // The session is ended on every way out, a failure included.
      frvtools::TelvoSession session;
      K::Fill(session, [&](const Record& record) {
        const uint32_t id = K::IdOf(record);
        LPITEMIDLIST item = Ferovan::MakeTaggedItem(K::kTag, id);
        if (!item) return;  // the allocator has reported it
        items.push_back(item);
        records_[id] = record;
      });
      session.end();
    } catch (const platform::com::ComError& e) {
      return frvtools::report_failure(K::trace_channel(), window, e);
    }
    return platform::com::S_OK;
  }

  static uint32_t IdOfItem(LPCITEMIDLIST item) { return Ferovan::TaggedItemKey<uint32_t>(item, K::kTag); }

  // The record of an item; e_unknown_pidl when its id is not held.
  Record Find(LPCITEMIDLIST item) const {
    std::lock_guard hold(lock_);
    auto it = records_.find(IdOfItem(item));
    if (it == records_.end()) throw e_unknown_pidl();
    return it->second;
  }
  // The record of an item, or none.
  std::optional<Record> Lookup(LPCITEMIDLIST item) const {
    try {
      return Find(item);
    } catch (const e_unknown_pidl&) {
      return std::nullopt;
    }
  }
  // Appends an item for a new group and stores its record.
  void Add(const Record& record) {
    std::lock_guard hold(lock_);
    const uint32_t id = K::IdOf(record);
    LPITEMIDLIST item = Ferovan::MakeTaggedItem(K::kTag, id);
    if (!item) return;
    items_.push_back(item);
    records_[id] = record;
  }
  // Replaces the record of a group the cache holds; other records are not taken.
  void Replace(const Record& record) {
    std::lock_guard hold(lock_);
    auto it = records_.find(K::IdOf(record));
    if (it != records_.end()) it->second = record;
  }

  // The member call numbers of group `id`: the held list while the cache is not stale, else
  // read in a session of its own. A service error is shown (no window) and gives none; a group
  // the server gives no list for gives none.
  std::optional<std::vector<std::string>> Members(uint32_t id) {
    if (!stale_) {
      auto it = members_.find(id);
      if (it != members_.end()) return it->second;
    }
    try {
      frvtools::TelvoSession session;
      std::vector<std::string> numbers;
      const bool listed = K::ReadMembers(session, id, numbers);
      session.end();
      if (!listed) return std::nullopt;
      stale_ = false;
      return members_[id] = std::move(numbers);
    } catch (const platform::com::ComError& e) {
      frvtools::report_failure(K::trace_channel(), HWND{}, e);
      return std::nullopt;
    }
  }
  // After a dialog changed group `id`: a held member list is read again.
  void Reread(uint32_t id) {
    if (stale_ || !members_.count(id)) return;
    members_.erase(id);
    Members(id);
  }
  void MarkStale() {
    stale_ = true;
    members_.clear();
  }
  bool stale() const { return stale_; }

 private:
  std::map<uint32_t, Record> records_;
  std::map<uint32_t, std::vector<std::string>> members_;
  bool stale_ = true;
};

class GroupItem : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
};

template <class K>
struct GroupTraits {
  static const platform::ui::ModuleResources& module_resources() { return K::module_resources(); }
  static platform::TraceChannel trace_channel() { return K::trace_channel(); }
  class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};
  static constexpr unsigned kExploreCommand = 0xFFFFFFFF;
  static constexpr unsigned kOpenCommand = 0xFFFFFFFE;
  static constexpr const char* kViewGroup = "Groups";
  static constexpr bool kAttributesWithoutItems = false;
};

template <class K>
class GroupFolder final : public Ferovan::RowFolder<GroupFolder<K>, GroupItem, GroupCache<K>, GroupTraits<K>,
                                                    Ferovan::IFrvNotificationHandler> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item adjust_menu icons_of clear_items registration icons OnBackgroundCommand kNotificationProfiles"};
  using Cache = GroupCache<K>;
  using Record = typename K::Record;
  static constexpr platform::com::CLSID kClsid = K::kClsid;
  static const char* class_name() { return K::class_name(); }
  static std::span<const Ferovan::FolderColumn> columns() { return K::columns(); }
  static std::span<const int> icons() { return K::icons(); }
  static std::pair<int, int> icons_of(int) { return {K::kClosedIcon, K::kOpenIcon}; }
  static std::span<const Ferovan::MenuVerb> item_verbs() {
    static constexpr Ferovan::MenuVerb verbs[] = {{"delete", kDelete}, {"properties", kProperties}};
    return verbs;
  }

  Record record_of(LPCITEMIDLIST item) { return this->GetContainer().Find(item); }

  // The member column of a group the server gives no member list for is E_FAIL.
  std::string column_text(const GroupItem& item, int column) {
    const Record r = record_of(item.list());
    const auto table = columns();
    if (column < 0 || static_cast<size_t>(column) >= table.size()) return {};
    const int title = table[static_cast<size_t>(column)].title;
    if (title != K::kMembersTitle) return K::Text(r, title);
    auto members = this->GetContainer().Members(K::IdOf(r));
    if (!members) throw Ferovan::CPidlContainer::e_unknown_pidl();
    return MembersText(*members);
  }
  int image_index(const GroupItem& item) { return K::Image(record_of(item.list())); }
  std::string name_of(LPCITEMIDLIST item) { return K::Name(record_of(item)); }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    namespace shell = platform::shell;
    return requested & (shell::SFGAO_HASSUBFOLDER | shell::SFGAO_CANDELETE | shell::SFGAO_HASPROPSHEET);
  }
  Ferovan::RowMenuChoice menu_of(const std::vector<Ferovan::CPidl>& items, bool background) {
    if (background) return std::pair{IDM_NEW, 0u};
    if (items.size() <= 1) return std::pair{IDM_ONE, kProperties};
    return std::pair{IDM_MANY, 0u};
  }
  // Properties needs the kind's dialog class: without a module that provides it, it is greyed.
  // New stays offered, so that choosing it says in a box why no group can be made here.
  void adjust_menu(platform::ui::Menu& menu, uint32_t first, int resource) {
    if (resource != IDM_ONE) return;
    if (ClassAvailable(K::kDialogClass)) return;
    menu.enable(first + (kProperties - Ferovan::kMenuCommandBase), false);
  }

  bool is_item(LPCITEMIDLIST item) const { return Ferovan::IsTaggedItem(item, K::kTag, 4); }
  int compare(platform::shell::LPARAM parameter, const GroupItem& a, const GroupItem& b) {
    return K::Compare(record_of(a.list()), record_of(b.list()), columns()[static_cast<size_t>(parameter & 0xFFFF)].title);
  }

  HRESULT clear_items() {
    this->GetContainer().Clear();
    this->GetContainer().MarkStale();
    return platform::com::S_OK;
  }

  // A change of the kind's groups made elsewhere (any of the kind's profiles): the folder forgets
  // its content and its views read it again. The sign-up is tried once per folder object after a
  // listing, on an online system.
  static constexpr auto kNotificationProfiles = K::kProfiles;
  frvnfclient::NotificationRegistration& registration() { return registration_; }

  HRESULT OnBackgroundCommand(HWND invoking, unsigned command) { return OnMenuCommand(invoking, command, {}, true); }

  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<Ferovan::CPidl>& items, bool background) {
    if (background) {
      if (command != kNew) return platform::com::E_INVALIDARG;
      return this->InCall([&] { return New(invoking); });
    }
    if (items.empty()) return platform::com::E_INVALIDARG;
    if (command == kProperties) return this->InCall([&] { return Properties(invoking, items[0]); });
    if (command == kDelete) return this->InCall([&] { return Delete(invoking, items); });
    return platform::com::E_INVALIDARG;
  }

  static HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
    return GroupFolder::create_instance(outer, riid, ppv);
  }

 private:
  // The kind's dialog object; when it cannot be made (no module provides the class) the event
  // is written and the user is told in a box.
  HRESULT OpenDialog(HWND invoking, platform::com::ComPtr<typename K::Dialog>* dialog) {
    return Ferovan::OpenDialogObject(K::kDialogClass, dialog, invoking, platform::ui::load_string(IDS_NO_DIALOG),
                                     platform::ui::load_string(IDS_KIND_NAME));
  }

  HRESULT New(HWND invoking) {
    try {
      unsigned maximum = 0;
      {
        frvtools::TelvoSession session;
        frvtools::check_call(FrvGetTelvoSysParamEx(K::kMaxParameter, &maximum, session.telvo()));
        session.end();
      }
      if (this->GetContainer().size() >= maximum) {
        platform::ui::message_box(invoking, Format(IDS_LIMIT, maximum), platform::ui::load_string(IDS_LIMIT_CAPTION),
                                  platform::ui::MB_OK);
        return platform::com::E_FAIL;
      }
    } catch (const platform::com::ComError& e) {
      return frvtools::report_failure(K::trace_channel(), invoking, e);
    }
    platform::com::ComPtr<typename K::Dialog> dialog;
    HRESULT hr = OpenDialog(invoking, &dialog);
    if (platform::com::FAILED(hr)) return hr;
    hr = dialog->DoModal(invoking);
    if (hr != platform::com::S_OK) return hr;
    Record* record = nullptr;
    hr = K::Read(dialog.get(), &record);
    if (hr != platform::com::S_OK || !record) {
      platform::com::CoTaskMemFree(record);
      return platform::com::FAILED(hr) ? hr : platform::com::E_FAIL;
    }
    this->GetContainer().Add(*record);
    platform::com::CoTaskMemFree(record);
    return this->AnnounceFolderChange();
  }

  HRESULT Properties(HWND invoking, const Ferovan::CPidl& item) {
    const auto held = this->GetContainer().Lookup(item.list());
    if (!held) return platform::com::E_FAIL;
    platform::com::ComPtr<typename K::Dialog> dialog;
    HRESULT hr = OpenDialog(invoking, &dialog);
    if (platform::com::FAILED(hr)) return hr;
    hr = K::Select(dialog.get(), K::IdOf(*held));
    if (platform::com::FAILED(hr)) return hr;
    hr = dialog->DoModal(invoking);
    if (hr != platform::com::S_OK && !(K::kReadAfterCancel && hr == platform::com::S_FALSE)) return hr;
    Record* record = nullptr;
    hr = K::Read(dialog.get(), &record);
    if (hr != platform::com::S_OK || !record) {
      platform::com::CoTaskMemFree(record);
      return platform::com::FAILED(hr) ? hr : platform::com::E_FAIL;
    }
    const Record back = *record;
    platform::com::CoTaskMemFree(record);
    this->GetContainer().Replace(back);
    this->GetContainer().Reread(K::IdOf(back));
    this->Notify(static_cast<int32_t>(platform::shell::SHCNE_UPDATEITEM), item.list());
    return platform::com::S_OK;
  }

  // Asks once, then deletes the selected groups in selection order in one session; a failure is
  // shown and ends the loop, groups deleted before it stay deleted.
  HRESULT Delete(HWND invoking, const std::vector<Ferovan::CPidl>& items) {
    std::vector<std::pair<const Ferovan::CPidl*, Record>> groups;
    for (const Ferovan::CPidl& item : items) {
      auto record = this->GetContainer().Lookup(item.list());
      if (record) groups.emplace_back(&item, *record);
      else if (!K::kSkipUnknown) return platform::com::E_FAIL;
    }
    if (groups.empty()) return platform::com::S_OK;  // nothing known is left to delete
    const bool one = items.size() == 1;
    const std::string text = one ? K::Question(groups[0].second) : Format(IDS_ASK_MANY, static_cast<unsigned>(items.size()));
    if (platform::ui::message_box(invoking, text, platform::ui::load_string(one ? IDS_CONFIRM_ONE : IDS_CONFIRM_MANY),
                                  platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING) != platform::ui::IDYES)
      return platform::com::S_OK;
    try {
      frvtools::TelvoSession session;
      for (const auto& [item, record] : groups) {
        frvtools::check_call(K::Delete(session, K::IdOf(record)));
        this->GetContainer().Remove(item->list());
        this->Notify(static_cast<int32_t>(platform::shell::SHCNE_RMDIR), item->list());
      }
      session.end();
    } catch (const platform::com::ComError& e) {
      return frvtools::report_failure(K::trace_channel(), invoking, e);
    }
    return platform::com::S_OK;
  }

  frvnfclient::NotificationRegistration registration_;
};

}  // namespace frvgroupings
