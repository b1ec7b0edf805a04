// The call variants of one tenant for one page of the call-variant sheet: the rows as read and
// as edited, their write-back with change detection, and the checks the grid and the pickers ask
// while the user edits (standby attendant consoles, the console group, destination numbers).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "table.h"

namespace frvcallvariantsdlg {

using frvcallvariants::Destinations;
using frvcallvariants::kVariants;

// Row 0 holds the variant names (display order: variants 1..9, then 0); the other rows are call
// rows.
struct DlgRow {
  std::string typeText, numberText;
  std::array<std::string, kVariants> variantNames;
  vs_id_t firma{};
  vs_id_t bndlid{};
  vs_anrufart_t callKind{};
  Destinations destinations{};
};

// Rows compare by their names and by each destination's kind and four number bytes.
bool SameRow(const DlgRow& a, const DlgRow& b);

class AnrufvarData {
 public:
  // Reads the whole table (one session, 300 s); a service failure is shown and the rows read
  // until then stay.
  void Load();
  // Writes every call row whose edited copy differs (varianten_set) and the names when row 0
  // differs (variantennamelist_set). A row whose write failed stays changed for the next Apply.
  // True when every write succeeded.
  bool Apply();
  bool WriteVariants(const DlgRow& row);
  bool WriteVariantNames(const DlgRow& row0);
  void LoadVtelNumbers();
  bool HasVtelGroup();
  // Whether `number` is a valid destination of `kind`; a failing check refuses it.
  bool IsValidDestination(vs_anrufvarzielart_t kind, const std::string& number);

  std::map<int32_t, DlgRow> m_read, m_edited;
  std::vector<std::string> m_standbyVtel;
  vs_id_t m_firmId{};
  uint32_t m_variante = 0;
  int32_t m_rowCount = 0;
  uint32_t m_tenantNo = 1;
  bool m_vtelLoaded = false;
};

}  // namespace frvcallvariantsdlg
