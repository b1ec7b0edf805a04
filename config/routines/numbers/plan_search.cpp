// The numbering plan as one ordered list: every call number with what owns it, page by page.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "numbers.h"

using namespace kfgr::num;

namespace {

constexpr uint32_t kMaxEntries = 20;
constexpr uint32_t kMaxSeconds = 8;
constexpr size_t kBeginCookie = 20, kNextCookie = 18;

uint8_t g_begin_cookie[kBeginCookie];
uint8_t g_next_cookie[kNextCookie];
vs_rnpinfo_t g_entries[kMaxEntries];
vs_tlnrnr_t g_seconds[kMaxEntries][kMaxSeconds];

template <class E>
E as(uint32_t v) {
  return static_cast<E>(v);
}

uint32_t read_board_interface(uint8_t frame, uint8_t slot);

// Reads that repeat across the pages of one search, kept while the database cannot have
// changed. Every terminal has its number in groups 1, 6 and 7, listed group by group, so the
// records of one key fall pages apart and each asks again for the key with its numbers, the
// terminal and its board. The reads are kept under the engine's read generation and dropped as
// soon as it changes; while it is 0 nothing is kept. Only the pages of the search use it (a
// single entry's read goes the plain way).
class PlanMemo {
 public:
  // Within a page of the search.
  void serve(bool on) { serving_ = on; }

  // dbv041__01_get_taste_ass_rnr of the key at `position`: its result, and in `*numbers` the
  // answer (the kept one, or `scratch` read now).
  uint32_t key_numbers(const uint8_t position[5], KeyNumbers& scratch, const KeyNumbers** numbers) {
    Key* k = key(position);
    if (k && k->numbers_kept) {
      *numbers = &k->numbers;
      return k->numbers_result;
    }
    *numbers = &scratch;
    const uint32_t res = scratch.read(position);
    if (!(k = key(position))) return res;
    k->numbers_kept = true;
    k->numbers_result = res;
    if (res == DBV_OK) {
      // The head with the key's record and the delivered numbers are all a caller reads.
      const size_t used = 112 + size_t{scratch.count()} * DBX__R09201_RNR_SIZE;
      k->numbers.block.assign(scratch.block.begin(), scratch.block.begin() + std::min(used, scratch.block.size()));
      *numbers = &k->numbers;
      for (uint32_t i = 0; i < k->numbers.count(); ++i) {
        const uint8_t* n = k->numbers.at(i);
        Number& kept = numbers_[rnr_key_text(rnr_key_of(n).bytes)];
        kept.key = key_at(position);
        std::memcpy(kept.image, n, sizeof kept.image);
      }
    }
    return res;
  }

  // dbv092__05_get_rnr_ass_taste of the number record `rnr` (key `key`): the answer into `owner`
  // (12 bytes, zeroed by the caller). A number among the kept numbers of a key is a member of
  // that key in the same set, so its answer is the one a number of the key got from the view.
  uint32_t key_of_number(const uint8_t* rnr, const uint8_t key[10], uint8_t owner[12]) {
    if (usable()) {
      auto it = numbers_.find(rnr_key_text(key));
      if (it != numbers_.end() && std::memcmp(it->second.image, rnr, sizeof it->second.image) == 0) {
        const Key& k = keys_[it->second.key];
        if (k.owner_kept) {
          std::memcpy(owner, k.owner, sizeof k.owner);
          return DBV_OK;
        }
      }
    }
    const uint32_t res = dbv092__05_get_rnr_ass_taste(key, owner, kfgr::client());
    if (res == DBV_OK && get_u32(owner, 0))
      if (Key* k = this->key(owner + 4); k && !k->owner_kept) {
        k->owner_kept = true;
        std::memcpy(k->owner, owner, sizeof k->owner);
      }
    return res;
  }

  // dbv041__01_get_taste: the key's record into `t` (written only when the result is 0).
  uint32_t key_record(const uint8_t position[5], uint8_t t[DBX__R04101_TASTE_SIZE]) {
    Key* k = key(position);
    if (!k || !k->record_kept) {
      const uint32_t res = dbv041__01_get_taste(position, t, kfgr::client());
      if (!(k = key(position))) return res;
      k->record_kept = true;
      k->record_result = res;
      if (res == DBV_OK) std::memcpy(k->record, t, sizeof k->record);
      return res;
    }
    if (k->record_result == DBV_OK) std::memcpy(t, k->record, sizeof k->record);
    return k->record_result;
  }

  // dbv040__01_get_endgeraet of the port `reac`: the terminal into `eg` (written only when the
  // result is 0).
  uint32_t terminal(const uint8_t reac[4], uint8_t eg[DBX__R04001_ENDGERAET_SIZE]) {
    const uint32_t at = get_u32(reac, 0);
    auto it = usable() ? terminals_.find(at) : terminals_.end();
    if (it == terminals_.end()) {
      const uint32_t res = dbv040__01_get_endgeraet(reac, eg, kfgr::client());
      if (!usable()) return res;
      it = terminals_.emplace(at, Terminal{}).first;
      it->second.result = res;
      if (res == DBV_OK) std::memcpy(it->second.eg, eg, sizeof it->second.eg);
      return res;
    }
    if (it->second.result == DBV_OK) std::memcpy(eg, it->second.eg, sizeof it->second.eg);
    return it->second.result;
  }

