#include "teams.h"

#include <algorithm>
#include <mutex>


#include <cstring>
#include <string>

#include <telvoidl/telvo_interfaces.h>

#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/search.h"
#include "frvtools/feature_tables.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "platform/shell/idlist.h"
#include "ui/host.h"

namespace frvteamfolders {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;
using frvtools::check_call;
using namespace telvo;

namespace {

// String ids every kind's table holds.
constexpr int IDS_ITEM_NAME = 104;
constexpr int IDS_CONFIRM_ONE = 270;
constexpr int IDS_CONFIRM_MANY = 276;
constexpr int IDS_ASK_ONE = 32778;
constexpr int IDS_ASK_MANY = 32779;
constexpr int IDS_PROGRESS_TITLE = 32782;
constexpr int IDS_PROGRESS_LINE = 32783;
constexpr unsigned kProgressFlags = 0x12;  // automatic time, no progress bar

platform::TraceChannel Channel(const TeamKind& kind) {
  // One channel per kind, registered on first use.
  static std::map<std::string, platform::TraceChannel> channels;
  static std::mutex lock;
  std::lock_guard hold(lock);
  auto it = channels.find(kind.trace_name);
  if (it == channels.end()) it = channels.emplace(kind.trace_name, platform::trace_register(kind.trace_name)).first;
  return it->second;
}

size_t TagLength(const TeamKind& kind) { return std::strlen(kind.tag); }

template <class... Inserts>
std::string Format(int id, const Inserts&... inserts) {
  char buffer[1024] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}

// A record of the older search, widened with an empty name.
vs_teaminfoX_t Widen(const vs_teaminfo_t& info) {
  vs_teaminfoX_t out{};
  out.teaminfo = info;
  return out;
}

using ProgressGuard = Ferovan::CAutoDestroy<Ferovan::CStopProgress*, Ferovan::StopProgressDialog_>;

}  // namespace

vs_id_t IdOf(uint32_t id) {
  vs_id_t out;
  std::memcpy(out.id, &id, 4);
  return out;
}

LPITEMIDLIST MakeTeamItem(const TeamKind& kind, uint32_t id) {
  const size_t n = TagLength(kind);
  uint8_t payload[16];
  std::memcpy(payload, kind.tag, n);
  payload[n] = 1;
  std::memcpy(payload + n + 1, &id, 4);
  Ferovan::CPidl p;
  if (!p.Create(payload, static_cast<uint16_t>(n + 5))) return nullptr;
  return p.Detach();
}

uint32_t TeamIdOf(const TeamKind& kind, LPCITEMIDLIST item) {
  const size_t n = TagLength(kind);
  if (!item || shell::item_cb(item) != n + 7) throw Ferovan::CPidlContainer::e_unknown_pidl();
  uint32_t id;
  std::memcpy(&id, reinterpret_cast<const uint8_t*>(item) + 2 + n + 1, 4);
  return id;
}

HRESULT TeamCache::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  platform::trace(Channel(kind_), 4, "GetPidls(%s)", kind_.tag);
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  records_.clear();
  auto keep = [&](const vs_teaminfoX_t& record) {
    const uint32_t id = frvtools::id_value(record.teaminfo.teamid);
    LPITEMIDLIST item = MakeTeamItem(kind_, id);
    if (!item) return;  // the allocator has reported it
    items.push_back(item);
    records_[id] = record;
  };
  try {
    ui::WaitCursor wait;
    // The session is ended on every way out, a failure included.
    frvtools::TelvoSession session;
    ITelvo* telvo = session.telvo();
    com::ComPtr<ITelvo11> telvo11 = session.as<ITelvo11>();
    vs_teamsearchfilter_t filter{};
    filter.teamsearchmask = 1;
    filter.teamtyp = kind_.type;
    auto begin = [&](vs_cookie_t** out) { return telvo->teamsearch_begin(&filter, out); };
    auto end = [&](vs_cookie_t* cursor) {
      vs_bool_t* done = nullptr;
      const HRESULT hr = telvo->teamsearch_end(cursor, &done);
      com::CoTaskMemFree(done);
      return hr;
    };
    if (telvo11) {
      Ferovan::SearchRange<vs_teamsearchinfoXlistinfo_t> search(
          begin,
          [&](vs_cookie_t* cursor, vs_teamsearchinfoXlistinfo_t** out) {
            return telvo11->teamsearch_next2(cursor, kBatch2, out);
          },
          end);
      for (auto batch : search)
        for (const vs_teaminfoX_t& record : batch) keep(record);
      check_call(search.finish());
    } else {
      Ferovan::SearchRange<vs_teamsearchinfolistinfo_t> search(
          begin,
          [&](vs_cookie_t* cursor, vs_teamsearchinfolistinfo_t** out) {
            vs_teamsearch_next_arg_t arg{};
            arg.cookie = *cursor;
            arg.n = kind_.batch;
            return telvo->teamsearch_next(&arg, out);
          },
          end);
      for (auto batch : search)
        for (const vs_teaminfo_t& record : batch) keep(Widen(record));
      check_call(search.finish());
    }
    session.end();
  } catch (const com::ComError& e) {
    records_.clear();
    return frvtools::report_failure(Channel(kind_), window, e);
  }
  return S_OK;
}

