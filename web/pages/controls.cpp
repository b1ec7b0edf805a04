/*
 * Lets the pages identify who is asking, check the form token and rights, and carry binary records
 * through a form and back unaltered. The session handler sets a thread-local session pointer
 * first; the token and rights checks read it and refuse when it is null. A record is packed to
 * text, signed and written as a hidden field; on return the signature is checked before the text
 * is unpacked. The remaining functions turn request text into ids and action codes.
 */
#include "web/controls.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <cstring>
#include <stdexcept>

#include "web/escape.h"
#include "web/routines.h"
#include "web/writer.h"

namespace web {

namespace {

// The session of the request being answered on this thread.
thread_local const PageSession* t_session = nullptr;

constexpr char kLowerHex[] = "0123456789abcdef";

int lower_hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The key that signs records in pages: drawn once per process, never written anywhere.
const unsigned char* seal_key() {
  // If the constructor throws, the static stays uninitialised and the next call tries again, so a
  // partly filled key is never used.
  struct Key {
    unsigned char bytes[32];
    Key() {
      size_t got = 0;
      // getrandom may deliver fewer bytes than asked for, so the loop continues from where the
      // last call stopped.
      while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) throw std::runtime_error("getrandom failed");
        got += static_cast<size_t>(n);
      }
    }
  };
  static const Key key;  // drawn once, by whichever thread comes first
  return key.bytes;
}

// Gives 64 lower-case hexadecimal digits, two for each of the 32 bytes of a SHA-256 result.
std::string mac_of(std::string_view text) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), seal_key(), 32, reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &length);
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out += kLowerHex[mac[i] >> 4];
    out += kLowerHex[mac[i] & 15];
  }
  return out;
}

// The sizes must match first because CRYPTO_memcmp reads the same number of bytes from both sides;
// its time does not depend on where they differ.
bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

const PageSession* current_page_session() { return t_session; }
// Only the pointer is kept, so the session must outlive its use here. Other threads do not see it.
void set_current_page_session(const PageSession* session) { t_session = session; }

bool csrf_valid(const httpkit::Request& request) {
  const PageSession* session = current_page_session();
  const std::string* given = request.find_var("csrf");
  // An empty session token is refused, otherwise an empty "csrf" variable would match it.
  return session && given && !session->csrf.empty() && same_text(*given, session->csrf);
}

// The bytes 0a 00 00 00 ff become "0az3ff". Neither 'z' nor 'Z' is a hexadecimal digit, so the
// decoder can tell a run from a byte by its first character.
std::string record_hex_encode(const void* record, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(record);
  std::string out;
  for (size_t i = 0; i < size;) {
    if (bytes[i] != 0) {
      out += kLowerHex[bytes[i] >> 4];
      out += kLowerHex[bytes[i] & 15];
      ++i;
      continue;
    }
    // A run stops at 4095, the most three digits hold; 5000 zero bytes become "ZfffZ389", that is
    // 4095 and 905.
    size_t run = 0;
    while (i + run < size && bytes[i + run] == 0 && run < 0xFFF) ++run;
    char piece[8];
    if (run <= 15) {
      piece[0] = 'z';
      piece[1] = kLowerHex[run];
      piece[2] = 0;
    } else {
      piece[0] = 'Z';
      piece[1] = kLowerHex[(run >> 8) & 15];
      piece[2] = kLowerHex[(run >> 4) & 15];
      piece[3] = kLowerHex[run & 15];
      piece[4] = 0;
    }
    out += piece;
    i += run;
  }
  return out;
}

