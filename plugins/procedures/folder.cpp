// The folder "Procedures": the rows of the procedure-code table, sortable by column, with the
// item menu Delete, New and Properties.
#include <cstring>
#include <span>

#include "ferovan/folder_base.h"
#include "ferovan/folder_icons.h"
#include "ferovan/row_folder.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "procedures.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvprocedures {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::REFIID;
using com::S_OK;
using Ferovan::CPidl;
using frvtools::check_call;
using namespace telvo;

namespace {

std::string ProcedureText(vs_rnpproz_t typ) {
  char text[200] = {};
  FrvGetStringFromRnpproz(text, sizeof text, typ);
  return text;
}

// A code in its sort form: '*' as 'a', '#' as 'b'.
std::string SortCode(const char (&field)[4]) {
  std::string s = CodeOf(field);
  for (char& c : s) {
    if (c == '*') c = 'a';
    if (c == '#') c = 'b';
  }
  return s;
}

int Order(const std::string& a, const std::string& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

class ProzItem : public CPidl {
 public:
  using CPidl::CPidl;
};

struct ProzTraits {
  static const ui::ModuleResources& module_resources() { return frvprocedures::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvprocedures::trace_channel(); }
  using NotHeld = frvprocedures::NotHeld;
  static constexpr unsigned kExploreCommand = 0;  // the rows are no folders
  static constexpr unsigned kOpenCommand = 0;
  static constexpr const char* kViewGroup = "Proz";
  static constexpr bool kAttributesWithoutItems = false;
};

// The columns; each group column names its group index.
const Ferovan::FolderColumn kColumns[] = {{IDS_COL_FEATURE, 0, 60}, {IDS_COL_INTERNAL, 0, 200}, {IDS_COL_CO, 0, 100},
                                          {IDS_COL_TIE, 0, 100},    {IDS_COL_POST, 0, 100},     {IDS_COL_DEFAULT, 0, 100}};
constexpr size_t kColumnGroup[] = {0, 0, 4, 5, 6, 0};
const int kIcons[] = {IDI_PROCEDURE};
constexpr Ferovan::MenuVerb kVerbs[] = {{"properties", ID_PROPERTIES}, {"delete", ID_DELETE}};

class CProzFolder final : public Ferovan::RowFolder<CProzFolder, ProzItem, ProzContainer, ProzTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item adjust_menu clear_items icons kNoChild kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_FrvProzeduren;
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 5}, kListViewExStyle{0, 0x20};
  static const char* class_name() { return "CProzFolder"; }
  static std::span<const Ferovan::FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kVerbs; }

  ProzEntry row_of(LPCITEMIDLIST item) {
    const std::optional<uint32_t> key = ProzKey(item);
    if (!key) throw NotHeld();
    return GetContainer().Get(*key);
  }
  std::string column_text(const ProzItem& item, int column) {
    const ProzEntry r = row_of(item.list());
    if (column == 0) return ProcedureText(r.typ);
    if (column == 5) return r.def_rnr[0] ? "(" + ShownCode(r.def_rnr) + ")" : "";
    if (column < 0 || column > 5) return {};
    const size_t g = kColumnGroup[column];
    if (r.valid[g]) return ShownCode(r.rnr);
    return r.cand[g] ? "" : "-";
  }
  int image_index(const ProzItem& item) {
    row_of(item.list());
    return 0;
  }
  bool is_item(LPCITEMIDLIST item) const { return ProzKey(item).has_value(); }
  int compare(shell::LPARAM parameter, const ProzItem& a, const ProzItem& b) {
    return Compare(static_cast<unsigned>(parameter) & 0xFFFF, row_of(a.list()), row_of(b.list()));
  }
  static int Compare(unsigned column, const ProzEntry& x, const ProzEntry& y) {
    if (column == 0) return Order(ProcedureText(x.typ), ProcedureText(y.typ));
    if (column == 5) return Order(SortCode(x.def_rnr), SortCode(y.def_rnr));
    const size_t g = kColumnGroup[column];
    // Rows with the flag first; post-dialling puts the rows without it first.
    const int first = column == 4 ? 1 : -1;
    if (x.cand[g] != y.cand[g]) return x.cand[g] ? first : -first;
    if (x.valid[g] != y.valid[g]) return x.valid[g] ? first : -first;
    return Order(SortCode(x.rnr), SortCode(y.rnr));
  }
  std::string name_of(LPCITEMIDLIST item) { return ShownCode(row_of(item).rnr); }
  Ferovan::ULONG attributes(LPCITEMIDLIST item, Ferovan::ULONG requested) {
    Ferovan::ULONG out = requested & (shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE);
    bool assigned = false;
    try {
      assigned = item && AnyGroup(row_of(item).valid);
    } catch (const NotHeld&) {
      platform::trace(trace_channel(), 1, "CProzFolder::GetAttributesOf: unknown pidl");
    }
    if (assigned) out |= requested & (shell::SFGAO_HASPROPSHEET | shell::SFGAO_CANDELETE);
    return out;
  }
  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    if (background || items.empty()) return std::nullopt;
    menu_row_ = ProzEntry{};
    try {
      menu_row_ = row_of(items.front().list());
    } catch (const NotHeld&) {
      // an unknown item counts as a row with all fields 0
    }
    return std::pair{IDM_ROWS, 0u};
  }
  // Properties for a procedure with a code, New for one that may have a code but has none,
  // Delete only for a code of a procedure without candidate groups.
  void adjust_menu(ui::Menu& menu, uint32_t first, int) {
    const ProzEntry& r = menu_row_;
    auto id = [first](unsigned command) { return first + (command - Ferovan::kMenuCommandBase); };
    if (AnyGroup(r.cand) && r.count) {
      menu.set_default(id(ID_PROPERTIES));
    } else if (AnyGroup(r.cand)) {
      menu.enable(id(ID_DELETE), false);
      menu.enable(id(ID_PROPERTIES), false);
      menu.set_default(id(ID_NEW));
    } else {
      menu.enable(id(ID_PROPERTIES), false);
      menu.enable(id(ID_NEW), false);
      menu.set_default(id(ID_DELETE));
    }
  }
  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    if (background || items.empty()) return E_INVALIDARG;
    return InCall([&]() -> HRESULT {
      return Traced("InvokeCommand", [&]() -> HRESULT {
        const ProzEntry row = row_of(items[0].list());
        switch (command) {
          case ID_PROPERTIES:
          case ID_NEW: {
            const Notifier notify = [this](int32_t event, LPCITEMIDLIST item) { Notify(event, item); };
            RunProzSheet(invoking, row, command == ID_NEW, notify);
            return S_OK;
          }
          case ID_DELETE: return Delete(invoking, row, items[0].list());
          default: return E_INVALIDARG;
        }
      });
    });
  }

  static constexpr HRESULT kNoChild = com::E_UNEXPECTED;
  HRESULT clear_items() {
    GetContainer().Forget();
    return S_OK;
  }

  static HRESULT create(com::IUnknown* outer, REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

 private:
  // The first selected row of the menu being installed (menu_of, then adjust_menu).
  ProzEntry menu_row_;

  HRESULT Delete(HWND invoking, ProzEntry row, LPCITEMIDLIST item) {
    char text[512] = {};
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_QUESTION, CodeOf(row.rnr).c_str());
    if (ui::message_box(invoking, text, ui::load_string(IDS_CONFIRM_DELETE), ui::MB_YESNO | ui::MB_ICONWARNING) !=
        ui::IDYES)
      return com::S_FALSE;
    ui::WaitCursor wait;
    try {
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session(0, ITelvo2::iid);
        vs_proz_t record = RecordOf(row, true);
        vs_bool_t* answer = nullptr;
        check_call(session.as<ITelvo2>()->proz_delete(&record, &answer));
        com::CoTaskMemFree(answer);
        session.end();
      });
    } catch (const com::ComError& e) {
      return frvtools::report_failure(trace_channel(), invoking, e);
    }
    ProzContainer& table = GetContainer();
    if (row.count <= 1) {
      std::memset(row.rnr, 0, sizeof row.rnr);
      row.valid = {};
      row.id = {};
      row.count = table.DecCount(row.typ);
      table.Update(row);
      Notify(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), item);
    } else {
      table.DecCount(row.typ);
      table.Remove(row.key);
      Notify(static_cast<int32_t>(shell::SHCNE_DELETE), item);
    }
    return S_OK;
  }
};

}  // namespace

HRESULT CreateProzFolder(com::IUnknown* outer, REFIID riid, void** ppv) { return CProzFolder::create(outer, riid, ppv); }

}  // namespace frvprocedures
