// Conversions and look-ups shared by the network routines.
#include <algorithm>

#include "network.h"

namespace kfgr::net {

// Reads defaults from image 2 and converts names and addresses between stored bytes and interface
// text. A first status field of 1 asks the shared converters for text, 0 for bytes, and they get
// copies of the input. The text makers give a bool, the byte makers 0 or the converter's code.
void image_bytes(size_t offset, void* out, size_t size) {
  std::memset(out, 0, size);
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  if (image && offset + size <= sizeof(image->bytes)) std::memcpy(out, image->bytes + offset, size);
}

// An empty stored name is replaced by one built from the server's frame and slot. No more than 32
// characters are copied, so a 32-character name in a field of 32 has no terminator.
void shown_name(const uint8_t* server, char* out, size_t size) {
  std::memset(out, 0, size);
  const char* stored = reinterpret_cast<const char*>(server + DBX__A30701_VERB_NAME_OFFSET);
  char made[33];
  if (!strnlen(stored, 32)) {
    connection_name(server[DBX__A30701_RAHMENNR_OFFSET], server[DBX__A30701_EINBAUPLATZ_OFFSET], made);
    stored = made;
  }
  std::memcpy(out, stored, strnlen(stored, std::min<size_t>(size, 32)));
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
