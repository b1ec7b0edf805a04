/*
 * Shows and edits the records of one or several IP devices in a property sheet of two pages and
 * writes the changes through the server interface that fits its version. Answers of older versions
 * are widened into the newest layout, Record, so pages and sheet handle one type, and are narrowed
 * again for older servers and callers. CIphwDialog takes the ids and a mode; CIphwSheet::SetUp
 * must run before the sheet is shown, since it sets the thread's DialogState, reads each device
 * into a binding and gives both pages a Summary. On OK or Apply the sheet collects the changed
 * pages and merges their common fields into each binding, which then writes its record.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ferovan/bindings.h"
#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/manage_system.h"
#include "ferovan/search.h"
#include "frvnetdevdlg_res.h"
#include "frvtools/addresses.h"
#include "frvtools/call_number_edit.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/key_positions.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "netdevdlg.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace frvnetdevdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;

const ui::ModuleResources& module_resources() { return frvnetdevdlg_resources(); }

namespace {

using Record = vs_iphwinfo4_t;
// Records asked for per call of a connection search.
constexpr unsigned kBatch = 10;

ui::ResourceRef Module() { return ui::ResourceRef{&module_resources()}; }
std::string Text(int id) { return ui::load_string(Module(), id); }

// Orders ids by their raw bytes, not by value: on a little-endian machine 256 comes before 1. This
// order decides which bound device is "the first" and the order of the results.
struct IdLess {
  bool operator()(const vs_id_t& a, const vs_id_t& b) const { return std::memcmp(a.id, b.id, 4) < 0; }
};

// The three type predicates below share no type, and 0 and 3 belong to none of them. A new device
// of these types must have a network connection before it is written.
bool IsSystemTelephone(uint32_t t) { return t == 1 || t == 2 || t == 8 || t == 9 || t == 13 || (t >= 16 && t <= 35); }
bool IsDectLike(uint32_t t) { return t == 14 || t == 15 || t == 43 || t == 44; }
// Types whose MAC address is the module's or the telephone's own and not typed here.
bool IsMacFixed(uint32_t t) { return (t >= 4 && t <= 7) || (t >= 10 && t <= 12) || (t >= 36 && t <= 42) || t > 44; }

// Works because each older layout is a byte-for-byte prefix of Record. Fields the older version
// lacks stay zero.
template <class Older>
Record Widen(const Older& old) {
  Record r{};
  std::memcpy(static_cast<void*>(&r), &old, sizeof old);
  return r;
}
// The reverse of Widen: keeps the leading bytes that make up the older layout and drops the later
// fields, so a value entered there does not reach an older server or caller.
template <class Older>
Older Narrow(const Record& r) {
  Older old{};
  std::memcpy(static_cast<void*>(&old), &r, sizeof old);
  return old;
}

// The interface version and the mode of the dialog being set up: the binding policies are
// function objects without data, and the dialog is modal on one thread.
struct DialogState {
  unsigned version = 1;
  int mode = 0;
};
// Written by CIphwSheet::SetUp and read by the binding policies, so it must be set before a
// binding is initialised. A second sheet set up on the same thread would overwrite it.
DialogState& State() {
  thread_local DialogState state;
  return state;
}

// Takes a task-memory answer, frees it and widens it; E_FAIL for none.
template <class T>
Record Take(T* answer) {
  const T copy = frvtools::take_block(answer, com::E_FAIL);
  if constexpr (std::is_same_v<T, Record>)
    return copy;
  else
    return Widen(copy);
}

// The first type the service offers for new hardware of another kind (0 for none).
uint32_t FirstCandidate(telvo::ITelvo3* t3, unsigned context) {
  vs_iphwtyplist_get_cand_arg_t arg{context};
  vs_iphwtyplist_t* list = nullptr;
  check_call(t3->iphwtyplist_get_cand(&arg, &list));
  uint32_t first = 0;
  // A missing or empty list leaves 0 as the type.
  if (list && list->vs_iphwtyplist_t_len) first = static_cast<uint32_t>(list->vs_iphwtyplist_t_val[0]);
  // The array and the list head are separate blocks; the array goes first because its pointer
  // lives in the head.
  if (list) com::CoTaskMemFree(list->vs_iphwtyplist_t_val);
  com::CoTaskMemFree(list);
  return first;
}

// Reads a device's record through the interface of the server's version, or for id 0 asks the
// server for the defaults of a new device. An error is shown here and answered with false,
// whereupon SetUp leaves that device out.
struct IphwInfoInit {
  bool operator()(const vs_id_t& id, Record& read) const {
    const DialogState& s = State();
    // Below version 3 nothing is read and the record stays as it was passed in; IphwInfoApply
    // skips such versions likewise.
    if (s.version < 3) return true;
    try {
      frvtools::TelvoSession session;
      const bool fresh = frvtools::id_value(id) == 0;
      const vs_iphwtyp_t extern_type = VS_IPHWTYP_EXTERN;
      if (s.version >= 11) {
        auto t11 = session.as<telvo::ITelvo11>();
        if (!t11) throw com::ComError(com::E_NOINTERFACE);
        if (!fresh) {
          vs_iphwinfo4_t* r = nullptr;
          check_call(t11->iphwinfo4_get(id, &r));
          read = Take(r);
        } else {
          uint32_t type = 16;
          // Mode 2 keeps type 16; another mode takes the first type the server offers, which may
          // be 0.
          if (s.mode != 2) type = FirstCandidate(session.as<telvo::ITelvo3>().get(), 3);
          vs_iphwinfo4_t* r = nullptr;
          // The newer default call is used if the server offers its interface; otherwise the
          // version 11 call gives the same record layout.
          if (auto t13 = session.as<telvo::ITelvo13>())
            check_call(t13->iphwinfo4_default2(static_cast<vs_iphwtyp_t>(type), nullptr, nullptr, &r));
          else
            check_call(t11->iphwinfo4_default(static_cast<vs_iphwtyp_t>(type), nullptr, &r));
          read = Take(r);
        }
      } else if (s.version >= 8) {
        auto t8 = session.as<telvo::ITelvo8>();
        if (!t8) throw com::ComError(com::E_NOINTERFACE);
        vs_iphwinfo3_t* r = nullptr;
        // Version 10 proposes a type as the later versions do: a device of no type is refused
        // by the server, and the page would offer it with an empty type.
        vs_iphwtyp_t type = extern_type;
        // Versions 8 and 9 keep the external type here. The type matters for a new device alone,
        // since the read by id ignores it.
        if (fresh && s.version == 10)
          type = static_cast<vs_iphwtyp_t>(s.mode == 2 ? 16 : FirstCandidate(session.as<telvo::ITelvo3>().get(), 3));
        check_call(fresh ? t8->iphwinfo3_default(type, &r) : t8->iphwinfo3_get(id, &r));
        read = Take(r);
      } else if (s.version >= 5) {
        auto t5 = session.as<telvo::ITelvo5>();
        if (!t5) throw com::ComError(com::E_NOINTERFACE);
        vs_iphwinfo2_t* r = nullptr;
        check_call(fresh ? t5->iphwinfo2_default(extern_type, &r) : t5->iphwinfo2_get(id, &r));
        read = Take(r);
      } else {
        auto t3 = session.as<telvo::ITelvo3>();
        if (!t3) throw com::ComError(com::E_NOINTERFACE);
        vs_iphwinfo_t* r = nullptr;
        check_call(fresh ? t3->iphwinfo_default(extern_type, &r) : t3->iphwinfo_get(id, &r));
        read = Take(r);
      }
      session.end();
      return true;
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return false;
    }
  }
};

// Creates or writes the changed record; the server's answer becomes both copies.
struct IphwInfoApply {
  // The id in the read copy chooses between creating and writing. An existing record without a
  // difference is not sent at all, while a new one is sent even if its defaults were left as they
  // came.
  bool operator()(Record& read, Record& edited) const {
    const DialogState& s = State();
    if (s.version < 3) return true;
    const bool fresh = frvtools::id_value(read.iphwid) == 0;
    if (!fresh && !Ferovan::differs(read, edited)) return true;
    try {
      frvtools::TelvoSession session;
      Record answer{};
      if (s.version >= 11) {
        auto t11 = session.as<telvo::ITelvo11>();
        if (!t11) throw com::ComError(com::E_NOINTERFACE);
        vs_iphwinfo4_t* r = nullptr;
        // From version 11 the server's layout is Record itself, so the edited copy goes out
        // without narrowing.
        check_call(fresh ? t11->iphw_create4(&edited, &r) : t11->iphwinfo4_set(&edited, &r));
        answer = Take(r);
      } else if (s.version >= 8) {
        auto t8 = session.as<telvo::ITelvo8>();
        if (!t8) throw com::ComError(com::E_NOINTERFACE);
        // Later fields are dropped here, and as the widened answer replaces both copies, they read
        // as zero afterwards.
        vs_iphwinfo3_t sent = Narrow<vs_iphwinfo3_t>(edited), *r = nullptr;
        check_call(fresh ? t8->iphw_create3(&sent, &r) : t8->iphwinfo3_set(&sent, &r));
        answer = Take(r);
      } else if (s.version >= 5) {
        auto t5 = session.as<telvo::ITelvo5>();
        if (!t5) throw com::ComError(com::E_NOINTERFACE);
        vs_iphwinfo2_t sent = Narrow<vs_iphwinfo2_t>(edited), *r = nullptr;
        check_call(fresh ? t5->iphw_create2(&sent, &r) : t5->iphwinfo2_set(&sent, &r));
        answer = Take(r);
      } else {
        auto t3 = session.as<telvo::ITelvo3>();
        if (!t3) throw com::ComError(com::E_NOINTERFACE);
        vs_iphwinfo_t sent = Narrow<vs_iphwinfo_t>(edited), *r = nullptr;
        check_call(fresh ? t3->iphw_create(&sent, &r) : t3->iphwinfo_set(&sent, &r));
        answer = Take(r);
      }
      session.end();
      // Both copies change after all calls have succeeded. If one throws, the difference stays and
      // the next Apply sends it again; after a create, the id in the answer makes the next Apply a
      // write instead of a second create.
      edited = answer;
      read = answer;
      return true;
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return false;
    }
  }
};

using Binding = vspi::VspiImpl<vs_id_t, Record, IphwInfoInit, IphwInfoApply, IphwInfoInit>;

// The first object's record and what differs between the bound objects.
struct Summary {
  Record record{};
  // A set flag means the devices differ in: 0 name, 1 type, 2 call number, 3 MAC address, 4
  // voipinfo.ipaddr, 5 network connection, 6 ipaddr, 7 statipaddr. Flag 8 says that more than one
  // id was asked for.
  std::array<bool, 9> flags{};
  bool valid = false;
};

class CIphwSheet;

// The pages' common part: the summary block and the sheet.
class CIphwBasePage : public ui::PropertyPage {
 public:
  CIphwBasePage(CIphwSheet& sheet, int id) : PropertyPage(Module(), id), owner_(sheet) {}
  // Each page gets its own copy and Collect edits just that one; the sheet takes the fields of
  // each page from that page's record.
  void Receive(const Summary& summary) { summary_ = summary; }
  const Record& record() const { return summary_.record; }
  bool flag(int i) const { return summary_.flags[static_cast<size_t>(i)]; }
  // Takes the controls into the page's record; false when they hold no valid value.
  virtual bool Collect() = 0;

 protected:
  bool on_apply() override { return true; }  // the sheet writes
  CIphwSheet& owner_;
  Summary summary_;
};

// Owns the bindings and does all the writing for its pages. SetUp comes first, then the modal run,
// then Results. Page 0 is the general page and page 1 the IP page.
class CIphwSheet : public ui::PropertySheet {
 public:
  CIphwSheet();
  void SetUp(const std::vector<vs_id_t>& ids, int mode);
  // Delivers the edited copies in the byte order of the ids, which need not be the order in which
  // the caller passed them.
  std::vector<Record> Results() const {
    std::vector<Record> out;
    for (const auto& [id, b] : bindings_) out.push_back(*b->Get(true));
    return out;
  }
  // Stays true once a write has changed a record, so that a Cancel after Apply still counts as a
  // success.
  bool wrote() const { return wrote_; }
  unsigned version() const { return State().version; }
  int mode() const { return State().mode; }
  const std::map<vs_id_t, vs_ncinfo_t, IdLess>& connections() const { return connections_; }
  size_t bound() const { return bindings_.size(); }

 protected:
  bool on_applied() override;

 private:
  void ReadConnections(const Summary& summary, bool fresh);
  bool ConnectionGiven(const Record& r);
  bool MacGiven(const Record& r);
  // One binding per id: an id passed twice ends up as one entry, a device that could not be read
  // is missing, and a new device sits under the zero id.
  std::map<vs_id_t, std::unique_ptr<Binding>, IdLess> bindings_;
  // The connections offered on the IP page, in the older layout whatever the server's version.
  std::map<vs_id_t, vs_ncinfo_t, IdLess> connections_;
  // Not owning: the sheet's page handles own the pages. The positions are the same as the indexes
  // passed to select_page.
  std::vector<CIphwBasePage*> pages_;
  bool wrote_ = false;
};

// Edits name, type and call number. The type steers the rest: TypeChanged shows, hides or enables
// the other controls at the start and after each choice.
class CIphwPage : public CIphwBasePage {
 public:
  explicit CIphwPage(CIphwSheet& sheet) : CIphwBasePage(sheet, IDD_GENERAL) {}

  bool Collect() override {
    Record& r = summary_.record;
    // Clearing first keeps the tail of a longer old name out: "Sales" written over "Reception"
    // would otherwise read "Salestion". The min cuts a text that exceeds the field.
    std::memset(r.name.iphwname, 0, sizeof r.name.iphwname);
    std::memcpy(r.name.iphwname, name_.data(), std::min(name_.size(), sizeof r.name.iphwname));
    // The type is recovered from the displayed text, so each text from TypeText must translate
    // back to its type.
    r.voipinfo.hwtyp = FrvGetIphwtypFromString(text(IDC_TYPE).c_str());
    std::memset(r.rnr.tlnrnr, 0, sizeof r.rnr.tlnrnr);
    std::memcpy(r.rnr.tlnrnr, number_.data(), std::min(number_.size(), sizeof r.rnr.tlnrnr));
    return true;
  }

 protected:
  bool on_init_dialog() override {
    const Record& r = record();
    const unsigned v = owner_.version();
    // "Single" goes by the ids asked for, not by the devices read: with two ids, one of which
    // failed, the page still treats the set as several.
    const bool single = !flag(8), fresh = frvtools::id_value(r.iphwid) == 0;
    if (single) number_ = frvtools::record_text(r.rnr.tlnrnr, sizeof r.rnr.tlnrnr);
    name_ = flag(0) ? std::string() : frvtools::record_text(r.name.iphwname, sizeof r.name.iphwname);
    set_icon(1001, Module(), IDI_PAGE);
    // If the names differ, the field is hidden and the label says so instead; the type below is
    // handled the same way.
    show(IDC_NAME, !flag(0));
    name_label_ = Text(flag(0) ? IDS_NAME_VARIOUS : IDS_NAME);
    show(IDC_TYPE, !flag(1));
    type_label_ = Text(flag(1) ? IDS_TYPE_VARIOUS : IDS_TYPE);
    limit_text(IDC_NAME, 16);
    // One object's call number completes from the free subscriber numbers.
    number_edit_.Attach(*this, IDC_NUMBER);
    if (single) number_edit_.Init(VS_RNRCANDTYP_TLN_FREI, 7, std::string(), nullptr);
    uint32_t type = r.voipinfo.hwtyp;
    // Before version 7 a new device is shown as external, whatever type its record carries.
    if (v < 7 && fresh) type = VS_IPHWTYP_EXTERN;
    try {
      // The context selects which types the server offers. From version 14 an existing device
      // packs its own type into the upper 16 bits: type 43 gives 43 * 65536 + 5 = 2818053. Several
      // system telephones use 2, and the remaining cases pass the mode on.
      unsigned context = static_cast<unsigned>(owner_.mode());
      if (!single && IsSystemTelephone(r.voipinfo.hwtyp))
        context = 2;
      else if (v >= 14 && !fresh)
        context = r.voipinfo.hwtyp * 65536u + 5u;
      frvtools::TelvoSession session;
      auto t3 = session.as<telvo::ITelvo3>();
      if (!t3) throw com::ComError(com::E_NOINTERFACE);
      vs_iphwtyplist_get_cand_arg_t arg{context};
      vs_iphwtyplist_t* list = nullptr;
      check_call(t3->iphwtyplist_get_cand(&arg, &list));
      // The types are copied out so that the server's blocks can be freed before the list is
      // filled.
      std::vector<uint32_t> types;
      for (u_int i = 0; list && i < list->vs_iphwtyplist_t_len; ++i)
        types.push_back(static_cast<uint32_t>(list->vs_iphwtyplist_t_val[i]));
      if (list) com::CoTaskMemFree(list->vs_iphwtyplist_t_val);
      com::CoTaskMemFree(list);
      session.end();
      // Each text goes in at the top, so the list ends up in the reverse of the server's order.
      for (uint32_t t : types) ctl(IDC_TYPE).insert_string(0, TypeText(t));
      // The device's own type may be missing from the offer; without this entry the selection
      // below would find nothing.
      if (std::find(types.begin(), types.end(), type) == types.end()) ctl(IDC_TYPE).insert_string(0, TypeText(type));
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      // Without the types the page still opens, with an empty type list and without the
      // adjustments of TypeChanged.
      PropertyPage::on_init_dialog();
      completing_ = true;
      return true;
    }
    set_cur_sel(IDC_TYPE, ctl(IDC_TYPE).find_string_exact(TypeText(type)));
    // From version 14 the DECT-like types except 43 can be changed even on an existing device;
    // otherwise an existing type is fixed. A new device allows a choice for system telephones from
    // version 10, or in mode 3 from version 7. An existing device of type 14 is thus open at
    // version 14 and locked at 13.
    bool type_enabled;
    if (v >= 14 && IsDectLike(type) && type != 43)
      type_enabled = true;
    else if (!fresh)
      type_enabled = false;
    else
      type_enabled = (v >= 10 && IsSystemTelephone(type)) || (v >= 7 && owner_.mode() == 3);
    enable(IDC_TYPE_LABEL, type_enabled);
    enable(IDC_TYPE, type_enabled);
    PropertyPage::on_init_dialog();
    // The number the page puts in opens no list; only what the user types does.
    completing_ = true;
    // Passing false adjusts the controls without marking the page as modified.
    TypeChanged(false);
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(IDC_NAME_LABEL, name_label_);
    dx.text(IDC_TYPE_LABEL, type_label_);
    dx.text(IDC_NAME, name_);
    // The length is checked while the field can be edited; a name in a disabled field passes as it
    // is.
    if (is_enabled(IDC_NAME)) dx.max_chars(IDC_NAME, name_, 16);
    dx.text(IDC_NUMBER, number_);
  }
  // The call number field sends several codes: EN_UPDATE and EN_KILLFOCUS drive the completion,
  // EN_CHANGE marks the page as modified. They must stay separate branches, as a true answer ends
  // the handling.
  bool on_command(int id, unsigned code) override {
    if (id == IDC_TYPE && code == ui::CBN_SELCHANGE) {
      TypeChanged(true);
      return true;
    }
    if (id == IDC_NUMBER && completing_ && code == ui::EN_UPDATE) {
      number_edit_.OnChange();
      return true;
    }
    if (id == IDC_NUMBER && completing_ && code == ui::EN_KILLFOCUS) {
      number_edit_.OnKillFocus();
      return true;
    }
    if ((id == IDC_NAME || id == IDC_NUMBER) && code == ui::EN_CHANGE) {
      set_modified();
      return true;
    }
    return false;
  }

 private:
  static std::string TypeText(uint32_t t) {
    char text[257] = {};
    FrvGetStringFromIphwtyp(text, sizeof text, static_cast<vs_iphwtyp_t>(t));
    return text;
  }
  void TypeChanged(bool user) {
    const unsigned v = owner_.version();
    const uint32_t t = FrvGetIphwtypFromString(text(IDC_TYPE).c_str());
    // These types show no call number. The others show it from version 10 and for a single device:
    // type 16 does at version 10, type 14 does not.
    const bool no_number = t == 0 || (t >= 3 && t <= 7) || (t >= 10 && t <= 12) || IsDectLike(t);
    show(IDC_NUMBER_LABEL, v >= 10 && !flag(8) && !no_number);
    show(IDC_NUMBER, v >= 10 && !flag(8) && !no_number);
    if (frvtools::id_value(record().iphwid) != 0) {
      // On an existing device the name can be edited for type 3 at each version, for system
      // telephones from version 11 and for DECT-like types up to version 10. From 11 on the latter
      // show their ident instead.
      const bool named = t == 3 || (IsSystemTelephone(t) && v >= 11) || (IsDectLike(t) && v <= 10);
      enable(IDC_NAME_LABEL, named);
      enable(IDC_NAME, named);
      const bool ident = IsDectLike(t) && v >= 11;
      if (ident) set_text(IDC_IDENT, frvtools::record_text(record().ident.ident, sizeof record().ident.ident));
      show(IDC_IDENT_LABEL, ident);
      show(IDC_IDENT, ident);
    } else {
      // A new device takes a name, except a DECT-like one from version 11 on.
      const bool named = !(IsDectLike(t) && v >= 11);
      enable(IDC_NAME_LABEL, named);
      enable(IDC_NAME, named);
    }
    if (user) set_modified();
  }
  std::string name_, number_, name_label_, type_label_;
  CACEdit number_edit_;
  bool completing_ = false;
};

// Edits the addresses, the network connection and the MAC address. on_init_dialog fills the fields
// from the summary, do_data_exchange moves them to and from the controls, and Collect puts them
// into the page's record.
class CIpPage : public CIphwBasePage {
 public:
  explicit CIpPage(CIphwSheet& sheet) : CIphwBasePage(sheet, IDD_IP) {}

  bool Collect() override {
    // Runs the saving exchange with its checks; an invalid MAC address makes it fail, and the
    // false answer keeps the sheet open before anything is written.
    if (!update_data(true)) return false;
    Record& r = summary_.record;
    r.voipinfo.ncid = ncid_;
    FrvGetTelvoIPAddress(r.voipinfo.ipaddr, current_, false);
    FrvGetTelvoIPAddress(r.ipaddr, ip_, false);
    r.statipaddr = static_cast<vs_bool_t>(radio_);
    // With several ids the exchange does not read the MAC field, so mac_ holds nothing that could
    // be stored.
    if (!flag(8)) r.voipinfo.mac = mac_;
    return true;
  }

 protected:
  bool on_init_dialog() override {
    const Record& r = record();
    const unsigned v = owner_.version();
    const uint32_t t = r.voipinfo.hwtyp;
    show(IDC_MAC, !flag(3));
    mac_label_ = Text(flag(3) ? IDS_MAC_VARIOUS : IDS_MAC);
    if (!flag(3) && r.voipinfo.mac.oui[0]) {
      char text[32] = {};
      mac_text_ = FrvGetStringFromMacAddr(text, r.voipinfo.mac, true);
    }
    // For these types the address is displayed but cannot be edited.
    const bool mac_fixed = IsMacFixed(t);
    enable(IDC_MAC_LABEL, !flag(3) && !mac_fixed);
    enable(IDC_MAC, !flag(3) && !mac_fixed);
    // Below version 5 the IP field shows voipinfo.ipaddr, whose flag is 4, so this page's flag 6
    // takes that value. The sheet's merge reads the general page's flags and does not see the
    // change.
    summary_.flags[6] = v < 5 ? flag(4) : flag(6);
    if (v >= 5) {
      show(IDC_CURRENT, !flag(4));
      current_label_ = Text(flag(4) ? IDS_CURRENT_SEVERAL : IDS_CURRENT);
      current_ = flag(4) ? 0 : FrvParseIPAddress(r.voipinfo.ipaddr);
    } else {
      show(IDC_CURRENT_LABEL, false);
      show(IDC_CURRENT, false);
    }
    // The current address is for display at each version; the editable one is IDC_IP.
    enable(IDC_CURRENT_LABEL, false);
    enable(IDC_CURRENT, false);
    show(IDC_IP, !flag(6));
    ip_label_ = Text(flag(6) ? IDS_IP_INTERNAL_VARIOUS : IDS_IP_INTERNAL);
    if (!flag(6)) {
      if (v >= 5)
        ip_ = FrvParseIPAddress(r.ipaddr);
      else
        current_ = FrvParseIPAddress(r.voipinfo.ipaddr);
    }
    if (t == 4 || t == 5 || t == 6 || t == 10) {
      enable(IDC_IP, false);
      enable(IDC_IP_LABEL, false);
    }
    show(IDC_CONNECTION, !flag(5));
    connection_label_ = Text(flag(5) ? IDS_CONNECTION_VARIOUS : IDS_CONNECTION);
    if (!flag(5)) {
      ncid_ = r.voipinfo.ncid;
      // A connection missing from the list leaves nothing selected, but ncid_ keeps its id, so
      // saving the page writes the same connection back.
      auto it = owner_.connections().find(ncid_);
      connection_ = it == owner_.connections().end()
                        ? std::string()
                        : frvtools::record_text(it->second.name.ncname, sizeof it->second.name.ncname);
      // From version 5 the list is searched for the first device's type, so the choice is locked
      // when the types differ.
      if (flag(1)) {
        enable(IDC_CONNECTION, false);
        enable(IDC_CONNECTION_LABEL, false);
      }
    }
    // The choice between internal and fixed address appears from version 8, for a single bound
    // device of type 7 or 11. There 1 stands for a set statipaddr and 0 for the internal address.
    if (v < 8) {
      enable(IDC_INTERNAL, false);
      show(IDC_FIXED, false);
    } else if (flag(7)) {
      ip_label_ = Text(IDS_IP_DIFFERENT);
      show(IDC_INTERNAL, false);
      show(IDC_FIXED, false);
    } else {
      ip_label_ = Text(IDS_IP);
      if (t == 7 || t == 11) {
        radio_ = r.statipaddr ? 1 : 0;
      } else {
        enable(IDC_INTERNAL, false);
        show(IDC_FIXED, false);
      }
    }
    return PropertyPage::on_init_dialog();
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    const unsigned v = owner_.version();
    bool blank = false;
    if (!dx.saving()) {
      // The loading direction may run more than once; the flag keeps the connections from being
      // added twice.
      if (!filled_) {
        filled_ = true;
        // Each entry carries its id as item data. Saving and ConnectionChanged take the id from
        // there, so equal connection names do no harm.
        for (const auto& [id, nc] : owner_.connections())
          ctl(IDC_CONNECTION).add_string(frvtools::record_text(nc.name.ncname, sizeof nc.name.ncname), frvtools::id_value(id));
        if (!connection_.empty()) set_cur_sel(IDC_CONNECTION, ctl(IDC_CONNECTION).find_string_exact(connection_));
      }
      if (v >= 5) {
        dx.ip(IDC_CURRENT, current_, blank);
        dx.ip(IDC_IP, ip_, blank);
      } else {
        dx.ip(IDC_IP, current_, blank);
      }
    } else {
      if (v >= 5) {
        dx.ip(IDC_IP, ip_, blank);
        dx.ip(IDC_CURRENT, current_, blank);
      } else {
        dx.ip(IDC_IP, current_, blank);
        // Below version 5 there is one address on the page, so both of the record's address fields
        // receive it.
        ip_ = current_;
      }
      const int sel = cur_sel(IDC_CONNECTION);
      // Without a selection ncid_ keeps the id from the record.
      if (sel >= 0) {
        const uint32_t k = static_cast<uint32_t>(ctl(IDC_CONNECTION).items[static_cast<size_t>(sel)].data);
        std::memcpy(ncid_.id, &k, 4);
      }
      if (!flag(8)) {
        dx.prepare(IDC_MAC);
        vs_macaddr_t mac{};
        // The message and the focus come before the failure, so the user lands in the field that
        // has to be corrected. mac_ takes over an address that parsed.
        if (!FrvParseMacAddress(text(IDC_MAC).c_str(), mac)) {
          ui::message_box(handle(), Text(IDS_INVALID_MAC), "", ui::MB_OK | ui::MB_ICONWARNING);
          set_focus(IDC_MAC);
          dx.fail();
        }
        mac_ = mac;
      }
    }
    dx.text(IDC_MAC_LABEL, mac_label_);
    dx.text(IDC_IP_LABEL, ip_label_);
    dx.text(IDC_CURRENT_LABEL, current_label_);
    dx.text(IDC_CONNECTION_LABEL, connection_label_);
    dx.text(IDC_MAC, mac_text_);
    dx.max_chars(IDC_MAC, mac_text_, 17);
    dx.radio(IDC_INTERNAL, radio_);
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_CONNECTION && code == ui::CBN_SELCHANGE) {
      ConnectionChanged();
      return true;
    }
    if ((id == IDC_MAC && code == ui::EN_CHANGE) || ((id == IDC_FIXED || id == IDC_INTERNAL) && code == ui::BN_CLICKED)) {
      set_modified();
      return true;
    }
    return false;
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    // The address control reports a change as a notification, not as a command, so it needs this
    // handler of its own.
    if (id == IDC_IP && n.code == ui::IPN_FIELDCHANGED) set_modified();
    return 0;
  }

 private:
  // From version 13 the server proposes an address for the chosen connection.
  void ConnectionChanged() {
    if (owner_.version() >= 13) {
      const int sel = cur_sel(IDC_CONNECTION);
      if (sel >= 0) {
        try {
          vs_id_t nc{};
          const uint32_t k = static_cast<uint32_t>(ctl(IDC_CONNECTION).items[static_cast<size_t>(sel)].data);
          std::memcpy(nc.id, &k, 4);
          frvtools::TelvoSession session;
          // If the server lacks the interface, the typed address stays and no error is shown.
          if (auto t13 = session.as<telvo::ITelvo13>()) {
            vs_iphwinfo4_t* r = nullptr;
            // The proposal is asked for with the device's type and the chosen connection; of the
            // whole record the address alone is used.
            check_call(t13->iphwinfo4_default2(record().voipinfo.hwtyp, nullptr, &nc, &r));
            const Record proposed = Take(r);
            // Address 0 means no proposal, and the present one stays.
            if (const uint32_t a = FrvParseIPAddress(proposed.ipaddr)) {
              ip_ = a;
              // The control takes four bytes, highest first: 0x0A0B0C0D becomes 10, 11, 12, 13.
              set_address(IDC_IP, {static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16),
                                   static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a)});
            }
          }
          session.end();
        } catch (const com::ComError& e) {
          FrvReportError(0, e);
        }
      }
    }
    // Reached after a failed proposal too, because the choice of the connection stands in either
    // case.
    set_modified();
  }
  std::string mac_label_, ip_label_, current_label_, connection_label_, mac_text_, connection_;
  vs_macaddr_t mac_{};
  vs_id_t ncid_{};
  uint32_t ip_ = 0, current_ = 0;
  int radio_ = 0;
  bool filled_ = false;
};

CIphwSheet::CIphwSheet() : PropertySheet(Text(IDS_CAPTION)) {
  auto general = std::make_unique<CIphwPage>(*this);
  auto ip = std::make_unique<CIpPage>(*this);
  // The plain pointers must be taken before the pages are moved into their handles.
  pages_ = {general.get(), ip.get()};
  add_page(ui::make_page_handle(std::move(general), {}));
  add_page(ui::make_page_handle(std::move(ip), {}));
}

void CIphwSheet::SetUp(const std::vector<vs_id_t>& ids, int mode) {
  // Version and mode go in first, because each Init below reads them.
  DialogState& s = State();
  com::ULONG version = frvtools::telvo_version();
  s.version = static_cast<unsigned>(version);
  s.mode = mode;
  // No ids means a new device: one binding under the zero id, initialised with the mode.
  if (ids.empty()) {
    auto b = std::make_unique<Binding>();
    if (b->Init(vs_id_t{}, true, static_cast<uint32_t>(mode))) bindings_[vs_id_t{}] = std::move(b);
  }
  for (const vs_id_t& id : ids) {
    auto b = std::make_unique<Binding>();
    if (b->Init(id, true, 0)) bindings_[id] = std::move(b);
  }
  Summary summary;
  if (!bindings_.empty()) {
    // The map's first entry stands for all devices; its values fill the pages wherever the devices
    // agree.
    const Record& first = *bindings_.begin()->second->Get(true);
    summary.record = first;
    const bool several = bindings_.size() > 1;
    for (const auto& [id, b] : bindings_) {
      const Record& r = *b->Get(true);
      summary.flags[0] = summary.flags[0] || std::memcmp(r.name.iphwname, first.name.iphwname, 32) != 0;
      summary.flags[1] = summary.flags[1] || r.voipinfo.hwtyp != first.voipinfo.hwtyp;
      summary.flags[2] = summary.flags[2] || std::memcmp(r.rnr.tlnrnr, first.rnr.tlnrnr, 4) != 0;
      summary.flags[3] = summary.flags[3] || std::memcmp(&r.voipinfo.mac, &first.voipinfo.mac, 16) != 0;
      summary.flags[5] = summary.flags[5] || frvtools::id_value(r.voipinfo.ncid) != frvtools::id_value(first.voipinfo.ncid);
    }
    // These three are not compared: as soon as more than one device is bound they count as
    // different, and each device keeps its own address settings.
    summary.flags[4] = summary.flags[6] = summary.flags[7] = several;
  }
  summary.flags[8] = ids.size() > 1;
  // If the connections differ, the field is hidden and its list need not be read.
  if (!summary.flags[5]) {
    try {
      ReadConnections(summary, ids.empty());
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return;
    }
  }
  summary.valid = true;
  for (CIphwBasePage* page : pages_) page->Receive(summary);
}

void CIphwSheet::ReadConnections(const Summary& summary, bool fresh) {
  frvtools::TelvoSession session;
  // Both kinds of search end through the same version 3 call. Its answer block is freed whatever
  // the result, and the result goes back to the search.
  const auto end = [&](auto* t, vs_cookie_t* cursor) {
    vs_bool_t* done = nullptr;
    const HRESULT hr = t->ncsearch_end(*cursor, &done);
    com::CoTaskMemFree(done);
    return hr;
  };
  auto t3 = session.as<telvo::ITelvo3>();
  if (!t3) throw com::ComError(com::E_NOINTERFACE);
  if (version() <= 4) {
    vs_ncsearchfilter_t all = VS_NCSEARCHMASK_ALL;
    Ferovan::SearchRange<vs_ncsearchinfolistinfo_t> search(
        [&](vs_cookie_t** out) { return t3->ncsearch_begin(&all, out); },
        [&](vs_cookie_t* cursor, vs_ncsearchinfolistinfo_t** out) {
          vs_ncsearch_next_arg_t arg{*cursor, kBatch};
          return t3->ncsearch_next(&arg, out);
        },
        [&](vs_cookie_t* cursor) { return end(t3.get(), cursor); });
    for (auto batch : search)
      for (const vs_ncinfo_t& r : batch) connections_[r.ncid] = r;
    // An error during the search surfaces here, after the batches that did arrive.
    check_call(search.finish());
  } else {
    auto t5 = session.as<telvo::ITelvo5>();
    if (!t5) throw com::ComError(com::E_NOINTERFACE);
    vs_ncsearchfilter2_t filter{VS_NCSF2DISCR_NONE, {}};
    // A new device searches by the device discriminator with an empty reference; an existing one
    // by the discriminator of its type and its refid. With nothing bound the filter stays off and
    // the search covers all connections.
    if (fresh && !bindings_.empty())
      filter.discr = VS_NCSF2DISCR_IPHWID;
    else if (!bindings_.empty())
      filter = {FrvGetNcsf2discrFromIphwtyp(summary.record.voipinfo.hwtyp), summary.record.voipinfo.refid};
    Ferovan::SearchRange<vs_ncsearchinfo2listinfo_t> search(
        [&](vs_cookie_t** out) { return t5->ncsearch_begin2(&filter, out); },
        [&](vs_cookie_t* cursor, vs_ncsearchinfo2listinfo_t** out) {
          vs_ncsearch_next2_arg_t arg{*cursor, kBatch};
          return t5->ncsearch_next2(&arg, out);
        },
        [&](vs_cookie_t* cursor) { return end(t3.get(), cursor); });
    for (auto batch : search)
      for (const vs_ncinfo2_t& r : batch) {
        vs_ncinfo_t first{};
        // Relies on the older layout being the leading part of the newer one.
        std::memcpy(static_cast<void*>(&first), &r, sizeof first);
        connections_[r.ncid] = first;
      }
    check_call(search.finish());
  }
  session.end();
}

// A new IP terminal is placed on the controller of its network connection: without one the
// server could only answer that an object is missing, so the IP page asks for the connection,
// or, when the system has none, says to make one first.
bool CIphwSheet::ConnectionGiven(const Record& r) {
  // Passes at once below version 3, for types other than system telephones, and when a connection
  // is set.
  if (version() < 3 || !IsSystemTelephone(r.voipinfo.hwtyp) || frvtools::id_value(r.voipinfo.ncid) != 0) return true;
  // The page must be selected first, as the message needs its window and the focus needs its
  // control.
  if (!select_page(1)) return false;
  ui::PropertyPage& ip = *pages_[1];
  ui::message_box(ip.handle(), Text(connections_.empty() ? IDS_NO_CONNECTION : IDS_CHOOSE_CONNECTION), "",
                  ui::MB_OK | ui::MB_ICONWARNING);
  ip.set_focus(IDC_CONNECTION);
  return false;
}

// A new device's MAC address is its own and never proposed in full: when the IP page was not
// shown, it is shown with the page's own message before the server is asked.
bool CIphwSheet::MacGiven(const Record& r) {
  if (version() < 3 || IsMacFixed(r.voipinfo.hwtyp)) return true;
  char text[32] = {};
  vs_macaddr_t parsed{};
  // The device's own part must be present, and the address must survive the same text and parse
  // check as an entry on the IP page. A default with just the maker's part fails at no[0].
  if (r.voipinfo.mac.no[0] && FrvParseMacAddress(FrvGetStringFromMacAddr(text, r.voipinfo.mac, true), parsed)) return true;
  if (!select_page(1)) return false;
  ui::PropertyPage& ip = *pages_[1];
  ui::message_box(ip.handle(), Text(IDS_INVALID_MAC), "", ui::MB_OK | ui::MB_ICONWARNING);
  ip.set_focus(IDC_MAC);
  return false;
}

// Writes every bound object with the edited fields of the pages; the fields that differ between
// the objects keep each object's own value. A failed write keeps the sheet open with the pages
// still modified; the objects written before it stay written.
bool CIphwSheet::on_applied() {
  ui::ModuleScope scope(module_resources());
  CIphwBasePage& general = *pages_[0];
  CIphwBasePage& ip = *pages_[1];
  // A page that was not opened has no controls to collect from, so its fields stay out of the
  // merge.
  const bool general_changed = general.modified() && general.is_created();
  const bool ip_changed = ip.modified() && ip.is_created();
  // With no change on either page nothing is sent, not even for a new device.
  if (!general_changed && !ip_changed) return true;
  // Both pages are collected before the first write, so an invalid entry stops the sheet while no
  // device has been touched.
  if (general_changed && !general.Collect()) return false;
  if (ip_changed && !ip.Collect()) return false;
  const auto& f = [&](int i) { return general.flag(i); };
  // With these fields all different there is no common value that could be written.
  if (f(0) && f(1) && f(3) && f(4) && f(5) && f(6) && f(7)) return true;
  const Record& g = general.record();
  const Record& p = ip.record();
  for (auto& [id, b] : bindings_) {
    // Starting from the device's own copy keeps what differs. Two devices with different names and
    // one connection keep their names and both take the newly chosen connection.
    Record r = *b->Get(true);
    if (general_changed) {
      if (!f(0)) r.name = g.name;
      if (!f(1)) r.voipinfo.hwtyp = g.voipinfo.hwtyp;
      if (!f(2)) r.rnr = g.rnr;
    }
    if (ip_changed) {
      if (!f(3)) r.voipinfo.mac = p.voipinfo.mac;
      if (!f(4)) r.voipinfo.ipaddr = p.voipinfo.ipaddr;
      if (!f(5)) r.voipinfo.ncid = p.voipinfo.ncid;
      if (!f(6)) r.ipaddr = p.ipaddr;
      if (!f(7)) r.statipaddr = p.statipaddr;
    }
    // These checks concern new devices and come before Set, so a refusal leaves the binding as it
    // was.
    if (frvtools::id_value(b->Get(false)->iphwid) == 0 && (!ConnectionGiven(r) || !MacGiven(r))) return false;
    // Copied by value because Apply replaces the read copy; comparing the two tells whether a
    // write changed anything.
    const Record before = *b->Get(false);
    b->Set(r);
    // Stops at the first failure. On the next try the devices already written show no difference
    // and are skipped.
    if (!b->Apply()) return false;
    wrote_ = wrote_ || Ferovan::differs(before, *b->Get(false));
  }
  return true;
}

// The COM face of the sheet. The caller sets the devices with SetIphws, runs DoModal and fetches
// the results in the record layout it knows.
class CIphwDialog final : public com::ComObject<CIphwDialog, Ferovan::IFrvIphwDialog2>, public CFrvManageSystem {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<Ferovan::IFrvIphwDialog2>(this), com::qi_entry<Ferovan::IFrvIphwDialog>(this),
                           com::qi_entry<Ferovan::IFrvDialog>(this)},
                          riid, ppv);
  }

  // S_OK after OK, and after Cancel once an Apply wrote; the results then hold every bound
  // object's record. S_FALSE otherwise.
  HRESULT DoModal(Ferovan::HWND) override {
    auto call = EnterCall();
    return Ferovan::RunDialog(module_resources(), [&] {
      CIphwSheet sheet;
      sheet.SetUp(ids_, mode_);
      const int code = sheet.do_modal(0);
      // Leaves before results_ is assigned, so a plain Cancel keeps the results of an earlier run.
      if (code != ui::IDOK && !sheet.wrote()) return com::S_FALSE;
      results_ = sheet.Results();
      return com::S_OK;
    });
  }
  // Null with a positive count is refused before anything changes. A count of 0 or less clears the
  // list, which makes DoModal open a new device.
  HRESULT SetIphws(const vs_id_t* ids, int32_t count, int32_t mode) override {
    if (count > 0 && !ids) return com::E_POINTER;
    ids_.clear();
    if (count > 0) ids_.assign(ids, ids + count);
    mode_ = mode;
    return com::S_OK;
  }
  HRESULT GetIphws(vs_iphwinfo_t** out, uint32_t* count) override { return Hand(out, count); }
  HRESULT GetIphws2(vs_iphwinfo2_t** out, uint32_t* count) override { return Hand(out, count); }
  HRESULT GetIphws3(vs_iphwinfo3_t** out, uint32_t* count) override { return Hand(out, count); }
  HRESULT GetIphws4(vs_iphwinfo4_t** out, uint32_t* count) override { return Hand(out, count); }

 private:
  // Hands out a copy of the results in the layout T as one task-memory block, which the caller
  // frees. Without results it answers S_OK with null and 0.
  template <class T>
  HRESULT Hand(T** out, uint32_t* count) {
    if (!out || !count) return com::E_POINTER;
    *out = nullptr;
    *count = 0;
    if (results_.empty()) return com::S_OK;
    auto* array = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T) * results_.size()));
    if (!array) return com::E_OUTOFMEMORY;
    // Narrowing drops the fields that T does not have.
    for (size_t i = 0; i < results_.size(); ++i) array[i] = Narrow<T>(results_[i]);
    *out = array;
    *count = static_cast<uint32_t>(results_.size());
    return com::S_OK;
  }
  std::vector<vs_id_t> ids_;
  int32_t mode_ = 0;
  std::vector<Record> results_;
};

}  // namespace

HRESULT CreateIphwDialog(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // Cleared first, so the caller does not see a stale pointer if the creation fails.
  if (ppv) *ppv = nullptr;
  return CIphwDialog::create_instance(outer, riid, ppv);
}

}  // namespace frvnetdevdlg
