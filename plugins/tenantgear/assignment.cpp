// The assignment commands of the tenant configuration folders: "Change Assignment" moves the
// selected configurations of the folder's tenant to a tenant chosen in the change dialog
// (template 113); "Add" takes configurations of the other tenants, chosen in the add page
// (template 112), into the folder's tenant. Every configuration is one firmequip_set with the
// new tenant number; on an online system terminals are locked around the writes. The store,
// the folders' lists and the views follow each successful write.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ferovan/folder_icons.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "frvtools/converters.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "frvtools/service_calls.h"
#include "platform/shell/constants.h"
#include "tenantgear.h"
#include "ui/dialog.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvtenantgear {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;

namespace {

constexpr size_t kTextChars = 200;

std::string Format(int id, unsigned number) {
  char text[kTextChars + 1];
  return Ferovan::FormatResourceString(text, sizeof text, id, number) ? text : std::string();
}

std::string TenantText(unsigned tenant) {
  char text[kTextChars + 1] = {};
  FrvGetStringFromFirma(text, sizeof text, tenant);
  return text;
}

// The locks of one command: only on an online system, only for terminals; whatever was locked
// is unlocked on every way out.
class Locks {
 public:
  explicit Locks(telvo::ITelvo3* server) : server_(server), online_(!FrvIsOffline()) {}
  ~Locks() {
    try {
      Unlock();
    } catch (...) {
      // Unlocking after a failure has nowhere to report to; the failure itself is reported.
    }
  }
  Locks(const Locks&) = delete;
  Locks& operator=(const Locks&) = delete;

  void Lock(const std::vector<Entry>& entries) {
    if (!online_) return;
    for (const Entry& e : entries) {
      if (e.info.eg_typ == 0 && e.info.eghw_typ == 0) continue;
      vs_lockinfo_t lock{VS_LOCKOBJ_EG, e.info.rnr_id, VS_LOCKTYPE_USUAL};
      vs_bool_t* done = nullptr;
      frvtools::check_call(server_->lockinfo_set(&lock, &done));
      com::CoTaskMemFree(done);
      locked_.push_back(e.info.rnr_id);
    }
  }
  void Unlock() {
    while (!locked_.empty()) {
      vs_unlockinfo_t unlock{VS_LOCKOBJ_EG, locked_.front(), VS_UNLOCKTYPE_USUAL};
      locked_.erase(locked_.begin());
      vs_bool_t* done = nullptr;
      frvtools::check_call(server_->lockinfo_unset(&unlock, &done));
      com::CoTaskMemFree(done);
    }
  }

 private:
  telvo::ITelvo3* server_;
  bool online_;
  std::vector<vs_id_t> locked_;
};

// Writes `entries` to tenant `to` in order (faid 0), moving each in the store and the folders'
// lists and announcing it to `folder` with `event` once it is written. `written` hears of each.
// Throws ComError; the entries written before a failure stay written and moved.
void WriteEntries(const std::vector<Entry>& entries, unsigned to, com::IUnknown* folder, uint32_t event,
                  const std::function<void(const Entry&)>& written = {}) {
  ui::WaitCursor wait;
  com::ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  if (folder) folder->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
  frvtools::as_com_error([&] {
    frvtools::TelvoSession session(0, telvo::ITelvo3::iid);
    auto server = session.as<telvo::ITelvo3>();
    Locks locks(server.get());
    locks.Lock(entries);
    EquipStore& store = CurrentStore();
    for (const Entry& old : entries) {
      vs_firmequipinfo_t moved = old.info;
      moved.firmainfo.fanr = to;
      moved.firmainfo.faid = vs_id_t{};
      vs_bool_t* done = nullptr;
      frvtools::check_call(server->firmequip_set(moved, &done));
      com::CoTaskMemFree(done);
      store.Move(old, moved);
      MoveListedItem(TenantOf(old.info), to, old.key);
      if (written) written(old);
      if (notify) {
        shell::LPITEMIDLIST item = CreateItem(old.key);
        if (item) {
          notify->OnChange(static_cast<int32_t>(event), item, nullptr);
          Ferovan::ShellFree(item);
        }
      }
    }
    locks.Unlock();
    session.end();
  });
}

void ShowError(ui::Handle owner, const com::ComError& e) {
  frvtools::report_failure(trace_channel(), owner, e);
}

// ---- the change dialog

class CFaEquipDlg : public ui::Dialog {
 public:
  CFaEquipDlg(unsigned tenant, std::string message)
      : Dialog(ui::ResourceRef{&module_resources()}, IDD_CHANGE), tenant_(tenant), message_(std::move(message)) {}

  // The tenant chosen with OK (0: none).
  unsigned chosen() const { return chosen_; }

