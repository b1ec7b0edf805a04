// General-data records, system features and tenant records by number.
#include "kfgr/general_data.h"

#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"

static_assert(DBX__R21101_ALLG_GP_DATEN_SIZE == 2 + KFGR_GP_DATA_SIZE, "general-data record");
static_assert(DBX__R07201_FIRMA_SIZE == KFGR_FIRMA_SIZE, "tenant record");

uint32_t kfgr_gp_read(uint16_t number, uint8_t data[KFGR_GP_DATA_SIZE]) {
  uint8_t image[DBX__R21101_ALLG_GP_DATEN_SIZE] = {};
  uint32_t r = dbv211__01_get_allg_gp_daten(&number, image, kfgr::client());
  if (r == 0) std::memcpy(data, image + DBX__A21101_DATEN_OFFSET, KFGR_GP_DATA_SIZE);
  return r;
}

uint32_t kfgr_gp_write(uint16_t number, const uint8_t data[KFGR_GP_DATA_SIZE]) {
  uint8_t image[DBX__R21101_ALLG_GP_DATEN_SIZE] = {};
  std::memcpy(image + DBX__A21101_ID_OFFSET, &number, 2);
  std::memcpy(image + DBX__A21101_DATEN_OFFSET, data, KFGR_GP_DATA_SIZE);
  return dbv211__01_set_allg_gp_daten(&number, image, kfgr::client());
}

void kfgr_gp_put_dec(uint8_t* data, size_t pos, size_t width, uint32_t value) {
  uint64_t limit = 1;
  for (size_t i = 0; i < width; ++i) limit *= 10;
  if (value >= limit) {
    std::memset(data + pos, '9', width);
    return;
  }
  std::memset(data + pos, ' ', width);
  size_t i = width;
  do {
    data[pos + --i] = static_cast<uint8_t>('0' + value % 10);
    value /= 10;
  } while (value != 0 && i > 0);
}

uint32_t kfgr_gp_get_dec(const uint8_t* data, size_t pos, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) {
    uint8_t c = data[pos + i];
    value = value * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
  }
  return value;
}

void kfgr_gp_put_hex(uint8_t* data, size_t pos, size_t width, uint32_t value) {
  if (width < 8 && (value >> (4 * width)) != 0) {
    std::memset(data + pos, 'F', width);
    return;
  }
  for (size_t i = width; i > 0; --i, value >>= 4) data[pos + i - 1] = static_cast<uint8_t>("0123456789ABCDEF"[value & 0xF]);
}

uint32_t kfgr_gp_get_hex(const uint8_t* data, size_t pos, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) {
    uint8_t c = data[pos + i];
    uint32_t d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0;
    value = value << 4 | d;
  }
  return value;
}

void kfgr_gp_put_text(uint8_t* data, size_t pos, size_t width, const char* text, size_t text_size) {
  std::memset(data + pos, ' ', width);
  size_t n = strnlen(text, text_size < width ? text_size : width);
  std::memcpy(data + pos, text, n);
}

void kfgr_gp_get_text(char* out, size_t out_size, const uint8_t* data, size_t pos, size_t width) {
  size_t n = 0;
  for (size_t i = 0; i < width && n + 1 < out_size; ++i)
    if (data[pos + i] != ' ' && data[pos + i] != 0) out[n++] = static_cast<char>(data[pos + i]);
  if (out_size) out[n] = '\0';
}

uint32_t kfgr_lm_get(uint16_t number, uint32_t* on) {
  uint8_t out[DBX__R00501_LM_SIZE] = {};
  uint32_t r = dbv005__01_get_lm(&number, out, kfgr::client());
  *on = r == DBV_OK ? 1 : 0;
  return r == DBV_NOT_FOUND ? static_cast<uint32_t>(DBV_OK) : r;
}

uint32_t kfgr_lm_switch(uint16_t number, uint32_t on, uint32_t* changed) {
  if (changed) *changed = 0;
  uint32_t is_on = 0;
  if (uint32_t r = kfgr_lm_get(number, &is_on)) return r;
  if ((is_on != 0) == (on != 0)) return DBV_OK;
  uint32_t r = on ? dbv005__01_crt_lm(&number, kfgr::client()) : dbv005__01_del_lm(&number, kfgr::client());
  if (r == DBV_OK && changed) *changed = 1;
  return r;
}

uint32_t kfgr_firma_read(uint8_t tenant, uint8_t record[KFGR_FIRMA_SIZE]) {
  return dbv072__01_get_firma(&tenant, record, kfgr::client());
}

uint32_t kfgr_firma_write(const uint8_t record[KFGR_FIRMA_SIZE]) {
  uint8_t tenant = record[DBX__A07201_FIRMEN_NR_OFFSET];
  return dbv072__01_set_firma(&tenant, record, kfgr::client());
}
