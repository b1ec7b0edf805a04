// Two programs on one store file: each a real process of its own that loads, changes and saves
// the catalogue on command, in every order of their steps. No saved system or group is lost;
// what both changed differently is refused with a message and writes nothing.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>

#include "store_fixture.h"

namespace systems_test {
namespace {

// Finds a system or group of the catalogue in memory by name.
std::optional<GUID> system_named(const std::string& name) {
  // The first match wins, so the commands need names that are unique in the catalogue.
  for (const auto& info : store::CollectAllSystems())
    if (N(info.szName) == name) return info.id;
  return std::nullopt;
}
std::optional<GUID> group_named(const std::string& name) {
  // The top level is the zero GUID, so the optional holds a value here; only an unknown name gives
  // nullopt.
  if (name == "ZLT") return GUID{};
  return store::FindGroupIf([&](const SystemGroupRecord& g) { return N(g.info.szName) == name; });
}

// Every saved system and group as "parent/name" ("ZLT" is the top level), sorted.
std::string tree_of_catalogue() {
  // Held for the whole walk, so that the records looked up by id belong to the same state as the
  // lists they came from.
  std::lock_guard guard(store::Lock());
  // The set sorts the entries, so the text does not depend on the order in which the store lists
  // them. Two systems of one name under one parent would show as a single entry.
  std::set<std::string> out;
  auto parent_name = [](const GUID& parent) {
    return parent == GUID{} ? std::string("ZLT") : N(store::FindGroupRecord(parent).info.szName);
  };
  for (const auto& info : store::CollectAllSystems())
    out.insert(parent_name(store::FindSystemRecord(info.id).parent) + "/" + N(info.szName));
  // Groups stand in brackets to differ from systems: a system Old and a group Branch at the top
  // give "ZLT/Old ZLT/[Branch]".
  for (const auto& g : store::CollectGroupsOfGroup(GUID{})) out.insert("ZLT/[" + N(g.szName) + "]");
  std::vector<GUID> groups;
  // Used as a loop over the groups: the predicate collects each id and returns false, so no match
  // ends the search. The top level's zero id is left out because its groups were added above.
  store::FindGroupIf([&](const SystemGroupRecord& g) {
    if (g.info.id != GUID{}) groups.push_back(g.info.id);
    return false;
  });
  for (const GUID& id : groups)
    for (const auto& g : store::CollectGroupsOfGroup(id))
      out.insert(N(store::FindGroupRecord(id).info.szName) + "/[" + N(g.szName) + "]");
  std::string text;
  for (const auto& line : out) text += (text.empty() ? "" : " ") + line;
  return text;
}

// One command on the catalogue of this process; its answer in one line.
std::string run_command(ISystemStore2* store, const std::string& line) {
  // Zeroed, so a word missing from the line stays an empty string. The widths in sscanf leave room
  // for the terminator, and names cannot contain spaces.
  char verb[16] = {}, a[64] = {}, b[64] = {};
  std::sscanf(line.c_str(), "%15s %63s %63s", verb, a, b);
  const std::string command = verb;
  HRESULT hr = S_OK;
  if (command == "load") {
    // Success answers with the tree instead of "ok", so a step can check what the program has just
    // loaded. A failure falls through to the code at the end.
    hr = store->Reset();
    if (hr == S_OK) return tree_of_catalogue();
  } else if (command == "list") {
    return tree_of_catalogue();
  } else if (command == "add" || command == "addgroup") {
    // Without a second word the parent is the top level: "add FromA" makes ZLT/FromA, "add FromB
    // Branch" makes Branch/FromB.
    auto parent = group_named(*b ? b : "ZLT");
    if (!parent) return "no group " + std::string(b);
    ComPtr<ISystemGroup> group;
    GUID p = *parent;
    hr = store->GetSystemGroup(&p, group.put());
    if (hr == S_OK && command == "add") {
      SYSTEMINFO info{};
      info.conntype = CONNTYPE_ETHERNET;
      info.flags = SIF_NAME | SIF_ETHERNETPARAM;
      SetTextField(info.szName, U(a));
      SetTextField(info.ethernetparam.szIpAddr, u"10.0.0.1");
      hr = group->CreateSystem(&info);
    } else if (hr == S_OK) {
      SYSTEMGROUPINFO info{};
      info.flags = SGIF_NAME;
      SetTextField(info.szName, U(a));
      hr = group->CreateSystemGroup(&info);
    }
  } else if (command == "rename") {
    // Systems are looked up before groups, here and in move and remove, so a system hides a group
    // of the same name.
    if (auto id = system_named(a)) {
      ComPtr<ISystem> system;
      GUID i = *id;
      hr = store->GetSystem(&i, system.put());
      SYSTEMINFO info{};
      if (hr == S_OK) hr = system->GetSystemInfo(&info);
      // GetSystemInfo has filled the whole structure; cutting the flags down to the name marks
      // that as the only field to change.
      info.flags = SIF_NAME;
      SetTextField(info.szName, U(b));
      if (hr == S_OK) hr = system->SetSystemInfo(&info);
    } else if (auto gid = group_named(a)) {
      ComPtr<ISystemGroup> group;
      GUID i = *gid;
      hr = store->GetSystemGroup(&i, group.put());
      SYSTEMGROUPINFO info{};
      info.id = i;
      info.flags = SGIF_NAME;
      SetTextField(info.szName, U(b));
      if (hr == S_OK) hr = group->SetSystemGroupInfo(&info);
    } else {
      return "no " + std::string(a);
    }
  } else if (command == "move") {
    auto parent = group_named(b);
    if (!parent) return "no group " + std::string(b);
    GUID p = *parent;
    if (auto id = system_named(a)) {
      ComPtr<ISystem> system;
      GUID i = *id;
      hr = store->GetSystem(&i, system.put());
      if (hr == S_OK) hr = system->SetParent(&p);
    } else if (auto gid = group_named(a)) {
      ComPtr<ISystemGroup> group;
      GUID i = *gid;
      hr = store->GetSystemGroup(&i, group.put());
      if (hr == S_OK) hr = group->SetParent(&p);
    } else {
      return "no " + std::string(a);
    }
  } else if (command == "remove") {
    if (auto id = system_named(a)) {
      GUID i = *id;
      hr = store->RemoveSystem(&i);
    } else if (auto gid = group_named(a)) {
      GUID i = *gid;
      hr = store->RemoveSystemGroup(&i);
    } else {
      return "no " + std::string(a);
    }
  } else if (command == "save") {
    hr = store->Save();
    // The reason is put in the answer, since the steps compare its wording. A successful save goes
    // on to the common "ok" below.
    if (FAILED(hr)) {
      std::string text = error_text();
      // The parent reads one line per command; a newline inside the message would be taken for the
      // end of the answer and put all later ones out of step.
      for (char& c : text)
        if (c == '\n') c = ' ';
      return "refused: " + text;
    }
  } else {
    return "unknown command";
  }
  char answer[32];
  // Only S_OK reads "ok". Another success code such as S_FALSE gives "failed 0x00000001", so no
  // step passes on it unnoticed. The "ok" format ignores the extra argument.
  std::snprintf(answer, sizeof answer, hr == S_OK ? "ok" : "failed 0x%08x", static_cast<unsigned>(hr));
  return answer;
}

// A program of its own on the same store: a child process that runs commands sent to it.
class Program {
 public:
  // Two pipes link the processes: commands go down, answers come up, one line each. Each side
  // closes the ends it does not use. If a pipe cannot be made, the fields keep their defaults and
  // answer() reports "(ended)".
  Program() {
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(down[1]);
      ::close(up[0]);
      // fork copied the test's catalogue along with the rest of its memory. It is dropped here, so
      // that the child works on a store of its own and shares only the file with the others.
      systems::testing::ResetCatalogueState();
      ComPtr<ISystemStore2> store;
      CreateSystemStore(nullptr, ISystemStore2::iid, store.put_void());
      FILE* in = ::fdopen(down[0], "r");
      char line[256];
      // The loop ends when the parent closes its end of the pipe. If no store could be made, the
      // child leaves at once.
      while (store && in && std::fgets(line, sizeof line, in)) {
        std::string answer = run_command(store.get(), line) + "\n";
        if (::write(up[1], answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) break;
      }
      // _Exit runs no destructors, so the store is released by hand. A plain exit would also run
      // the exit handlers and flush the stdio buffers inherited from the test process.
      store = nullptr;
      std::_Exit(0);
    }
    ::close(down[0]);
    ::close(up[1]);
    to_ = down[1];
    from_ = ::fdopen(up[0], "r");
  }
  // Closing the command pipe is what ends the child, so it must come before waitpid, which would
  // otherwise wait forever. The write end must have no other copy open by then, not even in a
  // later child.
  ~Program() {
    if (to_ >= 0) ::close(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // Returns void because the ASSERT macros need that. A failed write ends only this function;
  // run() still goes on to read an answer.
  void send(const std::string& command) {
    const std::string line = command + "\n";
    ASSERT_EQ(::write(to_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  // Blocks until the child has answered, which is what puts the steps of the two programs in a
  // fixed order. An empty catalogue gives "", a child that has gone "(ended)". An answer must fit
  // in the buffer with its newline, or its rest would be read as the next one.
  std::string answer() {
    char line[1024] = {};
    if (!from_ || !std::fgets(line, sizeof line, from_)) return "(ended)";
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  std::string run(const std::string& command) {
    send(command);
    return answer();
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  FILE* from_ = nullptr;
};

// One command and the answer it must give. Steps run strictly in the order listed, except that '*'
// lets both programs work at the same time.
struct Step {
  char who;  // 'A' or 'B'; '*' sends the command to both at once, then reads both answers
  std::string command;
  std::string answer;  // the answer ("*": any), or the start of it ("refused: ..." is checked by its start,
                       // "refused~ a|b" by its parts)
};

// One test case: the starting content, the order of the steps and the final content, written as
// tree_of_catalogue() prints it.
struct Interleaving {
  const char* name;
  std::vector<std::string> seed;  // commands run on the store before the two programs start
  std::vector<Step> steps;
  std::string file;  // the store read back afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Interleaving. Without it a failure would print the raw bytes of the row.
void PrintTo(const Interleaving& row, std::ostream* out) { *out << row.name; }

class SharedStoreTest : public StoreTest, public ::testing::WithParamInterface<Interleaving> {};

TEST_P(SharedStoreTest, TwoProgramsSavingKeepEverySavedChange) {
  const Interleaving& row = GetParam();
  for (const auto& command : row.seed) {
    // Seed commands have to answer "ok", so load and list, which answer with the tree, cannot be
    // used here.
    ASSERT_EQ(run_command(store_.get(), command), "ok") << command;
  }
  // With no seed nothing is saved, so the programs start without a save from this process.
  if (!row.seed.empty()) {
    ASSERT_EQ(run_command(store_.get(), "save"), "ok");
  }
  // Started only after the seed is saved, since they read it from the file. The order matters at
  // the end too: b's child inherits a's open command pipe, so a's child sees the end of its input
  // only once b's is gone. Locals are destroyed in reverse, b first, which gives just that.
  Program a, b;
  for (const Step& step : row.steps) {
    SCOPED_TRACE(std::string(1, step.who) + ": " + step.command);
    if (step.who == '*') {
      // Both commands are sent before either answer is read, so the two saves can overlap. Which
      // one comes first is left open, so both must give the same answer.
      a.send(step.command);
      b.send(step.command);
      EXPECT_EQ(a.answer(), step.answer);
      EXPECT_EQ(b.answer(), step.answer);
      continue;
    }
    const std::string answer = (step.who == 'A' ? a : b).run(step.command);
    if (step.answer == "*") continue;
    // Only the start is compared, so the expected text may stop before the details that end the
    // message.
    if (step.answer.rfind("refused: ", 0) == 0) {
      EXPECT_EQ(answer.rfind(step.answer, 0), 0u) << answer;
    } else if (step.answer.rfind("refused~ ", 0) == 0) {
      EXPECT_EQ(answer.rfind("refused: ", 0), 0u) << answer;
      // 9 is the length of "refused~ ". Each part between the bars must occur somewhere, in any
      // order: the cycle of North and South may be told from either group, and 'North' > 'South' >
      // 'North' holds both 'North' > 'South' and 'South' > 'North'.
      std::stringstream parts(step.answer.substr(9));
      for (std::string part; std::getline(parts, part, '|');) EXPECT_NE(answer.find(part), std::string::npos) << answer;
    } else {
      EXPECT_EQ(answer, step.answer);
    }
  }
  // The list then shows what the file holds rather than what this process had in memory since the
  // seed.
  reload();
  EXPECT_EQ(run_command(store_.get(), "list"), row.file);
}

// Names the system as the refused program calls it: A renamed Shop to FromA. Where A has removed
// the system, the message gives the other program's name for it, 'Store'.
const char kBothChanged[] = "refused: The system 'FromA' was changed by another program";

// The first rows change different things, and both changes must survive. In
// RenameHereAddAndRemoveThere A renames Branch to Depot while B adds FromB to Branch; the result
// Depot/FromB shows that a system follows its group by id, not by name. The same change made twice
// counts as agreement. The last four rows conflict: the second save is refused and the file keeps
// what the first one wrote. A list after a refusal checks the memory of the refused program, and a
// further save shows that it can go on working.
INSTANTIATE_TEST_SUITE_P(
    Interleavings, SharedStoreTest,
    ::testing::Values(
        Interleaving{"OtherSavesBetweenLoadAndSave", {},
                     {{'A', "load", ""}, {'B', "load", ""}, {'A', "add FromA", "ok"}, {'B', "add FromB", "ok"},
                      {'B', "save", "ok"}, {'A', "save", "ok"}, {'A', "list", "ZLT/FromA ZLT/FromB"}},
                     "ZLT/FromA ZLT/FromB"},
        Interleaving{"FirstLoaderSavesFirst", {},
                     {{'A', "load", ""}, {'B', "load", ""}, {'A', "add FromA", "ok"}, {'B', "add FromB", "ok"},
                      {'A', "save", "ok"}, {'B', "save", "ok"}, {'B', "list", "ZLT/FromA ZLT/FromB"}},
                     "ZLT/FromA ZLT/FromB"},
        Interleaving{"OtherLoadsAfterTheFirstSaved", {},
                     {{'A', "load", ""}, {'A', "add FromA", "ok"}, {'A', "save", "ok"}, {'B', "load", "ZLT/FromA"},
                      {'B', "add FromB", "ok"}, {'B', "save", "ok"}, {'A', "add Later", "ok"}, {'A', "save", "ok"}},
                     "ZLT/FromA ZLT/FromB ZLT/Later"},
        Interleaving{"BothSaveAtOnce", {"add Old"},
                     {{'A', "load", "ZLT/Old"}, {'B', "load", "ZLT/Old"}, {'A', "add FromA", "ok"},
                      {'B', "add FromB", "ok"}, {'*', "save", "ok"}, {'*', "save", "ok"}},
                     "ZLT/FromA ZLT/FromB ZLT/Old"},
        Interleaving{"RenameHereAddAndRemoveThere", {"add Shop", "add Old", "addgroup Branch"},
                     {{'A', "load", "ZLT/Old ZLT/Shop ZLT/[Branch]"}, {'B', "load", "ZLT/Old ZLT/Shop ZLT/[Branch]"},
                      {'A', "rename Shop Store", "ok"}, {'A', "rename Branch Depot", "ok"},
                      {'B', "add FromB Branch", "ok"},
                      {'B', "remove Old", "ok"}, {'B', "save", "ok"}, {'A', "save", "ok"},
                      {'A', "list", "Depot/FromB ZLT/Store ZLT/[Depot]"}},
                     "Depot/FromB ZLT/Store ZLT/[Depot]"},
        Interleaving{"MovesAndGroupsOfBoth", {"add Shop", "addgroup Branch"},
                     {{'A', "load", "*"}, {'B', "load", "*"}, {'A', "addgroup North", "ok"}, {'A', "move Shop Branch", "ok"},
                      {'B', "addgroup South Branch", "ok"}, {'A', "save", "ok"}, {'B', "save", "ok"}},
                     "Branch/Shop Branch/[South] ZLT/[Branch] ZLT/[North]"},
        Interleaving{"TheSameChangeInBoth", {"add Shop", "add Old"},
                     {{'A', "load", "*"}, {'B', "load", "*"}, {'A', "remove Old", "ok"}, {'B', "remove Old", "ok"},
                      {'A', "rename Shop Store", "ok"}, {'B', "rename Shop Store", "ok"}, {'B', "save", "ok"},
                      {'A', "save", "ok"}},
                     "ZLT/Store"},
        Interleaving{"OneSystemRenamedInBoth", {"add Shop"},
                     {{'A', "load", "*"}, {'B', "load", "*"}, {'A', "rename Shop FromA", "ok"}, {'A', "add Other", "ok"},
                      {'B', "rename Shop FromB", "ok"}, {'B', "save", "ok"},
                      {'A', "save", kBothChanged}, {'A', "list", "ZLT/FromB ZLT/Other"},
                      // The refused change gave way to the other program's; the next save keeps the rest.
                      {'A', "save", "ok"}},
                     "ZLT/FromB ZLT/Other"},
        Interleaving{"RemovedHereChangedThere", {"add Shop"},
                     {{'A', "load", "*"}, {'B', "load", "*"}, {'A', "remove Shop", "ok"}, {'B', "rename Shop Store", "ok"},
                      {'B', "save", "ok"}, {'A', "save", "refused: The system 'Store' was changed by another program"},
                      {'A', "list", "ZLT/Store"}, {'A', "add Later", "ok"}, {'A', "save", "ok"}},
                     "ZLT/Later ZLT/Store"},
        Interleaving{"AddedIntoAGroupTheOtherRemoved", {"addgroup Branch"},
                     {{'A', "load", "*"}, {'B', "load", "*"}, {'A', "add FromA Branch", "ok"}, {'B', "remove Branch", "ok"},
                      {'B', "save", "ok"}, {'A', "save", "refused: The system 'FromA' lies in a group that another program removed"}},
                     ""},
        Interleaving{"GroupsMovedBelowEachOther", {"addgroup North", "addgroup South"},
                     {{'A', "load", "*"}, {'B', "load", "*"}, {'A', "move North South", "ok"}, {'B', "move South North", "ok"},
                      {'B', "save", "ok"}, {'A', "save", "refused~ lies below itself; its parent groups form a cycle: '|'North' > 'South'|'South' > 'North'"}},
                     "North/[South] ZLT/[North]"}),
    [](const ::testing::TestParamInfo<Interleaving>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace systems_test
