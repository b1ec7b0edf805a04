// The music-on-hold sheets: the one page of interface 4 and earlier (159) and the per-tenant
// pages of interface 5 and later (181), and Install files of the later folder. The older page
// edits a record binding that its sheet writes, only a change. A failed write is shown and keeps
// the sheet open with its pages modified; what failed is written again by the next Apply or OK.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <tuple>

#include "ferovan/audio_files.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/record_sheet.h"
#include "frvtools/enumtexts.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "frvtools/telvo_for.h"
#include "music.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"

namespace frvonhold {

namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;
using frvtools::check_call;
using namespace telvo;

namespace {

// Edits the music settings in property sheets, one page for the older interface and up to four for
// the newer. MusicPageBase holds the type and access boxes and the enabling rules; each page adds
// its own fields. The older page puts its edit into a binding, which WriteMusic writes. The newer
// page checks its input in do_data_exchange and puts its record into the sheet's working array in
// on_apply; the sheet's on_applied then sends the slots that differ from reference. Both entry
// functions read accesses and file lists before a page is built.
ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }
std::string Load(int id) { return ui::load_string(id); }

// Copies the entries out before freeing. The array goes first, since its pointer lives in the list
// block; a null list gives an empty vector, which OnTypeChange takes as having no access to offer.
std::vector<vs_rea_t> ReadAccesses() {
  frvtools::TelvoSession session;
  vs_musikrealist_t* list = nullptr;
  check_call(session.telvo()->musikrealist_get(&list));
  std::vector<vs_rea_t> out;
  if (list) {
    for (u_int i = 0; i < list->vs_musikrealist_t_len; ++i) out.push_back(list->vs_musikrealist_t_val[i].rea);
    com::CoTaskMemFree(list->vs_musikrealist_t_val);
    com::CoTaskMemFree(list);
  }
  return out;
}

std::string Printf(const char* format, auto... values) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// The type box's value of a text: any text but those of 1 and 2 is 0.
vs_musiconhold_select_t TypeOf(const std::string& text) {
  // The box holds only texts, so the value is found by comparing them. An empty text is skipped,
  // as it would equal a type whose text could not be fetched.
  for (int v : {VS_MOH_INTERN, VS_MOH_EXTERN})
    if (!text.empty() && text == TypeText(v)) return static_cast<vs_musiconhold_select_t>(v);
  return VS_MOH_NONE;
}

std::string Selected(const ui::Window& w, int id) {
  const int index = w.cur_sel(id);
  const auto& items = w.ctl(id).items;
  return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)].text : "";
}

