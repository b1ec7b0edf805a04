// The record bindings over a scripted "service": what is read, what is written, and what each
// copy holds after failed reads and writes; the wizard kit's page flow, its one creation and its
// progress steps.
#include "ferovan/bindings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "ferovan/wizard.h"
#include "ui/scripted_host.h"

namespace {

// same() compares whole records with memcmp, so a record has to agree in every byte of name, also
// those behind the terminator, not just in its text.
struct Record {
  uint32_t id;
  char name[8];
  uint16_t flags;
};

// strncpy fills the rest of name with zeros, so two records made from the same text are equal byte
// for byte. It adds no terminator to a text of eight characters, so seven is the limit: "partial",
// used below, just fits.
Record record(uint32_t id, const char* name, uint16_t flags) {
  Record r{};
  r.id = id;
  std::strncpy(r.name, name, sizeof r.name);
  r.flags = flags;
  return r;
}

bool same(const Record& a, const Record& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The service the policies talk to: records by key, counters, and switches for failures.
struct Service {
  // The bindings take their policies as types, so a test has no policy object to prepare or
  // inspect. Static members let the policies and the test reach the same state without one.
  static inline std::map<int, Record> stored;
  static inline int reads = 0, writes = 0;
  static inline bool fail_read = false, fail_write = false;
  static inline std::vector<const int*> keys_seen;  // the key pointer each list Apply got
  // Static state survives from one test to the next, so the fixture calls this before each of its
  // tests. The counters in Creation are separate: tests that use them reset them on their own.
  static void reset() {
    stored = {{1, record(1, "one", 0x11)}, {2, record(2, "two", 0x22)}};
    reads = writes = 0;
    fail_read = fail_write = false;
    keys_seen.clear();
  }
};

struct RecordInit {
  // The junk record is written before the outcome is known, so a binding that merely passed on
  // what a failed read left would show id 99 instead of zeros. The count check has to come before
  // operator[], which would insert an empty record for an unknown key.
  bool operator()(const int& key, Record& read) const {
    ++Service::reads;
    read = record(99, "partial", 1);  // a failed read may leave half a record behind
    if (Service::fail_read || !Service::stored.count(key)) return false;
    read = Service::stored[key];
    return true;
  }
};
struct RecordApply {
  // write_if_changed calls the lambda only when the two copies differ. The counter goes up before
  // the failure switch is tested, so writes counts attempts, refused ones included. The target is
  // chosen by the id in the edited record, not by the key the binding was initialized with.
  bool operator()(const Record& read, const Record& edited) const {
    return Ferovan::write_if_changed(read, edited, [&] {
      ++Service::writes;
      if (Service::fail_write) return false;
      Service::stored[static_cast<int>(edited.id)] = edited;
      return true;
    });
  }
};
// A policy that must write also when nothing changed.
struct RecordApplyAlways {
  bool operator()(const Record&, const Record& edited) const {
    ++Service::writes;
    Service::stored[static_cast<int>(edited.id)] = edited;
    return true;
  }
};
// A type of its own for the binding's third policy, with the read inherited from RecordInit. Reads
// through Update therefore count in the same counter and obey the same failure switch.
struct RecordUpdate : RecordInit {};

using RecordBinding = vspi::VspiImpl<int, Record, RecordInit, RecordApply, RecordUpdate>;

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override { Service::reset(); }
};

// Follows one binding through load, edit, write and forced reload. Get(false) is the copy last
// read or written, Get(true) the one being edited; Apply works from the difference between them.
TEST_F(BindingTest, SingleRecordReadsOnceAndWritesOnlyWhatChanged) {
  RecordBinding b;
  const Record zero{};
  // Before any Init both copies can already be read and hold zeros, so a caller gets a valid
  // pointer and not null.
  EXPECT_TRUE(same(*b.Get(true), zero));
  EXPECT_TRUE(same(*b.Get(false), zero));

  ASSERT_TRUE(b.Init(1, true));
  EXPECT_TRUE(same(*b.Get(false), Service::stored[1]));
  EXPECT_TRUE(same(*b.Get(true), Service::stored[1]));

  // Set replaces only the edited copy. From here the two differ in flags, 0x99 against the 0x11
  // that was read, until Apply succeeds.
  Record edited = *b.Get(true);
  edited.flags = 0x99;
  b.Set(edited);
  EXPECT_TRUE(b.Init(1, false));  // loaded: nothing read, the edit stays
  EXPECT_EQ(Service::reads, 1);
  EXPECT_EQ(b.Get(true)->flags, 0x99);
  EXPECT_EQ(b.Get(false)->flags, 0x11);

  ASSERT_TRUE(b.Apply());
  EXPECT_EQ(Service::writes, 1);
  EXPECT_EQ(Service::stored[1].flags, 0x99);
  // A successful write makes the edited record the new base for comparison. Without that step the
  // second Apply would find the same difference and write again.
  EXPECT_TRUE(same(*b.Get(false), *b.Get(true)));
  ASSERT_TRUE(b.Apply());  // nothing differs any more
  EXPECT_EQ(Service::writes, 1);

  ASSERT_TRUE(b.Init(2, true));  // forced: reads again and drops edits
  EXPECT_EQ(Service::reads, 2);
  EXPECT_EQ(b.Get(true)->id, 2u);
}

// Distinguishes the data from the loaded flag: a failed read zeroes both copies, whatever they
// held, but leaves the flag as it was.
TEST_F(BindingTest, AFailedReadLeavesZeroedCopiesAndTheLoadedFlag) {
  RecordBinding b;
  // RecordInit fails on key 7 after it has already put id 99 and "partial" into its output, so the
  // zeros checked below must come from the binding itself.
  EXPECT_FALSE(b.Init(7, false));  // no such record
  EXPECT_FALSE(b.loaded());
  const Record zero{};
  EXPECT_TRUE(same(*b.Get(false), zero));
  EXPECT_TRUE(same(*b.Get(true), zero));

  ASSERT_TRUE(b.Init(1, false));
  Service::fail_read = true;
  // The forced flag matters here: the binding is loaded, so an unforced Init would return true
  // without a read and the failure switch would have no effect.
  EXPECT_FALSE(b.Init(1, true));
  EXPECT_TRUE(b.loaded());  // kept from the successful read
  EXPECT_TRUE(same(*b.Get(false), zero));
  EXPECT_TRUE(same(*b.Get(true), zero));

  // Update reads like Init and never touches the loaded flag.
  RecordBinding fresh;
  Service::fail_read = false;
  ASSERT_TRUE(fresh.Update(2));
  EXPECT_FALSE(fresh.loaded());
  EXPECT_TRUE(same(*fresh.Get(true), Service::stored[2]));
  Service::fail_read = true;
  EXPECT_FALSE(fresh.Update(2));
  EXPECT_TRUE(same(*fresh.Get(true), zero));
  EXPECT_TRUE(same(*fresh.Get(false), zero));
}

// The read copy must stay at "one" after a refused write. If it took over the edit at that point,
// the copies would be equal and the next Apply would report success without writing.
TEST_F(BindingTest, AFailedWriteKeepsBothCopiesAndTheNextApplyRetries) {
  RecordBinding b;
  ASSERT_TRUE(b.Init(1, true));
  Record edited = *b.Get(true);
  std::strcpy(edited.name, "uno");
  b.Set(edited);

  Service::fail_write = true;
  EXPECT_FALSE(b.Apply());
  EXPECT_STREQ(b.Get(true)->name, "uno");  // the edit is not lost
  EXPECT_STREQ(b.Get(false)->name, "one");
  EXPECT_STREQ(Service::stored[1].name, "one");

  Service::fail_write = false;
  EXPECT_TRUE(b.Apply());  // the same difference is offered again
  // Two attempts: the refused one and the one that went through.
  EXPECT_EQ(Service::writes, 2);
  EXPECT_STREQ(Service::stored[1].name, "uno");
  EXPECT_STREQ(b.Get(false)->name, "uno");
}

// The binding does not compare the copies before it calls the policy; write_if_changed inside the
// policy does that. Without it, two Apply calls on an unedited record give two writes.
TEST_F(BindingTest, APolicyWithoutTheHelperWritesEqualCopies) {
  vspi::VspiImpl<int, Record, RecordInit, RecordApplyAlways, RecordUpdate> b;
  ASSERT_TRUE(b.Init(2, true));
  EXPECT_TRUE(b.Apply());
  EXPECT_TRUE(b.Apply());
  EXPECT_EQ(Service::writes, 2);
}

// A list of records: element-wise differences, the key only through ApplyToKey.
struct ListInit {
  // A template because the same policy fills the std::list of VsplImpl and the std::vector of
  // VsiseqImpl.
  template <class C>
  bool operator()(const int& key, C& read) const {
    ++Service::reads;
    // The half record is already in the container when a failure is reported, so the binding has
    // to empty the container itself. A good read clears it first and then adds the real records.
    read.push_back(record(50, "half", 0));
    if (Service::fail_read) return false;
    read.clear();
    // The map is walked in key order, so the key acts as a lower bound: with the two initial
    // records, key 1 gives both, key 2 only the second and key 3 an empty list, which still counts
    // as a good read.
    for (const auto& [k, r] : Service::stored)
      if (k >= key) read.push_back(r);
    return true;
  }
};
struct ListApply {
  // The key pointer is noted before the comparison, so an Apply that writes nothing leaves an
  // entry too. The write stores every edited record under its own id and removes none that are
  // missing from the list.
  template <class C>
  bool operator()(const C& read, const C& edited, const int* key) const {
    Service::keys_seen.push_back(key);
    return Ferovan::write_if_changed(read, edited, [&] {
      ++Service::writes;
      if (Service::fail_write) return false;
      for (const auto& r : edited) Service::stored[static_cast<int>(r.id)] = r;
      return true;
    });
  }
};
// It has no call operator, so it can fill the third policy slot only as long as nothing
// instantiated by the list tests calls it.
struct NoUpdate {};

// Checks when a policy learns the key of the last good Init: Apply passes a null pointer,
// ApplyToKey a pointer to the stored key.
TEST_F(BindingTest, ListsHandTheStoredKeyOnlyToApplyToKey) {
  vspl::VsplImpl<int, Record, ListInit, ListApply, NoUpdate> b;
  EXPECT_TRUE(b.Get(true)->empty());
  ASSERT_TRUE(b.Init(1, false));
  ASSERT_EQ(b.Get(false)->size(), 2u);
  EXPECT_EQ(b.key(), 1);

  EXPECT_TRUE(b.Apply());  // equal lists: nothing written
  EXPECT_EQ(Service::writes, 0);
  std::list<Record> edited = *b.Get(true);
  // The last entry is record 2, since the list follows the order of the keys. This one changed
  // field is enough to make the lists differ and cause a single write.
  edited.back().flags = 7;
  b.Set(edited);
  EXPECT_TRUE(b.ApplyToKey());
  EXPECT_EQ(Service::writes, 1);
  EXPECT_EQ(Service::stored[2].flags, 7);
  // Two entries against one write: the first Apply reached the policy as well, where the equal
  // lists stopped it.
  ASSERT_EQ(Service::keys_seen.size(), 2u);
  EXPECT_EQ(Service::keys_seen[0], nullptr);
  ASSERT_NE(Service::keys_seen[1], nullptr);
  EXPECT_EQ(*Service::keys_seen[1], 1);

  // A failed reload leaves empty lists and the key of the last good read.
  Service::fail_read = true;
  // Key 2 is asked for and the read fails, so the key must not move on: it still answers 1,
  // although the lists that belonged to it are gone.
  EXPECT_FALSE(b.Init(2, true));
  EXPECT_TRUE(b.Get(false)->empty());
  EXPECT_TRUE(b.Get(true)->empty());
  EXPECT_EQ(b.key(), 1);
  EXPECT_TRUE(b.loaded());

  Service::fail_read = false;
  ASSERT_TRUE(b.Init(1, true));
  // False is the expected answer of Clear and no sign of a failure: the list is emptied all the
  // same, while the loaded flag and the key stay.
  EXPECT_FALSE(b.Clear());
  EXPECT_TRUE(b.Get(false)->empty());
  EXPECT_TRUE(b.loaded());
  EXPECT_EQ(b.key(), 1);
}

// Key 2 loads one record and the edit adds a second, so sizes 1 and 2 tell the read copy from the
// edited one. The failed write must leave them that way for the retry to have something to write.
TEST_F(BindingTest, SequencesRetryAFailedWriteThroughEitherApply) {
  vsiseq::VsiseqImpl<std::vector<Record>, int, ListInit, ListApply, NoUpdate> b;
  ASSERT_TRUE(b.Init(2, true));
  ASSERT_EQ(b.Get(true)->size(), 1u);
  std::vector<Record> edited = *b.Get(true);
  edited.push_back(record(3, "three", 3));
  b.Set(edited);

  Service::fail_write = true;
  EXPECT_FALSE(b.ApplyToKey());
  EXPECT_EQ(b.Get(false)->size(), 1u);
  EXPECT_EQ(b.Get(true)->size(), 2u);
  Service::fail_write = false;
  EXPECT_TRUE(b.Update());  // slot 4 under its other name
  EXPECT_EQ(Service::stored.count(3), 1u);
  EXPECT_EQ(b.Get(false)->size(), 2u);
  EXPECT_TRUE(b.Apply());
  // The refused ApplyToKey and the Update that succeeded make two. The Apply after them finds
  // equal copies and adds none.
  EXPECT_EQ(Service::writes, 2);
  EXPECT_FALSE(b.Reset());
  EXPECT_TRUE(b.Get(true)->empty());
}

// An Apply in steps: a new object (id 0) is created from the edited copy, then the rest is
// set. The service's create keeps the name only, so the flags always need the set step.
struct Creation {
  // Both counters include refused attempts. Ids start at 10, clear of the stored records 1 and 2,
  // so a created object cannot overwrite one of them.
  static inline int creates = 0, sets = 0;
  static inline bool fail_create = false, fail_set = false;
  static inline uint32_t next_id = 10;
  static void reset() {
    creates = sets = 0;
    fail_create = fail_set = false;
    next_id = 10;
  }
};
struct CreateThenSet {
  // Both copies are passed as mutable references because a create changes both. With {0, "made",
  // 0x5} edited, the create returns {10, "made", 0}; the read copy becomes that record and the
  // edited one takes only the id. They still differ in flags, so the set step follows with {10,
  // "made", 0x5}.
  bool operator()(Record& read, Record& edited) const {
    return Ferovan::create_then_set(
        read, edited, &Record::id,
        [](const Record& e) -> std::optional<Record> {
          ++Creation::creates;
          // A refused create returns before next_id moves, so no id is lost: the first object that
          // is really made gets 10, whatever failed before.
          if (Creation::fail_create) return std::nullopt;
          Record made = record(Creation::next_id++, e.name, 0);
          Service::stored[static_cast<int>(made.id)] = made;
          return made;
        },
        [](const Record& e) {
          ++Creation::sets;
          if (Creation::fail_set) return false;
          Service::stored[static_cast<int>(e.id)] = e;
          return true;
        });
  }
};
struct DefaultsInit {
  // Key 0 stands for an object that does not exist yet and gives defaults instead of a lookup. The
  // default flags 0x5 differ from the 0 a create stores, which is what makes the set step
  // necessary.
  bool operator()(const int& key, Record& read) const {
    read = key == 0 ? record(0, "new", 0x5) : Service::stored[key];
    return true;
  }
};

// An Apply that fails halfway must not create a second object when it is repeated. The binding
// remembers progress in its copies: once the id is no longer 0, the create step is skipped.
TEST_F(BindingTest, ANewObjectIsCreatedOnceAcrossAFailedSet) {
  Creation::reset();
  vspi::VspiImpl<int, Record, DefaultsInit, CreateThenSet, DefaultsInit> b;
  ASSERT_TRUE(b.Init(0, true));
  Record edited = *b.Get(true);
  std::strcpy(edited.name, "made");
  b.Set(edited);

  // The create fails: nothing exists, both copies are as they were, the next Apply creates.
  Creation::fail_create = true;
  EXPECT_FALSE(b.Apply());
  EXPECT_EQ(b.Get(false)->id, 0u);
  EXPECT_STREQ(b.Get(true)->name, "made");
  Creation::fail_create = false;

  // The create succeeds and the set fails: the binding keeps the new id and the stored record.
  Creation::fail_set = true;
  EXPECT_FALSE(b.Apply());
  // One refused create and one that went through. The number must still be 2 after the next Apply,
  // which starts from id 10.
  EXPECT_EQ(Creation::creates, 2);
  EXPECT_EQ(b.Get(false)->id, 10u);
  EXPECT_EQ(b.Get(true)->id, 10u);
  EXPECT_EQ(b.Get(false)->flags, 0u);  // what the system holds
  EXPECT_EQ(b.Get(true)->flags, 0x5);  // what the user still wants

  // Again: only the set is repeated, on the same object.
  Creation::fail_set = false;
  EXPECT_TRUE(b.Apply());
  EXPECT_EQ(Creation::creates, 2);
  EXPECT_EQ(Creation::sets, 2);
  // A second create would have taken id 11, so its absence shows that the retry worked on the
  // existing object.
  EXPECT_EQ(Service::stored.count(11), 0u);
  EXPECT_TRUE(same(Service::stored[10], record(10, "made", 0x5)));
  EXPECT_TRUE(same(*b.Get(false), *b.Get(true)));
  EXPECT_TRUE(b.Apply());  // nothing left to do
  EXPECT_EQ(Creation::sets, 2);

  // A create whose record already holds what was wanted needs no set.
  vspi::VspiImpl<int, Record, DefaultsInit, CreateThenSet, DefaultsInit> plain;
  ASSERT_TRUE(plain.Init(0, true));
  Record bare = *plain.Get(true);
  // With flags 0 the record returned by the create equals the edited one apart from the id, which
  // both copies then share. Nothing differs, so sets stays at 2.
  bare.flags = 0;
  plain.Set(bare);
  EXPECT_TRUE(plain.Apply());
  EXPECT_EQ(Creation::creates, 3);
  EXPECT_EQ(Creation::sets, 2);
  EXPECT_EQ(plain.Get(false)->id, 11u);
}

// A list whose entries are made one by one: after a failure the made entries keep their ids and
// are not made again.
struct ListCreate {
  // Progress is kept in the lists themselves: a made entry gets its id in edited and is appended
  // to read at once, so it survives an early return. The id must be assigned before the copies are
  // taken, or the stored and read records would keep id 0.
  bool operator()(std::vector<Record>& read, std::vector<Record>& edited, const int*) const {
    for (auto& e : edited) {
      if (e.id != 0) continue;
      // The counter is not reset between Apply calls, so only the second attempt overall fails.
      // The first Apply makes "a" with id 10 and stops at "b"; the next skips "a", and "b"
      // succeeds as attempt 3 with id 11.
      if (++Creation::creates == 2) return false;  // the second create fails
      e.id = Creation::next_id++;
      Service::stored[static_cast<int>(e.id)] = e;
      read.push_back(e);
    }
    return true;
  }
};

TEST_F(BindingTest, AListInStepsKeepsTheEntriesItMade) {
  Creation::reset();
  vsiseq::VsiseqImpl<std::vector<Record>, int, ListInit, ListCreate, NoUpdate> b;
  ASSERT_TRUE(b.Init(3, true));  // no stored record from key 3 on: an empty list
  b.Set({record(0, "a", 1), record(0, "b", 2)});
  EXPECT_FALSE(b.Apply());
  ASSERT_EQ(b.Get(false)->size(), 1u);
  EXPECT_EQ(b.Get(true)->front().id, 10u);
  EXPECT_EQ(b.Get(true)->back().id, 0u);
  EXPECT_TRUE(b.ApplyToKey());  // only "b" is made now
  EXPECT_EQ(Creation::creates, 3);
  EXPECT_EQ(b.Get(true)->back().id, 11u);
  EXPECT_EQ(b.Get(false)->size(), 2u);
  // Id 12 would exist only if "a" had been made a second time.
  EXPECT_EQ(Service::stored.count(12), 0u);
}

// ---- the wizard kit: welcome, one entry step, completion

class KitWizard final : public Ferovan::WizardSheet {
 public:
  // A step whose Next is refused while `refuse_next` is set.
  class Entry final : public Ferovan::WizardStep<KitWizard> {
   public:
    explicit Entry(KitWizard& w) : WizardStep(w, {}, 0) {}

