#include "curves.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "charge_data.h"
#include "charges.h"
#include "ferovan/bindings.h"
#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "folders.h"
#include "frvtools/converters.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "platform/shell/constants.h"
#include "platform/shell/strret.h"
#include "service.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace frvcharges {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOTIMPL;
using com::E_POINTER;
using com::HRESULT;
using com::REFIID;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;
using frvtools::check_call;
using shell::HWND;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;
using namespace telvo;

namespace {

constexpr char kCurveTag[] = "gkv";

// Strings, menus, icons and controls of the curve folder and its pages.
constexpr int IDS_PRIVATE = 341;
constexpr int IDS_CURVE_TITLE = 342;
constexpr int IDS_AREA_ERROR = 32779;
constexpr int IDS_AREA_ORDER = 32781;
constexpr int IDM_CURVE = 232;
constexpr unsigned ID_CURVE_PROPERTIES = 32770;
constexpr int IDI_CURVE = 250;
constexpr int IDD_CURVE = 220;
constexpr int IDD_CURVE_GENERAL = 237;
constexpr int IDC_CRV_HEADER = 521, IDC_CRV_ICON = 520, IDC_CRV_BASE = 261, IDC_CRV_BASE_UNIT = 302,
              IDC_CRV_STANDARD = 258;
constexpr int kIncreaseEdits[] = {253, 251, 247, 244};
constexpr int kIncreaseUnits[] = {291, 293, 297, 295};
constexpr int kAreaEdits[] = {262, 264, 260};
constexpr int kAreaUnits[] = {279, 277, 275};
constexpr int IDC_CRVG_ICON = 523, IDC_CRVG_PRIVATE = 249, IDC_CRVG_FROM = 256;

std::string load(int id) { return ui::load_string(id); }

bool Recording() {
  CGebAlgData& holder = CGebAlgData::Instance();
  holder.EnsureLoaded();
  return holder.record().gebtyp == 4;
}

// The accuracy factor of the holder's precision: 10, 100, 1000, else 1.
uint32_t Factor(uint32_t precision) {
  switch (precision) {
    case VS_GEB_GENAUIGKEIT_10: return 10;
    case VS_GEB_GENAUIGKEIT_100: return 100;
    case VS_GEB_GENAUIGKEIT_1000: return 1000;
    default: return 1;
  }
}

// The decimal value of the leading digits of `text` (0 without any).
uint32_t LeadingNumber(const std::string& text) { return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10)); }

std::string Printf(const char* format, auto... values) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// The curves of one gebkurvelist_get (or _default) answer.
template <class M>
std::vector<vs_gebkurve_t> CurveList(ITelvo* server, M method) {
  Ferovan::CAutoCoTaskMemFreeVarArray<vs_gebkurvelist_t> list(nullptr);
  check_call((server->*method)(&list.value));
  std::vector<vs_gebkurve_t> out;
  if (list.value && list.value->vs_gebkurvelist_t_val)
    out.assign(list.value->vs_gebkurvelist_t_val, list.value->vs_gebkurvelist_t_val + list.value->vs_gebkurvelist_t_len);
  return out;
}

}  // namespace

// ---- items and the container

LPITEMIDLIST MakeCurveItem(uint32_t number) { return Ferovan::MakeTaggedItem(kCurveTag, number); }

uint32_t CurveNumber(LPCITEMIDLIST item) { return Ferovan::TaggedItemKey<uint32_t>(item, kCurveTag); }

HRESULT CurveContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  const bool recording = Recording();
  ui::WaitCursor wait;
  std::vector<vs_gebkurve_t> curves;
  vs_gebzuschlag_t surcharge{};
  try {
    frvtools::TelvoSession session;
    curves = CurveList(session.telvo(), &ITelvo::gebkurvelist_get);
    frvtools::TaskBlock<vs_gebzuschlag_t> answer;
    check_call(session.telvo()->gebzuschlag_get(answer.out()));
    surcharge = answer.get();
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), 0, e);
  }
  if (!recording && curves.size() > 1) curves.resize(1);
  curves_.clear();
  for (const vs_gebkurve_t& c : curves) {
    LPITEMIDLIST item = MakeCurveItem(c.kurvennr);
    if (!item) return com::E_OUTOFMEMORY;
    items.push_back(item);
    curves_[c.kurvennr] = c;
  }
  surcharge_ = surcharge;
  (void)window;
  return S_OK;
}