 protected:
  bool on_init_dialog() override {
    set_icon(IDC_CHANGE_ICON, ui::ResourceRef{&module_resources()}, IDI_EQUIPMENT);
    set_text(IDC_CHANGE_MESSAGE, message_);
    ui::Control& list = ctl(IDC_NEW_TENANT);
    list.reset_content();
    for (unsigned t = 1; t <= 4; ++t)
      if (t != tenant_) list.add_string(TenantText(t), t);
    list.drop_rows = 9;
    // Nothing is chosen yet: OK waits for a tenant.
    enable(ui::IDOK, false);
    return Dialog::on_init_dialog();
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_NEW_TENANT && code == ui::CBN_SELCHANGE) {
      enable(ui::IDOK, cur_sel(IDC_NEW_TENANT) >= 0);
      return true;
    }
    return false;
  }
  void on_ok() override {
    const int at = cur_sel(IDC_NEW_TENANT);
    if (at < 0) return;  // Enter without a tenant chosen changes nothing
    chosen_ = FrvGetFirmaFromString(ctl(IDC_NEW_TENANT).items[static_cast<size_t>(at)].text.c_str());
    Dialog::on_ok();
  }

 private:
  unsigned tenant_;
  std::string message_;
  unsigned chosen_ = 0;
};

// ---- the add sheet

// The last sorted column of the add list, kept for the life of the module.
int g_last_sorted = -1;

int CompareNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The add list's order of two candidates by `column` (<0, 0, >0).
int CompareCandidates(const vs_firmequipinfo_t& a, const vs_firmequipinfo_t& b, int column) {
  auto number = [](const vs_firmequipinfo_t& e) { return e.bndl_typ != 0 ? std::string() : CallNumberText(e); };
  auto type = [](const vs_firmequipinfo_t& e) {
    return e.bndl_typ != 0 ? TypeSortText(e) : TypeText(e, IDS_GROUP_SHORT);
  };
  switch (column) {
    case 0:
      return CompareNoCase(number(a), number(b));
    case 1:
      return CompareNoCase(type(a), type(b));
    case 2:
      return CompareNoCase(DescriptionText(a), DescriptionText(b));
    default: {
      const unsigned x = TenantOf(a), y = TenantOf(b);
      return x > y ? -1 : x < y ? 1 : 0;  // the larger tenant first
    }
  }
}

class CFaEquipSheet;

class CFaEquipPage : public ui::PropertyPage {
 public:
  explicit CFaEquipPage(unsigned tenant) : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_ADD), tenant_(tenant) {}

  // The candidates chosen now, in key order.
  std::vector<Entry> Selected() {
    std::vector<Entry> out;
    ui::ListControl& list = *ctl(IDC_CANDIDATES).list;
    for (int row = list.next_selected(-1); row >= 0; row = list.next_selected(row)) {
      auto it = candidates_.find(KeyOfRow(list.row(row)));
      if (it != candidates_.end()) out.push_back(it->second);
    }
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return out;
  }
  // A written candidate leaves the candidates and the list.
  void Written(uint32_t key) {
    candidates_.erase(key);
    ui::ListControl& list = *ctl(IDC_CANDIDATES).list;
    for (int row = 0; row < list.count(); ++row) {
      if (KeyOfRow(list.row(row)) != key) continue;
      list.delete_item(row);
      break;
    }
  }

 protected:
  bool on_init_dialog() override {
    set_text(IDC_ADD_MESSAGE, Format(IDS_ADD_MESSAGE, tenant_));
    EquipStore& store = CurrentStore();
    {
      std::lock_guard hold(store.lock);
      for (unsigned t = 0; t <= 4; ++t) {
        if (t == tenant_) continue;
        for (const auto& [key, info] : store.tenants[t]) candidates_[key] = Entry{key, info};
      }
    }
    ui::ListControl& list = *ctl(IDC_CANDIDATES).list;
    list.style.single_sel = false;
    list.style.header_drag_drop = true;
    list.style.full_row_select = true;
    while (list.column_count() > 0) list.delete_column(0);
    const struct {
      int title;
      unsigned format;
      int width;
    } columns[] = {{IDS_COLUMN_NUMBER, ui::LVCFMT_CENTER, 50},
                   {IDS_COLUMN_TYPE, ui::LVCFMT_LEFT, 150},
                   {IDS_COLUMN_DESCRIPTION, ui::LVCFMT_CENTER, 100},
                   {IDS_COLUMN_TENANT, ui::LVCFMT_CENTER, 50}};
    for (const auto& c : columns) list.insert_column(list.column_count(), ui::ListColumn{ui::load_string(c.title), c.format, c.width});
    std::vector<ui::ListRow> rows;
    rows.reserve(candidates_.size());
    for (const auto& [key, entry] : candidates_) {
      ui::ListRow row;
      row.data.resize(4);
      std::memcpy(row.data.data(), &key, 4);
      const unsigned t = TenantOf(entry.info);
      row.texts = {CallNumberText(entry.info), TypeText(entry.info, IDS_GROUP_SHORT), DescriptionText(entry.info),
                   t ? std::to_string(t) : std::string()};
      rows.push_back(std::move(row));
    }
    // The list keeps its rows in the order of their first column's text (key order among equals).
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ui::ListRow& a, const ui::ListRow& b) { return a.texts[0] < b.texts[0]; });
    for (auto& row : rows) list.insert_item(list.count(), std::move(row));
    set_modified(list.next_selected(-1) >= 0);
    return PropertyPage::on_init_dialog();
  }

  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (id != IDC_CANDIDATES) return 0;
    ui::ListControl& list = *ctl(IDC_CANDIDATES).list;
    if (n.code == ui::NM_CLICK || n.code == ui::NM_DBLCLK) {
      set_modified(list.next_selected(-1) >= 0);
    } else if (n.code == ui::LVN_COLUMNCLICK) {
      const int column = static_cast<const ui::NotifyListView&>(n).subitem;
      const bool reverse = column == g_last_sorted;
      list.sort([&](const ui::ListRow& a, const ui::ListRow& b) {
        const int order = CompareCandidates(EntryOfRow(a).info, EntryOfRow(b).info, column);
        return reverse ? order > 0 : order < 0;
      });
      g_last_sorted = g_last_sorted == column ? -1 : column;
    }
    return 0;
  }

  bool on_apply() override;

 private:
  static uint32_t KeyOfRow(const ui::ListRow& row) {
    uint32_t key = 0;
    if (row.data.size() == 4) std::memcpy(&key, row.data.data(), 4);
    return key;
  }
  const Entry& EntryOfRow(const ui::ListRow& row) const {
    static const Entry kNone{};
    auto it = candidates_.find(KeyOfRow(row));
    return it == candidates_.end() ? kNone : it->second;
  }

  unsigned tenant_;
  std::map<uint32_t, Entry> candidates_;
};

