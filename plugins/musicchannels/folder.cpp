// The music-channel folder: its list of radio channels per system, the columns, the menus and
// the deletion.
#include <cstdio>
#include <span>

#include "channels.h"
#include "ferovan/folder_icons.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvmusicchannels_res.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "ui/host.h"

namespace frvmusicchannels {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::FolderColumn;
using frvtools::check_call;
using namespace telvo;

const ui::ModuleResources& module_resources() { return frvmusicchannels_resources(); }

// The channel is registered on the first call and kept in a function-local static, so later calls
// reuse it and code that traces during static initialization does not depend on the order of the
// source files.
platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvmusicchannels");
  return channel;
}

LPITEMIDLIST MakeChannelItem(uint32_t kanalnr) { return Ferovan::MakeTaggedItem(kTag, kanalnr); }

// The tag and the payload length of 4 bytes, the size of a uint32_t, are checked before the key is
// read. An item of another kind gives nullopt, which is_item turns into false and KeyOf into
// NotHeld.
std::optional<uint32_t> ChannelNumber(LPCITEMIDLIST item) {
  if (!Ferovan::IsTaggedItem(item, kTag, 4)) return std::nullopt;
  return Ferovan::TaggedItemKey<uint32_t>(item, kTag);
}

// The text field may be filled to its last byte without a terminator, so the length is bounded by
// the field's size.
std::string TextOf(const Channel& c) {
  const char* text = reinterpret_cast<const char*>(c.text);
  return std::string(text, strnlen(text, sizeof c.text));
}

// "1 Lobby" is hotel text; "12 Lobby" and a lone "1" are not. The size test comes first so that
// text[1] is only read when it exists.
bool IsHotelText(const std::string& text) { return text.size() >= 2 && text[0] == '1' && text[1] == ' '; }

// Access 1, 2, 12 becomes "1 / 2 /12". Three ints of up to 11 characters, the separators and the
// terminator need 38 bytes, so the buffer holds every value.
std::string AccessText(const vs_rea_t& rea) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%d /%2d /%2d", static_cast<int>(rea.r), static_cast<int>(rea.e),
                static_cast<int>(rea.a));
  return buffer;
}

// ---- the list

HRESULT ChannelList::GetPidls(shell::HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  platform::trace(trace_channel(), 4, "CMusikkanalPidlContainer::GetPidls()");
  // Channels are not folders: a caller that did not ask for non-folders gets success with nothing
  // added, and the stored records stay as they were.
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  ui::WaitCursor wait;
  // The answer is collected here first, without lock_. The lock is not held during the server
  // call, and a failed call leaves the earlier records untouched.
  std::vector<Channel> radio;
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      vs_musikkanallist_t* list = nullptr;
      check_call(session.telvo()->musikkanallist_get(&list));
      // This leaves only the lambda. The vector stays empty, so the folder is then filled as one
      // without channels.
      if (!list) return;
      // Channels of another typ are dropped here, so what Has, Free and size report after a fill
      // covers radio channels only.
      for (u_int i = 0; i < list->vs_musikkanallist_t_len; ++i)
        if (list->vs_musikkanallist_t_val[i].typ == VS_MUSIKTYP_RADIO) radio.push_back(list->vs_musikkanallist_t_val[i]);
      // The array and the struct that points to it are separate allocations. The array goes first
      // because its address is read from the struct.
      com::CoTaskMemFree(list->vs_musikkanallist_t_val);
      com::CoTaskMemFree(list);
    });
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), window, e);
  }
  std::lock_guard hold(lock_);
  channels_.clear();
  for (const Channel& c : radio) {
    LPITEMIDLIST item = MakeChannelItem(c.kanalnr);
    if (!item) return com::E_OUTOFMEMORY;
    items.push_back(item);
    channels_[c.kanalnr] = c;
  }
  return S_OK;
}

// The record is returned as a copy, so the caller can go on using it after the lock is released
// and the list has changed.
Channel ChannelList::Get(uint32_t kanalnr) const {
  std::lock_guard hold(lock_);
  auto it = channels_.find(kanalnr);
  if (it == channels_.end()) throw NotHeld();
  return it->second;
}

bool ChannelList::Has(uint32_t kanalnr) const {
  std::lock_guard hold(lock_);
  return channels_.count(kanalnr) != 0;
}

// An item carries only the number, so a changed text or access needs no new item; replacing the
// record is enough. An unlisted number is not inserted.
bool ChannelList::Update(const Channel& channel) {
  std::lock_guard hold(lock_);
  auto it = channels_.find(channel.kanalnr);
  if (it == channels_.end()) return false;
  it->second = channel;
  return true;
}

// The number must not be listed yet: the record would be replaced, but a second item for the same
// channel would be appended.
void ChannelList::Add(const Channel& channel) {
  std::lock_guard hold(lock_);
  if (LPITEMIDLIST item = MakeChannelItem(channel.kanalnr)) items_.push_back(item);
  channels_[channel.kanalnr] = channel;
}

