/*
 * Reads a system's timed tasks of one type into a single record form, whichever of two interface
 * families answers, and finds a task again in such a sequence by the fields that identify it.
 */
#include "task_records.h"

#include <algorithm>
#include <cstring>

#include "ferovan/guards.h"
#include "frvtools/error.h"
#include "frvtools/telvo_for.h"
#include "platform/com/runtime.h"

namespace frvtimedtaskdlg {

namespace com = platform::com;

// `key` goes in with its type and identifying fields and comes back as the whole stored record.
// Without a match it stays unchanged and the result is tasks.size(), so callers must compare
// before indexing.
size_t FindTimedTask(const ZtrgSequence& tasks, vs_ztrginfoX_t& key) {
  const auto match = [&](const vs_ztrginfoX_t& r) {
    if (r.ztrgtyp != key.ztrgtyp) return false;
    switch (key.ztrgtyp) {
      case VS_ZTRGTYP_AMTSBERECHTIGUNG: return r.grp == key.grp && r.schalt == key.schalt;
      case VS_ZTRGTYP_DURCHWAHLSPERRE: return r.grp == key.grp && r.dwspnum == key.dwspnum && r.dwsp == key.dwsp;
      case VS_ZTRGTYP_ANRUFVARIANTE: return r.fanr == key.fanr && r.schalt == key.schalt;
      case VS_ZTRGTYP_RRUFLOESCHEN:
      // For these two types the type alone identifies the task, so the first one found matches.
      case VS_ZTRGTYP_RESET: return true;
      default: return false;
    }
  };
  const auto it = std::find_if(tasks.begin(), tasks.end(), match);
  if (it == tasks.end()) return tasks.size();
  key = *it;
  return static_cast<size_t>(it - tasks.begin());
}

ZtrgSequence ReadTimedTasks(frvtools::TelvoSession& session, vs_ztrgtyp_t type, bool* moments) {
  ZtrgSequence read;
  com::ComPtr<telvo::ITelvo13> t13;
  frvtools::TelvoFor<telvo::ITelvo13>(session.telvo(), &t13);
  if (moments) *moments = static_cast<bool>(t13);
  if (t13) {
    vs_ztrginfo2list_t* list = nullptr;
    const com::HRESULT hr = t13->ztrginfo2list_get(type, &list);
    // The guard takes the list before check_call, so that it is freed even when the check leaves
    // the function.
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_ztrginfo2list_t> guard(list);
    frvtools::check_call(hr);
    for (u_int i = 0; list && i < list->vs_ztrginfo2list_t_len; ++i) {
      vs_ztrginfoX_t r;
      std::memcpy(&r, &list->vs_ztrginfo2list_t_val[i], sizeof r);
      read.push_back(r);
    }
    return read;
  }
  com::SetErrorInfo(0, nullptr);  // the missing interface only picks the older family
  vs_ztrginfolist_t* list = nullptr;
  const com::HRESULT hr = session.telvo()->ztrginfolist_get(type, &list);
  Ferovan::CAutoCoTaskMemFreeVarArray<vs_ztrginfolist_t> guard(list);
  frvtools::check_call(hr);
  for (u_int i = 0; list && i < list->vs_ztrginfolist_t_len; ++i) {
    // The older entry covers only the first sizeof(vs_ztrginfo_t) bytes; zeroing the record first
    // gives the remaining fields a defined value.
    vs_ztrginfoX_t r{};
    std::memcpy(&r, &list->vs_ztrginfolist_t_val[i], sizeof(vs_ztrginfo_t));
    read.push_back(r);
  }
  return read;
}

}  // namespace frvtimedtaskdlg
