// The delete job of several book entries over a real offline database: a stop part way keeps
// exactly the entries it counts as deleted and leaves the rest, a call the system refuses ends
// the delete there with the entries before it gone and those after it kept, and a delete that a
// write group ended stays ended.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "book_delete.h"
#include "book_session.h"
#include "book_walk.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/test_support.h"

namespace book_delete_test {

using namespace telvo;
using frvdirectory::BookDelete;
using Clock = std::chrono::steady_clock;

std::string name_of(int i) {
  char name[24];
  std::snprintf(name, sizeof name, "Kunde %05d", i);
  return name;
}

vs_tbeinfo_t entry_of(int i) {
  vs_tbeinfo_t e{};
  e.tbemask = 0x000E;
  e.tbetype = VS_TBETYPE_OTHER;
  const std::string name = name_of(i), number = "0" + std::to_string(7000000 + i);
  std::memcpy(e.tbename.tbename, name.data(), name.size());
  std::memcpy(e.tbedialnr.tbedialnr, number.data(), number.size());
  return e;
}

// Steps `job` until it says it has ended; false when it has not within many steps.
bool run_to_end(BookDelete& job) {
  for (int step = 0; step < 100000; ++step)
    if (job.Step(Clock::now() + std::chrono::milliseconds(20))) return true;
  return false;
}

class BookDeleteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::registry::testing::use_memory_store();
    const char* tmp = std::getenv("TMPDIR");
    dir_ = std::string(tmp ? tmp : "/tmp") + "/book-delete-" + std::to_string(::getpid());
    telvo_ = frvdirectory::testing::open_offline(dir_);
    ASSERT_TRUE(telvo_);
    ASSERT_EQ(telvo_->QueryInterface(ITelvoWriteGroup::iid, group_.put_void()), S_OK);
  }
  void TearDown() override {
    group_ = nullptr;
    if (telvo_) telvo_->CloseSession();
    telvo_ = nullptr;
    platform::remove_tree(dir_);
  }
  // Entries 0..n-1 added in one write group; the book's entries as the folder lists them (read
  // back by name, so in their order).
  std::vector<vs_tbeinfo_t> add(int n) {
    EXPECT_EQ(group_->BeginWriteGroup(), S_OK);
    for (int i = 0; i < n; ++i) {
      vs_tbeinfo_t e = entry_of(i);
      vs_bool_t* done = nullptr;
      EXPECT_EQ(telvo_->tbeinfo_add(&e, &done), S_OK) << i;
      platform::com::CoTaskMemFree(done);
    }
    EXPECT_EQ(group_->EndWriteGroup(), S_OK);
    std::vector<vs_tbeinfo_t> entries;
    EXPECT_TRUE(frvdirectory::testing::walk_book_by_name(telvo_.get(), [&](const vs_tbeinfo_t& e) { entries.push_back(e); }));
    return entries;
  }
  std::set<std::string> names() {
    std::set<std::string> out;
    EXPECT_TRUE(frvdirectory::testing::walk_book_by_name(telvo_.get(), [&](const vs_tbeinfo_t& e) {
      out.insert(std::string(e.tbename.tbename, strnlen(e.tbename.tbename, 17)));
    }));
    return out;
  }

  std::string dir_;
  platform::com::ComPtr<ITelvo15> telvo_;
  platform::com::ComPtr<ITelvoWriteGroup> group_;
};

