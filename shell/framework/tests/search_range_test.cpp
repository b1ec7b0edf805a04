// The search range over a scripted begin / next / end, left on every path a caller has: walked
// to the end, a failing call, an exception from the loop body, a break. The sanitizer build's
// leak check tells whether every cursor and batch was freed.
#include "ferovan/search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "frvtools/testing/fake_telvo.h"
#include "frvtools/testing/task_memory.h"
#include "ui/scripted_host.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace frvtools::testing;

// A search of `total` records in batches of three; the calls are counted and can be failed.
struct Search {
  size_t total = 0;
  int fail_begin = 0;       // HRESULT of the begin, 0 for S_OK
  int fail_next_at = -1;    // the index of the next call that fails
  bool null_batch = false;  // the last next answers no batch at all
  com::HRESULT end_answer = com::S_OK;
  int nexts = 0, ends = 0;
  std::vector<char> cursors_seen;

  Ferovan::SearchRange<vs_fpsearchinfo_t> range() {
    return Ferovan::SearchRange<vs_fpsearchinfo_t>(
        [this](vs_cookie_t** out) {
          *out = task_zeroed<vs_cookie_t>();
          **out = cursor_at(0);
          return fail_begin ? com::make_hresult(0x80004005) : com::S_OK;  // a failed begin may leave a block
        },
        [this](vs_cookie_t* cursor, vs_fpsearchinfo_t** out) {
          const size_t from = static_cast<unsigned char>(cursor->cookie.cookie_val[0]);
          cursors_seen.push_back(cursor->cookie.cookie_val[0]);
          auto* batch = task_zeroed<vs_fpsearchinfo_t>();
          batch->cookie = cursor_at(from);
          *out = batch;
          if (nexts++ == fail_next_at) return com::make_hresult(0x80070005);  // with a block to free
          const size_t n = std::min<size_t>(3, total - from);
          if (n == 0 && null_batch) {
            com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
            com::CoTaskMemFree(batch);
            *out = nullptr;
            return com::S_OK;
          }
          batch->cookie.cookie.cookie_val[0] = static_cast<char>(from + n);
          batch->fpinfolist.vs_fpinfolist_t_len = static_cast<u_int>(n);
          if (n) {
            batch->fpinfolist.vs_fpinfolist_t_val = task_zeroed<vs_fpinfo_t>(n);
            for (size_t i = 0; i < n; ++i) batch->fpinfolist.vs_fpinfolist_t_val[i].fpnr = static_cast<unsigned>(from + i);
          }
          return com::S_OK;
        },
        [this](vs_cookie_t*) {
          ++ends;
          return end_answer;
        });
  }
};

TEST(SearchRange, WalksEveryBatchAndEndsOnce) {
  for (size_t total : {0u, 2u, 3u, 7u}) {
    for (bool null_batch : {false, true}) {
      SCOPED_TRACE(testing::Message() << total << (null_batch ? " null" : ""));
      Search s;
      s.total = total;
      s.null_batch = null_batch;
      std::vector<unsigned> ids;
      {
        auto range = s.range();
        for (auto batch : range)
          for (const auto& fp : batch) ids.push_back(fp.fpnr);
        EXPECT_EQ(range.finish(), com::S_OK);
        EXPECT_EQ(range.finish(), com::S_OK);  // a second finish ends nothing
      }
      EXPECT_EQ(ids.size(), total);
      for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], i);
      EXPECT_EQ(s.nexts, static_cast<int>((total + 2) / 3 + 1));
      EXPECT_EQ(s.ends, 1);
      // Each next went on from the cursor of the batch before.
      for (size_t i = 0; i < s.cursors_seen.size(); ++i) EXPECT_EQ(s.cursors_seen[i], static_cast<char>(std::min(3 * i, total)));
    }
  }
}

// Every way out of a walk frees what it holds and ends the search exactly when it was begun.
TEST(SearchRange, EveryPathOutFreesAndEnds) {
  enum class Leave { FailedBegin, FailedFirstNext, FailedLaterNext, Throw, Break, FailedEnd, NoFinish };
  const struct {
    Leave leave;
    com::HRESULT status;
    int ends;
    size_t seen;
  } cases[] = {
      {Leave::FailedBegin, com::make_hresult(0x80004005), 0, 0},
      {Leave::FailedFirstNext, com::make_hresult(0x80070005), 1, 0},
      {Leave::FailedLaterNext, com::make_hresult(0x80070005), 1, 3},
      {Leave::Throw, com::S_OK, 1, 3},
      {Leave::Break, com::S_OK, 1, 3},
      {Leave::FailedEnd, com::make_hresult(0x8000FFFF), 1, 7},
      {Leave::NoFinish, com::S_OK, 1, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.leave));
    Search s;
    s.total = 7;
    s.fail_begin = c.leave == Leave::FailedBegin;
    s.fail_next_at = c.leave == Leave::FailedFirstNext ? 0 : c.leave == Leave::FailedLaterNext ? 1 : -1;
    if (c.leave == Leave::FailedEnd) s.end_answer = com::make_hresult(0x8000FFFF);
    size_t seen = 0;
    com::HRESULT status = com::S_OK;
    try {
      auto range = s.range();
      for (auto batch : range) {
        seen += batch.size();
        if (c.leave == Leave::Throw) throw std::runtime_error("out of the loop");
        if (c.leave == Leave::Break) break;
      }
      if (c.leave != Leave::NoFinish) status = range.finish();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(s.ends, c.ends);
    EXPECT_EQ(seen, c.seen);
    if (c.leave == Leave::FailedBegin) {
      EXPECT_EQ(s.nexts, 0);
    }
  }
}