   protected:
    // Returning -1 refuses the move and keeps the page active; otherwise the base class decides as
    // usual.
    int on_wizard_next() override { return wiz_.refuse_next ? -1 : WizardStep::on_wizard_next(); }
  };

  // The order of the add_page calls fixes the indexes the tests check: welcome 0, entry 1,
  // completion 2. A fatal page shown later comes after them as 3.
  explicit KitWizard(Ferovan::FailedFinish failed = Ferovan::FailedFinish::KeepPage)
      : WizardSheet("Kit wizard", failed) {
    add_page(std::make_shared<Ferovan::WizardIntroPage<KitWizard>>(*this, platform::ui::ResourceRef{}, 0, 0));
    add_page(std::make_shared<Entry>(*this));
    add_page(std::make_shared<Ferovan::WizardFinishPage<KitWizard>>(*this, platform::ui::ResourceRef{}, 0, 0));
  }
  // Called by the welcome page when Next is pressed there. False keeps the wizard on that page,
  // and pressing Next again makes another attempt.
  bool FetchDefaults() {
    ++fetched;
    return fetch;
  }
  // The first `refusals` calls fail and later ones succeed: with 1, call 1 is refused and call 2
  // creates. The fatal page has to be shown before returning false, since it decides what the
  // failed finish does with the wizard.
  bool Create() override {
    ++creations;
    if (creations > refusals) return true;
    if (fatal_on_refusal)
      ShowFatalPage(std::make_shared<Ferovan::WizardTitlePage>(platform::ui::ResourceRef{}, 0, 0, 0u));
    return false;
  }

