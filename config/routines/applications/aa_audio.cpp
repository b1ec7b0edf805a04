// Auto-attendant announcement files and audio calls. Offline there is no module and no audio:
// deleting or renaming a file carries the change into the references the systems, menus and
// actions hold; the file list, connection, playback and recording answer simulated data.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "aa.h"
#include "apps.h"
#include "kfgr/transaction.h"

using namespace kfgr::aa;
using kfgr::apps::id_of;

namespace {

constexpr size_t kModule = DBX__R01201_BAUGRUPPE_SIZE;

// Records the code in the result and hands it back. Callers write "return fail_code(r, 11), r;",
// where the comma drops the code and returns the result that now carries the error.
uint32_t fail_code(kfgr_status_t& r, uint32_t code) { return kfgr_status_set_error(r, code), code; }

kfgr_aatt_seconds_fn g_seconds = nullptr;

uint32_t local_seconds() {
  if (g_seconds) return g_seconds();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<uint32_t>(local.tm_sec);
}

// Reads the whole module record just to learn whether it is there and drops the image. Any view
// result but DBV_OK counts as missing, so callers answer 11 for a failed read too.
bool module_exists(const vs_id_t& bgid) {
  uint8_t bg[kModule];
  return module_get(id_of(bgid), bg) == DBV_OK;
}

// The simulated file list: NUL-terminated entries "name|size", ended by an empty text.
struct AudioList : Holder {
  std::vector<char> text;
  // Start of the next unread entry. At the closing empty text it stays put, so further pages come
  // back empty.
  size_t offset = 0;
};

// Numbers 1 to 10 take one format each and 11 to 20 share "Ansage-%d"; the first entry is
// "Ansage#1|123456". In the third format "%%" prints a single percent sign.
std::vector<char> simulated_files() {
  static const char* const kFormats[] = {"Ansage#%d", "Ansage@%d", "Ansage%%%d", "Ansage&%d", "Ansage.%d",
                                         "Ansage*%d", "Ansage=%d", "Ansage?%d", "Ansage/%d", "Ansage+%d"};
  std::vector<char> out;
  for (int i = 1; i <= 20; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, i <= 10 ? kFormats[i - 1] : "Ansage-%d", i);
    std::string entry = std::string(name) + "|123456";
    out.insert(out.end(), entry.begin(), entry.end());
    out.push_back('\0');
  }
  out.push_back('\0');
  return out;
}

kfgr_result_t<vs_bool_t> done() {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}

}  // namespace

void kfgr_aatt_clock_set(kfgr_aatt_seconds_fn fn) { g_seconds = fn; }

kfgr_result_t<vs_bool_t> kfgr__vs_aattaud_delete(vs_id_t bgid, vs_filename_t filename) {
  kfgr_result_t<vs_bool_t> r;
  if (!module_exists(bgid)) return fail_code(r, 11), r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail_code(r, kfgr_dbv_error_map(tx.begin_result())), r;
  // One byte more than is copied, so a name filling all 48 characters still ends in NUL.
  char file[49] = {};
  std::memcpy(file, filename.filename, 48);
  // Without a name no clean-up is sent, yet the transaction is committed and the answer is true. A
  // failing clean-up returns before the commit.
  if (file[0])
    for (uint32_t sub : {8u, 9u, 10u})
      if (uint32_t st = service({sub, id_of(bgid), 0, "", 0, file})) return fail_code(r, st), r;
  if (uint32_t cv = tx.commit()) return fail_code(r, kfgr_dbv_error_map(cv)), r;
  return done();
}

kfgr_result_t<vs_bool_t> kfgr__vs_aattaud_rename(vs_id_t bgid, vs_filename_t old_name, vs_filename_t new_name) {
  kfgr_result_t<vs_bool_t> r;
  if (!module_exists(bgid)) return fail_code(r, 11), r;
  char from[49] = {}, to[49] = {};
  std::memcpy(from, old_name.filename, 48);
  std::memcpy(to, new_name.filename, 48);
  // An empty old name is answered with true before a transaction is opened.
  if (!from[0]) return done();
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail_code(r, kfgr_dbv_error_map(tx.begin_result())), r;
  for (uint32_t sub : {16u, 17u, 18u})
    if (uint32_t st = service({sub, id_of(bgid), 0, "", 0, from, to})) return fail_code(r, st), r;
  if (uint32_t cv = tx.commit()) return fail_code(r, kfgr_dbv_error_map(cv)), r;
  return done();
}

