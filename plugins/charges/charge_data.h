// The charge-data holder: the one copy of the current system's general call-charge record for
// the whole plug-in (recording type, currencies, precision, amounts), read and written through
// the service interface of the system's version. A change of precision rescales the increases
// of every charge curve in the same session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <telvoidl/telvo.h>

#include "ui/types.h"

namespace frvcharges {

// Decimal digits of a precision: 1/1 (and 0) none, 1/10 one, 1/100 two, 1/1000 three.
int PrecisionDigits(uint32_t precision);

// The largest curve value the system stores (four decimal digits in units of the precision).
inline constexpr uint32_t kLargestIncrease = 9999;

// One curve increase `v` moved from precision `from` to `to`: more digits multiply by ten per
// digit, fewer divide (rounded as v / 10^k + 0.1, truncated). Nothing when the product is above
// kLargestIncrease, which the system cannot store.
std::optional<uint32_t> ConvertIncrease(uint32_t v, uint32_t from, uint32_t to);

// Text of the at most 4 characters of a currency field, which need not end with a zero byte.
std::string CurrencyText(const char (&field)[4]);

class CGebAlgData {
 public:
  // The holder of the process; an unloaded one is made on first use.
  static CGebAlgData& Instance();
  // Drops the holder of the process (the module's end; tests start afresh with it).
  static void Destroy();

  // Loads the record when it is not loaded.
  void EnsureLoaded();
  void Invalidate() { loaded_ = false; }
  bool loaded() const { return loaded_; }
  // The record as last read or written (all zero until a read succeeded).
  const vs_geballg2_t& record() const { return record_; }

  // Reads the current system's record into the cache: version 1 through geballg_get (precision
  // then 1/1, terminal currency 0), later versions through geballg2_get. A failure is traced,
  // leaves the cache zeroed and answers false.
  bool Load();
  // Writes `record` to the current system and then into the cache. When its precision differs
  // from the cached one, every curve's increases are converted first and the curves they change
  // written after the record, in the same session; a conversion that does not fit is refused with a message
  // before anything is written. A failure is shown over `owner`, the cache is read again from
  // the system (so the next save converts from what the system holds) and false is answered.
  bool Save(const vs_geballg2_t& record, platform::ui::Handle owner = 0);

  // Cuts a typed amount to the decimals and integer digits precision `precision` allows; true
  // when the text was left as it was.
  static bool LimitAmountText(std::string& text, uint32_t precision);
  // Rewrites an amount in the format of precision `precision` (capped at its largest value);
  // true when the text was left as it was.
  static bool NormalizeAmountText(std::string& text, uint32_t precision);

 private:
  vs_geballg2_t record_{};
  bool loaded_ = false;
};

}  // namespace frvcharges
