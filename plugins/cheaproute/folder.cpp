// The LCR folder, its cache and menu, the import's writes and the public-holiday dialog.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cheaproute.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/display_name.h"
#include "ferovan/row_folder.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "platform/shell/constants.h"
#include "platform/shell/strret.h"
#include "ui/dialog.h"
#include "ui/host.h"

namespace frvcheaproute {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_POINTER;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::FolderColumn;

namespace {

constexpr uint8_t kTag[4] = {'L', 'c', 'r', 1};

template <class T>
using VarArray = Ferovan::CAutoCoTaskMemFreeVarArray<T>;
using TaskMem = Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree>;

uint32_t word(const vs_id_t& id) {
  uint32_t n = 0;
  std::memcpy(&n, &id, sizeof n);
  return n;
}
// Ids as 4-byte strings in storage order.
uint32_t byte_order(const vs_id_t& id) {
  uint8_t b[4];
  std::memcpy(b, &id, 4);
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}
template <size_t N>
std::string bounded(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
template <size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

std::string load(int id) { return ui::load_string(id); }

}  // namespace

const platform::ui::ModuleResources& module_resources();

std::array<uint8_t, 4> EntryKey(uint32_t n) {
  return {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
          static_cast<uint8_t>(n)};
}

bool IsLcrItem(LPCITEMIDLIST pidl) {
  return pidl && shell::item_cb(pidl) == 10 && std::memcmp(pidl->mkid.abID, kTag, sizeof kTag) == 0;
}

// ============================================================ cache

HRESULT CLcrPidlContainer::GetPidls(HWND, Ferovan::DWORD, std::vector<LPITEMIDLIST>& items) {
  entries_.clear();
  areas_.clear();
  providers_.clear();
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      telvo::ITelvo* t = session.telvo();
      vs_lcrareaidinfolist_t* areas = nullptr;
      HRESULT hr = t->lcrareaidinfolist_get(&areas);
      VarArray<vs_lcrareaidinfolist_t> areas_guard(areas);
      frvtools::check_call(hr);
      for (u_int i = 0; areas && i < areas->vs_lcrareaidinfolist_t_len; ++i)
        areas_[byte_order(areas->vs_lcrareaidinfolist_t_val[i].lcrareaid)] = areas->vs_lcrareaidinfolist_t_val[i];
      vs_lcrprovinfolist_t* providers = nullptr;
      hr = t->lcrprovinfolist_get(&providers);
      VarArray<vs_lcrprovinfolist_t> providers_guard(providers);
      frvtools::check_call(hr);
      for (u_int i = 0; providers && i < providers->vs_lcrprovinfolist_t_len; ++i)
        providers_[byte_order(providers->vs_lcrprovinfolist_t_val[i].provid)] = providers->vs_lcrprovinfolist_t_val[i];
      uint32_t running = 1;
      for (auto& [key, area] : areas_) {
        vs_id_t id = area.lcrareaid;
        vs_lcrtimeinfolist_t* times = nullptr;
        hr = t->lcrtimeinfolist_get(&id, &times);
        VarArray<vs_lcrtimeinfolist_t> times_guard(times);
        if (com::FAILED(hr)) {
          FrvReportError(0, FrvComError::from_thread(hr));  // this area contributes nothing
          continue;
        }
        for (u_int i = 0; times && i < times->vs_lcrtimeinfolist_t_len; ++i) {
          if (running == 0) break;  // every key of four bytes is given
          entries_[EntryKey(running++)] = times->vs_lcrtimeinfolist_t_val[i];
        }
      }
      session.end();
    });
  } catch (const ComError& e) {
    entries_.clear();
    FrvReportError(0, e);
    return e.error();
  }
  for (const auto& [key, entry] : entries_) {
    uint8_t payload[8];
    std::memcpy(payload, kTag, 4);
    std::memcpy(payload + 4, key.data(), 4);
    CPidl item;
    if (!item.Create(payload, sizeof payload)) return com::E_OUTOFMEMORY;
    items.push_back(item.Detach());
  }
  return S_OK;
}

CLcrPidlContainer::Entry CLcrPidlContainer::Find(LPCITEMIDLIST item) const {
  if (!IsLcrItem(item)) throw e_unknown_pidl();
  std::array<uint8_t, 4> key;
  std::memcpy(key.data(), item->mkid.abID + 4, 4);
  std::lock_guard hold(lock_);
  auto it = entries_.find(key);
  if (it == entries_.end()) throw e_unknown_pidl();
  Entry e;
  e.time = it->second;
  auto area = areas_.find(byte_order(e.time.lcrtimeareaid));
  if (area != areas_.end()) e.area = bounded(area->second.lcrareaname.tlnname);
  const vs_id_t& first = e.time.lcrprovidlist[0];
  if (word(first) == 0) {
    e.default_provider = true;
  } else {
    auto p = providers_.find(byte_order(first));
    if (p != providers_.end()) e.provider = bounded(p->second.provname.lcrprovname);
  }
  return e;
}

