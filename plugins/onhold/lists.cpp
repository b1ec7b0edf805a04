// The item lists of the two music-on-hold folders: one reading in one session, then the rows.
#include <cstdio>

#include "ferovan/tagged_item.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "music.h"
#include "platform/shell/constants.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace frvonhold {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;
using frvtools::check_call;
using namespace telvo;

namespace {

// Reads the music settings from the system and turns them into numbered rows for the folders.
// GetPidls reads in one session, stores the result under the lock, lets RowsOf build the label and
// setting texts, and has Publish number the rows and create their items. Find goes the other way,
// from an item back to its row. A failed reading is reported before anything is stored, so the
// previous records and rows stay. Loaded strings are cut to 199 characters, so they fit the fixed
// buffer that Printf formats into.
std::string Load(int id) {
  std::string s = ui::load_string(id);
  if (s.size() >= 200) s.resize(199);
  return s;
}

// Text past 299 characters is cut by snprintf, which still terminates the buffer. Values go
// through varargs, so a std::string must be passed as c_str().
std::string Printf(const char* format, auto... values) {
  char buffer[300];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

std::string Access(const vs_rea_t& rea) {
  return Printf("%d/%d/%d", static_cast<int>(rea.r), static_cast<int>(rea.e), static_cast<int>(rea.a));
}

std::string Interval(unsigned seconds) {
  return Printf("%d %s", static_cast<int>(seconds), Load(IDS_SECONDS).c_str());
}

}  // namespace

std::string TypeText(int value) {
  if (value == VS_MOH_NONE) return Load(IDS_NO_MUSIC);
  // Zeroed first, so that a call that writes nothing leaves an empty text, which TypeOf in the
  // sheets refuses to match.
  char buffer[200] = {};
  FrvGetStringFromMOHtyp(buffer, sizeof buffer, static_cast<vs_musiconhold_select_t>(value));
  return buffer;
}

LPITEMIDLIST MakeRowItem(uint16_t number) { return Ferovan::MakeTaggedItem(kTag, number); }

Row RowList::Find(LPCITEMIDLIST item) const {
  if (!Ferovan::IsTaggedItem(item, kTag, 2)) throw NotHeld();
  const uint16_t number = Ferovan::TaggedItemKey<uint16_t>(item, kTag);
  std::lock_guard hold(lock_);
  auto it = rows_.find(number);
  if (it == rows_.end()) throw NotHeld();
  return it->second;
}

HRESULT RowList::Publish(std::vector<Row> rows, std::vector<LPITEMIDLIST>& items) {
  uint16_t number = 0;
  for (Row& row : rows) {
    // Counting starts at 1. A full reading of four tenants gives at most 31 rows (7 for the first,
    // 8 for each other), so the 16-bit number cannot wrap.
    LPITEMIDLIST item = MakeRowItem(++number);
    if (!item) return com::E_OUTOFMEMORY;
    items.push_back(item);
    rows_[number] = std::move(row);
  }
  return S_OK;
}

// ---- interface 4 and earlier

std::vector<Row> RowsOf(const vs_musiconhold_t& r) {
  std::vector<Row> rows;
  rows.push_back({Load(IDS_TYPE), TypeText(r.select), 0});
  if (r.select == VS_MOH_EXTERN) rows.push_back({Load(IDS_EXTERN), Access(r.rea), 0});
  auto announcement = [&](unsigned timer, int file_label, const vs_filename_t& file, int dir_label,
                          const vs_path_t& dir, int interval_label) {
    // In this generation an interval of 0 means the announcement is off, whatever file name is
    // stored. With select at VS_MOH_INTERN, timer1_moh1 at 5 and timer2_moh1 at 0, the list is the
    // type row and four rows for the first announcement, five in all.
    if (r.select == VS_MOH_NONE || timer == 0) return;
    rows.push_back({"Separator", "Separator", -1});
    rows.push_back({Load(file_label), FieldText(file.filename), -1});
    rows.push_back({Load(dir_label), FieldText(dir.path), -1});
    rows.push_back({Load(interval_label), Interval(timer), -1});
  };
  announcement(r.timer1_moh1, IDS_ANNOUNCE1, r.filename1, IDS_DIR1, r.dir1, IDS_INTERVAL1);
  announcement(r.timer2_moh1, IDS_ANNOUNCE2, r.filename2, IDS_DIR2, r.dir2, IDS_INTERVAL2);
  return rows;
}

HRESULT MusicList::GetPidls(shell::HWND, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  items.clear();
  // Rows are non-folder items, so a caller asking for folders alone gets an empty list and no
  // session is opened.
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  ui::WaitCursor wait;
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      frvtools::TaskBlock<vs_musiconhold_t> answer;
      check_call(session.telvo()->musiconhold_get(answer.out()));
      // Taken only for the copy, so the lock is not held while the system answers; a failed call
      // throws before this and leaves the old record.
      std::lock_guard hold(lock_);
      record_ = answer.get();
    });
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), 0, e);
  }
  return Publish(RowsOf(record()), items);
}

