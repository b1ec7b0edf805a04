// The write groups' promise, over generated sequences of phone-book writes, group begins and
// ends, writes that fail, session ends and a process that dies: what a finished group wrote (and
// every write answered as done outside a group) is all there after the database is opened again;
// what a refused write or a group the process died inside wrote is none of it there. While the
// session runs, every write answered as done is seen, and nothing inside a group is durable.
#include <rapidcheck/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "book_calls.h"
#include "netdb/netdb.h"
#include "offline_fixture.h"
#include "testing/bounded_wait.h"

namespace telvo_test {
namespace {

struct Step {
  enum Kind { kAdd,
              kAddFailing,
              kBegin,
              kEnd,
              kReopen } kind = kAdd;
  int number = 0;  // which of four call numbers an entry gets (a number held already is refused)
};

void showValue(const Step& s, std::ostream& os) {
  static const char* const names[] = {"add", "add with its write failing", "begin group", "end group",
                                      "end and open the session"};
  os << names[s.kind];
  if (s.kind == Step::kAdd || s.kind == Step::kAddFailing) os << " #" << s.number;
}

}  // namespace
}  // namespace telvo_test

namespace rc {
template <>
struct Arbitrary<telvo_test::Step> {
  static Gen<telvo_test::Step> arbitrary() {
    using telvo_test::Step;
    return gen::build<Step>(gen::set(&Step::kind, gen::weightedElement<Step::Kind>({{5, Step::kAdd},
                                                                                    {1, Step::kAddFailing},
                                                                                    {2, Step::kBegin},
                                                                                    {2, Step::kEnd},
                                                                                    {1, Step::kReopen}})),
                            gen::set(&Step::number, gen::inRange(0, 4)));
  }
};
}  // namespace rc

namespace telvo_test {
namespace {

// The promise's own account: which entries are there now (durable or inside the open group) and
// which would outlast the process.
struct Model {
  std::map<int, std::string> live;  // number -> name of each entry answered as done
  std::set<std::string> durable;    // names committed
  std::set<std::string> pending;    // names written inside the open group
  std::set<std::string> all;        // every name tried
  bool group = false;
  bool dead_inside_group = false;

