// The online system's DECT handsets: none at first; the handset types GAP and CAP, the DECT module
// "2/1 (WS-UP08)", a default handset with the first free call number from 40 on, and the
// creation, search (ppsearch_next5), deletion and call-number completion of handsets, kept in
// this file's store so that a second session reads what the browser made.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "online_seeds.h"

using namespace catalogue_seeds;
using namespace telvo;
using platform::com::S_OK;

namespace {

// State shared by the handlers below. Ids count up from 900 and are not reused after a deletion;
// list order is creation order, which the search cursor relies on.
struct Handsets {
  std::mutex lock;
  std::vector<vs_eginfo5_t> list;
  uint32_t next_id = 900;
};
// The function-local static is made on first use and lives until the process ends. It returns the
// store unlocked, so each caller takes the lock itself.
Handsets& store() {
  static Handsets h;
  return h;
}

// Puts the number into the first four bytes of the id in the machine's byte order and leaves the
// rest zero. eg_delete compares just these four bytes.
vs_id_t id_of(uint32_t n) {
  vs_id_t id{};
  std::memcpy(&id, &n, 4);
  return id;
}
// A call number may fill all four characters without a terminating zero, so the length is bounded:
// "40" followed by zeros gives 2, "1234" gives 4.
std::string number_of(const vs_tlnrnr_t& r) { return std::string(r.tlnrnr, strnlen(r.tlnrnr, 4)); }

// The free call numbers 40-49 (numbers of handsets are taken).
std::vector<std::string> free_numbers() {
  std::vector<std::string> out;
  // The mutex is not recursive, so a handler must not call this while it holds the lock.
  std::lock_guard hold(store().lock);
  for (int n = 40; n <= 49; ++n) {
    const std::string text = std::to_string(n);
    if (std::none_of(store().list.begin(), store().list.end(),
                     [&](const vs_eginfo5_t& h) { return number_of(h.rnr) == text; }))
      out.push_back(text);
  }
  return out;
}

// Fills a generated list structure, whichever name its members have, by viewing it as a length
// followed by a pointer. The items are copied bytewise, so T has to be a plain structure.
template <class List, class T>
void fill_list(List& list, const std::vector<T>& items) {
  struct Raw {
    u_int len;
    T* val;
  };
  // Checks the size only; that the length comes before the pointer is taken for granted.
  static_assert(sizeof(Raw) == sizeof(List));
  auto& raw = reinterpret_cast<Raw&>(list);
  raw.len = static_cast<u_int>(items.size());
  // An empty list still gets room for one element, so val points to memory even when len is 0.
  raw.val = task_zeroed<T>(items.empty() ? 1 : items.size());
  if (!items.empty()) std::memcpy(static_cast<void*>(raw.val), items.data(), sizeof(T) * items.size());
}

}  // namespace

