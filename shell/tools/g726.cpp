// G.726 ADPCM at 32 kbit/s: the standard's integer encoder and the WAV file converter.
//
// The encoder follows the standard's reference arithmetic: the adaptive quantiser works in the
// log domain, the predictor's coefficients and the signals it multiplies are kept in the
// standard's short floating-point forms, and the state words have the standard's widths
// (16-bit except the long scale factor yl).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "frvtools/g726.h"
#include "platform/atomic_file.h"

namespace com = platform::com;

namespace {

constexpr int16_t kPower2[15] = {1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000};

// Quantiser decision levels in the log domain, reconstruction levels, scale-factor
// multipliers and rate-of-change values of the 32 kbit/s coder.
constexpr int16_t kDecision[7] = {-124, 80, 178, 246, 300, 349, 400};
constexpr int16_t kReconstruct[16] = {-2048, 4, 135, 213, 273, 323, 373, 425, 425, 373, 323, 273, 213, 135, 4, -2048};
constexpr int16_t kScale[16] = {-12, 18, 41, 64, 112, 198, 355, 1122, 1122, 355, 198, 112, 64, 41, 18, -12};
constexpr int16_t kRate[16] = {0, 0, 0, 0x200, 0x200, 0x200, 0x600, 0xE00, 0xE00, 0x600, 0x200, 0x200, 0x200, 0, 0, 0};

// Index of the first table entry above `value`, or the table size.
int quan(int value, const int16_t* table, int size) {
  int i = 0;
  while (i < size && value >= table[i]) ++i;
  return i;
}

// Product of a predictor coefficient and a signal in the short floating-point form.
int fmult(int an, int srn) {
  int anmag = an > 0 ? an : ((-an) & 0x1FFF);
  int anexp = quan(anmag, kPower2, 15) - 6;
  int anmant = anmag == 0 ? 32 : anexp >= 0 ? anmag >> anexp : anmag << -anexp;
  int wanexp = anexp + ((srn >> 6) & 0xF) - 13;
  int wanmant = (anmant * (srn & 077) + 0x30) >> 4;
  int retval = wanexp >= 0 ? ((wanmant << wanexp) & 0x7FFF) : (wanmant >> -wanexp);
  return (an ^ srn) < 0 ? -retval : retval;
}

int quantize(int d, int y) {
  int dqm = d < 0 ? -d : d;
  int exp = quan(dqm >> 1, kPower2, 15);
  int mant = ((dqm << 7) >> exp) & 0x7F;
  int dl = (exp << 7) + mant;
  int dln = dl - (y >> 2);
  int i = quan(dln, kDecision, 7);
  if (d < 0) return (7 << 1) + 1 - i;
  if (i == 0) return (7 << 1) + 1;
  return i;
}

int reconstruct(bool sign, int dqln, int y) {
  int dql = dqln + (y >> 2);
  if (dql < 0) return sign ? -0x8000 : 0;
  int dex = (dql >> 7) & 15;
  int dqt = 128 + (dql & 127);
  int dq = (dqt << 7) >> (14 - dex);
  return sign ? dq - 0x8000 : dq;
}

// A signal value in the 4-bit exponent, 6-bit mantissa form (negative values offset by 0x400
// and kept in a 16-bit word, as the standard stores them).
int16_t to_float(int value) {
  if (value == 0) return 0x20;
  if (value > 0) {
    int exp = quan(value, kPower2, 15);
    return static_cast<int16_t>((exp << 6) + ((value << 6) >> exp));
  }
  if (value > -32768) {
    int mag = -value;
    int exp = quan(mag, kPower2, 15);
    return static_cast<int16_t>((exp << 6) + ((mag << 6) >> exp) - 0x400);
  }
  return static_cast<int16_t>(0xFC20 - 0x10000);
}

}  // namespace

