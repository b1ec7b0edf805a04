#include "folder.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "book_delete.h"
#include "directory.h"
#include "entry_page.h"
#include "ferovan/folder_base.h"
#include "ferovan/folder_icons.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "platform/shell/constants.h"
#include "service.h"
#include "ui/host.h"
#include "wizards.h"

namespace frvdirectory {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::REFIID;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::FolderColumn;

namespace {

std::string Bounded(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
std::string Name(const vs_tbeinfo_t& e) { return Bounded(e.tbename.tbename, sizeof e.tbename.tbename); }
std::string Number(const vs_tbeinfo_t& e) { return Bounded(e.tbedialnr.tbedialnr, sizeof e.tbedialnr.tbedialnr); }
std::string Code(const vs_tbeinfo_t& e) { return Bounded(e.tbebelkz.tlnrnr, sizeof e.tbebelkz.tlnrnr); }
std::string SpeedDial(const vs_tbeinfo_t& e) { return Bounded(e.tbekw.kw, sizeof e.tbekw.kw); }
bool Internal(const vs_tbeinfo_t& e) { return e.tbetype == VS_TBETYPE_INTERN || e.tbetype == VS_TBETYPE_TEXT; }

template <class F, class V>
std::string TextOf(F f, V value) {
  char buffer[256] = {};
  f(buffer, sizeof buffer, value);
  return Bounded(buffer, sizeof buffer);
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
int CompareText(std::string_view a, std::string_view b) { return Sign(a.compare(b)); }
// A text field up to its end, without a copy.
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return {field, strnlen(field, N)};
}

}  // namespace

std::optional<uint16_t> ItemKey(LPCITEMIDLIST item) {
  if (!Ferovan::IsTaggedItem(item, kTag, 2)) return std::nullopt;
  return Ferovan::TaggedItemKey<uint16_t>(item, kTag);
}

// ---- the container

HRESULT BookContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  entries_.clear();
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  try {
    ui::WaitCursor wait;
    const Ferovan::ItemHead head = Ferovan::TagHead(kTag);
    ReadBookBatches([&](std::span<const vs_tbeinfo_t> entries) {
      // Room for every key at the first entry: the records are then written once, where they
      // stay, and only the pages they fill are ever touched.
      if (entries_.capacity() < kKeys) entries_.reserve(kKeys);
      for (const vs_tbeinfo_t& entry : entries) {
        if (entries_.size() == kKeys) return;  // keys are 16 bits wide: the rest is not listed
        LPITEMIDLIST item = Ferovan::MakeTaggedItem(head, static_cast<uint16_t>(entries_.size()));
        if (!item) throw com::ComError(com::E_OUTOFMEMORY);
        items.push_back(item);
        entries_.emplace_back(entry);
      }
    });
  } catch (const com::ComError& e) {
    entries_.clear();
    FrvReportError(window, e);
    return e.error();
  }
  return S_OK;
}

const BookContainer::Cached& BookContainer::held(uint16_t key) const {
  if (!filled_ || key >= entries_.size()) throw NotHeld();
  return entries_[key];
}

vs_tbeinfo_t BookContainer::record(uint16_t key) const {
  std::lock_guard hold(lock_);
  return held(key).record;
}

std::string BookContainer::column_text(uint16_t key, int column) {
  std::lock_guard hold(lock_);
  const vs_tbeinfo_t& e = held(key).record;
  std::string text = ColumnText(e, column);
  if (column == 5) entries_[key].options = text;
  return text;
}

void BookContainer::row_cells(uint16_t key, int columns, const std::function<void(int, std::string_view)>& cell) {
  std::lock_guard hold(lock_);
  const vs_tbeinfo_t& e = held(key).record;
  for (int column = 0; column < columns; ++column) {
    // The name, the plain number and the speed-dial code are the record's fields as they stand.
    if (column == 0) {
      cell(0, (e.tbemask & 0x0004) ? FieldText(e.tbename.tbename) : std::string_view());
    } else if (column == 2 && !((e.tbemask & 0x0008) && Internal(e) && e.tbeegtypsw)) {
      cell(2, (e.tbemask & 0x0008) ? FieldText(e.tbedialnr.tbedialnr) : std::string_view());
    } else if (column == 4) {
      cell(4, (e.tbemask & 0x0020) ? FieldText(e.tbekw.kw) : std::string_view());
    } else {
      const std::string text = ColumnText(e, column);
      if (column == 5) entries_[key].options = text;
      cell(column, text);
    }
  }
}

bool BookContainer::internal_icon(uint16_t key) const {
  std::lock_guard hold(lock_);
  const vs_tbeinfo_t& e = held(key).record;
  return Internal(e) || e.tbetype == VS_TBETYPE_ALPHA;
}

int BookContainer::compare(uint16_t a, uint16_t b, int column) const {
  std::lock_guard hold(lock_);
  const Cached& x = held(a);
  const Cached& y = held(b);
  return CompareEntries(x.record, y.record, column, x.options, y.options);
}

Ferovan::FrvSortKey BookContainer::sort_key(uint16_t key, int column) const {
  std::lock_guard hold(lock_);
  const Cached& c = held(key);
  const vs_tbeinfo_t& e = c.record;
  Ferovan::FrvSortKey k;
  switch (column) {
    case 0: k.text = FieldText(e.tbename.tbename); break;
    case 1:
      // Internal entries after all others; among them, and among the others, by the code bytes.
      k.group = Internal(e) ? 1 : 0;
      k.text.assign(e.tbebelkz.tlnrnr, sizeof e.tbebelkz.tlnrnr);
      break;
    case 2: k.text = FieldText(e.tbedialnr.tbedialnr); break;
    case 3: k.number = static_cast<int64_t>(e.tbekwgrp); break;
    case 4: k.text = FieldText(e.tbekw.kw); break;
    case 5: k.text = c.options; break;
    default: break;
  }
  return k;
}

void BookContainer::SetOptions(uint16_t key, const std::string& text) {
  std::lock_guard hold(lock_);
  if (key < entries_.size()) entries_[key].options = text;
}

std::string BookContainer::options(uint16_t key) const {
  std::lock_guard hold(lock_);
  return held(key).options;
}

std::vector<vs_tbeinfo_t> BookContainer::records() const {
  std::lock_guard hold(lock_);
  std::vector<vs_tbeinfo_t> out;
  if (!filled_) return out;
  for (const Cached& cached : entries_) out.push_back(cached.record);
  return out;
}

BookContainer& CurrentBookContainer() { return Ferovan::GetCurrentSystemContainer<BookContainer>(); }

// ---- rows

std::string OptionsText(const vs_tbeinfo_t& e) {
  std::string text;
  auto add = [&](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += ", ";
    text += part;
  };
  if ((e.tbemask & 0x0200) && e.tbeprot == VS_TBEPROT_GRUNDBER) add(TextOf(FrvGetStringFromTbeProt, e.tbeprot));
  if ((e.tbemask & 0x0400) && e.tbetalk == VS_TBETALK_PRIVAT) add(TextOf(FrvGetStringFromTbeTalk, e.tbetalk));
  if (e.tbetype == VS_TBETYPE_TEXT) add(ui::load_string(IDS_NO_DIAL_BY_NAME));
  if (e.tbetype == VS_TBETYPE_OTHER) add(ui::load_string(IDS_NETWORKED));
  return text;
}

std::string ColumnText(const vs_tbeinfo_t& e, int column) {
  switch (column) {
    case 0: return (e.tbemask & 0x0004) ? Name(e) : std::string{};
    case 1:
      if (Internal(e)) return ui::load_string(IDS_INTERNAL);
      return (e.tbemask & 0x0080) ? Code(e) : std::string{};
    case 2: {
      if (!(e.tbemask & 0x0008)) return {};
      if (Internal(e) && e.tbeegtypsw) return Number(e) + " (" + TextOf(FrvGetStringFromEgtyp, e.tbeegtypsw) + ")";
      return Number(e);
    }
    case 3:
      if (e.tbetype == VS_TBETYPE_INTERN) return "-";
      if (!(e.tbemask & 0x0040)) return {};
      if (e.tbekwgrp == VS_TBEKWGRP_ALL) return "FIXME";
      if (e.tbekwgrp == VS_TBEKWGRP_NOT) return "-";
      return std::to_string(static_cast<unsigned>(e.tbekwgrp));
    case 4: return (e.tbemask & 0x0020) ? SpeedDial(e) : std::string{};
    case 5: return OptionsText(e);
    default: return {};
  }
}

int CompareEntries(const vs_tbeinfo_t& a, const vs_tbeinfo_t& b, int column, const std::string& options_a,
                   const std::string& options_b) {
  switch (column) {
    case 0: return CompareText(FieldText(a.tbename.tbename), FieldText(b.tbename.tbename));
    case 1:
      // Internal entries after all others; among them, and among the others, by the code bytes.
      if (Internal(a) != Internal(b)) return Internal(a) ? 1 : -1;
      return Sign(std::memcmp(a.tbebelkz.tlnrnr, b.tbebelkz.tlnrnr, sizeof a.tbebelkz.tlnrnr));
    case 2: return CompareText(FieldText(a.tbedialnr.tbedialnr), FieldText(b.tbedialnr.tbedialnr));
    case 3: return a.tbekwgrp < b.tbekwgrp ? -1 : a.tbekwgrp > b.tbekwgrp ? 1 : 0;
    case 4: return CompareText(FieldText(a.tbekw.kw), FieldText(b.tbekw.kw));
    case 5: return CompareText(options_a, options_b);
    default: return 0;
  }
}

// ---- the folder

namespace {

class BookItem : public CPidl {
 public:
  using CPidl::CPidl;
};

struct BookTraits {
  static const ui::ModuleResources& module_resources() { return frvdirectory::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvdirectory::trace_channel(); }
  using NotHeld = frvdirectory::NotHeld;
  static constexpr unsigned kExploreCommand = 0;
  static constexpr unsigned kOpenCommand = 0;
  static constexpr const char* kViewGroup = "TelBuch";
  static constexpr bool kAttributesWithoutItems = false;
};

const FolderColumn kColumns[] = {{IDS_COL_NAME, 0, 140},     {IDS_COL_NAME + 1, 0, 100}, {IDS_COL_NAME + 2, 0, 120},
                                 {IDS_COL_NAME + 3, 0, 70},  {IDS_COL_NAME + 4, 0, 80},  {IDS_COL_NAME + 5, 0, 120}};
const int kIcons[] = {IDI_FOLDER, IDI_FOLDER_OPEN, IDI_INTERNAL, IDI_OTHER};
// A delete's step between two looks at its progress window: the window answers within it.
constexpr auto kDeleteStep = std::chrono::milliseconds(15);
// The print verbs are accepted and do nothing; "new" names no command of an entry's menu.
constexpr unsigned kPrintFirst = 32795, kPrintLast = 32797;
constexpr Ferovan::MenuVerb kVerbs[] = {{"properties", ID_PROPERTIES}, {"delete", ID_DELETE},
                                        {"table_print", 32795},        {"alphawahl_print", 32796},
                                        {"namelist_print", 32797},     {"new", 32800}};

uint16_t KeyOf(LPCITEMIDLIST item) {
  const std::optional<uint16_t> key = ItemKey(item);
  if (!key) throw Ferovan::CPidlContainer::e_unknown_pidl();
  return *key;
}

template <class... Inserts>
std::string Format(int id, const Inserts&... inserts) {
  char buffer[1024] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}

class CTelBuchFolder final : public Ferovan::RowFolder<CTelBuchFolder, BookItem, BookContainer, BookTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item sort_key adjust_menu row_cells icons kListedAs kViewKey"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureTelBuch;
  static constexpr const char* kViewKey = "TelBuch";
  static const char* class_name() { return "CTelBuchFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kVerbs; }

  vs_tbeinfo_t record_of(LPCITEMIDLIST item) { return GetContainer().record(KeyOf(item)); }
  std::string column_text(const BookItem& item, int column) { return GetContainer().column_text(KeyOf(item.list()), column); }
  template <class Cell>
  void row_cells(const BookItem& item, int columns, Cell&& cell) {
    // A reference to the caller's function: no copy of it per row.
    GetContainer().row_cells(KeyOf(item.list()), columns, std::ref(cell));
  }
  int image_index(const BookItem& item) { return GetContainer().internal_icon(KeyOf(item.list())) ? 2 : 3; }
  // An entry's item; another kind answers E_FAIL, a column past the six E_INVALIDARG.
  bool is_item(LPCITEMIDLIST item) const { return ItemKey(item).has_value(); }
  int compare(shell::LPARAM lparam, const BookItem& a, const BookItem& b) {
    return GetContainer().compare(KeyOf(a.list()), KeyOf(b.list()), static_cast<int>(lparam & 0xFFFF));
  }
  // The rows' keys order them as compare does.
  Ferovan::FrvSortKey sort_key(shell::LPARAM lparam, const BookItem& item) {
    return GetContainer().sort_key(KeyOf(item.list()), static_cast<int>(lparam & 0xFFFF));
  }
  std::string name_of(LPCITEMIDLIST item) { return Name(record_of(item)); }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER);
  }
  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    selected_ = background ? 0 : items.size();
    if (background) return std::pair{IDM_FOLDER, 0u};
    if (items.empty()) return std::nullopt;
    return std::pair{IDM_ITEM, ID_PROPERTIES};
  }
  // Properties opens only the first entry: greyed for a selection of several.
  void adjust_menu(ui::Menu& menu, uint32_t first, int resource) {
    if (resource == IDM_ITEM && selected_ > 1) menu.enable(first + (ID_PROPERTIES - Ferovan::kMenuCommandBase), false);
  }
  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    if (background) {
      // The wizards work on the folder's system: the export reads the book as the system holds
      // it, and an import that added entries has the list read again.
      if (command == ID_EXPORT) return InCall([&] { return RunExportWizard(invoking), S_OK; });
      if (command == ID_IMPORT)
        return InCall([&] {
          if (RunImportWizard(invoking) > 0) Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
          return S_OK;
        });
      if (command == ID_NEW)
        return InCall([&] {
          vs_tbeinfo_t entry{};
          if (ShowEntrySheet(invoking, entry, false)) Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
          return S_OK;
        });
      return E_INVALIDARG;
    }
    if (items.empty()) return E_INVALIDARG;
    if (command >= kPrintFirst && command <= kPrintLast) return S_OK;
    if (command == ID_PROPERTIES)
      return InCall([&]() -> HRESULT {
        vs_tbeinfo_t entry;
        try {
          entry = GetContainer().record(KeyOf(items[0].list()));
        } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
          return S_OK;  // no longer held: nothing to open
        }
        if (ShowEntrySheet(invoking, entry, true)) Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
        return S_OK;
      });
    if (command != ID_DELETE) return E_INVALIDARG;
    return InCall([&]() -> HRESULT { return Delete(invoking, items); });
  }
  // Entries are no sub-folders: a listing of folders only (the tree's) gets an empty list and
  // leaves the cached rows alone, so that the tree does not make the list read the book again.
  static constexpr Ferovan::DWORD kListedAs = shell::SHCONTF_NONFOLDERS;  // the entries are no folders

  static HRESULT create(com::IUnknown* outer, REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

 private:
  size_t selected_ = 0;  // of the menu being installed

  // Deletes the selected entries in order after one question. One entry is cleared in a session
  // of its own; several are cleared as a job in one session under a progress window, which
  // stays answering and whose Cancel keeps what was deleted and says how many. The first failure
  // is shown and stops the rest; entries deleted before it stay deleted, and the list is read
  // again whenever any went.
  HRESULT Delete(HWND owner, const std::vector<CPidl>& items) {
    BookContainer& cache = GetContainer();
    std::vector<vs_tbeinfo_t> entries;
    entries.reserve(items.size());
    for (const CPidl& item : items) {
      try {
        entries.push_back(cache.record(KeyOf(item.list())));
      } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
        // no longer held: skipped
      }
    }
    if (entries.empty()) return S_OK;
    const std::string text = items.size() == 1 ? Format(IDS_DELETE_ONE, Number(entries[0]).c_str(), Name(entries[0]).c_str())
                                               : ui::load_string(IDS_DELETE_MANY);
    if (ui::message_box(owner, text, ui::load_string(IDS_DELETE_CAPTION), ui::MB_YESNO | ui::MB_ICONWARNING) !=
        ui::IDYES)
      return com::S_FALSE;
    if (items.size() == 1) {
      try {
        ClearEntry(entries[0]);
      } catch (const com::ComError& error) {
        FrvReportError(owner, error);
        return error.error();
      }
      Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
      return S_OK;
    }
    return DeleteSeveral(owner, std::move(entries));
  }

  HRESULT DeleteSeveral(HWND owner, std::vector<vs_tbeinfo_t> entries) {
    const size_t total = entries.size();
    std::unique_ptr<ui::Progress> progress = ui::host().progress(ui::load_string(IDS_DELETE_CAPTION), 0);
    size_t deleted = 0;
    std::optional<FrvComError> failure;
    bool cancelled = false;
    try {
      frvtools::TelvoSession session;
      com::ComPtr<telvo::ITelvoWriteGroup> group = session.as<telvo::ITelvoWriteGroup>();
      BookDelete job(session.telvo(), group.get(), std::move(entries));  // ends before the session
      const auto shown = [&] {
        if (!progress) return;
        progress->set_line(1, Format(IDS_DELETED_OF, static_cast<int>(job.done()), static_cast<int>(total)));
        progress->set_progress(job.done(), total);
      };
      shown();
      while (!job.Step(BookDelete::Clock::now() + kDeleteStep)) {
        shown();
        if (progress && progress->cancelled()) {
          job.Stop();
          cancelled = true;
          break;
        }
      }
      deleted = job.deleted();
      failure = job.failure();
      session.end();
    } catch (const com::ComError& error) {
      progress.reset();
      if (deleted) Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
      FrvReportError(owner, error);
      return error.error();
    }
    progress.reset();
    if (deleted) Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
    if (failure) {
      FrvReportError(owner, *failure);
      return failure->error();
    }
    if (cancelled)
      ui::message_box(owner, Format(IDS_DELETE_CANCELLED, static_cast<int>(deleted), static_cast<int>(total)),
                      ui::load_string(IDS_DELETE_CAPTION), ui::MB_OK | ui::MB_ICONINFORMATION);
    return S_OK;
  }
};

}  // namespace

HRESULT CreateBookFolder(com::IUnknown* outer, REFIID riid, void** ppv) { return CTelBuchFolder::create(outer, riid, ppv); }

}  // namespace frvdirectory