// On a 0 result `out` may already hold the bytes decoded before the bad piece, so callers must not
// use it.
size_t record_hex_decode(std::string_view text, void* out, size_t size) {
  auto* bytes = static_cast<uint8_t*>(out);
  size_t produced = 0;
  for (size_t i = 0; i < text.size();) {
    size_t run = 0;
    if (text[i] == 'z' || text[i] == 'Z') {
      size_t digits = text[i] == 'z' ? 1 : 3;
      if (i + 1 + digits > text.size()) return 0;
      for (size_t d = 0; d < digits; ++d) {
        int v = lower_hex_digit(text[i + 1 + d]);
        if (v < 0) return 0;
        run = run * 16 + static_cast<size_t>(v);
      }
      // The room is checked before memset, so nothing is written past `size`.
      if (run == 0 || produced + run > size) return 0;
      std::memset(bytes + produced, 0, run);
      produced += run;
      i += 1 + digits;
    } else {
      if (i + 2 > text.size()) return 0;
      int hi = lower_hex_digit(text[i]), lo = lower_hex_digit(text[i + 1]);
      if (hi < 0 || lo < 0 || produced + 1 > size) return 0;
      bytes[produced++] = static_cast<uint8_t>(hi * 16 + lo);
      i += 2;
    }
  }
  return produced;
}

std::string record_seal(const void* record, size_t size) {
  std::string text = record_hex_encode(record, size);
  return text + ":" + mac_of(text);
}

size_t record_unseal(std::string_view text, void* out, size_t size) {
  // The encoder and the signature produce no ':' themselves, so the last one is the separator.
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return 0;
  std::string_view body = text.substr(0, colon);
  // The key lives only as long as the process, so a page sealed before a restart no longer
  // unseals.
  if (!same_text(text.substr(colon + 1), mac_of(body))) return 0;
  return record_hex_decode(body, out, size);
}

void page_write_record(httpkit::Request& request, const void* record, size_t size) {
  page_write_hidden(request, "data", record_seal(record, size));
}

// The record is taken by value, so the caller's copy keeps its digest; one read back from the page
// has zeros there.
void page_write_user_record(httpkit::Request& request, kfgr_web_userinfo_t record) {
  std::memset(record.pwcrypted, 0, sizeof record.pwcrypted);
  page_write_record(request, &record, sizeof record);
}

// A shorter record gives a count below `size` and leaves the rest of `out` untouched.
size_t page_read_record(const httpkit::Request& request, void* out, size_t size) {
  const std::string* text = request.find_var("data");
  return text ? record_unseal(*text, out, size) : 0;
}

bool parse_id(std::string_view text, uint32_t* id) {
  // Ten digits at most keep the sum far inside 64 bits; "4294967296" passes here and is refused by
  // the range test below.
  if (text.empty() || text.size() > 10) return false;
  if (text.size() > 1 && text[0] == '0') return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFull) return false;
  *id = static_cast<uint32_t>(value);
  return true;
}

bool request_id(const httpkit::Request& request, const std::string& name, uint32_t* id) {
  const std::string* text = request.find_var(name);
  return text && parse_id(*text, id);
}

int page_action_code(std::string_view action) {
  if (action == "Set") return 1;
  if (action == "Create") return 2;
  if (action == "Delete") return 3;
  // "NewSet" is not equal to "Set", so it gets past the exact tests and gives 7. The first word
  // found wins when a text contains several.
  static const std::pair<const char*, int> kContained[] = {{"Langupl", 4}, {"LangDel", 5}, {"NewCreate", 6},
                                                           {"NewSet", 7},  {"Upload", 8},  {"Import", 9}};
  for (const auto& [word, code] : kContained)
    if (action.find(word) != std::string_view::npos) return code;
  return 0;
}

// Rights step down: supervisor admits own-data and view pages but not a mask of kUmFull. Words are
// compared whole, not as bits, so an unlisted word admits nothing.
bool umuperm_admits(uint32_t word, uint32_t mask) {
  switch (word) {
    case kUmFull: return true;
    case kUmSupervisor: return mask == kUmSupervisor || mask == kUmOwnData || mask == kUmView;
    case kUmOwnData: return mask == kUmOwnData || mask == kUmView;
    case kUmView: return mask == kUmView;
    default: return false;
  }
}

bool umuperm_check(const httpkit::Request&, uint32_t mask) {
  const PageSession* session = current_page_session();
  if (!session) return false;
  // A failed look-up gives the word 0, which is refused like any unlisted word.
  return umuperm_admits(session_permission(session->uid, kCategoryUserManagement), mask);
}

}  // namespace web
