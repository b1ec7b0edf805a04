// Small helpers shared by the feature page families (call distribution, voice mail, remote
// service, configurator permissions, connection limits): request values, record texts, links
// and the pieces of list tables that the page writer has no call for.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "httpkit/server.h"
#include "kfgr/kfgr.h"
#include "web/controls.h"
#include "web/escape.h"
#include "web/request_db.h"
#include "web/writer.h"

namespace web::feature {

inline uint32_t language_of(const httpkit::Request& request) {
  uint32_t language = 1;
  return request_id(request, "uilang", &language) && language ? language : 1;
}

// A permission word the dispatcher published in decimal (0 when missing).
inline uint32_t word_of(const httpkit::Request& request, const char* variable) {
  uint32_t word = 0;
  return request_id(request, variable, &word) ? word : 0;
}

inline uint32_t session_uid() {
  const PageSession* session = current_page_session();
  return session ? session->uid : 0;
}

inline std::string with_uid(const httpkit::Request& request, const std::string& url) {
  return url_append_vars(url, request, {"uid"});
}

// A number of a form: decimal digits only; anything else (or nothing) is `fallback`.
inline uint32_t number_of(const httpkit::Request& request, const std::string& name, uint32_t fallback = 0) {
  uint32_t value = 0;
  const std::string* text = request.find_var(name);
  if (!text || text->empty()) return fallback;
  // Leading zeros are harmless in counts and settings (unlike ids).
  size_t at = 0;
  while (at + 1 < text->size() && (*text)[at] == '0') ++at;
  return parse_id(std::string_view(*text).substr(at), &value) ? value : fallback;
}

// A check box or 0/1 field: 1 when its value is a number above 0.
inline uint32_t flag_of(const httpkit::Request& request, const std::string& name) {
  return number_of(request, name) > 0 ? 1 : 0;
}

// A fixed-width text of a record, up to its first zero byte.
// A page text with its "&nbsp;" as plain blanks (for texts the writer escapes).
inline std::string plain(const char* text) {
  std::string s = text;
  for (size_t at; (at = s.find("&nbsp;")) != std::string::npos;) s.replace(at, 6, " ");
  return s;
}

inline std::string text_of(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Copies `text` into a fixed-width field, cut to `keep` bytes (at most the width), the rest zero.
inline void put_text(char* field, size_t width, const std::string& text, size_t keep = SIZE_MAX) {
  std::memset(field, 0, width);
  size_t n = std::min({text.size(), width, keep});
  std::memcpy(field, text.data(), n);
}

// Ids of the service records: 4 bytes, little-endian.
inline vs_id_t vs_id(uint32_t value) {
  vs_id_t id{};
  for (int i = 0; i < 4; ++i) id.id[i] = static_cast<char>(value >> (8 * i));
  return id;
}
inline uint32_t id_value(const vs_id_t& id) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<uint8_t>(id.id[i])) << (8 * i);
  return v;
}

// A search's cookie, kept by the page between calls.
struct Cookie {
  std::string bytes;
  void keep(const vs_cookie_t& c) { bytes.assign(c.cookie.cookie_val ? c.cookie.cookie_val : "", c.cookie.cookie_len); }
  vs_cookie_t get() {
    vs_cookie_t c{};
    c.cookie.cookie_len = static_cast<u_int>(bytes.size());
    c.cookie.cookie_val = bytes.data();
    return c;
  }
};

// A query built from name=value pairs, each value encoded as a URL component.
class Query {
 public:
  explicit Query(std::string path) : url_(std::move(path)) {}
  Query& add(const std::string& name, const std::string& value) {
    url_ += (first_ ? "?" : "&") + name + "=" + url_component(value);
    first_ = false;
    return *this;
  }
  Query& add(const std::string& name, uint64_t value) { return add(name, std::to_string(value)); }
  const std::string& str() const { return url_; }

 private:
  std::string url_;
  bool first_ = true;
};

