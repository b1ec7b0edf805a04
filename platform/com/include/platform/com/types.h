// Base types of the component model: status words, GUIDs and 16-bit wide text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::com {

using HRESULT = int32_t;
using ULONG = uint32_t;
using DWORD = uint32_t;
using BOOL = int32_t;
using WCHAR = char16_t;   // wide text is UTF-16, as in the stored and sent layouts

constexpr HRESULT make_hresult(uint32_t v) { return static_cast<HRESULT>(v); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = make_hresult(0x80004001);
constexpr HRESULT E_NOINTERFACE = make_hresult(0x80004002);
constexpr HRESULT E_POINTER = make_hresult(0x80004003);
constexpr HRESULT E_ABORT = make_hresult(0x80004004);
constexpr HRESULT E_FAIL = make_hresult(0x80004005);
constexpr HRESULT E_UNEXPECTED = make_hresult(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = make_hresult(0x8007000E);
constexpr HRESULT E_ACCESSDENIED = make_hresult(0x80070005);
constexpr HRESULT E_INVALIDARG = make_hresult(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = make_hresult(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = make_hresult(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = make_hresult(0x80040154);
constexpr HRESULT CO_E_CLASSSTRING = make_hresult(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = make_hresult(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = make_hresult(0x800401F9);
constexpr HRESULT CO_E_NOT_SUPPORTED = make_hresult(0x80004021);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Class-context bits of object creation; every context is served in process here.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_ALL = 0x17;
constexpr DWORD CLSCTX_SERVER = 0x15;
constexpr DWORD CLSCTX_ACTIVATE_32_BIT_SERVER = 0x40000;

struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

namespace detail {
constexpr int hex_digit(char c) {
  return c >= '0' && c <= '9' ? c - '0'
       : c >= 'a' && c <= 'f' ? c - 'a' + 10
       : c >= 'A' && c <= 'F' ? c - 'A' + 10
       : -1;
}
}  // namespace detail

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", optionally in braces. Returns nullopt for any
// other text. Usable in constant expressions.
constexpr std::optional<GUID> parse_guid(std::string_view s) {
  if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
  if (s.size() != 36) return std::nullopt;
  uint8_t bytes[16] = {};
  size_t pos = 0;
  for (int i = 0; i < 16; ++i) {
    if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
      if (s[pos] != '-') return std::nullopt;
      ++pos;
    }
    int hi = detail::hex_digit(s[pos]), lo = detail::hex_digit(s[pos + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    pos += 2;
  }
  GUID g;
  g.Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
  g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return g;
}

// A GUID literal; a malformed literal fails to compile when used in a constant expression.
constexpr GUID make_guid(std::string_view s) {
  auto g = parse_guid(s);
  if (!g) throw "malformed GUID literal";
  return *g;
}

// The registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string guid_to_string(const GUID& g);

// The same text in lower case, as some registration scripts write it.
std::string guid_to_lower_string(const GUID& g);

// UTF-8 <-> UTF-16. Malformed input units become U+FFFD; nothing is dropped silently.
std::u16string utf8_to_utf16(std::string_view s);
std::string utf16_to_utf8(std::u16string_view s);

// The system's 8-bit text (Windows-1252, as records and files hold it) to UTF-8. The five
// byte values that code page leaves unassigned map to the C1 controls of the same value.
std::string cp1252_to_utf8(std::string_view s);
// UTF-8 to Windows-1252; nothing when a character has no place in that code page.
std::optional<std::string> utf8_to_cp1252(std::string_view s);

// Length of a zero-terminated wide text (0 for null).
size_t wide_length(const WCHAR* s);

struct GuidHash {
  size_t operator()(const GUID& g) const noexcept;
};

}  // namespace platform::com
