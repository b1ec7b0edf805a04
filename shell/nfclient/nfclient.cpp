/*
 * Keeps a process-wide registry of folders per system and calls them back when a list behind one
 * of their profiles changes. NfClient adds and removes the registrations and switches profiles in
 * the telephone system; PollNow compares each list's fingerprint with the last one kept. The
 * registry is shared under one mutex, which is released before pollers, system switches and folder
 * call-backs run. Work therefore follows one pattern: copy what is needed under the lock, act
 * without it, then look everything up again, since registrations may have gone meanwhile.
 * NotificationRegistration drives a client in the required order: register, then switch profiles
 * on, and finally unregister.
 */
#include "frvnfclient/nfclient.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frvtools/options.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "platform/trace.h"
#include "systems/interfaces.h"
#include "ui/host.h"
#include "ui/window.h"

namespace frvnfclient {
namespace {

namespace com = platform::com;
using com::ComPtr;
using com::GUID;
using Ferovan::IFrvNotificationHandler;

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvnfclient");
  return channel;
}

// NONE is excluded and PIK_CHG, the upper bound, is included.
bool is_profile(vs_notificationprofile_t p) {
  return p > VS_NOTIFICATIONPROFILE_NONE && p <= VS_NOTIFICATIONPROFILE_PIK_CHG;
}

// One registered folder of one system.
struct Registration {
  // Taken from Registry::next_id, which only counts up, so an id held across an unlocked stretch
  // cannot come to mean a later registration.
  uint64_t id;
  // Serves only as an identity to compare with `this`; it is not dereferenced.
  const void* client;
  com::IUnknown* folder;  // not held: the folder unregisters before it goes
  std::set<vs_notificationprofile_t> profiles;
  GUID folder_class;  // the folder's class id (IPersist), zero when it tells none
};

// A poller's key: a profile, and the folder class it is meant for (zero: every other class).
using PollerKey = std::pair<vs_notificationprofile_t, GUID>;
// The order has no meaning of its own; it only has to be consistent for the maps. PollNow treats
// two keys as equal when neither is less than the other.
struct PollerKeyLess {
  bool operator()(const PollerKey& a, const PollerKey& b) const {
    if (a.first != b.first) return a.first < b.first;
    return std::memcmp(&a.second, &b.second, sizeof(GUID)) < 0;
  }
};

// Created by the first registration for a system and erased with the last one, which also drops
// the system reference and the fingerprints.
struct SystemEntry {
  ComPtr<systems::ISystem> system;
  std::vector<Registration> registrations;
  std::map<PollerKey, uint64_t, PollerKeyLess> fingerprints;  // the lists as last polled
};

// Polls on the host's clock while some folder has a profile on.
class PollWindow : public platform::ui::Window {
 public:
  // The timer lives exactly as long as the window, so creating or resetting Registry::poll_window
  // is what starts and stops polling.
  PollWindow() : Window("FrvNfClientPoll") { platform::ui::clock().set_timer(*this, 1, kPollPeriodMs); }
  ~PollWindow() override { platform::ui::clock().kill_timer(*this, 1); }
  void on_timer(unsigned) override { PollNow(); }
};

// The process-wide registry of folders and profiles, one entry per system.
struct Registry {
  // Not recursive. A call-back may unregister a folder, which locks this mutex again, so holding
  // it during a call-back would deadlock.
  std::mutex mutex;
  std::unordered_map<GUID, SystemEntry, com::GuidHash> systems;
  std::map<PollerKey, ProfilePoller, PollerKeyLess> pollers;
  // Starts at 1, which leaves 0 free as the "except nobody" argument of profile_needed.
  uint64_t next_id = 1;
  std::unique_ptr<PollWindow> poll_window;
};

Registry& registry() {
  static Registry* r = new Registry;  // lives to the end of the process
  return *r;
}

// The poller that serves `profile` for folders of `folder_class`: the class's own, else the
// profile's general one; the key it is kept under, or nothing when the profile is not polled.
std::optional<PollerKey> poller_for(const Registry& r, vs_notificationprofile_t profile, const GUID& folder_class) {
  const GUID any{};
  if (r.pollers.count({profile, folder_class})) return PollerKey{profile, folder_class};
  if (r.pollers.count({profile, any})) return PollerKey{profile, any};
  return std::nullopt;
}

// Tells whether a registration other than `except` has the profile on. Pass 0 to leave none out.
// The caller holds the registry's mutex.
bool profile_needed(const SystemEntry& entry, vs_notificationprofile_t profile, uint64_t except) {
  for (const Registration& r : entry.registrations)
    if (r.id != except && r.profiles.count(profile)) return true;
  return false;
}

// Whether the person is logged on to `system` now: a system logged off is neither switched nor
// polled, which would offer its logon to nobody who asked for it.
bool logged_on(systems::ISystem* system) { return system && system->IsConnected(1, 0) == com::S_OK; }

// Switches `profile` on or off in the telephone system of `system`.
HRESULT set_in_system(systems::ISystem* system, vs_notificationprofile_t profile, vs_notificationstate_t state) {
  // The system is made current for the session opened below, and each successful push needs its
  // pop. That is why a ComError is caught and turned into a result here instead of leaving the
  // function.
  FrvSystemToken token = 0;
  if (com::FAILED(FrvPushSystem(system, &token))) return com::E_FAIL;
  HRESULT hr = com::S_OK;
  try {
    frvtools::TelvoSession session;
    vs_notification_set_arg_t arg{profile, state};
    vs_bool_t* answer = nullptr;
    hr = session.telvo()->notification_set(&arg, &answer);
    // A call that succeeds but answers false is a refusal, and is reported as E_FAIL so that
    // FrvSetProfileOn does not record the profile.
    if (com::SUCCEEDED(hr) && answer && *answer == vs_bool_false) hr = com::E_FAIL;
    com::CoTaskMemFree(answer);
  } catch (const com::ComError& e) {
    hr = e.error();
  }
  FrvPopSystem(token);
  if (com::FAILED(hr))
    platform::trace(trace_channel(), 1, "notification_set(%d, %d) failed (0x%x)", static_cast<int>(profile),
                    static_cast<int>(state), static_cast<unsigned>(hr));
  return hr;
}

// Called with the mutex held after profiles or registrations change. The window appears with the
// first profile switched on in any system and goes when no registration has one left.
void update_poll_window(Registry& r) {
  bool any = false;
  for (const auto& [id, entry] : r.systems)
    for (const Registration& reg : entry.registrations) any = any || !reg.profiles.empty();
  if (any && !r.poll_window) r.poll_window = std::make_unique<PollWindow>();
  if (!any) r.poll_window.reset();
}

// Reads the list that `profile` is polled by for folders of `folder_class` once, as the list's
// first reading, unless one is kept already.
void take_reference(const GUID& id, systems::ISystem* system, vs_notificationprofile_t profile,
                    const GUID& folder_class) {
  Registry& r = registry();
  std::optional<PollerKey> key;
  ProfilePoller poller;
  {
    std::lock_guard g(r.mutex);
    key = poller_for(r, profile, folder_class);
    auto entry = r.systems.find(id);
    // Nothing to do if the profile is not polled, the system has no entry any more, or another
    // folder sharing this key has already brought a reading.
    if (!key || entry == r.systems.end() || entry->second.fingerprints.count(*key)) return;
    // Copied so that it can run without the lock, even if SetProfilePoller replaces or erases the
    // original in the meantime.
    poller = r.pollers.at(*key);
  }
  FrvSystemToken token = 0;
  if (com::FAILED(FrvPushSystem(system, &token))) return;
  std::optional<uint64_t> now;
  try {
    frvtools::TelvoSession session;
    now = poller(session.telvo());
  } catch (const com::ComError& e) {
    platform::trace(trace_channel(), 2, "reading the list failed (0x%x)", static_cast<unsigned>(e.error()));
  }
  FrvPopSystem(token);
  // Without a reading no reference is kept; the first poll that succeeds then becomes the
  // reference and reports no change.
  if (!now) return;
  std::lock_guard g(r.mutex);
  // The entry is looked up again because the lock was released. try_emplace keeps a fingerprint
  // that a poll stored in between.
  if (auto entry = r.systems.find(id); entry != r.systems.end()) entry->second.fingerprints.try_emplace(*key, *now);
}

// Holds at most one registration, found in the registry by the object's own address. `system_` has
// a meaning only while `registered_` is true.
class NfClient : public com::ComObject<NfClient, IFrvNfClient> {
 public:
  HRESULT query(com::REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<IFrvNfClient>(this)}, riid, ppv); }
  ~NfClient() override { FrvUnregisterClient(); }

  HRESULT FrvRegisterClient(com::IUnknown* folder) override {
    if (!folder) return com::E_POINTER;
    ComPtr<IFrvNotificationHandler> handler;
    if (com::FAILED(folder->QueryInterface(IFrvNotificationHandler::iid, handler.put_void())) || !handler)
      return com::E_NOINTERFACE;
    CFrvOptions options;
    if (com::FAILED(FrvGetOptions(&options)) || !options.bProcessNotifications) return com::E_FAIL;
    ComPtr<systems::ISystem> system;
    GUID id{};
    if (com::FAILED(FrvGetCurrentSystem(system.put())) || com::FAILED(FrvGetCurrentSystemId(id))) return com::E_FAIL;
    if (system->IsOfflineSystem() == com::S_OK) return com::E_FAIL;
    // An earlier registration is given up only once all checks have passed, so a refused call
    // leaves it in force. It has to happen before the lock below, because unregistering takes the
    // same mutex.
    FrvUnregisterClient();
    Registry& r = registry();
    std::lock_guard g(r.mutex);
    SystemEntry& entry = r.systems[id];
    if (!entry.system) entry.system = system;
    GUID folder_class{};
    ComPtr<platform::shell::IPersist> persist;
    // A folder without IPersist, or one whose GetClassID fails, is kept with a zero class and so
    // is served by the profile's general poller.
    if (com::SUCCEEDED(folder->QueryInterface(platform::shell::IPersist::iid, persist.put_void())) && persist &&
        com::FAILED(persist->GetClassID(&folder_class)))
      folder_class = GUID{};
    entry.registrations.push_back({r.next_id++, this, folder, {}, folder_class});
    system_ = id;
    registered_ = true;
    return com::S_OK;
  }

  HRESULT FrvUnregisterClient() override {
    if (!registered_) return com::S_OK;
    // Cleared first, so a repeated call, such as the destructor's after an explicit one, returns
    // at once.
    registered_ = false;
    Registry& r = registry();
    std::vector<vs_notificationprofile_t> off;
    ComPtr<systems::ISystem> system;
    {
      std::lock_guard g(r.mutex);
      auto it = r.systems.find(system_);
      if (it == r.systems.end()) return com::S_OK;
      auto& regs = it->second.registrations;
      auto mine = std::find_if(regs.begin(), regs.end(), [this](const Registration& x) { return x.client == this; });
      if (mine == regs.end()) return com::S_OK;
      // Must run before the erase, which destroys this set. If two folders have profile 3 on, the
      // first to leave puts nothing in `off`; the second puts 3 there.
      for (vs_notificationprofile_t p : mine->profiles)
        if (!profile_needed(it->second, p, mine->id)) off.push_back(p);
      regs.erase(mine);
      system = it->second.system;
      // Drops the readings under every folder class for these profiles. A folder that switches one
      // on later takes a new reference instead of being compared with an outdated list.
      for (vs_notificationprofile_t p : off)
        std::erase_if(it->second.fingerprints, [p](const auto& f) { return f.first.first == p; });
      if (regs.empty()) r.systems.erase(it);
      update_poll_window(r);
    }
    // Profiles no other folder needs are switched off again; a failure changes nothing here. A
    // system logged off meanwhile has ended them with its session.
    if (logged_on(system.get()))
      for (vs_notificationprofile_t p : off) set_in_system(system.get(), p, VS_NOTIFICATIONSTATE_OFF);
    return com::S_OK;
  }

  HRESULT Reserved5() override { return com::E_NOTIMPL; }

  // Runs in three steps: check under the lock, switch the system without it, then record the
  // profile under the lock again. When the system refuses, nothing is recorded and a later call
  // can try again.
  HRESULT FrvSetProfileOn(vs_notificationprofile_t profile) override {
    if (!registered_) return com::E_UNEXPECTED;
    if (!is_profile(profile)) return com::E_INVALIDARG;
    Registry& r = registry();
    ComPtr<systems::ISystem> system;
    bool first = false;
    {
      std::lock_guard g(r.mutex);
      Registration* mine = find_mine(r);
      if (!mine) return com::E_UNEXPECTED;
      if (mine->profiles.count(profile)) return com::S_OK;
      SystemEntry& entry = r.systems[system_];
      // Only the first folder to want a profile switches it on in the system; FrvUnregisterClient
      // mirrors this by switching it off with the last.
      first = !profile_needed(entry, profile, 0);
      system = entry.system;
    }
    if (first) {
      HRESULT hr = set_in_system(system.get(), profile, VS_NOTIFICATIONSTATE_ON);
      if (com::FAILED(hr)) return hr;
    }
    GUID folder_class{};
    {
      std::lock_guard g(r.mutex);
      // The pointer found earlier is not reused: once the lock was released, the vector may have
      // moved its elements or lost this one.
      Registration* mine = find_mine(r);
      if (!mine) return com::E_UNEXPECTED;
      mine->profiles.insert(profile);
      folder_class = mine->folder_class;
      update_poll_window(r);
    }
    // The list as it stands now is what the polls compare with: a change made before the first
    // poll is a change too.
    take_reference(system_, system.get(), profile, folder_class);
    return com::S_OK;
  }

 private:
  // The caller holds the mutex, and the pointer is good only until it is released.
  Registration* find_mine(Registry& r) {
    auto it = r.systems.find(system_);
    if (it == r.systems.end()) return nullptr;
    for (Registration& x : it->second.registrations)
      if (x.client == this) return &x;
    return nullptr;
  }

  GUID system_{};
  bool registered_ = false;
};