// The access text's three numbers parted by "/" (each read as a decimal integer).
std::array<unsigned, 3> Numbers(const std::string& text) {
  std::array<unsigned, 3> out{};
  size_t at = 0;
  for (unsigned& n : out) {
    // strtoul skips the padding and stops at the blank before the slash: " 3 / 2 /1" gives 3, then
    // from position 4 gives 2, then from position 8 gives 1. A missing slash ends the loop with
    // the other numbers at 0.
    n = static_cast<unsigned>(std::strtoul(text.c_str() + at, nullptr, 10));
    const size_t slash = text.find('/', at);
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return out;
}

// A page of either generation: the header, the type and access boxes and their rules.
class MusicPageBase : public ui::PropertyPage {
 public:
  MusicPageBase(int id, std::string caption, const std::vector<vs_rea_t>& accesses)
      : PropertyPage(own(), id, std::move(caption)), accesses_(accesses) {}

 protected:
  void FillTypeAndAccess(vs_musiconhold_select_t select, const vs_rea_t& rea, bool port_first) {
    set_icon(IDC_HEADER_ICON, own(), IDI_MUSIC_OPEN);
    ui::Control& access = ctl(IDC_ACCESS);
    access.reset_content();
    for (const vs_rea_t& a : accesses_) access.add_string(AccessText(a, port_first));
    // An access no longer in the list finds no match and leaves the box unselected; CheckAccess
    // then refuses to save the external type until one is picked.
    set_cur_sel(IDC_ACCESS, access.find_string_exact(AccessText(rea, port_first)));
    ctl(IDC_ACCESS).drop_rows = 3 * static_cast<int>(accesses_.size());
    ui::Control& type = ctl(IDC_TYPE);
    type.reset_content();
    for (int v : {VS_MOH_NONE, VS_MOH_INTERN, VS_MOH_EXTERN}) type.add_string(TypeText(v));
    type.drop_rows = 9;
    // The type as read, not the last one picked: this is what a refused change goes back to.
    stored_type_ = select;
    SelectType(select);
  }
  void SelectType(int value) { set_cur_sel(IDC_TYPE, ctl(IDC_TYPE).find_string_exact(TypeText(value))); }
  vs_musiconhold_select_t Type() const { return TypeOf(Selected(*this, IDC_TYPE)); }
  static std::string AccessText(const vs_rea_t& a, bool port_first) {
    return port_first ? Printf("%2d /%2d /%d", static_cast<int>(a.a), static_cast<int>(a.e), static_cast<int>(a.r))
                      : Printf("%d /%2d /%2d", static_cast<int>(a.r), static_cast<int>(a.e), static_cast<int>(a.a));
  }
  // A change of the type: external without a music access is refused with a message.
  void OnTypeChange() {
    if (Type() == VS_MOH_EXTERN && accesses_.empty()) {
      ui::message_box(handle(), Load(IDS_NO_ACCESS), Load(IDS_NO_ACCESS_CAPTION), ui::MB_OK | ui::MB_ICONWARNING);
      SelectType(stored_type_);
      return;
    }
    Rules();
    set_modified();
  }
  // External without a selected access fails the exchange.
  void CheckAccess(ui::DataExchange& dx) {
    if (Type() != VS_MOH_EXTERN || cur_sel(IDC_ACCESS) >= 0) return;
    dx.prepare(IDC_ACCESS);
    ui::message_box(handle(), Load(IDS_SELECT_ACCESS), Load(IDS_INPUT_ERROR), ui::MB_OK | ui::MB_ICONWARNING);
    dx.fail();
  }
  // The announcement rules of both pages: off for type 0; announcement 2 only with 1.
  void AnnouncementRules(std::initializer_list<int> one, std::initializer_list<int> two) {
    const bool none = Type() == VS_MOH_NONE;
    if (none) {
      for (int id : one) enable(id, false);
      for (int id : two) enable(id, false);
      enable(IDC_ANNOUNCE1_ON, false);
      enable(IDC_ANNOUNCE2_ON, false);
      return;
    }
    enable(IDC_ANNOUNCE1_ON, true);
    const bool first = check_state(IDC_ANNOUNCE1_ON) == 1;
    for (int id : one) enable(id, first);
    // Must come before the second state is read: with both boxes ticked, clearing the first
    // unticks the second, and the read below then disables its fields too.
    if (!first) set_check(IDC_ANNOUNCE2_ON, 0);
    enable(IDC_ANNOUNCE2_ON, first);
    const bool second = check_state(IDC_ANNOUNCE2_ON) == 1;
    for (int id : two) enable(id, second);
  }
  virtual void Rules() = 0;

  // Only a reference, so the owner of the accesses (the sheet or the caller's data) must outlive
  // the page.
  const std::vector<vs_rea_t>& accesses_;
  vs_musiconhold_select_t stored_type_ = VS_MOH_NONE;
  // False until the boxes are filled, so commands raised by the filling itself are not taken as
  // edits, and a page that was never opened saves nothing.
  bool ready_ = false;
};

// ---- interface 4 and earlier

// The record of the sheet and the system's defaults, read together; only the record is written.
struct MusicRecord {
  vs_musiconhold_t record;
  vs_musiconhold_t defaults;
};

// Reads both in one session; a failure is shown and nothing is read.
struct ReadMusic {
  bool operator()(int, MusicRecord& read) const {
    ui::WaitCursor wait;
    try {
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session;
        frvtools::TaskBlock<vs_musiconhold_t> defaults, record;
        check_call(session.telvo()->musiconhold_default(defaults.out()));
        check_call(session.telvo()->musiconhold_get(record.out()));
        // Both are copied after both calls have succeeded, so a failure never leaves one half of
        // the result new.
        read.defaults = defaults.get();
        read.record = record.get();
      });
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return false;
    }
    return true;
  }
};

