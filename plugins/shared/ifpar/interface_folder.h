// The output-interface folder of the plug-ins that list interface records: one item per
// interface (its number), the columns and sort order the plug-in gives, an item menu with new,
// properties and delete and a background menu with new; a sheet's write is cached and announced
// only after the system took it.
//
// `P` names the plug-in's differences (all static):
//   module_resources(), trace_channel(), class_name(), Container (record, add, update, remove),
//   make_item(ifid), number(item), columns(), icons(), verbs(), cell_text(title, record),
//   compare(title, a, b), attributes(folder, item or null, requested), display_name(folder, flags,
//   record, name), view_stream(mode, out), kItemMenu, kBackgroundMenu, kNewCommand,
//   kPropertiesCommand, kDeleteCommand, kDefaultArt (the type of a new interface's defaults),
//   kDeleteBits (the purposes a delete takes away), kEndSessions (sessions end explicitly),
//   kPropertiesForComputersOnly (properties only for a computer interface, greyed otherwise),
//   kBackgroundWithoutVerbs (the folder's own menu names and accepts no verbs), record_for_command
//   (the record of a command's item), delete_question(record), deleted() (one interface fewer),
//   run_sheet(owner, record, written), choose_columns() (the column set at creation).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ferovan/row_folder.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "ifpar.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvifpar {

// What a sheet tells its folder after a write: the record the system holds, new to the folder or not.
using Written = std::function<void(const Record& record, bool added)>;

template <class P>
struct InterfaceTraits {
  static const platform::ui::ModuleResources& module_resources() { return P::module_resources(); }
  static platform::TraceChannel trace_channel() { return P::trace_channel(); }
  struct NotHeld : Ferovan::CPidlContainer::e_unknown_pidl {};
  static constexpr unsigned kExploreCommand = 0xFFFFFFFF, kOpenCommand = 0xFFFFFFFE;  // the folder's own menus
  static constexpr const char* kViewGroup = "";
  static constexpr bool kAttributesWithoutItems = true;
};

class InterfaceItem : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
};

template <class P>
class InterfaceFolder;

template <class P>
class InterfaceMenu final : public Ferovan::CItemMenu<InterfaceMenu<P>> {
  using Base = Ferovan::CItemMenu<InterfaceMenu<P>>;
  using HRESULT = platform::com::HRESULT;

 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return P::verbs(); }
  static const platform::ui::ModuleResources& module_resources() { return P::module_resources(); }
  InterfaceMenu(InterfaceFolder<P>* folder, bool background) : folder_(folder), background_(background) {}

  HRESULT QueryContextMenu(platform::ui::Menu& menu, uint32_t index, uint32_t first, uint32_t last,
                           uint32_t flags) override {
    if (background_)
      platform::trace(P::trace_channel(), 4, "%s::QueryContextMenu(,%u,%u,%u,%x)", P::class_name(), index, first, last,
                      flags);
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, platform::ui::ResourceRef{&module_resources()},
                                       background_ ? P::kBackgroundMenu : P::kItemMenu, first,
                                       Ferovan::kMenuCommandBase);
    if (platform::com::FAILED(hr)) return hr;
    const bool no_default = (flags & platform::shell::CMF_NODEFAULT) != 0;
    if (background_) {
      if (!no_default) menu.set_default(first + (P::kNewCommand - Ferovan::kMenuCommandBase));
      return hr;
    }
    const unsigned properties = first + (P::kPropertiesCommand - Ferovan::kMenuCommandBase);
    if constexpr (P::kPropertiesForComputersOnly) {
      bool computer = false;
      try {
        if (!this->Items().empty()) computer = folder_->record_of(this->Items()[0].list()).ifpar3.art == VS_IFART_COMPUTER;
      } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
        platform::trace(P::trace_channel(), 1, "%s::QueryContextMenu: unknown pidl", P::class_name());
      }
      if (!computer) {
        menu.enable(properties, false);
        return hr;
      }
    }
    if (!no_default) menu.set_default(properties);
    return hr;
  }

  HRESULT OnCommand(platform::shell::HWND invoking, unsigned command) {
    if (background_) platform::trace(P::trace_channel(), 4, "%s::InvokeCommand()", P::class_name());
    if (command == P::kNewCommand) return folder_->NewInterface(invoking);
    if (background_ || this->Items().empty()) return platform::com::E_INVALIDARG;
    try {
      std::vector<uint32_t> numbers;
      for (const Ferovan::CPidl& item : this->Items()) numbers.push_back(P::number(item.list()));
      if (command == P::kPropertiesCommand) return folder_->Properties(invoking, numbers[0]);
      if (command == P::kDeleteCommand) return folder_->Delete(invoking, numbers);
    } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
      platform::trace(P::trace_channel(), 1, "%s: unknown pidl", P::class_name());
      return platform::com::E_FAIL;
    }
    return platform::com::E_INVALIDARG;
  }

  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t* reserved, char* name, uint32_t size) override {
    if (P::kBackgroundWithoutVerbs && background_ && type == platform::shell::GCS_VERBA) return platform::com::E_FAIL;
    return Base::GetCommandString(offset, type, reserved, name, size);
  }
  HRESULT InvokeCommand(platform::shell::CMINVOKECOMMANDINFO* info) override {
    if (P::kBackgroundWithoutVerbs && background_ && info && reinterpret_cast<uintptr_t>(info->lpVerb) >= 0x10000)
      return platform::com::E_INVALIDARG;
    return Base::InvokeCommand(info);
  }

 private:
  InterfaceFolder<P>* folder_;  // kept alive by the reference SetFolder holds
  bool background_;
};

