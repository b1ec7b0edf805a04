// Call-number and token helpers.
#include "frvtools/tokens.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A call number's value as a hexadecimal number. The field is four bytes and carries no
// terminator when the number is four characters long, so it is copied into a terminated buffer
// before strtol reads it.
long tlnrnr_value(const vs_tlnrnr_t& number) {
  char text[sizeof number.tlnrnr + 1] = {};
  std::memcpy(text, number.tlnrnr, sizeof number.tlnrnr);
  return std::strtol(text, nullptr, 16);
}

// The number's characters up to its first NUL, at most four.
std::string tlnrnr_text(const vs_tlnrnr_t& number) {
  const char* end = static_cast<const char*>(std::memchr(number.tlnrnr, '\0', sizeof number.tlnrnr));
  return std::string(number.tlnrnr, end ? end : number.tlnrnr + sizeof number.tlnrnr);
}

}  // namespace

void FrvMakeStringFromTlnrnrArray(const vs_tlnrnr_t* numbers, size_t limit, size_t count, char* text) {
  const size_t n = std::min(limit, count);
  std::vector<vs_tlnrnr_t> sorted(numbers, numbers + n);
  std::sort(sorted.begin(), sorted.end(),
            [](const vs_tlnrnr_t& a, const vs_tlnrnr_t& b) { return tlnrnr_value(a) < tlnrnr_value(b); });
  std::string joined;
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (i != 0) joined += ',';
    joined += tlnrnr_text(sorted[i]);
  }
  if (count > limit) joined += "...";
  std::memcpy(text, joined.c_str(), joined.size() + 1);
}

size_t FrvGetToken(std::string& text, std::string& token, const std::string& delimiters, bool fromFront) {
  if (fromFront) {
    const size_t p = text.find_first_not_of(delimiters);
    if (p == std::string::npos) return std::string::npos;
    const size_t e = text.find_first_of(delimiters, p);
    if (e == std::string::npos) {
      token = text.substr(p);
      text.clear();
    } else {
      token = text.substr(p, e - p);
      text.erase(0, e + 1);
    }
    return p;
  }
  const size_t l = text.find_last_not_of(delimiters);
  if (l == std::string::npos) return std::string::npos;
  size_t s = text.find_last_of(delimiters);
  if (s == std::string::npos) {
    token = text.substr(0, l + 1);
    text.clear();
    return 0;
  }
  if (s > l) {
    text.erase(l + 1);
    s = text.find_last_of(delimiters);
    if (s == std::string::npos) {
      token = text;
      text.clear();
      return 0;
    }
  }
  token = text.substr(s + 1, l - s);
  text.erase(s);
  return s + 1;
}

size_t FrvFindToken(const std::string& text, const std::string& token, const std::string& delimiters,
                    bool fromFront) {
  std::string rest = text;
  std::string current;
  for (;;) {
    const size_t at = FrvGetToken(rest, current, delimiters, fromFront);
    if (at == std::string::npos) return std::string::npos;
    if (current == token) return at;
  }
}

void FrvTlnrnrString2Vec(std::string text, std::vector<std::string>& numbers) {
  numbers.clear();
  std::string token;
  while (FrvGetToken(text, token, " ,", true) != std::string::npos) numbers.push_back(token);
}

vs_verbindungsart_t FrvGetVerbindungsart(unsigned flags) {
  if (flags & 1) return VS_VERBINDUNGSART_INTERN;
  if (flags & 2) return VS_VERBINDUNGSART_EXTERN;
  if (flags & 4) return VS_VERBINDUNGSART_INTEXT;
  return VS_VERBINDUNGSART_NONE;
}

unsigned FrvGetVerbart(vs_verbindungsart_t type) {
  switch (type) {
    case VS_VERBINDUNGSART_INTERN: return 1;
    case VS_VERBINDUNGSART_EXTERN: return 2;
    case VS_VERBINDUNGSART_INTEXT: return 4;
    default: return 0;
  }
}