  // Interface of the board a terminal sits on.
  uint32_t board_interface(uint8_t frame, uint8_t slot) {
    const uint32_t at = uint32_t{frame} << 8 | slot;
    if (usable())
      if (auto it = boards_.find(at); it != boards_.end()) return it->second;
    const uint32_t kind = read_board_interface(frame, slot);
    if (usable()) boards_[at] = kind;
    return kind;
  }

 private:
  struct Key {
    bool numbers_kept = false, record_kept = false, owner_kept = false;
    uint32_t numbers_result = 0, record_result = 0;
    KeyNumbers numbers{0};
    uint8_t record[DBX__R04101_TASTE_SIZE] = {};
    uint8_t owner[12] = {};  // the answer of the key's numbers' owner read
  };
  // A number the kept numbers of a key list: the key and the number's record as listed.
  struct Number {
    uint64_t key = 0;
    uint8_t image[DBX__R09201_RNR_SIZE] = {};
  };
  struct Terminal {
    uint32_t result = 0;
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
  };

  // True when reads may be kept and handed out: within a page and under a read generation;
  // what was kept under another one is dropped first.
  bool usable() {
    if (!serving_) return false;
    const uint64_t now = dbv__read_generation(kfgr::client());
    if (now != generation_) {
      keys_.clear();
      numbers_.clear();
      terminals_.clear();
      boards_.clear();
      generation_ = now;
    }
    return now != 0;
  }

  // The kept reads of the key at `position`, made when missing; null when none may be kept.
  Key* key(const uint8_t position[5]) { return usable() ? &keys_[key_at(position)] : nullptr; }
  static uint64_t key_at(const uint8_t position[5]) { return uint64_t{get_u32(position, 0)} << 8 | position[4]; }
  static std::string rnr_key_text(const uint8_t key[10]) { return std::string(reinterpret_cast<const char*>(key), 10); }

