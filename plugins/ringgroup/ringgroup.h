// The folder of the parallel-ringing groups (hunt groups of the types "parallel, next free" and
// "parallel, all busy"): its kind for the shared group folder.
#pragma once

#include <telvoidl/telvo_interfaces.h>

#include <array>

#include "ferovan/guards.h"
#include "frvtools/enumtexts.h"
#include "frvringgroup_classes.h"
#include "frvringgroup_res.h"
#include "group_folder.h"

namespace frvringgroup {

using namespace frvgroupings;

// The shared GroupFolder template gets everything it needs about parallel groups from here. There
// is no per-object data: the members are types, constants and static functions, which Folder below
// picks up through its template argument.
struct Kind {
  using Record = vs_sasinfo2_t;
  using Dialog = Ferovan::IFrvSasParallelDialog;
  static constexpr platform::com::CLSID kClsid = CLSID_SasParallelFolder;
  static constexpr platform::com::CLSID kDialogClass = Ferovan::CLSID_FrvSasParallelDialog;
  static constexpr const char* kTag = "sas";
  // These title ids are also the keys of the columns: columns() lists them, and Text and Compare
  // switch on them, so a new column has to be added in all three places.
  static constexpr int kNumberTitle = 112, kNameTitle = 113, kTypeTitle = 114, kQueueTitle = 115,
                       kMembersTitle = 116;
  static constexpr int IDS_ITEM = 111, IDS_ASK_ONE = 32778;
  static constexpr int kClosedIcon = 1, kOpenIcon = 2;
  static constexpr vs_sysparam_t kMaxParameter = VS_SYSPARAM_MAX_SASANZ_VAL;
  static constexpr bool kReadAfterCancel = true;  // the dialog may have written before Cancel
  static constexpr bool kSkipUnknown = false;
  static const char* class_name() { return "CSasParallelFolder"; }
  static const platform::ui::ModuleResources& module_resources() { return frvringgroup_resources(); }
  static platform::TraceChannel trace_channel() {
    // Registered on the first call and kept, so later calls return the same channel.
    static const platform::TraceChannel channel = platform::trace_register("frvringgroup");
    return channel;
  }
  static std::span<const Ferovan::FolderColumn> columns() {
    // Static because the returned span only points at the table; a plain local array would be gone
    // by the time the caller reads it.
    static constexpr Ferovan::FolderColumn table[] = {
        {kNumberTitle, 0, 80}, {kNameTitle, 0, 120}, {kTypeTitle, 0, 80}, {kQueueTitle, 0, 100}, {kMembersTitle, 0, 140}};
    return table;
  }
  static std::span<const int> icons() {
    static constexpr int table[] = {1, 2, 224, 221};
    return table;
  }

  // Inside Kind this name hides frvgroupings::IdOf, so the calls that turn the plain number back
  // into the service's id must name the namespace.
  static uint32_t IdOf(const Record& r) { return frvtools::id_value(r.sasid); }

