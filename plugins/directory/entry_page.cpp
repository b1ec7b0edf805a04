#include "entry_page.h"

#include <cstring>
#include <memory>
#include <string>

#include "directory.h"
#include "ferovan/record_sheet.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "platform/com/runtime.h"
#include "service.h"
#include "ui/host.h"

namespace frvdirectory {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

// The type list's rows in order and their types.
constexpr vs_tbetype_t kTypes[] = {VS_TBETYPE_INTERN, VS_TBETYPE_TEXT, VS_TBETYPE_EXTERN, VS_TBETYPE_OTHER};
constexpr int kExternalRow = 2;

std::string Bounded(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
void Store(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}
template <class F, class V>
std::string TextOf(F f, V value) {
  char buffer[128] = {};
  f(buffer, sizeof buffer, value);
  return Bounded(buffer, sizeof buffer);
}

// The entry and whether the sheet adds it (new mode) or changes it.
struct EntryEdit {
  vs_tbeinfo_t entry;
  bool add;
};

// The caller's entry is the binding's read copy.
struct HeldEntry {
  bool operator()(const EntryEdit& held, EntryEdit& read) const {
    read = held;
    return true;
  }
};

// Changes the entry on every OK and Apply, also when it is unchanged; a new entry is added once:
// after the add, an OK that changed nothing writes nothing again. A failure is shown.
struct WriteEntry {
  bool operator()(const EntryEdit& read, const EntryEdit& edited) const {
    if (edited.add && !Ferovan::differs(read.entry, edited.entry)) return true;
    try {
      if (edited.add)
        AddEntry(edited.entry);
      else
        SetEntry(edited.entry);
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return false;
    }
    return true;
  }
};

using EntryBinding = vspi::VspiImpl<EntryEdit, EntryEdit, HeldEntry, WriteEntry, HeldEntry>;

class CTelBuchPage final : public ui::PropertyPage {
 public:
  CTelBuchPage(EntryBinding& binding, bool edit)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_ENTRY), binding_(binding), edit_(edit) {
    const vs_tbeinfo_t& r = Record();
    no_access_ = !edit || !(r.tbemask & 0x0080) || r.tbetype == VS_TBETYPE_INTERN || r.tbetype == VS_TBETYPE_TEXT ||
                 r.tbetype == VS_TBETYPE_OTHER;
    if (r.tbemask & 0x0004) name_ = Bounded(r.tbename.tbename, sizeof r.tbename.tbename);
    if (!no_access_) code_ = Bounded(r.tbebelkz.tlnrnr, sizeof r.tbebelkz.tlnrnr);
    if (r.tbemask & 0x0008) number_ = Bounded(r.tbedialnr.tbedialnr, sizeof r.tbedialnr.tbedialnr);
    if (!((r.tbemask & 0x0040) && r.tbekwgrp >= 254) && (r.tbemask & 0x0040))
      group_ = std::to_string(static_cast<unsigned>(r.tbekwgrp));
    if (r.tbemask & 0x0020) speed_dial_ = Bounded(r.tbekw.kw, sizeof r.tbekw.kw);
  }

 protected:
  bool on_init_dialog() override {
    try {
      const AccessCodes codes = ReadAccessCodes();
      for (const std::string& c : codes.codes) ctl(IDC_ACCESS).add_string(c);
      default_code_ = codes.default_code;
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
    for (int i = 0; i < 4; ++i) ctl(IDC_TYPE).add_string(ui::load_string(IDS_TYPE_INTERNAL + i));
    for (int i = 0; i < 4; ++i)
      if (kTypes[i] == Record().tbetype) set_cur_sel(IDC_TYPE, i);
    ctl(IDC_LINE_ACCESS).add_string(TextOf(FrvGetStringFromTbeProt, VS_TBEPROT_UNBEGRENZT));
    ctl(IDC_LINE_ACCESS).add_string(TextOf(FrvGetStringFromTbeProt, VS_TBEPROT_GRUNDBER));
    ctl(IDC_CALL_TYPE).add_string(TextOf(FrvGetStringFromTbeTalk, VS_TBETALK_PRIVAT));
    ctl(IDC_CALL_TYPE).add_string(TextOf(FrvGetStringFromTbeTalk, VS_TBETALK_DIENST));
    limit_text(IDC_NAME, 16);
    limit_text(IDC_NUMBER, 24);
    limit_text(IDC_SPEED_DIAL, 6);
    limit_text(IDC_GROUP, 2);
    set_text(IDC_NAME, name_);
    set_text(IDC_NUMBER, number_);
    set_text(IDC_SPEED_DIAL, speed_dial_);
    if (!no_access_) {
      set_text(IDC_GROUP, group_);
      // A code the trunk groups no longer list stays the entry's own, so OK does not drop it.
      int at = ctl(IDC_ACCESS).find_string_exact(code_);
      if (at < 0 && !code_.empty()) at = ctl(IDC_ACCESS).add_string(code_);
      set_cur_sel(IDC_ACCESS, at);
      SelectFromRecord();
    }
    const vs_tbetype_t type = Record().tbetype;
    if (edit_ && (no_access_ || type == VS_TBETYPE_TEXT || (type == VS_TBETYPE_EXTERN && speed_dial_.empty())))
      enable(IDC_NUMBER, false);
    if (edit_) {
      enable(IDC_SPEED_DIAL, false);
      enable(IDC_TYPE, false);
    }
    ApplyAccess();
    // What the page shows is the entry as stored: Apply stays grey until a change; OK is grey
    // while the input is incomplete (a new entry opens so).
    set_modified(false);
    sheet()->enable_ok(Complete());
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_TYPE && code == ui::CBN_SELCHANGE) {
      TypeChanged();
      return true;
    }
    if ((code == ui::EN_CHANGE && (id == IDC_NAME || id == IDC_NUMBER || id == IDC_GROUP || id == IDC_SPEED_DIAL)) ||
        (code == ui::CBN_SELCHANGE && (id == IDC_ACCESS || id == IDC_LINE_ACCESS || id == IDC_CALL_TYPE))) {
      Check();
      return true;
    }
    return false;
  }
  bool on_apply() override {
    if (const int missing = Missing()) return Refuse(MissingField(), ui::load_string(missing));
    if (External() && !text(IDC_GROUP).empty() && std::stoul(text(IDC_GROUP)) > kLastGroup)
      return Refuse(IDC_GROUP, ui::load_string(IDS_GROUP_RANGE));
    vs_tbeinfo_t r{};
    Store(r.tbedialnr.tbedialnr, 24, text(IDC_NUMBER));
    r.tbemask |= 0x0008;
    const int row = cur_sel(IDC_TYPE);
    r.tbetype = kTypes[row];
    r.tbemask |= 0x0002;
    const int access = cur_sel(IDC_ACCESS);
    if (access >= 0 && !ctl(IDC_ACCESS).items[static_cast<size_t>(access)].text.empty()) {
      Store(r.tbebelkz.tlnrnr, 4, ctl(IDC_ACCESS).items[static_cast<size_t>(access)].text);
      r.tbemask |= 0x0080;
    }
    if (!text(IDC_SPEED_DIAL).empty()) {
      Store(r.tbekw.kw, 6, text(IDC_SPEED_DIAL));
      r.tbemask |= 0x0020;
    }
    const std::string name = text(IDC_NAME);
    if (!name.empty() && name[0] == '"') return Refuse(IDC_NAME, ui::load_string(IDS_NO_QUOTE));
    Store(r.tbename.tbename, 16, name);
    if (!name.empty() || r.tbetype == VS_TBETYPE_EXTERN) r.tbemask |= 0x0004;
    if (r.tbetype == VS_TBETYPE_EXTERN) {
      const std::string group = text(IDC_GROUP);
      if (!group.empty()) {
        r.tbekwgrp = static_cast<vs_kwgrp_t>(std::stoul(group));
        r.tbemask |= 0x0040;
      }
      if (cur_sel(IDC_LINE_ACCESS) >= 0) {
        r.tbeprot = cur_sel(IDC_LINE_ACCESS) == 0 ? VS_TBEPROT_UNBEGRENZT : VS_TBEPROT_GRUNDBER;
        r.tbemask |= 0x0200;
      }
      if (cur_sel(IDC_CALL_TYPE) >= 0) {
        r.tbetalk = cur_sel(IDC_CALL_TYPE) == 0 ? VS_TBETALK_PRIVAT : VS_TBETALK_DIENST;
        r.tbemask |= 0x0400;
      }
    }
    // The id names the entry to change; its bit stays clear. The sheet writes the entry; a
    // refusal of the system leaves the focus in the field it most likely concerns.
    if (edit_) r.tbeid = Record().tbeid;
    set_focus(WrittenField());
    binding_.Set(EntryEdit{r, !edit_});
    return true;
  }

 private:
  // The entry as the system holds it: the caller's, or the one written last.
  const vs_tbeinfo_t& Record() const { return binding_.Get(false)->entry; }
  bool External() const { return cur_sel(IDC_TYPE) == kExternalRow; }
  bool Complete() const {
    return (!text(IDC_NAME).empty() || (External() && !text(IDC_SPEED_DIAL).empty())) && !text(IDC_NUMBER).empty() &&
           cur_sel(IDC_TYPE) >= 0;
  }
  // The text that names what the input still lacks, or 0 when it is complete. A new external
  // entry is made through its speed-dial number, so it needs one.
  int Missing() const {
    if (cur_sel(IDC_TYPE) < 0) return IDS_NEED_TYPE;
    if (text(IDC_NUMBER).empty()) return IDS_NEED_NUMBER;
    if (External() && !edit_ && text(IDC_SPEED_DIAL).empty()) return IDS_NEED_SPEED_DIAL;
    if (!Complete()) return IDS_NEED_NAME;
    return 0;
  }
  // The field that lacks what Missing() names.
  int MissingField() const {
    if (cur_sel(IDC_TYPE) < 0) return IDC_TYPE;
    if (text(IDC_NUMBER).empty()) return IDC_NUMBER;
    if (External() && !edit_ && text(IDC_SPEED_DIAL).empty()) return IDC_SPEED_DIAL;
    return IDC_NAME;
  }
  // The field a refused write concerns: of an existing entry the first one changed, of a new
  // one its speed-dial number (external) or its number.
  int WrittenField() const {
    if (!edit_) return External() && !text(IDC_SPEED_DIAL).empty() ? IDC_SPEED_DIAL : IDC_NUMBER;
    const std::pair<int, const std::string*> fields[] = {
        {IDC_NUMBER, &number_}, {IDC_GROUP, &group_}, {IDC_NAME, &name_}};
    for (const auto& [id, held] : fields)
      if (ctl(id).enabled && text(id) != *held) return id;
    return IDC_NAME;
  }
  // A box naming what `id` needs; the focus goes there and the sheet stays with the input.
  bool Refuse(int id, const std::string& words) {
    ui::message_box(handle(), words, sheet()->caption(), ui::MB_OK | ui::MB_ICONWARNING);
    set_focus(id);
    return false;
  }
  // The sheet's OK takes the input only while it is complete; the page's modified state and
  // the OK button say so.
  void Check() {
    set_modified(Complete());
    sheet()->enable_ok(Complete());
  }
  void SelectFromRecord() {
    set_cur_sel(IDC_LINE_ACCESS, Record().tbeprot == VS_TBEPROT_GRUNDBER ? 1 : 0);
    set_cur_sel(IDC_CALL_TYPE, Record().tbetalk != VS_TBETALK_PRIVAT ? 1 : 0);
  }
  // The controls of the exchange access follow whether it applies.
  void ApplyAccess() {
    const bool on = !no_access_ && !no_dial_by_name();
    enable(IDC_GROUP, on);
    if (!edit_) enable(IDC_SPEED_DIAL, on);
    enable(IDC_LINE_ACCESS, !no_access_);
    enable(IDC_CALL_TYPE, !no_access_);
    enable(IDC_ACCESS, !no_access_);
    if (no_access_) {
      set_cur_sel(IDC_LINE_ACCESS, -1);
      set_cur_sel(IDC_CALL_TYPE, -1);
    }
  }
  bool no_dial_by_name() const { return cur_sel(IDC_TYPE) == 1; }
  void TypeChanged() {
    no_access_ = !External();
    if (no_access_) {
      if (!edit_) {
        set_text(IDC_GROUP, "");
        set_cur_sel(IDC_ACCESS, -1);
      }
    } else {
      if (!edit_ && cur_sel(IDC_ACCESS) < 0 && !default_code_.empty()) {
        int at = ctl(IDC_ACCESS).find_string_exact(default_code_);
        if (at < 0) at = ctl(IDC_ACCESS).add_string(default_code_);
        set_cur_sel(IDC_ACCESS, at);
      }
      SelectFromRecord();
      if (!edit_ && text(IDC_GROUP).empty()) set_text(IDC_GROUP, "0");
    }
    ApplyAccess();
    Check();
  }

  EntryBinding& binding_;
  const bool edit_;
  bool no_access_ = true;
  std::string name_, code_, number_, group_, speed_dial_, default_code_;
};

}  // namespace

bool ShowEntrySheet(ui::Handle owner, vs_tbeinfo_t& entry, bool edit) {
  ui::ModuleScope scope(module_resources());
  EntryBinding binding;
  binding.Init(EntryEdit{entry, !edit}, true);
  Ferovan::RecordSheet<EntryBinding> sheet(ui::load_string(IDS_SHEET), binding);
  sheet.add_page(ui::make_page_handle(std::make_unique<CTelBuchPage>(binding, edit), {}));
  const bool ok = sheet.Show(owner) == com::S_OK;
  entry = binding.Get(false)->entry;  // the record written last, else the caller's
  return ok;
}

}  // namespace frvdirectory