// Writes the record when it differs from the one read; a failure is shown.
struct WriteMusic {
  bool operator()(const MusicRecord& read, const MusicRecord& edited) const {
    return Ferovan::write_if_changed(read.record, edited.record, [&] {
      ui::WaitCursor wait;
      try {
        frvtools::as_com_error([&] {
          vs_musiconhold_t r = edited.record;
          frvtools::TelvoSession session;
          frvtools::TaskBlock<vs_bool_t> done;
          check_call(session.telvo()->musiconhold_set(&r, done.out()));
        });
      } catch (const com::ComError& e) {
        frvtools::report_failure(trace_channel(), 0, e);
        return false;
      }
      return true;
    });
  }
};

using MusicBinding = vspi::VspiImpl<int, MusicRecord, ReadMusic, WriteMusic, ReadMusic>;

// Filled before the sheet opens and read by its page through a reference, so it must live until
// the sheet has closed.
struct Music1 {
  std::vector<vs_rea_t> accesses;
  std::vector<std::string> files;  // the ".726" files of dir1 (online)
};

class CMusicPage final : public MusicPageBase {
 public:
  CMusicPage(MusicBinding& binding, Music1& data)
      : MusicPageBase(IDD_MUSIC, {}, data.accesses), binding_(binding), d_(data) {}

 protected:
  bool on_init_dialog() override {
    const vs_musiconhold_t& r = binding_.Get(false)->record;
    FillTypeAndAccess(r.select, r.rea, false);
    // This generation has no separate on flag: an interval above 0 means on, so 5 ticks the box
    // and 0 leaves it clear.
    set_check(IDC_ANNOUNCE1_ON, r.timer1_moh1 > 0 ? 1 : 0);
    set_check(IDC_ANNOUNCE2_ON, r.timer2_moh1 > 0 ? 1 : 0);
    const bool offline = FrvIsOffline();
    auto fill = [&](int id, const vs_filename_t& stored) {
      ui::Control& box = ctl(id);
      box.reset_content();
      if (offline) box.add_string(FieldText(stored.filename));
      else
        for (const std::string& f : d_.files) box.add_string(f);
      box.drop_rows = 15;
      // Selects first and sets the text second: a stored name that is not among the files matches
      // no entry, and the text set afterwards keeps it visible.
      set_cur_sel(id, box.find_string_exact(FieldText(stored.filename)));
      set_text(id, FieldText(stored.filename));
    };
    fill(IDC_ANNOUNCE1, r.filename1);
    fill(IDC_ANNOUNCE2, r.filename2);
    set_text(IDC_DIR1, FieldText(r.dir1.path));
    set_text(IDC_DIR2, FieldText(r.dir2.path));
    limit_text(IDC_INTERVAL1, 2);
    limit_text(IDC_INTERVAL2, 2);
    const vs_musiconhold_t& defaults = binding_.Get(false)->defaults;
    // An announcement that is off has 0 stored, so its field shows the default: with 0 stored and
    // a default of 30 the field reads 30, ready for when the box is ticked.
    set_text(IDC_INTERVAL1, std::to_string(r.timer1_moh1 ? r.timer1_moh1 : defaults.timer1_moh1));
    set_text(IDC_INTERVAL2, std::to_string(r.timer2_moh1 ? r.timer2_moh1 : defaults.timer2_moh1));
    // The filling does not count as an edit, since do_data_exchange refuses a short interval only
    // in a field that was modified.
    ctl(IDC_INTERVAL1).modified = ctl(IDC_INTERVAL2).modified = false;
    Rules();
    ready_ = true;
    return true;
  }

