// The plug-in frvcallvariants: the call-variant folder below every system, one section per tenant
// (a bold header row with the variant names, the internal, trunk-group and charge rows with their
// destinations per variant, a separator), which opens the call-variant dialog at the tenant of
// the chosen row.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <telvoidl/telvo.h>

#include "frvcallvariants_classes.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "table.h"
#include "ui/resources.h"

namespace frvcallvariants {

using platform::com::HRESULT;

inline constexpr int IDS_FOLDER_NAME = 101;
inline constexpr int IDS_FOLDER_DESCRIPTION = 102;
inline constexpr int IDS_COLUMN_TYPE = 103;
inline constexpr int IDS_COLUMN_VARIANT1 = 106;
inline constexpr int IDS_COLUMN_VARIANT0 = 115;
inline constexpr int IDS_INTERNAL = 116;
inline constexpr int IDS_CHARGES = 117;
inline constexpr int IDS_COLUMN_FORWARD = 118;
inline constexpr int IDS_PROPERTIES_HELP = 32769;
inline constexpr int IDS_VARIANT_NAME = 32771;
inline constexpr int IDS_TENANT = 32774;
inline constexpr int IDM_ROW = 207;
inline constexpr unsigned ID_PROPERTIES = 32769;

inline constexpr const char* kTag = "AnV";
inline constexpr const char* kSeparator = "Separator";
inline constexpr uint32_t kNoActiveVariant = 99;

// One row of the overview.
struct OverviewRow {
  uint32_t activeVariant = kNoActiveVariant;
  std::string typeText, numberText;
  std::array<std::string, kVariants> variantNames;  // header rows: variants 1..9, then 0
  vs_anrufart_t callKind{};
  Destinations destinations{};
  bool shaded = false;
  bool header = false;
};

// The overview's sections by the interface version: one per tenant when tenant separation and
// call distribution per tenant are both on (version 3 on), else one. Each section is its header
// row, its call rows and a separator; `section_ends` receives the key of each section's last row
// (entries 1..4; entry 0 and the entries of missing sections 0). Throws ComError.
std::vector<OverviewRow> ReadOverview(platform::com::ULONG version, std::array<uint16_t, 5>& section_ends);

// The section index of row `key` (the dialog's start page): 0 below the first section's end,
// n strictly between the ends of sections n and n + 1, 0 for every other key.
uint32_t SectionOf(uint16_t key, const std::array<uint16_t, 5>& section_ends);

// The text a destination cell shows.
std::string DestinationText(const vs_anrufvarziel_t& destination);

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();
HRESULT CreateCallVariantFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvcallvariants
