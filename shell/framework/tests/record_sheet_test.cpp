// The record sheet over a one-record binding, pressed as a person presses it: what OK, Apply and
// Cancel write, what the sheet answers, and a failed write keeping the sheet open with its change.
#include "ferovan/record_sheet.h"

#include <gtest/gtest.h>

#include <memory>

#include "ui/scripted_host.h"

namespace record_sheet_test {

struct Record {
  uint32_t id;
  uint16_t flags;
};

// The stored record, its writes, and a switch that makes them fail.
struct Store {
  static inline Record stored{};
  static inline int writes = 0;
  static inline bool fail = false;
};

struct ReadRecord {
  bool operator()(const int&, Record& read) const {
    read = Store::stored;
    return true;
  }
};
struct WriteRecord {
  bool operator()(const Record& read, const Record& edited) const {
    return Ferovan::write_if_changed(read, edited, [&] {
      ++Store::writes;
      if (Store::fail) return false;
      Store::stored = edited;
      return true;
    });
  }
};
using Binding = vspi::VspiImpl<int, Record, ReadRecord, WriteRecord, ReadRecord>;

using platform::ui::SheetButton;

class RecordSheetTest : public ::testing::Test {
 protected:
  platform::ui::ScriptedHost host;
  platform::ui::HostScope scope{host};
  Binding binding;
  Ferovan::RecordSheet<Binding> sheet{"Record", binding};

  void SetUp() override {
    Store::stored = Record{1, 0x11};
    Store::writes = 0;
    Store::fail = false;
    ASSERT_TRUE(binding.Init(1, true));
    sheet.add_page(page);
  }
  // What a page's data exchange does with a person's change.
  void edit(uint16_t flags) {
    Record r = *binding.Get(true);
    r.flags = flags;
    binding.Set(r);
    page->set_modified();
  }
  std::shared_ptr<platform::ui::PropertyPage> page =
      std::make_shared<platform::ui::PropertyPage>(platform::ui::ResourceRef{}, 0);
};

// OK ends the sheet with S_OK whether or not it wrote; Cancel alone answers S_FALSE, and after an
// Apply that wrote S_OK.
TEST_F(RecordSheetTest, TheAnswerSaysWhetherTheSheetWasAcceptedOrWrote) {
  struct Case {
    const char* what;
    bool change, apply_first;
    SheetButton end;
    platform::com::HRESULT answer;
    bool wrote;
    uint16_t stored;
  };
  const Case cases[] = {
      {"OK with a change", true, false, SheetButton::Ok, platform::com::S_OK, true, 0x55},
      {"OK without a change", false, false, SheetButton::Ok, platform::com::S_OK, false, 0x11},
      {"Cancel with a change", true, false, SheetButton::Cancel, platform::com::S_FALSE, false, 0x11},
      {"Apply, then Cancel", true, true, SheetButton::Cancel, platform::com::S_OK, true, 0x55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store::stored = Record{1, 0x11};
    Store::writes = 0;
    Binding fresh;
    ASSERT_TRUE(fresh.Init(1, true));
    Ferovan::RecordSheet<Binding> one("Record", fresh);
    const auto page = std::make_shared<platform::ui::PropertyPage>(platform::ui::ResourceRef{}, 0);
    one.add_page(page);
    host.expect_sheet("Record", [&](platform::ui::PropertySheet& s) {
      if (c.change) {
        Record r = *fresh.Get(true);
        r.flags = 0x55;
        fresh.Set(r);
        page->set_modified();
      }
      if (c.apply_first) {
        EXPECT_TRUE(s.press(SheetButton::Apply));
      }
      s.press(c.end);
    });
    EXPECT_EQ(one.Show(0), c.answer);
    EXPECT_EQ(one.wrote(), c.wrote);
    EXPECT_EQ(Store::stored.flags, c.stored);
    EXPECT_EQ(Store::writes, c.wrote ? 1 : 0);
  }
}

// A write that fails keeps the sheet open with its change; the next OK offers the same change
// again and ends the sheet.
TEST_F(RecordSheetTest, AFailedWriteKeepsTheSheetOpenAndTheNextOkWritesTheSameChange) {
  host.expect_sheet("Record", [&](platform::ui::PropertySheet& s) {
    edit(0x77);
    Store::fail = true;
    EXPECT_FALSE(s.press(SheetButton::Ok)) << "the sheet closed over a failed write";
    EXPECT_EQ(Store::stored.flags, 0x11);
    EXPECT_EQ(binding.Get(true)->flags, 0x77) << "the change was lost";
    Store::fail = false;
    EXPECT_TRUE(s.press(SheetButton::Ok));
  });
  EXPECT_EQ(sheet.Show(0), platform::com::S_OK);
  EXPECT_TRUE(sheet.wrote());
  EXPECT_EQ(Store::writes, 2);
  EXPECT_EQ(Store::stored.flags, 0x77);
}

}  // namespace record_sheet_test
