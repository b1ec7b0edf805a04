// Pollers of the hardware lists. The telephone system's push notifications do not reach this
// platform, so the client reads the frame list and the module lists of all frames on its timer
// and calls the hardware folders back when a fingerprint changed.
#include <telvoidl/telvo_interfaces.h>

#include <cstdint>
#include <optional>

#include "ferovan/guards.h"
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

}  // namespace

void SetHardwarePollers() {
  SetProfilePoller(VS_NOTIFICATIONPROFILE_HWRA, poll_frames);
  SetProfilePoller(VS_NOTIFICATIONPROFILE_HWBG, poll_modules);
}

}  // namespace frvnfclient