// The base class removes by item, so one is built from the number for the call and freed here
// afterwards. The qualified name is needed because this Remove hides the base's. For an unlisted
// number the erase does nothing.
void ChannelList::Remove(uint32_t kanalnr) {
  std::lock_guard hold(lock_);
  if (LPITEMIDLIST item = MakeChannelItem(kanalnr)) {
    CPidlContainer::Remove(item);
    shell::free_list(item);
  }
  channels_.erase(kanalnr);
}

size_t ChannelList::size() const {
  std::lock_guard hold(lock_);
  return channels_.size();
}

bool ChannelList::IsHotelversion() const {
  std::lock_guard hold(lock_);
  auto it = channels_.find(1);
  return it != channels_.end() && IsHotelText(TextOf(it->second));
}

// A start of 0 counts as 1, as channel numbers begin there. With 1, 2 and 4 listed, a start of 1
// and a maximum of 4 give 3; a start of 4 gives nullopt. A maximum of 0 gives nullopt as well.
std::optional<uint32_t> ChannelList::Free(uint32_t start, uint32_t maximum) const {
  std::lock_guard hold(lock_);
  for (uint32_t n = std::max<uint32_t>(start, 1); n <= maximum; ++n)
    if (!channels_.count(n)) return n;
  return std::nullopt;
}

ChannelList& CurrentChannelList() { return Ferovan::GetCurrentSystemContainer<ChannelList>(); }

uint32_t GetMaxMusikkanal() {
  unsigned value = 0;
  try {
    frvtools::as_com_error([&] { check_call(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_MUSIK_KANAL_LEN, &value)); });
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
    return 0;
  }
  return value;
}

// ---- deletion

HRESULT DeleteChannels(ui::Handle owner, const std::vector<uint32_t>& numbers, const Notifier& notify) {
  if (numbers.empty()) return E_INVALIDARG;
  char text[512] = {};
  if (numbers.size() == 1) {
    // Get throws NotHeld for a number that is no longer listed. This is outside the try below, so
    // the exception reaches the caller before any question is shown.
    const Channel c = CurrentChannelList().Get(numbers[0]);
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_ONE, static_cast<int>(c.kanalnr), TextOf(c));
  } else {
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_MANY, static_cast<int>(numbers.size()));
  }
  if (ui::message_box(owner, text, ui::load_string(IDS_DELETE_CAPTION), ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
    return com::S_FALSE;
  ui::WaitCursor wait;
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      // List and views follow each deletion at once. If the third of four calls fails, the first
      // two channels are already gone from the list and announced, while the third and fourth stay
      // listed.
      for (uint32_t n : numbers) {
        Channel c{};
        c.kanalnr = n;
        vs_bool_t* done = nullptr;
        check_call(session.telvo()->musikkanal_delete(&c, &done));
        com::CoTaskMemFree(done);
        CurrentChannelList().Remove(n);
        // The notice comes after Remove, so whoever reads the list in response no longer finds the
        // channel.
        if (notify) notify(static_cast<int32_t>(shell::SHCNE_DELETE), n);
      }
    });
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), owner, e);
  }
  return S_OK;
}

