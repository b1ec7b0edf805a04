// The three record layouts of a connection and the conversions between them.
#include <gtest/gtest.h>

#include <cstring>

#include "frvpeerdlg/records.h"

namespace {

using namespace frvpeerdlg;

// The enumerations the conversions read get distinct valid values.
void valid_codecs(vs_qsigipinfo_t& r, unsigned seed) {
  // The pattern bytes would rarely form a valid enumerator, so the codec is set to 1 + seed % 4,
  // which stays within 1..4; seed 3 gives 4.
  r.voipcodec = static_cast<vs_voipcodec_t>(1 + seed % 4);
}
void valid_codecs(vs_qsigipinfo2_t& r, unsigned seed) {
  // This runs before the assignments below, so whatever it writes at the oldest layout's codec
  // offset cannot overwrite them.
  valid_codecs(reinterpret_cast<vs_qsigipinfo_t&>(r), seed);
  r.codecinfo.context = static_cast<vs_codeccontext_t>(2 + seed % 3);
  // The opposite direction to the oldest layout's formula: seed 3 gives 1 here and 4 there. The
  // two never agree for one seed, so a conversion that takes the wrong codec is noticed.
  r.codecinfo.codec = static_cast<vs_voipcodec_t>(4 - seed % 4);
  r.codecinfo.vad = VS_TRISTATE_ON;
  r.codecinfo.oblig = VS_TRISTATE_ON;
}
void valid_codecs(vs_qsigipinfo3_t& r, unsigned seed) {
  valid_codecs(reinterpret_cast<vs_qsigipinfo_t&>(r), seed);
  for (auto& row : r.codecinfo) {
    row.context = static_cast<vs_codeccontext_t>(2 + seed % 3);
    row.codec = static_cast<vs_voipcodec_t>(4 - seed % 4);
    row.vad = VS_TRISTATE_INDETERMINATE;
  }
}

// A record whose every byte is distinctive (its offset plus `seed`), with a valid bool and valid
// codec enumerations.
template <class R>
R patterned(unsigned seed) {
  R r;
  auto* b = reinterpret_cast<unsigned char*>(&r);
  // Since 7 is odd, the values repeat only after 256 bytes: seed 3 gives 3, 10, 17 and so on. A
  // copy shifted by a few bytes therefore fails the comparison. The fill must come first, because
  // the next two steps replace bytes that would be invalid for their types.
  for (size_t i = 0; i < sizeof r; ++i) b[i] = static_cast<unsigned char>(i * 7 + seed);
  std::memset(&r.bg.master, 1, 1);
  valid_codecs(r, seed);
  return r;
}

// Compares the half-open range [from, to) at the same offsets in both records, so it suits only
// stretches where the two layouts coincide, and `to` must not exceed the smaller record.
template <class A, class B>
bool same_bytes(const A& a, const B& b, size_t from, size_t to) {
  return std::memcmp(reinterpret_cast<const char*>(&a) + from, reinterpret_cast<const char*>(&b) + from, to - from) == 0;
}

TEST(QsigipRecords, RoundTripOfTheOldestLayoutKeepsEveryField) {
  const auto old = patterned<vs_qsigipinfo_t>(3);
  vs_qsigipinfo2_t mid{};
  CopyQsigipRecord(mid, old);
  EXPECT_TRUE(same_bytes(mid, old, 0, kCommonBytes));
  EXPECT_EQ(std::memcmp(&mid.codecinfo.id, &old.qsigipid, 4), 0);
  EXPECT_EQ(mid.codecinfo.context, VS_CODECCONTEXT_QSIGIP);
  EXPECT_EQ(mid.codecinfo.codec, old.voipcodec);
  EXPECT_EQ(mid.codecinfo.packetsize, old.packetsize);
  EXPECT_EQ(mid.codecinfo.vad, VS_TRISTATE_OFF);
  EXPECT_EQ(mid.codecinfo.oblig, VS_TRISTATE_OFF);

  // The target starts with another seed's pattern, so a byte the conversion fails to write shows
  // up as a difference instead of passing as zero.
  vs_qsigipinfo3_t wide = patterned<vs_qsigipinfo3_t>(9);
  CopyQsigipRecordEx(wide, mid);
  vs_qsigipinfo2_t back2{};
  ReduceQsigipRecordEx(back2, wide);
  vs_qsigipinfo_t back1 = patterned<vs_qsigipinfo_t>(11);
  ReduceQsigipRecord(back1, back2);
  EXPECT_TRUE(same_bytes(back1, old, 0, kCommonBytes));
}

TEST(QsigipRecords, WideningZeroesWhatTheNarrowLayoutLacks) {
  const auto mid = patterned<vs_qsigipinfo2_t>(5);
  vs_qsigipinfo3_t wide = patterned<vs_qsigipinfo3_t>(1);
  CopyQsigipRecordEx(wide, mid);
  EXPECT_TRUE(same_bytes(wide, mid, 0, kCommonBytes));
  // Row 0 takes the first five members of the codec settings; the rest of the record is zero.
  EXPECT_TRUE(same_bytes(wide, mid, 380, 400));
  const auto* b = reinterpret_cast<const unsigned char*>(&wide);
  for (size_t i = 400; i < sizeof wide; ++i) ASSERT_EQ(b[i], 0) << "byte " << i;

  // The entry must hold exactly what the direct conversion produced, plus the obligation, which
  // has no place in the wide record.
  const QsigipEntry entry = EntryOf(mid);
  EXPECT_EQ(entry.oblig, mid.codecinfo.oblig);
  EXPECT_TRUE(same_bytes(entry.info, wide, 0, sizeof wide));
}

TEST(QsigipRecords, NarrowingTakesRowZeroAndAnIndeterminateObligation) {
  const auto wide = patterned<vs_qsigipinfo3_t>(7);
  vs_qsigipinfo2_t mid = patterned<vs_qsigipinfo2_t>(2);
  ReduceQsigipRecordEx(mid, wide);
  EXPECT_TRUE(same_bytes(mid, wide, 0, 400));
  // The pattern had set this field to VS_TRISTATE_ON, so the value seen here must have been
  // written by the narrowing.
  EXPECT_EQ(mid.codecinfo.oblig, VS_TRISTATE_INDETERMINATE);

  // 404 -> 704 -> 404 keeps bytes 0..399; the entry carries the obligation back.
  auto original = patterned<vs_qsigipinfo2_t>(4);
  original.codecinfo.oblig = VS_TRISTATE_ON;
  QsigipEntry entry = EntryOf(original);
  const vs_qsigipinfo2_t again = Record2Of(entry);
  // The full size is compared, so the obligation in bytes 400..403 must have returned through the
  // entry.
  EXPECT_TRUE(same_bytes(again, original, 0, sizeof again));

  vs_qsigipinfo_t old{};
  ReduceQsigipRecord(old, mid);
  EXPECT_TRUE(same_bytes(old, mid, 0, offsetof(vs_qsigipinfo_t, voipcodec)));
  EXPECT_EQ(old.voipcodec, mid.codecinfo.codec);
  EXPECT_EQ(old.packetsize, mid.codecinfo.packetsize);
}

TEST(QsigipRecords, EntriesOfLayoutsWithoutObligationAreIndeterminate) {
  EXPECT_EQ(EntryOf(patterned<vs_qsigipinfo_t>(1)).oblig, VS_TRISTATE_INDETERMINATE);
  EXPECT_EQ(EntryOf(patterned<vs_qsigipinfo3_t>(1)).oblig, VS_TRISTATE_INDETERMINATE);
  auto mid = patterned<vs_qsigipinfo2_t>(1);
  // Changed from the pattern's VS_TRISTATE_ON, so the entry has to follow the record rather than a
  // fixed value.
  mid.codecinfo.oblig = VS_TRISTATE_OFF;
  EXPECT_EQ(EntryOf(mid).oblig, VS_TRISTATE_OFF);
}

}  // namespace