// The sheet writes the page's chosen candidates on OK and on every Apply; a failed write keeps
// the sheet open with the candidates not yet written still chosen.
class CFaEquipSheet : public ui::PropertySheet {
 public:
  CFaEquipSheet(std::string caption, unsigned tenant, com::IUnknown* folder)
      : PropertySheet(std::move(caption)), tenant_(tenant), folder_(folder) {}

  void Choose(std::vector<Entry> selection) { selection_ = std::move(selection); }
  void SetPage(CFaEquipPage* page) { page_ = page; }

 protected:
  bool on_applied() override {
    if (selection_.empty()) return true;
    try {
      WriteEntries(selection_, tenant_, folder_, shell::SHCNE_CREATE, [&](const Entry& e) {
        if (page_) page_->Written(e.key);
      });
    } catch (const com::ComError& e) {
      ShowError(0, e);
      selection_.clear();
      return false;
    }
    selection_.clear();
    return true;
  }

 private:
  unsigned tenant_;
  com::IUnknown* folder_;
  CFaEquipPage* page_ = nullptr;
  std::vector<Entry> selection_;
};

bool CFaEquipPage::on_apply() {
  if (auto* owner = dynamic_cast<CFaEquipSheet*>(sheet())) owner->Choose(Selected());
  return true;
}

}  // namespace

HRESULT ChangeAssignment(ui::Handle owner, unsigned tenant, const std::vector<uint32_t>& keys, com::IUnknown* folder) {
  ui::ModuleScope scope(module_resources());
  const std::string message =
      keys.size() > 1 ? Format(IDS_SOME_SELECTED, static_cast<unsigned>(keys.size())) : ui::load_string(IDS_ONE_SELECTED);
  CFaEquipDlg dialog(tenant, message);
  if (dialog.do_modal(owner) != ui::IDOK) return S_OK;
  const unsigned to = dialog.chosen();
  if (to == 0 || to == tenant) return S_OK;
  std::vector<Entry> entries;
  for (uint32_t key : keys) {
    if (auto entry = CurrentStore().Find(tenant, key)) {
      entries.push_back(*entry);
    } else {
      platform::trace(trace_channel(), 1, "GetFaEquipFromPidl: unknown pidl");
    }
  }
  try {
    WriteEntries(entries, to, folder, shell::SHCNE_DELETE);
  } catch (const com::ComError& e) {
    ShowError(owner, e);
    return e.error();
  }
  return S_OK;
}

HRESULT AddToTenant(ui::Handle owner, unsigned tenant, com::IUnknown* folder) {
  ui::ModuleScope scope(module_resources());
  CFaEquipSheet sheet(ui::load_string(IDS_ADD_CAPTION), tenant, folder);
  auto page = std::make_unique<CFaEquipPage>(tenant);
  sheet.SetPage(page.get());
  sheet.add_page(ui::make_page_handle(std::move(page), {}));
  sheet.do_modal(owner);
  return S_OK;
}

namespace testing {
int& last_sorted_column() { return g_last_sorted; }
}  // namespace testing

}  // namespace frvtenantgear