vs_teaminfoX_t TeamCache::Find(LPCITEMIDLIST item) const {
  std::lock_guard hold(lock_);
  auto it = records_.find(TeamIdOf(kind_, item));
  if (it == records_.end()) throw e_unknown_pidl();
  return it->second;
}

LPCITEMIDLIST TeamCache::Add(const vs_teaminfoX_t& record) {
  std::lock_guard hold(lock_);
  const uint32_t id = frvtools::id_value(record.teaminfo.teamid);
  LPITEMIDLIST item = MakeTeamItem(kind_, id);
  if (!item) return nullptr;
  items_.push_back(item);
  records_[id] = record;
  return item;
}

void TeamCache::Replace(const vs_teaminfoX_t& record) {
  std::lock_guard hold(lock_);
  records_[frvtools::id_value(record.teaminfo.teamid)] = record;
}

std::vector<uint32_t> TeamCache::ids() const {
  std::lock_guard hold(lock_);
  std::vector<uint32_t> out;
  for (LPCITEMIDLIST item : items_) out.push_back(TeamIdOf(kind_, item));
  return out;
}

std::string NumbersText(const vs_tlnrnr_t (&numbers)[8], unsigned count) {
  std::string out;
  for (unsigned i = 0; i < std::min(count, 8u); ++i) {
    out.append(numbers[i].tlnrnr, strnlen(numbers[i].tlnrnr, 4));
    out += ' ';
  }
  if (count > 8) out += "...";
  return out;
}

HRESULT DeleteTeams(TeamCache& cache, HWND invoking, const std::vector<Ferovan::CPidl>& items, const Notifier& notify) {
  if (items.empty()) return com::E_INVALIDARG;
  const TeamKind& kind = cache.kind();
  // The records of the selection the cache still holds; the others are skipped.
  std::vector<std::pair<const Ferovan::CPidl*, vs_teaminfoX_t>> teams;
  for (const Ferovan::CPidl& item : items) {
    try {
      teams.emplace_back(&item, cache.Find(item.list()));
    } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
      platform::trace(Channel(kind), 1, "DeleteTeams: an item is no longer cached");
    }
  }
  const std::string text = items.size() == 1
                               ? Format(IDS_ASK_ONE, std::to_string(teams.empty() ? 0 : teams[0].second.teaminfo.teamnr))
                               : Format(IDS_ASK_MANY, static_cast<int>(items.size()));
  if (ui::message_box(invoking, text, ui::load_string(items.size() == 1 ? IDS_CONFIRM_ONE : IDS_CONFIRM_MANY),
                      ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
    return S_OK;
  if (teams.empty()) return S_OK;
  Ferovan::CStopProgress progress;
  ProgressGuard stop(&progress);
  if (progress.StartProgressDialog(ui::load_string(IDS_PROGRESS_TITLE), kProgressFlags))
    progress.SetLine(1, ui::load_string(IDS_PROGRESS_LINE));
  const unsigned timeout = FrvEstimateTimeoutVal(kind.type, TELVOOP_3, teams[0].second.teaminfo.anzteamtln);
  try {
    frvtools::TelvoSession session(timeout);
    for (const auto& [item, record] : teams) {
      vs_bool_t* done = nullptr;
      const HRESULT hr = session.telvo()->team_delete(record.teaminfo.teamid, &done);
      com::CoTaskMemFree(done);
      check_call(hr);
      cache.Remove(item->list());
      if (notify) notify(static_cast<int32_t>(shell::SHCNE_DELETE), item->list());
      if (progress.HasUserCancelled()) break;
    }
    session.end();
  } catch (const com::ComError& e) {
    progress.StopProgressDialog();
    return frvtools::report_failure(Channel(kind), invoking, e);
  }
  return S_OK;
}

std::string TeamName(unsigned teamnr) { return Format(IDS_ITEM_NAME, std::to_string(teamnr)); }

}  // namespace frvteamfolders