namespace frvtools {

int G726Encoder::step_size() const {
  if (ap_ >= 256) return yu_;
  int y = yl_ >> 6;
  int dif = yu_ - y;
  int al = ap_ >> 2;
  if (dif > 0)
    y += (dif * al) >> 6;
  else if (dif < 0)
    y += (dif * al + 0x3F) >> 6;
  return y;
}

int G726Encoder::predictor_zero() const {
  int sezi = 0;
  for (int i = 0; i < 6; ++i) sezi += fmult(b_[i] >> 2, dq_[i]);
  return sezi;
}

int G726Encoder::predictor_pole() const { return fmult(a_[1] >> 2, sr_[1]) + fmult(a_[0] >> 2, sr_[0]); }

int G726Encoder::encode(int16_t sample) {
  int sl = sample >> 2;
  int sezi = predictor_zero();
  int sez = sezi >> 1;
  int se = (sezi + predictor_pole()) >> 1;
  int d = sl - se;
  int y = step_size();
  int i = quantize(d, y);
  int dq = reconstruct((i & 8) != 0, kReconstruct[i], y);
  int sr = dq < 0 ? se - (dq & 0x3FFF) : se + dq;
  int dqsez = sr + sez - se;
  update(y, kScale[i] << 5, kRate[i], dq, sr, dqsez);
  last_sr_ = sr;
  return i;
}

void G726Encoder::update(int y, int wi, int fi, int dq, int sr, int dqsez) {
  int pk0 = dqsez < 0 ? 1 : 0;
  int mag = dq & 0x7FFF;

  // Transition detector: a large step after a tone resets the predictor.
  int ylint = yl_ >> 15;
  int ylfrac = (yl_ >> 10) & 0x1F;
  int thr1 = (32 + ylfrac) << ylint;
  int thr2 = ylint > 9 ? 31 << 10 : thr1;
  int dqthr = (thr2 + (thr2 >> 1)) >> 1;
  int tr = (td_ != 0 && mag > dqthr) ? 1 : 0;

  // Quantiser scale factor adaptation.
  int yu = y + ((wi - y) >> 5);
  if (yu < 544)
    yu = 544;
  else if (yu > 5120)
    yu = 5120;
  yu_ = static_cast<int16_t>(yu);
  yl_ += yu + ((-yl_) >> 6);

  // Adaptive predictor coefficients.
  int a2p = 0;
  if (tr == 1) {
    a_[0] = a_[1] = 0;
    for (int16_t& b : b_) b = 0;
  } else {
    int pks1 = pk0 ^ pk_[0];
    a2p = a_[1] - (a_[1] >> 7);
    if (dqsez != 0) {
      int fa1 = pks1 ? a_[0] : -a_[0];
      if (fa1 < -8191)
        a2p -= 0x100;
      else if (fa1 > 8191)
        a2p += 0xFF;
      else
        a2p += fa1 >> 5;
      if (pk0 ^ pk_[1]) {
        if (a2p <= -12160)
          a2p = -12288;
        else if (a2p >= 12416)
          a2p = 12288;
        else
          a2p -= 0x80;
      } else if (a2p <= -12416) {
        a2p = -12288;
      } else if (a2p >= 12160) {
        a2p = 12288;
      } else {
        a2p += 0x80;
      }
    }
    a_[1] = static_cast<int16_t>(a2p);

    int a1 = a_[0] - (a_[0] >> 8);
    if (dqsez != 0) a1 += pks1 == 0 ? 192 : -192;
    int a1ul = 15360 - a2p;
    if (a1 < -a1ul)
      a1 = -a1ul;
    else if (a1 > a1ul)
      a1 = a1ul;
    a_[0] = static_cast<int16_t>(a1);

    for (int n = 0; n < 6; ++n) {
      int b = b_[n] - (b_[n] >> 8);
      if (dq & 0x7FFF) b += (dq ^ dq_[n]) >= 0 ? 128 : -128;
      b_[n] = static_cast<int16_t>(b);
    }
  }

  for (int n = 5; n > 0; --n) dq_[n] = dq_[n - 1];
  if (mag == 0) {
    dq_[0] = dq >= 0 ? int16_t{0x20} : static_cast<int16_t>(0xFC20 - 0x10000);
  } else {
    int exp = quan(mag, kPower2, 15);
    int v = (exp << 6) + ((mag << 6) >> exp);
    dq_[0] = static_cast<int16_t>(dq >= 0 ? v : v - 0x400);
  }

  sr_[1] = sr_[0];
  sr_[0] = to_float(sr);

  pk_[1] = pk_[0];
  pk_[0] = static_cast<int16_t>(pk0);

  // Tone detector.
  if (tr == 1)
    td_ = 0;
  else
    td_ = a2p < -11776 ? 1 : 0;

  // Adaptation speed control.
  dms_ = static_cast<int16_t>(dms_ + ((fi - dms_) >> 5));
  dml_ = static_cast<int16_t>(dml_ + (((fi << 2) - dml_) >> 7));
  int ap = ap_;
  if (tr == 1)
    ap = 256;
  else if (y < 1536 || td_ == 1 || std::abs((dms_ << 2) - dml_) >= (dml_ >> 3))
    ap += (0x200 - ap) >> 4;
  else
    ap += (-ap) >> 4;
  ap_ = static_cast<int16_t>(ap);
}

}  // namespace frvtools

namespace {

constexpr long kWaveHeader = 44;

struct File {
  FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

}  // namespace

com::HRESULT FrvWave2g726(const char* wave, const char* output) {
  if (!wave || !output || !*output) return com::E_FAIL;
  File in;
  in.f = std::fopen(wave, "rb");
  if (!in.f) return com::E_FAIL;
  // Skip the header by reading it: a shorter file simply has no samples.
  for (long i = 0; i < kWaveHeader && std::fgetc(in.f) != EOF; ++i) {
  }

  // Written beside the target and renamed over it when complete.
  platform::AtomicFile out(output, 0600);
  if (!out.ok()) return com::E_FAIL;

  frvtools::G726Encoder encoder;
  std::string block;
  block.reserve(4096);
  int pending = -1;  // the high half-byte waiting for its partner
  bool ok = true;
  for (;;) {
    int lo = std::fgetc(in.f);
    if (lo == EOF) break;
    int hi = std::fgetc(in.f);
    if (hi == EOF) break;  // a last odd byte is no sample
    int code = encoder.encode(static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8))));
    if (pending < 0) {
      pending = code;
    } else {
      block.push_back(static_cast<char>((pending << 4) | code));
      pending = -1;
      if (block.size() == 4096) {
        ok = out.write(block);
        block.clear();
        if (!ok) break;
      }
    }
  }
  ok = ok && !std::ferror(in.f);
  if (ok && pending >= 0) block.push_back(static_cast<char>(pending << 4));
  ok = ok && out.write(block) && out.commit();
  if (!ok) return com::E_FAIL;
  return com::S_OK;
}
