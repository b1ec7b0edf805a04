// The record ids and text fields, the SIP item and the seizure-code column text.
#include <cstddef>
#include <cstring>

#include "provider.h"
#include "frvtools/service_calls.h"

namespace frvprovider {

namespace {
constexpr char kSipTag[4] = {'s', 'i', 'p', 1};
}  // namespace

std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Text longer than the field is cut, and text of exactly the field's width leaves no terminator,
// so the field has to be read with a bounded length, as FieldText does.
void PutField(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(text.size(), width));
}

std::string FormatSeizureCodes(uint32_t count, const vs_tlnrnr_t* codes) {
  std::string text;
  for (uint32_t i = 0; i < count && i < 3; ++i) {
    if (i) text += ',';
    text += FieldText(codes[i].tlnrnr, sizeof codes[i].tlnrnr);
  }
  // Three codes print in full; from the fourth on the text ends in ",...".
  if (count > 3) text += ",...";
  return text;
}

bool CSIPPidl::IsSipPidl(LPCITEMIDLIST pidl) {
  // Ten bytes are the 2-byte length, the 4-byte tag and the 4-byte id; the size is tested before
  // the tag is read.
  return pidl && platform::shell::item_cb(pidl) == 10 && std::memcmp(pidl->mkid.abID, kSipTag, 4) == 0;
}

LPITEMIDLIST CSIPPidl::Create(const vs_id_t& id) {
  uint8_t bytes[8];
  std::memcpy(bytes, kSipTag, 4);
  std::memcpy(bytes + 4, id.id, 4);
  Ferovan::CPidl list;
  if (!list.Create(bytes, sizeof bytes)) return nullptr;
  // Detach passes the list to the caller, who has to free it.
  return list.Detach();
}

uint32_t CSIPPidl::ProviderId() const {
  if (!IsSipPidl(list())) throw Ferovan::CPidlContainer::e_unknown_pidl();
  uint32_t id;
  std::memcpy(&id, list()->mkid.abID + 4, 4);
  return id;
}

}  // namespace frvprovider
