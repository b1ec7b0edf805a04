// The folder of the pick-up groups: its kind for the shared group folder. Names are read on
// servers of interface version 11 and higher; older servers give the record without a name.
#pragma once

#include <telvoidl/telvo_interfaces.h>

#include <array>

#include "ferovan/guards.h"
#include "frvpickup_classes.h"
#include "frvpickup_res.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "group_folder.h"

namespace frvpickup {

using namespace frvgroupings;

// A stateless set of constants and static functions that GroupFolder takes as its template
// argument. Fill produces the records, and IdOf reduces a record to the number that ReadMembers,
// Delete and Select accept.
struct Kind {
  using Record = vs_pikinfo2_t;
  using Dialog = Ferovan::IFrvPickupGroupDialog;
  static constexpr platform::com::CLSID kClsid = CLSID_OstivaConfigurePik;
  static constexpr platform::com::CLSID kDialogClass = Ferovan::CLSID_PickupGroupDialog;
  static constexpr const char* kTag = "pik";
  // These title ids also serve as column keys: columns() lists them, and Text and Compare branch
  // on them. A new column with its own text or sort order needs a branch in both.
  static constexpr int kNumberTitle = 112, kNameTitle = 113, kMembersTitle = 116;
  static constexpr int IDS_ITEM = 111, IDS_ASK_ONE = 32778;
  static constexpr int kClosedIcon = 1, kOpenIcon = 2;
  static constexpr vs_sysparam_t kMaxParameter = VS_SYSPARAM_MAX_PIKANZ_VAL;
  static constexpr bool kReadAfterCancel = false;
  static constexpr bool kSkipUnknown = true;  // a stale selection is skipped, not refused
  static const char* class_name() { return "CPikFolder"; }
  static const platform::ui::ModuleResources& module_resources() { return frvpickup_resources(); }
  static platform::TraceChannel trace_channel() {
    static const platform::TraceChannel channel = platform::trace_register("frvpickup");
    return channel;
  }
  // The choice is made on each call: version 10 gives two columns, version 11 gives three with the
  // name in the middle. The arrays are static because the returned span only refers to them.
  static std::span<const Ferovan::FolderColumn> columns() {
    static constexpr Ferovan::FolderColumn plain[] = {{kNumberTitle, 0, 80}, {kMembersTitle, 0, 140}};
    static constexpr Ferovan::FolderColumn named[] = {{kNumberTitle, 0, 80}, {kNameTitle, 0, 80}, {kMembersTitle, 0, 140}};
    if (frvtools::telvo_version() >= 11) return named;
    return plain;
  }
  static std::span<const int> icons() {
    static constexpr int table[] = {1, 2, 224};
    return table;
  }

  // Inside this struct the name hides frvgroupings::IdOf, which converts the other way, from
  // number to id. That is why the calls below qualify it.
  static uint32_t IdOf(const Record& r) { return frvtools::id_value(r.pikid); }

