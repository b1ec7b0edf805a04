// Validators of dialog fields whose limits the telephone system dictates.
//
// A page calls them from do_data_exchange right after the exchange of the field's text (so the
// field is the exchange's prepared control). Length limits are the current system's system
// parameters (FrvGetTelvoSysParamEx), capped by the width of the field in the service record.
// A validator that finds a fault shows its own warning and fails the exchange: the first fault
// ends the whole exchange, the page stays open and the focus is on the field.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/data_exchange.h"

using FrvDataExchange = platform::ui::DataExchange;

// When saving and the text has fewer than `minimum` characters: "You must enter a value." for a
// minimum of 1, else "Enter no fewer than <minimum> character(s).", then fails.
void FRV_DDV_MinChars(FrvDataExchange* dx, const std::string& text, int minimum);

// Saving: the text can be stored whole in a record text field of `width` bytes (the system's
// code page holds every character, no more characters than bytes); else the message naming the
// character or the limit, and the exchange fails. The length validators below include it.
void FRV_DDV_RecordText(FrvDataExchange* dx, const std::string& text, size_t width);

// Length of the field between the system's minimum and maximum (an optional field may stay
// empty). On loading the edit control is limited to the maximum.
void FRV_DDV_tlnname(FrvDataExchange* dx, const std::string& text, bool allowEmpty);
void FRV_DDV_customername(FrvDataExchange* dx, const std::string& text, bool allowEmpty);
void FRV_DDV_customerzipcode(FrvDataExchange* dx, const std::string& text, bool allowEmpty);
void FRV_DDV_customerbranchno(FrvDataExchange* dx, const std::string& text, bool allowEmpty);
void FRV_DDV_customercity(FrvDataExchange* dx, const std::string& text, bool allowEmpty);
void FRV_DDV_customertelephone(FrvDataExchange* dx, const std::string& text, bool allowEmpty);
void FRV_DDV_customernumber(FrvDataExchange* dx, const std::string& text, bool allowEmpty);
void FRV_DDV_customerstreet(FrvDataExchange* dx, const std::string& text, bool allowEmpty);
void FRV_DDV_backupcomment(FrvDataExchange* dx, const std::string& text, bool allowEmpty);
// The authentication code is required.
void FRV_DDV_ac(FrvDataExchange* dx, const std::string& text);

// A call number: the length rule, then (saving) decimal digits and the letters a-f / A-F only,
// then with `mustBeUnused` the telephone system must report the number free. A failed query of
// the number's use shows the error and fails the exchange.
void FRV_DDV_tlnrnr(FrvDataExchange* dx, const std::string& text, bool allowEmpty, bool mustBeUnused);

// A DECT handset identity in its decimal form: the length rule, then the check digit (the last
// character, "*" for a remainder of 10). With `acceptZeroPadded` a text of zeros but for its last
// four characters (all digits but the last) is accepted without the check.
void FRV_DDV_ipei(FrvDataExchange* dx, const std::string& text);
void FRV_DDV_ipei(FrvDataExchange* dx, const std::string& text, bool allowEmpty);
void FRV_DDV_ipei(FrvDataExchange* dx, const std::string& text, bool allowEmpty, bool acceptZeroPadded);

// A backup label: the length rule, then with `mustBeNew` (saving) no backup of the telephone
// system may carry the same label. A service failure of that check is shown and fails.
void FRV_DDV_backuplabel(FrvDataExchange* dx, const std::string& text, bool allowEmpty, bool mustBeNew);

// A local file path (saving only): no control characters and none of " < > | (message naming
// the character), no wildcards * ? ("Enter a valid file name."); "/" separates folders. Then
// the file must exist (`mustExist`), its overwriting be confirmed (`confirmOverwrite`, Cancel
// fails) and its folder exist (`folderMustExist`).
void FRV_DDV_Path(FrvDataExchange* dx, const std::string& text, bool mustExist, bool confirmOverwrite,
                  bool folderMustExist);

namespace frvtools {

// The check digit rule of FRV_DDV_ipei (the zero-padded form only with `acceptZeroPadded`).
bool ipei_valid(std::string_view text, bool acceptZeroPadded);

// An IPEI edit lets through only digits, '*' and deletions: called with the edit's EN_UPDATE, it
// puts a text holding any other character back without it, with a beep. True when it changed
// the text.
bool FilterIpeiText(platform::ui::Window& window, int id);

// The first character a file name may not hold: {163, c} for a forbidden character c, {164, c}
// for a wildcard; nothing when the path is acceptable.
struct PathFault {
  int message;
  char character;
};
std::optional<PathFault> path_fault(std::string_view path);

}  // namespace frvtools
