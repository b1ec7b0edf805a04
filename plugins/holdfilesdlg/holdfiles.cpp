// The music-file dialog: the sheet reads the limits and the installed .726 files of both
// folders when it opens; the pages change only their own entry maps; OK and Apply delete the
// installed files the user removed and upload the added ones (WAV recordings converted first).
#include "ferovan/dialog_class.h"
#include "holdfiles.h"
#include "readers.h"
#include "common.h"
#include "time_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "ferovan/folder_icons.h"
#include "frvholdfilesdlg_res.h"
#include "frvtools/addresses.h"
#include "frvtools/error.h"
#include "frvtools/g726.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/zip_transfer.h"
#include "platform/com/runtime.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvholdfilesdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;
using frvtools::check_call;

// Res() in common.h wraps this table for every Str() lookup, and DoModal() opens its module scope
// on the same one.
const ui::ModuleResources& module_resources() { return frvholdfilesdlg_resources(); }

// The channel is registered on the first call and kept in a local static, so that code running
// during static initialisation can trace too.
platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvholdfilesdlg");
  return channel;
}

namespace {

using namespace detail;

constexpr int IDS_MUSIC_TAB = 110, IDS_TEXTS_TAB = 111, IDS_COL_NAME = 107, IDS_COL_SIZE = 108, IDS_COL_CHANGED = 109,
              IDS_TIME_FORMAT = 113, IDS_WAVE_INFO = 143;

// A local file removed when the object goes (the converted copy of a WAV recording).
struct TempFile {
  // An empty path means that there is nothing to remove. Keep one object per file: a copy would
  // hold the same path and unlink the file when it goes.
  std::string path;
  ~TempFile() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// $TMPDIR when it is a writable folder, else /tmp.
std::string TempFolder() {
  // Creating a file in a folder needs both write and search permission, hence W_OK and X_OK
  // together. An empty result means that neither folder will do, and Upload() then reports that
  // the recording could not be converted.
  const char* dir = std::getenv("TMPDIR");
  if (dir && *dir && ::access(dir, W_OK | X_OK) == 0) return dir;
  return ::access("/tmp", W_OK | X_OK) == 0 ? "/tmp" : "";
}

}  // namespace

// Returns 0 for a usable recording, else the id of the text that tells why not, which Add() hands
// straight to Refuse().
int CheckWaveHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return platform::trace(trace_channel(), 1, "File.Open false"), IDS_NOT_OPENED;
  // In a plain PCM file the RIFF and WAVE marks take 12 bytes, the head of the fmt chunk 8 and its
  // contents 16: 36 bytes reach just past the bits per sample.
  char head[36] = {};
  in.read(head, sizeof head);
  struct Refusal {
    int text;
    const char* trace;
  };
  // Indexed by the value of WaveFault, so the rows must stay in the order of that enumeration. The
  // first row stands for no fault: text 0 and nothing to trace.
  static const Refusal kRefusals[] = {
      {0, nullptr},
      {IDS_NO_HEADER, "waveHeader size false"},
      {IDS_NO_RIFF, "waveHeader RIFF false"},
      {IDS_NO_WAVE, "waveHeader WAVE false"},
      {IDS_NO_FMT, "waveHeader fmt false"},
      {IDS_NOT_PCM, "waveHeader AudioFormat false"},
      {IDS_STEREO, "waveHeader Channels false"},
      {IDS_RATE, "waveHeader SamplesRate false"},
      {IDS_BITS, "waveHeader BitsPerSample false"},
  };
  // A short file makes read() fail but still leaves the number of bytes read in gcount(). A file
  // of 20 bytes is thus checked as 20 bytes and refused for its missing header, not judged by the
  // zeros behind them.
  const Refusal& r = kRefusals[static_cast<int>(CheckWaveBytes(std::string_view(head, static_cast<size_t>(in.gcount()))))];
  if (r.trace) platform::trace(trace_channel(), 1, "%s", r.trace);
  return r.text;
}