// The folders to call: (registration, folder) of `system` with `profile` on.
std::vector<std::pair<uint64_t, com::IUnknown*>> receivers(const GUID& system, vs_notificationprofile_t profile) {
  // Returns a snapshot, so that call-backs may change the registrations while deliver walks
  // through it. The folder pointers carry no reference; deliver ignores them and fetches each
  // folder by id.
  Registry& r = registry();
  std::lock_guard g(r.mutex);
  std::vector<std::pair<uint64_t, com::IUnknown*>> out;
  auto it = r.systems.find(system);
  if (it == r.systems.end()) return out;
  for (const Registration& x : it->second.registrations)
    if (x.profiles.count(profile)) out.emplace_back(x.id, x.folder);
  return out;
}

// The folder of registration `id` with a reference, or null when it was unregistered meanwhile
// (an earlier call-back may end another folder's registration).
ComPtr<com::IUnknown> still_registered(const GUID& system, uint64_t id) {
  Registry& r = registry();
  std::lock_guard g(r.mutex);
  auto it = r.systems.find(system);
  if (it == r.systems.end()) return nullptr;
  for (const Registration& x : it->second.registrations) {
    if (x.id == id) {
      // The reference is taken under the lock. Unregistering needs the same mutex, so the folder
      // cannot complete it and go between being found and being held. attach() takes over this
      // reference without adding another.
      x.folder->AddRef();
      return ComPtr<com::IUnknown>::attach(x.folder);
    }
  }
  return nullptr;
}