  bool serving_ = false;
  uint64_t generation_ = 0;
  std::unordered_map<uint64_t, Key> keys_;
  std::unordered_map<std::string, Number> numbers_;  // by the number's key
  std::unordered_map<uint32_t, Terminal> terminals_;
  std::unordered_map<uint32_t, uint32_t> boards_;
};
PlanMemo g_memo;

// Lets the memo serve for the scope of one page of the search.
struct PlanPage {
  PlanPage() { g_memo.serve(true); }
  ~PlanPage() { g_memo.serve(false); }
};

uint32_t read_board_interface(uint8_t frame, uint8_t slot) {
  uint8_t key[2] = {frame, slot};
  uint8_t bg[DBX__R01201_BAUGRUPPE_SIZE];
  if (dbv012__01_get_baugruppe(key, bg, kfgr::client()) != DBV_OK) return 0;
  switch (bg[DBX__A01201_TYP_OFFSET]) {
    case 2: case 3: case 4: case 5: case 6: case 25: case 33: case 34: case 37: return VS_RNPIFAB;
    case 7: case 9: case 12: case 31: case 36: return VS_RNPIFS0;
    case 8: case 11: case 18: return VS_RNPIFUP0;
    case 10: case 20: case 26: case 27: return VS_RNPIFUPN;
    case 14: case 15: case 16: case 30: return VS_RNPIFS2M;
    default: return 0;
  }
}

// One entry under construction with what the later steps need of its owner.
struct Build {
  vs_rnpinfo_t e{};
  uint32_t mask = 0;
  uint32_t state = 0;       // the terminal's state
  bool key_entry = false;   // owner kind 2
  uint8_t key_type = 0;
  uint32_t key_state = 0;
  uint8_t key_position[5] = {};
  char key_clp[4] = {};
  bool have_eg = false;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
  char first_name[16] = {};
  uint32_t seconds = 0;
  vs_tlnrnr_t second[kMaxSeconds] = {};
};

// The terminal description: identity, category bits, interface, type and state.
void describe(const uint8_t* eg, vs_rnpinfo_t& e, uint32_t& mask, uint32_t& state) {
  e.type = as<vs_rnptype_t>(0);
  std::memset(&e.infornr, 0, sizeof(e.infornr));
  std::memset(&e.infostruct, 0, sizeof(e.infostruct));
  const uint8_t* reac = eg + DBX__A04001_RAHMENNR_OFFSET;
  uint32_t interf = g_memo.board_interface(reac[0], reac[1]);
  std::memcpy(e.identifier.id, eg + DBX__A04001_ID_OFFSET, 4);
  const uint8_t hw = eg[DBX__A04001_HW_EG_TYP_OFFSET], typ = eg[DBX__A04001_TYP_OFFSET];
  uint8_t sub = 0;
  bool has_sub = false;
  auto subtype = [&]() {
    if (!has_sub) has_sub = subtype_of(reac, &sub) || (sub = 0, true);
    return sub;
  };
  auto key_content = [&](uint32_t ktel) {
    e.infostruct.rnpinfostructcontent = VS_RNPINFOSTRUCTCONT_KEY;
    e.infostruct.ktel = as<vs_egtyphw_t>(ktel);
    mask |= 0x1;
  };
  auto by_sub = [&](uint32_t s1, uint32_t s2, uint32_t s3, uint32_t other) {
    uint8_t s = subtype();
    return s == 1 ? s1 : s == 2 ? s2 : s == 3 ? s3 : other;
  };
  switch (hw) {
    case 0:
      if (typ == 20) {
        uint8_t s = subtype();
        if (s >= 1 && s <= 3) key_content(s == 1 ? 16 : s == 2 ? 15 : 20);
      }
      break;
    case 1: case 2: case 3: case 4: case 5: case 6: case 15: case 16: case 20: case 23: case 24: case 25:
      key_content(hw);
      break;
    case 9: key_content(by_sub(30, 33, 36, 9)); break;
    case 11: key_content(by_sub(29, 32, 35, 11)); break;
    case 22: key_content(by_sub(22, 31, 34, 22)); break;
    case 26: key_content(by_sub(26, 39, 42, 26)); break;
    case 27: key_content(by_sub(37, 40, 43, 27)); break;
    case 28: key_content(by_sub(38, 41, 44, 28)); break;
    case 7: case 8: case 10: case 12: case 13: case 14: case 17: case 18: case 19: case 21:
      e.infostruct.rnpinfostructcontent = VS_RNPINFOSTRUCTCONT_PP;
      e.infostruct.ktel = as<vs_egtyphw_t>(hw);
      mask |= 0x20;
      e.type = as<vs_rnptype_t>(1);
      break;
    default: break;
  }
  copy_digits(e.infornr.natrnr.rnr.rnr, 4, eg + DBX__A04001_RNR_OFFSET, 4);
  auto s0_up = [&](uint32_t t) {
    if (interf == 1) e.type = as<vs_rnptype_t>(t);
    else if (interf == 3 || interf == 6) e.type = as<vs_rnptype_t>(2);
  };
  auto set = [&](uint32_t bits, uint32_t type, int32_t inf) {
    mask |= bits;
    e.type = as<vs_rnptype_t>(type);
    if (inf >= 0) interf = static_cast<uint32_t>(inf);
  };
  switch (typ) {
    case 1: case 7: mask |= 0x1; s0_up(1); break;
    case 2: mask |= 0x40; s0_up(8); break;
    case 6:
      set(0x800, 13, 8);
      e.infostruct.rnpinfostructcontent = VS_RNPINFOSTRUCTCONT_CSTA;
      e.infostruct.cstaapp = 0;
      break;
    case 8: set(0x80, 9, 5); break;
    case 9: set(0x20, 7, 11); break;
    case 10: set(0x20, 7, 14); break;
    case 11: set(0x20, 7, 12); break;
    case 12: set(0x20, 7, 13); break;
    case 13: set(0x10, 6, 4); break;
    case 15: set(0x400, 12, 7); break;
    case 16: set(0x200, 11, -1); break;
    case 17: set(0x10, 10, -1); break;
    case 20: set(0x200000, 23, 15); break;
    case 22: set(0x100, 10, -1); break;
    case 23: set(0x1, 10, -1); break;
    case 24: e.type = as<vs_rnptype_t>(0); break;
    case 25: set(0x20, 7, 16); break;
    case 26: set(0x20, 7, 17); break;
    case 27: set(0x20, 7, 18); break;
    case 29: set(0x800000, 26, 19); break;
    case 30: set(0x20, 7, 20); break;
    case 31: set(0x20, 7, 21); break;
    case 32: set(0x20, 7, 22); break;
    case 33: set(0x20, 7, 23); break;
    case 39: set(0x20, 7, 24); break;
    case 40: set(0x10, 32, 4); break;
    case 41: set(0x10, 31, 4); break;
    default: break;
  }
  uint8_t vtel = eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
  if (vtel >= 2 && vtel <= 4) {
    e.infostruct.vteltyp = as<vs_rnpinfostructvteltyp_t>(vtel == 4 ? 2 : 1);
    mask |= 0x2000;
    e.infostruct.rnpinfostructcontent = VS_RNPINFOSTRUCTCONT_VTEL;
    interf = VS_RNPIFVTEL;
    e.type = as<vs_rnptype_t>(3);
  }
  e.interf = as<vs_rnpif_t>(interf);
  // The parallel index is handed out as its digit value ('0' is 0), as everywhere in the plan.
  uint8_t par = eg[DBX__A04001_PAR_EG_INDEX_OFFSET];
  e.parid = par >= '0' ? par - '0' : 0;
  copy_digits(e.clp.tlnrnr, 4, eg + DBX__A04001_ID_RNR_OFFSET, 4);
  e.cri = reac[3];
  e.rea = {reac[0], reac[1], reac[2]};
  if (eg[DBX__A04001_SERVICE_ANFO_OFFSET] == 1) {
    state = VS_RNPSTATESPERRANFORDERUNG;
  } else {
    uint8_t bt = eg[DBX__A04001_BT_ZUSTAND_OFFSET], busy = eg[DBX__A04001_VT_BELZUSTAND_OFFSET];
    state = bt == 0 ? 3u : bt == 1 ? (busy == 0 ? 1u : busy == 1 ? 2u : 0u) : 0u;
  }
}

// Category bit and entry type of an owner kind; 0 when the kind is never listed.
uint32_t kind_bits(uint8_t kind, uint32_t* type) {
  switch (kind) {
    case 1: *type = 0; return 0x1;
    case 2: *type = 4; return 0x4;
    case 3: *type = 17; return 0x10000;
    case 4: case 5: *type = 18; return 0x20000;
    case 6: *type = 16; return 0x8000;
    case 7: case 11: case 12: case 13: *type = 15; return 0x4000;
    case 8: *type = 14; return 0x1000;
    case 9: *type = 22; return 0x400000;
    case 10: *type = 20; return 0x80000;
    default: *type = 0; return 0;
  }
}

// Collects the second numbers of the entry's group from a list of number records.
template <class List>
void collect_seconds(Build& b, const List& list, uint8_t group) {
  for (uint32_t i = 0; i < list.count() && b.seconds < kMaxSeconds; ++i) {
    const uint8_t* n = list.at(i);
    if (n[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] != group || n[DBX__A09201_RNR_TYP_OFFSET] == 1) continue;
    copy_digits(b.second[b.seconds++].tlnrnr, 4, n + DBX__A09201_RNR_OFFSET, 4);
  }
}

// The trunk group's connection number as the entry's name (group 7) or its `infornr`.
void trunk_number(Build& b, const uint8_t* bndl, uint8_t group) {
  std::memcpy(b.e.identifier.id, bndl + DBX__A07001_ID_OFFSET, 4);
  const char* text = reinterpret_cast<const char*>(bndl + DBX__A07001_ANSCHLUSS_RNR_OFFSET);
  if (group == 7) {
    std::memset(b.first_name, 0, sizeof(b.first_name));
    std::memcpy(b.first_name, text, strnlen(text, 16));
  } else {
    char t[29] = {};
    std::memcpy(t, text, 28);
    kfgr_name_parts_t parts;
    kfgr_name_split(parts, t);
    std::memcpy(b.e.infornr.lkz.lkz, parts.country, 4);
    std::memcpy(b.e.infornr.natrnr.onkz.onkz, parts.area, 8);
    std::memcpy(b.e.infornr.natrnr.rnr.rnr, parts.number, 12);
  }
}

// The first line of a trunk group sets the port shown.
void first_line(Build& b, uint8_t trunk_nr) {
  MemberList lines(4, 4);
  if (dbv070__08_get_bndl_ass_ltg1(&trunk_nr, lines.data(), kfgr::client()) != DBV_OK) return;
  if (lines.count()) {
    b.e.morefsa = vs_bool_true;
    b.e.rea = {lines.at(0)[0], lines.at(0)[1], lines.at(0)[2]};
  }
}

void trunk_lines(Build& b, const uint8_t* bndl) {
  uint8_t line_type = bndl[DBX__A07001_LEITUNGS_TYP_OFFSET];
  uint8_t trunk_nr = bndl[DBX__A07001_BUENDEL_NR_OFFSET];
  if (line_type == 7 || line_type == 8 || line_type == 13) {
    if (line_type == 13) {
      b.e.type = as<vs_rnptype_t>(33);
      std::memset(b.first_name, 0, sizeof(b.first_name));
      std::snprintf(b.first_name, sizeof(b.first_name), "B\xc3\xbcNr:%u", static_cast<unsigned>(trunk_nr));
    }
    uint32_t id = get_u32(bndl, DBX__A07001_ID_OFFSET);
    std::vector<uint8_t> block(16 + 8 * 3);
    put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
    // Head order B: delivered at 4, members of 3 bytes from 16.
    if (dbv070__12_get_bndl_ass_iptr(&id, block.data(), kfgr::client()) == DBV_OK && get_u32(block.data(), 4)) {
      b.e.morefsa = vs_bool_true;
      b.e.rea = {block[16], block[17], block[18]};
    }
    return;
  }
  first_line(b, trunk_nr);
}

// Builds the entry of a number record (both steps). False when the kind is never listed.
bool build(const uint8_t* rnr, Build& b) {
  const uint8_t kind = rnr[DBX__A09201_RNR_BEW_ERG_OFFSET];
  const uint8_t group = rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
  const uint8_t rtyp = rnr[DBX__A09201_RNR_TYP_OFFSET];
  const auto key = rnr_key_of(rnr);
  uint32_t type = 0;
  b.mask = kind_bits(kind, &type);
  if (!b.mask) return false;
  b.e.type = as<vs_rnptype_t>(type);
  switch (kind) {
    case 2: {
      b.key_entry = true;
      uint8_t owner[12] = {};
      if (g_memo.key_of_number(rnr, key.bytes, owner) != DBV_OK || !get_u32(owner, 0)) break;
      std::memcpy(b.key_position, owner + 4, 5);
      // A main number's key comes with the key's numbers in one read (the key's record at 4).
      KeyNumbers scratch;
      const KeyNumbers* numbers = &scratch;
      const bool with_numbers = rtyp == 1 && g_memo.key_numbers(b.key_position, scratch, &numbers) == DBV_OK;
      uint8_t t[DBX__R04101_TASTE_SIZE];
      if (with_numbers)
        std::memcpy(t, numbers->block.data() + 4, sizeof t);
      else if (g_memo.key_record(b.key_position, t) != DBV_OK)
        break;
      std::memcpy(b.e.identifier.id, t + DBX__A04101_ID_OFFSET, 4);
      b.e.rea = {b.key_position[0], b.key_position[1], b.key_position[2]};
      b.e.cri = b.key_position[3];
      b.key_type = t[DBX__A04101_TYP_OFFSET];
      std::memcpy(b.key_clp, t + DBX__A04101_ID_RNR_OFFSET, 4);
      uint8_t bt = t[DBX__A04101_BT_ZUSTAND_OFFSET], busy = t[DBX__A04101_VT_BEL_ZUST_OFFSET];
      b.key_state = bt == 0 ? 3u : bt == 1 ? (busy == 0 ? 1u : busy == 1 ? 2u : 0u) : 0u;
      if (with_numbers) collect_seconds(b, *numbers, group);
      // The terminal of the key's port, and with it the terminal's own number (the record's
      // number field: one read for both).
      if (g_memo.terminal(b.key_position, b.eg) == DBV_OK) {
        b.have_eg = true;
        copy_digits(b.e.infornr.natrnr.rnr.rnr, 4, b.eg + DBX__A04001_RNR_OFFSET, 4);
      }
      break;
    }
    case 3: {
      b.e.infostruct.rnpinfostructcontent = VS_RNPINFOSTRUCTCONT_SASTYPE;
      uint8_t owner[4 + DBX__R06001_SAS_GRP_SIZE] = {};
      if (dbv092__15_get_rnr_ass_sas(key.bytes, owner, kfgr::client()) != DBV_OK || !get_u32(owner, 0)) break;
      const uint8_t* sas = owner + 4;
      uint32_t sas_id = get_u32(sas, DBX__A06001_ID_OFFSET);
      std::memcpy(b.e.identifier.id, sas + DBX__A06001_ID_OFFSET, 4);
      uint8_t such = sas[DBX__A06001_SUCH_ART_OFFSET];
      b.e.infostruct.sastyp = as<vs_sassuchart_t>(such == 1 || such == 2 ? such : 0);
      switch (sas[DBX__A06001_SAS_TYP_OFFSET]) {
        case 2: b.e.type = as<vs_rnptype_t>(25); break;
        case 4: b.e.type = as<vs_rnptype_t>(24); break;
        case 7: b.e.type = as<vs_rnptype_t>(27); b.e.infostruct.sastyp = as<vs_sassuchart_t>(0); break;
        case 8: b.e.type = as<vs_rnptype_t>(28); b.e.infostruct.sastyp = as<vs_sassuchart_t>(0); break;
        case 9: {
          MemberList aa(4, 92);
          bool listed = dbv060__07_get_sas_ass_aa_sys(&sas_id, aa.data(), kfgr::client()) == DBV_OK && aa.count();
          b.e.type = as<vs_rnptype_t>(listed ? 35 : 34);
          break;
        }
        case 10: b.e.type = as<vs_rnptype_t>(30); break;
        default: break;
      }
      if (rtyp == 1) {
        MemberList numbers(64, DBX__R09201_RNR_SIZE);
        if (sas_numbers(sas_id, numbers) == DBV_OK) collect_seconds(b, numbers, group);
      }
      break;
    }
    case 4: {
      name_of(key.bytes, b.first_name);
      uint8_t owner[4 + DBX__R07001_BUENDEL_SIZE] = {};
      if (dbv092__03_get_rnr_ass_bndl(key.bytes, owner, kfgr::client()) != DBV_OK || !get_u32(owner, 0)) break;
      trunk_number(b, owner + 4, group);
      trunk_lines(b, owner + 4);
      break;
    }
    case 5: {
      uint8_t owner[4 + 8] = {};
      if (dbv092__02_get_rnr_ass_lw(key.bytes, owner, kfgr::client()) != DBV_OK || !get_u32(owner, 0)) break;
      std::memcpy(b.e.identifier.id, owner + 4, 4);
      uint32_t lw_id = get_u32(owner, 4);
      MemberList trunk(1, DBX__R07001_BUENDEL_SIZE);
      if (dbv071__04_get_lw_ass_bndl(&lw_id, trunk.data(), kfgr::client()) != DBV_OK || !trunk.count()) break;
      trunk_number(b, trunk.at(0), group);
      first_line(b, trunk.at(0)[DBX__A07001_BUENDEL_NR_OFFSET]);
      break;
    }
    case 7: case 11: case 12: case 13: {
      uint8_t nr = kind == 7 ? 1 : static_cast<uint8_t>(kind - 9);
      uint8_t firma[DBX__R07201_FIRMA_SIZE];
      if (dbv072__01_get_firma(&nr, firma, kfgr::client()) == DBV_OK)
        std::memcpy(b.e.identifier.id, firma + DBX__A07201_ID_OFFSET, 4);
      break;
    }
    case 8:
      b.e.infostruct.rnpinfostructcontent = VS_RNPINFOSTRUCTCONT_PROZ;
      b.e.infostruct.proz = as<vs_rnpproz_t>(rnr[DBX__A09201_RNR_PROC_OFFSET]);
      b.e.interf = VS_RNPIFPROZ;
      break;
    case 9: {
      uint8_t owner[4 + 40] = {};
      if (dbv092__06_get_rnr_ass_ext_ziel(key.bytes, owner, kfgr::client()) == DBV_OK && get_u32(owner, 0))
        std::memcpy(&b.e.infornr, owner + 4 + DBX__A09301_ZIEL_RNR_OFFSET, sizeof(b.e.infornr));
      b.e.infostruct.rnpinfostructcontent = VS_RNPINFOSTRUCTCONT_KW;
      b.e.infostruct.kwgrp = rnr[DBX__A09201_RNR_KURZW_GRP_OFFSET];
      break;
    }
    default: break;
  }
  // Second step: the terminal behind the number.
  vs_rnptype_t keep_type = b.e.type;
  vs_id_t keep_id = b.e.identifier;
  if (kind == 1) {
    uint8_t owner[12] = {};
    if (dbv092__04_get_rnr_ass_eg(key.bytes, owner, kfgr::client()) == DBV_OK && get_u32(owner, 0) &&
        g_memo.terminal(owner + 4, b.eg) == DBV_OK) {
      b.have_eg = true;
      describe(b.eg, b.e, b.mask, b.state);
    }
  } else if (kind == 2) {
    if (b.have_eg) {
      describe(b.eg, b.e, b.mask, b.state);
      if (b.key_type != VS_TATYP_I) {
        b.e.type = keep_type;
        b.e.identifier = keep_id;
      }
    }
  } else if (kind == 3 || kind == 6 || kind == 7 || (kind >= 11 && kind <= 13)) {
    uint8_t info_key[6] = {};
    std::memcpy(info_key, rnr + DBX__A09201_RNR_OFFSET, 5);
    info_key[5] = '0';
    uint8_t info[DBX__R04001_ENDGERAET_SIZE + 40] = {};
    if (dbv040__02_get_endg_info(info_key, info, kfgr::client()) == DBV_OK &&
        get_u32(info, DBX__A04001_ID_OFFSET) != 0) {
      std::memcpy(b.eg, info, DBX__R04001_ENDGERAET_SIZE);
      b.have_eg = true;
      describe(b.eg, b.e, b.mask, b.state);
      b.e.type = keep_type;
      b.e.identifier = keep_id;
    }
  }
  // Second-number marks.
  if (rtyp == 3) b.e.rufart = VS_RNPLANRUFART_SONDERRUF;
  if (rtyp == 2 || rtyp == 3) {
    b.mask |= 0x40000;
    b.e.infostruct.rnpinfostructcontent = VS_RNPINFOSTRUCTCONT_RNRTYPE;
    b.e.infostruct.rnrtype = b.e.type;
    b.e.type = as<vs_rnptype_t>(19);
  } else if (rtyp == 4) {
    b.mask |= 0x20000;
  } else if (rtyp == 5) {
    b.mask |= 0x80000;
  }
  // Common fields.
  copy_digits(b.e.rnr.kw, 7, rnr + DBX__A09201_RNR_OFFSET, 7);
  b.e.ziffbewertgrp = as<vs_ziffbewertgrp_t>(group);
  std::memcpy(b.e.rnrid.id, rnr + DBX__A09201_ID_OFFSET, 4);
  if (b.key_entry && (b.key_type == VS_TATYP_IX || b.key_type == VS_TATYP_EX))
    copy_digits(b.e.clp.tlnrnr, 4, reinterpret_cast<const uint8_t*>(b.key_clp), 4);
  char name[17];
  if (name_of(key.bytes, name)) std::memcpy(b.e.name.tlnname, name, 16);
  else std::memcpy(b.e.name.tlnname, b.first_name, 16);
  if (b.have_eg) b.e.rea.a = kfgr_egtyphw_map(b.eg[DBX__A04001_TYP_OFFSET], static_cast<uint8_t>(b.e.rea.a));
  uint32_t state = b.key_entry ? b.key_state : b.state;
  if (b.state == VS_RNPSTATESPERRANFORDERUNG) state = b.state;
  b.e.state = as<vs_rnpstate_t>(state);
  // A parallel connection's software main record shows the port of its first member.
  if (b.have_eg && b.eg[DBX__A04001_TYP_OFFSET] == 24 && rtyp != 2 && rtyp != 3 &&
      !(b.key_entry && b.key_type == VS_TATYP_I)) {
    uint32_t first = get_u32(b.eg, DBX__A04001_PARALLEL_EG_ID_OFFSET);
    uint8_t m[DBX__R04001_ENDGERAET_SIZE];
    if (first && dbv040__01_get_endgeraet_by_id(&first, m, kfgr::client()) == DBV_OK) {
      const uint8_t* r = m + DBX__A04001_RAHMENNR_OFFSET;
      b.e.rea = {r[0], r[1], kfgr_egtyphw_map(m[DBX__A04001_TYP_OFFSET], r[2])};
      b.e.morefsa = vs_bool_true;
    }
  }
  return true;
}

// True when the entry is a line key on a parallel connection's software main record: it stands
// for one entry per member of the connection.
bool is_ring(const uint8_t* rnr, const Build& b) {
  uint8_t rtyp = rnr[DBX__A09201_RNR_TYP_OFFSET];
  return b.have_eg && b.eg[DBX__A04001_TYP_OFFSET] == 24 && rtyp != 2 && rtyp != 3 && b.key_entry &&
         b.key_type == VS_TATYP_I;
}

// The entries of the members of the ring, in ring order, that pass the filter.
std::vector<std::pair<vs_rnpinfo_t, uint32_t>> ring_entries(const Build& b, uint32_t filter) {
  std::vector<std::pair<vs_rnpinfo_t, uint32_t>> out;
  const uint32_t own = get_u32(b.eg, DBX__A04001_ID_OFFSET);
  uint32_t next = get_u32(b.eg, DBX__A04001_PARALLEL_EG_ID_OFFSET);
  // A ring has at most six records; a longer walk means a damaged chain.
  for (int steps = 0; steps < 6 && next && next != own; ++steps) {
    uint8_t m[DBX__R04001_ENDGERAET_SIZE];
    if (dbv040__01_get_endgeraet_by_id(&next, m, kfgr::client()) != DBV_OK) break;
    vs_rnpinfo_t e = b.e;
    uint32_t mask = b.mask, state = 0;
    describe(m, e, mask, state);
    e.rea.a = kfgr_egtyphw_map(m[DBX__A04001_TYP_OFFSET], m[DBX__A04001_ANSCHLUSSNR_OFFSET]);
    if (state == 1) {
      uint8_t at[5];
      std::memcpy(at, m + DBX__A04001_RAHMENNR_OFFSET, 4);
      at[4] = b.key_position[4];
      uint8_t busy = 0;
      if (dbv041__01_get_taste_vt_bel_zus(at, &busy, kfgr::client()) == DBV_OK && busy == 1) state = 2;
    }
    e.state = as<vs_rnpstate_t>(state);
    if (filter & mask) out.emplace_back(e, mask);
    next = get_u32(m, DBX__A04001_PARALLEL_EG_ID_OFFSET);
  }
  return out;
}

// Puts an entry into the result array with its own row of second numbers.
void store(uint32_t index, const vs_rnpinfo_t& e, const Build& b) {
  g_entries[index] = e;
  std::memcpy(g_seconds[index], b.second, sizeof(b.second));
  g_entries[index].zweitrnrlist.vs_tlnrnrlist_t_len = b.seconds;
  g_entries[index].zweitrnrlist.vs_tlnrnrlist_t_val = b.seconds ? g_seconds[index] : nullptr;
}

// The entries of one record into the result array from `made` on, at most `room`; skips the
// first `skip` members of a ring. Returns {stored, members left over (0 when complete)}.
struct Listed {
  uint32_t stored;
  uint32_t left;
};
Listed list_record(const uint8_t* rnr, uint32_t filter, uint32_t made, uint32_t room, uint32_t skip) {
  Build b;
  if (!build(rnr, b)) return {0, 0};
  if (!is_ring(rnr, b)) {
    if (!(filter & b.mask)) return {0, 0};
    if (room == 0) return {0, 1};
    store(made, b.e, b);
    return {1, 0};
  }
  auto members = ring_entries(b, filter);
  uint32_t total = static_cast<uint32_t>(members.size());
  uint32_t from = skip < total ? skip : total;
  uint32_t take = total - from < room ? total - from : room;
  for (uint32_t i = 0; i < take; ++i) store(made + i, members[from + i].first, b);
  return {take, total - from - take};
}

kfgr_result_t<vs_rnpsearchinfolistinfo_t> fail(uint32_t code) {
  kfgr_result_t<vs_rnpsearchinfolistinfo_t> r;
  kfgr_status_set_error(r, code);
  return r;
}

kfgr_result_t<vs_rnpsearchinfolistinfo_t> result(uint32_t filter, uint32_t carry, const uint8_t pos[10],
                                                 uint32_t made) {
  kfgr_result_t<vs_rnpsearchinfolistinfo_t> r;
  put_u32(g_next_cookie, 0, carry << 16);
  put_u32(g_next_cookie, 4, filter);
  std::memcpy(g_next_cookie + 8, pos, 10);
  r.value.cookie.cookie.cookie_len = kNextCookie;
  r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_next_cookie);
  r.value.rnpinfolist.vs_rnpinfolist_t_len = made;
  r.value.rnpinfolist.vs_rnpinfolist_t_val = made ? g_entries : nullptr;
  return r;
}

