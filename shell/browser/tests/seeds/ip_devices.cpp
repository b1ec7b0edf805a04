// The online system's IP devices: one mobility manager (type 14) "Hall 2" at 10.0.0.5, and what
// the SIP telephone wizard and sheet need: the SIP telephone types 36, 37 and 47, key modules,
// languages, the SIP users 201 anna and 202 ben, initial records, and the creation, reading,
// writing, search (all or the templates) and deletion of telephones, kept in this file's store so
// that a second session reads what the browser made.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "frvtools/testing/scripted.h"
#include "online_seeds.h"

using namespace catalogue_seeds;
using namespace telvo;
using platform::com::E_FAIL;
using platform::com::E_NOTIMPL;
using platform::com::HRESULT;
using platform::com::S_OK;

namespace {

// Its id is the byte 1 followed by zeros, well away from the ids from 700 on that iphw_create4
// hands out.
vs_iphwinfo4_t hall_2() {
  vs_iphwinfo4_t hall{};
  std::memcpy(hall.iphwid.id, "\x01\0\0\0", 4);
  std::strcpy(hall.name.iphwname, "Hall 2");
  hall.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(14);
  std::strcpy(hall.ipaddr.ipaddr, "10.0.0.5");
  return hall;
}
// The list starts with "Hall 2", so a search finds a device before anything has been created.
// Handlers hold the lock while they touch list or next_id.
struct Devices {
  std::mutex lock;
  std::vector<vs_iphwinfo4_t> list{hall_2()};
  uint32_t next_id = 700;
};
Devices& store() {
  static Devices d;
  return d;
}
// Ids are compared by their first four bytes, the same ones iphw_create4 writes.
uint32_t key_of(const vs_id_t& id) {
  uint32_t k;
  std::memcpy(&k, id.id, 4);
  return k;
}

// Makes two allocations, the list head and its array. A caller that copies the head into a larger
// record takes over the array with it and then frees only the head.
template <class List, class T>
List* task_list(const std::vector<T>& items) {
  struct Raw {
    u_int len;
    T* val;
  };
  static_assert(sizeof(Raw) == sizeof(List));
  auto* list = task_zeroed<List>();
  auto& raw = reinterpret_cast<Raw&>(*list);
  raw.len = static_cast<u_int>(items.size());
  // At least one element is allocated, so the pointer is set even for an empty list.
  raw.val = task_zeroed<T>(items.empty() ? 1 : items.size());
  if (!items.empty()) std::memcpy(static_cast<void*>(raw.val), items.data(), sizeof(T) * items.size());
  return list;
}

// The cursor's high bit marks a search of the templates.
constexpr size_t kTemplates = 0x80;

}  // namespace