  // The groups of both parallel types, "next free" first, each in the order of its id list.
  template <class Keep>
  static void Fill(frvtools::TelvoSession& session, Keep&& keep) {
    auto t5 = session.as<telvo::ITelvo5>();
    // check_call throws on a failure code, so t5 is not null below this line.
    if (!t5) frvtools::check_call(platform::com::E_NOINTERFACE);
    for (vs_sastyp_t type : {VS_SASTYP_MFREI, VS_SASTYP_MBESETZT}) {
      vs_sasidlist_t* ids = nullptr;
      frvtools::check_call(session.telvo()->sasidlist_get(type, &ids));
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_sasidlist_t> free_ids(ids);
      for (u_int i = 0; ids && i < ids->vs_sasidlist_t_len; ++i) {
        vs_sasinfo2_t* record = nullptr;
        const platform::com::HRESULT hr = t5->sasinfo2_get(ids->vs_sasidlist_t_val[i], &record);
        // keep is handed the service's own block, which is freed right after, so it must copy what
        // it wants to hold. The result is checked only after the free, so the block is released on
        // failure too. One failed record ends the whole fill with an error; a success without a
        // record is skipped.
        if (platform::com::SUCCEEDED(hr) && record) keep(*record);
        platform::com::CoTaskMemFree(record);
        frvtools::check_call(hr);
      }
    }
  }
  // Appends to numbers without clearing it. False means the service answered without a list; a
  // failed call throws instead, and an empty list gives true with nothing added.
  static bool ReadMembers(frvtools::TelvoSession& session, uint32_t id, std::vector<std::string>& numbers) {
    vs_sastlninfolist_t* list = nullptr;
    frvtools::check_call(session.telvo()->sastlninfolist_get(frvgroupings::IdOf(id), &list));
    if (!list) return false;
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_sastlninfolist_t> free_list(list);
    for (u_int i = 0; i < list->vs_sastlninfolist_t_len; ++i)
      numbers.push_back(frvtools::record_text(list->vs_sastlninfolist_t_val[i].tlnrnr.tlnrnr));
    return true;
  }
  static platform::com::HRESULT Delete(frvtools::TelvoSession& session, uint32_t id) {
    vs_bool_t* done = nullptr;
    const platform::com::HRESULT hr = session.telvo()->sas_delete(frvgroupings::IdOf(id), &done);
    // The flag is freed unread: only the HRESULT tells the caller how the call went.
    platform::com::CoTaskMemFree(done);
    return hr;
  }

  // The type and queuing texts are built within 200 characters.
  template <class Get, class Value>
  static std::string EnumText(Get get, Value value) {
    // Room for the terminator as well. The text is copied into the returned string before this
    // buffer goes away.
    char text[201] = {};
    return get(text, sizeof text, value);
  }
  static std::string Number(const Record& r) { return frvtools::record_text(r.sasrnr.tlnrnr); }
  static std::string Name(const Record& r) { return Format(IDS_ITEM, Number(r)); }
  static std::string Question(const Record& r) { return Format(IDS_ASK_ONE, Number(r)); }
  static std::string Text(const Record& r, int title) {
    switch (title) {
      case kNumberTitle: return Name(r);
      case kNameTitle: return frvtools::record_text(r.sasname.sasname);
      case kTypeTitle: return EnumText(FrvGetStringFromSastyp, r.sastyp);
      case kQueueTitle: return EnumText(FrvGetStringFromSasart, r.sasart);
      default: return {};
    }
  }
  static int Compare(const Record& a, const Record& b, int title) {
    auto order = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
    switch (title) {
      // Numbers compare as text, so "10" comes before "9"; types and queuing modes compare by enum
      // value, not by the words shown.
      case kNumberTitle: return Number(a).compare(Number(b));
      case kNameTitle: return frvtools::record_text(a.sasname.sasname).compare(frvtools::record_text(b.sasname.sasname));
      case kTypeTitle: return order(a.sastyp, b.sastyp);
      case kQueueTitle: return order(a.sasart, b.sasart);
      default: return 0;
    }
  }
  static int Image(const Record& r) { return r.sastyp == VS_SASTYP_TLN ? 3 : 2; }

  static platform::com::HRESULT Select(Dialog* dialog, uint32_t id) { return dialog->SetSasId(frvgroupings::IdOf(id)); }
  // The dialog allocates the record with CoTaskMemAlloc, so the caller of Read has to free it with
  // CoTaskMemFree.
  static platform::com::HRESULT Read(Dialog* dialog, Record** record) { return dialog->GetSasInfo(record); }
  static constexpr std::array kProfiles{VS_NOTIFICATIONPROFILE_SAS_CHG, VS_NOTIFICATIONPROFILE_SAS_TLN};
};

using Folder = GroupFolder<Kind>;

inline platform::com::HRESULT CreateFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
  return Folder::create(outer, riid, ppv);
}

}  // namespace frvringgroup