// Counts the folders called, including those that answer with a failure. With three receivers, if
// the first one's call-back unregisters the second, the second is skipped and the result is 2.
template <class Call>
size_t deliver(const GUID& system, vs_notificationprofile_t profile, Call call) {
  size_t called = 0;
  for (const auto& [id, ignored] : receivers(system, profile)) {
    ComPtr<com::IUnknown> folder = still_registered(system, id);
    if (!folder) continue;
    HRESULT hr = call(folder.get());
    if (com::FAILED(hr))
      platform::trace(trace_channel(), 2, "a folder answered notification %d with 0x%x", static_cast<int>(profile),
                      static_cast<unsigned>(hr));
    ++called;
  }
  return called;
}

HRESULT notify(com::IUnknown* folder, vs_notificationprofile_t profile) {
  ComPtr<IFrvNotificationHandler> handler;
  folder->QueryInterface(IFrvNotificationHandler::iid, handler.put_void());
  return handler ? handler->OnNotify(static_cast<uint32_t>(profile)) : com::E_NOINTERFACE;
}

}  // namespace

HRESULT CreateNfClient(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return NfClient::create_instance(outer, riid, ppv);
}

void RegisterNfClientClass() {
  static const com::ClassInfo info{CLSID_FrvNfClient, nullptr, nullptr, "FrvNfClient Class", "Apartment",
                                   &CreateNfClient, nullptr};
  // Repeated calls from any thread register the class once.
  static std::once_flag once;
  std::call_once(once, [] { com::register_classes(&info, 1); });
}

