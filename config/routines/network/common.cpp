// Conversions and look-ups shared by the network routines.
#include "network.h"

namespace kfgr::net {

void image_bytes(size_t offset, void* out, size_t size) {
  std::memset(out, 0, size);
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  if (image && offset + size <= sizeof(image->bytes)) std::memcpy(out, image->bytes + offset, size);
}

bool ip_text(vs_ipaddr_t& out, const uint8_t bytes[4]) {
  std::memset(out.ipaddr, 0, sizeof(out.ipaddr));
  kfgr_convert_status_t st{1, 0};
  uint8_t copy[4];
  std::memcpy(copy, bytes, 4);
  return kfgr_ipaddr_convert(st, out.ipaddr, copy) != 0;
}

uint32_t ip_bytes(const vs_ipaddr_t& text, uint8_t bytes[4]) {
  kfgr_convert_status_t st{0, 0};
  char copy[16];
  std::memcpy(copy, text.ipaddr, sizeof(copy));
  return kfgr_ipaddr_convert(st, copy, bytes) ? 0 : st.code;
}

uint32_t mac_bytes(const vs_macaddr_t& text, uint8_t bytes[6]) {
  kfgr_convert_status_t st{0, 0};
  vs_macaddr_t copy = text;
  return kfgr_macaddr_convert(st, copy, bytes) ? 0 : st.code;
}

bool mac_text(vs_macaddr_t& out, const uint8_t bytes[6]) {
  out = vs_macaddr_t{};
  kfgr_convert_status_t st{1, 0};
  uint8_t copy[6];
  std::memcpy(copy, bytes, 6);
  return kfgr_macaddr_convert(st, out, copy) != 0;
}

}  // namespace kfgr::net
