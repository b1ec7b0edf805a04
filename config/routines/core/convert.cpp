// Field validators, converters and the small mappers between stored and interface values.
#include <cstdio>
#include <cstring>

#include "kfgr/helpers.h"

uint32_t kfgr_digits_valid(uint32_t kind, const char* text, uint32_t* bad_pos) {
  if (bad_pos) *bad_pos = 0;
  if (!text || !*text) return 0;
  for (uint32_t i = 0; text[i]; ++i) {
    char c = text[i];
    bool ok = (c >= '0' && c <= '9') || (c == '#' && (kind == 3 || kind == 5 || kind == 6)) ||
              (c == '*' && (kind == 3 || kind == 5 || kind == 6 || kind == 7)) ||
              ((c == '-' || c == '/') && (kind == 5 || kind == 7)) || ((c == ' ' || c == '?') && kind == 7) ||
              (c >= 'a' && c <= 'f' && kind == 4 && i == 0);
    if (!ok) {
      if (bad_pos) *bad_pos = i;
      return 0;
    }
  }
  return 1;
}

uint32_t kfgr_fanr_valid(uint32_t tenant) {
  uint32_t low = tenant & 0xFFu;
  return low >= 1 && low <= 4 ? 1 : 0;
}

char kfgr_digit_char(uint32_t value) { return value < 10 ? char('0' + value) : value < 16 ? char('A' + value - 10) : '?'; }

int kfgr_hexdigit_value(char c, uint32_t base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v >= 0 && static_cast<uint32_t>(v) < base ? v : -1;
}

uint32_t kfgr_str_to_uint(uint32_t base, uint32_t count, const char* text) {
  if (base < 2 || base > 16 || !text) return 0;
  uint32_t value = 0;
  // A short text ends at its terminator: nothing beyond it is read.
  for (uint32_t i = 0; i < count && text[i]; ++i) {
    int d = kfgr_hexdigit_value(text[i], base);
    value = value * base + static_cast<uint32_t>(d < 0 ? 0 : d);
  }
  return value;
}

uint16_t kfgr_str_to_ushort(uint32_t base, uint32_t count, const char* text) {
  return static_cast<uint16_t>(kfgr_str_to_uint(base, count, text));
}

void kfgr_uint_to_str(uint32_t base, uint32_t width, uint32_t value, char* out) {
  if (base < 2 || base > 16) base = 10;
  for (uint32_t i = width; i > 0; --i) {
    out[i - 1] = kfgr_digit_char(value % base);
    value /= base;
  }
}

void kfgr_ushort_to_str(uint32_t base, uint32_t width, uint16_t value, char* out) {
  kfgr_uint_to_str(base, width, value, out);
}

uint32_t kfgr_digits_pack(const char* text) {
  uint32_t packed = 0;
  bool ended = false;
  for (int i = 0; i < 6; ++i) {
    int v = 15;
    if (!ended && text && text[i]) {
      v = kfgr_hexdigit_value(text[i], 16);
      if (v < 0) v = 15;
    } else {
      ended = true;
    }
    packed = (packed << 4) | static_cast<uint32_t>(v);
  }
  return packed;
}

void kfgr_digits_unpack(uint32_t packed, char out[7]) {
  std::memset(out, 0, 7);
  for (int i = 0; i < 6; ++i) {
    uint32_t v = (packed >> (20 - 4 * i)) & 0xFu;
    if (v == 15) break;
    out[i] = kfgr_digit_char(v);
  }
}

void kfgr_copy_bounded(void* dst, const void* src, size_t dst_size, size_t src_size) {
  std::memcpy(dst, src, dst_size < src_size ? dst_size : src_size);
}

void kfgr_copy_cleared(void* dst, const void* src, size_t dst_size, size_t src_size) {
  std::memset(dst, 0, dst_size);
  kfgr_copy_bounded(dst, src, dst_size, src_size);
}

void kfgr_strcopy_cleared(char* dst, const char* src, size_t dst_size, size_t src_size) {
  std::memset(dst, 0, dst_size);
  size_t limit = dst_size < src_size ? dst_size : src_size;
  for (size_t i = 0; i < limit && src[i]; ++i) dst[i] = src[i];
}

