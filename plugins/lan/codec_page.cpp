// The root's property-sheet handler and its "Codecs" page (interface version 13 on): the codec
// definitions of the system, one row with a check box each; Apply writes the rows whose
// switched-on flag changed, Import loads a definition file into the system, Reset restores the
// system's defaults.
//
// The 112-byte definition record carries its fields by position: the codec number at 8, the
// SDP identifier at 32, the name at 64 (32 characters each, not necessarily terminated), the
// flags at 96 (1 recommended, 2 allowed, 4 switched on), the media type at 100 and the
// packetizer at 104.
#include <strings.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ferovan/folder_icons.h"
#include "ferovan/manage_system.h"
#include "ferovan/search.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo13.h"
#include "frvtools/zip_transfer.h"
#include "lan.h"
#include "platform/shell/folder.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvlan {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using frvtools::check_call;

namespace {

static_assert(sizeof(vs_codecdefinfo_t) == 112);
constexpr size_t kSdpAt = 32, kNameAt = 64, kFlagsAt = 96, kMediaAt = 100, kPacketizerAt = 104;
constexpr uint32_t kSwitchedOn = 4, kAllowed = 2, kRecommended = 1;
constexpr unsigned kBatch = 20;
constexpr char kCodecFile[] = "codecs.txt";

uint32_t word_at(const vs_codecdefinfo_t& r, size_t at) {
  uint32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&r) + at, 4);
  return v;
}
void set_word_at(vs_codecdefinfo_t& r, size_t at, uint32_t v) { std::memcpy(reinterpret_cast<char*>(&r) + at, &v, 4); }
std::string text_at(const vs_codecdefinfo_t& r, size_t at) {
  return frvtools::record_text(reinterpret_cast<const char*>(&r) + at, 32);
}
uint32_t flags_of(const vs_codecdefinfo_t& r) { return word_at(r, kFlagsAt); }

std::string status_text(uint32_t flags) {
  return ui::load_string(flags & kAllowed ? IDS_ALLOWED : flags & kRecommended ? IDS_ALLOWED_RECOMMENDED : IDS_INVALID);
}
std::string media_text(const vs_codecdefinfo_t& r) {
  char text[200] = {};
  FrvGetStringFromMediaType(text, sizeof text, static_cast<vs_mediatype_t>(word_at(r, kMediaAt)));
  return text;
}
std::string packetizer_text(const vs_codecdefinfo_t& r) {
  char text[200] = {};
  FrvGetStringFromPacketizer(text, sizeof text, static_cast<vs_packetizer_t>(word_at(r, kPacketizerAt)));
  return text;
}

// The codec lists shared by every codec page of the process: the working list the page shows
// and edits, and the reference list of the last fill, against which Apply finds the changes.
struct CodecLists {
  std::vector<vs_codecdefinfo_t> working, reference;
  int sort_column = -1;
};
CodecLists& lists() {
  static CodecLists shared;
  return shared;
}

const int kTitles[] = {IDS_CHECK_COLUMN, IDS_MEDIA_TYPE, IDS_PROTOCOL, IDS_CODEC_NAME, IDS_SDP_ID, IDS_STATUS};
const int kWidths[] = {24, 90, 80, 120, 90, 90};

