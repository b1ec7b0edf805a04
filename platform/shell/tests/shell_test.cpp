/*
 * Checks the shell helpers at byte level: item-ID lists, the shell allocator and the conversion of
 * a STRRET to 8-bit text. Lists are written out as raw bytes, each item opening with a
 * little-endian 16-bit size that counts itself, and a size of zero ending the list. The tests
 * share no data, but the allocator test sets a failure for a coming call and uses it up before it
 * ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/data_object.h"
#include "platform/shell/folder.h"
#include "platform/shell/idlist.h"
#include "platform/shell/malloc.h"
#include "platform/shell/strret.h"
#include "platform/shell/view.h"

namespace {

using namespace platform::shell;
using Bytes = std::vector<uint8_t>;

TEST(PidlCheck, AcceptsOnlyListsThatLieInsideTheirBuffer) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool ok;
    size_t size;
  };
  // The third row adds up as 3 bytes for the first item, 2 for an item with no data and 2 for the
  // terminator, so 7; the two 9s lie outside the list.
  const Case cases[] = {
      {"bare terminator", {0, 0}, true, 2},
      {"one item", {4, 0, 'a', 'b', 0, 0}, true, 6},
      {"two items, trailing bytes ignored", {3, 0, 'a', 2, 0, 0, 0, 9, 9}, true, 7},
      {"empty buffer", {}, false, 0},
      {"one byte", {0}, false, 0},
      {"cb 1 would never advance", {1, 0, 0, 0}, false, 0},
      {"item runs past the end", {8, 0, 'a', 'b', 0, 0}, false, 0},
      {"terminator missing", {4, 0, 'a', 'b'}, false, 0},
      {"terminator cut in half", {4, 0, 'a', 'b', 0}, false, 0},
      {"huge cb", {0xFF, 0xFF, 0, 0}, false, 0},
  };
  for (const auto& c : cases) {
    size_t size = 0;
    EXPECT_EQ(pidl_check(c.bytes.data(), c.bytes.size(), &size), c.ok) << c.what;
    // The size is compared for accepted lists only; the zeros in the refused rows are fillers.
    if (c.ok) {
      EXPECT_EQ(size, c.size) << c.what;
    }
  }
  EXPECT_FALSE(pidl_check(nullptr, 10));
}

TEST(IdList, WalkersCountItemsAndSize) {
  const Bytes two = {3, 0, 'a', 4, 0, 'b', 'c', 0, 0};
  auto* pidl = reinterpret_cast<LPCITEMIDLIST>(two.data());
  EXPECT_EQ(item_count(pidl), 2u);
  EXPECT_EQ(idlist_size(pidl), 9u);
  LPCITEMIDLIST second = next_item(pidl);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(item_cb(second), 4);
  EXPECT_EQ(next_item(second), nullptr);
  EXPECT_EQ(idlist_size(nullptr), 0u);
  // A lone terminator measures 0 here, although pidl_check reports 2 bytes for it.
  const Bytes empty = {0, 0};
  EXPECT_EQ(idlist_size(reinterpret_cast<LPCITEMIDLIST>(empty.data())), 0u);
}

TEST(ShellMalloc, HandsOutTaskMemoryAndCanBeMadeToFail) {
  IMalloc* malloc = nullptr;
  ASSERT_EQ(SHGetMalloc(&malloc), platform::com::S_OK);
  void* block = malloc->Alloc(16);
  ASSERT_NE(block, nullptr);
  block = malloc->Realloc(block, 64);
  ASSERT_NE(block, nullptr);
  platform::com::CoTaskMemFree(block);  // the same heap as task memory
  malloc->Release();

  platform::shell::testing::fail_next_shgetmalloc(1, platform::com::E_OUTOFMEMORY);
  // Starts as a non-null value, so that the null found after the failed call proves the call
  // cleared it.
  malloc = reinterpret_cast<IMalloc*>(1);
  EXPECT_EQ(SHGetMalloc(&malloc), platform::com::E_OUTOFMEMORY);
  EXPECT_EQ(malloc, nullptr);
  EXPECT_EQ(SHGetMalloc(&malloc), platform::com::S_OK);
  malloc->Release();
  EXPECT_EQ(SHGetMalloc(nullptr), platform::com::E_POINTER);
}

TEST(StrRet, EveryFormReachesTheBuffer) {
  char buf[260];
  STRRET wide;
  wide.uType = STRRET_WSTR;
  wide.pOleStr = platform::com::CoTaskMemDupWide(u"Gr\u00fc\u00dfe");
  ASSERT_EQ(StrRetToBufA(&wide, nullptr, buf, sizeof buf), platform::com::S_OK);
  // The literal is split because a hex escape would otherwise take the "e" as a further digit.
  EXPECT_STREQ(buf, "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(wide.pOleStr, nullptr);  // freed and cleared (ASan checks the free)

  // uType stays unset: the case relies on a new STRRET selecting cStr.
  STRRET narrow;
  std::strcpy(narrow.cStr, "Anlage 1");
  ASSERT_EQ(StrRetToBufA(&narrow, nullptr, buf, sizeof buf), platform::com::S_OK);
  EXPECT_STREQ(buf, "Anlage 1");

  const uint8_t item[] = {8, 0, 'X', 'Y', 'n', 'a', 'm', 0, 0, 0};
  STRRET offset;
  offset.uType = STRRET_OFFSET;
  // Offsets count from the item's start, size field included, so 4 skips the size and "XY".
  offset.uOffset = 4;
  ASSERT_EQ(StrRetToBufA(&offset, reinterpret_cast<LPCITEMIDLIST>(item), buf, sizeof buf), platform::com::S_OK);
  EXPECT_STREQ(buf, "nam");
  offset.uOffset = 8;  // past the item
  EXPECT_EQ(StrRetToBufA(&offset, reinterpret_cast<LPCITEMIDLIST>(item), buf, sizeof buf), platform::com::E_INVALIDARG);

  STRRET bad;
  bad.uType = 7;
  EXPECT_EQ(StrRetToBufA(&bad, nullptr, buf, sizeof buf), platform::com::E_INVALIDARG);
}

TEST(StrRet, ALongTextIsCutBetweenCharacters) {
  STRRET narrow;
  std::strcpy(narrow.cStr, "ab\xC3\xBC");  // "abü": the ü takes two bytes
  // Three bytes fit before the terminating null, which would split the ü, so the whole character
  // is dropped and the call still succeeds.
  char buf[4];
  ASSERT_EQ(StrRetToBufA(&narrow, nullptr, buf, sizeof buf), platform::com::S_OK);
  EXPECT_STREQ(buf, "ab");
}

}  // namespace
