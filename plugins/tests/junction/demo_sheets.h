// The fixture's records and its dialogs: the records live in a store of the process as a
// telephone system keeps its objects; a property sheet edits one record through a
// record binding (read once, write only what changed, keep the sheet open on a failed write) and
// a two-page wizard creates one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ferovan/bindings.h"
#include "platform/com/unknown.h"
#include "ui/types.h"

namespace zltdemo {

// One record: its number (1-9999), the folder record it lies in (0: the top folder), whether
// it is a folder itself, and its name (at most 23 characters, NUL-padded).
struct DemoRecord {
  uint16_t number;
  uint16_t parent;
  uint8_t folder;
  uint8_t reserved[3];
  char name[24];
};
static_assert(sizeof(DemoRecord) == 32);

DemoRecord make_record(uint16_t number, const std::string& name, uint16_t parent = 0, bool folder = false);
std::string name_of(const DemoRecord& record);

// The records of the process, in the order they were made. Writes and creations can be made to
// fail, as a telephone system's can.
class DemoStore {
 public:
  static DemoStore& instance();
  // Back to the six records the demo starts with.
  void reset();

  std::vector<DemoRecord> list(uint16_t parent) const;
  bool read(uint16_t number, DemoRecord& out) const;
  bool write(const DemoRecord& record);
  // False for a number outside 1-9999 or one that is taken.
  bool create(const DemoRecord& record);

  // The next `count` writes and creations fail.
  void fail_next(unsigned count) { failures_ = count; }
  unsigned writes() const { return writes_; }
  unsigned creations() const { return creations_; }

 private:
  bool failing();
  std::vector<DemoRecord> records_;
  unsigned failures_ = 0;
  unsigned writes_ = 0;
  unsigned creations_ = 0;
};

// The record binding of the sheet: the Init and Update policies read the record, the Apply policy
// writes the edited copy when it differs from the read one.
struct ReadRecord {
  bool operator()(const uint16_t& number, DemoRecord& read) const { return DemoStore::instance().read(number, read); }
};
struct WriteRecord {
  bool operator()(const DemoRecord& read, const DemoRecord& edited) const {
    return Ferovan::write_if_changed(read, edited, [&] { return DemoStore::instance().write(edited); });
  }
};
using RecordBinding = vspi::VspiImpl<uint16_t, DemoRecord, ReadRecord, WriteRecord, ReadRecord>;

// Shows the property sheet of record `number` over `owner`. S_OK after OK, or after Cancel once
// an Apply wrote; S_FALSE after Cancel; E_FAIL when the record cannot be read (shown to the user).
platform::com::HRESULT show_record_sheet(platform::ui::Handle owner, uint16_t number);

// Runs the "New record" wizard over `owner` (name, then number): S_OK when Finish created the
// record (its number in *made), S_FALSE when the user cancelled.
platform::com::HRESULT run_new_record_wizard(platform::ui::Handle owner, uint16_t* made);

}  // namespace zltdemo