  void Rules() override {
    enable(IDC_ACCESS, Type() == VS_MOH_EXTERN);
    if (Type() == VS_MOH_NONE) {
      enable(IDC_DIR1, false);
      enable(IDC_DIR2, false);
    }
    AnnouncementRules({IDC_ANNOUNCE1, IDC_INTERVAL1, IDC_DIR1}, {IDC_ANNOUNCE2, IDC_INTERVAL2, IDC_DIR2});
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if (id == IDC_TYPE && code == ui::CBN_SELCHANGE) return OnTypeChange(), true;
    if ((id == IDC_ANNOUNCE1_ON || id == IDC_ANNOUNCE2_ON) && code == ui::BN_CLICKED) {
      Rules();
      set_modified();
      return true;
    }
    if (id == IDC_DEFAULT && code == ui::BN_CLICKED) {
      // File names go back to those of the binding's record, while the intervals come from the
      // system's defaults; the check boxes and the type stay as they are.
      const MusicRecord& read = *binding_.Get(false);
      set_cur_sel(IDC_ANNOUNCE1, ctl(IDC_ANNOUNCE1).find_string_exact(FieldText(read.record.filename1.filename)));
      set_cur_sel(IDC_ANNOUNCE2, ctl(IDC_ANNOUNCE2).find_string_exact(FieldText(read.record.filename2.filename)));
      set_text(IDC_INTERVAL1, std::to_string(read.defaults.timer1_moh1));
      set_text(IDC_INTERVAL2, std::to_string(read.defaults.timer2_moh1));
      Rules();
      set_modified();
      return true;
    }
    if (((id == IDC_ACCESS || id == IDC_ANNOUNCE1 || id == IDC_ANNOUNCE2) && code == ui::CBN_SELCHANGE) ||
        ((id == IDC_ANNOUNCE1 || id == IDC_ANNOUNCE2) && code == ui::CBN_EDITCHANGE) ||
        ((id == IDC_INTERVAL1 || id == IDC_INTERVAL2) && code == ui::EN_CHANGE))
      set_modified();
    return false;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving() || !ready_) return;
    CheckAccess(dx);
    for (int id : {IDC_INTERVAL1, IDC_INTERVAL2}) {
      // Skips a disabled field, whose announcement is off, and an untouched one. atoi gives 0 for
      // an empty or non-numeric text, so both are refused like a typed 0, while 1 to 99 pass.
      if (!is_enabled(id) || !ctl(id).modified || std::atoi(text(id).c_str()) >= 1) continue;
      dx.prepare(id);
      ui::message_box(handle(), Load(IDS_INTERVAL_TOO_SHORT), Load(IDS_INPUT_ERROR), ui::MB_OK | ui::MB_ICONWARNING);
      dx.fail();
    }
    // Starts from the whole record, so what the page does not edit, such as the directories, goes
    // back unchanged.
    MusicRecord edited = *binding_.Get(false);
    vs_musiconhold_t& r = edited.record;
    r.select = Type();
    if (r.select == VS_MOH_EXTERN) {
      const auto n = Numbers(Selected(*this, IDC_ACCESS));
      // Without port_first the text reads r, e, a, and that is the order these braces rely on.
      r.rea = {n[0], n[1], n[2]};
    }
    if (check_state(IDC_ANNOUNCE1_ON) == 1) {
      SetField(r.filename1.filename, text(IDC_ANNOUNCE1));
      r.timer1_moh1 = static_cast<unsigned>(std::atoi(text(IDC_INTERVAL1).c_str()));
    } else {
      // Off is stored as 0 alone; the file name stays in the record and is shown again the next
      // time.
      r.timer1_moh1 = 0;
    }
    if (check_state(IDC_ANNOUNCE2_ON) == 1) {
      SetField(r.filename2.filename, text(IDC_ANNOUNCE2));
      r.timer2_moh1 = static_cast<unsigned>(std::atoi(text(IDC_INTERVAL2).c_str()));
    } else {
      r.timer2_moh1 = 0;
    }
    binding_.Set(edited);
  }


 private:
  MusicBinding& binding_;
  Music1& d_;
};

// ---- interface 5 and later

class CMusicSheet2 final : public ui::PropertySheet {
 public:
  CMusicSheet2(const std::array<vs_musiconhold2_t, 4>& records, uint32_t pages)
      : PropertySheet(Load(IDS_SHEET).substr(0, 49)), working(records), reference(records), pages(pages) {}

  // Pages change working; reference holds what the system is known to have. They start equal, and
  // a slot that differs is one still to be written.
  std::array<vs_musiconhold2_t, 4> working, reference;
  uint32_t pages;
  vs_musiconhold2_t defaults{};
  std::vector<vs_rea_t> accesses;
  std::vector<std::string> music_files, announce_files;