TEST_F(BookDeleteTest, AStopPartWayKeepsWhatItCountsAndLeavesTheRest) {
  constexpr int kEntries = 3000;
  const std::vector<vs_tbeinfo_t> entries = add(kEntries);
  ASSERT_EQ(names().size(), size_t{kEntries});
  // Groups of a few milliseconds, so that the stop comes with groups behind it and one open.
  BookDelete job(telvo_.get(), group_.get(), entries, std::chrono::milliseconds(2));
  const auto began = Clock::now();
  while (job.done() < kEntries / 2)
    ASSERT_FALSE(job.Step(Clock::now() + std::chrono::milliseconds(1))) << (job.failure() ? job.failure()->Description() : "");
  EXPECT_TRUE(job.Stop());
  EXPECT_TRUE(job.finished());
  EXPECT_FALSE(job.failure());
  EXPECT_EQ(job.deleted(), job.done());
  std::set<std::string> left = names();
  EXPECT_EQ(left.size(), kEntries - job.deleted());
  for (int i = 0; i < kEntries; ++i)
    EXPECT_EQ(left.count(name_of(i)), size_t{i >= static_cast<int>(job.deleted())}) << name_of(i);

  // The rest in a job of its own, to its end.
  BookDelete rest(telvo_.get(), group_.get(), std::vector<vs_tbeinfo_t>(entries.begin() + job.deleted(), entries.end()));
  ASSERT_TRUE(run_to_end(rest));
  EXPECT_EQ(rest.deleted(), kEntries - job.deleted());
  EXPECT_TRUE(names().empty());
  std::printf("%d entries deleted in %.3f s\n", kEntries,
              std::chrono::duration<double>(Clock::now() - began).count());
}

TEST_F(BookDeleteTest, ARefusedCallEndsTheDeleteThereAndKeepsTheEntriesBefore) {
  std::vector<vs_tbeinfo_t> entries = add(4);
  vs_tbeinfo_t untyped = entries[2];
  untyped.tbetype = VS_TBETYPE_NONE;  // a key the system refuses
  entries.insert(entries.begin() + 2, untyped);
  for (telvo::ITelvoWriteGroup* group : {group_.get(), static_cast<telvo::ITelvoWriteGroup*>(nullptr)}) {
    SCOPED_TRACE(group ? "in write groups" : "a commit per call");
    if (!group)  // the first two again
      for (int i = 0; i < 2; ++i) {
        vs_tbeinfo_t e = entry_of(i);
        vs_bool_t* done = nullptr;
        ASSERT_EQ(telvo_->tbeinfo_add(&e, &done), S_OK);
        platform::com::CoTaskMemFree(done);
      }
    BookDelete job(telvo_.get(), group, entries);
    ASSERT_TRUE(run_to_end(job));
    ASSERT_TRUE(job.failure());
    EXPECT_TRUE(platform::com::FAILED(job.failure()->error()));
    EXPECT_EQ(job.deleted(), 2u);
    EXPECT_EQ(names(), (std::set<std::string>{name_of(2), name_of(3)}));
  }
}

