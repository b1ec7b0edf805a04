// The call-barring control dialog frvbarringdlg {a30713a9-06bd-11d3-ad86-00e02935d8c8}: the
// released digit strings of the seven trunk authorisation levels of one, several or all trunk
// groups, edited on the page "Digit Release" and written back as deletions before additions.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/dialog_classes.h"
#include "frvtools/service_calls.h"
#include "platform/com/unknown.h"
#include "ui/resources.h"
#include "ui/window.h"

namespace frvbarringdlg {

// Strings.
inline constexpr int IDS_CAPTION = 101;
inline constexpr int IDS_HEADER_ONE = 109;       // "%1!s!" the trunk-group number
inline constexpr int IDS_NOT_RELEASED = 155;
inline constexpr int IDS_ERROR_CAPTION = 156;
inline constexpr int IDS_NOT_RESET = 157;
inline constexpr int IDS_HEADER_MANY = 158;      // "%1!s!" the numbers
inline constexpr int IDS_THROUGHOUT = 159;
inline constexpr int IDS_TOO_LONG = 160;         // "%1!s!" the level, "%2!s!" the record

// Page 218 and its controls.
inline constexpr int IDD_DIGIT_RELEASE = 218;
inline constexpr int IDC_ICON = 222;
inline constexpr int IDC_HEADER = 223;
inline constexpr int IDI_PAGE = 202;
inline constexpr int IDI_MODULE = 201;
inline constexpr int kLabelIds[7] = {201, 202, 203, 218, 219, 220, 221};
inline constexpr int kReleasedIds[7] = {204, 206, 208, 210, 212, 214, 216};
inline constexpr int kBarredIds[7] = {205, 207, 209, 211, 213, 215, 217};

const platform::ui::ModuleResources& module_resources();

// ---- the texts of the released lists and the barred lists

// At most this many characters make one digit string (the record's 25th byte is its end).
inline constexpr size_t kMaxDigits = 24;

// The records a released text stands for: split at ";,.:", separators and the blanks, tabs and
// '-' after them skipped, leading blanks and tabs dropped; records keep their characters as typed
// (duplicates too). `too_long` (when given) receives the first record of more than 24 characters,
// which the records then hold uncut: the caller refuses such a text.
std::vector<std::string> ParseDigitList(const std::string& text, std::string* too_long = nullptr);
// The records joined by "," without blanks.
std::string JoinDigitList(const std::vector<std::string>& list);
// The union of the trunk groups' lists in the map's order, each string once.
std::vector<std::string> UnionOfLists(const std::map<uint32_t, std::vector<std::string>>& lists);
// The barred texts of Levels 1 to 7 (index 0 is Level 1, left empty) from the released texts of
// Levels 1 to 7: a digit token released at Level j is barred at the levels below j; the single
// digits are barred up to Level 7 unless released.
std::array<std::string, 7> BarredTexts(const std::array<std::string, 7>& released);

// A digit string as a zero-filled record (at most 24 characters).
vs_extrnr_t RecordOf(const std::string& digits);
// The text of a record, read up to its end or its 25 bytes.
std::string TextOfRecord(const vs_extrnr_t& record);


// ---- the edit that takes only the characters of its classes

// Character classes.
inline constexpr uint16_t PES_NUMBERS = 1;
inline constexpr uint16_t PES_LETTERS = 2;
inline constexpr uint16_t PES_OTHERCHARS = 4;
inline constexpr uint16_t PES_DIALCHARS = 8;
inline constexpr unsigned PEN_ILLEGALCHAR = 0x8000;

// Attached to an edit of a window: on the edit's EN_UPDATE (which the owning window routes to
// OnUpdate) every character outside the style's classes is taken out again, the window is told
// (WM_COMMAND with PEN_ILLEGALCHAR) and, unless it answers -1, the host beeps once.
class CParsedEdit {
 public:
  void SubclassEdit(platform::ui::Window& window, int id, uint16_t style) {
    window_ = &window;
    id_ = id;
    style_ = style;
  }
  // Whether `c` belongs to a class of `style`.
  static bool Accepts(uint16_t style, unsigned char c);
  // Filters the edit's text; true when something was refused.
  bool OnUpdate();
  int id() const { return id_; }

 private:
  platform::ui::Window* window_ = nullptr;
  int id_ = 0;
  uint16_t style_ = 0;
  bool busy_ = false;
};

// ---- the dialog object

class CWkDialog final : public platform::com::ComObject<CWkDialog, Ferovan::IFrvWahlkontrolleDialog> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // Reads every level, shows the sheet and writes on OK. S_OK after OK with a successful write,
  // and after a Cancel that followed an Apply that wrote; S_FALSE otherwise.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  platform::com::HRESULT AddTrunkGroup(vs_id_t bndlid, vs_wkziffbewertgrp_t zifbewgrp) override;
  platform::com::HRESULT AddTrunkGroups(const vs_id_t* ids, int32_t count, uint8_t all,
                                        vs_wkziffbewertgrp_t zifbewgrp) override;

 private:
  std::vector<vs_id_t> ids_;
  std::vector<vs_wkziffbewertgrp_t> groups_;
  bool all_ = false;
};

}  // namespace frvbarringdlg