// The procedure codes of tenant 1 from its own number list; the position is an index.
kfgr_result_t<vs_rnpsearchinfolistinfo_t> procedures(const uint8_t pos[10], uint32_t n) {
  uint8_t tenant = 1;
  MemberList head(0, DBX__R09201_RNR_SIZE);
  if (dbv072__07_get_firma_ass_rnr(&tenant, head.data(), kfgr::client()) != DBV_OK) return fail(11);
  uint32_t total = get_u32(head.data(), 4) + get_u32(head.data(), 8);
  MemberList list(total, DBX__R09201_RNR_SIZE);
  if (total && dbv072__07_get_firma_ass_rnr(&tenant, list.data(), kfgr::client()) != DBV_OK) return fail(11);
  uint32_t count = total ? list.count() : 0;
  uint32_t index = get_u16(pos, 0), made = 0;
  for (; index < count; ++index) {
    const uint8_t* rnr = list.at(index);
    if (rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] != 8) continue;
    if (made == n) break;
    vs_rnpinfo_t& e = g_entries[made++];
    e = vs_rnpinfo_t{};
    std::memcpy(e.rnrid.id, rnr + DBX__A09201_ID_OFFSET, 4);
    copy_digits(e.rnr.kw, 7, rnr + DBX__A09201_RNR_OFFSET, 7);
    e.ziffbewertgrp = as<vs_ziffbewertgrp_t>(rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET]);
    e.type = as<vs_rnptype_t>(14);
    e.infostruct.rnpinfostructcontent = VS_RNPINFOSTRUCTCONT_PROZ;
    e.infostruct.proz = as<vs_rnpproz_t>(rnr[DBX__A09201_RNR_PROC_OFFSET]);
    e.interf = VS_RNPIFPROZ;
  }
  uint8_t next[10] = {};
  put_u16(next, 0, static_cast<uint16_t>(index));
  return result(4096, 0, next, made);
}

