// Escaping by output context. Every text that comes from a request or from the database goes
// through one of these before it reaches a page; only constants of the text tables and of the
// code are written as they stand.
#pragma once

#include <string>
#include <string_view>

namespace web {

// HTML text and quoted attribute values: & < > " ' become character references.
std::string html_escape(std::string_view text);
// Appends `text` escaped as html_escape() does.
void html_escape_into(std::string& out, std::string_view text);
// The longest a byte becomes in html_escape().
inline constexpr size_t kHtmlEscapeGrowth = 6;
// Writes `text` escaped as html_escape() does at `out`, which has room for kHtmlEscapeGrowth
// bytes per byte of text, and gives the end of what it wrote.
char* html_escape_to(char* out, std::string_view text);
// The inside of a JavaScript string literal (single or double quoted, in a script block or in
// an event attribute): every byte other than letters, digits, blank and _ . , - / : = ? % #
// becomes \xHH, so no quote, backslash, '<' or '&' survives.
std::string js_escape(std::string_view text);
// A URL query component: every byte other than letters, digits, '-', '_', '.', '~' becomes
// %HH (upper-case digits).
std::string url_component(std::string_view text);

}  // namespace web
