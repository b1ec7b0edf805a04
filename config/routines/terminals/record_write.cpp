// Writing a terminal record while the system keeps its live state fields.
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"
#include "recstore/user_functions.h"

uint32_t kfgr_endg_user_function(const uint8_t key[4], const uint8_t record[DBX__R04001_ENDGERAET_SIZE],
                                 dbv_client_t* client) {
  // Fields whose stored values the write keeps: adapter, operating and busy states, permission,
  // list-read marks and reachability belong to the running system.
  static const uint32_t kKept[] = {DBX__A04001_BETR_ADAPTER,         DBX__A04001_BT_ZUSTAND,
                                   DBX__A04001_VT_BELZUSTAND,        DBX__A04001_VT_ERLAUBT,
                                   DBX__A04001_ANRUF_LST_GELESEN,    DBX__A04001_VERB_LST_GELESEN,
                                   DBX__A04001_NICHT_ERREICHBAR};
  // Record-access block: type 3 (write all but the listed fields), key field, offsets of the key,
  // the record and the field list, list count, answer capacity; then key, record, list.
  constexpr size_t kHead = 20, kKey = kHead, kRecord = kKey + 4, kList = kRecord + DBX__R04001_ENDGERAET_SIZE;
  constexpr size_t kSize = kList + sizeof(kKept);
  static_assert(kSize == 232, "terminal write request");
  uint8_t in[kSize] = {};
  platform::put_u32(in, 0, 3);
  platform::put_u32(in, 4, DBX__C04001_REAC);
  platform::put_u16(in, 8, kKey);
  platform::put_u16(in, 10, kRecord);
  platform::put_u16(in, 12, kList);
  platform::put_u16(in, 14, sizeof(kKept) / 4);
  platform::put_u16(in, 16, UF21_HEAD + DBX__R04001_ENDGERAET_SIZE);  // room for the echoed record
  std::memcpy(in + kKey, key, 4);
  std::memcpy(in + kRecord, record, DBX__R04001_ENDGERAET_SIZE);
  for (size_t i = 0; i < sizeof(kKept) / 4; ++i) platform::put_u32(in, kList + 4 * i, kKept[i]);
  uint8_t out[RECSTORE_UF_OUTPUT_ROOM] = {};
  uint32_t length = kSize;
  uint32_t r = dbv__user_function(client, RECSTORE_UF_RECORD_ACCESS, in, out, &length);
  if (r != DBV_OK) return r;
  if (length < 4) return DBV_NO_ANSWER;
  return platform::get_u32(out, 0);
}
