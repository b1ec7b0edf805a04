// The connection manager's objects: one shared connection per described telephone system that
// counts its logins (the first logs on, the last logs off), keeps the logon alive on a thread of
// its own, and the manager that finds, enumerates and logs out connections.
//
// Time is injectable: the alive thread waits on an AliveClock, which tests replace by a virtual
// clock that they advance, so that periods and retries run without sleeping.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "signon/interfaces.h"

namespace signon {

class Dialer;

// Waits of the connections: up to `ms`, ended early by the stop flag it is handed.
class AliveClock {
 public:
  virtual ~AliveClock() = default;
  // Waits until `ms` have passed or `stop` is set; true when stopped.
  virtual bool Wait(const std::atomic<bool>& stop, int ms) = 0;
  // Wakes the waits so that they look at their stop flags (after one was set).
  virtual void Wake() = 0;
  // Seconds since 1970.
  virtual int64_t Now() = 0;
  // Milliseconds of a monotonic clock (receive time-outs are measured on it).
  virtual int64_t NowMs() = 0;
};

// The clock of the process: real waits.
AliveClock& SteadyAliveClock();

// A virtual clock for tests: waits end when the test advances the time past their deadline.
class VirtualAliveClock : public AliveClock {
 public:
  bool Wait(const std::atomic<bool>& stop, int ms) override;
  void Wake() override;
  int64_t Now() override;
  int64_t NowMs() override;
  // Advances the time and wakes every wait whose deadline has come.
  void Advance(int ms);
  // Blocks (up to 10 s of real time) until `n` waits are pending; false when they never came.
  bool WaitForWaiters(int n);
  // The lengths of every wait begun, in order.
  std::vector<int> waits() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int64_t now_ms_ = 1'700'000'000'000;
  int waiters_ = 0;
  std::vector<int> waits_;
};

// Where the manager's events go (type, id, texts); null: the event logger of the process.
using EventSink = std::function<void(uint32_t type, uint32_t id, const std::vector<std::string>& texts)>;

// The event logger of the process as a sink (its failures are ignored).
void ProcessEvents(uint32_t type, uint32_t id, const std::vector<std::string>& texts);

struct ManagerOptions {
  AliveClock* clock = nullptr;  // null: the steady clock
  EventSink events;
  std::function<std::string()> user_name;  // null: the process's user
  std::function<std::unique_ptr<Dialer>()> dialer;  // a dial-up connection's link; null: the platform's
};

// Creates a connection manager (IConnectionManager3) over the process-wide connection list.
HRESULT CreateConnectionManager(const ManagerOptions& options, REFIID riid, void** ppv);

// The number of live connection objects of the process.
size_t LiveConnectionCount();
// `told` (null: nobody) is called, from the thread that released it, when the last live
// connection object goes, so that a loop asleep while connections live can look again.
void SetLastConnectionGone(std::function<void()> told);

}  // namespace signon