ONLINE_SEED(ip_devices) {
  // A filter mask of 2 asks for the templates; a null filter or another mask searches all devices.
  telvo.on<&ITelvo11::iphwsearch_begin2>([](vs_iphwsearchfilter2_t* filter, vs_cookie_t** out) {
    *out = frvtools::testing::task_new(cursor_at(filter && filter->mask == 2 ? kTemplates : 0));
    return S_OK;
  });
  telvo.on<&ITelvo11::iphwsearch_next4>([](vs_cookie_t* cookie, unsigned n, vs_iphwsearchinfo4listinfo_t** out) {
    // The cookie carries position and mark together: 0x82 means position 2 among the templates.
    // Positions must therefore stay below 0x80, or they would be read as the mark.
    const size_t at = cursor_index(cookie), from = at & ~kTemplates;
    std::vector<vs_iphwinfo4_t> found;
    {
      std::lock_guard hold(store().lock);
      for (const vs_iphwinfo4_t& d : store().list)
        if (!(at & kTemplates) || d.istemplate == 1) found.push_back(d);
    }
    // The position counts matching devices, not list entries, so filtering has to come before
    // skipping. The limit keeps erase inside the vector when the position lies past the end.
    found.erase(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(std::min(from, found.size())));
    if (found.size() > n) found.resize(n);
    auto* batch = task_zeroed<vs_iphwsearchinfo4listinfo_t>();
    // The mark is put back into the new cookie; without it the second batch of a template search
    // would go on through all devices.
    batch->cookie = cursor_at((from + found.size()) | (at & kTemplates));
    batch->n = static_cast<u_int>(found.size());
    vs_iphwinfo4list_t* list = task_list<vs_iphwinfo4list_t>(found);
    batch->iphwinfo4list = *list;
    // Frees the head only. Its array now belongs to the batch, through the copy made just above.
    platform::com::CoTaskMemFree(list);
    *out = batch;
    return S_OK;
  });
  telvo.on<&ITelvo3::iphwsearch_end>([](vs_cookie_t, vs_bool_t** out) {
    *out = nullptr;
    return S_OK;
  });
  telvo.on<&ITelvo3::iphwtyplist_get_cand>([](vs_iphwtyplist_get_cand_arg_t* arg, vs_iphwtyplist_t** out) -> HRESULT {
    // Type candidates are given for context 4 alone; a null argument or another context is
    // answered as not implemented.
    if (!arg || arg->kontext != 4) return E_NOTIMPL;
    *out = task_list<vs_iphwtyplist_t>(std::vector<vs_iphwtyp_t>{
        static_cast<vs_iphwtyp_t>(36), static_cast<vs_iphwtyp_t>(37), static_cast<vs_iphwtyp_t>(47)});
    return S_OK;
  });
  // Type 47 is offered no key modules, the other types 0, 1 or 2 of them.
  telvo.on<&ITelvo11::keymodulelist_get_cand>([](vs_iphwtyp_t type, vs_keymodulelist_t** out) {
    *out = task_list<vs_keymodulelist_t>(type == 47 ? std::vector<u_int>{0} : std::vector<u_int>{0, 1, 2});
    return S_OK;
  });
  telvo.on<&ITelvo11::languagelist_get_cand>([](vs_iphwtyp_t, vs_languagecandlist_t** out) {
    *out = task_list<vs_languagecandlist_t>(
        std::vector<vs_language_t>{static_cast<vs_language_t>(0), static_cast<vs_language_t>(1)});
    return S_OK;
  });
  telvo.on<&ITelvo11::sipusersearch_begin>([](vs_sipusersearchfilter_t*, vs_cookie_t** out) {
    *out = frvtools::testing::task_new(cursor_at(0));
    return S_OK;
  });
  telvo.on<&ITelvo11::sipusersearch_next>([](vs_cookie_t* cookie, unsigned, vs_sipusersearchinfolistinfo_t** out) {
    std::vector<vs_sipuserinfo_t> users;
    // Both users come in the first batch, whatever size was asked for. The cursor then becomes 1,
    // so the second call returns an empty list and the search ends.
    if (cursor_index(cookie) == 0) {
      users.resize(2);
      const char* names[] = {"anna", "ben"};
      for (size_t i = 0; i < 2; ++i) {
        // The ids are 11 for anna and 12 for ben.
        std::memcpy(users[i].id.id, i ? "\x0c\0\0\0" : "\x0b\0\0\0", 4);
        std::strcpy(users[i].rnr.tlnrnr, i ? "202" : "201");
        std::strcpy(users[i].sipid.name, names[i]);
      }
    }
    auto* batch = task_zeroed<vs_sipusersearchinfolistinfo_t>();
    batch->cookie = cursor_at(1);
    vs_sipuserinfolist_t* list = task_list<vs_sipuserinfolist_t>(users);
    batch->sipuserinfolist = *list;
    platform::com::CoTaskMemFree(list);
    *out = batch;
    return S_OK;
  });
  telvo.on<&ITelvo11::sipusersearch_end>([](vs_cookie_t*) { return S_OK; });
  // Proposes a record without storing it. Type 47 starts with no lines and the others with two;
  // the ring tone of the first two line entries is set to -1 in either case.
  telvo.on<&ITelvo13::iphwinfo4_default2>([](vs_iphwtyp_t type, vs_id_t*, vs_id_t*, vs_iphwinfo4_t** out) {
    auto* r = task_zeroed<vs_iphwinfo4_t>();
    r->voipinfo.hwtyp = type;
    r->linecount = type == 47 ? 0 : 2;
    r->lines[0].ringtone = r->lines[1].ringtone = -1;
    r->time24 = r->dateformat = r->timezone = r->dstoffset = 1;
    *out = r;
    return S_OK;
  });
  // The id in the caller's record is ignored: the stored copy gets the next one, 700 for the first
  // telephone. The caller receives a separate copy, so changing it does not touch the store.
  telvo.on<&ITelvo11::iphw_create4>([](vs_iphwinfo4_t* in, vs_iphwinfo4_t** out) {
    vs_iphwinfo4_t made = *in;
    std::lock_guard hold(store().lock);
    const uint32_t id = store().next_id++;
    std::memcpy(made.iphwid.id, &id, 4);
    store().list.push_back(made);
    *out = frvtools::testing::task_new(made);
    return S_OK;
  });
  telvo.on<&ITelvo11::iphwinfo4_get>([](vs_id_t id, vs_iphwinfo4_t** out) -> HRESULT {
    std::lock_guard hold(store().lock);
    for (const vs_iphwinfo4_t& d : store().list)
      if (key_of(d.iphwid) == key_of(id)) return *out = frvtools::testing::task_new(d), S_OK;
    return E_FAIL;
  });
  // Replaces the whole stored record, not single fields, so the caller has to pass a complete one,
  // such as iphwinfo4_get returns. An unknown id fails and adds nothing.
  telvo.on<&ITelvo11::iphwinfo4_set>([](vs_iphwinfo4_t* in, vs_iphwinfo4_t** out) -> HRESULT {
    std::lock_guard hold(store().lock);
    for (vs_iphwinfo4_t& d : store().list)
      if (key_of(d.iphwid) == key_of(in->iphwid)) return d = *in, *out = frvtools::testing::task_new(d), S_OK;
    return E_FAIL;
  });
  telvo.on<&ITelvo3::iphw_delete>([](vs_id_t id) -> HRESULT {
    std::lock_guard hold(store().lock);
    auto& list = store().list;
    const auto at =
        std::find_if(list.begin(), list.end(), [&](const vs_iphwinfo4_t& d) { return key_of(d.iphwid) == key_of(id); });
    // Deleting an id that is not in the list, for instance a second time, fails and leaves the
    // list as it is.
    if (at == list.end()) return E_FAIL;
    list.erase(at);
    return S_OK;
  });
}
