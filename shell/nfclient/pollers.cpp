// The lists the client polls. The telephone system's push notifications do not reach this
// platform, so the client reads, per notification profile, the list whose change the profile
// announces, and calls the folders back when its fingerprint changed. One table says which list
// each profile stands for; a folder class whose Part gives a profile another meaning has a row
// of its own (the SIP root switches on the frame profile, but what it shows are the SIP
// providers). Profiles without a row are not polled: they reach folders through Deliver only.
#include <telvoidl/telvo_interfaces.h>

#include <cstdint>
#include <optional>

#include "ferovan/guards.h"
#include "ferovan/search.h"
#include "frvnfclient/nfclient.h"

namespace frvnfclient {

namespace {

namespace com = platform::com;

// FNV-1a over the bytes of the records.
struct Fingerprint {
  uint64_t value = 1469598103934665603ull;
  void add(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
  }
};

// The frames in the newest layout the server has: their records and their ids.
std::optional<std::vector<vs_id_t>> frame_ids(telvo::ITelvo* server, Fingerprint* print) {
  std::vector<vs_id_t> ids;
  com::ComPtr<telvo::ITelvo5> t5;
  server->QueryInterface(telvo::ITelvo5::iid, t5.put_void());
  if (t5) {
    vs_rainfo2list_t* list = nullptr;
    if (com::FAILED(t5->rainfo2list_get(&list))) return std::nullopt;
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_rainfo2list_t> guard(list);
    for (u_int i = 0; list && i < list->vs_rainfo2list_t_len; ++i) {
      if (print) print->add(&list->vs_rainfo2list_t_val[i], sizeof(vs_rainfo2_t));
      ids.push_back(list->vs_rainfo2list_t_val[i].raid);
    }
    return ids;
  }
  vs_rainfolist_t* list = nullptr;
  if (com::FAILED(server->rainfolist_get(&list))) return std::nullopt;
  Ferovan::CAutoCoTaskMemFreeVarArray<vs_rainfolist_t> guard(list);
  for (u_int i = 0; list && i < list->vs_rainfolist_t_len; ++i) {
    if (print) print->add(&list->vs_rainfolist_t_val[i], sizeof(vs_rainfo_t));
    ids.push_back(list->vs_rainfolist_t_val[i].raid);
  }
  return ids;
}

template <class List, class Get>
bool add_list(Fingerprint& print, Get get) {
  List* list = nullptr;
  if (com::FAILED(get(&list))) return false;
  Ferovan::CAutoCoTaskMemFreeVarArray<List> guard(list);
  if (list) {
    const auto& [len, val] = *list;
    print.add(&len, sizeof len);
    if (val && len) print.add(val, sizeof(*val) * len);
  }
  return true;
}

std::optional<uint64_t> poll_frames(telvo::ITelvo* server) {
  if (!server) return std::nullopt;
  Fingerprint print;
  if (!frame_ids(server, &print)) return std::nullopt;
  return print.value;
}

std::optional<uint64_t> poll_modules(telvo::ITelvo* server) {
  if (!server) return std::nullopt;
  auto ids = frame_ids(server, nullptr);
  if (!ids) return std::nullopt;
  com::ComPtr<telvo::ITelvo8> t8;
  server->QueryInterface(telvo::ITelvo8::iid, t8.put_void());
  com::ComPtr<telvo::ITelvo3> t3;
  server->QueryInterface(telvo::ITelvo3::iid, t3.put_void());
  Fingerprint print;
  for (const vs_id_t& id : *ids) {
    print.add(&id, sizeof id);
    bool ok = t8   ? add_list<vs_bginfo3list_t>(print, [&](vs_bginfo3list_t** out) { return t8->bginfo3list_get(id, out); })
              : t3 ? add_list<vs_bginfo2list_t>(print, [&](vs_bginfo2list_t** out) { return t3->bginfo2list_get(id, out); })
                   : add_list<vs_bginfolist_t>(print, [&](vs_bginfolist_t** out) { return server->bginfolist_get(id, out); });
    if (!ok) return std::nullopt;
  }
  return print.value;
}

// The ids of a counted id list answered by `get`, added to the fingerprint.
template <class List, class Get>
std::optional<uint64_t> poll_list(Get get) {
  Fingerprint print;
  if (!add_list<List>(print, get)) return std::nullopt;
  return print.value;
}

// The elements of every batch of a search, added to the fingerprint.
template <class Batch>
bool add_search(Fingerprint& print, Ferovan::SearchRange<Batch>& search) {
  for (auto batch : search) print.add(batch.data(), batch.size_bytes());
  return com::SUCCEEDED(search.finish());
}

std::optional<uint64_t> poll_lines(telvo::ITelvo* server) {
  if (!server) return std::nullopt;
  vs_xltgsearchfilter_t filter{};
  filter.xltgsearch = VS_XLTGSEARCH_ALL;
  Ferovan::SearchRange<vs_xltgsearchinfolistinfo_t> search(
      [&](vs_cookie_t** out) { return server->xltgsearch_begin(&filter, out); },
      [&](vs_cookie_t* cursor, vs_xltgsearchinfolistinfo_t** out) {
        vs_xltgsearch_next_arg_t arg{*cursor, 20};
        return server->xltgsearch_next(&arg, out);
      },
      [&](vs_cookie_t* cursor) {
        vs_bool_t* done = nullptr;
        HRESULT hr = server->xltgsearch_end(*cursor, &done);
        com::CoTaskMemFree(done);
        return hr;
      });
  Fingerprint print;
  if (!add_search(print, search)) return std::nullopt;
  return print.value;
}

// The trunk groups of every line type the trunk-group folders list, in their order.
std::optional<uint64_t> poll_trunk_groups(telvo::ITelvo* server) {
  if (!server) return std::nullopt;
  Fingerprint print;
  for (vs_xltgtyp_t type : {VS_XLTGTYP_ASH, VS_XLTGTYP_S0AS, VS_XLTGTYP_S2MAS, VS_XLTGTYP_S0FV, VS_XLTGTYP_S2MFV,
                            VS_XLTGTYP_S0MSN}) {
    print.add(&type, sizeof type);
    if (!add_list<vs_bndlidlist_t>(print, [&](vs_bndlidlist_t** out) { return server->bndlidlist_get(type, out); }))
      return std::nullopt;
  }
  return print.value;
}

std::optional<uint64_t> poll_parallel_ringing_groups(telvo::ITelvo* server) {
  if (!server) return std::nullopt;
  return poll_list<vs_sasidlist_t>([&](vs_sasidlist_t** out) { return server->sasidlist_get(VS_SASTYP_MFREI, out); });
}

std::optional<uint64_t> poll_pickup_groups(telvo::ITelvo* server) {
  com::ComPtr<telvo::ITelvo2> t2;
  if (server) server->QueryInterface(telvo::ITelvo2::iid, t2.put_void());
  if (!t2) return std::nullopt;
  return poll_list<vs_pikidlist_t>([&](vs_pikidlist_t** out) { return t2->pikidlist_get(out); });
}

std::optional<uint64_t> poll_sip_providers(telvo::ITelvo* server) {
  com::ComPtr<telvo::ITelvo10> t10;
  if (server) server->QueryInterface(telvo::ITelvo10::iid, t10.put_void());
  if (!t10) return std::nullopt;
  vs_sipprovidersearchfilter_t filter{};
  filter.sipprovidersearch = VS_SIPPROVIDERSEARCH_ALL;
  Ferovan::SearchRange<vs_sipprovidersearchinfolistinfo_t> search(
      [&](vs_cookie_t** out) { return t10->sipprovidersearch_begin(&filter, out); },
      [&](vs_cookie_t* cursor, vs_sipprovidersearchinfolistinfo_t** out) {
        return t10->sipprovidersearch_next(cursor, 20, out);
      },
      [&](vs_cookie_t* cursor) { return t10->sipprovidersearch_end(cursor); });
  Fingerprint print;
  if (!add_search(print, search)) return std::nullopt;
  return print.value;
}

constexpr platform::com::CLSID kAnyFolder{};
constexpr platform::com::CLSID kSipRootFolder = platform::com::make_guid("A3071480-06BD-11D3-AD86-00E02935D8C8");

const PollerRow kPollers[] = {
    {VS_NOTIFICATIONPROFILE_HWRA, kAnyFolder, "frames: rainfo2list_get, else rainfolist_get", poll_frames},
    {VS_NOTIFICATIONPROFILE_HWRA, kSipRootFolder, "SIP providers: sipprovidersearch_begin/next/end", poll_sip_providers},
    {VS_NOTIFICATIONPROFILE_HWBG, kAnyFolder, "modules of every frame: bginfo3list_get, bginfo2list_get or bginfolist_get",
     poll_modules},
    {VS_NOTIFICATIONPROFILE_XLTG, kAnyFolder, "lines: xltgsearch_begin/next/end over all lines", poll_lines},
    {VS_NOTIFICATIONPROFILE_BNDL, kAnyFolder, "trunk groups: bndlidlist_get of the six external line types",
     poll_trunk_groups},
    {VS_NOTIFICATIONPROFILE_SAS_CHG, kAnyFolder, "parallel-ringing groups: sasidlist_get(VS_SASTYP_MFREI)",
     poll_parallel_ringing_groups},
    {VS_NOTIFICATIONPROFILE_PIK_CHG, kAnyFolder, "pick-up groups: pikidlist_get", poll_pickup_groups},
};

}  // namespace

std::span<const PollerRow> PollerTable() { return kPollers; }

void SetTablePollers() {
  for (const PollerRow& row : kPollers) SetProfilePoller(row.profile, row.folder_class, row.poll);
}

}  // namespace frvnfclient
