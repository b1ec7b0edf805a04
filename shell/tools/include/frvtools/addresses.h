// Conversions between the service interface's text fields and the values the plug-ins work
// with: IPv4 and MAC addresses, times of the telephone system, the filters of the file dialogs,
// the program's version text and the user record.
#pragma once

#include <telvoidl/telvo.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "frvtools/filetime.h"
#include "platform/com/types.h"
#include "ui/resources.h"

// Six bytes in transmission order.
struct MACADDRESS {
  uint8_t b[6];
};

// a.b.c.d as a*2^24 + b*2^16 + c*2^8 + d; 0 (and a trace) when the text is not four decimal
// numbers of at most 255 separated by dots (characters after the fourth number are ignored).
uint32_t FrvParseIPAddress(const vs_ipaddr_t& address);
// The value of the IPv4 address in dotted decimal that `text` holds (up to its first NUL, at most
// `width` bytes): four numbers of at most 255, nothing before or after; -1 for any other text.
int64_t FrvDottedQuadValue(const char* text, size_t width);
// Writes the address as "a.b.c.d", or "aaa.bbb.ccc.ddd" with `zeroPad`.
void FrvGetTelvoIPAddress(vs_ipaddr_t& out, uint32_t value, bool zeroPad);

// Reads a MAC address written as 00-1a-2b-3c-4d-5e, 00 1a 2b 3c 4d 5e, 001a2b3c4d5e,
// 00:1a:2b:3c:4d:5e or 0x00,0x1a,0x2b,0x3c,0x4d,0x5e (either case; the first five bytes may
// have one digit, the last needs two). False and `out` unchanged when no form matches.
bool FrvParseMacAddress(const char* text, MACADDRESS& out);
// The same into the service record: "XX-XX-XX" (upper case, no terminator) in oui and no.
bool FrvParseMacAddress(const char* text, vs_macaddr_t& out);
// "XX-XX-XX-XX-XX-XX" when dashed, else "0xXX,0xXX,...". `buffer` must hold 30 bytes.
char* FrvGetStringFromMacAddr(char* buffer, const MACADDRESS& mac, bool dashed);
char* FrvGetStringFromMacAddr(char* buffer, const vs_macaddr_t& mac, bool dashed);

void FrvTimetToFileTime(int64_t t, FILETIME* out);
// As FrvTimetToFileTime, shifted by the local zone's offset at that time.
void FrvTimetToLocalFileTime(int64_t t, FILETIME* out);

// The date (the interface language's short or long form, see frvtools::FormatDate) and, unless
// `dateOnly`, a blank and the time (HH:MM:SS), in local time or UTC; empty for the times 0 and -1. Cut to `size` bytes with the terminator; a
// size of 0 writes nothing.
char* FrvGetStringFromTimet2(char* buffer, size_t size, int64_t t, bool shortDate, bool localTime, bool dateOnly);
char* FrvGetStringFromTimet(char* buffer, size_t size, int64_t t, bool shortDate);

namespace frvtools {
// The date of `tm` in the language's long form ("Wednesday, November 21, 2006", "Mittwoch,
// 21. November 2006", "mercredi 21 novembre 2006", "1er" for the first) or short form ("11/21/06", "21.11.06",
// "21/11/06"); weekday and month names come from the program's texts. A weekday or month out of
// range gives an empty text.
std::string FormatDate(const std::tm& tm, bool shortDate, platform::ui::Lang lang);
// The long form of `t` in local time in the interface language, as the dialogs show dates;
// empty when the time cannot be converted.
std::string LocalLongDate(int64_t t);
}  // namespace frvtools

// Writes the file-dialog filter of `extension` (with its dot): "Name (*.ext)\0*.ext\0\0". The
// name comes from the program's table of its file types in the interface language. An
// extension the table lacks returns HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION); a filter longer
// than `size` returns HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER); both leave the buffer as it
// was.
platform::com::HRESULT FrvGetFilter(const char* extension, char* buffer, size_t size);
// The same filter as (description, pattern) pairs for a file dialog; empty when the extension
// has no file type.
std::vector<std::pair<std::string, std::string>> FrvGetFilterPairs(const char* extension);
platform::com::HRESULT FrvGetQybFilter(char* buffer, size_t size);  // backup files
platform::com::HRESULT FrvGetQysFilter(char* buffer, size_t size);  // software packages
platform::com::HRESULT FrvGet726Filter(char* buffer, size_t size);  // G.726 audio
platform::com::HRESULT FrvGetWavFilter(char* buffer, size_t size);
platform::com::HRESULT FrvGetTxtFilter(char* buffer, size_t size);
platform::com::HRESULT FrvGetQydFilter(char* buffer, size_t size);  // data files
platform::com::HRESULT FrvGetIniFilter(char* buffer, size_t size);

inline constexpr platform::com::HRESULT FRV_E_NO_ASSOCIATION = platform::com::make_hresult(0x80070483);
inline constexpr platform::com::HRESULT FRV_E_INSUFFICIENT_BUFFER = platform::com::make_hresult(0x8007007A);

// The program's version text "6234", cut to `size` bytes with the terminator.
char* FrvGetZltVersionFromRegistry(char* buffer, unsigned size);

// Zeroes `out` and fills in the login name of the process's user and the host name, each cut to
// 32 characters (no terminator at exactly 32); a name that cannot be read stays empty.
void FrvMakeUserInfo(vs_userinfo_t& out);
