// Shared parts of the charge routines.
#pragma once

#include <cstdint>

#include "internal.h"
#include "kfgr/kfgr.h"

namespace kfgr::charges {

using namespace ::kfgr::codes;
constexpr uint32_t kMismatch = 17;
constexpr uint32_t kProgramError = 19;

// Default image: 16 curve texts of 35 characters (hexadecimal curve digit, then the eight values
// as 4-digit decimal fields).
constexpr size_t kImageCurves = 8300;
constexpr size_t kCurveText = 35;

// Writes one curve into its general-data record; 0, 20 for a curve number above 15, 327 for a
// value above 9999 (nothing written), 11 when the record cannot be read or written.
uint32_t gebkurve_write(const vs_gebkurve_t& curve);

// A new database's pulse value, decimal places, charge recall threshold and accuracy from the
// default image, into record 48 and every tenant; the charge mode and currencies stay as they
// are. 0, or 11 when a record cannot be read or written.
uint32_t settings_seed();

}  // namespace kfgr::charges