vs_gebkurve_t CurveContainer::curve(uint32_t number) const {
  std::lock_guard hold(lock_);
  auto it = curves_.find(number);
  if (it == curves_.end()) throw e_unknown_pidl();
  return it->second;
}

vs_gebzuschlag_t CurveContainer::surcharge() const {
  std::lock_guard hold(lock_);
  return surcharge_;
}

void CurveContainer::store(const vs_gebkurve_t& record) {
  std::lock_guard hold(lock_);
  curves_[record.kurvennr] = record;
}

CurveContainer& CurrentCurveContainer() { return Ferovan::GetCurrentSystemContainer<CurveContainer>(); }

std::string CurveCellText(int column, const vs_gebkurve_t& c, const vs_gebzuschlag_t& surcharge) {
  CGebAlgData& holder = CGebAlgData::Instance();
  holder.EnsureLoaded();
  const std::string major = CurrencyText(holder.record().waehrung1), minor = CurrencyText(holder.record().waehrung2);
  const auto amount = [](uint32_t v) { return static_cast<int>(v); };
  switch (column) {
    case 0:
      if (surcharge.krvprivat >= 2 && c.kurvennr == static_cast<uint32_t>(surcharge.krvprivat) - 2)
        return Printf("%d %s", amount(c.kurvennr), load(IDS_PRIVATE).c_str());
      return Printf("%d", amount(c.kurvennr));
    case 1: return Printf("%d  %s", amount(surcharge.zuabtax), load(IDS_PULSES).c_str());
    case 2: return Printf("%d  %s", amount(c.sockelbetrag), minor.c_str());
    case 3:
    case 4:
    case 5:
    case 6: {
      const uint32_t v = (&c.steigung1)[column - 3];
      switch (holder.record().genauigkeit) {
        case VS_GEB_GENAUIGKEIT_10: return Printf("%1.1f %s", v / 10.0, minor.c_str());
        case VS_GEB_GENAUIGKEIT_100: return Printf("%1.2f %s", v / 100.0, minor.c_str());
        case VS_GEB_GENAUIGKEIT_1000: return Printf("%1.3f %s", v / 1000.0, minor.c_str());
        default: return Printf("%d %s", amount(v), minor.c_str());
      }
    }
    case 7:
    case 8:
    case 9: return Printf("%d  %s", amount((&c.bereich1)[column - 7]), major.c_str());
    default: return {};
  }
}

namespace {

// ---- the sheet

// Reads curve `number` (entry N of the list is curve N).
struct GebKurveInit {
  bool operator()(const uint32_t& number, vs_gebkurve_t& read) const {
    try {
      frvtools::TelvoSession session;
      const std::vector<vs_gebkurve_t> curves = CurveList(session.telvo(), &ITelvo::gebkurvelist_get);
      if (number >= curves.size()) throw com::ComError(com::E_UNEXPECTED);
      read = curves[number];
      return true;
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return false;
    }
  }
};
using GebKurveUpdate = GebKurveInit;

struct GebKurveApply {
  bool operator()(const vs_gebkurve_t& read, const vs_gebkurve_t& edited) const {
    return Ferovan::write_if_changed(read, edited, [&] {
      try {
        frvtools::TelvoSession session;
        vs_gebkurve_t copy = edited;
        frvtools::TaskBlock<vs_bool_t> ok;
        check_call(session.telvo()->gebkurve_set(&copy, ok.out()));
        return true;
      } catch (const com::ComError& e) {
        frvtools::report_failure(trace_channel(), 0, e);
        return false;
      }
    });
  }
};

using CurveBinding = vspi::VspiImpl<uint32_t, vs_gebkurve_t, GebKurveInit, GebKurveApply, GebKurveUpdate>;

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

class CGebKurvePage final : public ui::PropertyPage {
 public:
  CGebKurvePage(CurveBinding& binding, uint32_t number, std::function<void(const vs_gebkurve_t&)> written)
      : PropertyPage(own(), IDD_CURVE), binding_(binding), number_(number), written_(std::move(written)) {}