// The name a local file gets on the system: "/tmp/My Song.wav" becomes "My_Song.726". Only the
// last extension goes, so "a.b.wav" becomes "a.b.726". Add() compares the result with the
// installed names to find the file it would replace.
std::string SystemName(const std::string& local) {
  std::string name = BaseName(local) + ".726";
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

// Adds a slash only where the folder lacks one, then turns backslashes into slashes throughout:
// "music\a" and "x.726" give "music/a/x.726". An empty folder leaves the bare name.
std::string JoinSystemPath(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += name;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool EnoughSpace(const vs_fsvolumeinfo_t& volume, uint64_t total) {
  // Widened before the multiplication, since a 32-bit product would wrap: 2,000,000 blocks of 4096
  // bytes are 8,192,000,000 bytes.
  const uint64_t free_bytes = static_cast<uint64_t>(volume.freeblocks) * volume.blocksize;
  // Asks for 10240 bytes beyond the total, so files of 1,000,000 bytes need 1,010,240 bytes free.
  return free_bytes >= total + 10240;
}

// ---- the sheet and its file pages

class CDateiPage;

// Holds what the system has (the installed maps) beside what the user wants (each page's entries),
// both under the same keys. The difference is the work for Install(): a key only in the installed
// map is a file to delete, a key only in the entries a file to upload.
class CDateiSheet final : public ui::PropertySheet {
 public:
  CDateiSheet();
  void Open(const std::string& music, const std::string& announcements);
  // The third page, for wake-up calls: the languages of the time announcement in `dir`.
  void AddTimePage(const std::string& dir) {
    // Call this after Open(), which reads most_languages; before that the page would get the
    // default limit. The callback keeps a pointer to the sheet, so the page must not call it once
    // the sheet is gone.
    add_page(MakeTimePage(dir, most_languages, [this] { wrote = true; }));
  }

  std::shared_ptr<CDateiPage> music, texts;
  InstalledMap installed_music, installed_texts;
  std::string music_dir, texts_dir;
  uint32_t most_texts = kDefaultTexts, most_music = kDefaultMusic, most_languages = kDefaultLanguages,
           text_size = kDefaultTextSize, music_size = kDefaultMusicSize;
  // One counter serves both folders and the files added later, and it only counts up. If a new
  // file got the key of a removed one, InstallKind() would take it for installed and not upload
  // it. Starting at 1 keeps 0 free, which KeyOf() returns for a row without a proper key.
  uint32_t next_key = 1;
  // Something on the system changed through Apply or OK.
  bool wrote = false;

  // Deletes and uploads what the pages changed; 0 when it went through, 1 when the user
  // stopped it, else the error that ended it.
  HRESULT Install();

 protected:
  bool on_applied() override;

 private:
  void ReadLimits();
  void ReadInstalled();
  HRESULT InstallKind(const std::string& dir, InstalledMap& installed, EntryMap& entries, uint32_t limit, int question);
  HRESULT Upload(const std::string& dir, FileEntry& entry, uint32_t limit);
  // Messages can come up before the window exists, as in ReadInstalled() called from Open(); they
  // then have no owner.
  ui::Handle Owner() const { return is_created() ? handle() : 0; }
};

// One class serves both folders; the two pages differ only in their caption and in what
// Configure() gives them.
class CDateiPage final : public ListPage {
 public:
  CDateiPage(CDateiSheet& sheet, int caption) : ListPage(caption), sheet_(sheet) {}

  // Must run before the page is shown: most_ starts at 0, and with it EvaluateAdd() would keep the
  // Add button off.
  void Configure(const std::string& dir, uint32_t largest, uint32_t most) {
    dir_ = dir;
    largest_ = largest;
    most_ = most;
  }
  EntryMap entries;
  uint32_t largest() const { return largest_; }

  void FillList() {
    // A page that has not been opened yet has no list control. Nothing is lost by returning,
    // because on_init_dialog() fills the list from the same entries.
    if (!is_created()) return;
    ui::ListControl& list = *ctl(IDC_LIST).list;
    list.delete_all();
    for (const auto& [key, e] : entries) {
      ui::ListRow row;
      const std::string name = Field(e.info.name);
      char size[32];
      std::snprintf(size, sizeof size, "%d Byte", static_cast<int>(e.info.size));
      std::string changed;
      // A time of 0 leaves the column empty instead of showing the start of 1970.
      if (e.info.mtime) {
        const time_t t = static_cast<time_t>(e.info.mtime);
        struct tm local{};
        localtime_r(&t, &local);
        char text[64] = {};
        std::strftime(text, sizeof text, Str(IDS_TIME_FORMAT).c_str(), &local);
        changed = text;
      }
      // A file not uploaded yet has no name from the system, so its local path is shown until
      // Upload() has fetched the record.
      row.texts = {name.empty() ? e.local : name, size, changed};
      // Sorting moves the rows, so a row's position says nothing about its entry. Remove() finds
      // the entry through this key.
      row.data = KeyData(key);
      list.insert_item(list.count(), std::move(row));
    }
    // Compares bytes, so capitals come before small letters: "Zoo.726" stands above "alarm.726".
    list.sort([](const ui::ListRow& a, const ui::ListRow& b) { return a.texts[0] < b.texts[0]; });
  }

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    InitControls(dir_);
    set_text(IDC_INFO, Str(IDS_WAVE_INFO));
    ui::ListControl& list = *ctl(IDC_LIST).list;
    list.insert_column(0, {Str(IDS_COL_NAME).substr(0, 30), ui::LVCFMT_LEFT, 250});
    list.insert_column(1, {Str(IDS_COL_SIZE).substr(0, 30), ui::LVCFMT_RIGHT, 80});
    list.insert_column(2, {Str(IDS_COL_CHANGED).substr(0, 30), ui::LVCFMT_RIGHT, 100});
    FillList();
    return true;
  }

 private:
  void Refuse(int text) { Box(sheet_.handle(), text, IDS_INVALID_FILE, ui::MB_OK | ui::MB_ICONERROR); }

  std::vector<std::pair<std::string, std::string>> Filters(std::string& default_ext) {
    std::vector<std::pair<std::string, std::string>> filters;
    // Appends the pairs one filter function delivers. On failure it traces and returns false,
    // leaving the pairs gathered so far as they were.
    auto take = [&](HRESULT (*get)(char*, size_t), const char* missing) {
      char buffer[200] = {};
      if (com::FAILED(get(buffer, sizeof buffer))) {
        platform::trace(trace_channel(), 1, "%s", missing);
        return false;
      }
      // pairs of texts ended by an empty one
      for (const char* p = buffer; *p && p < buffer + sizeof buffer;) {
        // Each pass steps over a name and its pattern with their terminators. For
        // "Wave\0*.wav\0\0" the pointer moves by 5, then by 6, and stops at the empty text.
        std::string name = p;
        p += name.size() + 1;
        std::string pattern = p;
        p += pattern.size() + 1;
        filters.emplace_back(name, pattern);
      }
      return true;
    };
    const bool wav = take(&FrvGetWavFilter, "No Wave-filter");
    take(&FrvGet726Filter, "No g.726-filter");
    default_ext = wav ? "wav" : "726";
    return filters;
  }

  // Nothing goes to the system here. The file is checked and kept as an entry with its local path;
  // InstallKind() uploads it on OK or Apply. Every refusal returns before the entries are touched,
  // so a failed Add leaves the page as it was.
  void Add() override {
    ui::FileDialogRequest request;
    request.owner = sheet_.handle();
    // Filters() also fills in default_ext through its reference: "wav" if the WAV filter could be
    // had, else "726".
    request.filters = Filters(request.default_ext);
    request.must_exist = request.path_must_exist = true;
    const std::optional<std::string> chosen = ui::host().file_dialog(request);
    if (!chosen) {
      platform::trace(trace_channel(), 1, "GetSaveFileName false");
      return;
    }
    const std::string path = *chosen, ext = Extension(path);
    if (SameNoCase(ext, ".wav")) {
      if (const int refusal = CheckWaveHeader(path)) return Refuse(refusal);
    }
    const std::string name = SystemName(path);
    // The entry the new file replaces goes only once the new file passed its checks.
    auto replaced = std::find_if(entries.begin(), entries.end(),
                                 [&](const auto& e) { return Field(e.second.info.name) == name; });
    if (replaced != entries.end() &&
        ui::message_box(sheet_.handle(), Format(IDS_OVERWRITE, name), Str(IDS_OVERWRITE_CAPTION),
                        ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
      return;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
      platform::trace(trace_channel(), 1, "GetStatus false");
      return Refuse(IDS_NOT_OPENED);
    }
    // Only a finished .726 file can be measured now. A WAV recording changes its size in the
    // conversion, so Upload() checks it afterwards.
    if (SameNoCase(ext, ".726") && static_cast<uint64_t>(st.st_size) > largest_) {
      platform::trace(trace_channel(), 1, "Size error");
      ui::message_box(sheet_.handle(),
                      Format(IDS_TOO_BIG, path, static_cast<int>(st.st_size / 1024), static_cast<int>(largest_ / 1024)),
                      Str(IDS_INVALID_FILE), ui::MB_OK | ui::MB_ICONERROR);
      return;
    }
    // Dropping the old entry leaves its key only in the installed map, which makes InstallKind()
    // delete the old file before the new one goes up.
    if (replaced != entries.end()) entries.erase(replaced);
    FileEntry entry;
    // These values come from the local file and serve the list for now; after a successful upload
    // the system's own record replaces them.
    entry.info.size = static_cast<u_int>(st.st_size);
    entry.info.ctime = static_cast<u_int>(st.st_ctime);
    entry.info.mtime = static_cast<u_int>(st.st_mtime);
    entry.info.atime = static_cast<u_int>(st.st_atime);
    entry.local = path;
    entries[sheet_.next_key++] = entry;
    FillList();
    EvaluateAdd();
    set_modified();
  }

  void Remove() override {
    ui::ListControl& list = *ctl(IDC_LIST).list;
    // Only the entries change inside the loop. The list is rebuilt after it, so the row numbers
    // next_selected() returns stay valid throughout.
    for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(i)) {
      auto it = entries.find(KeyOf(list.row(i)));
      if (it == entries.end()) continue;
      const std::string name = Field(it->second.info.name);
      // Whatever its capitals, this name is refused with a message, and the loop goes on with the
      // other selected rows.
      if (SameNoCase(name, "default.726")) {
        platform::trace(trace_channel(), 1, "cannot del Default");
        ui::message_box(sheet_.handle(), Format(IDS_DEFAULT_FILE, name), Str(IDS_REMOVING), ui::MB_OK | ui::MB_ICONERROR);
        continue;
      }
      entries.erase(it);
    }
    // The rows are about to be rebuilt, so Remove stays off until a click or a new selection turns
    // it on again.
    enable(IDC_REMOVE, false);
    FillList();
    EvaluateAdd();
    set_modified();
  }

  CDateiSheet& sheet_;
  std::string dir_;
  uint32_t largest_ = 0;
};

// The pages get a reference to a sheet still under construction; CDateiPage's constructor only
// stores it. The order of add_page() sets the order of the tabs, with the time page added behind
// them later.
CDateiSheet::CDateiSheet() : PropertySheet(Str(IDS_TITLE)) {
  music = std::make_shared<CDateiPage>(*this, IDS_MUSIC_TAB);
  texts = std::make_shared<CDateiPage>(*this, IDS_TEXTS_TAB);
  add_page(music);
  add_page(texts);
  set_help_button(false);
}

void CDateiSheet::Open(const std::string& music_folder, const std::string& texts_folder) {
  music_dir = music_folder;
  texts_dir = texts_folder;
  ui::WaitCursor wait;
  // The limits must be read before Configure() copies them into the pages.
  ReadLimits();
  ReadInstalled();
  music->Configure(music_dir, music_size, most_music);
  texts->Configure(texts_dir, text_size, most_texts);
  music->entries.clear();
  texts->entries.clear();
  // The entries take over the keys of the installed files, with no local path. Right after
  // opening, the maps therefore agree, and an OK without changes deletes and uploads nothing.
  for (const auto& [key, info] : installed_music) music->entries[key] = FileEntry{info, {}};
  for (const auto& [key, info] : installed_texts) texts->entries[key] = FileEntry{info, {}};
}

void CDateiSheet::ReadLimits() {
  // The defaults are set first, so that a limit the system does not deliver keeps a usable value.
  // The first failing call ends the loop below, and the limits after it stay at their defaults.
  most_texts = kDefaultTexts, most_music = kDefaultMusic, most_languages = kDefaultLanguages;
  text_size = kDefaultTextSize, music_size = kDefaultMusicSize;
  try {
    frvtools::TelvoSession session;
    const std::pair<vs_sysparam_t, uint32_t*> limits[] = {
        {VS_SYSPARAM_MAX_G726TEXTDATEI_NUM, &most_texts},
        {VS_SYSPARAM_MAX_G726MUSICDATEI_NUM, &most_music},
        {VS_SYSPARAM_MAX_AWAKE_IVM_LANGUGES_NUM, &most_languages},
        {VS_SYSPARAM_MAX_G726TEXTDATEI_SIZE, &text_size},
        {VS_SYSPARAM_MAX_G726MUSICDATEI_SIZE, &music_size},
    };
    for (const auto& [which, value] : limits) {
      unsigned* out = nullptr;
      const HRESULT hr = session.telvo()->sysparam_get(which, &out);
      if (com::SUCCEEDED(hr) && out) *value = *out;
      // Freed before check_call(), which throws on an error and would skip the release.
      com::CoTaskMemFree(out);
      check_call(hr);
    }
    session.end();
  } catch (const com::ComError& e) {
    // Open() runs before the sheet is shown, so there is no window to own the message.
    ReportComError(0, e);
  }
}

void CDateiSheet::ReadInstalled() {
  installed_music.clear();
  installed_texts.clear();
  try {
    frvtools::TelvoSession session;
    telvo::ITelvo* t = session.telvo();
    for (auto [dir, map] : {std::pair{&texts_dir, &installed_texts}, std::pair{&music_dir, &installed_music}}) {
      vs_path_t folder = PathRecord(*dir);
      const HRESULT there = t->fsitem_exists(folder.path);
      check_call(there);
      // S_FALSE is a success code and passes check_call(): the folder does not exist, which simply
      // means no installed files. Upload() creates it when the first file is sent.
      if (there == S_FALSE) continue;
      vs_cookie_t* cookie = nullptr;
      check_call(t->fsitemsearch_begin(folder.path, &cookie));
      // A cookie is two allocations, the structure and the bytes it points to, and both must be
      // freed.
      auto free_cookie = [](vs_cookie_t* c) {
        if (!c) return;
        com::CoTaskMemFree(c->cookie.cookie_val);
        com::CoTaskMemFree(c);
      };
      // The cookie is a raw pointer, so this inner block frees it when a call throws and passes
      // the error on to the handler that reports it.
      try {
        for (;;) {
          vs_fsitemsearchinfo_t* block = nullptr;
          check_call(t->fsitemsearch_next(cookie, 10, &block));
          free_cookie(cookie);
          // The next cookie arrives inside the block. Copying the structure takes over the pointer
          // to its bytes, so freeing the block further down leaves them alone, and free_cookie()
          // releases them after the next call has used them.
          cookie = static_cast<vs_cookie_t*>(com::CoTaskMemAlloc(sizeof(vs_cookie_t)));
          *cookie = block->cookie;
          const auto& items = block->fsiteminfolist;
          const u_int count = items.vs_fsiteminfolist_t_len;
          for (u_int i = 0; i < count; ++i) {
            const vs_fsiteminfo_t& item = items.vs_fsiteminfolist_t_val[i];
            // only plain names of this folder: nothing outside it is ever listed or deleted
            const std::string name = Field(item.name);
            if (SameNoCase(Extension(name), ".726") && name.find_first_of("/\\") == std::string::npos)
              (*map)[next_key++] = item;
          }
          com::CoTaskMemFree(items.vs_fsiteminfolist_t_val);
          com::CoTaskMemFree(block);
          // An empty block marks the end of the search. The test comes after the two releases so
          // that the last block is freed as well.
          if (count == 0) break;
        }
      } catch (...) {
        free_cookie(cookie);
        throw;
      }
      // The result is kept until the cookie is freed; checking it at once would leak the cookie
      // when the call fails.
      const HRESULT ended = t->fsitemsearch_end(cookie);
      free_cookie(cookie);
      check_call(ended);
    }
    session.end();
  } catch (const com::ComError& e) {
    ReportComError(Owner(), e);
  }
}

// The lists are rebuilt even when Install() was stopped or failed, because some files may have
// been uploaded by then and carry the system's record.
bool CDateiSheet::on_applied() {
  Install();
  for (CDateiPage* p : {music.get(), texts.get()}) {
    p->FillList();
    p->EvaluateAdd();
  }
  return true;
}

HRESULT CDateiSheet::Install() {
  ui::WaitCursor wait;
  // Any result but 0, the user's No included, ends the run here and leaves the announcements
  // untouched.
  if (HRESULT hr = InstallKind(music_dir, installed_music, music->entries, music_size, IDS_ASK_MUSIC)) return hr;
  return InstallKind(texts_dir, installed_texts, texts->entries, text_size, IDS_ASK_TEXTS);
}

// Brings one folder in line with its page. With installed keys 1, 2, 3 and entries 1, 3, 4 it
// deletes file 2, uploads file 4 and ends with 1, 3, 4 in both maps. Deletions come first, so that
// a replaced file is gone before its successor arrives under the same name.
HRESULT CDateiSheet::InstallKind(const std::string& dir, InstalledMap& installed, EntryMap& entries, uint32_t limit,
                                 int question) {
  bool asked = false;
  for (auto it = installed.begin(); it != installed.end();) {
    if (entries.count(it->first)) {
      ++it;
      continue;
    }
    // Asked once per folder, before the first deletion. A No returns at once, so nothing of this
    // folder is deleted or uploaded.
    if (!asked && Box(Owner(), question, IDS_REMOVING, ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES) return 1;
    asked = true;
    const std::string path_text = JoinSystemPath(dir, Field(it->second.name));
    // PathRecord() would cut a long path to fit, and the cut path could name another item to
    // delete.
    if (!FitsPath(path_text)) {
      ui::message_box(Owner(), Format(IDS_PATH_TOO_LONG, path_text), Str(IDS_REMOVING), ui::MB_OK | ui::MB_ICONERROR);
      return 1;
    }
    try {
      frvtools::TelvoSession session;
      const vs_path_t path = PathRecord(path_text);
      check_call(session.telvo()->fsitem_remove(const_cast<char*>(path.path)));
      // Recorded as soon as the file is gone and before session.end(), which may still fail. If
      // the removal itself throws, the key stays in the map and the next Apply tries again.
      wrote = true;
      it = installed.erase(it);
      session.end();
    } catch (const com::ComError& e) {
      ReportComError(Owner(), e);
      return e.error();
    }
  }
  for (auto& [key, entry] : entries) {
    if (installed.count(key)) continue;
    // A failed upload does not stop the others. Its key stays out of the installed map, so the
    // next Apply takes the file up again.
    if (Upload(dir, entry, limit) == S_OK) installed[key] = entry.info;
  }
  return S_OK;
}

// Puts one local file on the system and returns 0 once it is there and its record is read back, 1
// when a check or the user stopped it, else the error. The checks that need no connection come
// first.
HRESULT CDateiSheet::Upload(const std::string& dir, FileEntry& entry, uint32_t limit) {
  const std::string base = BaseName(entry.local);
  std::string target_text = JoinSystemPath(dir, base + ".726");
  std::replace(target_text.begin(), target_text.end(), ' ', '_');
  if (!FitsPath(target_text)) {
    ui::message_box(Owner(), Format(IDS_PATH_TOO_LONG, target_text), Str(IDS_UPLOAD_CAPTION), ui::MB_OK | ui::MB_ICONERROR);
    return 1;
  }
  std::string source = entry.local;
  // Declared outside the conversion block so that the converted copy still exists when FrvUpload()
  // reads it. It is removed on every way out, including an exception.
  TempFile converted;
  if (SameNoCase(Extension(entry.local), ".wav")) {
    // A private name in the temporary folder, made and opened exclusively.
    std::string name = TempFolder();
    bool made = !name.empty();
    if (made) {
      name = JoinSystemPath(name, "ZLTwaveXXXXXX");
      // mkstemp() writes the generated name over the six X characters, so it needs a writable,
      // terminated buffer.
      std::vector<char> buffer(name.begin(), name.end());
      buffer.push_back('\0');
      const int fd = ::mkstemp(buffer.data());
      made = fd >= 0;
      if (made) {
        ::close(fd);
        converted.path = buffer.data();
      }
    }
    // The order matters: without a temporary file made is false, and the conversion is not tried
    // with an empty target path.
    if (!made || com::FAILED(FrvWave2g726(entry.local.c_str(), converted.path.c_str()))) {
      platform::trace(trace_channel(), 1, "no convert");
      ui::message_box(Owner(), Format(IDS_NO_CONVERT, entry.local), Str(IDS_CONVERTING), ui::MB_OK | ui::MB_ICONERROR);
      return 1;
    }
    source = converted.path;
    struct stat st{};
    const uint64_t size = ::stat(source.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    if (size > limit) {
      ui::message_box(Owner(),
                      Format(IDS_TOO_BIG, entry.local, static_cast<int>(size / 1024), static_cast<int>(limit / 1024)),
                      Str(IDS_CONVERTING), ui::MB_OK | ui::MB_ICONERROR);
      return 1;
    }
  }
  try {
    frvtools::TelvoSession session;
    telvo::ITelvo* t = session.telvo();
    // Tells "not there" from "could not ask": S_FALSE gives false, while an error throws and ends
    // the upload in the handler below.
    auto exists = [&](const std::string& p) {
      vs_path_t r = PathRecord(p);
      const HRESULT hr = t->fsitem_exists(r.path);
      check_call(hr);
      return hr == S_OK;
    };
    if (!exists(dir)) {
      // Every missing level of the folder, from the top down.
      std::vector<std::string> levels;
      // The search starts at 1 to skip a leading slash: "/a/b" yields "/a" here, and the full path
      // is added after the loop.
      for (size_t at = dir.find_first_of("/\\", 1); at != std::string::npos; at = dir.find_first_of("/\\", at + 1))
        levels.push_back(dir.substr(0, at));
      levels.push_back(dir);
      for (const std::string& level : levels) {
        if (level.empty() || exists(level)) continue;
        // The creation call takes parent and name apart: "/a/b" is split into "/a/" and "b", "/a"
        // into "/" and "a". A level without a slash gets an empty parent.
        const size_t cut = level.find_last_of("/\\");
        vs_path_t parent = PathRecord(cut == std::string::npos ? std::string() : level.substr(0, cut + 1));
        vs_fsiteminfo_t folder{};
        folder.attr = 0x4000;
        Put(folder.name, cut == std::string::npos ? level : level.substr(cut + 1));
        vs_fsiteminfo_t* made = nullptr;
        const HRESULT hr = t->fsitem_create(parent.path, &folder, &made);
        com::CoTaskMemFree(made);
        check_call(hr);
      }
    }
    vs_path_t target = PathRecord(target_text);
    // Asks the system again instead of trusting the list, since a file of this name may have
    // appeared after the dialog read the folder. A No leaves the entry waiting for the next Apply.
    if (exists(target_text) &&
        ui::message_box(Owner(), Format(IDS_OVERWRITE, base), Str(IDS_OVERWRITE_CAPTION),
                        ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
      return 1;
    const HRESULT sent = FrvUpload(source.c_str(), &target, Owner(), t, nullptr);
    if (sent != S_OK) {
      ui::message_box(Owner(), Format(IDS_NOT_COPIED, base), Str(IDS_UPLOAD_CAPTION), ui::MB_OK | ui::MB_ICONERROR);
      platform::trace(trace_channel(), 1, "FrvUpload false");
      // A broken transfer may leave part of the file under the target name, so whatever stands
      // there is removed before the error is returned.
      if (exists(target_text)) check_call(t->fsitem_remove(target.path));
      return sent;
    }
    // Set before the record is read back: the file is on the system already, even if the next call
    // fails.
    wrote = true;
    vs_fsiteminfo_t* info = nullptr;
    const HRESULT hr = t->fsiteminfo_get(target.path, &info);
    // From here on the entry carries the name, size and times the system reports, and the list
    // shows that name instead of the local path.
    if (com::SUCCEEDED(hr) && info) entry.info = *info;
    com::CoTaskMemFree(info);
    check_call(hr);
    session.end();
    return S_OK;
  } catch (const com::ComError& e) {
    ReportComError(Owner(), e);
    return e.error();
  }
}

// ---- the class

CDateiDialog::CDateiDialog() = default;
CDateiDialog::~CDateiDialog() = default;

HRESULT CDateiDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvMOHDatDialog>(this)}, riid, ppv);
}

HRESULT CDateiDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

HRESULT CDateiDialog::SetDirectories(const char* music, const char* announcements, const char* time) {
  // A null pointer becomes an empty text, and at most 255 characters are read, so a longer path is
  // cut there.
  auto copy = [](const char* p) { return p ? std::string(p, strnlen(p, 255)) : std::string(); };
  music_ = copy(music);
  announcements_ = copy(announcements);
  time_ = copy(time);
  // Only a null pointer leaves out the time page; an empty text still asks for it.
  time_page_ = time != nullptr;
  return S_OK;
}

HRESULT CDateiDialog::DoModal(Ferovan::HWND owner) {
  // Opened before the sheet, whose constructor already loads texts, and closed after the sheet is
  // destroyed.
  ui::ModuleScope scope(module_resources());
  CDateiSheet sheet;
  sheet.Open(music_, announcements_);
  // After Open(), because the page is given the language limit read there.
  if (time_page_) sheet.AddTimePage(time_);
  const int code = sheet.do_modal(owner);
  // The closing code alone is not enough: files may have been changed through Apply before the
  // user cancelled, and wrote carries that into the answer.
  return Ferovan::ModalAnswer(code, sheet.wrote);
}

}  // namespace frvholdfilesdlg