 protected:
  // Writes each changed record in slot order; a failure stops there, keeps the sheet open and
  // leaves that record and the later ones to the next Apply or OK.
  bool on_applied() override {
    ui::WaitCursor wait;
    try {
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session(0, ITelvo5::iid);
        com::ComPtr<ITelvo5> five = session.as<ITelvo5>();
        for (uint32_t i = 0; i < std::min<uint32_t>(pages, 4); ++i) {
          // Compares all bytes, so the zeros SetField writes behind a text matter: leftovers from
          // a longer name would count as a change. With only tenant 2 edited, slots 0, 2 and 3 are
          // passed over and one call is made.
          if (std::memcmp(&working[i], &reference[i], sizeof working[i]) == 0) continue;
          frvtools::TaskBlock<vs_bool_t> done;
          check_call(five->musiconhold2_set(&working[i], done.out()));
          // Brought up to date right after each success. If slot 1 is written and slot 2 fails,
          // the next Apply finds slot 1 equal and begins with slot 2.
          reference[i] = working[i];
        }
      });
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return false;
    }
    return true;
  }
};

class CMusicPage2 final : public MusicPageBase {
 public:
  CMusicPage2(CMusicSheet2& sheet, std::string caption, const vs_musiconhold2_t& record)
      : MusicPageBase(IDD_MUSIC2, std::move(caption), sheet.accesses), sheet_(sheet), r_(record) {}

 protected:
  bool on_init_dialog() override {
    FillTypeAndAccess(r_.select, r_.rea, true);
    // Here the file name decides and not the interval: a timer of 30 with an empty name leaves the
    // box clear.
    set_check(IDC_ANNOUNCE1_ON, r_.announce1_filename.filename[0] ? 1 : 0);
    set_check(IDC_ANNOUNCE2_ON, r_.announce2_filename.filename[0] ? 1 : 0);
    const bool offline = FrvIsOffline();
    ui::Control& music = ctl(IDC_MUSIC);
    music.reset_content();
    music.add_string("");
    const std::string stored = FieldText(r_.music_filename.filename);
    if (!offline) {
      for (const std::string& f : sheet_.music_files) music.add_string(f);
    } else if (!stored.empty()) {
      music.add_string(stored);
    }
    music.drop_rows = 15;
    Bind(IDC_MUSIC, stored);
    auto announcement = [&](int id, const vs_filename_t& own_name, const vs_filename_t& default_name) {
      ui::Control& box = ctl(id);
      box.reset_content();
      const std::string name = FieldText(own_name.filename);
      if (!offline) {
        for (const std::string& f : sheet_.announce_files) box.add_string(f);
      } else if (!name.empty()) {
        box.add_string(name);
      }
      box.drop_rows = 15;
      // A stored name wins. Without one the default name is added and shown while the check box
      // stays clear, so ticking the box starts with a file name if the defaults have one.
      if (!name.empty()) return Bind(id, name);
      const std::string fallback = FieldText(default_name.filename);
      box.add_string(fallback);
      Bind(id, fallback);
    };
    announcement(IDC_ANNOUNCE1, r_.announce1_filename, sheet_.defaults.announce1_filename);
    announcement(IDC_ANNOUNCE2, r_.announce2_filename, sheet_.defaults.announce2_filename);
    set_text(IDC_MUSIC_DIR, FieldText(r_.music_dir.path));
    set_text(IDC_ANNOUNCE_DIR, FieldText(r_.announce_dir.path));
    limit_text(IDC_TIME1, 2);
    limit_text(IDC_TIME2, 2);
    set_text(IDC_TIME1, std::to_string(r_.timer1));
    set_text(IDC_TIME2, std::to_string(r_.timer2));
    Rules();
    ready_ = true;
    return true;
  }

