// Call-number and token helpers: the short text of a list of call numbers, the query of the
// types under which a call number is in use, cutting delimited texts into tokens, and the
// connection-type enumeration as flag bits.
#pragma once

#include <telvoidl/telvo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Joins the first min(limit, count) numbers, sorted by their value read as a hexadecimal number
// (each number read from at most four characters; "*" and "#" end the number), with "," and
// appends "..." when count exceeds limit. `text` must hold 5 * min(limit, count) + 3 bytes.
void FrvMakeStringFromTlnrnrArray(const vs_tlnrnr_t* numbers, size_t limit, size_t count, char* text);

// Cuts one token off `text`, from the front or the back, at any character of `delimiters`.
// Returns where the token began in the text as it was before the call, or npos when only
// delimiters (or nothing) are left; then text and token are unchanged.
size_t FrvGetToken(std::string& text, std::string& token, const std::string& delimiters, bool fromFront);

// The position FrvGetToken reported for the first token equal to `token` (case-sensitive), cutting
// a copy of `text` in the given direction; npos when no token is equal.
size_t FrvFindToken(const std::string& text, const std::string& token, const std::string& delimiters,
                    bool fromFront);

// Replaces `numbers` with the tokens of `text` separated by blanks and commas.
void FrvTlnrnrString2Vec(std::string text, std::vector<std::string>& numbers);

// Flag bits (internal 1, external 2, internal-and-external 4) to the connection type and back;
// the first set bit in that order wins, anything else is VS_VERBINDUNGSART_NONE / 0.
vs_verbindungsart_t FrvGetVerbindungsart(unsigned flags);
unsigned FrvGetVerbart(vs_verbindungsart_t type);

// The types under which a call number is in use on the current system, for the types asked in
// the mask (the bit 0x80000000 alone answers 0x80000000 for a free number). Never throws: an
// error is shown to the user and answers 0.
unsigned FrvRnrTypGet(vs_rnrtyp_get_arg_t arg);
// The same for the four masks (interface version 10 asks all four; older systems answer the
// first and leave the others as given). An error is shown and answers the argument's masks.
vs_rnrtypmask_t FrvRnrTypGet(vs_rnrtyp_get2_arg_t arg);

namespace frvtools {
// FrvRnrTypGet of the four masks that also tells whether the query failed and whether all four
// masks were asked (interface version 10 and above); both may be null.
vs_rnrtypmask_t rnrtyp_get(const vs_rnrtyp_get2_arg_t& arg, bool* failed, bool* four);
}  // namespace frvtools
