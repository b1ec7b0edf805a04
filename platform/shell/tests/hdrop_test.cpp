#include "platform/shell/hdrop.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/bytes.h"
#include "platform/shell/global_memory.h"

namespace {

using platform::shell::BuildHdropBytes;
using platform::shell::ReadHdropBytes;

TEST(Hdrop, ABuiltBlockReadsBackItsNames) {
  const std::vector<std::string> paths{"/home/anna/Ansage 1.wav", "/tmp/Grüße.txt", "/x/\xF0\x9F\x93\x9E.g726"};
  auto bytes = BuildHdropBytes(paths);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(platform::get_u32(bytes->data(), 0), 20u);
  EXPECT_EQ(platform::get_u32(bytes->data(), 16), 1u);  // wide names
  EXPECT_EQ(bytes->size() % 2, 0u);
  EXPECT_EQ(ReadHdropBytes(bytes->data(), bytes->size()), paths);

  // Through a memory block, as a data object hands it over.
  platform::shell::HGLOBAL block = platform::shell::BuildHdrop(paths);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(platform::shell::ReadHdrop(block), paths);
  EXPECT_EQ(platform::shell::GlobalLockCount(block), 0u);
  platform::shell::GlobalFree(block);

  // No names: the header and the list's end only.
  auto empty = BuildHdropBytes({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 22u);
  EXPECT_EQ(ReadHdropBytes(empty->data(), empty->size()), std::vector<std::string>{});
  EXPECT_FALSE(BuildHdropBytes({"a", ""}));
  EXPECT_FALSE(BuildHdropBytes({std::string("a\0b", 3)}));
}

// 8-bit names, as older programs put them.
TEST(Hdrop, NarrowBlocksAreRead) {
  std::vector<uint8_t> b(20, 0);
  platform::put_u32(b.data(), 0, 20);
  for (char c : std::string("/a/one\0/b/two\0\0", 15)) b.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(ReadHdropBytes(b.data(), b.size()), (std::vector<std::string>{"/a/one", "/b/two"}));
}

// A block from outside is read only within its size, and a malformed one names nothing.
TEST(Hdrop, MalformedBlocksAreRefused) {
  const std::vector<uint8_t> good = *BuildHdropBytes({"/a", "/bc"});
  auto with = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    return b;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 19)},
      {"names before the header's end", with([](auto& b) { platform::put_u32(b.data(), 0, 8); })},
      {"names beyond the block", with([](auto& b) { platform::put_u32(b.data(), 0, 4000); })},
      {"no end of the list", std::vector<uint8_t>(good.begin(), good.end() - 2)},
      {"a name cut in half", std::vector<uint8_t>(good.begin(), good.end() - 5)},
      {"a lone surrogate", with([](auto& b) { platform::put_u16(b.data(), 20, 0xD800); })},
      {"narrow without the list's end", with([](auto& b) {
         platform::put_u32(b.data(), 16, 0);
         b.assign(b.begin(), b.begin() + 20);
         for (char c : std::string("/a\0/b\0", 6)) b.push_back(static_cast<uint8_t>(c));
       })},
  };
  for (const auto& c : cases) EXPECT_FALSE(ReadHdropBytes(c.bytes.data(), c.bytes.size())) << c.what;
  EXPECT_FALSE(ReadHdropBytes(nullptr, 40));
  EXPECT_FALSE(platform::shell::ReadHdrop(nullptr));
}

}  // namespace

namespace {

// A format registered by name has a number of its own from 0xC000 on, the same for the same name
// in any case, and gives its name back; any other number, a standard format's among them, names
// nothing.
TEST(ClipboardFormats, ARegisteredFormatGivesItsNameBackAndOtherNumbersNone) {
  using platform::shell::ClipboardFormatName;
  using platform::shell::RegisterClipboardFormat;
  const auto own = RegisterClipboardFormat("ZltTestFormat");
  ASSERT_GE(own, 0xC000);
  EXPECT_EQ(RegisterClipboardFormat("zlttestformat"), own);
  EXPECT_EQ(ClipboardFormatName(own), "ZltTestFormat");
  const auto other = RegisterClipboardFormat("ZltTestFormat2");
  EXPECT_NE(other, own);
  EXPECT_EQ(ClipboardFormatName(other), "ZltTestFormat2");
  EXPECT_EQ(ClipboardFormatName(15), "") << "a standard format has no registered name";
  EXPECT_EQ(ClipboardFormatName(static_cast<platform::shell::CLIPFORMAT>(other + 1)), "") << "a number never given";
  EXPECT_EQ(RegisterClipboardFormat(""), 0);
}

}  // namespace