vs_musiconhold_t MusicList::record() const {
  std::lock_guard hold(lock_);
  return record_;
}

// ---- interface 5 and later

std::vector<Row> RowsOf(const std::array<vs_musiconhold2_t, 4>& records, uint32_t tenants, uint32_t version) {
  std::vector<Row> rows;
  for (uint32_t t = 1; t <= std::min<uint32_t>(tenants, 4); ++t) {
    const vs_musiconhold2_t& r = records[t - 1];
    const int32_t fa = static_cast<int32_t>(t);
    if (t > 1) rows.push_back({"-", "-", kSeparator, -1});
    // With a single tenant the rows stand alone, without heading or separator. The heading shows
    // the record's own fanr, while fa is the slot number the sheet opens at.
    if (tenants > 1)
      rows.push_back({Load(version < 8 ? IDS_TENANT : IDS_CHANNEL), Printf("%d", static_cast<int>(r.fanr)), kHeading, fa});
    rows.push_back({Load(IDS_TYPE), TypeText(r.select), kSetting, fa});
    if (r.select == VS_MOH_EXTERN) rows.push_back({Load(IDS_EXTERN), Access(r.rea), kSetting, fa});
    if (r.select == VS_MOH_INTERN) rows.push_back({Load(IDS_MUSIC_FILE), FieldText(r.music_filename.filename), kSetting, fa});
    if (r.select != VS_MOH_NONE && r.announce1_filename.filename[0]) {
      rows.push_back({Load(IDS_INTERVAL1), Interval(r.timer1), kSetting, fa});
      rows.push_back({Load(IDS_ANNOUNCE1), FieldText(r.announce1_filename.filename), kSetting, fa});
    }
    if (r.select != VS_MOH_NONE && r.announce2_filename.filename[0]) {
      rows.push_back({Load(IDS_INTERVAL2), Interval(r.timer2), kSetting, fa});
      rows.push_back({Load(IDS_ANNOUNCE2), FieldText(r.announce2_filename.filename), kSetting, fa});
    }
  }
  return rows;
}

HRESULT Music2List::GetPidls(shell::HWND, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  items.clear();
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  ui::WaitCursor wait;
  com::ULONG version = 0;
  uint32_t tenants = 1;
  std::array<vs_musiconhold2_t, 4> records = this->records();
  try {
    frvtools::as_com_error([&] {
      version = frvtools::telvo_version();
      frvtools::TelvoSession session;
      com::ComPtr<ITelvo5> five = session.as<ITelvo5>();
      if (!five) return;  // no record of this generation: the records stay as they were
      if (version < 8) {
        // Before version 8 the four records are read only if both features are enabled; one
        // switched off leaves record 1 alone.
        bool both = true;
        for (vs_lm_t lm : {VS_LM_FIRMENTRENNUNG, VS_LM_MOH_JE_FIRMA}) {
          frvtools::TaskBlock<vs_lminfo_t> info;
          check_call(session.telvo()->lminfo_get(&lm, info.out()));
          both = both && info.get().enabled == 1;
        }
        if (both) tenants = 4;
      } else {
        tenants = 4;
      }
      for (uint32_t t = 1; t <= 4; ++t) {
        if (t <= tenants) {
          frvtools::TaskBlock<vs_musiconhold2_t> answer;
          check_call(five->musiconhold2_get(t, answer.out()));
          records[t - 1] = answer.get();
        } else {
          records[t - 1] = vs_musiconhold2_t{};
          // The cleared slots still carry their number, because a page finds its place in the
          // sheet's records by fanr.
          records[t - 1].fanr = t;
        }
      }
    });
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), 0, e);
  }
  {
    // Records and count are replaced together after the calls have succeeded, so a failure at
    // tenant 3 does not leave the list half new.
    std::lock_guard hold(lock_);
    records_ = records;
    tenants_ = tenants;
  }
  return Publish(RowsOf(records, tenants, version), items);
}

int32_t Music2List::GetFaFromPidl(LPCITEMIDLIST item) const {
  // The answer -1 has two sources: a separator row holds it itself, untraced, and a missing row is
  // caught here and traced.
  try {
    return Find(item).fa;
  } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
    platform::trace(trace_channel(), 1, "GetFaFromPidl: unknown pidl");
    return -1;
  }
}

std::array<vs_musiconhold2_t, 4> Music2List::records() const {
  std::lock_guard hold(lock_);
  return records_;
}

uint32_t Music2List::tenants() const {
  std::lock_guard hold(lock_);
  return tenants_;
}

MusicList& CurrentMusicList() { return Ferovan::GetCurrentSystemContainer<MusicList>(); }
Music2List& CurrentMusic2List() { return Ferovan::GetCurrentSystemContainer<Music2List>(); }

}  // namespace frvonhold
