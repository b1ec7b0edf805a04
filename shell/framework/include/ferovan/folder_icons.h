// Icons of folder items, text forms of class ids, formatted module strings and the progress
// window of long folder commands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kfgrmsg/format.h"
#include "platform/com/unknown.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/resources.h"

namespace Ferovan {

using platform::com::GUID;
using platform::com::HRESULT;

// Creates the icon location (IExtractIconA) of an item: the icon the class `clsid` registers
// (HKCR CLSID\{clsid}\DefaultIcon, with GIL_OPENICON \OpenFolderIcon: "<file>,<index>"; all-zero
// clsid: none), else the resources `icon` and `open_icon` of the calling module (the module's
// path with the negative resource id). Extract answers S_FALSE: the caller extracts the icon.
HRESULT CreateExtractIcon(const GUID& clsid, int icon, int open_icon, platform::com::REFIID riid, void** out);

// The icon a registered class shows at `size` pixels: its location from CreateExtractIcon; when
// that names a loaded module of ours, the module's icon at the index (n >= 0: the n-th icon of
// its table, n < 0: icon id -n). Otherwise icon `fallback_icon` of `fallback`.
platform::ui::IconRef ClassIcon(const GUID& clsid, int size, const platform::ui::ModuleResources& fallback,
                                int fallback_icon = 1);

// The braced, upper-case text form of `iid` into `buffer` (at least 39 bytes); returns `buffer`,
// or null for a null buffer.
char* IIDToStringA(const GUID& iid, char* buffer);

// Loads string `id` of the thread's current module and fills its inserts ("%1".."%99", with
// formats such as "%2!u!"; kfgrmsg/format.h) with `inserts`: integers and texts. Writes the
// text with its terminator into `buffer` and returns its length; 0 (and an empty buffer) when
// the string is missing, names an insert not given, or does not fit `size`.
int FormatResourceStringV(char* buffer, size_t size, int id, const std::vector<kfgrmsg::Insert>& inserts);

template <class... Inserts>
int FormatResourceString(char* buffer, size_t size, int id, const Inserts&... inserts) {
  auto one = [](const auto& v) {
    using T = std::decay_t<decltype(v)>;
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
      return kfgrmsg::Insert::integer(static_cast<int32_t>(v));
    else
      return kfgrmsg::Insert::of_text(std::string(std::string_view(v)));
  };
  return FormatResourceStringV(buffer, size, id, std::vector<kfgrmsg::Insert>{one(inserts)...});
}

// A progress window over the host's Progress with the calls of the shell's progress dialog, so
// that the guard CAutoDestroy<CStopProgress*, StopProgressDialog_> closes it on every way out.
class CStopProgress {
 public:
  // Opens the window; false when one is open already or the host gives none.
  bool StartProgressDialog(std::string_view title, unsigned flags = 0);
  void SetLine(int line, std::string_view text);
  void SetProgress(uint64_t done, uint64_t total);
  // True once the user pressed Cancel; false without a window.
  bool HasUserCancelled();
  // Closes the window; nothing when none is open.
  void StopProgressDialog();
  bool running() const { return progress_ != nullptr; }

 private:
  std::unique_ptr<platform::ui::Progress> progress_;
};

}  // namespace Ferovan