constexpr uint32_t kBatch = kMaxEntries;
uint8_t g_batch[12 + kBatch * DBX__R09201_RNR_SIZE];

// Loads up to `want` records from `pos` (mode 0 first record, 1 after the key). Returns the view
// result; an empty answer counts as 0 records.
uint32_t load(const uint8_t pos[10], uint32_t want, int32_t mode, uint32_t* delivered) {
  std::memset(g_batch, 0, 12);
  put_u16(g_batch, 0, sizeof(g_batch));
  *delivered = 0;
  uint32_t res = dbv092__01_dld_get_all_rnr(pos, g_batch, static_cast<int32_t>(want), mode, kfgr::client());
  if (res == DBV_NOT_FOUND) return DBV_OK;
  if (res == DBV_OK) *delivered = get_u32(g_batch, 4);
  return res;
}

}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_rnpsearch_begin(unsigned int filter) {
  kfgr_result_t<vs_cookie_t> r;
  if (filter == 0) {
    kfgr_status_set_error(r, 12);
    return r;
  }
  kfgr::client();
  std::memset(g_begin_cookie, 0, sizeof(g_begin_cookie));
  put_u32(g_begin_cookie, 0, 1);
  put_u32(g_begin_cookie, 4, filter);
  r.value.cookie.cookie_len = kBeginCookie;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_begin_cookie);
  return r;
}