void kfgr_rnr_pad(char out[4], const char* text) {
  std::memset(out, ' ', 4);
  size_t n = text ? strnlen(text, 4) : 0;
  std::memcpy(out + 4 - n, text, n);
}

void kfgr_rnr_unpad(char out[5], const char in[4]) {
  std::memset(out, 0, 5);
  size_t k = 0;
  for (int i = 0; i < 4; ++i) {
    char c = in[i];
    if (c == ' ' || c == 'F' || c == '\xFF' || c == 0) continue;
    out[k++] = c;
  }
}

void kfgr_rnr6_pad(char out[6], const char* text) {
  std::memset(out, ' ', 6);
  size_t n = text ? strnlen(text, 6) : 0;
  std::memcpy(out + 6 - n, text, n);
}

kfgr_result_t<kfgr_rnr_text_t> kfgr_rnr_next(const char* number) {
  kfgr_result_t<kfgr_rnr_text_t> r;
  size_t n = number ? strnlen(number, 5) : 0;
  if (n == 0 || n > 4) {
    kfgr_status_set_error(r, 12);
    return r;
  }
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (number[i] < '0' || number[i] > '9') {
      kfgr_status_set_error(r, 12);
      return r;
    }
    v = v * 10 + static_cast<uint32_t>(number[i] - '0');
  }
  if (v >= 9999) {
    kfgr_status_set_error(r, 12);
    return r;
  }
  std::snprintf(r.value.text, sizeof(r.value.text), "%u", v + 1);
  return r;
}

int32_t kfgr_btzus_map(uint8_t service_mark, uint8_t state) {
  if (state > 1) return VS_BTZUS_NONE;
  if (service_mark) return state == 0 ? VS_BTZUS_GESPERRT : VS_BTZUS_SPERREN;
  return state == 0 ? VS_BTZUS_FREIGABE : VS_BTZUS_NICHT_GESPERRT;
}

uint8_t kfgr_egtyp_map(uint8_t port) {
  if (port < 25) return static_cast<uint8_t>(port + 123);
  if (port < 43) return static_cast<uint8_t>(port - 112);
  return static_cast<uint8_t>(port - 58);
}

uint32_t kfgr_egtyphw_map(uint8_t type, uint8_t port) {
  switch (type) {
    case 20: return static_cast<uint8_t>(port - 144);
    case 22: return static_cast<uint8_t>(port > 240 ? port - 198 : port - 123);
    case 6: case 8: case 9: case 10: case 11: case 12: case 23: case 25: case 26: case 27:
    case 30: case 31: case 32: case 33: case 39:
      return static_cast<uint8_t>(port - 123);
    case 28: return static_cast<uint8_t>(port - 141);
    default: return port;
  }
}

uint32_t kfgr_bgtyp_port_count(uint32_t t) {
  switch (t) {
    case 1: case 23: case 24: case 35: return 56;
    case 2: case 5: case 7: case 8: case 12: case 16: case 33: return 4;
    case 3: case 9: case 18: case 25: case 26: case 27: case 31: case 34: case 36: case 37: return 8;
    case 4: case 10: case 11: case 20: return 16;
    case 6: case 15: return 2;
    case 14: case 30: return 1;
    case 32: return 5;
    default: return 0;
  }
}

uint32_t kfgr_bndl_nr_allowed(uint32_t a, uint32_t b) {
  auto cls = [](uint32_t t) -> int {
    switch (t) {
      case 1: case 2: case 4: case 9: return 1;
      case 3: case 5: return 2;
      case 6: return 3;
      case 7: return 4;
      case 13: return 5;
      default: return 0;
    }
  };
  int ca = cls(a);
  return ca != 0 && ca == cls(b) ? 1 : 0;
}

uint32_t kfgr_default_wahlbewmask(uint32_t kind) { return kind == 5 ? 0x61u : 0x21u; }

