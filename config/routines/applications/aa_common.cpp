// Shared by the auto-attendant routines: requests to the database's auto-attendant service, the
// search holders behind the cookies, and small record helpers.
#include <algorithm>
#include <map>
#include <memory>

#include "aa.h"
#include "apps.h"
#include "recstore/user_functions.h"

namespace kfgr::aa {

using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

uint32_t service(const Request& r) {
  uint8_t request[UF38_REQUEST] = {};
  put_u32(request, UF38_R_SUB, r.sub);
  put_u32(request, UF38_R_ID1, r.module);
  put_u32(request, UF38_R_ID2, r.id);
  // Name checks and clean-ups read the answer differently: "taken" is a regular result for a check
  // but a failure for a clean-up.
  const bool check = r.sub <= 3 || r.sub == 21 || r.sub == 22;
  put_u16(request, UF38_R_WORD, check ? 12 : 200);
  // From sub-command 21 on the name is a list name and goes into the list field, which has its own
  // width. The request starts zeroed, so shorter texts are padded with NUL.
  const size_t name_at = r.sub >= 21 ? UF38_R_LIST : UF38_R_NAME;
  const size_t name_max = r.sub >= 21 ? UF38_LIST : UF38_NAME;
  std::memcpy(request + name_at, r.name, std::min(width(r.name, r.name_width), name_max));
  std::memcpy(request + UF38_R_FILE, r.file, width(r.file, UF38_FILE));
  std::memcpy(request + UF38_R_FILE2, r.file2, width(r.file2, UF38_FILE));
  uint8_t answer[UF38_SIZE] = {};
  // Carries the request size in and is compared with the answer size afterwards; an answer shorter
  // than UF38_SIZE is treated like a failed call.
  uint32_t length = sizeof request;
  if (dbv__user_function(kfgr::client(), RECSTORE_UF_AUTO_ATTENDANT, request, answer, &length) != DBV_OK ||
      length < UF38_SIZE)
    return codes::kViewFailed;
  const uint32_t result = get_u32(answer, UF38_RESULT);
  if (check && result == UF38_TAKEN) return kNameExists;
  return result == UF38_FREE ? 0 : codes::kViewFailed;
}

namespace {

// Live holders by handle (handles only grow, so the first is the oldest). Searches a client
// never ends are bounded: beyond kMaxLive the oldest one ends, and its cookie no longer resolves.
constexpr size_t kMaxLive = 256;
struct Registry {
  // Owns the holders: erasing an entry destroys its search.
  std::map<uint32_t, std::unique_ptr<Holder>> live;
  uint32_t next = 0;
};
Registry& registry() {
  static Registry r;
  return r;
}

// One cookie buffer per search kind: {cursor kind, handle}.
uint8_t g_cookie_bytes[8][8];

// The record searches share one cursor kind, so the kind in a cookie cannot tell them apart;
// cookie_find therefore also compares the search stored in the holder.
uint32_t cursor_kind(Search s) { return s == Search::Overview ? kOverviewCursor : kRecordCursor; }

}  // namespace

vs_cookie_t cookie_open(Holder* holder, Search search) {
  Registry& reg = registry();
  holder->search = search;
  uint32_t handle = ++reg.next;
  // Skips 0 when the counter wraps, because cookie_open_single uses 0 for "no previous search".
  if (handle == 0) handle = ++reg.next;
  reg.live[handle].reset(holder);
  while (reg.live.size() > kMaxLive) reg.live.erase(reg.live.begin());
  // Search values run from 1 to 7, which fits the eight rows.
  uint8_t* bytes = g_cookie_bytes[static_cast<uint32_t>(search)];
  put_u32(bytes, 0, cursor_kind(search));
  put_u32(bytes, 4, handle);
  vs_cookie_t c{};
  c.cookie.cookie_len = 8;
  c.cookie.cookie_val = reinterpret_cast<char*>(bytes);
  return c;
}

vs_cookie_t cookie_open_single(Holder* holder, Search search) {
  static uint32_t last[8] = {};
  uint32_t& previous = last[static_cast<uint32_t>(search)];
  // Erasing does nothing when previous is 0 or that search has already ended.
  registry().live.erase(previous);
  vs_cookie_t c = cookie_open(holder, search);
  previous = get_u32(c.cookie.cookie_val, 4);
  return c;
}

Holder* cookie_find(const vs_cookie_t& cookie, Search search) {
  // Length and pointer are checked before the eight bytes are read.
  if (cookie.cookie.cookie_len != 8 || !cookie.cookie.cookie_val) return nullptr;
  const uint32_t kind = get_u32(cookie.cookie.cookie_val, 0), handle = get_u32(cookie.cookie.cookie_val, 4);
  if (kind != cursor_kind(search)) return nullptr;
  Registry& reg = registry();
  auto it = reg.live.find(handle);
  if (it == reg.live.end() || it->second->search != search) return nullptr;
  return it->second.get();
}

bool cookie_close(const vs_cookie_t& cookie, Search search) {
  // The lookup comes first so that a cookie of one search kind cannot end a search of another.
  if (!cookie_find(cookie, search)) return false;
  registry().live.erase(get_u32(cookie.cookie.cookie_val, 4));
  return true;
}

// The image needs room for a whole module record.
uint32_t module_get(uint32_t id, uint8_t* image) {
  return dbv012__01_get_baugruppe_by_id(&id, image, kfgr::client());
}

uint32_t ids_of_module(EqualKeysView view, uint32_t module, std::vector<uint32_t>& out) {
  out.clear();
  // The block grows until every id fits (head: size word, delivered at 4, not fitting at 8).
  for (size_t room = 64;; room *= 4) {
    std::vector<uint8_t> block(16 + 4 * room, 0);
    // The size word is kept within a signed 16-bit value.
    if (block.size() > 0x7FFF) return codes::kMaximum;
    put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
    uint32_t v = view(&module, block.data(), 1, kfgr::client());
    if (v == DBV_NOT_FOUND) return DBV_OK;
    if (v != DBV_OK) return v;
    const uint32_t delivered = get_u32(block.data(), 4), missing = get_u32(block.data(), 8);
    // Stops when all ids fit or the next block would be too large. Room grows 64, 256, 1024, 4096;
    // the last takes 16400 bytes, and the next would need 65552, so beyond 4096 ids the result is
    // kMaximum.
    if (missing == 0 || room * 4 * 4 + 16 > 0x7FFF) {
      if (missing) return codes::kMaximum;  // more than one block can carry: never a cut list
      for (uint32_t i = 0; i < delivered && i < room; ++i) out.push_back(get_u32(block.data(), 16 + 4 * i));
      return DBV_OK;
    }
  }
}

uint32_t record_list_fill(RecordList& list, EqualKeysView ids_view, ReadView read, size_t size, size_t name_at,
                          size_t name_width, uint32_t module) {
  std::vector<uint32_t> ids;
  // Only kMaximum keeps its own code; other view failures become kViewFailed.
  if (uint32_t v = ids_of_module(ids_view, module, ids)) return v == codes::kMaximum ? v : codes::kViewFailed;
  for (uint32_t id : ids) {
    std::vector<uint8_t> image(size);
    if (read(&id, image.data(), kfgr::client()) == DBV_OK) list.records.push_back(std::move(image));
  }
  // Equal names keep the order in which the ids were delivered. The comparison is by byte, so "B"
  // sorts before "a".
  std::stable_sort(list.records.begin(), list.records.end(), [&](const auto& a, const auto& b) {
    return std::strncmp(reinterpret_cast<const char*>(a.data() + name_at),
                        reinterpret_cast<const char*>(b.data() + name_at), name_width) < 0;
  });
  return 0;
}

// A text as long as the target leaves no NUL behind it. Callers that need a C string pass one byte
// less than their zeroed buffer holds.
void text_put(char* to, size_t to_size, const char* from, size_t from_width) {
  std::memset(to, 0, to_size);
  std::memcpy(to, from, std::min(width(from, from_width), to_size));
}

bool account_valid(const char* account, size_t w, bool internal) {
  char text[10] = {};
  std::memcpy(text, account, std::min<size_t>(width(account, w), 9));
  if (!text[0]) return true;
  if (!kfgr_digits_valid(1, text)) return false;
  if (!internal) return true;
  // The digits alone are not enough here: the number must exist, and its record must carry type 1,
  // 2 or 3.
  uint8_t rec[kfgr::apps::kRnr];
  if (kfgr::apps::rnr_get(1, text, rec) != DBV_OK) return false;
  const uint8_t type = rec[DBX__A09201_RNR_TYP_OFFSET];
  return type >= 1 && type <= 3;
}

}  // namespace kfgr::aa