class CodecDefinitionsPage final : public ui::PropertyPage, public CFrvManageSystem {
 public:
  CodecDefinitionsPage() : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_CODECS) {}

 protected:
  bool on_init_dialog() override {
    const bool done = PropertyPage::on_init_dialog();
    auto call = EnterCall();
    lists().sort_column = -1;
    ui::ListControl& list = *ctl(IDC_CODEC_LIST).list;
    for (size_t i = 0; i < std::size(kTitles); ++i)
      list.insert_column(static_cast<int>(i), ui::ListColumn{ui::load_string(kTitles[i]), ui::LVCFMT_LEFT, kWidths[i]});
    try {
      Fill();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
    }
    return done;
  }

  // OK and Apply: the rows whose flags differ from the last fill are written; each answer
  // replaces its row in both lists.
  bool on_apply() override {
    auto call = EnterCall();
    auto& l = lists();
    try {
      frvtools::TelvoSession session(0, telvo::ITelvo13::iid);
      auto t13 = session.as<telvo::ITelvo13>();
      for (size_t i = 0; i < l.working.size() && i < l.reference.size(); ++i) {
        if (flags_of(l.working[i]) == flags_of(l.reference[i])) continue;
        vs_codecdefinfo_t* answer = nullptr;
        check_call(t13->codecdefinfo_set(&l.working[i], &answer));
        if (answer) l.working[i] = l.reference[i] = *answer;
        com::CoTaskMemFree(answer);
      }
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);  // what was written before stays written
    }
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (code != ui::BN_CLICKED) return false;
    auto call = EnterCall();
    if (id == IDC_CODEC_IMPORT) Import();
    if (id == IDC_CODEC_RESET) Reset();
    return false;
  }

  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    // The list also sends notices of its drawing: only these two are list-view notices.
    if (id != IDC_CODEC_LIST || (n.code != ui::LVN_COLUMNCLICK && n.code != ui::LVN_ITEMCHANGED)) return 0;
    const auto& note = static_cast<const ui::NotifyListView&>(n);
    if (n.code == ui::LVN_COLUMNCLICK) Sort(note.subitem);
    if (n.code == ui::LVN_ITEMCHANGED && !filling_ && note.item >= 0 &&
        ui::state_image_of(note.new_state) != ui::state_image_of(note.old_state)) {
      const size_t index = row_index(note.item);
      if (index < lists().working.size()) {
        uint32_t flags = flags_of(lists().working[index]);
        flags = ctl(IDC_CODEC_LIST).list->checked(note.item) ? flags | kSwitchedOn : flags & ~kSwitchedOn;
        set_word_at(lists().working[index], kFlagsAt, flags);
        set_modified();
      }
    }
    return 0;
  }

 private:
  size_t row_index(int row) const {
    const auto& data = ctl(IDC_CODEC_LIST).list->row(row).data;
    size_t index = 0;
    std::memcpy(&index, data.data(), std::min(data.size(), sizeof index));
    return index;
  }

  // Reads the definitions in batches of 20 and shows them; the filling flag is cleared on every
  // way out. A failing call is thrown.
  void Fill() {
    struct Filling {
      bool& flag;
      explicit Filling(bool& f) : flag(f) { flag = true; }
      ~Filling() { flag = false; }
    } filling(filling_);
    auto& l = lists();
    ui::ListControl& list = *ctl(IDC_CODEC_LIST).list;
    l.working.clear();
    list.delete_all();
    {
      frvtools::TelvoSession session(0, telvo::ITelvo13::iid);
      auto t13 = session.as<telvo::ITelvo13>();
      Ferovan::SearchRange<vs_codecsearchinfo_t> search(
          [&](vs_cookie_t** out) { return t13->codecsearch_begin(0, out); },
          [&](vs_cookie_t* cursor, vs_codecsearchinfo_t** out) { return t13->codecsearch_next(cursor, kBatch, out); },
          [&](vs_cookie_t* cursor) { return t13->codecsearch_end(cursor); });
      for (auto batch : search) l.working.insert(l.working.end(), batch.begin(), batch.end());
      check_call(search.finish());
      session.end();
    }
    l.reference = l.working;
    for (size_t i = 0; i < l.working.size(); ++i) {
      const vs_codecdefinfo_t& r = l.working[i];
      ui::ListRow row;
      row.data.resize(sizeof i);
      std::memcpy(row.data.data(), &i, sizeof i);
      row.texts = {"", media_text(r), packetizer_text(r), text_at(r, kNameAt), text_at(r, kSdpAt), status_text(flags_of(r))};
      const int at = list.insert_item(static_cast<int>(i), std::move(row));
      list.set_check(at, (flags_of(r) & kSwitchedOn) != 0);
    }
  }

  // A click on a column sorts by it; a second click on the same column reverses the order.
  void Sort(int column) {
    if (column < 0 || static_cast<size_t>(column) >= std::size(kTitles)) return;
    auto& l = lists();
    const bool reverse = l.sort_column == column;
    const auto index_of = [](const ui::ListRow& row) {
      size_t index = 0;
      std::memcpy(&index, row.data.data(), std::min(row.data.size(), sizeof index));
      return index;
    };
    const auto compare = [&](const vs_codecdefinfo_t& a, const vs_codecdefinfo_t& b) -> int {
      switch (kTitles[column]) {
        case IDS_CHECK_COLUMN:
          return static_cast<int>(flags_of(b) & kSwitchedOn) - static_cast<int>(flags_of(a) & kSwitchedOn);
        case IDS_CODEC_NAME:
          return ::strcasecmp(text_at(a, kNameAt).c_str(), text_at(b, kNameAt).c_str());
        case IDS_SDP_ID:
          return ::strcasecmp(text_at(a, kSdpAt).c_str(), text_at(b, kSdpAt).c_str());
        case IDS_STATUS:
          return status_text(flags_of(a)).compare(status_text(flags_of(b)));
        case IDS_MEDIA_TYPE:
          return ::strcasecmp(media_text(a).c_str(), media_text(b).c_str());
        default:
          return ::strcasecmp(packetizer_text(a).c_str(), packetizer_text(b).c_str());
      }
    };
    ctl(IDC_CODEC_LIST).list->sort([&](const ui::ListRow& x, const ui::ListRow& y) {
      const size_t i = index_of(x), j = index_of(y);
      if (i >= l.working.size() || j >= l.working.size()) return false;
      const int order = compare(l.working[i], l.working[j]);
      return reverse ? order > 0 : order < 0;
    });
    l.sort_column = reverse ? -1 : column;
  }

  // Copies a definition file chosen on the PC into the system, has the system load it and
  // removes it there again; the list then shows what the system holds.
  void Import() {
    ui::FileDialogRequest request;
    request.owner = handle();
    request.filters = {{"*.txt", "*.txt"}};
    request.default_ext = "txt";
    request.must_exist = request.path_must_exist = true;
    const std::optional<std::string> local = ui::host().file_dialog(request);
    if (!local) return;
    try {
      {
        frvtools::TelvoSession session(0, telvo::ITelvo13::iid);
        auto t13 = session.as<telvo::ITelvo13>();
        vs_path_t* answer = nullptr;
        check_call(t13->codecfile_get_path(1, &answer));
        vs_path_t target = answer ? *answer : vs_path_t{};
        com::CoTaskMemFree(answer);
        const std::string given(target.path, strnlen(target.path, sizeof target.path));
        if (!given.empty() && given.back() == '/') {
          // The file name goes behind the folder; a name that no longer fits is refused.
          const std::string full = given + kCodecFile;
          if (full.size() >= sizeof target.path) {
            char text[600];
            Ferovan::FormatResourceString(text, sizeof text, IDS_CODEC_PATH_TOO_LONG, full);
            FrvReportError(handle(), text);
            return;
          }
          std::memset(target.path, 0, sizeof target.path);
          std::memcpy(target.path, full.data(), full.size());
        }
        if (FrvUpload(local->c_str(), &target, handle(), session.telvo(), nullptr) != com::S_OK) return;
        check_call(t13->codecfile_load(1, &target));
        char name[sizeof target.path + 1] = {};
        std::memcpy(name, target.path, sizeof target.path);
        check_call(session.telvo()->fsitem_remove(name));
        session.end();
      }
      Fill();
      set_modified(false);
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
    }
  }

  // The system's default definitions, shown again.
  void Reset() {
    try {
      {
        frvtools::TelvoSession session(0, telvo::ITelvo13::iid);
        vs_path_t none{};
        check_call(session.as<telvo::ITelvo13>()->codecfile_load(1, &none));
        session.end();
      }
      Fill();
      set_modified(false);
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
    }
  }

  bool filling_ = false;
};

class NetPropertySheet final : public com::ComObject<NetPropertySheet, shell::IShellPropSheetExt>,
                               public CFrvManageSystem {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<shell::IShellPropSheetExt>(this)}, riid, ppv);
  }
  // The "Codecs" page from interface version 13 on; E_NOTIMPL (no page) below.
  HRESULT AddPages(const shell::AddPropSheetPageProc& add, shell::LPARAM) override {
    auto call = EnterCall();
    if (frvtools::telvo_version() < 13) return com::E_NOTIMPL;
    ui::ModuleScope scope(module_resources());
    ui::PageHandle page = ui::make_page_handle(std::make_unique<CodecDefinitionsPage>(), [] {});
    if (!add || !add(page)) return com::E_FAIL;
    return com::S_OK;
  }
  HRESULT ReplacePage(uint32_t, const shell::AddPropSheetPageProc&, shell::LPARAM) override { return com::E_NOTIMPL; }
};

}  // namespace

HRESULT CreateNetPropertySheet(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return NetPropertySheet::create_instance(nullptr, riid, ppv);
}

}  // namespace frvlan
