// Key positions of the service interface to the module.level.key form the user sees and back,
// through the key-label tables of each model.
#include <cstdio>
#include <string>

#include "frvtools/enumtexts.h"
#include "frvtools/key_positions.h"
#include "frvtools/server_choice.h"
#include "frvtools/system.h"
#include "frvtools/texts.h"
#include "service_session.h"

namespace com = platform::com;
namespace tables = frvtools::enumtexts;
using frvtools::KeyGroup;

namespace {

// Large enough for every label of the tables.
constexpr size_t kLabelChars = 200;

// The new QZ34 and QZ36end layouts apply to offline systems and above release 4047.
bool new_layout() {
  com::ULONG release = 0;
  com::check(frvtools::as_com_error([&] { return FrvGetOzkReleaseVersion(&release); }));
  return frvtools::as_com_error([] { return FrvIsOffline(); }) || release > 4047;
}

// The key table of a group whose table does not depend on the system; null for the QZ34 and
// QZ36 groups and for single-key terminals.
const FRVENUMTEXT* fixed_table(KeyGroup group) {
  switch (group) {
    case KeyGroup::YR13: return tables::YR13ta;
    case KeyGroup::YR15: return tables::YR15ta;
    case KeyGroup::YW16: return tables::YW16ta;
    case KeyGroup::YR52: return tables::YR52ta;
    case KeyGroup::YW54: return tables::YW54ta;
    case KeyGroup::YW56: return tables::YW56ta;
    case KeyGroup::Pq2: return tables::Pq2ta;
    case KeyGroup::Pq4: return tables::Pq4ta;
    case KeyGroup::QZ44: return tables::QZ44ta;
    case KeyGroup::QZ32: return tables::QZ32ta;
    default: return nullptr;
  }
}

// The table of the type's group on the current system.
const FRVENUMTEXT* table_of(KeyGroup group, uint32_t flags) {
  if (group == KeyGroup::QZ34) return new_layout() ? tables::QZ34taNew : tables::QZ34taOld;
  if (group == KeyGroup::QZ36) {
    if (flags & FRV_QZ36_LAYOUT_ED) return tables::QZ36edta;
    return new_layout() ? tables::QZ36endtaNew : tables::QZ36endtaOld;
  }
  return fixed_table(group);
}

std::string lookup(uint16_t position, const FRVENUMTEXT* table) {
  char text[kLabelChars];
  FrvGetStringFromEnum(text, sizeof text, position, table);
  return text;
}

// The label of a position, empty where the model has no key there.
std::string key_label(uint16_t position, int type, uint32_t flags) {
  const KeyGroup group = frvtools::key_group(type);
  switch (group) {
    case KeyGroup::SingleKey: return position == 1 ? "0.0.1" : "";
    case KeyGroup::YW54: return FrvIsQz54KeyWoHw(position) ? "" : lookup(position, tables::YW54ta);
    case KeyGroup::YW56: return FrvIsQz56KeyWoHw(position, flags) ? "" : lookup(position, tables::YW56ta);
    case KeyGroup::QZ34:
    case KeyGroup::QZ36: {
      if (group == KeyGroup::QZ36 && (flags & FRV_QZ36_LAYOUT_ED)) return lookup(position, tables::QZ36edta);
      const bool layout = new_layout();
      if (group == KeyGroup::QZ34 && position == 4) return "";
      const bool no_key = layout ? FrvIsQz36endKeyWoHw(position, flags) : FrvIsQz36endOldKeyWoHw(position, flags);
      if (no_key) return "";
      if (group == KeyGroup::QZ34) return lookup(position, layout ? tables::QZ34taNew : tables::QZ34taOld);
      return lookup(position, layout ? tables::QZ36endtaNew : tables::QZ36endtaOld);
    }
    default: return lookup(position, fixed_table(group));
  }
}

// The decimal number at `p`, which moves past it and one following dot.
uint16_t next_number(const char*& p) {
  unsigned value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<unsigned>(*p++ - '0');
  if (*p == '.') ++p;
  return static_cast<uint16_t>(value);
}

}  // namespace

bool FrvGetZltTaPosFromVsTaPos(ZltTaPos& out, uint16_t position, vs_egtyphw_t type, uint32_t flags) {
  const std::string label = key_label(position, type, flags);
  if (label.empty()) {
    out = ZltTaPos{};
    return false;
  }
  const char* p = label.c_str();
  out.module = next_number(p);
  out.level = next_number(p);
  out.key = next_number(p);
  return true;
}

bool FrvGetVsTaPosFromZltTaPos(uint16_t& out, ZltTaPos in, vs_egtyphw_t type, uint32_t flags) {
  const FRVENUMTEXT* table = table_of(frvtools::key_group(type), flags);
  int32_t position = 0;
  if (table != nullptr) {
    char label[3 * 6 + 3];
    std::snprintf(label, sizeof label, "%u.%u.%u", unsigned{in.module}, unsigned{in.level}, unsigned{in.key});
    position = FrvGetEnumFromString(label, table);
  }
  if (position == 0) {
    out = in.key;
    return false;
  }
  out = static_cast<uint16_t>(position);
  return true;
}
