#include "frvtools/codecs.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "frvtools/error.h"
#include "frvtools/search_bound.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/texts.h"

using platform::com::ComError;
using platform::com::FAILED;
using platform::com::GUID;
using platform::com::HRESULT;

namespace {

constexpr uint32_t kUnknownCodec = 2603;  // "Unknown (%1)"
constexpr unsigned kConverterList = 0;    // the list the converters read
constexpr unsigned kBatch = 20;

// Codec names by codec value, per telephone system and list number: a list fetched from one
// system is never shown for another. Only completed retrievals are kept.
struct ListKey {
  GUID system;
  unsigned list;
  bool operator<(const ListKey& o) const {
    const int c = std::memcmp(&system, &o.system, sizeof system);
    return c != 0 ? c < 0 : list < o.list;
  }
};
using Names = std::map<int32_t, std::string>;
std::mutex g_mutex;
std::map<ListKey, Names> g_lists;

GUID current_system_id() {
  GUID id{};
  if (FAILED(FrvGetCurrentSystemId(id))) id = GUID{};
  return id;
}

struct TaskFree {
  void operator()(void* p) const { platform::com::CoTaskMemFree(p); }
};

// A failed search call raised as a COM error with the server's error object.
void check_search(HRESULT hr) {
  if (FAILED(hr)) throw FrvComError::from_thread(hr);
}

// Copies the bytes of a cursor handed out by the server and frees them.
void take_bytes(vs_cookie_t& cookie, std::vector<char>& into) {
  std::unique_ptr<char, TaskFree> data(cookie.cookie.cookie_val);
  cookie.cookie.cookie_val = nullptr;
  if (data) into.assign(data.get(), data.get() + cookie.cookie.cookie_len);
}

vs_cookie_t cursor_of(std::vector<char>& bytes) {
  vs_cookie_t c{};
  c.cookie.cookie_len = static_cast<u_int>(bytes.size());
  c.cookie.cookie_val = bytes.empty() ? nullptr : bytes.data();
  return c;
}

// The names of list `list` from an open session; throws on any failure.
Names fetch(telvo::ITelvo13* telvo, unsigned list) {
  if (telvo == nullptr) throw ComError(platform::com::E_POINTER);
  std::vector<char> cursor;
  vs_cookie_t* begin = nullptr;
  check_search(telvo->codecsearch_begin(list, &begin));
  if (begin != nullptr) {
    std::unique_ptr<vs_cookie_t, TaskFree> owner(begin);
    take_bytes(*begin, cursor);
  }
  Names names;
  frvtools::SearchBound bound;
  for (;;) {
    vs_cookie_t arg = cursor_of(cursor);
    telvo::vs_codecsearchinfo_t* batch = nullptr;
    check_search(telvo->codecsearch_next(&arg, kBatch, &batch));
    if (batch == nullptr) break;
    std::unique_ptr<telvo::vs_codecsearchinfo_t, TaskFree> owner(batch);
    auto& list = batch->codecdefinfolist;
    std::unique_ptr<telvo::vs_codecdefinfo_t, TaskFree> records(list.vs_codecdefinfolist_t_val);
    const uint32_t count = records ? list.vs_codecdefinfolist_t_len : 0;
    const HRESULT bounded = bound.check(arg, batch->cookie, records.get(), count);
    take_bytes(batch->cookie, cursor);
    if (FAILED(bounded)) {
      arg = cursor_of(cursor);
      telvo->codecsearch_end(&arg);
      throw ComError(bounded);
    }
    for (uint32_t i = 0; i < count; ++i) {
      const auto& r = records.get()[i];
      names[r.codec] = std::string(r.name, strnlen(r.name, sizeof r.name));
    }
    if (count == 0) break;
  }
  vs_cookie_t arg = cursor_of(cursor);
  check_search(telvo->codecsearch_end(&arg));
  return names;
}

void store(const GUID& system, unsigned list, Names names) {
  std::lock_guard lock(g_mutex);
  g_lists[{system, list}] = std::move(names);
}

// List 0 of the current system, fetched through a session of the system's own server when this
// process has not fetched it yet. Throws on any failure (nothing is kept then).
Names converter_list() {
  const GUID system = current_system_id();
  {
    std::lock_guard lock(g_mutex);
    if (auto it = g_lists.find({system, kConverterList}); it != g_lists.end()) return it->second;
  }
  FrvEnsureSystemConnection();
  platform::com::ComPtr<telvo::ITelvo13> server;
  HRESULT hr = FrvCreateBestTelvo(telvo::IID_ITelvo13, reinterpret_cast<void**>(server.put()));
  if (FAILED(hr) && hr != platform::com::E_NOINTERFACE) throw FrvComError::from_thread(hr);
  FrvBeginTelvoSession(server.get(), 0);
  Names names;
  try {
    names = fetch(server.get(), kConverterList);
  } catch (...) {
    FrvEndTelvoSession(server.get());
    throw;
  }
  FrvEndTelvoSession(server.get());
  store(system, kConverterList, names);
  return names;
}

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Runs `f`; a COM error (thrown as an error object or as a bare HRESULT) is shown to the user
// and gives false.
template <class F>
bool reported(F&& f) {
  try {
    f();
    return true;
  } catch (const ComError& e) {
    FrvReportError(platform::ui::Handle{}, e);
  } catch (HRESULT hr) {
    FrvReportError(platform::ui::Handle{}, ComError(hr));
  }
  return false;
}

}  // namespace

void FrvRetrieveCodecs(telvo::ITelvo13* telvo, unsigned list) {
  const GUID system = current_system_id();
  {
    std::lock_guard lock(g_mutex);
    g_lists.erase({system, list});
  }
  store(system, list, fetch(telvo, list));
}

char* FrvGetStringFromVoipcodec(char* out, size_t cch, vs_voipcodec_t codec) {
  bool from_system = false;
  const bool ok = reported([&] {
    if (frvtools::telvo_version() < 13) return;
    const Names names = converter_list();
    if (auto it = names.find(codec); it != names.end() && !blank(it->second)) {
      frvtools::copy_text(out, cch, it->second);
      from_system = true;
    }
  });
  if (!ok) return frvtools::copy_text(out, cch, {});
  if (from_system) return out;
  return FrvGetStringFromEnum(out, cch, codec, frvtools::enumtexts::Voipcodec, kUnknownCodec);
}

vs_voipcodec_t FrvGetVoipcodecFromString(const char* text) {
  std::optional<int32_t> found;
  const bool ok = reported([&] {
    if (frvtools::telvo_version() < 13 || text == nullptr) return;
    for (const auto& [codec, name] : converter_list()) {
      if (name == text) {
        found = codec;
        return;
      }
    }
  });
  if (!ok) return static_cast<vs_voipcodec_t>(0);
  if (found) return static_cast<vs_voipcodec_t>(*found);
  return static_cast<vs_voipcodec_t>(FrvGetEnumFromString(text, frvtools::enumtexts::Voipcodec));
}

namespace frvtools::testing {
void reset_codec_cache() {
  std::lock_guard lock(g_mutex);
  g_lists.clear();
}
}  // namespace frvtools::testing