// The folder's loop shows the progress and asks for a cancel while a step answers false: a step
// given time for every entry answers true in that same call, both when every entry went and when
// a refused call ended the delete, so that a cancel then is not taken for one part way.
TEST_F(BookDeleteTest, AStepThatEndsTheDeleteSaysSoItself) {
  struct Case {
    const char* what;
    bool grouped;
    bool refused;  // the third entry's key is one the system refuses
    size_t deleted;
  } cases[] = {
      {"every entry, in write groups", true, false, 4},
      {"every entry, a commit per call", false, false, 4},
      {"a refused call, in write groups", true, true, 2},
      {"a refused call, a commit per call", false, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<vs_tbeinfo_t> listed = add(4);
    ASSERT_EQ(listed.size(), 4u);
    std::vector<vs_tbeinfo_t> entries = listed;
    if (c.refused) entries[2].tbetype = VS_TBETYPE_NONE;
    BookDelete job(telvo_.get(), c.grouped ? group_.get() : nullptr, entries);
    EXPECT_TRUE(job.Step(Clock::now() + std::chrono::seconds(30)));
    EXPECT_TRUE(job.finished());
    EXPECT_EQ(job.failure().has_value(), c.refused);
    EXPECT_EQ(job.deleted(), c.deleted);
    EXPECT_EQ(names().size(), 4 - c.deleted);
    // What is left goes before the next case.
    BookDelete rest(telvo_.get(), nullptr, std::vector<vs_tbeinfo_t>(listed.begin() + job.deleted(), listed.end()));
    EXPECT_TRUE(rest.Step(Clock::now() + std::chrono::seconds(30)));
    ASSERT_TRUE(names().empty());
  }
}

// The session's write groups, each begin and end passed on; the `fail_end`th end answers a
// failure (0: none does), the session's group ended all the same.
struct PassedGroups : ITelvoWriteGroup {
  explicit PassedGroups(ITelvoWriteGroup* session, unsigned failing_end = 0) : real(session), fail_end(failing_end) {}
  ITelvoWriteGroup* real;
  unsigned fail_end, begins = 0, ends = 0;
  HRESULT QueryInterface(const IID&, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT BeginWriteGroup() override { return ++begins, real->BeginWriteGroup(); }
  HRESULT EndWriteGroup() override {
    const HRESULT hr = real->EndWriteGroup();
    return ++ends == fail_end ? E_FAIL : hr;
  }
};

// A write group lasts its time from its first clear: within it every clear goes in one commit,
// and a group of no time commits each clear on its own.
TEST_F(BookDeleteTest, AGroupLastsItsTime) {
  const struct {
    const char* what;
    std::chrono::milliseconds group_time;
    unsigned groups;
  } cases[] = {
      {"an hour", std::chrono::hours(1), 1},
      {"no time", std::chrono::milliseconds(0), 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<vs_tbeinfo_t> listed = add(4);
    ASSERT_EQ(listed.size(), 4u);
    PassedGroups groups(group_.get());
    BookDelete job(telvo_.get(), &groups, listed, c.group_time);
    EXPECT_TRUE(job.Step(Clock::now() + std::chrono::seconds(30)));
    EXPECT_FALSE(job.failure());
    EXPECT_EQ(job.deleted(), 4u);
    EXPECT_EQ(groups.begins, c.groups);
    EXPECT_EQ(groups.ends, c.groups);
    ASSERT_TRUE(names().empty());
  }
}

// A write group that cannot begin (the session's group is already open) or whose commit fails
// ends the delete in that step: the job says it has ended, and a later step, once groups would
// work again, neither begins a group nor clears an entry.
TEST_F(BookDeleteTest, ADeleteEndedByItsGroupStaysEnded) {
  struct Case {
    const char* what;
    bool group_open;    // the session's group is open while the job steps
    unsigned fail_end;  // the job's groups hold an entry each; this one's end fails
    size_t done, deleted;
  } cases[] = {
      {"a group that cannot begin", true, 0, 0, 0},
      {"a commit that fails", false, 2, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<vs_tbeinfo_t> listed = add(4);
    ASSERT_EQ(listed.size(), 4u);
    PassedGroups groups(group_.get(), c.fail_end);
    if (c.group_open) ASSERT_EQ(group_->BeginWriteGroup(), S_OK);
    BookDelete job(telvo_.get(), &groups, listed, std::chrono::milliseconds(0));
    EXPECT_TRUE(job.Step(Clock::now() + std::chrono::seconds(30)));
    if (c.group_open) ASSERT_EQ(group_->EndWriteGroup(), S_OK);
    EXPECT_TRUE(job.finished());
    ASSERT_TRUE(job.failure());
    EXPECT_TRUE(platform::com::FAILED(job.failure()->error()));
    EXPECT_EQ(job.done(), c.done);
    EXPECT_EQ(job.deleted(), c.deleted);
    const std::set<std::string> left = names();
    EXPECT_EQ(left.size(), 4 - c.done);
    const unsigned begins = groups.begins;

    EXPECT_TRUE(job.Step(Clock::now() + std::chrono::seconds(30)));
    EXPECT_TRUE(job.finished());
    EXPECT_EQ(job.done(), c.done) << "a step after the end went on";
    EXPECT_EQ(groups.begins, begins) << "a step after the end began a group";
    EXPECT_EQ(names(), left);
    // What is left goes before the next case.
    BookDelete rest(telvo_.get(), nullptr, std::vector<vs_tbeinfo_t>(listed.begin() + c.done, listed.end()));
    EXPECT_TRUE(rest.Step(Clock::now() + std::chrono::seconds(30)));
    ASSERT_TRUE(names().empty());
  }
}

}  // namespace book_delete_test
