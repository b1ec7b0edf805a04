// Console counts, console marks and authorisations, and the key positions consoles use.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/consoles.h"
#include "kfgr/general_data.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr_vs.h"
#include "platform/bytes.h"

using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

uint32_t kfgr_vtel_count_get(uint32_t tenant, uint32_t* standby, uint32_t* grouped) {
  *standby = *grouped = 0;
  if (tenant == 0) {
    for (uint32_t t = 1; t <= 4; ++t) {
      uint32_t s = 0, g = 0;
      if (uint32_t code = kfgr_vtel_count_get(t, &s, &g)) return code;
      *standby += s;
      *grouped += g;
    }
    return 0;
  }
  uint8_t nr = static_cast<uint8_t>(tenant);
  uint8_t head[16] = {};
  put_u16(head, 0, sizeof(head));
  if (dbv072__03_get_firma_ass_vteleg(&nr, head, kfgr::client()) != DBV_OK) return 11;
  uint32_t total = get_u32(head, 4) + get_u32(head, 8);
  std::vector<uint8_t> list(16 + (total + 2) * 8, 0);
  put_u16(list.data(), 0, static_cast<uint16_t>(list.size() > 0x7FFF ? 0x7FFF : list.size()));
  if (dbv072__03_get_firma_ass_vteleg(&nr, list.data(), kfgr::client()) != DBV_OK) return 11;
  uint32_t n = get_u32(list.data(), 8);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t mark = list[16 + i * 8 + 5];
    if (mark == 2 || mark == 3) ++*grouped;
    else if (mark == 4) ++*standby;
  }
  return 0;
}

uint32_t kfgr_vtel_mark_set(const uint8_t record[180], uint32_t on) {
  const uint8_t* key = record + DBX__A04001_RAHMENNR_OFFSET;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet(key, eg, kfgr::client()) != DBV_OK) return 11;
  const uint8_t v = on ? 1 : 0;
  eg[DBX__A04001_BER_AUFSCH_OFFSET] = v;
  eg[DBX__A04001_BERA_ABWURF_OFFSET] = v;
  eg[DBX__A04001_BER_DBR_ANRUFSCH_OFFSET] = v;
  eg[DBX__A04001_ANRU_VAR_ANZEIGE_OFFSET] = v;
  eg[DBX__A04001_BER_NO_SAS_OFFSET] = on ? 0 : 1;
  if (kfgr_endg_chain_update(key, eg) != 0) return 11;
  if (on) {
    uint32_t enabled = 0;
    if (kfgr_lm_get(VS_LM_AUFSCHALTEN, &enabled) != 0) return 11;
    if (!enabled && kfgr_lm_switch(VS_LM_AUFSCHALTEN, 1) != 0) return 11;
  }
  return 0;
}

uint32_t kfgr_vtel_kennz_set(uint32_t egid, uint8_t mark) {
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK) return 11;
  const uint8_t* r = eg + DBX__A04001_RAHMENNR_OFFSET;
  uint8_t k5[5] = {r[0], r[1], r[2], r[3], 0};
  return kfgr_eg_attr_set_all(DBX__C04001_REAC, k5, DBX__A04001_VTEL_KENNZEICHEN, &mark, kfgr::client()) == 0 ? 0 : 11;
}

bool kfgr_vtel_console_type(uint32_t hw_type) {
  constexpr uint32_t kTypes[] = {6, 9, 12, 17, 18, 21, 25, 28};
  return std::find(std::begin(kTypes), std::end(kTypes), hw_type) != std::end(kTypes);
}

uint32_t kfgr_vtel_key_number(uint32_t hw_type, uint32_t index) {
  if (!kfgr_vtel_console_type(hw_type)) return index + 1;
  return index + 1 < 10 ? index + 1 : index + 2;
}

uint32_t kfgr_eg_taid_list_get(uint32_t egid, uint32_t* ids, uint32_t count) {
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK) return 20;
  vs_taid_get_arg_t arg{};
  platform::put_u32(arg.egid.id, 0, egid);
  for (uint32_t i = 0; i < count; ++i) {
    // Key number 10 never carries a key: the list skips it.
    arg.pos = i + 1 < 10 ? i + 1 : i + 2;
    auto id = kfgr__vs_taid_get(arg);
    if (!id.ok && id.errorinfo.code != 20) return id.errorinfo.code;
    ids[i] = id.ok ? get_u32(id.value.id, 0) : 0;
  }
  return 0;
}

uint32_t kfgr_sas_delete_if_unused(uint32_t sas_id) {
  // The group's record at 4, then the counts of terminal and key members and positions.
  std::vector<uint8_t> block(56, 0);
  put_u16(block.data(), 0, 56);
  const uint32_t res = dbv060__05_get_sas_eg_taste_pos(&sas_id, block.data(), kfgr::client());
  if (res == DBV_NOT_FOUND) return 0;
  if (res != DBV_OK) return 11;
  if (block[4 + DBX__A06001_SAS_TYP_OFFSET] == 2) return 0;
  const uint32_t members = get_u32(block.data(), 32) + get_u32(block.data(), 36) + get_u32(block.data(), 40) +
                           get_u32(block.data(), 44);
  if (members) return 0;
  vs_id_t id{};
  put_u32(id.id, 0, sas_id);
  auto gone = kfgr__vs_sas_delete(id);
  return gone.ok ? 0 : gone.errorinfo.code;
}

uint32_t kfgr_vtel_sasmember_set(uint32_t group_id, const uint8_t key[5], uint32_t position) {
  kfgr_sas_member_t member{};
  member.kind = 2;
  std::memcpy(member.key, key, 5);
  if (position) {
    auto joined = kfgr_sas_tln_pos_update(member, group_id, 0, position);
    return joined.ok ? 0 : joined.errorinfo.code;
  }
  uint8_t entries[250 * DBX__R06101_SAS_TLN_SIZE];
  uint32_t count = 0;
  if (!kfgr_taste_sastln_list(key, entries, &count)) return 11;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = entries + i * DBX__R06101_SAS_TLN_SIZE;
    if (get_u32(e, DBX__A06101_SAS_ID_OFFSET) != group_id) continue;
    auto left = kfgr_sas_tln_pos_update(member, group_id, e[DBX__A06101_POSITION_OFFSET], 0);
    if (!left.ok) return left.errorinfo.code;
    break;
  }
  return kfgr_sas_delete_if_unused(group_id);
}
