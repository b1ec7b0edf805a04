// WAV to G.726: packing, hand-computed code words, and that the coder follows a real signal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "frvtools/g726.h"
#include "platform/atomic_file.h"

namespace com = platform::com;

namespace {

class G726 : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/frvg726XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // A file of a 44-byte header followed by `samples` and `extra` raw bytes.
  std::string wave(const std::vector<int16_t>& samples, const std::string& extra = {}) {
    std::string bytes(44, 'h');
    for (int16_t s : samples) {
      bytes.push_back(static_cast<char>(s & 0xFF));
      bytes.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
    bytes += extra;
    std::string path = dir_ + "/in" + std::to_string(count_++) + ".wav";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::vector<uint8_t> convert(const std::string& in) {
    std::string out = dir_ + "/out.g726";
    EXPECT_EQ(FrvWave2g726(in.c_str(), out.c_str()), com::S_OK);
    std::ifstream f(out, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  std::string dir_;
  int count_ = 0;
};

TEST_F(G726, PacksTwoCodeWordsPerByte) {
  EXPECT_TRUE(convert(wave({})).empty());
  // Three samples of silence: the code word 15 each; the third fills the high half of a last byte.
  EXPECT_EQ(convert(wave({0, 0, 0})), (std::vector<uint8_t>{0xFF, 0xF0}));
  // 45 bytes after the header: 22 samples, the odd byte is ignored.
  EXPECT_EQ(convert(wave(std::vector<int16_t>(22, 0), "x")).size(), 11u);
  // A header cut short is no error: there are no samples.
  std::string short_file = dir_ + "/short.wav";
  std::ofstream(short_file) << "RIFF";
  EXPECT_TRUE(convert(short_file).empty());
}

TEST_F(G726, FirstCodeWordFromTheResetState) {
  // Worked by hand through the quantiser (step size 544, log-domain levels -124, 80, 178, ...).
  const std::pair<int16_t, uint8_t> cases[] = {
      {0, 15}, {8, 1}, {-8, 14}, {20, 2}, {1000, 7}, {-1000, 8}, {32767, 7}, {-32768, 8},
  };
  for (const auto& [sample, code] : cases) {
    SCOPED_TRACE(sample);
    EXPECT_EQ(convert(wave({sample})), (std::vector<uint8_t>{static_cast<uint8_t>(code << 4)}));
  }
  // The second word of a loud start: the step size has grown to 697, the word stays 7; a
  // following silence is quantised at that step and gives 15.
  EXPECT_EQ(convert(wave({1000, 1000})), (std::vector<uint8_t>{0x77}));
  EXPECT_EQ(convert(wave({1000, 0})), (std::vector<uint8_t>{0x7F}));
}

TEST_F(G726, DecodedSignalFollowsASine) {
  frvtools::G726Encoder encoder;
  double signal = 0, noise = 0;
  for (int n = 0; n < 4000; ++n) {
    double x = 8000.0 * std::sin(2 * M_PI * 1004.0 * n / 8000.0) + 3000.0 * std::sin(2 * M_PI * 330.0 * n / 8000.0);
    auto sample = static_cast<int16_t>(std::lround(x));
    encoder.encode(sample);
    if (n < 400) continue;  // the coder adapts first
    double err = sample / 4.0 - encoder.reconstructed();
    signal += (sample / 4.0) * (sample / 4.0);
    noise += err * err;
  }
  double snr = 10 * std::log10(signal / noise);
  EXPECT_GT(snr, 30.0) << snr;
}

TEST_F(G726, FullScaleNoiseAndSquareWaveStayInRange) {
  // Drives the adaptation to its limits (run under the sanitizers: no overflow on the way).
  frvtools::G726Encoder encoder;
  uint32_t seed = 12345;
  for (int n = 0; n < 20000; ++n) {
    int16_t sample;
    if (n < 10000) {
      seed = seed * 1103515245u + 12345u;
      sample = static_cast<int16_t>(seed >> 16);
    } else {
      sample = (n / 4) % 2 ? int16_t{32767} : int16_t{-32768};
    }
    int code = encoder.encode(sample);
    ASSERT_GE(code, 0);
    ASSERT_LE(code, 15);
    ASSERT_LE(std::abs(encoder.reconstructed()), 1 << 15) << n;
  }
}

TEST_F(G726, FailuresCreateNothing) {
  std::string out = dir_ + "/out.g726";
  EXPECT_EQ(FrvWave2g726((dir_ + "/missing.wav").c_str(), out.c_str()), com::E_FAIL);
  EXPECT_FALSE(exists(out));
  EXPECT_EQ(FrvWave2g726(wave({1, 2, 3}).c_str(), (dir_ + "/no/such/dir/out.g726").c_str()), com::E_FAIL);
  // An existing output stays as it was when the input cannot be read.
  std::ofstream(out) << "old";
  EXPECT_EQ(FrvWave2g726(dir_.c_str(), out.c_str()), com::E_FAIL);
  std::ifstream f(out);
  std::string content((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "old");
  // And when the disk fails while the new file is flushed.
  platform::testing::set_atomic_write_fault(platform::testing::AtomicWriteFault::Sync);
  EXPECT_EQ(FrvWave2g726(wave({1, 2, 3, 4}).c_str(), out.c_str()), com::E_FAIL);
  platform::testing::set_atomic_write_fault(platform::testing::AtomicWriteFault::None);
  std::ifstream again(out);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), "old");
  // No temporary file is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "out.g726" || name.starts_with("in")) << name;
  }
}

}  // namespace
