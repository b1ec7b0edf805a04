/*
 * Checks the item-list wrapper and the free functions beside it by comparing their results, byte
 * for byte, with lists built by hand. A list here is a run of items, each led by a 16-bit size,
 * closed by a zero size. Hand-built lists live in vectors and are only lent to the wrapper, while
 * lists that come out of a call or a Detach are freed with ShellFree. Armed allocation failures
 * and an in-memory event log are shared process state, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ferovan/pidl.h"
#include "ferovan/tagged_item.h"
#include "platform/com/runtime.h"
#include "platform/com/test_support.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "platform/shell/malloc.h"

namespace {

using namespace Ferovan;
using Bytes = std::vector<uint8_t>;
using platform::com::E_INVALIDARG;
using platform::com::E_OUTOFMEMORY;
using platform::com::S_OK;

// A list written by hand: each string is one item's data (cb is added), then the terminator.
Bytes list_of(std::initializer_list<std::string> items) {
  Bytes b;
  for (const auto& s : items) {
    // The size counts its own two bytes and is stored low byte first: "abc" becomes 05 00 61 62
    // 63.
    uint16_t cb = static_cast<uint16_t>(s.size() + 2);
    b.push_back(cb & 0xFF);
    b.push_back(cb >> 8);
    b.insert(b.end(), s.begin(), s.end());
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

// The result points into the vector, so it is valid only while that vector lives and is not
// resized. A temporary vector lasts just to the end of the full expression.
LPCITEMIDLIST as_list(const Bytes& b) { return reinterpret_cast<LPCITEMIDLIST>(b.data()); }

// The size covers the closing terminator, so the result compares directly with what list_of
// builds.
Bytes bytes_of(LPCITEMIDLIST p) {
  size_t n = platform::shell::idlist_size(p);
  auto* b = reinterpret_cast<const uint8_t*>(p);
  return Bytes(b, b + n);
}

class PidlTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::eventlog::testing::use_memory_log(); }
  // An armed failure that no allocation used up would otherwise hit the next test.
  void TearDown() override {
    platform::com::testing::reset_com_state();
    platform::shell::testing::fail_next_shgetmalloc(0);
    platform::eventlog::testing::reset_eventlog_state();
  }
  std::vector<platform::eventlog::Event> events() {
    std::vector<platform::eventlog::Event> out;
    platform::eventlog::log().read_all(&out);
    return out;
  }
};

TEST_F(PidlTest, CreateMakesOneItemThatTheCallerTakesOut) {
  Bytes payload(30);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i + 1);
  CPidl pidl;
  ASSERT_TRUE(pidl.Create(payload.data(), 30));
  // The object does not own a list made by Create, so its destructor will not free it; the test
  // must take it out with Detach and free it.
  EXPECT_FALSE(pidl.owned());
  Bytes bytes = bytes_of(pidl.list());
  // 2 size bytes + 30 payload bytes + 2 terminator bytes = 34, while the item's own size is 32.
  ASSERT_EQ(bytes.size(), 34u);
  EXPECT_EQ(bytes[0] | (bytes[1] << 8), 32);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), bytes.begin() + 2));
  EXPECT_EQ(bytes[32], 0);
  EXPECT_EQ(bytes[33], 0);
  ShellFree(pidl.Detach());
  EXPECT_TRUE(pidl.empty());

  // A payload whose cb would not fit in 16 bits is refused, not wrapped round.
  Bytes big(0xFFFF);
  CPidl refused;
  // 0xFFFE + 2 is 0x10000, which would wrap to 0 and read as a terminator; 0xFFFD + 2 is 0xFFFF,
  // the largest size that fits.
  EXPECT_FALSE(refused.Create(big.data(), 0xFFFE));
  EXPECT_TRUE(refused.Create(big.data(), 0xFFFD));
  ShellFree(refused.Detach());
}

TEST_F(PidlTest, IsEqualAndIsParentOf) {
  // The sizes are 6 and 7. The case with the other cut has the same joined text but sizes 7 and 6,
  // so a comparison that ignored item borders would wrongly match.
  const Bytes a = list_of({"ZLTa", "SYSbb"});
  struct Case {
    const char* what;
    Bytes other;
    bool equal;
    bool parent;
  };
  const Case cases[] = {
      {"same items", list_of({"ZLTa", "SYSbb"}), true, false},
      {"one payload byte differs", list_of({"ZLTa", "SYSbc"}), false, false},
      {"prefix of this", list_of({"ZLTa"}), false, false},
      {"one item deeper", list_of({"ZLTa", "SYSbb", "x"}), false, true},
      {"two items deeper", list_of({"ZLTa", "SYSbb", "x", "y"}), false, false},
      {"deeper under another parent", list_of({"ZLTa", "SYSbc", "x"}), false, false},
      {"same bytes, other cut", list_of({"ZLTaS", "YSbb"}), false, false},
      {"empty", list_of({}), false, false},
  };
  CPidl pidl(as_list(a));
  for (const auto& c : cases) {
    EXPECT_EQ(pidl.IsEqual(as_list(c.other)), c.equal) << c.what;
    // Parent means exactly one level up: the other list must hold all of these items plus one
    // more.
    EXPECT_EQ(pidl.IsParentOf(as_list(c.other)), c.parent) << c.what;
  }

  CPidl empty;
  const Bytes terminator = list_of({});
  EXPECT_TRUE(empty.IsEqual(nullptr));
  EXPECT_TRUE(empty.IsEqual(as_list(terminator)));
  EXPECT_FALSE(empty.IsParentOf(nullptr));
  // The empty list is parent of a one-item list but not of the two-item list below.
  EXPECT_TRUE(empty.IsParentOf(as_list(list_of({"one"}))));
  EXPECT_FALSE(empty.IsParentOf(as_list(a)));
}

TEST_F(PidlTest, CopyParentAndCopyTo) {
  const Bytes three = list_of({"a1", "b22", "c333"});
  CPidl pidl(as_list(three));
  LPITEMIDLIST parent = nullptr;
  ASSERT_EQ(pidl.CopyParent(&parent), S_OK);
  EXPECT_EQ(bytes_of(parent), list_of({"a1", "b22"}));
  ShellFree(parent);

  const Bytes one = list_of({"a1"});
  CPidl single(as_list(one));
  platform::com::testing::fail_next_task_allocs(1);  // any allocation would fail the call otherwise
  EXPECT_EQ(single.CopyParent(&parent), E_INVALIDARG);
  // The pointer still held the list freed above, so null here shows that a refused call clears its
  // output.
  EXPECT_EQ(parent, nullptr);
  EXPECT_EQ(CPidl().CopyParent(&parent), E_INVALIDARG);
  // The refused calls allocated nothing, so the failure is still armed and would break the CopyTo
  // that follows.
  platform::com::testing::reset_com_state();

  LPITEMIDLIST copy = nullptr;
  ASSERT_EQ(pidl.CopyTo(&copy), S_OK);
  EXPECT_EQ(bytes_of(copy), three);
  ShellFree(copy);
  // An empty list copies to a bare terminator that a receiver can walk.
  ASSERT_EQ(CPidl().CopyTo(&copy), S_OK);
  EXPECT_EQ(platform::shell::item_cb(copy), 0);
  ShellFree(copy);

  EXPECT_EQ(CopyIdList(nullptr), nullptr);
  LPITEMIDLIST whole = CopyIdList(as_list(three));
  EXPECT_EQ(bytes_of(whole), three);
  ShellFree(whole);
}

TEST_F(PidlTest, AssignAppendAndAppendItem) {
  const Bytes root = list_of({"ROOT"});
  const Bytes child = list_of({"kid", "grand"});

  CPidl pidl;
  pidl.Append(as_list(root));  // empty object: an owned copy
  EXPECT_TRUE(pidl.owned());
  EXPECT_NE(pidl.list(), as_list(root));
  EXPECT_EQ(bytes_of(pidl.list()), root);

  LPITEMIDLIST before = pidl.list();
  pidl.Append(nullptr);
  pidl.Append(as_list(list_of({})));
  // The same pointer shows that appending null or a bare terminator does not rebuild the list.
  EXPECT_EQ(pidl.list(), before);

  pidl.Append(as_list(child));
  EXPECT_EQ(bytes_of(pidl.list()), list_of({"ROOT", "kid", "grand"}));

  const Bytes item = list_of({"leaf"});
  // AppendItem takes a single item, here the first one in the buffer.
  pidl.AppendItem(reinterpret_cast<const SHITEMID*>(item.data()));
  EXPECT_EQ(bytes_of(pidl.list()), list_of({"ROOT", "kid", "grand", "leaf"}));

  // Out of memory: the object keeps what it held.
  before = pidl.list();
  platform::com::testing::fail_next_task_allocs(1);
  pidl.Append(as_list(child));
  EXPECT_EQ(pidl.list(), before);
  EXPECT_EQ(bytes_of(pidl.list()), list_of({"ROOT", "kid", "grand", "leaf"}));

  // Assign over a borrowed list leaves the borrowed list alone and owns its copy.
  CPidl borrowed(as_list(root));
  borrowed.Assign(as_list(child));
  EXPECT_TRUE(borrowed.owned());
  EXPECT_EQ(bytes_of(borrowed.list()), child);
  EXPECT_EQ(bytes_of(as_list(root)), root);
  borrowed.Assign(borrowed.list());  // its own list: kept, not freed and read
  EXPECT_EQ(bytes_of(borrowed.list()), child);

  CPidl copy(pidl);
  EXPECT_TRUE(copy.owned());
  EXPECT_TRUE(copy.IsEqual(pidl.list()));
  // Two owners of one block would free it twice, so the copy must have its own.
  EXPECT_NE(copy.list(), pidl.list());
}

TEST_F(PidlTest, BorrowedListsSurviveTheWrapper) {
  Bytes shell_list = list_of({"abc"});
  { CPidl view(as_list(shell_list)); }  // freeing a vector's buffer would stop ASan here
  EXPECT_EQ(shell_list, list_of({"abc"}));
}

TEST_F(PidlTest, ListsFromOutsideAreCheckedBeforeUse) {
  CPidl pidl;
  const Bytes good = list_of({"abc", "de"});
  // The full list is 5 + 4 + 2 = 11 bytes; this one has 10 and ends halfway through its
  // terminator.
  const Bytes cut(good.begin(), good.end() - 1);
  Bytes wild = good;
  wild[0] = 0x40;  // first item claims more bytes than arrived
  EXPECT_FALSE(pidl.AssignFromBytes(cut.data(), cut.size()));
  EXPECT_FALSE(pidl.AssignFromBytes(wild.data(), wild.size()));
  EXPECT_TRUE(pidl.empty());
  ASSERT_TRUE(pidl.AssignFromBytes(good.data(), good.size()));
  EXPECT_TRUE(pidl.owned());
  EXPECT_EQ(bytes_of(pidl.list()), good);
}

TEST_F(PidlTest, AllocatorFailuresAreReportedAsEvents) {
  // A non-null start value makes the null checks below prove that a failed call clears the output.
  void* block = reinterpret_cast<void*>(1);
  platform::shell::testing::fail_next_shgetmalloc(1, platform::com::E_FAIL);
  EXPECT_EQ(ShellAlloc(10, &block), platform::com::E_FAIL);
  EXPECT_EQ(block, nullptr);

  platform::com::testing::fail_next_task_allocs(1);
  EXPECT_EQ(ShellAlloc(34, &block), E_OUTOFMEMORY);
  EXPECT_EQ(block, nullptr);

  // Read before the next armed failure, so just the two failures above are counted. The first
  // event names the call that failed, the second gives the requested size.
  auto log = events();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].id, 0xC0000007u);
  EXPECT_EQ(log[0].texts, std::vector<std::string>{"SHGetMalloc"});
  EXPECT_EQ(log[1].id, 0xC0000004u);
  EXPECT_EQ(log[1].texts, std::vector<std::string>{"34"});

  CPidl pidl;
  platform::com::testing::fail_next_task_allocs(1);
  EXPECT_FALSE(pidl.Create("xyz", 3));
  EXPECT_TRUE(pidl.empty());
}

// Tagged items keep the layouts that folders store and hand on: the 3-letter tag with version 1
// (or the stored version), and 4-letter tags with or without a version byte.
TEST_F(PidlTest, TaggedItemsKeepTheirStoredLayouts) {
  struct Case {
    ItemHead head;
    std::string bytes;  // after cb, for the key 0x04030201
  };
  // The key is stored low byte first, and the explicit lengths are tag + optional version + 4 key
  // bytes: 3+1+4, 4+1+4 or 4+0+4.
  const Case cases[] = {
      {TagHead("muk"), std::string("muk\x01\x01\x02\x03\x04", 8)},
      {TagHead("h32", 3), std::string("h32\x03\x01\x02\x03\x04", 8)},
      {Tag4Head("VTel", true), std::string("VTel\x01\x01\x02\x03\x04", 9)},
      {Tag4Head("RTel", false), std::string("RTel\x01\x02\x03\x04", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    LPITEMIDLIST item = MakeTaggedItem(c.head, uint32_t{0x04030201});
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(bytes_of(item), list_of({c.bytes}));
    EXPECT_TRUE(IsTaggedItem(item, c.head, 4));
    EXPECT_FALSE(IsTaggedItem(item, c.head, 2));
    EXPECT_EQ(TaggedItemKey<uint32_t>(item, c.head), 0x04030201u);
    ShellFree(item);
  }
  // Another version, tag or width is another kind of item.
  const Bytes other_version = list_of({std::string("h32\x01\x01\x02\x03\x04", 8)});
  EXPECT_FALSE(IsTaggedItem(as_list(other_version), TagHead("h32", 3), 4));
  // The stored version is 1, so a head asking for version 3 refuses the item, while the bare tag
  // accepts it.
  EXPECT_TRUE(IsTaggedItem(as_list(other_version), "h32", 4));
  // Reading a key from an item that does not match the head throws instead of returning a value.
  EXPECT_THROW(TaggedItemKey<uint32_t>(as_list(other_version), Tag4Head("h32x", false)), CPidlContainer::e_unknown_pidl);
  EXPECT_EQ(MakeTaggedItem(TagHead("abc"), Bytes(kMaxTaggedKey + 1).data(), kMaxTaggedKey + 1), nullptr);
}

}  // namespace
