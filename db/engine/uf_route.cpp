// User function 34: the route views' field update. Its input block has the layout of the generic
// record access's "write the listed fields" request (type, key field, key value, route image,
// field list); it answers only a 4-byte result code: 0 done, 2 no such route, another status of
// the record access otherwise.
#include <vector>

#include "uf_common.h"

void recstore__uf_route_update(dbv_client_t* client, const uint8_t* arguments, size_t argument_size, uint8_t* output,
                               size_t output_room, uint32_t* output_length) {
  uf::Output out(output, output_room, output_length);
  if (!out.fits(0, 4)) return;
  // The block's type word is always 2 (write the listed fields); anything else is refused
  // rather than letting the caller reach the other record-access types through this number.
  uf::Input in(arguments, argument_size);
  uint32_t status = 6;
  if (in.u32(0) == 2) {
    // The record access echoes the written image behind its header when the block's capacity
    // allows; give it the full room so that a written route is never reported as cut short.
    std::vector<uint8_t> answer(RECSTORE_UF_OUTPUT_ROOM);
    uint32_t length = 0;
    recstore__uf_record_access(client, arguments, argument_size, answer.data(), answer.size(), &length);
    status = length >= 4 ? platform::get_u32(answer.data(), 0) : 6;
  }
  out.u32(0, status);
  out.length(4);
}