uint32_t kfgr_ipaddr_convert(kfgr_convert_status_t& st, char text[16], uint8_t bytes[4]) {
  if (st.direction == 1) {
    std::snprintf(text, 16, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return 1;
  }
  if (st.direction != 0) {
    st.code = 162;
    return 0;
  }
  uint8_t parsed[4] = {};
  const char* p = text;
  for (int part = 0; part < 4; ++part) {
    uint32_t v = 0;
    int digits = 0;
    while (p < text + 16 && *p >= '0' && *p <= '9' && digits < 4) {
      v = v * 10 + static_cast<uint32_t>(*p++ - '0');
      ++digits;
    }
    bool sep_ok = part < 3 ? (p < text + 16 && *p == '.') : (p == text + 16 || *p == 0);
    if (digits == 0 || digits > 3 || v > 255 || !sep_ok) {
      st.code = 164;
      return 0;
    }
    parsed[part] = static_cast<uint8_t>(v);
    if (part < 3) ++p;
  }
  std::memcpy(bytes, parsed, 4);
  return 1;
}

uint32_t kfgr_ipaddr_convert2(kfgr_convert_status_t& st, char text[16], uint8_t bytes[4]) {
  return kfgr_ipaddr_convert(st, text, bytes);
}

namespace {
// "XX-XX-XX" (8 characters, no terminator) to 3 bytes.
bool parse_mac_half(const char* t, uint8_t* out) {
  for (int i = 0; i < 3; ++i) {
    int h = kfgr_hexdigit_value(t[i * 3], 16), l = kfgr_hexdigit_value(t[i * 3 + 1], 16);
    if (h < 0 || l < 0 || (i < 2 && t[i * 3 + 2] != '-')) return false;
    out[i] = static_cast<uint8_t>(h * 16 + l);
  }
  return true;
}
void format_mac_half(const uint8_t* in, char* t) {
  for (int i = 0; i < 3; ++i) {
    t[i * 3] = kfgr_digit_char(in[i] >> 4);
    t[i * 3 + 1] = kfgr_digit_char(in[i] & 0xF);
    if (i < 2) t[i * 3 + 2] = '-';
  }
}
}  // namespace

uint32_t kfgr_macaddr_convert(kfgr_convert_status_t& st, vs_macaddr_t& text, uint8_t bytes[6]) {
  if (st.direction == 1) {
    format_mac_half(bytes, text.oui);
    format_mac_half(bytes + 3, text.no);
    return 1;
  }
  if (st.direction != 0) {
    st.code = 162;
    return 0;
  }
  uint8_t parsed[6];
  if (!parse_mac_half(text.oui, parsed) || !parse_mac_half(text.no, parsed + 3)) {
    st.code = 148;
    return 0;
  }
  std::memcpy(bytes, parsed, 6);
  return 1;
}

void kfgr_name_split(kfgr_name_parts_t& out, const char* text) {
  std::memset(&out, 0, sizeof(out));
  if (!text) return;
  size_t n = strnlen(text, 28);
  size_t marks[3];
  int count = 0;
  for (size_t i = 0; i < n; ++i)
    if (text[i] == '#') {
      if (count == 3) return;
      marks[count++] = i;
    }
  if (count != 3) return;
  size_t lens[3] = {marks[0], marks[1] - marks[0] - 1, marks[2] - marks[1] - 1};
  // A part longer than its field makes the whole text invalid rather than cut it short.
  if (lens[0] > 4 || lens[1] > 8 || lens[2] > 12) return;
  std::memcpy(out.country, text, lens[0]);
  std::memcpy(out.area, text + marks[0] + 1, lens[1]);
  std::memcpy(out.number, text + marks[1] + 1, lens[2]);
}

void kfgr_name_join(char out[28], const char country[4], const char area[8], const char number[12]) {
  std::memset(out, 0, 28);
  size_t k = 0;
  auto put = [&](const char* part, size_t width) {
    size_t n = strnlen(part, width);
    std::memcpy(out + k, part, n);
    k += n;
    out[k++] = '#';
  };
  put(country, 4);
  put(area, 8);
  put(number, 12);
}
