// The lock-out's three promises under generated sequences of logins: by real and made-up names,
// with and without a token (a valid one, an ended one, another name's), right and wrong
// passwords, floods of failed logins under fresh made-up names (a count of names fed in, of any
// size against the made-up names' table) and under the real names, logouts and the clock moving.
// After every step:
//  1. a client without the name's token gets at most five counted guesses at a real name before a
//     lock, and the locks grow from 30 s, doubling, to at most 5 minutes;
//  2. every failed login of a client without a valid token gets one answer, whatever the name and
//     whether a lock holds; a lock is told, in its seconds, only to the token's holder, from the
//     failure that makes it on;
//  3. nothing but the token's own guesses counts against it, however large a flood.
// The states the generator reaches: a case holds 2 to 150 real names against a made-up names'
// table of 4 to 20, so that the real names' counts outnumber what that table holds and pass the
// real names' table's first prune (64 counts) and later ones, with counts live, locked and
// forgotten among them; the made-up table is churned by floods of up to ten times its size; every
// lock length from 30 s to the 5-minute cap, a lock's end and a count forgotten (the waits stand
// at their edges); tokens newest, oldest, ended by a logout and another name's. Not reached: a
// name's share of token counts (256 by default; a case makes a few tokens), whose bound its own
// table test covers.
// The model below is the rule as the README says it, one count per client and no tables.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "web/portal.h"
#include "web/sessions.h"

namespace lockout_property {

using Attempt = web::SessionStore::Attempt;
using Holder = web::SessionStore::Holder;

struct Step {
  enum Kind { kGuess,
              kFlood,
              kRealFlood,
              kWait,
              kLogout } kind = kGuess;
  int name = 0;   // kGuess: below the real names' count a real name, else one of two made up;
                  // kLogout: a real name; kRealFlood: the first real name guessed
  int token = 0;  // kGuess: 0 none, 1 the name's newest token, 2 its oldest, 3 the next real name's
  bool right = false;
  int names = 0;    // kFlood: fresh made-up names fed in; kRealFlood: real names guessed (in turn)
  int each = 1;     // kFlood, kRealFlood: failed logins per name
  int seconds = 0;  // kWait
};

std::string name_of(int n, int real) {
  if (n == 0) return "sue";
  if (n == 1) return "bob";
  if (n < real) return "u" + std::to_string(n);
  return n == real ? "zed" : "amy";
}

void showValue(const Step& s, std::ostream& os) {
  static const char* const kTokens[] = {"no token", "its newest token", "its oldest token", "the next name's token"};
  switch (s.kind) {
    case Step::kGuess:
      os << (s.right ? "right" : "wrong") << " password for name " << s.name << " with " << kTokens[s.token];
      break;
    case Step::kFlood: os << "flood of " << s.names << " made-up names, " << s.each << " failed logins each"; break;
    case Step::kRealFlood:
      os << "flood of " << s.names << " real names from name " << s.name << ", " << s.each << " failed logins each";
      break;
    case Step::kWait: os << "wait " << s.seconds << " s"; break;
    case Step::kLogout: os << "logout of name " << s.name; break;
  }
}

rc::Gen<Step> step_gen(int real) {
  // The simplest step a case shrinks to is a wrong guess without a token.
  return rc::gen::apply(
      [real](int pick, int name, int token, bool right, int names, int each, int seconds) {
        Step s;
        s.kind = pick < 6 ? Step::kGuess : pick < 8 ? Step::kFlood
                                       : pick < 9   ? Step::kRealFlood
                                       : pick < 11  ? Step::kWait
                                                    : Step::kLogout;
        s.name = s.kind == Step::kGuess ? name : name % real;
        s.token = token;
        s.right = right;
        s.names = s.kind == Step::kRealFlood ? names % (real + 1) : names;
        s.each = s.kind == Step::kRealFlood ? (each - 1) % 5 + 1 : each;
        s.seconds = seconds;
        return s;
      },
      rc::gen::inRange(0, 12), rc::gen::inRange(0, real + 2), rc::gen::inRange(0, 4), rc::gen::arbitrary<bool>(),
      rc::gen::inRange(0, 201), rc::gen::inRange(1, 7),
      rc::gen::element(1, 4, 25, 29, 30, 31, 59, 60, 61, 299, 300, 301, 899, 900, 901));
}

// One client's count as the README tells it.
struct ModelCount {
  int failures = 0, locks = 0;
  int64_t until = 0, last_failure = 0;