  bool fetch = true, refuse_next = false, fatal_on_refusal = false;
  int fetched = 0, creations = 0, refusals = 0;
};

class WizardKitTest : public ::testing::Test {
 protected:
  // The order of the members matters: the scope refers to the host, and destruction runs in
  // reverse, so the wizard goes first and the host last.
  platform::ui::ScriptedHost host;
  platform::ui::HostScope scope{host};
  KitWizard wizard;
};

TEST_F(WizardKitTest, ARefusedStepKeepsItsPage) {
  using platform::ui::SheetButton;
  // The script is only queued here. It plays when Run() opens a sheet with this title, so the
  // totals are checked after Run() has returned.
  host.expect_sheet("Kit wizard", [&](platform::ui::PropertySheet& s) {
    EXPECT_EQ(s.wizard_buttons(), platform::ui::PSWIZB_NEXT) << "the welcome page offers Next only";
    wizard.fetch = false;
    EXPECT_FALSE(s.press(SheetButton::Next)) << "what the wizard starts from could not be read";
    EXPECT_EQ(s.active_index(), 0);
    wizard.fetch = true;
    EXPECT_TRUE(s.press(SheetButton::Next));
    EXPECT_EQ(s.wizard_buttons(), platform::ui::PSWIZB_BACK | platform::ui::PSWIZB_NEXT);
    wizard.refuse_next = true;
    EXPECT_FALSE(s.press(SheetButton::Next));
    EXPECT_EQ(s.active_index(), 1);
    wizard.refuse_next = false;
    EXPECT_TRUE(s.press(SheetButton::Next));
    EXPECT_EQ(s.wizard_buttons(), platform::ui::PSWIZB_BACK | platform::ui::PSWIZB_FINISH);
    EXPECT_TRUE(s.press(SheetButton::Back));
    EXPECT_EQ(s.active_index(), 1);
    s.press(SheetButton::Cancel);
  });
  EXPECT_EQ(wizard.Run(), platform::com::S_FALSE) << "cancelled: nothing created";
  // One failed and one successful fetch, both from Next on the welcome page. Going back from
  // completion to the entry step does not fetch again.
  EXPECT_EQ(wizard.fetched, 2);
  EXPECT_EQ(wizard.creations, 0);
}

// Finish may be pressed again after a refusal, but a creation that succeeded must not be repeated.
// The wizard remembers this as created() and clears it when a new run starts.
TEST_F(WizardKitTest, FinishCreatesOnceAndARefusalKeepsTheCompletionPage) {
  using platform::ui::SheetButton;
  wizard.refusals = 1;
  host.expect_sheet("Kit wizard", [&](platform::ui::PropertySheet& s) {
    s.press(SheetButton::Next);
    s.press(SheetButton::Next);
    EXPECT_FALSE(s.press(SheetButton::Finish)) << "the system refused the creation";
    EXPECT_FALSE(s.ended());
    EXPECT_EQ(s.active_index(), 2);
    EXPECT_FALSE(wizard.created());
    EXPECT_TRUE(s.press(SheetButton::Finish));
  });
  EXPECT_EQ(wizard.Run(), platform::com::S_OK);
  EXPECT_EQ(wizard.creations, 2);
  // CreateOnce answers from the remembered success and does not call Create, so the counter stays
  // at 2.
  EXPECT_TRUE(wizard.CreateOnce()) << "a creation that went through";
  EXPECT_EQ(wizard.creations, 2) << "is not run again";

  host.expect_sheet("Kit wizard", [&](platform::ui::PropertySheet& s) { s.press(SheetButton::Cancel); });
  EXPECT_EQ(wizard.Run(), platform::com::S_FALSE) << "a new run starts uncreated";
  EXPECT_FALSE(wizard.created());
}

// With EndWizard a refused Finish closes the sheet at once, unless Create has put up a fatal page,
// which then stays until it is dismissed. The run counts as not created in both cases.
TEST(WizardKitPolicy, ARefusedFinishEndsTheWizardOrKeepsItsFatalPage) {
  using platform::ui::SheetButton;
  platform::ui::ScriptedHost host;
  platform::ui::HostScope scope{host};
  for (const bool fatal : {false, true}) {
    SCOPED_TRACE(fatal ? "fatal page" : "ends");
    KitWizard wizard(Ferovan::FailedFinish::EndWizard);
    wizard.refusals = 1;
    wizard.fatal_on_refusal = fatal;
    host.expect_sheet("Kit wizard", [&](platform::ui::PropertySheet& s) {
      s.press(SheetButton::Next);
      s.press(SheetButton::Next);
      EXPECT_FALSE(s.press(SheetButton::Finish));
      EXPECT_EQ(s.ended(), !fatal) << "a refusal ends the wizard unless it shows the fatal page";
      // The sheet has already ended in this case, so there is no page left to check or to cancel.
      if (!fatal) return;
      EXPECT_TRUE(wizard.fatal());
      EXPECT_EQ(s.active_index(), 3) << "the fatal page in place of the completion page";
      EXPECT_EQ(s.wizard_buttons(), 0u);
      s.press(SheetButton::Cancel);
    });
    EXPECT_EQ(wizard.Run(), platform::com::S_FALSE);
    EXPECT_EQ(wizard.creations, 1);
  }
}


// ---- the wizard kit's file step: its edit and Browse button, Next only with a name

class FileStep final : public Ferovan::WizardFileStep {
 public:
  FileStep() : WizardFileStep({}, 0, 0, 0, 0, kEdit, kBrowse, "first.qyb") {}
  static constexpr int kEdit = 212, kBrowse = 207;
  bool offer_dialog = true;
  std::string next_name;