// ============================================================ import writes

namespace {

void report(const ComError& e) { FrvReportError(0, e); }

// Runs one step of the import in a session of its own; a failure is shown and ends the step.
template <class Body>
void step(Body&& body) {
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      body(session.telvo());
      session.end();
    });
  } catch (const ComError& e) {
    report(e);
  }
}

// One create of the import: a failure is shown and the import goes on.
template <class Body>
void create(Body&& body) {
  try {
    frvtools::as_com_error(body);
  } catch (const ComError& e) {
    report(e);
  }
}

// The id of the area named `name` (all zero when there is none).
vs_id_t AreaIdByName(telvo::ITelvo* t, const std::string& name) {
  vs_lcrareaidinfolist_t* areas = nullptr;
  HRESULT hr = t->lcrareaidinfolist_get(&areas);
  VarArray<vs_lcrareaidinfolist_t> guard(areas);
  frvtools::check_call(hr);
  for (u_int i = 0; areas && i < areas->vs_lcrareaidinfolist_t_len; ++i)
    if (bounded(areas->vs_lcrareaidinfolist_t_val[i].lcrareaname.tlnname) == name) return areas->vs_lcrareaidinfolist_t_val[i].lcrareaid;
  return vs_id_t{};
}

}  // namespace

void ApplyLcrFile(const LcrFile& file) {
  step([](telvo::ITelvo* t) {
    vs_lcrholiinfolist_t* list = nullptr;
    HRESULT hr = t->lcrholiinfolist_get(&list);
    VarArray<vs_lcrholiinfolist_t> guard(list);
    frvtools::check_call(hr);
    for (u_int i = 0; list && i < list->vs_lcrholiinfolist_t_len; ++i) {
      vs_bool_t* ok = nullptr;
      hr = t->lcrholi_delete(&list->vs_lcrholiinfolist_t_val[i], &ok);
      TaskMem ok_guard(ok);
      frvtools::check_call(hr);
    }
  });
  step([](telvo::ITelvo* t) {
    vs_lcrprovinfolist_t* list = nullptr;
    HRESULT hr = t->lcrprovinfolist_get(&list);
    VarArray<vs_lcrprovinfolist_t> guard(list);
    frvtools::check_call(hr);
    for (u_int i = 0; list && i < list->vs_lcrprovinfolist_t_len; ++i) {
      vs_bool_t* ok = nullptr;
      hr = t->lcrprov_delete(&list->vs_lcrprovinfolist_t_val[i], &ok);
      TaskMem ok_guard(ok);
      frvtools::check_call(hr);
    }
  });
  step([](telvo::ITelvo* t) {
    vs_lcrareaidinfolist_t* areas = nullptr;
    HRESULT hr = t->lcrareaidinfolist_get(&areas);
    VarArray<vs_lcrareaidinfolist_t> guard(areas);
    frvtools::check_call(hr);
    std::vector<vs_lcrarearnrinfo_t> prefixes;
    for (u_int i = 0; areas && i < areas->vs_lcrareaidinfolist_t_len; ++i) {
      vs_id_t id = areas->vs_lcrareaidinfolist_t_val[i].lcrareaid;
      vs_lcrarearnrinfolist_t* list = nullptr;
      hr = t->lcrarearnrinfolist_get(&id, &list);
      VarArray<vs_lcrarearnrinfolist_t> list_guard(list);
      frvtools::check_call(hr);
      for (u_int k = 0; list && k < list->vs_lcrarearnrinfolist_t_len; ++k) prefixes.push_back(list->vs_lcrarearnrinfolist_t_val[k]);
    }
    for (vs_lcrarearnrinfo_t& p : prefixes) {
      vs_bool_t* ok = nullptr;
      hr = t->lcrarearnr_delete(&p, &ok);
      TaskMem ok_guard(ok);
      frvtools::check_call(hr);
    }
  });

  std::map<int, vs_id_t> provider_ids, area_ids;  // file number -> id the system gave
  std::map<std::string, vs_id_t> area_names;      // areas made by this import
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      telvo::ITelvo* t = session.telvo();
      for (uint32_t date : file.holidays)
        create([&] {
          vs_lcrholiinfo_t record{date};
          vs_bool_t* ok = nullptr;
          HRESULT hr = t->lcrholi_create(&record, &ok);
          TaskMem guard(ok);
          frvtools::check_call(hr);
        });
      for (const LcrProvider& p : file.providers)
        create([&] {
          vs_lcrprovinfo_t record{};
          put(record.provrnr.tbedialnr, p.prefix);
          put(record.provname.lcrprovname, p.name);
          vs_lcrprovinfo_t* made = nullptr;
          HRESULT hr = t->lcrprov_create(&record, &made);
          TaskMem guard(made);
          frvtools::check_call(hr);
          if (made) provider_ids[p.number] = made->provid;
        });
      for (const LcrArea& a : file.areas)
        create([&] {
          vs_lcrarearnrinfo_t record{};
          put(record.lcrarearnr.tbedialnr, a.prefix);
          put(record.lcrareaname.tlnname, a.name);
          auto known = area_names.find(a.name);
          const bool fresh = known == area_names.end();
          if (!fresh) record.lcrareaid = known->second;
          vs_lcrarearnrinfo_t* made = nullptr;
          HRESULT hr = t->lcrarearnr_create(&record, &made);
          TaskMem guard(made);
          frvtools::check_call(hr);
          if (!made) return;
          vs_id_t id = made->lcrareaid;
          // A server that answers the request as it was leaves a new area's id out: it is then
          // found by its name.
          if (fresh && word(id) == 0) id = AreaIdByName(t, a.name);
          area_ids[a.number] = id;
          if (fresh) area_names[a.name] = id;
        });
      for (const LcrTime& entry : file.times)
        create([&] {
          vs_lcrtimeinfo_t record{};
          if (entry.area && area_ids.count(*entry.area)) record.lcrtimeareaid = area_ids[*entry.area];
          record.lcrvaliddays = entry.days;
          record.lcrtime = entry.time;
          for (size_t i = 0; i < 3; ++i)
            if (entry.providers[i] && provider_ids.count(*entry.providers[i]))
              record.lcrprovidlist[i] = provider_ids[*entry.providers[i]];
          vs_bool_t* ok = nullptr;
          HRESULT hr = t->lcrtime_create(&record, &ok);
          TaskMem guard(ok);
          frvtools::check_call(hr);
        });
      session.end();
    });
  } catch (const ComError& e) {
    report(e);
  }
}