ONLINE_SEED(dect_handsets) {
  telvo.on<&ITelvo3::egtyplist_get_cand2>([](vs_id_t, unsigned, unsigned, vs_egtyplist_t** out) {
    *out = task_zeroed<vs_egtyplist_t>();
    fill_list(**out, std::vector<vs_egtyp_t>{VS_EGTYP_PP_GAP, VS_EGTYP_PP_CAP});
    return S_OK;
  });
  telvo.on<&ITelvo12::egbglist_get_cand>([](vs_egbglist_get_cand_arg_t*, vs_egbglist_t** out) {
    vs_egbginfo_t m{};
    // The one module on offer; its r and e, 2 and 1, return as the first two values of rea in each
    // handset created below.
    m.bgid = id_of(31);
    m.r = 2;
    m.e = 1;
    m.bgtyp = VS_BGTYP_WS_UP08;
    *out = task_zeroed<vs_egbglist_t>();
    fill_list(**out, std::vector<vs_egbginfo_t>{m});
    return S_OK;
  });
  telvo.on<&ITelvo3::eg_default2>([](vs_id_t module, unsigned port, vs_egtyp_t type, vs_eginfo2_t** out) {
    auto* r = task_zeroed<vs_eginfo2_t>();
    r->bgid = module;
    r->annr = port;
    r->egtyp = type;
    r->flags = 0xFBFF;
    // Taken afresh on each call, so with 40 and 41 in use the proposal is 42. If all ten are
    // taken, the number stays empty and the call still succeeds. Nothing is reserved until
    // eg_create2 stores the handset.
    const auto numbers = free_numbers();
    if (!numbers.empty()) std::memcpy(r->rnr.tlnrnr, numbers.front().data(), numbers.front().size());
    *out = r;
    return S_OK;
  });
  telvo.on<&ITelvo3::eg_create2>([](vs_eginfo2_t* in, vs_eginfo2_t** out) {
    std::lock_guard hold(store().lock);
    // Works on a copy, so the caller's record stays as it was; the id and rea it came with are
    // overwritten.
    vs_eginfo2_t made = *in;
    made.egid = id_of(store().next_id++);
    // The last value is the list's size plus one, taken before the push: the first handset gets
    // {2, 1, 1}.
    made.rea = {2, 1, static_cast<unsigned>(store().list.size() + 1)};
    vs_eginfo5_t five{};
    std::memcpy(&five, &made, 120);  // the common part and the DECT part
    // The stored type is the larger vs_eginfo5_t, where the block at offset 120 of the created
    // record sits at offset 212. The bytes between stay zero. The offsets follow the two structure
    // layouts and must change with them.
    std::memcpy(reinterpret_cast<char*>(&five) + 212, reinterpret_cast<const char*>(&made) + 120, 96);
    store().list.push_back(five);
    *out = task_zeroed<vs_eginfo2_t>();
    **out = made;
    return S_OK;
  });
  telvo.on<&ITelvo::eg_delete>([](vs_id_t id) {
    std::lock_guard hold(store().lock);
    auto& l = store().list;
    auto it = std::find_if(l.begin(), l.end(), [&](const vs_eginfo5_t& h) { return std::memcmp(&h.egid, &id, 4) == 0; });
    if (it == l.end()) return platform::com::E_FAIL;
    l.erase(it);
    return S_OK;
  });
  telvo.on<&ITelvo::ppsearch_begin>([](vs_cookie_t** out) {
    *out = frvtools::testing::task_new(cursor_at(0));
    return S_OK;
  });
  telvo.on<&ITelvo15::ppsearch_next5>([](vs_cookie_t* cookie, unsigned n, vs_ppsearchinfo5_t** out) {
    std::lock_guard hold(store().lock);
    // The cursor is an index into the list. With three handsets and n = 2 the batches hold 2, 1
    // and then 0 items, and the cursor goes 0, 2, 3, 3. An empty batch is a success, not an error.
    const size_t from = cursor_index(cookie);
    const auto& l = store().list;
    std::vector<vs_eginfo5_t> batch;
    for (size_t i = from; i < l.size() && batch.size() < n; ++i) batch.push_back(l[i]);
    auto* info = task_zeroed<vs_ppsearchinfo5_t>();
    info->cookie = cursor_at(from + batch.size());
    fill_list(info->eginfo5list, batch);
    *out = info;
    return S_OK;
  });
  telvo.on<&ITelvo::ppsearch_end>([](vs_cookie_t*) { return S_OK; });
  // The completion of the call-number edit: the free numbers that begin with what was typed.
  telvo.on<&ITelvo6::rnrcompletionsearch_begin>([](vs_rnrcompletionsearchfilter_t* f, vs_cookie_t** out) {
    const std::string start = number_of(f->rnrstart);
    const auto numbers = free_numbers();
    // Finds the first match only: "4" leads to 40 if it is free, "45" to 45, and "5" matches
    // nothing and gives cursor 0. An empty start matches the first free number.
    size_t first = 0;
    while (first < numbers.size() && !numbers[first].starts_with(start)) ++first;
    *out = frvtools::testing::task_new(cursor_at(first < numbers.size() ? std::stoul(numbers[first]) : 0));
    return S_OK;
  });
  telvo.on<&ITelvo6::rnrcompletionsearch_next>(
      [](vs_rnrcompletionsearch_next_arg_t* arg, vs_rnrcompletionsearchinfolistinfo_t** out) {
        // The cursor holds the first matching number (0: none, or all were given).
        const size_t number = cursor_index(&arg->cookie);
        std::vector<vs_tlnrnr_t> list;
        if (number != 0) {
          vs_tlnrnr_t nr{};
          const std::string text = std::to_string(number);
          std::memcpy(nr.tlnrnr, text.data(), text.size());
          list.push_back(nr);
        }
        auto* info = task_zeroed<vs_rnrcompletionsearchinfolistinfo_t>();
        // Going back to 0 ends the search after a single number; the next call returns an empty
        // list.
        info->cookie = cursor_at(0);
        fill_list(info->rnrlist, list);
        *out = info;
        return S_OK;
      });
  telvo.on<&ITelvo6::rnrcompletionsearch_end>([](vs_cookie_t*, vs_bool_t** out) {
    *out = task_zeroed<vs_bool_t>();
    **out = static_cast<vs_bool_t>(1);
    return S_OK;
  });
}
