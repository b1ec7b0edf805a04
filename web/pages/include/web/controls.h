// Page controls shared by the page families: the session of the request as the pages see it,
// records carried through a form, request ids, the submitted action and the user-management
// rights rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "httpkit/server.h"
#include "kfgr/web_later.h"

namespace web {

// The session of the request being handled, as the session handler published it. The pages
// read the user's id, language and form token from here, never from request variables.
struct PageSession {
  uint32_t uid = 0;
  uint32_t language = 1;
  std::string csrf;
};
// Null when the request has no session.
const PageSession* current_page_session();
// Set by the session handler for the request; cleared (null) when the request ends.
void set_current_page_session(const PageSession* session);
// Whether the request carries the session's form token in "csrf" (compared in constant time).
bool csrf_valid(const httpkit::Request& request);

// Record text: a byte other than 0 as two lower-case hexadecimal digits; a run of 1-15 zero
// bytes as 'z' and one digit; a longer run as 'Z' and three digits.
std::string record_hex_encode(const void* record, size_t size);
// Decodes into `out` (at most `size` bytes). Returns the number of bytes produced; 0 for a
// malformed text (upper-case digit, a run of 0, an odd piece) or one that does not fit.
size_t record_hex_decode(std::string_view text, void* out, size_t size);

// Records in pages travel signed: the record text, ':' and an HMAC-SHA256 (hex) of that text
// under a key drawn at process start. Unsealing answers 0 when the signature does not match.
std::string record_seal(const void* record, size_t size);
size_t record_unseal(std::string_view text, void* out, size_t size);
// The hidden field "data" with the sealed record, and its read-back from the request (0 when
// it is missing, forged, malformed or does not fit).
void page_write_record(httpkit::Request& request, const void* record, size_t size);
size_t page_read_record(const httpkit::Request& request, void* out, size_t size);
// A user record goes into a page without its password digest (zeroed before sealing), so no
// page ever shows a stored digest.
void page_write_user_record(httpkit::Request& request, kfgr_web_userinfo_t record);

// An id as pages receive it: decimal digits only, no sign, no leading zero (except "0"), at
// most 4294967295. False for anything else; the caller answers 400.
bool parse_id(std::string_view text, uint32_t* id);
// The request variable `name` as an id; false when absent or not an id.
bool request_id(const httpkit::Request& request, const std::string& name, uint32_t* id);

// The submitted action ("Action"): "Set" 1, "Create" 2, "Delete" 3 exactly; otherwise by
// containment, in this order, "Langupl" 4, "LangDel" 5, "NewCreate" 6, "NewSet" 7, "Upload" 8,
// "Import" 9; else 0.
int page_action_code(std::string_view action);

// User-management permission words.
constexpr uint32_t kUmFull = 32766;
constexpr uint32_t kUmSupervisor = 15018;
constexpr uint32_t kUmOwnData = 6144;
constexpr uint32_t kUmView = 1;
// The rights rule of the user-management pages: may a user with `word` use a page of `mask`?
bool umuperm_admits(uint32_t word, uint32_t mask);
// The same for the request's session (category 11 of the session permission look-up).
bool umuperm_check(const httpkit::Request& request, uint32_t mask);

}  // namespace web