void RunImport(HWND owner) {
  ui::FileDialogRequest request;
  request.owner = owner;
  request.filters = {{load(IDS_FILTER_LCR), "*.lcr"}, {load(IDS_FILTER_TEXT), "*.txt"}, {load(IDS_FILTER_ALL), "*.*"}};
  request.filter_index = 1;
  request.must_exist = true;
  request.path_must_exist = true;
  const std::optional<std::string> path = ui::host().file_dialog(request);
  if (!path) return;
  ui::WaitCursor wait;
  char text[1024] = {};
  std::ifstream in(*path, std::ios::binary);
  std::ostringstream content;
  if (in) content << in.rdbuf();
  if (!in || in.bad()) {
    Ferovan::FormatResourceString(text, sizeof text, IDS_IMPORT_UNREADABLE, path->c_str());
    ui::host().message_box(owner, text, load(IDS_IMPORT_CAPTION), ui::MB_OK | ui::MB_ICONWARNING);
    return;
  }
  const LcrParse parse = ParseLcrFile(content.str());
  if (!parse.ok()) {
    const int id = parse.error == LcrError::BadDate      ? IDS_IMPORT_BAD_DATE
                   : parse.error == LcrError::LongPrefix ? IDS_IMPORT_LONG_PREFIX
                   : parse.error == LcrError::LongName   ? IDS_IMPORT_LONG_NAME
                                                         : IDS_IMPORT_BAD_HOUR;
    Ferovan::FormatResourceString(text, sizeof text, id, static_cast<int>(parse.line), parse.token.c_str());
    ui::host().message_box(owner, text, load(IDS_IMPORT_CAPTION), ui::MB_OK | ui::MB_ICONWARNING);
    return;
  }
  ApplyLcrFile(parse.file);
}

// ============================================================ public holidays

namespace {

class CLcrHoliDialog final : public ui::Dialog {
 public:
  CLcrHoliDialog() : Dialog(ui::ResourceRef{&module_resources()}, IDD_HOLIDAYS) {}