template <class P>
class InterfaceFolder final : public Ferovan::RowFolder<InterfaceFolder<P>, InterfaceItem, typename P::Container,
                                                        InterfaceTraits<P>> {
  using Base = Ferovan::RowFolder<InterfaceFolder<P>, InterfaceItem, typename P::Container, InterfaceTraits<P>>;
  using HRESULT = platform::com::HRESULT;
  using HWND = platform::shell::HWND;
  using LPCITEMIDLIST = platform::shell::LPCITEMIDLIST;
  using REFIID = platform::com::REFIID;

 public:
  static constexpr Ferovan::RowHooks kHooks{"create_item_menu create_background_menu icons kNoClassId kNoChild kListViewStyle kListViewExStyle"};
  static constexpr platform::com::CLSID kClsid{};
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 5};
  static constexpr Ferovan::ListViewStyle kListViewExStyle{0, 32};
  static const char* class_name() { return P::class_name(); }
  static std::span<const Ferovan::FolderColumn> columns() { return P::columns(); }
  static std::span<const int> icons() { return P::icons(); }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return P::verbs(); }

  Record record_of(LPCITEMIDLIST item) { return this->GetContainer().record(P::number(item)); }

  std::string column_text(const InterfaceItem& item, int column) {
    return P::cell_text(columns()[static_cast<size_t>(column)].title, record_of(item.list()));
  }
  int image_index(const InterfaceItem& item) {
    const auto& h = record_of(item.list()).ifpar3;
    const int base = h.art == VS_IFART_COMPUTER ? 0 : 3;
    return base + (h.ifstate == VS_IFSTATE_KREIERT ? 1 : h.ifstate == VS_IFSTATE_OK ? 0
                                                                                    : 2);
  }
  int compare(platform::shell::LPARAM column, const InterfaceItem& a, const InterfaceItem& b) {
    const Record r = record_of(a.list());
    const Record s = record_of(b.list());
    const size_t c = static_cast<size_t>(column & 0xFFFF);
    if (c >= columns().size()) throw platform::com::ComError(platform::com::E_INVALIDARG);  // a column the set lacks
    return P::compare(columns()[c].title, r, s);
  }
  platform::com::ULONG attributes(LPCITEMIDLIST item, platform::com::ULONG requested) {
    return P::attributes(*this, item, requested);
  }
  HRESULT create_item_menu(platform::com::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return MakeMenu(count, items, false, riid, ppv);
  }
  HRESULT create_background_menu(REFIID riid, void** ppv) { return MakeMenu(0, nullptr, true, riid, ppv); }

  static constexpr HRESULT kNoClassId = platform::com::E_UNEXPECTED;
  static constexpr HRESULT kNoChild = platform::com::E_UNEXPECTED;
  // The item's name is the plug-in's (display_name); this one is the kit's form of it.
  std::string name_of(LPCITEMIDLIST item) { return std::to_string(record_of(item).ifpar3.ifid); }
  // Written here: the plug-in answers the STRRET itself (one in its own narrow form), which no
  // hook of the kit hands over.
  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, Ferovan::DWORD flags, platform::shell::STRRET* name) override {
    if (!name) return platform::com::E_POINTER;
    auto scope = this->Enter();
    return Base::Traced("GetDisplayNameOf", [&]() -> HRESULT {
      return P::display_name(this->AbsoluteList().list(), flags, record_of(pidl), name);
    });
  }
  HRESULT GetViewStateStream(uint32_t mode, platform::com::IStream** out) override {
    auto scope = this->Enter();
    return P::view_stream(mode, out);
  }
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    switch (static_cast<uint32_t>(event)) {
      case platform::shell::SHCNE_CREATE:
      case platform::shell::SHCNE_DELETE:
      case platform::shell::SHCNE_UPDATEITEM:
      case platform::shell::SHCNE_UPDATEDIR: return this->AnnounceChange(event, item1, item2);
      default: return platform::com::E_INVALIDARG;
    }
  }

  void Announce(uint32_t event, uint32_t ifid) {
    platform::shell::LPITEMIDLIST item = P::make_item(ifid);
    OnChange(static_cast<int32_t>(event), item, nullptr);
    platform::shell::free_list(item);
  }

  // What a sheet wrote: cached and announced only after the system took it.
  Written WrittenHere() {
    return [this](const Record& record, bool added) {
      if (added) {
        this->GetContainer().add(record);
        Announce(platform::shell::SHCNE_CREATE, record.ifpar3.ifid);
      } else {
        this->GetContainer().update(record);
        Announce(platform::shell::SHCNE_UPDATEITEM, record.ifpar3.ifid);
      }
    };
  }

  HRESULT NewInterface(HWND owner) {
    return this->InCall([&]() -> HRESULT {
      Record record;
      try {
        platform::ui::WaitCursor wait;
        const platform::com::ULONG version = frvtools::telvo_version();
        frvtools::TelvoSession session;
        record = Default(session.telvo(), version, P::kDefaultArt, VS_IFTYP_V24_1);
        if (P::kEndSessions) session.end();
      } catch (const platform::com::ComError& e) {
        return frvtools::report_failure(P::trace_channel(), 0, e);
      }
      record.ifpar3.ifid = kNewIfid;
      return P::run_sheet(owner, record, WrittenHere());
    });
  }

  HRESULT Properties(HWND owner, uint32_t ifid) {
    return this->InCall([&] { return P::run_sheet(owner, P::record_for_command(this->GetContainer(), ifid), WrittenHere()); });
  }

  HRESULT Delete(HWND owner, const std::vector<uint32_t>& numbers) {
    return this->InCall([&]() -> HRESULT {
      const Record first = P::record_for_command(this->GetContainer(), numbers[0]);
      const auto [text, caption] = P::delete_question(first);
      if (platform::ui::message_box(owner, text, caption, platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING) !=
          platform::ui::IDYES)
        return platform::com::S_FALSE;
      platform::ui::WaitCursor wait;
      try {
        const platform::com::ULONG version = frvtools::telvo_version();
        frvtools::TelvoSession session;
        for (uint32_t ifid : numbers) {
          frvifpar::Delete(session.telvo(), version, ifid, P::kDeleteBits);
          this->GetContainer().remove(ifid);
          P::deleted();
          Announce(platform::shell::SHCNE_DELETE, ifid);
        }
        if (P::kEndSessions) session.end();
      } catch (const platform::com::ComError& e) {
        return frvtools::report_failure(P::trace_channel(), owner, e);
      }
      return platform::com::S_OK;
    });
  }

  // The folder for the absolute list `list`; `stale` clears its cache first.
  static HRESULT Make(LPCITEMIDLIST list, bool stale, REFIID riid, void** ppv) {
    platform::com::ComPtr<platform::shell::IPersistFolder> folder;
    HRESULT hr = Base::create_instance(nullptr, platform::shell::IPersistFolder::iid, folder.put_void());
    if (platform::com::FAILED(hr)) return hr;
    P::choose_columns();
    if (stale) Ferovan::GetCurrentSystemContainer<typename P::Container>().Clear();
    hr = folder->Initialize(list);
    return platform::com::FAILED(hr) ? hr : folder->QueryInterface(riid, ppv);
  }

 private:
  HRESULT MakeMenu(platform::com::ULONG count, LPCITEMIDLIST* items, bool background, REFIID riid, void** ppv) {
    platform::com::ComPtr<platform::shell::IContextMenu> menu;
    HRESULT hr = InterfaceMenu<P>::create_instance(nullptr, platform::shell::IContextMenu::iid, menu.put_void(), this,
                                                   background);
    if (platform::com::FAILED(hr)) return hr;
    auto* impl = static_cast<InterfaceMenu<P>*>(menu.get());
    impl->SetFolder(this->AsShellFolder(), this->AbsoluteList().list());
    if (count) impl->SetItems(count, items);
    return menu->QueryInterface(riid, ppv);
  }
};

}  // namespace frvifpar