// The cookie's first word is 1 in the begin cookie; in later cookies its high half counts the
// members of a parallel connection already handed out for the record after the position, so a
// connection larger than one page continues on the next page instead of overfilling this one.
kfgr_result_t<vs_rnpsearchinfolistinfo_t> kfgr__vs_rnpsearch_next(vs_rnpsearch_next_arg_t arg) {
  const auto& c = arg.cookie.cookie;
  if (!c.cookie_val || (c.cookie_len != kBeginCookie && c.cookie_len != kNextCookie)) return fail(27);
  uint8_t cookie[kBeginCookie] = {};
  std::memcpy(cookie, c.cookie_val, c.cookie_len);
  const uint32_t flag = get_u32(cookie, 0), filter = get_u32(cookie, 4);
  const bool first = (flag & 0xFFFF) == 1;
  uint32_t skip = first ? 0 : flag >> 16;
  uint8_t pos[10];
  std::memcpy(pos, cookie + 8, 10);
  if (arg.n > kMaxEntries || filter == 0) return fail(12);
  kfgr::client();
  if (first) std::memset(pos, 0, 10);
  if (filter == 4096) return procedures(pos, arg.n);
  PlanPage page;
  const uint32_t n = arg.n;
  uint32_t made = 0, carry = 0;
  if (n == 0) return result(filter, skip, pos, 0);
  int32_t mode = 1;
  if (first && filter == 2048) {
    pos[0] = 1;
    std::memcpy(pos + 1, "BFFF", 4);
  } else if (first) {
    mode = 0;
  }
  bool first_load = true, done = false;
  while (!done && made < n) {
    uint32_t delivered = 0;
    uint32_t res = load(pos, n - made, mode, &delivered);
    if (res != DBV_OK) return fail(first_load ? 12 : 11);
    first_load = false;
    mode = 1;
    if (delivered == 0) break;
    for (uint32_t i = 0; i < delivered && made < n && !done; ++i) {
      const uint8_t* rnr = g_batch + 12 + i * DBX__R09201_RNR_SIZE;
      uint8_t group = rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
      if (group >= 2 && group <= 4) {
        // The other tenants' internal groups are not part of the plan: go on with group 5.
        std::memset(pos, 0, 10);
        pos[0] = 5;
        skip = 0;
        break;
      }
      if (filter == 2048 && group > 1) {
        done = true;
        break;
      }
      Listed l = list_record(rnr, filter, made, n - made, skip);
      if (l.left) {
        // A parallel connection that does not fit: a page that holds entries already leaves it
        // whole for the next page; an empty page takes what fits and notes how far it got.
        if (made == 0) {
          made = l.stored;
          carry = skip + l.stored;
        }
        done = true;
        break;
      }
      made += l.stored;
      skip = 0;
      std::memcpy(pos, rnr_key_of(rnr).bytes, 10);
    }
  }
  return result(filter, carry, pos, made);
}

kfgr_result_t<vs_rnpinfo_t> kfgr__vs_rnpinfo_get(vs_id_t id) {
  kfgr_result_t<vs_rnpinfo_t> r;
  uint32_t rnr_id = get_u32(id.id, 0);
  uint8_t rnr[DBX__R09201_RNR_SIZE];
  uint32_t res = dbv092__11_get_rnr_by_id(&rnr_id, rnr, kfgr::client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? 20 : 11);
    return r;
  }
  if (rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] == 5) {
    kfgr_status_set_error(r, 12);
    return r;
  }
  // The entry of exactly this record (a number of a kind the plan never lists reads as zeros).
  g_entries[0] = vs_rnpinfo_t{};
  list_record(rnr, 0xffffff, 0, 1, 0);
  r.value = g_entries[0];
  return r;
}
