// The folder "Demo timers": a list folder of the kit (ferovan/row_folder.h) whose container reads
// the system's timers once per system through the service (frvtools/service_calls.h), one tagged
// item per timer (ferovan/tagged_item.h) carrying the timer's number; the texts come from the
// container's records. Its menus are the resource table's: "Set a timer..." on the background,
// "Properties" on one timer.
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "demo.h"
#include "ferovan/guards.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvdemo_classes.h"
#include "frvtools/service_calls.h"
#include "platform/shell/constants.h"

namespace frvdemo {

namespace com = platform::com;
namespace shell = platform::shell;
using com::E_INVALIDARG;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

namespace {

constexpr const char* kTag = "DMT";  // an item: the tag, version 1, the timer's number (4 bytes)

uint32_t timer_of(LPCITEMIDLIST item) { return Ferovan::TaggedItemKey<uint32_t>(item, kTag); }

// The traits of the module: its resources, its trace channel and the item menu's open commands
// (a timer opens nothing).
struct DemoTraits {
  static const platform::ui::ModuleResources& module_resources() { return frvdemo::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvdemo::trace_channel(); }
  struct NotHeld : CPidlContainer::e_unknown_pidl {};
  static constexpr unsigned kExploreCommand = 0xFFFFFFFF, kOpenCommand = 0xFFFFFFFE;
  static constexpr const char* kViewGroup = "Demo";
  static constexpr bool kAttributesWithoutItems = false;
};

// The timers of one system, read once: the items and a record per timer.
class TimerContainer : public CPidlContainer {
 public:
  HRESULT GetPidls(shell::HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    std::vector<vs_zeitinfo_t> read;
    const bool ok = frvtools::reported(trace_channel(), window, [&] {
      frvtools::with_session<telvo::ITelvo2>([&](telvo::ITelvo2* t) {
        vs_zeitinfolist_t* list = nullptr;
        const HRESULT hr = t->zeitinfolist_get(&list);
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_zeitinfolist_t> owned(list);
        frvtools::check_call(hr);
        if (list) read.assign(list->vs_zeitinfolist_t_val, list->vs_zeitinfolist_t_val + list->vs_zeitinfolist_t_len);
      });
    });
    if (!ok) return com::E_FAIL;  // shown; the folder lists nothing
    records_.clear();
    for (const vs_zeitinfo_t& timer : read) {
      LPITEMIDLIST item = Ferovan::MakeTaggedItem(kTag, static_cast<uint32_t>(timer.ttype));
      if (!item) return com::E_OUTOFMEMORY;
      items.push_back(item);
      records_[static_cast<uint32_t>(timer.ttype)] = timer;
    }
    return S_OK;
  }

  // The record of `item`; an item of the folder it does not hold throws NotHeld.
  vs_zeitinfo_t Record(LPCITEMIDLIST item) const {
    const uint32_t key = timer_of(item);
    std::lock_guard hold(lock_);
    auto it = records_.find(key);
    if (!filled_ || it == records_.end()) throw DemoTraits::NotHeld();
    return it->second;
  }
  std::vector<vs_zeitinfo_t> Records() const {
    std::lock_guard hold(lock_);
    std::vector<vs_zeitinfo_t> out;
    for (const auto& [key, timer] : records_) out.push_back(timer);
    return out;
  }

 private:
  std::map<uint32_t, vs_zeitinfo_t> records_;
};

struct DemoItem : CPidl {
  using CPidl::CPidl;
};

const Ferovan::FolderColumn kColumns[] = {{IDS_COL_TIMER, 0, 260}, {IDS_COL_VALUE, 1, 60}, {IDS_COL_UNIT, 0, 100}};
constexpr Ferovan::MenuVerb kVerbs[] = {{"properties", ID_PROPERTIES}};

class DemoFolder final : public Ferovan::RowFolder<DemoFolder, DemoItem, TimerContainer, DemoTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item ensure_items"};
  static constexpr com::CLSID kClsid = CLSID_DemoTimers;
  static const char* class_name() { return "CDemoFolder"; }
  static std::span<const Ferovan::FolderColumn> columns() { return kColumns; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kVerbs; }

  // An item call reads the timers first where they are not read yet (after a write).
  HRESULT ensure_items(shell::HWND owner) {
    return GetContainer().EnsureItemsLoaded(AsShellFolder(), owner, shell::SHCONTF_NONFOLDERS);
  }
  bool is_item(LPCITEMIDLIST item) const { return Ferovan::IsTaggedItem(item, kTag, sizeof(uint32_t)); }
  std::string column_text(const DemoItem& item, int column) {
    const vs_zeitinfo_t timer = Record(item);
    if (column == 0) return timer_name(timer.ttype);
    if (column == 1) return std::to_string(timer.tvalue);
    return unit_name(timer.tunit);
  }
  int image_index(const DemoItem&) { return 0; }
  int compare(shell::LPARAM column, const DemoItem& a, const DemoItem& b) {
    const vs_zeitinfo_t x = Record(a), y = Record(b);
    if ((column & 0xFFFF) == 1) return x.tvalue < y.tvalue ? -1 : x.tvalue > y.tvalue ? 1
                                                                                      : 0;
    return column_text(a, static_cast<int>(column & 0xFFFF)).compare(column_text(b, static_cast<int>(column & 0xFFFF)));
  }
  std::string name_of(LPCITEMIDLIST item) { return timer_name(Record(DemoItem(item)).ttype); }
  com::ULONG attributes(LPCITEMIDLIST, com::ULONG requested) { return requested & shell::SFGAO_HASPROPSHEET; }

  // The background's menu, or the item menu of one timer (Properties, its default).
  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    if (background) return std::pair{IDM_FOLDER, 0u};
    if (items.size() != 1) return std::nullopt;
    return std::pair{IDM_ITEM, ID_PROPERTIES};
  }
  HRESULT OnMenuCommand(shell::HWND owner, unsigned command, const std::vector<CPidl>& items, bool background) {
    if (background) {
      if (command != ID_SET_TIMER) return E_INVALIDARG;
      return InCall([&] { return Changed(RunSetTimerWizard(owner, GetContainer().Records())); });
    }
    if (command != ID_PROPERTIES || items.size() != 1) return E_INVALIDARG;
    return Traced("OnMenuCommand", [&] {
      return InCall([&] { return Changed(ShowTimerSheet(owner, Record(DemoItem(items[0].list())).ttype)); });
    });
  }

 private:
  vs_zeitinfo_t Record(const DemoItem& item) { return GetContainer().Record(item.list()); }
  // After a write the folder reads its timers again and its views hear of it.
  HRESULT Changed(HRESULT hr) {
    if (hr != S_OK) return hr;
    GetContainer().Clear();
    return AnnounceFolderChange();
  }
};

}  // namespace

HRESULT CreateDemoFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return DemoFolder::create_instance(outer, riid, ppv);
}

}  // namespace frvdemo
