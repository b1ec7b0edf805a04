// What the H.323 domain and subscriber dialogs and wizards share: the record texts, the check-box
// mappings, the system limits, the table of VoIP control modules, the read-only display of the
// system's H.323 codec settings.
#pragma once

#include <telvoidl/telvo.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/com/unknown.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"

namespace frvh323 {

// A system limit; a failed read is shown (when `report`) and gives `fallback`.
unsigned Limit(vs_sysparam_t parameter, unsigned fallback, bool report = true);

// A fixed text field as UTF-8 (up to its first zero byte).
std::string Field(const char* field, size_t width);
template <size_t N>
std::string Field(const char (&field)[N]) {
  return Field(field, N);
}
// Stores `text` into the field, the rest zero-filled; false (field unchanged) when it does not fit
// or holds a character the system cannot store.
bool Put(char* field, size_t width, const std::string& text);
template <size_t N>
bool Put(char (&field)[N], const std::string& text) {
  return Put(field, N, text);
}
// The user's message why `text` cannot be stored in a field of `width` bytes.
std::string PutFault(const std::string& text, size_t width);

// Check-box states (0 clear, 1 checked, 2 indeterminate) of the barred state and of tri-states.
int BoxFromBtzus(vs_btzus_t v);
vs_btzus_t BtzusFromBox(int box);
int BoxFromTristate(vs_tristate_t v);
vs_tristate_t TristateFromBox(int box);

// A VoIP control module a domain can be run on, with its VoIP address.
struct ModuleEntry {
  vs_bg_t bg{};
  vs_ipaddr_t ip{};
};
// The modules offered for `bgid` that have VoIP, in the service's order. A service error is
// shown and answers false; so does a list without any VoIP module.
bool FillModules(const vs_id_t& bgid, std::vector<ModuleEntry>& out);
// "type (Frame:r/Slot:e), address".
std::string ModuleLine(const ModuleEntry& m);

// Controls of the system's codec settings shown on a domain page.
struct CodecControls {
  int codec_label, size_label, codec, size, vad, oblig;
};
// From version 8 shows the system's codec settings (read-only); "mandatory" is hidden from
// version 11; below 8 all six controls are hidden. A read error is shown and leaves them empty.
void ShowCodecSettings(platform::ui::Window& page, const CodecControls& ids);

// `text` with %1, %2 ... (also written %1!u!) replaced by the arguments.
std::string Format(std::string text, const std::vector<std::string>& args);

// Shows a message box with the module's string `text` under the module's string `caption`.
int Message(platform::ui::Window& owner, platform::ui::ResourceRef module, int text, int caption, unsigned style);

}  // namespace frvh323