 protected:
  bool on_init_dialog() override {
    Dialog::on_init_dialog();
    set_datetime(IDC_HOLI_DATE, static_cast<int64_t>(ui::host().clock().wall_time()));
    enable(IDC_HOLI_REMOVE, false);
    fill();
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (id == IDC_HOLI_LIST && code == ui::LBN_SELCHANGE) {
      enable(IDC_HOLI_REMOVE, !selected_items(IDC_HOLI_LIST).empty());
      return true;
    }
    if (id == IDC_HOLI_ADD && code == ui::BN_CLICKED) return add(), true;
    if (id == IDC_HOLI_REMOVE && code == ui::BN_CLICKED) return remove(), true;
    return false;
  }

 private:
  void fill() {
    dates_.clear();
    ctl(IDC_HOLI_LIST).reset_content();
    try {
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session;
        vs_lcrholiinfolist_t* list = nullptr;
        HRESULT hr = session.telvo()->lcrholiinfolist_get(&list);
        VarArray<vs_lcrholiinfolist_t> guard(list);
        frvtools::check_call(hr);
        for (u_int i = 0; list && i < list->vs_lcrholiinfolist_t_len; ++i)
          dates_.push_back(list->vs_lcrholiinfolist_t_val[i].lcrholidate);
        session.end();
      });
    } catch (const ComError& e) {
      dates_.clear();
      FrvReportError(handle(), e);
    }
    std::sort(dates_.begin(), dates_.end());
    for (uint32_t d : dates_) ctl(IDC_HOLI_LIST).add_string(HolidayText(d), d);
  }

  void add() {
    const std::time_t picked = static_cast<std::time_t>(ctl(IDC_HOLI_DATE).datetime);
    std::tm tm{};
    std::optional<uint32_t> date;
    if (localtime_r(&picked, &tm)) date = HolidayDate(tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    if (!date) {
      ui::host().message_box(handle(), load(IDS_HOLIDAY_UNENCODABLE), title(), ui::MB_OK | ui::MB_ICONWARNING);
      return;
    }
    if (std::find(dates_.begin(), dates_.end(), *date) != dates_.end()) return;
    try {
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session;
        vs_lcrholiinfo_t record{*date};
        vs_bool_t* ok = nullptr;
        HRESULT hr = session.telvo()->lcrholi_create(&record, &ok);
        TaskMem guard(ok);
        frvtools::check_call(hr);
        session.end();
      });
    } catch (const ComError& e) {
      FrvReportError(handle(), e);
    }
    fill();
  }

  // Deletes the selected dates by the value the system stored, one session each.
  void remove() {
    for (;;) {
      const std::vector<int> chosen = selected_items(IDC_HOLI_LIST);
      if (chosen.empty()) break;
      const int index = chosen.front();
      vs_lcrholiinfo_t record{static_cast<uint32_t>(ctl(IDC_HOLI_LIST).items[static_cast<size_t>(index)].data)};
      try {
        frvtools::as_com_error([&] {
          frvtools::TelvoSession session;
          vs_bool_t* ok = nullptr;
          HRESULT hr = session.telvo()->lcrholi_delete(&record, &ok);
          TaskMem guard(ok);
          frvtools::check_call(hr);
          session.end();
        });
      } catch (const ComError& e) {
        FrvReportError(handle(), e);
        return;
      }
      ctl(IDC_HOLI_LIST).delete_string(index);
    }
    enable(IDC_HOLI_REMOVE, false);
    fill();
  }

  std::vector<uint32_t> dates_;
};

}  // namespace

void ShowHolidays(HWND owner) {
  ui::ModuleScope scope(module_resources());
  CLcrHoliDialog dialog;
  dialog.do_modal(owner);
}

// ============================================================ folder and menu

namespace {

class CLcrPidl : public CPidl {
 public:
  using CPidl::CPidl;
};

const FolderColumn kColumns[] = {{IDS_COL_AREA, 0, 70}, {IDS_COL_DAYS, 0, 70}, {IDS_COL_TIME, 0, 70}, {IDS_COL_PROVIDER, 0, 70}};
constexpr int kIcons[] = {IDI_FOLDER};
const Ferovan::MenuVerb kVerbs[] = {{"editlcr", ID_EDITLCR}, {"editholi", ID_EDITHOLI}, {"importlcr", ID_IMPORTLCR}};

class CLcrFolder;

// The menu of the folder and of its items (menu 206).
class CLcrMenu final : public Ferovan::CItemMenu<CLcrMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kVerbs; }
  static const ui::ModuleResources& module_resources() { return frvcheaproute::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_LCR, first,
                                 Ferovan::kMenuCommandBase);
  }
  HRESULT OnCommand(HWND invoking, unsigned command);
};