  void Rules() override {
    const vs_musiconhold_select_t type = Type();
    // Access and music fields are alternatives: external shows the first, the other types the
    // second. For VS_MOH_NONE the music box is visible but disabled.
    show(IDC_ACCESS, type == VS_MOH_EXTERN);
    show(IDC_ACCESS_LABEL, type == VS_MOH_EXTERN);
    enable(IDC_ACCESS, type == VS_MOH_EXTERN);
    show(IDC_MUSIC, type != VS_MOH_EXTERN);
    show(IDC_MUSIC_LABEL, type != VS_MOH_EXTERN);
    enable(IDC_MUSIC, type == VS_MOH_INTERN);
    AnnouncementRules({IDC_TIME1, IDC_ANNOUNCE1}, {IDC_TIME2, IDC_ANNOUNCE2});
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if (id == IDC_TYPE && code == ui::CBN_SELCHANGE) return OnTypeChange(), true;
    if ((id == IDC_ANNOUNCE1_ON || id == IDC_ANNOUNCE2_ON) && code == ui::BN_CLICKED) {
      Rules();
      set_modified();
      return true;
    }
    if (id == IDC_DEFAULT && code == ui::BN_CLICKED) return OnDefault(), true;
    const bool box = id == IDC_ACCESS || id == IDC_MUSIC || id == IDC_ANNOUNCE1 || id == IDC_ANNOUNCE2;
    if ((box && code == ui::CBN_SELCHANGE) || (box && id != IDC_ACCESS && code == ui::CBN_EDITCHANGE) ||
        ((id == IDC_TIME1 || id == IDC_TIME2) && code == ui::EN_CHANGE))
      set_modified();
    return false;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving() || !ready_) return;
    CheckAccess(dx);
    // An announcement is on by its file name: one switched on without a name would be stored off.
    for (auto [on, box, message] : {std::tuple{IDC_ANNOUNCE1_ON, IDC_ANNOUNCE1, IDS_ANNOUNCE1_NO_FILE},
                                    std::tuple{IDC_ANNOUNCE2_ON, IDC_ANNOUNCE2, IDS_ANNOUNCE2_NO_FILE}}) {
      // A disabled box is skipped, so type 0 saves even with a ticked announcement and no name.
      if (!is_enabled(on) || check_state(on) != 1 || !text(box).empty()) continue;
      dx.prepare(box);
      ui::message_box(handle(), Load(message), Load(IDS_INPUT_ERROR), ui::MB_OK | ui::MB_ICONWARNING);
      dx.fail();
    }
  }

  bool on_apply() override {
    if (!ready_) return true;
    vs_musiconhold2_t r = r_;
    r.select = Type();
    // Only the field the type uses is rewritten: external keeps the stored music file, and the
    // other types keep the stored access, so switching back finds it.
    if (r.select != VS_MOH_EXTERN) {
      SetField(r.music_filename.filename, text(IDC_MUSIC));
    } else {
      const auto n = Numbers(Selected(*this, IDC_ACCESS));
      r.rea.a = n[0];
      r.rea.e = n[1];
      r.rea.r = n[2];
    }
    const std::string first = text(IDC_ANNOUNCE1);
    if (check_state(IDC_ANNOUNCE1_ON) == 1) {
      SetField(r.announce1_filename.filename, first);
      r.timer1 = static_cast<unsigned>(std::atoi(text(IDC_TIME1).c_str()));
    } else {
      r.announce1_filename = {};
    }
    // The second announcement needs the first: without a first name it is stored as off even when
    // ticked.
    if (check_state(IDC_ANNOUNCE2_ON) == 1 && !first.empty()) {
      SetField(r.announce2_filename.filename, text(IDC_ANNOUNCE2));
      r.timer2 = static_cast<unsigned>(std::atoi(text(IDC_TIME2).c_str()));
    } else {
      r.announce2_filename = {};
    }
    if (std::memcmp(&r, &r_, sizeof r) != 0) {
      r_ = r;
      // The slot comes from the record's own number, so fanr 3 goes to working[2]; a number
      // outside 1 to 4 has no slot and is dropped.
      if (r.fanr >= 1 && r.fanr <= 4) sheet_.working[r.fanr - 1] = r;
    }
    return true;
  }

 private:
  void Bind(int id, const std::string& name) {
    set_cur_sel(id, ctl(id).find_string_exact(name));
    set_text(id, name);
  }
  void OnDefault() {
    // Stops on_command from handling the changes made here one by one; the page is marked as
    // modified once at the end.
    ready_ = false;
    const vs_musiconhold2_t& d = sheet_.defaults;
    auto take = [&](int id, const vs_filename_t& name) {
      const std::string text = FieldText(name.filename);
      if (ctl(id).find_string_exact(text) >= 0) return Bind(id, text);
      // Online the list shows the files that were found, so a default that is not among them is
      // passed over and the box keeps its name. Offline there is no such list and the default is
      // added.
      if (!FrvIsOffline()) return;
      ctl(id).add_string(text);
      Bind(id, text);
    };
    if (is_enabled(IDC_MUSIC)) take(IDC_MUSIC, d.music_filename);
    take(IDC_ANNOUNCE1, d.announce1_filename);
    take(IDC_ANNOUNCE2, d.announce2_filename);
    set_text(IDC_TIME1, std::to_string(d.timer1));
    set_text(IDC_TIME2, std::to_string(d.timer2));
    Rules();
    ready_ = true;
    set_modified();
  }

  CMusicSheet2& sheet_;
  vs_musiconhold2_t r_;
};

}  // namespace

