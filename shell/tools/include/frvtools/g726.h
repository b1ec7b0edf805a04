// Sound for the telephone system's music and announcements: 16-bit linear PCM to raw G.726
// ADPCM at 32 kbit/s (4-bit code words).
#pragma once

#include <cstdint>

#include "platform/com/types.h"

namespace frvtools {

// The standard's integer encoder at 32 kbit/s for linear input, from its reset state.
class G726Encoder {
 public:
  // The 4-bit code word of one 16-bit sample (taken to the encoder's 14-bit range first).
  int encode(int16_t sample);
  // The signal the decoder reconstructs from the last code word, in the 14-bit range.
  int reconstructed() const { return last_sr_; }

 private:
  int step_size() const;
  int predictor_zero() const;
  int predictor_pole() const;
  void update(int y, int wi, int fi, int dq, int sr, int dqsez);

  int32_t yl_ = 34816;
  int16_t yu_ = 544;
  int16_t dms_ = 0;
  int16_t dml_ = 0;
  int16_t ap_ = 0;
  int16_t a_[2] = {0, 0};
  int16_t b_[6] = {0, 0, 0, 0, 0, 0};
  int16_t pk_[2] = {0, 0};
  int16_t dq_[6] = {32, 32, 32, 32, 32, 32};
  int16_t sr_[2] = {32, 32};
  int16_t td_ = 0;
  int last_sr_ = 0;
};

}  // namespace frvtools

// Converts the WAV file `wave` (the canonical 44-byte header is skipped unread; the rest is
// taken as 16-bit little-endian mono samples, a last odd byte ignored) into the headerless
// G.726 file `output`: two code words per byte, the earlier sample in the high half-byte, a
// last odd sample in the high half of a final byte. The output is written beside its final
// name and renamed into place, so a failure leaves no partial file and an existing file as it
// was. S_OK; E_FAIL when the input cannot be read or the output cannot be written (nothing
// is created then).
platform::com::HRESULT FrvWave2g726(const char* wave, const char* output);