// Whether an action may run: it is posted, and the session's form token comes with it (a link
// with the token in its address changes nothing: the address travels into histories and logs).
inline bool action_token_ok(const httpkit::Request& request) { return request.is_post() && csrf_valid(request); }

// The end of a delete list: the action, the number of rows whose check boxes were offered, and the
// closing of form and page.
inline void delete_list_end(httpkit::Request& request, size_t rows) {
  page_write_hidden(request, "Action", "Delete");
  page_write_hidden(request, "nElem", std::to_string(rows));
  page_write_form_end(request);
  page_write_end(request);
}

// Calls `fn` with the id of every checked row "Id0".."Id<n-1>" of a posted delete list, at most
// `cap` rows, while the database is open.
template <typename Fn>
void for_each_checked_id(httpkit::Request& request, uint32_t cap, Fn fn) {
  uint32_t n = std::min<uint32_t>(number_of(request, "nElem"), cap);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t id = 0;
    if (request_id(request, "Id" + std::to_string(i), &id) && webs_db_open()) fn(id);
  }
}

inline const char* row_colour(size_t row) { return row % 2 ? "DBECF5" : "EEF5F8"; }

inline void table_start(httpkit::Request& request, const char* css_class = "") {
  if (*css_class)
    request.write("<TABLE CLASS='%s' ID='%s' BORDER='0' CELLPADDING='1' CELLSPACING='0' WIDTH='100%%'>\n", css_class,
                  css_class);
  else
    request.write("<TABLE BORDER='0' CELLPADDING='1' CELLSPACING='0' WIDTH='100%%'>\n");
}

// A list cell of several lines (each escaped), joined with <br>; an empty cell shows a blank.
inline void cell_lines(httpkit::Request& request, const std::vector<std::string>& lines, const std::string& link = "") {
  std::string out = "<TD ALIGN=center><P>";
  if (!link.empty()) out += "<A CLASS=list HREF='" + html_escape(link) + "'>";
  bool any = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "<br>";
    out += html_escape(lines[i]);
    any = any || !lines[i].empty();
  }
  if (!link.empty()) out += "</A>";
  if (!any && link.empty()) out += "&nbsp;";
  out += "</P></TD>\n";
  request.write_block(out.data(), out.size());
}

inline void cell_text(httpkit::Request& request, const std::string& text, const std::string& link = "") {
  cell_lines(request, {text}, link);
}

// A check box cell of a delete list.
inline void cell_checkbox(httpkit::Request& request, const std::string& name, const std::string& value) {
  std::string out = "<TD ALIGN=center><INPUT TYPE='checkbox' NAME='" + html_escape(name) + "' VALUE='" +
                    html_escape(value) + "'></TD>\n";
  request.write_block(out.data(), out.size());
}

inline void row_start(httpkit::Request& request, size_t row) {
  request.write("<TR BGCOLOR='%s'>\n", row_colour(row));
}
inline void row_end(httpkit::Request& request) { request.write("</TR>\n"); }

// A text field of a form table.
inline FormField text_field(const std::string& label, const std::string& name, const std::string& value, int size,
                            int max_length, bool read_only = false) {
  FormField f;
  f.label = label;
  f.name = name;
  f.kind = 1;
  f.value = value;
  f.size = size;
  f.max_length = max_length;
  f.read_only = read_only;
  return f;
}

inline FormField check_field(const std::string& label, const std::string& name, bool checked) {
  FormField f;
  f.label = label;
  f.name = name;
  f.kind = 2;
  f.value = "1";
  f.checked = checked;
  return f;
}

// A selection of texts; the option whose text is `selected_text` is selected (none when absent).
inline FormField select_field(const std::string& label, const std::string& name, const std::vector<std::string>& options,
                              const std::string& selected_text, const std::vector<std::string>& values = {}) {
  FormField f;
  f.label = label;
  f.name = name;
  f.kind = 3;
  f.size = 1;
  f.options = options;
  f.option_values = values.empty() ? options : values;
  for (size_t i = 0; i < options.size(); ++i)
    if (options[i] == selected_text) f.selected = static_cast<int>(i);
  return f;
}

}  // namespace web::feature
