// The view-state record: exact bytes, reading back, damaged records and applying columns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frvlistpane/view_state.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "ui/scripted_host.h"
#include "ui/window.h"

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using frvlistpane::ApplyColumnState;
using frvlistpane::ReadColumnState;
using frvlistpane::ReadViewStateHeader;
using frvlistpane::WriteViewState;

namespace {

// A plain window that gives the list controls a parent; it adds no behaviour to ui::Window.
class Owner : public ui::Window {};

// The position is put back to 0 after the write, so a reader starts at the first byte. Empty input
// skips the write and gives an empty stream. The check is an EXPECT because ASSERT macros work
// only in functions returning void.
com::ComPtr<com::IStream> stream_of(const std::vector<uint8_t>& bytes) {
  com::ComPtr<com::IStream> s;
  EXPECT_EQ(com::CreateMemoryStream(s.put()), com::S_OK);
  if (!bytes.empty()) s->Write(bytes.data(), static_cast<com::ULONG>(bytes.size()), nullptr);
  s->Seek(0, com::STREAM_SEEK_SET, nullptr);
  return s;
}

// Takes the size of the whole stream from Stat, whatever the position, so bytes left behind a
// record show up too. It leaves the position after the last byte read; a caller that reads the
// stream again has to seek back first.
std::vector<uint8_t> contents(com::IStream* s) {
  uint64_t size = 0;
  s->Stat(&size);
  std::vector<uint8_t> bytes(size);
  s->Seek(0, com::STREAM_SEEK_SET, nullptr);
  com::ULONG done = 0;
  s->Read(bytes.data(), static_cast<com::ULONG>(size), &done);
  bytes.resize(done);
  return bytes;
}

// A stream whose reads or writes fail, or write short, after a number of calls.
struct BrokenStream : com::IStream {
  // How many calls still succeed; reads and writes count down the same number, Seek and SetSize do
  // not.
  int calls_left = 0;
  HRESULT failure = com::E_FAIL;
  bool short_write = false;
  HRESULT QueryInterface(com::REFIID, void**) override { return com::E_NOINTERFACE; }
  // Constant counts: the tests keep this stream on the stack, so a Release must never delete it.
  com::ULONG AddRef() override { return 1; }
  com::ULONG Release() override { return 1; }
  HRESULT Read(void* buffer, com::ULONG count, com::ULONG* done) override {
    if (calls_left-- <= 0) return failure;
    std::memset(buffer, 0, count);
    // The one 6-byte read is the header: length 14, the signature and version 3. Without it a
    // reader would stop there and never reach the later fields.
    if (count == 6) std::memcpy(buffer, "\x0e\x00LVS\x03", 6);
    // Mode 4 is details, which makes the reader go on to the column count. With calls_left 3, the
    // header leaves 2, the flags 1 and the mode 0, so the mode reads as 4 and the count read after
    // it fails.
    if (count == 2 && calls_left == 0) static_cast<uint8_t*>(buffer)[0] = 4;  // the mode read
    if (done) *done = count;
    return com::S_OK;
  }
  HRESULT Write(const void*, com::ULONG count, com::ULONG* done) override {
    if (calls_left-- <= 0) {
      if (!short_write) return failure;
      // Reports success with one byte too few, so only a caller that compares the written count
      // with the requested one notices.
      if (done) *done = count - 1;
      return com::S_OK;
    }
    if (done) *done = count;
    return com::S_OK;
  }
  HRESULT Seek(int64_t, com::DWORD, uint64_t*) override { return com::S_OK; }
  HRESULT SetSize(uint64_t) override { return com::E_FAIL; }  // its result is not used
  HRESULT Commit(com::DWORD) override { return com::S_OK; }
  HRESULT Stat(uint64_t*) override { return com::E_NOTIMPL; }
};

class ViewState : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::make_temp_dir("frvlvs");
    trace_file_ = dir_ + "/trace.log";
    setenv("FRV_TRACE", "frvlistpane:3", 1);
    setenv("FRV_TRACE_FILE", trace_file_.c_str(), 1);
    // The settings come from the environment, so they are read again after each change, here and
    // in TearDown.
    platform::trace_reload_settings();
  }
  void TearDown() override {
    unsetenv("FRV_TRACE");
    unsetenv("FRV_TRACE_FILE");
    platform::trace_reload_settings();
    platform::remove_tree(dir_);
  }
  // The traces written since the last call.
  std::string take_traces() {
    std::ifstream in(trace_file_);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    // Empties the file so that the next call returns only what was traced in between.
    std::ofstream(trace_file_, std::ios::trunc).close();
    return text.str();
  }
  // Each call adds another list under its own id, from 1 up. The list belongs to owner_, so the
  // reference is good for the length of one test.
  ui::ListControl& list_with(const std::vector<int>& widths) {
    ui::ListControl& l = *owner_.add(static_cast<int>(++controls_), ui::Kind::ListView).list;
    for (size_t i = 0; i < widths.size(); ++i)
      l.insert_column(static_cast<int>(i), {"c" + std::to_string(i), ui::LVCFMT_LEFT, widths[i], 0});
    return l;
  }

  // The order of these members matters: scope_ is built from host_, and owner_ with its controls
  // is destroyed before both.
  ui::ScriptedHost host_;
  ui::HostScope scope_{host_};
  Owner owner_;
  int controls_ = 0;
  std::string dir_, trace_file_;
};

