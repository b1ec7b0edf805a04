// The descriptions at the root of software packages ("release.ini" in a .qys archive) and of
// backups ("backup.ini" in a .qyb archive), read into the service interface's records, and the
// CRC-16 of the flash-card files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <telvoidl/telvo.h>

#include "platform/com/types.h"

// Reads "release.ini" of the package `archive` into `info`: "date" and "type" of the section
// "neutral", "label", "comment" and "infofile" of the section "de" (whatever the user's
// language). Only those fields are written; a text is cut to its field so that its terminating
// zero fits. The system type is 1 or 2 as the file says, any other value 0; `systemType` may be
// null. S_OK; E_FAIL when the label is empty (the date is stored by then) or the file cannot be
// read; the failure of extracting the entry as it came.
platform::com::HRESULT FrvParseReleaseIni2(const char* archive, vs_releaseinfo_t* info, vs_anlagentyp_t* systemType);
platform::com::HRESULT FrvParseReleaseIni(const char* archive, vs_releaseinfo_t* info);

// Reads "backup.ini" of the backup `archive` (section "neutral") into `info`; `directory` is
// left as it was. `offline` is 1 only for the exact text "true". S_OK; E_FAIL when "date" is
// missing or 0 (traced "backup.ini: date not found"; nothing else is written) or the file
// cannot be read; the failure of extracting the entry as it came.
platform::com::HRESULT FrvParseBackupIni(const char* archive, vs_backupinfo_t* info);

// The offline system an export was made from, as "backup.ini" of `archive` names it (keys
// "country", "language" and "basecallnum" of the section "neutral"); a key that is missing
// stays unset. S_OK, or the failure of reading the file.
struct FrvBackupSystem {
  std::optional<uint32_t> country, language;
  std::optional<std::string> base_number;
};
platform::com::HRESULT FrvParseBackupSystem(const char* archive, FrvBackupSystem* system);

// The CRC-16 (reflected polynomial 0x8408, no final inversion) of `length` bytes of `data`,
// continuing from `crc`: 0 starts the common form, 0xFFFF the flash-card form.
uint16_t FrvCalcCRC(uint16_t crc, const void* data, size_t length);