// Invalidates the folder and tells its views to read it again.
HRESULT refresh(shell::IShellFolder* folder, LPCITEMIDLIST list) {
  if (!folder) return S_OK;
  ComPtr<Ferovan::IFrvShellFolder> own;
  if (com::SUCCEEDED(folder->QueryInterface(Ferovan::IFrvShellFolder::iid, own.put_void()))) own->InvalidateContent();
  ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  if (com::FAILED(folder->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void()))) return S_OK;
  return notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), list, nullptr);
}

HRESULT CLcrMenu::OnCommand(HWND invoking, unsigned command) {
  switch (command) {
    case ID_EDITLCR: {
      ComPtr<Ferovan::IFrvcheaproutedlg> dialog;
      HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_Frvcheaproutedlg, &dialog);
      if (com::FAILED(hr)) return hr;
      hr = dialog->DoModal(invoking);
      if (com::FAILED(hr)) return hr;
      return refresh(Folder(), FolderList());
    }
    case ID_EDITHOLI:
      ShowHolidays(invoking);
      return S_OK;
    case ID_IMPORTLCR:
      RunImport(invoking);
      return refresh(Folder(), FolderList());
    default:
      return E_INVALIDARG;
  }
}

inline constexpr char kCheaprouteTrace[] = "frvcheaproute";
using CheaprouteTraits = Ferovan::OwnMenuRowTraits<&module_resources, kCheaprouteTrace>;

class CLcrFolder final : public Ferovan::RowFolder<CLcrFolder, CLcrPidl, CLcrPidlContainer, CheaprouteTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item create_item_menu create_background_menu icons"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureExtLCR;
  static const char* class_name() { return "CLcrFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }

  std::string column_text(const CLcrPidl& item, int column) {
    const CLcrPidlContainer::Entry e = GetContainer().Find(item.list());
    switch (column) {
      case 0:
        return e.area;
      case 1:
        return e.time.lcrvaliddays == kWeekdays                                         ? load(IDS_WEEKDAYS)
               : e.time.lcrvaliddays == 96 || e.time.lcrvaliddays == kWeekend ? load(IDS_WEEKEND)
                                                                                        : std::string();
      case 2: {
        char text[16];
        std::snprintf(text, sizeof text, "%02u:%02u", e.time.lcrtime / 3600, (e.time.lcrtime % 3600) / 60);
        return text;
      }
      default:
        return e.default_provider ? load(IDS_DEFAULT_PROVIDER) : e.provider;
    }
  }

  // Column 0 orders by area name, then by the day mask from bit 0 up, then by hour and minute;
  // the other columns leave the order as it is.
  int compare(shell::LPARAM lparam, const CLcrPidl& a, const CLcrPidl& b) {
    const CLcrPidlContainer::Entry x = GetContainer().Find(a.list()), y = GetContainer().Find(b.list());
    if ((lparam & 0xFFFF) != 0) return 0;
    const int names = x.area.compare(y.area);
    if (names != 0) return names < 0 ? -1 : 1;
    for (uint32_t bit = 1; bit <= 0x80; bit <<= 1) {
      const int p = (x.time.lcrvaliddays & bit) ? 1 : 0, q = (y.time.lcrvaliddays & bit) ? 1 : 0;
      if (p != q) return p - q;
    }
    const int hx = static_cast<int>(x.time.lcrtime / 3600), hy = static_cast<int>(y.time.lcrtime / 3600);
    if (hx != hy) return hx < hy ? -1 : 1;
    const int mx = static_cast<int>(x.time.lcrtime % 3600 / 60), my = static_cast<int>(y.time.lcrtime % 3600 / 60);
    return mx < my ? -1 : mx > my ? 1 : 0;
  }

  int image_index(const CLcrPidl&) { return 0; }
  bool is_item(LPCITEMIDLIST item) const { return IsLcrItem(item); }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET);
  }
  std::string name_of(LPCITEMIDLIST pidl) {
    const CLcrPidlContainer::Entry e = GetContainer().Find(pidl);
    return e.area + " " + column_text(CLcrPidl(pidl), 1) + " " + column_text(CLcrPidl(pidl), 2);
  }
  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    return make_menu(count, items, riid, ppv);
  }
  HRESULT create_background_menu(com::REFIID riid, void** ppv) { return make_menu(0, nullptr, riid, ppv); }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    return AnnounceChange(event, item1, item2);
  }

 private:
  HRESULT make_menu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    auto scope = Enter();
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = CLcrMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void());
    if (com::FAILED(hr)) return hr;
    auto* own = static_cast<CLcrMenu*>(menu.get());
    own->SetFolder(AsShellFolder(), AbsoluteList().list());
    if (count) own->SetItems(count, items);
    return menu->QueryInterface(riid, ppv);
  }
};

}  // namespace

HRESULT CreateLcrFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CLcrFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvcheaproute
