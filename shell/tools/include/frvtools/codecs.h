// Names of the voice codecs as the telephone system knows them (service interface version 13
// on), with the built-in names as fall-back.
//
// The names are kept per telephone system and list number for the life of the process: the
// converters fetch list 0 of the current system once, through a session of their own, and a
// list fetched from one system is never shown for another.
#pragma once

#include <cstddef>

#include "frvtools/enumtexts.h"
#include "frvtools/telvo13.h"

// Fetches list `list` of the current system through the open session of `telvo` (batches of
// 20) and replaces what was kept for it. Throws the search calls' failures as COM errors; the
// list is then not kept, so the next use fetches it again.
void FrvRetrieveCodecs(telvo::ITelvo13* telvo, unsigned list);

// The codec's name: below interface version 13, or when the system has no name for it (or only
// blanks), the built-in name, "Unknown (<codec>)" for a codec without one. A COM error on the
// way is shown to the user (FrvReportError) and gives the empty text.
char* FrvGetStringFromVoipcodec(char* out, size_t cch, vs_voipcodec_t codec);

// The codec of a name: from version 13 on the smallest codec whose system name equals `text`,
// else the built-in names (0 when none matches). A COM error is shown and gives 0.
vs_voipcodec_t FrvGetVoipcodecFromString(const char* text);