void ShowMusicSheet(ui::Handle owner) {
  // The binding and the data come before the sheet so that they outlive its page, which refers to
  // both.
  MusicBinding binding;
  if (!binding.Init(0, true)) return;  // shown by the policy
  Music1 data;
  {
    ui::WaitCursor wait;
    try {
      frvtools::as_com_error([&] {
        data.accesses = ReadAccesses();
        if (!FrvIsOffline()) data.files = FrvListG726Files(FieldText(binding.Get(false)->record.dir1.path));
      });
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return;
    }
  }
  Ferovan::RecordSheet<MusicBinding> sheet(Load(IDS_SHEET).substr(0, 49), binding);
  sheet.add_page(std::make_shared<CMusicPage>(binding, data));
  sheet.do_modal(owner);
}

int ShowMusicSheet2(ui::Handle owner, const std::array<vs_musiconhold2_t, 4>& records, uint32_t pages, uint32_t start) {
  pages = std::min<uint32_t>(pages, 4);
  if (pages == 0) {
    ui::message_box(owner, Load(IDS_NO_TENANTS), Load(IDS_SHEET), ui::MB_OK | ui::MB_ICONINFORMATION);
    return ui::IDCANCEL;
  }
  CMusicSheet2 sheet(records, pages);
  com::ULONG version = 0;
  {
    ui::WaitCursor wait;
    try {
      frvtools::as_com_error([&] {
        version = frvtools::telvo_version();
        {
          // The inner block ends this session before ReadAccesses opens its own.
          frvtools::TelvoSession session(0, ITelvo5::iid);
          frvtools::TaskBlock<vs_musiconhold2_t> defaults;
          check_call(session.as<ITelvo5>()->musiconhold2_default(defaults.out()));
          sheet.defaults = defaults.get();
        }
        sheet.accesses = ReadAccesses();
        if (!FrvIsOffline()) {
          sheet.music_files = FrvListG726Files(FieldText(records[0].music_dir.path));
          sheet.announce_files = FrvListG726Files(FieldText(records[0].announce_dir.path));
        }
      });
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return ui::IDCANCEL;
    }
  }
  // The titles rely on consecutive string ids: before version 8 the pages take 172 to 175, from
  // version 8 on 105 to 108.
  for (uint32_t i = 0; i < pages; ++i)
    sheet.add_page(std::make_shared<CMusicPage2>(
        sheet, Load(version < 8 ? IDS_TENANT_PAGE + static_cast<int>(i) : IDS_CHANNEL_PAGE + static_cast<int>(i)),
        sheet.reference[i]));
  // The page index counts from 0 and start from 1: start 3 of 4 gives index 2, and start 4 with
  // one page gives 0.
  sheet.set_start_page(static_cast<int>(std::clamp<uint32_t>(start, 1, pages) - 1));
  return sheet.do_modal(owner);
}

HRESULT InstallMusicFiles(ui::Handle owner, const vs_musiconhold2_t& first) {
  com::ComPtr<Ferovan::IFrvMOHDatDialog> dialog;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvMOHDatDialog, &dialog);
  if (com::FAILED(hr)) return hr;
  // Named strings, so that the pointers passed below stay valid until DoModal has returned.
  const std::string music = FieldText(first.music_dir.path), announcements = FieldText(first.announce_dir.path);
  // With a directory missing, as before the first reading when the records are all zero, nothing
  // is opened and the command still counts as done.
  if (music.empty() || announcements.empty()) return S_OK;
  dialog->SetDirectories(music.c_str(), announcements.c_str(), nullptr);
  return dialog->DoModal(owner);
}

}  // namespace frvonhold
