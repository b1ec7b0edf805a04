// General-data records (numbered 128-character blocks of settings at fixed positions), system
// features (on while their record exists) and tenant records by number: the record access the
// tenant, charge and time routines share. Every function returns a view result word.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t KFGR_GP_DATA_SIZE = 128;
constexpr size_t KFGR_FIRMA_SIZE = 332;

// Reads / writes the 128 data bytes of general-data record `number`.
uint32_t kfgr_gp_read(uint16_t number, uint8_t data[KFGR_GP_DATA_SIZE]);
uint32_t kfgr_gp_write(uint16_t number, const uint8_t data[KFGR_GP_DATA_SIZE]);

// Writes value right-aligned in `width` decimal characters with leading blanks; a value too large
// for the width is written as all nines.
void kfgr_gp_put_dec(uint8_t* data, size_t pos, size_t width, uint32_t value);
// Reads `width` decimal characters; blanks (and any other non-digit) count as 0.
uint32_t kfgr_gp_get_dec(const uint8_t* data, size_t pos, size_t width);

// Writes value as exactly `width` upper-case hexadecimal digits (leading zeros); a value too
// large for the width is written as all 'F'.
void kfgr_gp_put_hex(uint8_t* data, size_t pos, size_t width, uint32_t value);
// Reads `width` hexadecimal characters; any other character counts as 0.
uint32_t kfgr_gp_get_hex(const uint8_t* data, size_t pos, size_t width);
// Writes the text (up to its terminator, at most `width` characters) blank-filled to `width`.
void kfgr_gp_put_text(uint8_t* data, size_t pos, size_t width, const char* text, size_t text_size);
// Reads `width` characters without their blanks into out (terminated, cut to out_size - 1).
void kfgr_gp_get_text(char* out, size_t out_size, const uint8_t* data, size_t pos, size_t width);

// *on = 1 when feature `number` is on. Returns 0 when the state is known.
uint32_t kfgr_lm_get(uint16_t number, uint32_t* on);
// Switches feature `number` on (creates its record) or off (deletes it); *changed (when given)
// tells whether anything was written.
uint32_t kfgr_lm_switch(uint16_t number, uint32_t on, uint32_t* changed = nullptr);

// Tenant record by tenant number 1-4, and back by the number in the image.
uint32_t kfgr_firma_read(uint8_t tenant, uint8_t record[KFGR_FIRMA_SIZE]);
uint32_t kfgr_firma_write(const uint8_t record[KFGR_FIRMA_SIZE]);