  // The groups in the order of the id list, each read with its name where the server has one.
  template <class Keep>
  static void Fill(frvtools::TelvoSession& session, Keep&& keep) {
    // ITelvo2 is required, as it supplies the id list on every server. The code after the check
    // uses the pointer directly and so relies on check_call not returning for a failure code.
    auto t2 = session.as<telvo::ITelvo2>();
    if (!t2) frvtools::check_call(platform::com::E_NOINTERFACE);
    // May be null, which is no error here: it only selects the older record call in the loop.
    auto t11 = session.as<telvo::ITelvo11>();
    vs_pikidlist_t* ids = nullptr;
    frvtools::check_call(t2->pikidlist_get(&ids));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_pikidlist_t> free_ids(ids);
    // A null list counts as no groups, so the loop does not run and keep is not called.
    for (u_int i = 0; ids && i < ids->vs_pikidlist_t_len; ++i) {
      const vs_id_t id = ids->vs_pikidlist_t_val[i];
      Record out{};
      platform::com::HRESULT hr;
      if (t11) {
        vs_pikinfo2_t* record = nullptr;
        hr = t11->pikinfo2_get(id, &record);
        // The record is copied by value because the server's block is freed on the next line.
        if (platform::com::SUCCEEDED(hr) && record) out = *record;
        platform::com::CoTaskMemFree(record);
      } else {
        vs_pikinfo_t* record = nullptr;
        hr = t2->pikinfo_get(id, &record);
        if (platform::com::SUCCEEDED(hr) && record) {
          // The older record is a different type, so its members are taken over singly. The name
          // stays zeroed from the initialisation of out.
          out.pikid = record->pikid;
          out.piknr = record->piknr;
          out.pikinfoex = record->pikinfoex;
        }
        platform::com::CoTaskMemFree(record);
      }
      // Checked only after both branches have freed their record, so a failure leaks nothing. A
      // failed read ends the whole listing, though groups already passed to keep have been
      // delivered.
      frvtools::check_call(hr);
      keep(out);
    }
  }
  // Appends to numbers without clearing it. False means the server returned no list at all; a
  // group with an empty list gives true and adds nothing.
  static bool ReadMembers(frvtools::TelvoSession& session, uint32_t id, std::vector<std::string>& numbers) {
    auto t2 = session.as<telvo::ITelvo2>();
    if (!t2) frvtools::check_call(platform::com::E_NOINTERFACE);
    vs_piktlninfolist_t* list = nullptr;
    frvtools::check_call(t2->piktlninfolist_get(frvgroupings::IdOf(id), &list));
    if (!list) return false;
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_piktlninfolist_t> free_list(list);
    for (u_int i = 0; i < list->vs_piktlninfolist_t_len; ++i)
      numbers.push_back(frvtools::record_text(list->vs_piktlninfolist_t_val[i].tlnrnr.tlnrnr));
    return true;
  }
  // Failures come back as the return value, a missing interface included, instead of going through
  // check_call as in the two readers above.
  static platform::com::HRESULT Delete(frvtools::TelvoSession& session, uint32_t id) {
    auto t2 = session.as<telvo::ITelvo2>();
    if (!t2) return platform::com::E_NOINTERFACE;
    vs_bool_t* done = nullptr;
    const platform::com::HRESULT hr = t2->pik_delete(frvgroupings::IdOf(id), &done);
    platform::com::CoTaskMemFree(done);
    return hr;
  }

  static std::string Name(const Record& r) { return Format(IDS_ITEM, std::to_string(r.piknr)); }
  static std::string Question(const Record& r) { return Format(IDS_ASK_ONE, r.piknr); }
  static std::string Text(const Record& r, int title) {
    if (title == kNumberTitle) return std::to_string(r.piknr);
    if (title == kNameTitle) return frvtools::record_text(r.pikname.teamname);
    // The members column ends up here with an empty text, since a record does not contain its
    // members; ReadMembers fetches them separately.
    return {};
  }
  static int Compare(const Record& a, const Record& b, int title) {
    // Compared as numbers, so group 9 sorts before group 10, where their texts would sort the
    // other way. The explicit comparison also avoids the wrap or overflow a subtraction could
    // cause.
    if (title == kNumberTitle) return a.piknr < b.piknr ? -1 : a.piknr > b.piknr ? 1 : 0;
    if (title == kNameTitle) return frvtools::record_text(a.pikname.teamname).compare(frvtools::record_text(b.pikname.teamname));
    // Any other title, the members column included, treats all records as equal.
    return 0;
  }
  static int Image(const Record&) { return 2; }

  static platform::com::HRESULT Select(Dialog* dialog, uint32_t id) { return dialog->SetPikId(id); }
  static platform::com::HRESULT Read(Dialog* dialog, Record** record) { return dialog->GetPikInfo(record); }
  // The array length follows from the initialisers, so another profile can be added without
  // changing a count.
  static constexpr std::array kProfiles{VS_NOTIFICATIONPROFILE_PIK_CHG};
};

using Folder = GroupFolder<Kind>;

inline platform::com::HRESULT CreateFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
  return Folder::create(outer, riid, ppv);
}

}  // namespace frvpickup
