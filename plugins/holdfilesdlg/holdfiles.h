// The music-file dialog FrvMOHDatDialog: a sheet with the music-file page and the
// announcement-text page (and, for wake-up calls, the time-announcement page). The pages keep
// what the user added and removed; OK and Apply carry the differences over to the telephone
// system's file system.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <telvoidl/telvo.h>

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvholdfilesdlg {

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();

inline constexpr int IDD_FILES = 121, IDD_TIME_INSTALL = 175;
inline constexpr int IDC_ICON = 280, IDC_HEADING = 232, IDC_DIRECTORY = 125, IDC_LIST = 128, IDC_ADD = 120,
                     IDC_REMOVE = 122, IDC_INFO = 129;
inline constexpr int IDC_ANIMATION = 146, IDC_STATUS = 147, IDC_PROGRESS = 145;
inline constexpr int IDS_TITLE = 101, IDS_TOO_BIG = 112, IDS_OVERWRITE_CAPTION = 114, IDS_OVERWRITE = 115,
                     IDS_REMOVING = 116, IDS_ASK_MUSIC = 117, IDS_ASK_TEXTS = 118, IDS_NO_CONVERT = 119,
                     IDS_CONVERTING = 120, IDS_INVALID_FILE = 121, IDS_NOT_OPENED = 122, IDS_NO_RIFF = 123,
                     IDS_NO_WAVE = 124, IDS_NO_FMT = 125, IDS_STEREO = 126, IDS_RATE = 127, IDS_NO_HEADER = 128,
                     IDS_NOT_PCM = 129, IDS_BITS = 130, IDS_DEFAULT_FILE = 131, IDS_UPLOAD_CAPTION = 132,
                     IDS_NOT_COPIED = 133, IDS_PATH_TOO_LONG = 191;
inline constexpr int kIconFiles = 137;

// Defaults of the limits when the system cannot be asked.
inline constexpr uint32_t kDefaultTexts = 8, kDefaultMusic = 4, kDefaultTextSize = 30720, kDefaultMusicSize = 102400,
                          kDefaultLanguages = 4;

// One row of a file page: a file installed on the system (empty local path) or one chosen on
// the PC for installing (empty name until it was uploaded).
struct FileEntry {
  vs_fsiteminfo_t info{};
  std::string local;
};
using EntryMap = std::map<uint32_t, FileEntry>;
using InstalledMap = std::map<uint32_t, vs_fsiteminfo_t>;

// 0 when the file at `path` is a usable WAV recording (PCM, mono, 8000 Hz, 16 bits), else the
// string id of the refusal.
int CheckWaveHeader(const std::string& path);
// The name a local file gets on the system: its base name with ".726", blanks as "_".
std::string SystemName(const std::string& local);
// `folder` and `name` joined with one "/" between them, every backslash turned into "/".
std::string JoinSystemPath(const std::string& folder, const std::string& name);
// Whether a volume has room for `total` bytes and the margin of 10240 bytes.
bool EnoughSpace(const vs_fsvolumeinfo_t& volume, uint64_t total);

class CDateiSheet;

class CDateiDialog final : public platform::com::ComObject<CDateiDialog, Ferovan::IFrvMOHDatDialog> {
 public:
  CDateiDialog();
  ~CDateiDialog() override;
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // S_OK after OK, and after a Cancel that followed an Apply which changed the system; S_FALSE
  // otherwise.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  // A non-null `time` asks for the time-announcement page.
  platform::com::HRESULT SetDirectories(const char* music, const char* announcements, const char* time) override;

 private:
  std::string music_, announcements_, time_;
  bool time_page_ = false;
};

}  // namespace frvholdfilesdlg
