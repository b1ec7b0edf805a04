// What the key family's source files share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dbx_schema.h"
#include "kfgr/kfgr.h"

namespace kfgr::keys {

// The terminal record's 16-bit option word (add-on modules 0x0E00, module variant 0x3000).
constexpr size_t kOptionWordOffset = 46;
// The key record's outgoing number (trunk number of an external key), 5 characters.
constexpr size_t kOutgoingOffset = DBX__A04101_BEL_KZ_OFFSET;

// Default-image cells of keys and function keys.
constexpr size_t kImageRingOwn = 3558;        // ringing on own keys (vs_rufameg_t)
constexpr size_t kImageRingOther = 3559;      // ringing on other keys
constexpr size_t kImageRingDelay = 3560;      // ring delay when ringing by procedure
constexpr size_t kImagePrefOwn = 3561;        // preference of an own-number key
constexpr size_t kImagePrefOther = 3562;      // preference of other keys
constexpr size_t kImageFkeyProgLock = 3563;   // function-key programming lock
constexpr size_t kImageFkeyServiceMark = 3564;  // function-key service request
constexpr size_t kImageLabelCharset = 3565;   // character set of function-key labels
constexpr size_t kImageGroupBarring = 3566;   // group barring number of a new key

uint32_t id_of(const vs_id_t& id);
vs_id_t id_from(uint32_t v);
// The terminal by id (view result).
uint32_t terminal_by_id(uint32_t egid, uint8_t eg[DBX__R04001_ENDGERAET_SIZE]);
// The position {frame, slot, port, channel, key number} of a key of the terminal.
void position_of(const uint8_t eg[DBX__R04001_ENDGERAET_SIZE], uint8_t key_nr, uint8_t pos[5]);
uint32_t option_word(const uint8_t eg[DBX__R04001_ENDGERAET_SIZE]);
// Reads the labels at a key's / function key's position: their count; with exactly one, its
// text (32 characters) and font.
uint32_t label_get(const uint8_t pos[5], bool function_key, char text[32], uint8_t* font);
// Writes the single label of a position (created with font 1 when there is none; at most 31
// characters kept) or, for an empty text, deletes it. 0, or 11 when a view fails or the position
// has more than one label.
uint32_t label_put(const uint8_t pos[5], bool function_key, const char text[32]);

// Hotline destinations. The source is an own-number key (its main-set key) or, for MSN terminals,
// the terminal itself.
struct HotlineSource {
  uint32_t id;
  bool terminal;
};
// A checked destination: its text, the evaluation result of the number it is (0 for digits behind
// a seizure code), whether it is external and whether it begins with a trunk seizure code.
struct Hotline {
  char text[25] = {};
  uint8_t owner = 0;
  bool external = false;
  bool trunk_code = false;
};
// 0, 12 (no destination a hotline may call), 169 (a speed-dial number of another group), 11.
uint32_t hotline_check(const char destination[25], uint8_t speed_group, Hotline& h);
// Replaces the source's hotline relation by one to h. 0, 12 (a relation or link failed), 11.
uint32_t hotline_write(const HotlineSource& s, const Hotline& h);
// Deletes the source's hotline relations with what they lead to. 0 or 11.
uint32_t hotline_delete(const HotlineSource& s);
// The destination the source's hotline calls; empty when none.
void hotline_read(const HotlineSource& s, char out[25]);

// Parallel sets. The positions of one key number on the main record (slot 0) and on the parts
// (slots 1-5) of the set that the terminal at pos belongs to; false when it belongs to none.
struct SetPositions {
  bool used[6];
  uint8_t at[6][5];
  bool on_main;  // pos is the main record's
};
bool set_positions(const uint8_t pos[5], SetPositions& out);
// A 16-bit id that names neither a key nor a function key; 0 when the pool has none.
uint32_t fresh_key_id();
// The ids (and positions) of the part keys that show the main-set key main_id (none when it is
// no main-set key). 0 or 11.
uint32_t mirror_ids(uint32_t main_id, std::vector<uint32_t>& out,
                    std::vector<std::array<uint8_t, 5>>* positions = nullptr);
// Gives every part of the set a key that shows the main-set key main_key, at its key number. An
// empty position gets one with a fresh id; a function key there gives way and lends its id when
// it is empty, when it is `turning` (the function key becoming this key) or when its id is one of
// `copies` (the copies of the set's function key that becomes this key). A key already showing
// the main-set key stays. 69 when a part holds a key or programmed function key of its own there,
// 25 or 11 when a write fails. With check_only nothing is written.
uint32_t parts_show(const uint8_t* main_key, uint32_t turning, const std::vector<uint32_t>& copies,
                    bool check_only);
// The set's function key at the key number of f: the main record's function key first, then its
// copies on the parts; none when the main record has no function key there. member tells whether
// f is one of them (else f is a part's own).
struct SetFkeys {
  bool on_main = false;
  bool member = false;
  std::vector<std::array<uint8_t, DBX__R04401_F_TASTE_SIZE>> records;
};
uint32_t set_fkeys(const uint8_t f[DBX__R04401_F_TASTE_SIZE], SetFkeys& out);

}  // namespace kfgr::keys
