// The container of an interface folder: the system's interface records by number beside the
// item list, and what was written since. A fill reads the version's list in a session of its own,
// ended before the items are made; it replaces every record held before (an interface deleted
// meanwhile leaves none behind) and lists the records `take` accepts, as `take` leaves them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "ferovan/keyed_container.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "ifpar.h"
#include "platform/shell/constants.h"
#include "platform/trace.h"
#include "ui/host.h"

namespace frvifpar {

inline uint32_t NumberOf(const Record& record) { return record.ifpar3.ifid; }

// `make_item(ifid)` builds an interface's item, `item_number(item)` reads it back (throwing
// e_unknown_pidl for another item).
template <auto make_item, auto item_number>
class InterfaceContainer : public Ferovan::KeyedContainer<uint32_t, Record, make_item, item_number, &NumberOf> {
 public:
  // The cached record of `ifid`; throws e_unknown_pidl when there is none.
  Record record(uint32_t ifid) const { return this->held(ifid); }
  // The interface numbers of the items, in order.
  std::vector<uint32_t> numbers() const { return this->held_keys(); }

 protected:
  using Take = std::function<bool(Record& record, platform::com::ULONG version)>;

  // GetPidls of an interface folder (non-folder items only): `all` takes the number of interfaces
  // the system holds, whatever `take` lists. A failed read is reported over `window` (traced on
  // `channel`) and leaves the records as they were.
  platform::com::HRESULT Fill(platform::shell::HWND window, Ferovan::DWORD flags,
                              std::vector<platform::shell::LPITEMIDLIST>& items, platform::TraceChannel channel,
                              uint32_t& all, const Take& take) {
    if (!(flags & platform::shell::SHCONTF_NONFOLDERS)) return platform::com::S_OK;
    platform::ui::WaitCursor wait;
    std::vector<Record> list;
    platform::com::ULONG version = 0;
    try {
      frvtools::as_com_error([&] {
        version = frvtools::telvo_version();
        frvtools::TelvoSession session;
        list = List(session.telvo(), version);
        session.end();
      });
    } catch (const platform::com::ComError& e) {
      return frvtools::report_failure(channel, window, e);
    }
    all = static_cast<uint32_t>(list.size());
    std::map<uint32_t, Record> listed;
    for (Record& r : list) {
      if (!take(r, version)) continue;
      platform::shell::LPITEMIDLIST item = make_item(r.ifpar3.ifid);
      if (!item) return platform::com::E_OUTOFMEMORY;
      items.push_back(item);
      listed[r.ifpar3.ifid] = r;
    }
    std::lock_guard hold(this->lock_);
    this->records_ = std::move(listed);
    return platform::com::S_OK;
  }
};

}  // namespace frvifpar