  void forget_old(int64_t now) {
    if (until <= now && failures + locks > 0 && now - last_failure >= 15 * 60) *this = ModelCount{};
  }
  int64_t remaining(int64_t now) const { return until > now ? until - now : 0; }
  void fail(int64_t now) {
    last_failure = now;
    if (++failures < 5) return;
    int64_t length = 30;
    for (int i = 0; i < locks && length < 300; ++i) length *= 2;
    until = now + std::min<int64_t>(length, 300);
    failures = 0;
    ++locks;
  }
};

struct ModelToken {
  std::string token;
  bool ended = false;
  ModelCount count;
};

struct MovedClock {
  std::atomic<int64_t> offset_s{0};
  httpkit::Clock clock() {
    auto base = std::chrono::steady_clock::now();
    return [this, base] { return base + std::chrono::seconds(offset_s.load()); };
  }
};

bool same_as_wrong(const Attempt& a) { return a.outcome == Attempt::kWrong && a.wait == 0 && a.device_token.empty(); }

RC_GTEST_PROP(LockOutProperty, ThePromisesHoldWhateverAnyoneSends, ()) {
  // The made-up names' table holds at least the two made-up names a case guesses by hand: what
  // pushes counts out of it is a flood, up to ten times its size. The real names are up to seven
  // times as many as it holds.
  web::SessionSettings settings;
  settings.name_counts = *rc::gen::inRange<size_t>(4, 21);
  const int real = *rc::gen::inRange(2, 151);
  const auto steps = *rc::gen::container<std::vector<Step>>(step_gen(real));
  MovedClock clock;
  web::SessionStore store(clock.clock(), settings);
  std::vector<Holder> holders;
  for (int n = 0; n < real; ++n)
    holders.push_back({static_cast<uint32_t>(n + 1), web::md5_hex(name_of(n, real) + "s-pw")});
  std::vector<ModelCount> tokenless(real);
  std::vector<std::vector<ModelToken>> tokens(real);
  int64_t now = 0;
  int fresh = 0;
  // A wrong password without a token for a real name: the one failed answer, counted if no lock.
  const auto guess_wrong = [&](int n) {
    RC_ASSERT(same_as_wrong(store.attempt(name_of(n, real), &holders[n], "", false)));
    if (tokenless[n].remaining(now) == 0) tokenless[n].fail(now);
  };

  for (const Step& step : steps) {
    RC_LOG() << rc::toString(step) << "\n";
    for (ModelCount& c : tokenless) c.forget_old(now);
    for (auto& list : tokens)
      for (ModelToken& t : list) t.count.forget_old(now);
    switch (step.kind) {
      case Step::kGuess: {
        const bool is_real = step.name < real;
        const Holder* holder = is_real ? &holders[step.name] : nullptr;
        ModelToken* held = nullptr;
        std::string sent;
        if (is_real && step.token > 0) {
          std::vector<ModelToken>& own = tokens[step.name];
          const std::vector<ModelToken>& next = tokens[(step.name + 1) % real];
          if (step.token == 1 && !own.empty()) held = &own.back();
          if (step.token == 2 && !own.empty()) held = &own.front();
          if (step.token == 3 && !next.empty() && &next != &own) sent = next.back().token;
          if (held) sent = held->token;
          if (held && held->ended) held = nullptr;  // an ended token counts as none
        }
        const Attempt got = store.attempt(name_of(step.name, real), holder, sent, step.right);
        ModelCount& count = held ? held->count : tokenless[is_real ? step.name : 0];
        if (!is_real) {
          RC_ASSERT(same_as_wrong(got));  // a made-up name: always the one failed answer
        } else if (count.remaining(now) > 0) {
          if (held) {
            RC_ASSERT(got.outcome == Attempt::kLocked);
            RC_ASSERT(got.wait == count.remaining(now));
          } else {
            RC_ASSERT(same_as_wrong(got));  // a lock is not told, also to the right password
          }
        } else if (step.right) {
          RC_ASSERT(got.outcome == Attempt::kGood);
          RC_ASSERT(got.device_token.size() == 60u);
          count = ModelCount{};
          tokens[step.name].push_back(ModelToken{got.device_token, false, {}});
        } else {
          count.fail(now);
          if (held && count.remaining(now) > 0) {
            RC_ASSERT(got.outcome == Attempt::kLocked);  // the failure that locks tells the holder
            RC_ASSERT(got.wait == count.remaining(now));
          } else {
            RC_ASSERT(same_as_wrong(got));
          }
        }
        break;
      }
      case Step::kFlood:
        for (int i = 0; i < step.names; ++i, ++fresh)
          for (int k = 0; k < step.each; ++k)
            RC_ASSERT(same_as_wrong(store.attempt("f" + std::to_string(fresh), nullptr, "", false)));
        break;
      case Step::kRealFlood:
        for (int i = 0; i < step.names; ++i)
          for (int k = 0; k < step.each; ++k) guess_wrong((step.name + i) % real);
        break;
      case Step::kWait:
        now += step.seconds;
        clock.offset_s = now;
        break;
      case Step::kLogout:
        store.end_devices(holders[step.name].uid);
        for (ModelToken& t : tokens[step.name]) t.ended = true;
        break;
    }
    // Every real name's tokenless count and every live token's count are as the model has them.
    for (int n = 0; n < real; ++n) {
      ModelCount expected = tokenless[n];
      expected.forget_old(now);
      RC_ASSERT(store.locked_for(name_of(n, real), &holders[n], "") == expected.remaining(now));
      for (const ModelToken& t : tokens[n])
        if (!t.ended) RC_ASSERT(store.locked_for(name_of(n, real), &holders[n], t.token) == t.count.remaining(now));
    }
  }
}

}  // namespace lockout_property