namespace {

// ---- the folder

class ChannelItem : public CPidl {
 public:
  using CPidl::CPidl;
};

struct ChannelTraits {
  static const ui::ModuleResources& module_resources() { return frvmusicchannels::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvmusicchannels::trace_channel(); }
  using NotHeld = frvmusicchannels::NotHeld;
  static constexpr unsigned kExploreCommand = 0xFFFFFFFF, kOpenCommand = 0xFFFFFFFE;  // the menus have neither
  static constexpr const char* kViewGroup = "MusicChannels";
  static constexpr bool kAttributesWithoutItems = true;
};

// The position in this table is the column number that column_text and compare switch on, so the
// three must be changed together.
const FolderColumn kColumns[] = {{IDS_COL_NUMBER, 0, 60}, {IDS_COL_TEXT, 0, 200}, {IDS_COL_ACCESS, 0, 100},
                                 {IDS_COL_MODE, 0, 200}};
const int kIcons[] = {IDI_CHANNEL};
constexpr Ferovan::MenuVerb kVerbs[] = {{"properties", ID_PROPERTIES}, {"delete", ID_DELETE}};

// Compares instead of subtracting, because a 64-bit difference would not fit the int result.
int Order(uint64_t a, uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

uint32_t KeyOf(LPCITEMIDLIST item) {
  const std::optional<uint32_t> n = ChannelNumber(item);
  if (!n) throw NotHeld();
  return *n;
}

// Items hold just the channel number; texts, sorting and names look the record up in the system's
// ChannelList on each call. An item whose channel has left the list therefore ends in NotHeld.
class CMusikkanalFolder final : public Ferovan::RowFolder<CMusikkanalFolder, ChannelItem, ChannelList, ChannelTraits> {
 public:
  // The names in this string are members defined in this class, so keep the two in step.
  static constexpr Ferovan::RowHooks kHooks{"is_item adjust_menu icons_of icons kNoChild kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_CMusikkanalFolder;
  // The list takes several rows (no single-selection style): Delete works on all of them with
  // one question, Properties on the first.
  static constexpr Ferovan::ListViewStyle kListViewExStyle{0, 0x20};
  static const char* class_name() { return "CMusikkanalFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kVerbs; }
  static std::pair<int, int> icons_of(int) { return {IDI_CHANNELS, IDI_CHANNELS_OPEN}; }

  Channel channel_of(LPCITEMIDLIST item) { return GetContainer().Get(KeyOf(item)); }
  std::string column_text(const ChannelItem& item, int column) {
    const Channel c = channel_of(item.list());
    switch (column) {
      case 0: return std::to_string(c.kanalnr);
      case 1: return TextOf(c);
      case 2: return AccessText(c.rea);
      case 3: return c.kanalnr == 1 ? ui::load_string(IsHotelText(TextOf(c)) ? IDS_HOTEL : IDS_INDUSTRY) : "";
      default: return {};
    }
  }
  int image_index(const ChannelItem&) { return 0; }
  bool is_item(LPCITEMIDLIST item) const { return ChannelNumber(item).has_value(); }
  // The low 16 bits of the parameter are the column. The text column compares raw bytes over the
  // whole field; the number and mode columns both sort by channel number.
  int compare(shell::LPARAM parameter, const ChannelItem& a, const ChannelItem& b) {
    const Channel x = channel_of(a.list()), y = channel_of(b.list());
    switch (parameter & 0xFFFF) {
      case 1: return std::memcmp(x.text, y.text, sizeof x.text);
      case 2:
        // The three parts are packed into one key with r highest, then e, then a, so 1/2/9 sorts
        // before 1/3/0. This order holds while e and a stay below 2^20, where the parts do not
        // overlap.
        return Order((uint64_t{x.rea.r} << 40) | (uint64_t{x.rea.e} << 20) | x.rea.a,
                     (uint64_t{y.rea.r} << 40) | (uint64_t{y.rea.e} << 20) | y.rea.a);
      default: return Order(x.kanalnr, y.kanalnr);
    }
  }
  std::string name_of(LPCITEMIDLIST item) { return std::to_string(channel_of(item).kanalnr); }
  // The item is not looked at: the answer is the same for all of them and needs no record in the
  // list.
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested &
           (shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET | shell::SFGAO_CANDELETE);
  }
  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    // Found anew for each menu and kept for adjust_menu, which must run after this. When the
    // maximum cannot be read it is 0, the comparison is true for any size, and New is grayed.
    full_ = GetContainer().size() >= GetMaxMusikkanal();
    if (background) return std::pair{IDM_BACKGROUND, full_ ? 0u : ID_NEW};
    if (items.empty()) return std::nullopt;
    return std::pair{IDM_ITEMS, ID_PROPERTIES};
  }
  // New is grayed once the system holds its most channels.
  void adjust_menu(ui::Menu& menu, uint32_t first, int) {
    // With commands counted from 0x8000, New has the offset 32781 - 32768 = 13, so a menu starting
    // at 1 has it at 14.
    if (full_) menu.enable(first + (ID_NEW - Ferovan::kMenuCommandBase), false);
  }
  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    if (background && command != ID_NEW) return E_INVALIDARG;
    return InCall([&]() -> HRESULT {
      // The lambda captures this folder, so it must not be kept beyond the command. The item it
      // builds belongs to it and is freed once the change is announced; without a number the
      // announcement carries no item.
      const Notifier notify = [this](int32_t event, std::optional<uint32_t> kanalnr) {
        LPITEMIDLIST item = kanalnr ? MakeChannelItem(*kanalnr) : nullptr;
        AnnounceChange(event, item, nullptr);
        if (item) shell::free_list(item);
      };
      std::vector<uint32_t> numbers;
      // All keys are read before the command runs, so a foreign item among the selection throws
      // before a sheet opens or anything is deleted.
      for (const CPidl& item : items) numbers.push_back(KeyOf(item.list()));
      switch (command) {
        case ID_NEW:
          platform::trace(trace_channel(), 3, "  ID_MUSIKKANAL_NEW");
          ShowChannelSheet(invoking, {}, notify);
          return S_OK;
        case ID_PROPERTIES:
          platform::trace(trace_channel(), 3, "  ID_MUSIKKANAL_PROPERTIES");
          return Traced("OnProperties", [&] {
            ShowChannelSheet(invoking, numbers, notify);
            return S_OK;
          });
        case ID_DELETE:
          platform::trace(trace_channel(), 3, "  ID_MUSIKKANAL_DELETE");
          return Traced("OnDelete", [&] { return DeleteChannels(invoking, numbers, notify); });
        default: return E_INVALIDARG;
      }
    });
  }
  static constexpr HRESULT kNoChild = com::E_UNEXPECTED;

 private:
  bool full_ = false;  // what the last menu_of found for the menu being built
};

}  // namespace

HRESULT CreateMusikkanalFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return CMusikkanalFolder::create_instance(outer, riid, ppv);
}

}  // namespace frvmusicchannels
