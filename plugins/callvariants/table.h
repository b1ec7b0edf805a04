// The call-variant table of one tenant as the service interface holds it: the ten variant names
// and the call rows (internal calls, every trunk group with incoming traffic, the charge calls),
// each with its destination in variants 0 to 9. The folder's overview and the dialog's pages
// read it here alike.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <telvoidl/telvo.h>
#include <telvoidl/telvo_interfaces.h>

#include "platform/com/runtime.h"

namespace frvcallvariants {

inline constexpr size_t kVariants = 10;
using Destinations = std::array<vs_anrufvarziel_t, kVariants>;

// One call row: the labels on a block's first row, the trunk group (0 for internal and charge
// rows), the call kind and the destination of each variant (element v is variant v).
struct CallRow {
  std::string typeText, numberText;
  vs_id_t bndlid{};
  vs_anrufart_t callKind{};
  Destinations destinations{};
  bool firstOfBlock = false;
};

struct TableOptions {
  uint32_t tenantNo = 1;           // 1..4: the diagnosis row is tenant 1's only
  bool ownAnalogueOnly = false;    // list an analogue trunk group only under its default tenant
  std::string internalText;        // type text of the internal block
  std::string chargesText;         // type text of the charge row
};

// The ten names in display order (variants 1..9, then 0); a list with fewer names leaves the
// missing ones empty. Throws ComError.
std::array<std::string, kVariants> ReadVariantNames(telvo::ITelvo* telvo, vs_id_t tenant);

// The first ten destinations of `list`; variants the list does not hold have no destination.
Destinations CopyDestinations(const vs_anrufvarziellist_t* list);

// The central-number text of `tenant` for `type`: the first number, ", ..." when there is a
// second; empty without a first. Throws ComError.
std::string CentralNumberText(telvo::ITelvo* telvo, vs_id_t tenant, vs_zrnrtyp_t type);

// Reads the call rows of `tenant` in their order and hands each to `add`. `version` is the
// interface version (the trunk groups' line configuration and the SIP provider's name are read
// by it, each in a session of its own). Throws ComError; rows handed out before stay handed out.
void ReadCallRows(telvo::ITelvo* telvo, platform::com::ULONG version, vs_id_t tenant, const TableOptions& options,
                  const std::function<void(CallRow)>& add);

// Bounded text of a fixed field.
template <size_t N>
std::string FixedText(const char (&field)[N], size_t limit = N) {
  size_t n = 0;
  while (n < N && n < limit && field[n]) ++n;
  return std::string(field, n);
}

}  // namespace frvcallvariants
