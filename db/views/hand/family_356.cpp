// Hand-written views of family 356 (dial-in accesses).
#include "dbx_schema.h"
#include "hand/common.h"

namespace dbv::hand {

// The access with its QoS data and its terminations in one block (capacity in bytes as a signed
// 16-bit value at 0): image at 4; per list at 60 and 72 the number that did not fit, the number
// stored and the offset of the list; QoS images from 84, then per termination its id and its
// `l12_rei` in 8 bytes (the last one not written). A block smaller than the 84-byte head is
// refused.
uint32_t get_wahlz_ass_div1(const ViewRow& s, const void* key, void* block, dbv_client_t* client) {
  constexpr uint16_t kHead = 84;
  constexpr uint16_t kTermination = 8;
  constexpr uint16_t kQos = DBX__R35801_QOS_PH_IF_DATA_SIZE;
  static constexpr RowField kTerminationFields[] = {{DBX__A35401_ID, DBX__A35401_ID_LENGTH, 0},
                                                    {DBX__C35401_L12_REI, DBX__C35401_L12_REI_LENGTH, 4}};
  if (!client) return DBV_NO_ANSWER;
  if (!block) return DBV_ERROR;
  if (capacity_of(block) < static_cast<int32_t>(kHead)) return DBV_ERROR;
  const ListRead lists[] = {
      {DBX__S35601_WAHLZ_TO_QOS_PH, 0, record(kQos), nothing(), kQos, 60, 64, 68},
      {DBX__S35602_WAHLZ_TO_L12_CT, 0, fields(kTerminationFields, 2), nothing(), kTermination, 72, 76, 80},
  };
  return read_compound(s, key, record(s.image, 4), nullptr, 0, lists, 2, kHead, block, client);
}

}  // namespace dbv::hand
