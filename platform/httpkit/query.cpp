/*
 * Turns a request target into a path and query variables. split_target cuts the raw target first,
 * so an encoded '?' stays in its part; normalise_path and add_query_variables then decode their
 * halves through url_decode. A NUL, raw or encoded, makes either of them fail. Variables gathers
 * the decoded pairs by name.
 */
#include "httpkit/query.h"

#include <utility>

namespace httpkit {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool url_decode(std::string_view text, bool plus_is_blank, std::string* out) {
  // Most texts (a static file's path) have nothing to decode: taken as they are.
  bool plain = true;
  // A raw NUL also leaves the short way, so that the loop below refuses it.
  for (const char c : text)
    if (c == '%' || c == '\0' || (c == '+' && plus_is_blank)) {
      plain = false;
      break;
    }
  if (plain) {
    out->assign(text);
    return true;
  }
  out->clear();
  out->reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // An incomplete or non-hex escape stays as written: "%4" and "%zz" pass through. "%2B" gives 2
    // * 16 + 11 = 43, a '+' that is not turned into a blank.
    if (c == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        c = static_cast<char>(hi * 16 + lo);
        i += 2;
      }
    } else if (c == '+' && plus_is_blank) {
      c = ' ';
    }
    if (c == '\0') return false;
    out->push_back(c);
  }
  return true;
}

void split_target(std::string_view target, std::string* path, std::string* query) {
  // Only the first '?' cuts: "/a?b?c" gives "/a" and "b?c".
  size_t q = target.find('?');
  if (q == std::string_view::npos) {
    path->assign(target);
    query->clear();
  } else {
    path->assign(target.substr(0, q));
    query->assign(target.substr(q + 1));
  }
}

bool normalise_path(std::string_view raw_path, std::string* out) {
  std::string decoded;
  // Decoded before runs are merged, so "/a%2F/b" becomes "/a/b"; '+' stays itself in a path.
  if (!url_decode(raw_path, false, &decoded) || decoded.empty() || decoded[0] != '/') return false;
  // Most paths hold no run of '/': taken as they are.
  if (decoded.find("//") == std::string::npos) {
    *out = std::move(decoded);
    return true;
  }
  out->clear();
  out->reserve(decoded.size());
  for (char c : decoded) {
    if (c == '/' && !out->empty() && out->back() == '/') continue;
    out->push_back(c);
  }
  return true;
}

void Variables::add(const std::string& name, std::string_view value) {
  if (name.empty()) return;
  auto [it, inserted] = map_.try_emplace(name, value);
  // A repeated name joins its values: "a=1&a=2" leaves "1 2".
  if (!inserted) {
    it->second.push_back(' ');
    it->second.append(value);
  }
}

const std::string* Variables::find(const std::string& name) const {
  auto it = map_.find(name);
  return it == map_.end() ? nullptr : &it->second;
}

bool add_query_variables(std::string_view query, Variables* vars) {
  std::string name, value;
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    size_t eq = piece.find('=');
    std::string_view raw_name = piece.substr(0, eq);
    std::string_view raw_value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    // Pairs added before a failing one stay in vars.
    if (!url_decode(raw_name, true, &name) || !url_decode(raw_value, true, &value)) return false;
    vars->add(name, value);
  }
  return true;
}

}  // namespace httpkit