// Numbers are little-endian: width 300 is 0x012C, stored as 2C 01. Widths take two bytes and order
// entries four, so the length is 6 + 4 + 2 + 2 + 3 * 2 + 3 * 4 = 32.
const std::vector<uint8_t> kThreeColumns = {
    0x20, 0x00, 'L', 'V', 'S', 0x03,  // length 32, signature, version
    0x41, 0x00, 0x10, 0x00,           // folder flags 0x00100041
    0x04, 0x00,                       // details
    0x03, 0x00,                       // three columns
    0x64, 0x00, 0x32, 0x00, 0x2C, 0x01,                                // widths 100, 50, 300
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // order 2, 0, 1
};

TEST_F(ViewState, WritesTheExactRecordAndReadsItBack) {
  ui::ListControl& list = list_with({100, 50, 300});
  ASSERT_TRUE(list.set_column_order({2, 0, 1}));
  // 40 bytes, 8 more than the new record; the comparison below holds only if the write also cuts
  // the stream to 32.
  auto s = stream_of({0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                      0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                      0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});  // an older, longer record
  ASSERT_EQ(WriteViewState(s.get(), 0x00100041, 4, list), com::S_OK);
  EXPECT_EQ(contents(s.get()), kThreeColumns);

  s->Seek(0, com::STREAM_SEEK_SET, nullptr);
  int count = 0;
  std::vector<int> widths, order;
  ASSERT_EQ(ReadColumnState(s.get(), &count, widths, order), com::S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(widths, (std::vector<int>{100, 50, 300}));
  EXPECT_EQ(order, (std::vector<int>{2, 0, 1}));

  // Starts with other widths and the default order, so the values checked below can only come from
  // the record.
  ui::ListControl& fresh = list_with({10, 10, 10});
  EXPECT_TRUE(ApplyColumnState(fresh, count, widths, order));
  EXPECT_EQ(fresh.column(2).width, 300);
  EXPECT_EQ(fresh.column_order(), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(take_traces(), "");
}

TEST_F(ViewState, ListWithoutColumnsAndListModeRecords) {
  auto s = stream_of({});
  ASSERT_EQ(WriteViewState(s.get(), 0x1, 3, list_with({})), com::S_OK);
  // Without columns the record ends after the zero count: 6 + 4 + 2 + 2 = 14, or 0x0E.
  EXPECT_EQ(contents(s.get()), (std::vector<uint8_t>{0x0E, 0, 'L', 'V', 'S', 3, 1, 0, 0, 0, 3, 0, 0, 0}));

  s->Seek(0, com::STREAM_SEEK_SET, nullptr);
  uint32_t flags = 0, mode = 0;
  EXPECT_EQ(ReadViewStateHeader(s.get(), &flags, &mode), com::S_OK);
  EXPECT_EQ(flags, 1u);
  EXPECT_EQ(mode, 3u);

  // Not details: the columns are not read and keep what the folder gave.
  s->Seek(0, com::STREAM_SEEK_SET, nullptr);
  // -1 is no possible count, so finding it unchanged shows that S_FALSE came back before the count
  // was stored.
  int count = -1;
  std::vector<int> widths, order;
  EXPECT_EQ(ReadColumnState(s.get(), &count, widths, order), com::S_FALSE);
  EXPECT_EQ(count, -1);
  EXPECT_TRUE(widths.empty());
}

TEST_F(ViewState, DamagedRecordsFailWithTheFieldTheyStopAt) {
  auto with_version = kThreeColumns;
  // Byte 5 is the version; byte 3, changed below, is the V of the signature. Both give the same
  // trace as a header cut short.
  with_version[5] = 2;
  auto with_signature = kThreeColumns;
  with_signature[3] = 'X';
  auto cut = [](size_t n) { return std::vector<uint8_t>(kThreeColumns.begin(), kThreeColumns.begin() + n); };
  struct Case {
    std::vector<uint8_t> bytes;
    const char* trace;
  };
  // The cuts follow the field offsets: flags at 6, mode at 10, count at 12, widths at 14, order at
  // 20. cut(17) ends inside the second width, and cut(31) lacks only the last byte of the order.
  const Case cases[] = {
      {{}, "cannot read view state header"},
      {cut(5), "cannot read view state header"},
      {with_version, "cannot read view state header"},
      {with_signature, "cannot read view state header"},
      {cut(9), "cannot read view state (folder flags)"},
      {cut(11), "cannot read view state (view mode)"},
      {cut(13), "cannot read view state (column count)"},
      {cut(17), "cannot read view state (column widths)"},
      {cut(20), "cannot read view state (column order)"},  // cut right after the widths
      {cut(31), "cannot read view state (column order)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    auto s = stream_of(c.bytes);
    int count = 0;
    std::vector<int> widths, order;
    EXPECT_EQ(ReadColumnState(s.get(), &count, widths, order), com::E_FAIL);
    // Taken once per case, so a trace from an earlier case cannot satisfy this one.
    const std::string traces = take_traces();
    EXPECT_NE(traces.find(std::string("frvlistpane 1 ") + c.trace), std::string::npos) << traces;
  }
}

TEST_F(ViewState, StreamFailuresAreReturnedAsTheyCame) {
  const HRESULT denied = com::STG_E_ACCESSDENIED;
  ui::ListControl& list = list_with({100, 50});
  for (int at = 0; at < 8; ++at) {  // header, flags, mode, count, 2 widths, 2 order entries
    SCOPED_TRACE(at);
    BrokenStream s;
    s.calls_left = at;
    s.failure = denied;
    EXPECT_EQ(WriteViewState(&s, 0, 4, list), denied);
    BrokenStream short_one;
    short_one.calls_left = at;
    short_one.short_write = true;
    // A short write has no failure code of its own, so the writer must turn it into E_FAIL.
    EXPECT_EQ(WriteViewState(&short_one, 0, 4, list), com::E_FAIL);
  }
  BrokenStream whole;
  // Eight is exactly the number of writes for two columns, which shows that the loop above reached
  // every one of them.
  whole.calls_left = 8;
  EXPECT_EQ(WriteViewState(&whole, 0, 4, list), com::S_OK);

  // Reads: header, flags, mode, count; the failure's own HRESULT comes back.
  for (int at = 0; at < 4; ++at) {
    SCOPED_TRACE(at);
    BrokenStream s;
    s.calls_left = at;
    s.failure = denied;
    int count = 0;
    std::vector<int> widths, order;
    EXPECT_EQ(ReadColumnState(&s, &count, widths, order), denied);
  }
  take_traces();
}

TEST_F(ViewState, StoredColumnsApplyOnlyWhereTheyFit) {
  // Four stored columns for a folder that now has five: four widths, no order.
  ui::ListControl& five = list_with({1, 2, 3, 4, 5});
  // False means the order was not applied, even though the widths were. A differing column count
  // is an ordinary case and leaves no trace, unlike the damaged orders below.
  EXPECT_FALSE(ApplyColumnState(five, 4, {10, 20, 30, 40}, {3, 2, 1, 0}));
  EXPECT_EQ(five.column(3).width, 40);
  EXPECT_EQ(five.column(4).width, 5);
  EXPECT_EQ(five.column_order(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(take_traces(), "");

  // An order that names a column twice or one that does not exist is ignored; widths stay.
  const std::vector<std::vector<int>> damaged = {{0, 0, 1}, {0, 1, 3}, {-1, 0, 1}};
  for (const auto& order : damaged) {
    // A new list for each order, so widths set in one round cannot hide a failure in the next.
    ui::ListControl& three = list_with({1, 2, 3});
    EXPECT_FALSE(ApplyColumnState(three, 3, {7, 8, 9}, order));
    EXPECT_EQ(three.column(2).width, 9);
    EXPECT_EQ(three.column_order(), (std::vector<int>{0, 1, 2}));
    EXPECT_NE(take_traces().find("frvlistpane 1 stored column order ignored"), std::string::npos);
  }
}

}  // namespace