size_t Deliver(const GUID& system, vs_notificationprofile_t profile) {
  return deliver(system, profile, [profile](com::IUnknown* folder) { return notify(folder, profile); });
}

size_t Deliver(const GUID& system, const vs_notification_long_arg_t& change) {
  return deliver(system, change.profile, [&change](com::IUnknown* folder) {
    ComPtr<IFrvNotificationHandler2> handler2;
    folder->QueryInterface(IFrvNotificationHandler2::iid, handler2.put_void());
    // Exactly one of the two call-backs is made per folder: the record if it answers the newer
    // interface, otherwise the bare profile code.
    return handler2 ? handler2->OnProfileNotification(&change) : notify(folder, change.profile);
  });
}

void SetProfilePoller(vs_notificationprofile_t profile, ProfilePoller poller) {
  SetProfilePoller(profile, GUID{}, std::move(poller));
}

void SetProfilePoller(vs_notificationprofile_t profile, const platform::com::CLSID& folder_class, ProfilePoller poller) {
  Registry& r = registry();
  std::lock_guard g(r.mutex);
  // An empty function removes the poller. Folders of that class then fall back to the profile's
  // general poller, if there is one.
  if (poller) r.pollers[{profile, folder_class}] = std::move(poller);
  else r.pollers.erase({profile, folder_class});
}