  std::set<std::string> after_reopen() const {
    if (dead_inside_group) return durable;
    std::set<std::string> kept = durable;
    kept.insert(pending.begin(), pending.end());
    return kept;
  }
};

// Runs the steps on an open session, checks the promise after each, and writes every breach as a
// line to `out` (the steps run in a child process, whose end the parent looks at).
void run_steps(ITelvo10* session, ITelvoWriteGroup* group, const std::vector<Step>& steps, int case_no, Model& m,
               FILE* out) {
  auto breach = [&](size_t i, const std::string& what) {
    std::fprintf(out, "step %zu: %s\n", i + 1, what.c_str());
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    const uint64_t commits = netdb::commits_made();
    switch (s.kind) {
      case Step::kAdd:
      case Step::kAddFailing: {
        const std::string name = "P" + std::to_string(case_no) + "s" + std::to_string(i);
        // A number of this case's own: "07", the case, "9", the number's index.
        const std::string number = "07" + std::to_string(case_no) + "9" + std::to_string(s.number);
        m.all.insert(name);
        const bool free = !m.live.count(s.number);
        if (s.kind == Step::kAddFailing) recstore__write_faults_for_tests(1, 1);
        const HRESULT hr = add_book_entry(session, name, number);
        recstore__write_faults_off_for_tests();
        const bool done = free && s.kind == Step::kAdd;
        if (SUCCEEDED(hr) != done)
          breach(i, name + " (" + number + ") answered " + std::to_string(static_cast<long>(hr)) +
                        (done ? ", not done" : ", though refused"));
        if (SUCCEEDED(hr)) {
          m.live[s.number] = name;
          (m.group ? m.pending : m.durable).insert(name);
        }
        const uint64_t made = netdb::commits_made() - commits;
        if (m.group && made != 0) breach(i, "a write inside the group made " + std::to_string(made) + " commits");
        if (!m.group && SUCCEEDED(hr) && made != 1)
          breach(i, "a write outside a group made " + std::to_string(made) + " commits, not one");
        if (!m.group && FAILED(hr) && made != 0) breach(i, "a refused write made a commit");
        break;
      }
      case Step::kBegin: {
        const HRESULT hr = group->BeginWriteGroup();
        if (hr != (m.group ? E_UNEXPECTED : S_OK)) breach(i, "begin answered " + std::to_string(static_cast<long>(hr)));
        m.group = true;
        break;
      }
      case Step::kEnd: {
        const HRESULT hr = group->EndWriteGroup();
        if (hr != (m.group ? S_OK : S_FALSE)) breach(i, "end answered " + std::to_string(static_cast<long>(hr)));
        if (m.group && !m.pending.empty() && netdb::commits_made() - commits != 1)
          breach(i, "the group's end made " + std::to_string(netdb::commits_made() - commits) + " commits, not one");
        m.durable.insert(m.pending.begin(), m.pending.end());
        m.pending.clear();
        m.group = false;
        break;
      }
      case Step::kReopen: {
        // The session's end ends its group: what the group's calls answered as done is kept.
        if (session->CloseSession() != S_OK) breach(i, "the session did not close");
        if (session->OpenSession2(nullptr) != S_OK) breach(i, "the session did not open again");
        m.durable.insert(m.pending.begin(), m.pending.end());
        m.pending.clear();
        m.group = false;
        break;
      }
    }
    for (const std::string& name : m.all) {
      const bool expected = m.durable.count(name) || m.pending.count(name);
      if (book_holds(session, name) != expected) breach(i, name + (expected ? " is not seen" : " is seen"));
    }
  }
  std::fflush(out);
}

using WriteGroupProperty = OfflineTest;

TEST_F(WriteGroupProperty, AFinishedGroupIsAllThereAndARefusedWriteOrADeadGroupNoneOfIt) {
  {
    // The database is made once; every generated case writes names and numbers of its own.
    auto first = offline();
    ASSERT_EQ(first->OpenSession2(nullptr), S_OK);
    ASSERT_EQ(first->CloseSession(), S_OK);
  }
  int case_no = 0;
  const bool ok = rc::check("write groups keep exactly what they finished", [&](const std::vector<Step>& steps,
                                                                                bool dies) {
    ++case_no;
    Model m;
    // The steps run in a child, which then ends its session or dies where it stands (killed, as a
    // crash ends a process: no close, no commit of an open group).
    int pipe_fds[2];
    RC_ASSERT(::pipe(pipe_fds) == 0);
    const pid_t child = ::fork();
    RC_ASSERT(child >= 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      FILE* out = ::fdopen(pipe_fds[1], "w");
      {
        auto session = offline();
        ComPtr<ITelvoWriteGroup> group = session.as<ITelvoWriteGroup>();
        if (!group || session->OpenSession2(nullptr) != S_OK) {
          std::fprintf(out, "the session did not open\n");
        } else {
          run_steps(session.get(), group.get(), steps, case_no, m, out);
          if (dies) ::kill(::getpid(), SIGKILL);
          session->CloseSession();
        }
      }
      std::fflush(out);
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string breaches;
    char buffer[512];
    const auto until = testing_wait::Clock::now() + testing_wait::kBound;
    bool in_time = true;
    for (ssize_t n; (in_time = testing_wait::readable_by(pipe_fds[0], until)) && (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
      breaches.append(buffer, static_cast<size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    if (!in_time || !testing_wait::wait_child_within(child, &status)) {
      testing_wait::kill_child(child);
      RC_FAIL("the group's writers did not end within 20 s");
    }
    const bool ended_as_asked = dies ? WIFSIGNALED(status) : (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    RC_ASSERT(ended_as_asked);
    if (!breaches.empty()) RC_FAIL(breaches);

    // The model's account of the same steps, and what the database holds when opened again.
    m = Model{};
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& s = steps[i];
      const std::string name = "P" + std::to_string(case_no) + "s" + std::to_string(i);
      switch (s.kind) {
        case Step::kAdd:
          m.all.insert(name);
          if (!m.live.count(s.number)) {
            m.live[s.number] = name;
            (m.group ? m.pending : m.durable).insert(name);
          }
          break;
        case Step::kAddFailing: m.all.insert(name); break;
        case Step::kBegin: m.group = true; break;
        case Step::kEnd:
        case Step::kReopen:
          m.durable.insert(m.pending.begin(), m.pending.end());
          m.pending.clear();
          m.group = false;
          break;
      }
    }
    m.dead_inside_group = dies && m.group;
    reset_engine();  // this process never had the database open: the start after a crash
    auto session = offline();
    RC_ASSERT(session->OpenSession2(nullptr) == S_OK);
    const std::set<std::string> kept = m.after_reopen();
    std::string wrong;
    for (const std::string& name : m.all)
      if (book_holds(session.get(), name) != (kept.count(name) > 0))
        wrong += name + (kept.count(name) ? " lost; " : " kept though never finished; ");
    RC_ASSERT(session->CloseSession() == S_OK);
    if (!wrong.empty()) RC_FAIL(wrong);
  });
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace telvo_test