 protected:
  bool on_init_dialog() override {
    set_icon(IDC_CRV_ICON, own(), IDI_CURVE);
    if (!binding_.Init(number_, false)) return true;
    const vs_gebkurve_t c = *binding_.Get(true);
    CGebAlgData& holder = CGebAlgData::Instance();
    holder.EnsureLoaded();
    precision_ = holder.record().genauigkeit;
    char header[256];
    Ferovan::FormatResourceString(header, sizeof header, IDS_CURVE_TITLE, static_cast<int>(c.kurvennr));
    set_text(IDC_CRV_HEADER, header);
    limit_text(IDC_CRV_BASE, 4);
    set_text(IDC_CRV_BASE, std::to_string(c.sockelbetrag));
    const uint32_t f = Factor(precision_);
    for (int i = 0; i < 4; ++i) {
      limit_text(kIncreaseEdits[i], f > 1 ? 5 : 4);
      set_text(kIncreaseEdits[i], Printf("%g", (&c.steigung1)[i] / static_cast<double>(f)));
    }
    for (int i = 0; i < 3; ++i) {
      limit_text(kAreaEdits[i], 4);
      set_text(kAreaEdits[i], std::to_string((&c.bereich1)[i]));
    }
    const std::string major = CurrencyText(holder.record().waehrung1), minor = CurrencyText(holder.record().waehrung2);
    set_text(IDC_CRV_BASE_UNIT, minor);
    for (int id : kIncreaseUnits) set_text(id, minor + load(IDS_PER_PULSE));
    for (int id : kAreaUnits) set_text(id, major);
    read_ = ready_ = true;
    return true;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving() || !read_) return;
    uint32_t areas[3];
    for (int i = 0; i < 3; ++i) areas[i] = LeadingNumber(text(kAreaEdits[i]));
    for (int i = 0; i < 2; ++i) {
      if (areas[i + 1] < areas[i]) {
        dx.prepare(kAreaEdits[i + 1]);
        char message[256];
        Ferovan::FormatResourceString(message, sizeof message, IDS_AREA_ORDER, i + 1, i + 2);
        ui::message_box(handle(), message, load(IDS_AREA_ERROR), ui::MB_OK);
        dx.fail();
      }
    }
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if (id == IDC_CRV_STANDARD && code == ui::BN_CLICKED) {
      Standard();
      return true;
    }
    if (code != ui::EN_CHANGE) return false;
    for (int edit : kIncreaseEdits)
      if (id == edit) Filter(edit);
    set_modified();
    return false;
  }

  // OK and Apply: the edited curve goes to the binding and is written when it changed. Only a
  // record the system took reaches the folder's cache; after a failure the sheet stays open.
  bool on_apply() override {
    if (!read_) return true;
    vs_gebkurve_t e = *binding_.Get(true);
    e.kurvennr = number_;
    e.sockelbetrag = LeadingNumber(text(IDC_CRV_BASE));
    const uint32_t f = Factor(precision_);
    for (int i = 0; i < 4; ++i)
      (&e.steigung1)[i] = static_cast<uint32_t>(std::strtod(text(kIncreaseEdits[i]).c_str(), nullptr) * f + 0.1);
    for (int i = 0; i < 3; ++i) (&e.bereich1)[i] = LeadingNumber(text(kAreaEdits[i]));
    if (Ferovan::differs(e, *binding_.Get(true))) binding_.Set(e);
    const bool changed = Ferovan::differs(*binding_.Get(false), *binding_.Get(true));
    if (!binding_.Apply()) return false;
    if (changed && written_) written_(*binding_.Get(false));
    return true;
  }

 private:
  void Filter(int edit) {
    std::string t = text(edit);
    if (CGebAlgData::LimitAmountText(t, precision_)) return;
    ready_ = false;
    set_text(edit, t);
    set_sel(edit, static_cast<int>(t.size()), static_cast<int>(t.size()));
    ready_ = true;
  }

  void Standard() {
    ui::WaitCursor wait;
    try {
      frvtools::TelvoSession session;
      const std::vector<vs_gebkurve_t> defaults = CurveList(session.telvo(), &ITelvo::gebkurvelist_default);
      if (number_ >= defaults.size()) return;
      const vs_gebkurve_t& d = defaults[number_];
      double divisor = 1;
      if (frvtools::telvo_version() >= 6) {
        if (ComPtr<ITelvo6> telvo6 = session.as<ITelvo6>()) {
          frvtools::TaskBlock<vs_geballg2_t> general;
          check_call(telvo6->geballg2_default(general.out()));
          divisor = Factor(general.get().genauigkeit);
        }
      } else {
        CGebAlgData& holder = CGebAlgData::Instance();
        holder.EnsureLoaded();
        if (holder.record().egwaehrung == VS_GEB_EUR_EG_WAEHRUNG) divisor = 100;
      }
      ready_ = false;
      for (int i = 0; i < 4; ++i) set_text(kIncreaseEdits[i], Printf("%g", (&d.steigung1)[i] / divisor));
      set_text(IDC_CRV_BASE, std::to_string(d.sockelbetrag));
      for (int i = 0; i < 3; ++i) set_text(kAreaEdits[i], std::to_string((&d.bereich1)[i]));
      ready_ = true;
      set_modified();
      for (int edit : kIncreaseEdits) Filter(edit);
    } catch (const com::ComError& e) {
      ready_ = true;
      platform::trace(trace_channel(), 1, "%s", e.what());
    }
  }

