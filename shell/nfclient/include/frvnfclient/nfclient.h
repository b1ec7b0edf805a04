// The change-notification client frvnfclient: folders whose data the telephone system can change
// on its own register with it and switch on notification profiles; the client calls them back
// with a profile's code when that data changed.
//
// The telephone system's own push notifications do not reach this platform. The client switches
// the profiles on in the system (notification_set) all the same, reads the lists that a poller
// is known for on a timer of the host's clock and calls the folders back when a list changed;
// Deliver hands a change over directly (tests, and any other source of changes).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include <telvoidl/telvo_interfaces.h>

#include "ferovan/folder_interfaces.h"
#include "platform/com/runtime.h"
#include "platform/com/unknown.h"

namespace frvnfclient {

using platform::com::HRESULT;

inline constexpr platform::com::CLSID CLSID_FrvNfClient =
    platform::com::make_guid("A3071347-06BD-11D3-AD86-00E02935D8C8");

// One client object per folder object.
struct IFrvNfClient : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("A3071343-06BD-11D3-AD86-00E02935D8C8");
  // Registers `folder` (answering IFrvNotificationHandler or IFrvNotificationHandler2) for the
  // current system. E_POINTER for null, E_NOINTERFACE for an object that is no handler, E_FAIL
  // without a current system, for an offline system or when the user's options switch
  // notifications off. The folder is not held: it unregisters before it goes.
  virtual HRESULT FrvRegisterClient(platform::com::IUnknown* folder) = 0;  // slot 3
  // Ends the registration; no call reaches the folder afterwards. S_OK also when none was made.
  virtual HRESULT FrvUnregisterClient() = 0;  // slot 4
  virtual HRESULT Reserved5() = 0;            // slot 5: no caller uses it (E_NOTIMPL)
  // Switches `profile` on for the registered folder (and in the telephone system when no other
  // folder of the system had it on). E_UNEXPECTED when not registered, E_INVALIDARG for a value
  // that is no profile, the service's failure when the system refuses it.
  virtual HRESULT FrvSetProfileOn(vs_notificationprofile_t profile) = 0;  // slot 6
};

// The folder's call-back with a record per changed object.
struct IFrvNotificationHandler2 : Ferovan::IFrvNotificationHandler {
  static constexpr platform::com::IID iid = platform::com::make_guid("A3071346-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT OnProfileNotification(const vs_notification_long_arg_t* change) = 0;  // slot 4
};

// Creates a client object (the class factory's function).
HRESULT CreateNfClient(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
// Makes the class known to this process (a process that links the client instead of loading
// the module).
void RegisterNfClientClass();

// Calls every folder registered for `system` with `profile` switched on: OnNotify(profile). On
// the GUI thread. Returns how many folders were called.
size_t Deliver(const platform::com::GUID& system, vs_notificationprofile_t profile);
// Calls every folder registered for `system` with `change.profile` on that answers
// IFrvNotificationHandler2 with the record; the others get OnNotify(profile).
size_t Deliver(const platform::com::GUID& system, const vs_notification_long_arg_t& change);

// A poller reads the list of a profile from the current system and answers a fingerprint of it
// (nothing when it cannot be read). The client polls every list that some folder's profile
// stands for, every `kPollPeriodMs` of the host's clock, and calls the folders that list serves
// with the profile when its fingerprint changed. A profile's list is the one set for the
// folder's class (IPersist::GetClassID) when there is one, else the one set for every folder.
using ProfilePoller = std::function<std::optional<uint64_t>(telvo::ITelvo* server)>;
inline constexpr int kPollPeriodMs = 5000;
void SetProfilePoller(vs_notificationprofile_t profile, ProfilePoller poller);
void SetProfilePoller(vs_notificationprofile_t profile, const platform::com::CLSID& folder_class, ProfilePoller poller);
// One round of polling now (what the timer runs).
void PollNow();

// One row of the table of polled lists: the profile, the folder class it is meant for (zero for
// every folder without a row of its own), the list call it compares, and its poller.
struct PollerRow {
  vs_notificationprofile_t profile;
  platform::com::CLSID folder_class;
  const char* list;
  std::optional<uint64_t> (*poll)(telvo::ITelvo* server);
};
// The table: frames (2; the SIP root's providers), modules of every frame (3), lines (4), trunk
// groups (5), parallel-ringing groups (9) and pick-up groups (16). Other profiles are not
// polled.
std::span<const PollerRow> PollerTable();
// Sets a poller for every row of the table. The module does this when it is loaded.
void SetTablePollers();

// The folder's side: the registration of one folder object, in the order the folders use. Start
// does nothing for an offline system or with notifications switched off in the user's options;
// otherwise it creates the client (a failure is written as a CI error event), registers the
// folder and switches the profiles on; a failed step unregisters and drops the client. The
// destructor unregisters.
class NotificationRegistration {
 public:
  NotificationRegistration() = default;
  ~NotificationRegistration() { Stop(); }
  NotificationRegistration(const NotificationRegistration&) = delete;
  NotificationRegistration& operator=(const NotificationRegistration&) = delete;

  // S_FALSE when nothing is to be registered, S_OK when registered, else the failure.
  HRESULT Start(platform::com::IUnknown* folder, std::initializer_list<vs_notificationprofile_t> profiles);
  void Stop();
  bool active() const { return static_cast<bool>(client_); }
  // Start once per folder object, called after each successful listing: an offline system is
  // tested again at the next listing; once tried on an online system, a registration that
  // failed or is switched off is not tried again.
  void StartOnce(platform::com::IUnknown* folder, std::initializer_list<vs_notificationprofile_t> profiles);

 private:
  platform::com::ComPtr<IFrvNfClient> client_;
  bool tried_ = false;
};

namespace testing {
// Forgets every registration, poller and poll state (test support).
void reset();
}  // namespace testing

}  // namespace frvnfclient
