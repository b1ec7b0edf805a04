// User function 35: the VoIP trunk-group list. Each call answers up to ten trunk groups of a VoIP
// line type (Q.SIG over IP 7, SIP trunk 13, SIP tie line 14) in trunk-group number order, each with
// its IP trunk's module and address and its connection count group; the caller hands back the
// key of the last entry and repeats until an answer holds no entry.
#include <cstdio>
#include <cstring>

#include "uf_common.h"

namespace {

using netdb::Task;

bool voip_type(uint8_t type) { return type == 7 || type == 13 || type == 14; }

// Fills one entry for the trunk group whose image is `group` at `address`.
void fill_entry(Task* t, netdb::Address address, const uint8_t* group, uint8_t* e) {
  std::memset(e, 0, UF35_ENTRY);
  const uint32_t id = uf::u32_at(group, DBX__A07001_ID_OFFSET);
  const uint8_t number = group[DBX__A07001_BUENDEL_NR_OFFSET];
  platform::put_u32(e, UF35_E_ID, id);
  e[UF35_E_NUMBER] = number;
  e[UF35_E_TYPE] = group[DBX__A07001_LEITUNGS_TYP_OFFSET];
  e[UF35_E_THIRD] = number;
  std::snprintf(reinterpret_cast<char*>(e + UF35_E_NAME), 9, "%u", number);
  // The IP trunk: its module and address.
  if (uf::first_member_of(t, address, DBX__S07009_BUENDEL_TO_IP_TRUNK) == netdb::S_OKAY) {
    uint8_t trunk[DBX__R30001_IP_TRUNK_SIZE];
    if (uf::read_current(t, trunk, sizeof trunk) == netdb::S_OKAY) {
      e[UF35_E_FRAME] = trunk[DBX__A30001_RAHMENNR_OFFSET];
      e[UF35_E_SLOT] = trunk[DBX__A30001_EINBAUPLATZ_OFFSET];
      const uint8_t* ip = trunk + DBX__A30001_IP_ADDRESS_OFFSET;
      std::snprintf(reinterpret_cast<char*>(e + UF35_E_IP), 16, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
    }
  }
  // Its maximum and connection count group.
  uint8_t link[DBX__R38401_BNDL_CC_SIZE];
  if (uf::find(t, DBX__A38401_BNDL_ID, &id, 4, 4) == netdb::S_OKAY &&
      uf::read_current(t, link, sizeof link) == netdb::S_OKAY) {
    platform::put_u16(e, UF35_E_MAX, uf::u16_at(link, DBX__A38401_MAX_CONN_OFFSET));
    uint32_t cc = uf::u32_at(link, DBX__A38401_CC_GROUP_ID_OFFSET);
    uint8_t group_rec[DBX__R38301_CC_GROUP_SIZE];
    if (cc && uf::find(t, DBX__A38301_ID, &cc, 4, 4) == netdb::S_OKAY &&
        uf::read_current(t, group_rec, sizeof group_rec) == netdb::S_OKAY) {
      platform::put_u32(e, UF35_E_CC_ID, cc);
      std::memcpy(e + UF35_E_CC_NAME, group_rec + DBX__A38301_NAME_OFFSET, 16);
      e[UF35_E_COUNTING] = group_rec[DBX__A38301_COUNTING_OFFSET] ? 1 : 0;
      platform::put_u16(e, UF35_E_CC_MAX, uf::u16_at(group_rec, DBX__A38301_MAX_CONN_OFFSET));
    }
  }
}

}  // namespace

void recstore__uf_voip_trunk_groups(dbv_client_t* client, const uint8_t* arguments, size_t argument_size,
                                    uint8_t* output, size_t output_room, uint32_t* output_length) {
  uf::Output out(output, output_room, output_length);
  uf::Context ctx;
  uf::Input in(arguments, argument_size);
  size_t room = uf::capacity(in.u16(UF35_R_ANSWER_SIZE), out);
  if (room < UF35_HEAD || !uf::open_call(client, &ctx, out, UF35_HEAD)) return;
  if (in.u32(UF35_R_KIND) != 9) return out.u32(UF35_RESULT, UF35_REFUSED);
  Task* t = ctx.task;
  // The resume key: all zero at the start, else the key of the last entry answered (its third
  // byte is that trunk group's number).
  const bool started = in.u8(UF35_R_KEY) || in.u8(UF35_R_KEY + 1) || in.u8(UF35_R_KEY + 2);
  unsigned next = started ? unsigned(in.u8(UF35_R_KEY + 2)) + 1 : 0;
  uint16_t count = 0;
  while (next <= 255 && count < 10 && UF35_HEAD + (count + 1u) * UF35_ENTRY <= room) {
    uint8_t number = static_cast<uint8_t>(next);
    int s = t->key_find(DBX__A07001_BUENDEL_NR, &number);
    if (s == netdb::S_NOTFOUND) s = t->key_next(DBX__A07001_BUENDEL_NR);
    if (s != netdb::S_OKAY) break;
    uint8_t group[DBX__R07001_BUENDEL_SIZE];
    if (uf::read_current(t, group, sizeof group) != netdb::S_OKAY) break;
    next = unsigned(group[DBX__A07001_BUENDEL_NR_OFFSET]) + 1;
    if (!voip_type(group[DBX__A07001_LEITUNGS_TYP_OFFSET])) continue;
    uint8_t entry[UF35_ENTRY];
    fill_entry(t, uf::current_address(t), group, entry);
    out.put(UF35_HEAD + size_t(count) * UF35_ENTRY, entry, UF35_ENTRY);
    ++count;
  }
  out.u32(UF35_RESULT, 0);
  out.u16(UF35_COUNT, count);
  *output_length = static_cast<uint32_t>(UF35_HEAD + size_t(count) * UF35_ENTRY);
}