  CurveBinding& binding_;
  uint32_t number_;
  std::function<void(const vs_gebkurve_t&)> written_;
  uint32_t precision_ = 0;
  bool read_ = false, ready_ = false;
};

class CGebKurvePageAllg final : public ui::PropertyPage {
 public:
  CGebKurvePageAllg() : PropertyPage(own(), IDD_CURVE_GENERAL) {}

 protected:
  bool on_init_dialog() override {
    set_icon(IDC_CRVG_ICON, own(), IDI_CURVE);
    const bool recording = Recording();
    try {
      ui::WaitCursor wait;
      frvtools::TelvoSession session;
      frvtools::TaskBlock<vs_gebzuschlag_t> answer;
      check_call(session.telvo()->gebzuschlag_get(answer.out()));
      record_ = answer.get();
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return true;
    }
    limit_text(IDC_CRVG_FROM, 1);
    set_text(IDC_CRVG_FROM, std::to_string(record_.zuabtax));
    const int n = recording ? 17 : 2;
    ui::Control& list = ctl(IDC_CRVG_PRIVATE);
    for (int v = 1; v <= n; ++v) list.add_string(TextOf(FrvGetStringFromGebKrvprivat, static_cast<vs_kurve_t>(v)));
    if (record_.krvprivat >= 1 && record_.krvprivat <= n) set_cur_sel(IDC_CRVG_PRIVATE, record_.krvprivat - 1);
    read_ = ready_ = true;
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (ready_ && ((id == IDC_CRVG_FROM && code == ui::EN_CHANGE) ||
                   (id == IDC_CRVG_PRIVATE && code == ui::CBN_SELCHANGE)))
      set_modified();
    return false;
  }
  bool on_apply() override {
    if (!read_) return true;
    vs_gebzuschlag_t changed = record_;
    changed.zuabtax = LeadingNumber(text(IDC_CRVG_FROM));
    if (cur_sel(IDC_CRVG_PRIVATE) >= 0) changed.krvprivat = FrvGetGebKrvprivatFromString(text(IDC_CRVG_PRIVATE).c_str());
    if (changed.zuabtax == record_.zuabtax && changed.krvprivat == record_.krvprivat) return true;
    try {
      ui::WaitCursor wait;
      frvtools::TelvoSession session;
      frvtools::TaskBlock<vs_bool_t> ok;
      check_call(session.telvo()->gebzuschlag_set(&changed, ok.out()));
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return false;
    }
    record_ = changed;
    return true;
  }

 private:
  vs_gebzuschlag_t record_{};
  bool read_ = false, ready_ = false;
};

}  // namespace

HRESULT ShowCurveSheet(ui::Handle owner, uint32_t number, const std::function<void(const vs_gebkurve_t&)>& written) {
  ui::ModuleScope scope(module_resources());
  char title[256];
  Ferovan::FormatResourceString(title, sizeof title, IDS_CURVE_TITLE, static_cast<int>(number));
  CurveBinding binding;
  ui::PropertySheet sheet(title);
  sheet.add_page(ui::make_page_handle(std::make_unique<CGebKurvePage>(binding, number, written), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<CGebKurvePageAllg>(), {}));
  sheet.do_modal(owner);
  return S_OK;
}

namespace {

// ---- the folder

class CurveItem : public CPidl {
 public:
  using CPidl::CPidl;
};

constexpr Ferovan::FolderColumn kCurveColumns[] = {
    {322, 0, 80}, {323, 1, 80}, {324, 1, 80}, {326, 1, 80}, {328, 1, 80},
    {330, 1, 80}, {332, 1, 80}, {334, 1, 80}, {336, 1, 80}, {338, 1, 80}};
constexpr int kCurveIcons[] = {IDI_CURVE};
constexpr Ferovan::MenuVerb kCurveVerbs[] = {{"properties", ID_CURVE_PROPERTIES}};

class CGebKurveFolder;

class CGebKurveContextMenu final : public Ferovan::CItemMenu<CGebKurveContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kCurveVerbs; }
  static const ui::ModuleResources& module_resources() { return frvcharges::module_resources(); }
  explicit CGebKurveContextMenu(CGebKurveFolder* folder) : folder_(folder) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_CURVE, first,
                                       Ferovan::kMenuCommandBase);
    if (com::SUCCEEDED(hr) && !(flags & shell::CMF_NODEFAULT))
      menu.set_default(first + (ID_CURVE_PROPERTIES - Ferovan::kMenuCommandBase));
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command);

 private:
  CGebKurveFolder* folder_;  // kept alive by the reference SetFolder holds
};