// Works in two phases: collect the jobs under the lock, then poll and notify system by system
// without holding it across those calls.
void PollNow() {
  Registry& r = registry();
  // One poll per list a system's folders need; each list's change goes to the folders it serves.
  struct Poll {
    PollerKey key;
    ProfilePoller poller;
    // Registration ids, not folder pointers, because a folder may unregister before its turn
    // comes.
    std::vector<uint64_t> receivers;
  };
  struct Job {
    GUID id;
    ComPtr<systems::ISystem> system;
    std::vector<Poll> polls;
  };
  std::vector<Job> jobs;
  {
    std::lock_guard g(r.mutex);
    for (const auto& [id, entry] : r.systems) {
      Job job{id, entry.system, {}};
      for (const Registration& reg : entry.registrations) {
        for (vs_notificationprofile_t profile : reg.profiles) {
          std::optional<PollerKey> key = poller_for(r, profile, reg.folder_class);
          if (!key) continue;
          // Folders whose profile resolves to the same key share one Poll, so their list is read
          // once per round. Two folders with profile 3 and no poller of their own class give one
          // Poll with two receivers.
          auto poll = std::find_if(job.polls.begin(), job.polls.end(), [&](const Poll& p) {
            return !PollerKeyLess{}(p.key, *key) && !PollerKeyLess{}(*key, p.key);
          });
          if (poll == job.polls.end()) poll = job.polls.insert(job.polls.end(), Poll{*key, r.pollers.at(*key), {}});
          poll->receivers.push_back(reg.id);
        }
      }
      if (!job.polls.empty()) jobs.push_back(std::move(job));
    }
  }
  for (Job& job : jobs) {
    if (!logged_on(job.system.get())) continue;
    std::vector<const Poll*> changed;
    FrvSystemToken token = 0;
    if (com::FAILED(FrvPushSystem(job.system.get(), &token))) continue;
    try {
      frvtools::TelvoSession session;
      for (const Poll& poll : job.polls) {
        std::optional<uint64_t> now = poll.poller(session.telvo());
        // An unreadable list keeps its old fingerprint, so a change made meanwhile is still
        // noticed at the next successful reading.
        if (!now) continue;
        std::lock_guard g(r.mutex);
        auto entry = r.systems.find(job.id);
        if (entry == r.systems.end()) break;  // its folders went meanwhile
        auto [it, added] = entry->second.fingerprints.try_emplace(poll.key, *now);
        // A first reading is only stored. After that, a kept 10 against a new 12 stores 12 and
        // marks the list as changed; another 12 in the next round does nothing.
        if (!added && it->second != *now) {
          it->second = *now;
          // The pointer stays valid because job.polls is no longer modified at this point.
          changed.push_back(&poll);
        }
      }
    } catch (const com::ComError& e) {
      // Ends this system's round only. Lists already found changed are still notified below, as
      // their new fingerprints are stored and the next round would not report them again.
      platform::trace(trace_channel(), 2, "polling failed (0x%x)", static_cast<unsigned>(e.error()));
    }
    FrvPopSystem(token);
    // Call-backs run after the system has been popped and with the mutex free, so a folder may
    // register or unregister from within them.
    for (const Poll* poll : changed) {
      const vs_notificationprofile_t profile = poll->key.first;
      for (uint64_t id : poll->receivers) {
        ComPtr<com::IUnknown> folder = still_registered(job.id, id);
        if (!folder) continue;
        HRESULT hr = notify(folder.get(), profile);
        if (com::FAILED(hr))
          platform::trace(trace_channel(), 2, "a folder answered notification %d with 0x%x", static_cast<int>(profile),
                          static_cast<unsigned>(hr));
      }
    }
  }
}