kfgr_result_t<vs_cookie_t> kfgr__vs_aattaudsearch_begin(vs_id_t bgid) {
  kfgr_result_t<vs_cookie_t> r;
  if (!module_exists(bgid)) return fail_code(r, 11), r;
  auto list = std::make_unique<AudioList>();
  list->text = simulated_files();
  // The registry owns the list from here on; it is freed when the search ends or is pushed out by
  // newer ones.
  r.value = cookie_open(list.release(), Search::Audio);
  return r;
}

kfgr_result_t<kfgr_aattpage_t<vs_aattaudinfo_t>> kfgr__vs_aattaudsearch_next(vs_cookie_t cookie, uint32_t n) {
  // The returned page points into this array, so the next call overwrites the records of the
  // previous one.
  static vs_aattaudinfo_t page[kPage];
  kfgr_result_t<kfgr_aattpage_t<vs_aattaudinfo_t>> r;
  auto* list = static_cast<AudioList*>(cookie_find(cookie, Search::Audio));
  if (!list) return fail_code(r, kBadCookie), r;
  uint32_t count = 0;
  // At most ten per call: with 20 files, three calls with n = 50 deliver 10, 10 and 0 records.
  const uint32_t want = std::min(n, kPage);
  while (count < want && list->offset < list->text.size() && list->text[list->offset]) {
    const std::string entry(list->text.data() + list->offset);
    // Steps over the text and its NUL: "Ansage#1|123456" has 15 characters, so the offset moves by
    // 16.
    list->offset += entry.size() + 1;
    const size_t bar = entry.find('|');
    const std::string name = entry.substr(0, bar);
    const uint64_t size = bar == std::string::npos ? 0 : std::strtoull(entry.c_str() + bar + 1, nullptr, 10);
    vs_aattaudinfo_t& f = page[count++];
    // The static slot still holds an earlier record; clearing it keeps lead at 0 and ends the name
    // with NUL.
    f = {};
    std::memcpy(f.filename.filename, name.data(), std::min(name.size(), sizeof f.filename.filename - 1));
    // Whole kilobytes of 102.4 bytes and seconds of 400.2 bytes, truncated.
    f.filesize = static_cast<uint32_t>(size * 10 / 1024);
    // For 123456 bytes the size becomes 1234560 / 1024 = 1205 and the duration 1234560 / 4002 =
    // 308.
    f.duration = static_cast<uint32_t>(size * 10 / 4002);
  }
  r.value = {cookie, count, page};
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_aattaudsearch_end(vs_cookie_t cookie) {
  kfgr_result_t<vs_bool_t> r;
  if (!cookie_close(cookie, Search::Audio)) return fail_code(r, kBadCookie), r;
  return done();
}

// Only the module is checked; the lead value and the text are ignored, and no connection state is
// kept.
kfgr_result_t<vs_bool_t> kfgr__vs_aattaudconn_establish(uint32_t, vs_id_t bgid, const char*) {
  kfgr_result_t<vs_bool_t> r;
  if (!module_exists(bgid)) return fail_code(r, 11), r;
  return done();
}

// These five keep no state, so they succeed in any order and do not influence the status routines
// below.
kfgr_result_t<vs_bool_t> kfgr__vs_aattaudconn_terminate() { return done(); }
kfgr_result_t<vs_bool_t> kfgr__vs_aattaudplay_start(uint32_t, const char*) { return done(); }
kfgr_result_t<vs_bool_t> kfgr__vs_aattaudplay_stop() { return done(); }
kfgr_result_t<vs_bool_t> kfgr__vs_aattaudrec_start(uint32_t, const char*) { return done(); }
kfgr_result_t<vs_bool_t> kfgr__vs_aattaudrec_stop() { return done(); }

kfgr_result_t<vs_aattaudconnstatus_t> kfgr__vs_aattaudconnstatus_get() {
  kfgr_result_t<vs_aattaudconnstatus_t> r;
  const uint32_t s = local_seconds();
  // Seconds 0-9 give state 10, 10-14 give 11, and from 15 on 12.
  r.value.state = s <= 9 ? 10 : s <= 14 ? 11 : 12;
  std::memcpy(r.value.connection, "4711", 4);
  return r;
}

kfgr_result_t<vs_aattaudplaystatus_t> kfgr__vs_aattaudplaystatus_get() {
  kfgr_result_t<vs_aattaudplaystatus_t> r;
  const uint32_t s = local_seconds();
  // Seconds 20-25 give 13, 26-35 give 14, 36-40 give 15 and 41-49 give 16; the rest of the minute,
  // 0-19 and from 50 on, gives 17.
  r.value.state = s >= 20 && s <= 25 ? 13 : s >= 26 && s <= 35 ? 14 : s >= 36 && s <= 40 ? 15 : s >= 41 && s <= 49 ? 16 : 17;
  std::memcpy(r.value.filename.filename, "hallo", 5);
  return r;
}