 protected:
  // The step has no dialog template here, so its controls are added by hand. This must come before
  // the base handler, which puts the initial name into the edit.
  bool on_init_dialog() override {
    add(kEdit, platform::ui::Kind::Edit);
    add(kBrowse, platform::ui::Kind::Button);
    return WizardFileStep::on_init_dialog();
  }
  // An empty optional tells the step to open no dialog at all, which is different from a dialog
  // that the user cancels.
  std::optional<platform::ui::FileDialogRequest> BrowseRequest() override {
    if (!offer_dialog) return std::nullopt;
    platform::ui::FileDialogRequest request;
    request.default_ext = "qyb";
    return request;
  }
  // The name is taken at the moment of Next, so the test can compare what the step hands on with
  // what its edit shows.
  int on_wizard_next() override {
    next_name = FileName();
    return WizardFileStep::on_wizard_next();
  }
};

class FileWizard final : public Ferovan::WizardSheet {
 public:
  // The sheet and the wizard share ownership of the step, which lets a test drive its controls
  // directly while the sheet is running.
  FileWizard() : WizardSheet("File wizard"), step(std::make_shared<FileStep>()) {
    add_page(step);
    add_page(std::make_shared<Ferovan::WizardFinishPage<FileWizard>>(*this, platform::ui::ResourceRef{}, 0, 0));
  }
  bool Create() override { return true; }
  std::shared_ptr<FileStep> step;
};

// Next follows the content of the edit, whoever changed it: typing an empty text removes it, a
// cancelled dialog leaves things as they are, and a picked path fills the edit and brings Next
// back.
TEST(WizardFileStep, NextIsOfferedWhileTheEditHoldsANameTypedOrPicked) {
  using platform::ui::SheetButton;
  constexpr unsigned kBackNext = platform::ui::PSWIZB_BACK | platform::ui::PSWIZB_NEXT;
  platform::ui::ScriptedHost host;
  platform::ui::HostScope scope{host};
  FileWizard wizard;
  FileStep& step = *wizard.step;
  host.expect_sheet("File wizard", [&](platform::ui::PropertySheet& s) {
    EXPECT_EQ(step.text(FileStep::kEdit), "first.qyb") << "the name it opens with";
    EXPECT_EQ(s.wizard_buttons(), kBackNext);
    step.type(FileStep::kEdit, "");
    EXPECT_EQ(s.wizard_buttons(), platform::ui::PSWIZB_BACK) << "no name, no Next";
    step.offer_dialog = false;
    step.click(FileStep::kBrowse);  // no dialog: the host would fail an unexpected one
    step.offer_dialog = true;
    host.expect_file_dialog(std::nullopt);
    step.click(FileStep::kBrowse);
    EXPECT_EQ(s.wizard_buttons(), platform::ui::PSWIZB_BACK) << "the dialog was cancelled";
    host.expect_file_dialog("/tmp/picked.qyb");
    step.click(FileStep::kBrowse);
    EXPECT_EQ(step.text(FileStep::kEdit), "/tmp/picked.qyb");
    EXPECT_EQ(s.wizard_buttons(), kBackNext);
    EXPECT_TRUE(s.press(SheetButton::Next));
    EXPECT_EQ(step.next_name, "/tmp/picked.qyb");
    s.press(SheetButton::Cancel);
  });
  EXPECT_EQ(wizard.Run(), platform::com::S_FALSE);
  // Nothing may be left in the queue: both scripted file dialogs must really have been opened.
  EXPECT_EQ(host.pending(), 0u);
}

// ---- the wizard kit's progress step: an entry step, the step, completion

class JobStep final : public Ferovan::WizardProgressStep {
 public:
  explicit JobStep(Ferovan::ProgressCancel cancel) : WizardProgressStep({}, 0, 0, 0, 0, cancel) {}
  // Replaceable so that each test can supply its own job. The job may run on another thread when
  // the host does not run workers inline, so anything it shares with the test has to be atomic.
  std::function<bool(Ferovan::WorkerContext&)> work = [](Ferovan::WorkerContext&) { return true; };
  bool prepare = true, failed = false, stop_seen = false, told_to_stop = false;
  int prepared = 0, shown = 0, ended = 0;