class CGebKurveFolder final : public Ferovan::RowFolder<CGebKurveFolder, CurveItem, CurveContainer, ChargesTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"create_item_menu attributes_of icons kOtherObject kNoBackgroundMenu kNoClassId kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid{};
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8005};
  static constexpr Ferovan::ListViewStyle kListViewExStyle{0, 0x20};
  static constexpr HRESULT kOtherObject = E_NOTIMPL;
  static constexpr bool kNoBackgroundMenu = true;
  static const char* class_name() { return "CGebKurveFolder"; }
  static std::span<const Ferovan::FolderColumn> columns() { return kCurveColumns; }
  static std::span<const int> icons() { return kCurveIcons; }

  std::string column_text(const CurveItem& item, int column) {
    const CurveContainer& c = GetContainer();
    return CurveCellText(column, c.curve(CurveNumber(item.list())), c.surcharge());
  }
  int image_index(const CurveItem&) { return 0; }
  int compare(shell::LPARAM, const CurveItem& a, const CurveItem& b) {
    const uint32_t x = GetContainer().curve(CurveNumber(a.list())).kurvennr;
    const uint32_t y = GetContainer().curve(CurveNumber(b.list())).kurvennr;
    return x < y ? -1 : x > y ? 1 : 0;
  }

  static constexpr HRESULT kNoClassId = E_NOTIMPL;
  Ferovan::ULONG attributes_of(Ferovan::ULONG, LPCITEMIDLIST*, Ferovan::ULONG requested) {
    return requested & shell::SFGAO_HASPROPSHEET;
  }
  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CGebKurveContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid,
                                                         ppv, this);
  }
  std::string name_of(LPCITEMIDLIST pidl) { return std::to_string(GetContainer().curve(CurveNumber(pidl)).kurvennr); }

  // The view state, kept apart for each column set where the folder has two.
  HRESULT GetViewStateStream(uint32_t mode, com::IStream** out) override {
    auto scope = Enter();
    return OpenViewStream({}, "Zuschlagskurven", mode, out);
  }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    switch (static_cast<uint32_t>(event)) {
      case shell::SHCNE_MKDIR:
      case shell::SHCNE_RMDIR:
      case shell::SHCNE_UPDATEITEM:
      case shell::SHCNE_UPDATEDIR: return AnnounceChange(event, item1, item2);
      default: return E_INVALIDARG;
    }
  }

  // Properties of curve `number`: a record the system took goes to the cache and the views
  // read the folder again; after a failed write the cache keeps what the system holds.
  HRESULT Properties(HWND owner, uint32_t number, LPCITEMIDLIST item) {
    auto call = EnterCall();
    GetContainer().curve(number);
    bool written = false;
    HRESULT hr = ShowCurveSheet(owner, number, [&](const vs_gebkurve_t& record) {
      GetContainer().store(record);
      written = true;
    });
    if (written) OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), item, nullptr);
    return hr;
  }

  static HRESULT Make(LPCITEMIDLIST list, REFIID riid, void** ppv) {
    ComPtr<shell::IPersistFolder> folder;
    HRESULT hr = create_instance(nullptr, shell::IPersistFolder::iid, folder.put_void());
    if (com::FAILED(hr)) return hr;
    hr = folder->Initialize(list);
    return com::FAILED(hr) ? hr : folder->QueryInterface(riid, ppv);
  }
};

HRESULT CGebKurveContextMenu::OnCommand(HWND invoking, unsigned command) {
  if (command != ID_CURVE_PROPERTIES || Items().empty()) return E_INVALIDARG;
  try {
    return folder_->Properties(invoking, CurveNumber(Items()[0].list()), Items()[0].list());
  } catch (const CPidlContainer::e_unknown_pidl&) {
    platform::trace(trace_channel(), 1, "GetGebKurveFromPidl: unknown pidl");
    return E_FAIL;
  }
}

}  // namespace

HRESULT CreateCurveFolder(LPCITEMIDLIST list, REFIID riid, void** ppv) { return CGebKurveFolder::Make(list, riid, ppv); }

}  // namespace frvcharges
