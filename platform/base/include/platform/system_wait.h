// How a process waits for a telephone system or for the connection manager that speaks to one,
// shared by every library and module of the process (the RPC client, the connection manager's
// client) so that one runner installed by the program serves all of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// How a wait is run: `job` is one wait (the attempts at a connection, one call) and returns when
// it is over; `cancel`, called (once, from the runner's thread) when a person gives up, makes the
// job end soon with a failure. A runner may run the job on another thread while its own thread
// goes on with other work (a window's thread drawing and taking input); it returns only when the
// job has returned. Without a runner the job runs where it is asked.
using WaitRunner = std::function<void(const std::function<void()>& job, const std::function<void()>& cancel)>;
void set_wait_runner(WaitRunner runner);
// Runs `job` through the installed runner, or here without one. A wait cancelled by a person
// spends the bound of this thread's action, so that the rest of the action gives up at once.
void run_wait(const std::function<void()>& job, const std::function<void()>& cancel);

// One bound for everything a person's action waits for on this thread: every wait made while
// the object lives gets only what is left of `bound`, and no further attempt is made once it is
// spent. Nested actions keep the earlier end. The time a person takes in a dialog or box of the
// action (a PersonWait) is not the program's: when it ends, the bound starts again.
class ActionDeadline {
 public:
  explicit ActionDeadline(std::chrono::milliseconds bound);
  // A new action of the person's inside a wait for them (the OK or Apply of a sheet, which stays
  // open after a failed write): it has its own whole bound, and neither what the actions around
  // it left, cancelled or gave up reaches it nor what it spends or gives up reaches them.
  struct OwnAction {};
  ActionDeadline(std::chrono::milliseconds bound, OwnAction);
  ~ActionDeadline();
  ActionDeadline(const ActionDeadline&) = delete;
  ActionDeadline& operator=(const ActionDeadline&) = delete;

 private:
  friend void person_answered();
  friend void run_wait(const std::function<void()>& job, const std::function<void()>& cancel);
  friend std::optional<std::chrono::steady_clock::time_point> action_end();
  friend std::optional<std::chrono::milliseconds> action_length();
  friend bool action_cancelled();
  // The action of this thread that ends first (the innermost of equal ends); null outside one.
  static const ActionDeadline* first_to_end();

  // The actions this one is measured with: itself and those around it up to the first own action.
  template <class Each>
  static void each_joined(ActionDeadline* from, Each&& each);

  ActionDeadline* outer_;
  bool own_ = false;
  std::chrono::milliseconds bound_;
  std::chrono::steady_clock::time_point end_;
  bool cancelled_ = false;
  bool given_up_ = false;
  friend void give_up_action();
  friend bool action_given_up();
};

// A person has just answered (a button of a dialog, the end of a box): every action of this
// thread has its whole bound again from now on, except one the person cancelled, which stays
// spent (the rest of it, a box about the Cancel included, gives up at once).
void person_answered();

// A wait for a person (a modal dialog, a message box, a wizard, a property sheet) within the
// actions of this thread: once it ends, each of them has its whole bound again (person_answered).
class PersonWait {
 public:
  PersonWait() = default;
  ~PersonWait() { person_answered(); }
  PersonWait(const PersonWait&) = delete;
  PersonWait& operator=(const PersonWait&) = delete;
};

// The action of this thread gives up what is left of it: a failure that ends it has been told
// (a system that does not answer), so its further waits give up at once and nothing more is
// offered in it (a logon again, say); a person's answer does not start its bound again.
void give_up_action();
// Whether this thread's action was given up so, or cancelled by the person.
bool action_given_up();

// The person's actions as the drawing host counts them: each key or mouse button pressed while
// no modal window (a dialog, a box) and no menu is open starts one; what a modal window or a
// menu takes belongs to the action that opened it. A failure is told once in an action so.
void count_person_actions();  // the host counts them from now on
void count_person_action();
// The number of the person's action under way; none while no host counts them (each call that
// asks is then an action of its own).
std::optional<uint64_t> person_action();

// The end of this thread's action (none outside an action).
std::optional<std::chrono::steady_clock::time_point> action_end();
// The bound of the action whose end that is (none outside an action), for saying what ran out.
std::optional<std::chrono::milliseconds> action_length();
// Whether a person's Cancel spent this thread's action (rather than its bound running out).
bool action_cancelled();
// The clock actions are measured on: the steady clock unless a test set another.
std::chrono::steady_clock::time_point action_now();
using ActionClock = std::function<std::chrono::steady_clock::time_point()>;
void set_action_clock(ActionClock now);
// `base` cut to what is left of `end` (at least 1 ms, so that a spent bound still makes a
// failure of its own rather than an unbounded wait); `base` itself without an end.
std::chrono::milliseconds action_left(std::chrono::milliseconds base,
                                      const std::optional<std::chrono::steady_clock::time_point>& end);
// A bound as a person reads it: "30 s", "1.5 s" ("1,5 s" in German and French), "250 ms".
std::string duration_text(std::chrono::milliseconds bound);
// Whether `end` has passed.
bool action_spent(const std::optional<std::chrono::steady_clock::time_point>& end);

}  // namespace platform