// Systems that never end a search, and the two ways one ends, as scripted answers: each next
// answers three records, or nothing once `records_until` batches were answered.
TEST(SearchRange, AWalkThatDoesNotEndStopsWithAnError) {
  enum class Cursor { Moves, Empty, Same };
  const struct {
    const char* name;
    Cursor cursor;
    bool new_records;       // each batch other records than the one before
    int records_until;      // batches with records before the end; -1: never
    bool null_end;          // the end is a missing batch instead of an empty one
    com::HRESULT status;
    int nexts;
  } cases[] = {
      {"empty cursor forever", Cursor::Empty, false, -1, false, FRV_E_SEARCH_NO_END, 2},
      {"the same cursor forever", Cursor::Same, false, -1, false, FRV_E_SEARCH_NO_END, 2},
      {"a moving cursor forever", Cursor::Moves, true, -1, false, FRV_E_SEARCH_NO_END, 8193},
      {"a cursor kept by the system, new records forever", Cursor::Same, true, -1, false, FRV_E_SEARCH_NO_END, 8193},
      {"a cursor kept by the system, then an empty batch", Cursor::Same, true, 4, false, com::S_OK, 5},
      {"a normal end by an empty batch", Cursor::Moves, true, 4, false, com::S_OK, 5},
      {"a normal end by a null answer", Cursor::Moves, true, 4, true, com::S_OK, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int nexts = 0, ends = 0;
    size_t taken = 0;
    Ferovan::SearchRange<vs_fpsearchinfo_t> range(
        [](vs_cookie_t** out) {
          *out = task_zeroed<vs_cookie_t>();
          **out = cursor_at(7);
          return com::S_OK;
        },
        [&](vs_cookie_t* cursor, vs_fpsearchinfo_t** out) {
          const int n = nexts++;
          if (c.records_until >= 0 && n >= c.records_until && c.null_end) {
            *out = nullptr;
            return com::S_OK;
          }
          auto* batch = task_zeroed<vs_fpsearchinfo_t>();
          if (c.cursor == Cursor::Moves) batch->cookie = cursor_at(static_cast<size_t>(n + 8));
          if (c.cursor == Cursor::Same) batch->cookie = cursor_at(cursor_index(cursor));
          if (c.records_until < 0 || n < c.records_until) {
            batch->fpinfolist.vs_fpinfolist_t_len = 3;
            batch->fpinfolist.vs_fpinfolist_t_val = task_zeroed<vs_fpinfo_t>(3);
            for (unsigned i = 0; i < 3; ++i)
              batch->fpinfolist.vs_fpinfolist_t_val[i].fpnr = c.new_records ? static_cast<unsigned>(3 * n) + i : i;
          }
          *out = batch;
          return com::S_OK;
        },
        [&](vs_cookie_t*) {
          ++ends;
          return com::S_OK;
        });
    for (auto batch : range) taken += batch.size();
    EXPECT_EQ(range.finish(), c.status);
    EXPECT_EQ(nexts, c.nexts);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(taken, c.status == com::S_OK ? 12u : 3u * static_cast<unsigned>(c.nexts - 1));
  }
  // The record bound: a list of 65536 records in batches of three goes beyond it.
  int nexts = 0;
  Ferovan::SearchRange<vs_fpsearchinfo_t> few(
      [](vs_cookie_t** out) {
        *out = task_zeroed<vs_cookie_t>();
        return com::S_OK;
      },
      [&](vs_cookie_t*, vs_fpsearchinfo_t** out) {
        auto* batch = task_zeroed<vs_fpsearchinfo_t>();
        batch->cookie = cursor_at(static_cast<size_t>(++nexts));
        batch->fpinfolist.vs_fpinfolist_t_len = 3;
        batch->fpinfolist.vs_fpinfolist_t_val = task_zeroed<vs_fpinfo_t>(3);
        *out = batch;
        return com::S_OK;
      },
      [](vs_cookie_t*) { return com::S_OK; }, 10);
  size_t taken = 0;
  for (auto batch : few) taken += batch.size();
  EXPECT_EQ(few.finish(), FRV_E_SEARCH_NO_END);
  EXPECT_EQ(taken, 9u);
  EXPECT_EQ(nexts, 4);
}

// The text shown for a walk that does not end is the user's language.
TEST(SearchRange, TheErrorOfAWalkThatDoesNotEndHasItsOwnText) {
  const std::pair<ui::Lang, const char*> cases[] = {
      {ui::Lang::En, "The telephone system's answer to a search does not end. The list cannot be shown."},
      {ui::Lang::De, "Die Antwort der TK-Anlage auf eine Suche endet nicht. Die Liste kann nicht angezeigt werden."},
      {ui::Lang::Fr,
       "La réponse du système téléphonique à une recherche ne se termine pas. La liste ne peut pas être affichée."},
  };
  for (const auto& [lang, expected] : cases) {
    ui::set_language(lang);
    EXPECT_EQ(FrvErrorMessage(FRV_E_SEARCH_NO_END), expected);
  }
  ui::set_language(std::nullopt);
}

// A lock poll over the service's lock cursor: objects waiting for `waiting` polls. As the service
// answers: while objects wait, n 1 and an empty list; once done, n 0 and the object done listed.
ComPtr<FakeTelvo> lock_server(int waiting, vs_lock_begin_arg_t* seen_arg) {
  auto server = make_fake<FakeTelvo>();
  server->on<&ITelvo5::lock_begin>([seen_arg](vs_lock_begin_arg_t* arg, vs_cookie_t** out) {
    *seen_arg = *arg;
    *out = task_zeroed<vs_cookie_t>();
    **out = cursor_at(0);
    return com::S_OK;
  });
  server->on<&ITelvo5::lock_next>([waiting](vs_lock_next_arg_t* arg, vs_lockinfolistinfo_t** out) {
    const int poll = arg->cookie.cookie.cookie_val[0];
    auto* batch = task_zeroed<vs_lockinfolistinfo_t>();
    batch->cookie = cursor_at(static_cast<size_t>(poll + 1));
    if (poll < waiting) {
      batch->n = 1;
    } else {
      batch->lockinfolist.vs_lockinfolist_t_len = 1;
      batch->lockinfolist.vs_lockinfolist_t_val = task_zeroed<vs_lockinfo_t>();
    }
    *out = batch;
    return com::S_OK;
  });
  server->on<&ITelvo5::lock_end>([](vs_cookie_t, vs_bool_t** out) {
    *out = task_zeroed<vs_bool_t>();
    return com::S_OK;
  });
  return server;
}

TEST(LockPoll, PollsOnTheHostClockUntilNothingWaitsAndStopsAtItsBound) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  const struct {
    int waiting;
    int max_polls;
    com::HRESULT answer;
    size_t nexts;
    int first_ms;  // the first wait given (-1: the interval's)
    int64_t waited_ms;
  } cases[] = {
      {0, 60, com::S_OK, 1, -1, 0},                       // done at the first poll: no wait
      {3, 60, com::S_OK, 4, -1, 3000},                    // three waits of a second
      {1000, 5, Ferovan::kLockPollTimeout, 5, -1, 4000},  // a system that never reports done
      {1, 1, Ferovan::kLockPollTimeout, 1, -1, 0},
      {5, 60, com::S_OK, 6, 100, 100 + 200 + 400 + 800 + 1000},  // doubled up to the interval
      {3, 60, com::S_OK, 4, 0, 0 + 2 + 4},                       // asked again at once, then 2 ms on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.waiting << " polls waiting, first wait " << c.first_ms);
    vs_lock_begin_arg_t seen{};
    auto server = lock_server(c.waiting, &seen);
    vs_lockinfo_t entry{};
    entry.id.id[0] = 42;
    vs_lock_begin_arg_t arg{};
    arg.lockinfolist.vs_lockinfolist_t_len = 1;
    arg.lockinfolist.vs_lockinfolist_t_val = &entry;
    const int64_t start = host.clock().now_ms();
    EXPECT_EQ(Ferovan::PollLock<ITelvo5>(server.get(), arg, 1000, c.max_polls, c.first_ms), c.answer);
    EXPECT_EQ(server->count("lock_next"), c.nexts);
    EXPECT_EQ(server->count("lock_end"), 1u);
    EXPECT_EQ(host.clock().now_ms() - start, c.waited_ms);
    EXPECT_EQ(seen.lockinfolist.vs_lockinfolist_t_val[0].id.id[0], 42);
  }
  auto failing = make_fake<FakeTelvo>();
  failing->answer<&ITelvo5::lock_begin>(com::make_hresult(0x80004005));
  vs_lock_begin_arg_t arg{};
  EXPECT_EQ(Ferovan::PollLock<ITelvo5>(failing.get(), arg), com::make_hresult(0x80004005));
  EXPECT_EQ(failing->count("lock_end"), 0u);
  EXPECT_EQ(Ferovan::PollLock<ITelvo5>(nullptr, arg), com::E_POINTER);
}

}  // namespace