HRESULT NotificationRegistration::Start(com::IUnknown* folder, std::initializer_list<vs_notificationprofile_t> profiles) {
  Stop();
  CFrvOptions options;
  if (com::FAILED(FrvGetOptions(&options)) || !options.bProcessNotifications) return com::S_FALSE;
  try {
    if (FrvIsOffline()) return com::S_FALSE;
  } catch (const com::ComError&) {
    return com::S_FALSE;  // no current system: nothing to listen to
  }
  // Kept in a local until every step has succeeded, so active() does not become true for a
  // half-finished registration.
  ComPtr<IFrvNfClient> client;
  HRESULT hr = com::CoCreateInstance(CLSID_FrvNfClient, nullptr, com::CLSCTX_INPROC_SERVER, IFrvNfClient::iid,
                                     client.put_void());
  // Success with a null pointer is treated as a failure too and reported as E_NOINTERFACE.
  if (com::FAILED(hr) || !client) {
    FrvReportCIErrorEvent(CLSID_FrvNfClient, IFrvNfClient::iid, com::FAILED(hr) ? hr : com::E_NOINTERFACE);
    return com::FAILED(hr) ? hr : com::E_NOINTERFACE;
  }
  hr = client->FrvRegisterClient(folder);
  if (com::FAILED(hr)) return hr;
  for (vs_notificationprofile_t p : profiles) {
    hr = client->FrvSetProfileOn(p);
    if (com::FAILED(hr)) {
      client->FrvUnregisterClient();
      return hr;
    }
  }
  client_ = std::move(client);
  return com::S_OK;
}

void NotificationRegistration::StartOnce(com::IUnknown* folder,
                                         std::initializer_list<vs_notificationprofile_t> profiles) {
  if (active() || tried_) return;
  try {
    // Tested before `tried_` is set, so an offline system, or none at all, does not use up the
    // single attempt.
    if (FrvIsOffline()) return;
  } catch (const com::ComError&) {
    return;
  }
  tried_ = true;
  // After success active() blocks further starts, and clearing the flag lets the folder start
  // again after a Stop. With S_FALSE or a failure the flag stays set and later calls return at
  // once.
  if (Start(folder, profiles) == com::S_OK) tried_ = false;
}

void NotificationRegistration::Stop() {
  // Unregisters explicitly instead of leaving it to the release, as the client object is destroyed
  // only when its last reference goes.
  if (client_) client_->FrvUnregisterClient();
  client_.reset();
}

namespace testing {
// Switches nothing off in the telephone system. Clients that still consider themselves registered
// find no entry when they unregister later, and get S_OK.
void reset() {
  Registry& r = registry();
  std::lock_guard g(r.mutex);
  r.systems.clear();
  r.pollers.clear();
  r.poll_window.reset();
}
}  // namespace testing

}  // namespace frvnfclient