 protected:
  // Runs on each attempt to enter the step. False refuses the entry: the page before stays active
  // and no job starts.
  bool Prepare() override {
    ++prepared;
    return prepare;
  }
  bool Work(Ferovan::WorkerContext& w) override { return work(w); }
  void ShowProgress() override { ++shown; }
  // Called once the job is over; job_failed covers both a false result and an exception. The
  // returned mask becomes the step's buttons, which were all off during the job.
  unsigned Ended(bool job_failed) override {
    ++ended;
    failed = job_failed;
    stop_seen = StopRequested();
    return platform::ui::PSWIZB_BACK | platform::ui::PSWIZB_NEXT;
  }
  void OnStop() override { told_to_stop = true; }
};

class JobWizard final : public Ferovan::WizardSheet {
 public:
  explicit JobWizard(Ferovan::ProgressCancel cancel = Ferovan::ProgressCancel::StopJob)
      : WizardSheet("Job wizard"), step(std::make_shared<JobStep>(cancel)) {
    add_page(std::make_shared<Ferovan::WizardStep<JobWizard>>(*this, platform::ui::ResourceRef{}, 0));
    add_page(step);
    add_page(std::make_shared<Ferovan::WizardFinishPage<JobWizard>>(*this, platform::ui::ResourceRef{}, 0, 0));
  }
  bool Create() override { return true; }
  std::shared_ptr<JobStep> step;
};

class ProgressStepTest : public ::testing::Test {
 protected:
  using SheetButton = platform::ui::SheetButton;
  static constexpr unsigned kBackNext = platform::ui::PSWIZB_BACK | platform::ui::PSWIZB_NEXT;
  platform::ui::ScriptedHost host;
  platform::ui::HostScope scope{host};
};

// Each successful entry starts a fresh job, and its end is noticed on a timer tick, not when the
// job returns. Until that tick the step counts as running and offers no buttons.
TEST_F(ProgressStepTest, EachEntryRunsTheJobWithTheButtonsOffUntilItsEndIsShown) {
  JobWizard wizard;
  JobStep& step = *wizard.step;
  host.expect_sheet("Job wizard", [&](platform::ui::PropertySheet& s) {
    step.prepare = false;
    EXPECT_FALSE(s.press(SheetButton::Next)) << "a step that cannot prepare its job is not entered";
    EXPECT_EQ(s.active_index(), 0);
    EXPECT_FALSE(step.JobRunning());
    EXPECT_EQ(s.wizard_buttons(), kBackNext) << "the page before keeps its buttons";
    step.prepare = true;
    ASSERT_TRUE(s.press(SheetButton::Next));
    EXPECT_EQ(s.wizard_buttons(), 0u) << "no Back, Next or Finish while the job runs";
    EXPECT_TRUE(step.JobRunning());
    host.advance(100);  // inline, the whole job runs on the first tick
    EXPECT_EQ(step.ended, 1);
    // No tick found the job still running, so there was no progress to show.
    EXPECT_EQ(step.shown, 0);
    EXPECT_FALSE(step.failed);
    EXPECT_EQ(s.wizard_buttons(), kBackNext) << "the buttons its end answered";
    ASSERT_TRUE(s.press(SheetButton::Back));
    ASSERT_TRUE(s.press(SheetButton::Next));
    EXPECT_TRUE(step.JobRunning()) << "entered again, it runs a new job";
    host.advance(100);
    EXPECT_EQ(step.ended, 2);
    EXPECT_TRUE(s.press(SheetButton::Next));
    EXPECT_TRUE(s.press(SheetButton::Finish));
  });
  EXPECT_EQ(wizard.Run(), platform::com::S_OK);
  // The refused entry, the first good one and the one after Back.
  EXPECT_EQ(step.prepared, 3);
}

TEST_F(ProgressStepTest, AJobThatFailsOrThrowsEndsAsFailedAndItsErrorIsShown) {
  const struct {
    const char* name;
    std::function<bool(Ferovan::WorkerContext&)> work;
    bool failed;
  } cases[] = {
      {"done", [](Ferovan::WorkerContext&) { return true; }, false},
      {"refused", [](Ferovan::WorkerContext&) { return false; }, true},
      {"service error",
       [](Ferovan::WorkerContext&) -> bool { throw platform::com::ComError(platform::com::E_ACCESSDENIED); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobWizard wizard;
    wizard.step->work = c.work;
    host.expect_sheet("Job wizard", [&](platform::ui::PropertySheet& s) {
      s.press(SheetButton::Next);
      host.advance(100);
      EXPECT_EQ(wizard.step->ended, 1);
      EXPECT_EQ(wizard.step->failed, c.failed);
      EXPECT_EQ(s.wizard_buttons(), kBackNext) << "the outcome is shown on the step";
      s.press(SheetButton::Next);
      s.press(SheetButton::Cancel);
    });
    // Only the thrown error brings up a message box; a job that returns false just ends as failed.
    // The message must be queued before Run(), and the pending check below catches one that never
    // appeared.
    if (std::string(c.name) == "service error") host.expect_message("", platform::ui::IDOK);  // over the wizard
    EXPECT_EQ(wizard.Run(), platform::com::S_FALSE);
    EXPECT_EQ(host.pending(), 0u);
  }
}

// Set and OnProgress store the latest numbers and Take collects them. OnProgress carries no status
// text, so the line given to Set is still waiting at the first Take, together with 100 of 400; the
// second Take finds none.
TEST(WizardProgressSink, ReportsWhatTheTransferSentAndAsksItToStopOnceCancelled) {
  auto sink = Ferovan::WizardProgressSink::Make();
  const std::string status = "Activating";
  sink->Set(0, 400, &status);
  EXPECT_EQ(sink->OnProgress(100, 400), platform::com::S_OK);
  auto first = sink->Take();
  EXPECT_EQ(first.current, 100u);
  EXPECT_EQ(first.total, 400u);
  EXPECT_EQ(first.status, status);
  EXPECT_FALSE(sink->Take().status) << "a status line is shown once";
  sink->Cancel();
  EXPECT_EQ(sink->OnProgress(200, 400), platform::com::S_FALSE) << "the transfer is asked to stop";
  EXPECT_TRUE(sink->Cancelled());
}

// On its own thread the job is followed on every tick and Cancel does what the step allows.
TEST_F(ProgressStepTest, CancelWhileTheJobRunsStopsItIsRefusedOrClosesTheWizard) {
  using Ferovan::ProgressCancel;
  host.workers_inline = false;
  // stops tells whether the job is asked to stop, closes whether the Cancel press ends the sheet.
  // Closes does both, StopJob keeps the wizard open, and Refused leaves the job alone.
  const struct {
    ProgressCancel cancel;
    bool stops, closes;
  } cases[] = {{ProgressCancel::StopJob, true, false},
               {ProgressCancel::Refused, false, false},
               {ProgressCancel::Closes, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.cancel));
    JobWizard wizard(c.cancel);
    JobStep& step = *wizard.step;
    // The job holds references to these locals, so it must have returned before they go out of
    // scope. Run() has to wait for it, which `returned` verifies.
    std::atomic<bool> release{false}, returned{false};
    // The loop ends on release or on a cancel request. In the Closes case release is never set, so
    // only the request can end the job; in the Refused case no request arrives and only release
    // can.
    step.work = [&](Ferovan::WorkerContext& w) {
      while (!release && !w.CancelRequested()) std::this_thread::yield();
      returned = true;
      return true;
    };
    host.expect_sheet("Job wizard", [&](platform::ui::PropertySheet& s) {
      s.press(SheetButton::Next);
      // The job cannot end before release or a cancel request, so both ticks are certain to find
      // it running.
      host.advance(100);
      host.advance(100);
      EXPECT_EQ(step.shown, 2) << "each tick shows what the running job reported";
      EXPECT_EQ(s.press(SheetButton::Cancel), c.closes);
      if (c.closes) return;
      EXPECT_EQ(step.told_to_stop, c.stops);
      release = true;
      // The worker finishes at an unknown time and its end is seen only on a tick, so the test
      // keeps ticking and yielding. The limit turns a job that never ends into a failed assertion
      // instead of a hang.
      for (int i = 0; i < 1000000 && step.ended == 0; ++i) {
        host.advance(100);
        std::this_thread::yield();
      }
      ASSERT_EQ(step.ended, 1);
      EXPECT_EQ(step.stop_seen, c.stops);
      const int shown = step.shown;
      host.advance(100);
      EXPECT_EQ(step.shown, shown) << "the timer stops with the end";
      EXPECT_FALSE(s.press(SheetButton::Cancel)) << "the wizard stays on the step's outcome";
      s.press(SheetButton::Next);
      s.press(SheetButton::Finish);
    });
    EXPECT_EQ(wizard.Run(), c.closes ? platform::com::S_FALSE : platform::com::S_OK);
    EXPECT_TRUE(returned) << "a closed wizard waits for its job before the page goes";
    // A wizard closed under its running job skips the end handler, since there is no page left to
    // show the outcome.
    EXPECT_EQ(step.ended, c.closes ? 0 : 1);
  }
}

}  // namespace
