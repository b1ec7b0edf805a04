// The cache store and the cache objects, and the copy examples that feed them.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cache_store.h"
#include "fixture.h"
#include "platform/com/stream.h"
#include "platform/paths.h"
#include "telvo/registry_keys.h"
#include "telvo/server.h"
#include "telvo_classes.h"
#include "telvo_copies.h"

namespace telvo_test {
namespace {

// The number's bytes go in as they lie in memory. id(0) gives the all-zero id, with which the
// tests below ask for the latest record instead of a certain one.
vs_id_t id(uint32_t n) {
  vs_id_t v;
  std::memcpy(v.id, &n, 4);
  return v;
}

// The field is cleared before the copy, so a short text is followed by zeros and nothing of an
// earlier name remains. A text of sixteen or more characters fills the field and leaves no
// terminating NUL.
void set_name(char (&field)[16], const char* text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text, strnlen(text, 16));
}

// annr is ten times the number, so terminal(9, ...) carries 90 and a test can tell which record it
// got back. The 0x5A pattern puts something other than zero into voipinfo, so a copy that drops
// that part shows up in a memcmp.
vs_eginfo2_t terminal(uint32_t n, const char* name) {
  vs_eginfo2_t t{};
  t.egid = id(n);
  t.annr = n * 10;
  set_name(t.username.tlnname, name);
  t.eginfoip.ipaddr.ipaddr[0] = 10;
  t.eginfodect2.portnr = 7;
  std::memset(&t.voipinfo, 0x5A, sizeof t.voipinfo);
  return t;
}

// A terminal in one of the later layouts (3, 4, 5), with the fields it shares with layout 2
// set, those after its extension bytes too.
template <class Later>
Later later_terminal(uint32_t n, const char* name) {
  // The number is spread over several fields so that each can be checked by itself: 3 gives an
  // annr of 30, an adapter of 3 and flags of 0x83.
  Later t{};
  t.egid = id(n);
  t.annr = n * 10;
  set_name(t.username.tlnname, name);
  t.adapter = n;
  t.flags = 0x80 | n;
  std::memset(&t.voipinfo, 0x5A, sizeof t.voipinfo);
  return t;
}

// fpnr repeats the number of the id, so a record fetched with the zero id still tells which one it
// is.
vs_fpinfo_t fixed_part(uint32_t n) {
  vs_fpinfo_t f{};
  f.fpid = id(n);
  f.fpnr = n;
  return f;
}

// The names' registry stream: count, name size, then the names as 16-byte fields.
std::vector<uint8_t> stream_bytes(uint32_t count, uint32_t size, const std::vector<std::string>& names) {
  std::vector<uint8_t> b;
  // Both header values are written low byte first, so 16 becomes the bytes 10 00 00 00 in hex.
  // They are taken as given and not derived from the names, which lets a test write a header that
  // contradicts the names behind it.
  for (uint32_t v : {count, size})
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  for (const std::string& n : names) {
    char field[16] = {};
    // A longer name is cut at 16 characters, and a shorter one keeps the zeros of the field behind
    // it.
    std::memcpy(field, n.data(), std::min<size_t>(n.size(), 16));
    b.insert(b.end(), field, field + 16);
  }
  return b;
}

// The tests write the stream before they make their first cache object, so that the names are
// there when the store comes to load them.
void put_stream(const std::vector<uint8_t>& bytes) {
  platform::registry::store().set_value(platform::registry::Hive::CurrentUser, kStreamsKey + "\\Cache", "tlnname",
                                        platform::registry::Value::binary(bytes));
}

// An absent value gives nullopt and not an empty vector, so a test can tell that nothing was ever
// written.
std::optional<std::vector<uint8_t>> saved_stream() {
  auto v = platform::registry::store().get_value(platform::registry::Hive::CurrentUser, kStreamsKey + "\\Cache",
                                                 "tlnname");
  if (!v) return std::nullopt;
  return v->bytes;
}

// Each test traces at level 1 into a file in a directory of its own, because some cases can be
// told apart from a plain empty or short result only by the message in the trace.
class Cache : public ServerTest {
 public:
  void SetUp() override {
    ServerTest::SetUp();
    trace_dir_ = platform::make_temp_dir("telvocache");
    // Both variables are set before the reload, which makes the new trace settings count.
    setenv("FRV_TRACE_FILE", (trace_dir_ + "/t.log").c_str(), 1);
    setenv("FRV_TRACE", "telvo:1", 1);
    platform::trace_reload_settings();
  }
  void TearDown() override {
    // Tracing is turned away from the file before its directory is removed, and the base class is
    // taken down last, in the reverse order of SetUp.
    unsetenv("FRV_TRACE");
    unsetenv("FRV_TRACE_FILE");
    platform::trace_reload_settings();
    platform::remove_tree(trace_dir_);
    ServerTest::TearDown();
  }
  // Reads the file from its start on each call. A file that cannot be opened gives an empty
  // string, so a search for a message then fails as not found.
  std::string trace_text() {
    std::ifstream in(trace_dir_ + "/t.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Each call creates an object through the class id, and the caller's ComPtr holds it. How many
  // of them are alive matters, since the names are saved when the last one goes.
  ComPtr<ITelvoCache2> cache() {
    ComPtr<ITelvoCache2> c;
    EXPECT_EQ(CoCreateInstance(CLSID_Telvo10Cache, nullptr, CLSCTX_ALL, ITelvoCache2::iid, c.put_void()), S_OK);
    return c;
  }
  // Takes one name at a time until Next returns something other than S_OK. Each string is handed
  // over to the caller and is freed here once it has been converted. Without an enumerator the
  // result is empty.
  std::vector<std::string> enumerated(ITelvoCache2* c) {
    ComPtr<IEnumString> en;
    EXPECT_EQ(c->GetTlnNameEnumerator(nullptr, en.put()), S_OK);
    std::vector<std::string> out;
    WCHAR* s = nullptr;
    ULONG got = 0;
    while (en && en->Next(1, &s, &got) == S_OK) {
      out.push_back(utf16_to_utf8(s));
      CoTaskMemFree(s);
    }
    return out;
  }
  std::string trace_dir_;
};

// The edge cases of the cache, each on a fresh store and registry.
TEST_F(Cache, EdgeCases) {
  // The cases capture nothing and get the fixture as an argument, so they can stand in a constant
  // table and still use its helpers.
  struct Case {
    const char* name;
    std::function<void(Cache&)> run;
  };
  const std::vector<Case> cases = {
      {"no terminal read yet: miss, nothing written",
       [](Cache& t) {
         auto c = t.cache();
         // The address 0x1 is only a marker: a getter that wrote null or anything else on a miss
         // would change it.
         vs_eginfo2_t* out = reinterpret_cast<vs_eginfo2_t*>(0x1);
         EXPECT_EQ(c->eginfo2_get(id(4), &out), S_FALSE);
         EXPECT_EQ(out, reinterpret_cast<vs_eginfo2_t*>(0x1));
       }},
      {"a copied terminal is found under its id and the zero id, its name enumerated",
       [](Cache& t) {
         vs_eginfo2_t rec = terminal(4, "Anna Berg");
         // Only the side effect of the copy is wanted: it hands the record to the store. The copy
         // is freed at once, and the lookups below still find the record, so the store must not
         // depend on the copy's memory.
         free_copy_vs_eginfo2_t(copy_vs_eginfo2_t(&rec));
         auto c = t.cache();
         for (uint32_t n : {4u, 0u}) {
           vs_eginfo2_t* out = nullptr;
           ASSERT_EQ(c->eginfo2_get(id(n), &out), S_OK);
           EXPECT_EQ(std::memcmp(out, &rec, sizeof rec), 0);
           CoTaskMemFree(out);
         }
         EXPECT_EQ(t.enumerated(c.get()), std::vector<std::string>{"Anna Berg"});
       }},
      {"a copied terminal of each later layout is found under its id as layout 2, its name enumerated",
       [](Cache& t) {
         // The numbers 3, 4 and 5 serve both as ids and as a reminder of the layout, so the loop
         // below can work out the expected fields from the id alone.
         vs_eginfo3_t three = later_terminal<vs_eginfo3_t>(3, "Three");
         vs_eginfo4_t four = later_terminal<vs_eginfo4_t>(4, "Four");
         vs_eginfo5_t five = later_terminal<vs_eginfo5_t>(5, "Five");
         free_copy_vs_eginfo3_t(copy_vs_eginfo3_t(&three));
         free_copy_vs_eginfo4_t(copy_vs_eginfo4_t(&four));
         free_copy_vs_eginfo5_t(copy_vs_eginfo5_t(&five));
         auto c = t.cache();
         for (uint32_t n : {3u, 4u, 5u}) {
           SCOPED_TRACE(n);
           vs_eginfo2_t* out = nullptr;
           ASSERT_EQ(c->eginfo2_get(id(n), &out), S_OK);
           EXPECT_EQ(out->annr, n * 10);
           EXPECT_EQ(out->adapter, n);
           EXPECT_EQ(out->flags, 0x80 | n);
           // All three records carry the same fill pattern in voipinfo, so the first one serves as
           // the reference for each of them.
           EXPECT_EQ(std::memcmp(&out->voipinfo, &three.voipinfo, sizeof out->voipinfo), 0);
           CoTaskMemFree(out);
         }
         // The names were handed over as Three, Four, Five and come back sorted by text.
         EXPECT_EQ(t.enumerated(c.get()), (std::vector<std::string>{"Five", "Four", "Three"}));
       }},
      {"the older terminal record leaves the stored one as it was",
       [](Cache& t) {
         vs_eginfo2_t rec = terminal(9, "Carl");
         // The record goes straight into the store, without a copy function, so that only the
         // older getter below can have changed it.
         cache_store().StoreEgInfo2(rec);
         auto c = t.cache();
         vs_eginfo_t* old = nullptr;
         ASSERT_EQ(c->eginfo_get(id(9), &old), S_OK);
         EXPECT_EQ(old->annr, 90u);
         EXPECT_EQ(old->eginfoip.ipaddr.ipaddr[0], 10);
         CoTaskMemFree(old);
         // The second request uses layout 2 again. Had the older record been stored in place of
         // the full one when it was handed out, the memcmp over the whole record would fail.
         vs_eginfo2_t* now = nullptr;
         ASSERT_EQ(c->eginfo2_get(id(9), &now), S_OK);
         EXPECT_EQ(std::memcmp(now, &rec, sizeof rec), 0);
         CoTaskMemFree(now);
       }},
      {"the zero id follows the latest record, also one handed out by the cache",
       [](Cache& t) {
         vs_fpinfo_t a = fixed_part(1), b = fixed_part(2);
         free_copy_vs_fpinfo_t(copy_vs_fpinfo_t(&a));
         free_copy_vs_fpinfo_t(copy_vs_fpinfo_t(&b));
         auto c = t.cache();
         // Gives 0 when no record comes back. No record here has that number, so a miss cannot
         // pass for a hit.
         auto latest = [&] {
           vs_fpinfo_t* out = nullptr;
           EXPECT_EQ(c->fpinfo_get(id(0), &out), S_OK);
           uint32_t nr = out ? out->fpnr : 0;
           CoTaskMemFree(out);
           return nr;
         };
         EXPECT_EQ(latest(), 2u);
         vs_fpinfo_t* out = nullptr;
         // Fetching record 1 by its id makes it the latest, although record 2 was copied in after
         // it: the zero id moves from 2 back to 1.
         ASSERT_EQ(c->fpinfo_get(id(1), &out), S_OK);
         CoTaskMemFree(out);
         EXPECT_EQ(latest(), 1u);
       }},
      {"a stream of two names enumerates them in text order",
       [](Cache& t) {
         put_stream(stream_bytes(2, 16, {"Zora", "Adam"}));
         EXPECT_EQ(t.enumerated(t.cache().get()), (std::vector<std::string>{"Adam", "Zora"}));
       }},
      {"a stream with name size 20 gives no names",
       [](Cache& t) {
         // The names themselves still lie in 16-byte fields. The wrong size in the header alone is
         // enough to have the whole stream refused, not just some of its names.
         put_stream(stream_bytes(2, 20, {"Zora", "Adam"}));
         EXPECT_TRUE(t.enumerated(t.cache().get()).empty());
         EXPECT_NE(t.trace_text().find("size mismatch in reg stream"), std::string::npos);
       }},
      {"a count beyond the stream's size keeps the names that are there",
       [](Cache& t) {
         // The header promises about four thousand million names while 32 bytes follow. Reading
         // ends at the third name, with a trace message, and the two read before it stay.
         put_stream(stream_bytes(0xFFFFFFFFu, 16, {"Adam", "Bea"}));
         EXPECT_EQ(t.enumerated(t.cache().get()), (std::vector<std::string>{"Adam", "Bea"}));
         EXPECT_NE(t.trace_text().find("cannot read tlnname"), std::string::npos);
       }},
      {"a name that differs only after its 16th character adds nothing",
       [](Cache&) {
         vs_tbeinfolist_t list{};
         list.tbeinfolistcount = 2;
         // The first 16 characters, A to P, are the same in both names, and the 17th is x in one
         // and y in the other. Cut to 16 characters they are one name.
         std::memcpy(list.tbeinfo[0].tbename.tbename, "ABCDEFGHIJKLMNOPx", 17);
         std::memcpy(list.tbeinfo[1].tbename.tbename, "ABCDEFGHIJKLMNOPy", 17);
         free_copy_vs_tbeinfolist_t(copy_vs_tbeinfolist_t(&list));
         EXPECT_EQ(cache_store().TlnNames(), std::vector<std::string>{"ABCDEFGHIJKLMNOP"});
         // This save succeeds because a name was added, and it clears the changed flag. The next
         // save can succeed only if a further name has been added in between.
         EXPECT_EQ(cache_store().SaveTlnNames(), S_OK);
         free_copy_vs_tbeinfolist_t(copy_vs_tbeinfolist_t(&list));
         EXPECT_EQ(cache_store().SaveTlnNames(), E_UNEXPECTED);  // changed flag stayed clear
       }},
      {"a telephone-book list with a count above five hands over its five names",
       [](Cache&) {
         vs_tbeinfolist_t list{};
         // The list has room for five entries, so a loop that went by the count of 9 would read
         // past the array.
         list.tbeinfolistcount = 9;
         for (int i = 0; i < 5; ++i) list.tbeinfo[i].tbename.tbename[0] = static_cast<char>('A' + i);
         free_copy_vs_tbeinfolist_t(copy_vs_tbeinfolist_t(&list));
         EXPECT_EQ(cache_store().TlnNames(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
       }},
      {"the last cache object saves the loaded names with the new one",
       [](Cache& t) {
         put_stream(stream_bytes(1, 16, {"Bea"}));
         {
           // Two objects are needed to show that only the last one saves: the first goes at reset,
           // the second at the closing brace, before the stream is checked again.
           auto c = t.cache();
           auto second = t.cache();
           vs_eginfo2_t rec = terminal(3, "Adam");
           free_copy_vs_eginfo2_t(copy_vs_eginfo2_t(&rec));
           c.reset();
           EXPECT_EQ(saved_stream(), stream_bytes(1, 16, {"Bea"}));  // one object still alive
         }
         // The name from the stream and the new one are written back together, so the count in the
         // header rises from 1 to 2.
         EXPECT_EQ(saved_stream(), stream_bytes(2, 16, {"Adam", "Bea"}));
       }},
      {"names in order, again, out of order and behind the last keep one sorted set",
       [](Cache&) {
         // The order is chosen to meet different places of insertion: Cleo twice in a row, Adam
         // before the first name, Eva behind the last, and Dorax directly behind Dora, which is
         // the start of it. Ten calls leave six names.
         for (const char* n : {"Bea", "Cleo", "Cleo", "Dora", "Adam", "Cleo", "Dora", "Eva", "Bea", "Dorax"})
           cache_store().AddTlnName(n);
         EXPECT_EQ(cache_store().TlnNames(), (std::vector<std::string>{"Adam", "Bea", "Cleo", "Dora", "Dorax", "Eva"}));
         EXPECT_EQ(cache_store().SaveTlnNames(), S_OK);
         for (const char* n : {"Eva", "Adam"}) cache_store().AddTlnName(n);
         EXPECT_EQ(cache_store().SaveTlnNames(), E_UNEXPECTED);  // names held already change nothing
       }},
      {"names in any order, again in order and again at random keep the set a plain sorted set keeps",
       [](Cache&) {
         // The reference: every name cut at 16 characters or a NUL, ordered by strncmp.
         struct Less {
           bool operator()(const std::string& a, const std::string& b) const {
             return std::strncmp(a.c_str(), b.c_str(), 16) < 0;
           }
         };
         std::set<std::string, Less> expected;
         // The fixed seed gives the same names on each run, so a failure can be repeated.
         std::mt19937 random(7);
         std::vector<std::string> names;
         for (int i = 0; i < 400; ++i) {
           char field[17] = {};
           // Lengths run from 1 to 16, so some names may fill the field and have no NUL within its
           // 16 characters.
           const size_t length = 1 + random() % 16;
           // Upper and lower case, a space and bytes above 0x7F are mixed. strncmp compares bytes
           // as unsigned, so the high ones sort behind the letters; a comparison of signed
           // characters would put them first and differ from the reference.
           for (size_t k = 0; k < length; ++k) field[k] = "AaBb\xe4\xfc\xdf Z"[random() % 9];
           // A length of 9 puts the NUL at position 4 and leaves four characters; a length of 1
           // puts it at position 0 and leaves an empty name. The characters behind the NUL must
           // not count.
           if (i % 37 == 0) field[length / 2] = 0;  // a NUL inside the field ends the name
           names.emplace_back(field, 16);
         }
         std::vector<std::string> sorted = names;
         std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
           return std::strncmp(a.data(), b.data(), 16) < 0;
         });
         std::vector<std::string> shuffled = names;
         std::shuffle(shuffled.begin(), shuffled.end(), random);
         // The first pass fills the set. The other three bring the same names in another order, so
         // they add nothing and the save after each must give E_UNEXPECTED.
         for (const std::vector<std::string>* pass : {&names, &sorted, &shuffled, &sorted}) {
           bool added = false;
           for (const std::string& n : *pass) {
             // The reference gets the name already cut, while the store gets the raw 16 characters
             // and has to do the cutting itself.
             added |= expected.insert(std::string(n.data(), strnlen(n.data(), 16))).second;
             cache_store().AddTlnName(n.data());
           }
           EXPECT_EQ(cache_store().TlnNames(), std::vector<std::string>(expected.begin(), expected.end()));
           EXPECT_EQ(cache_store().SaveTlnNames(), added ? S_OK : E_UNEXPECTED);
         }
       }},
      {"an explicit shutdown saves; nothing new, nothing written",
       [](Cache&) {
         // With no new name the shutdown leaves the registry value absent. The store can still be
         // used afterwards, so the second shutdown finds Dora and writes her.
         ShutdownModule();
         EXPECT_FALSE(saved_stream());
         cache_store().AddTlnName("Dora");
         ShutdownModule();
         EXPECT_EQ(saved_stream(), stream_bytes(1, 16, {"Dora"}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The store outlives a single case, so its records and names would otherwise turn up in the
    // next one. A failed ASSERT only leaves the lambda of its case, and the loop goes on with the
    // rest.
    telvo::testing::reset_telvo_state();
    platform::registry::testing::use_memory_store();
    c.run(*this);
  }
}

TEST_F(Cache, EnumeratorKeepsTheCallersObjectAlive) {
  // The smallest object that will do: it has one interface and the reference count of ComObject,
  // which is all the test looks at.
  struct Counted final : ComObject<Counted, ISupportErrorInfo> {
    HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<ISupportErrorInfo>(this)}, riid, ppv); }
    HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_FALSE; }
  };
  ComPtr<ISupportErrorInfo> held;
  ASSERT_EQ(Counted::create_instance(nullptr, ISupportErrorInfo::iid, held.put_void()), S_OK);
  auto c = cache();
  ComPtr<IEnumString> en, clone;
  ASSERT_EQ(c->GetTlnNameEnumerator(held.get(), en.put()), S_OK);
  ASSERT_EQ(en->Clone(clone.put()), S_OK);
  EXPECT_EQ(held->AddRef(), 4u);  // ours, the enumerator's, the clone's, this one
  // Gives back the reference that was taken only to read the count; without this the object would
  // never be destroyed.
  held->Release();
}

TEST_F(Cache, GetterCopyFailureGivesNullAndEFail) {
  vs_xltginfo_t rec{};
  rec.xltgid = id(5);
  cache_store().StoreXltgInfo(rec);
  auto c = cache();
  // The index starts at 0, so the very next task allocation fails. The record is in the store, so
  // the lookup succeeds and the getter fails only in making the copy.
  telvo::testing::fail_task_alloc_at(0);
  vs_xltginfo_t* out = reinterpret_cast<vs_xltginfo_t*>(0x1);
  EXPECT_EQ(c->xltginfo_get(id(5), &out), E_FAIL);
  // Unlike a miss, which leaves the caller's pointer alone, a failed copy sets it to null.
  EXPECT_EQ(out, nullptr);
  telvo::testing::count_task_allocs();
}

// One writer filling the store while a reader asks it (run under ThreadSanitizer once).
TEST_F(Cache, ReaderAndWriterThreads) {
  // The names run from T0 to T49 and repeat, so most rounds bring a new record with a name already
  // held.
  std::thread writer([] {
    for (uint32_t i = 1; i <= 2000; ++i) {
      cache_store().StoreEgInfo2(terminal(i, ("T" + std::to_string(i % 50)).c_str()));
      vs_fpinfo_t f = fixed_part(i);
      cache_store().StoreFpInfo(f);
    }
  });
  std::thread reader([] {
    // What the reader finds depends on timing, so its hits are counted but not checked. The zero
    // id makes it read the very record the writer keeps replacing.
    size_t seen = 0;
    for (int i = 0; i < 2000; ++i) {
      if (cache_store().EgInfo2(id(0))) ++seen;
      if (cache_store().FpInfo(id(static_cast<uint32_t>(i)))) ++seen;
      if (i % 100 == 0) seen += cache_store().TlnNames().size();
    }
    (void)seen;
  });
  writer.join();
  reader.join();
  // i % 50 takes 50 values, and by now both threads have ended, so the number of names is fixed.
  EXPECT_EQ(cache_store().TlnNames().size(), 50u);
}

// ---- copy examples -------------------------------------------------------------------------

class CopyExamples : public ServerTest {};

TEST_F(CopyExamples, EmptyListIsACountOfZeroAndAZeroLengthBlock) {
  vs_sastlninfolist_t empty{};
  telvo::testing::count_task_allocs();
  vs_sastlninfolist_t* c = copy_vs_sastlninfolist_t(&empty);
  ASSERT_NE(c, nullptr);
  // One block for the list itself and one for its elements, which is allocated even with no
  // elements, so the pointer in the copy is not null.
  EXPECT_EQ(telvo::testing::task_allocs(), 2u);
  EXPECT_EQ(c->vs_sastlninfolist_t_len, 0u);
  EXPECT_NE(c->vs_sastlninfolist_t_val, nullptr);
  free_copy_vs_sastlninfolist_t(c);
}

TEST_F(CopyExamples, EmptySearchResultIsThreeBlocks) {
  vs_fpsearchinfo_t empty{};
  telvo::testing::count_task_allocs();
  vs_fpsearchinfo_t* c = copy_vs_fpsearchinfo_t(&empty);
  ASSERT_NE(c, nullptr);
  // The top structure, the cookie and the elements each take a block, the last two with no
  // content.
  EXPECT_EQ(telvo::testing::task_allocs(), 3u);
  free_copy_vs_fpsearchinfo_t(c);
}

TEST_F(CopyExamples, FailedElementsBlockOfASearchResultFreesCookieAndTop) {
  char cookie[6] = {1, 2, 3, 4, 5, 6};
  vs_fpinfo_t parts[2] = {fixed_part(1), fixed_part(2)};
  vs_fpsearchinfo_t src{};
  src.cookie.cookie.cookie_len = 6;
  src.cookie.cookie.cookie_val = cookie;
  src.fpinfolist.vs_fpinfolist_t_len = 2;
  src.fpinfolist.vs_fpinfolist_t_val = parts;
  telvo::testing::fail_task_alloc_at(2);  // top, cookie, elements
  EXPECT_EQ(copy_vs_fpsearchinfo_t(&src), nullptr);
  EXPECT_FALSE(cache_store().FpInfo(id(1)));  // elements are handed over only with the copy
  // The count starts again here, so the three allocations checked below belong to the second copy
  // alone.
  telvo::testing::count_task_allocs();
  vs_fpsearchinfo_t* c = copy_vs_fpsearchinfo_t(&src);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(telvo::testing::task_allocs(), 3u);
  EXPECT_EQ(std::memcmp(c->cookie.cookie.cookie_val, cookie, 6), 0);
  EXPECT_TRUE(cache_store().FpInfo(id(2)));
  free_copy_vs_fpsearchinfo_t(c);
  auto ev = events();
  ASSERT_FALSE(ev.empty());
  // The failed allocation left an event with the number of bytes asked for, here the size of two
  // elements. The second copy succeeds and adds none behind it.
  EXPECT_EQ(ev.back().texts, std::vector<std::string>{std::to_string(2 * sizeof(vs_fpinfo_t))});
}

TEST_F(CopyExamples, FailedInnerListOfTheThirdEntryFreesEverything) {
  vs_tlnrnr_t numbers[3] = {};
  vs_rnpinfo_t entries[3] = {};
  // All entries may point to the same numbers, since the source is only read; each entry in the
  // copy gets an inner block of its own.
  for (int i = 0; i < 3; ++i) {
    entries[i].zweitrnrlist.vs_tlnrnrlist_t_len = 3;
    entries[i].zweitrnrlist.vs_tlnrnrlist_t_val = numbers;
  }
  vs_rnpsearchinfolistinfo_t src{};
  src.rnpinfolist.vs_rnpinfolist_t_len = 3;
  src.rnpinfolist.vs_rnpinfolist_t_val = entries;
  // top, cookie, entries, inner 0, inner 1, inner 2: the sixth allocation fails.
  telvo::testing::fail_task_alloc_at(5);
  // When the sixth allocation fails, five blocks are already held: the top, the empty cookie, the
  // entries and the first two inner lists.
  EXPECT_EQ(copy_vs_rnpsearchinfolistinfo_t(&src), nullptr);  // LeakSanitizer checks the rest
  telvo::testing::count_task_allocs();
}

TEST_F(CopyExamples, StringsOfTheModemEntriesAreCopiedAndNullStaysNull) {
  char name[] = "V.90";
  vs_modemtyp_t modems[2] = {};
  modems[0].name = name;
  vs_serviceparameter2_t src{};
  src.modemlist.vs_modemlist_t_len = 2;
  src.modemlist.vs_modemlist_t_val = modems;
  vs_serviceparameter2_t* c = copy_vs_serviceparameter2_t(&src);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->modemlist.vs_modemlist_t_val[0].name, "V.90");
  // A different address shows that the characters were copied and not just the pointer, so the
  // copy does not depend on the local array.
  EXPECT_NE(c->modemlist.vs_modemlist_t_val[0].name, name);
  EXPECT_EQ(c->modemlist.vs_modemlist_t_val[0].init, nullptr);
  EXPECT_EQ(c->modemlist.vs_modemlist_t_val[1].name, nullptr);
  free_copy_vs_serviceparameter2_t(c);
}

TEST_F(CopyExamples, ElementsPromisedBehindANullPointerFailTheCopy) {
  vs_ulist_t bad{};
  // The length is 4 while the pointer stays null. The copy is refused, as the elements cannot be
  // read and an empty list would hide the mistake.
  bad.vs_ulist_t_len = 4;
  EXPECT_EQ(copy_vs_ulist_t(&bad), nullptr);
}

}  // namespace
}  // namespace telvo_test
