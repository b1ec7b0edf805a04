// The trunk-group record bindings over a server that records its calls.
#include "bundle_fixture.h"
#include "frvtools/service_calls.h"

namespace bundledlg_test {
namespace {

using namespace frvbundledlg;
using Names = std::vector<std::string>;

class BindingsTest : public BundleTest {};

// A new trunk group (id 0) is read from the defaults of trunk type 2 through the newest
// generation the server answers, created first and then written again with its new id.
TEST_F(BindingsTest, ANewTrunkGroupIsReadFromTheDefaultsCreatedAndThenSet) {
  const struct {
    int version;
    Names writes;
  } cases[] = {
      {15, {"bndl_create3", "bndlinfo3_set"}},
      {10, {"bndl_create2", "bndlinfo2_set"}},
  };
  for (const auto& c : cases) {
    online(c.version);
    defaults_asked.clear();
    BndlInfoBinding b;
    ASSERT_TRUE(b.Init(vs_id_t{}, true)) << c.version;
    EXPECT_EQ(defaults_asked, std::vector<vs_xltgtyp_t>{VS_XLTGTYP_S0AS}) << c.version;
    vs_bndlinfoX_t r = *b.Get(true);
    put(r.bndlinfo2.gegenanlage.standort, "Branch");
    b.Set(r);
    ASSERT_TRUE(b.Apply()) << c.version;
    EXPECT_EQ(writes(), c.writes) << c.version;
    EXPECT_EQ(number_of(b.Get(false)->bndlinfo2.bndlid), next_id - 1) << c.version;
    EXPECT_EQ(text_of(stored.bndlinfo2.gegenanlage.standort), "Branch");
    // Written: a second Apply has nothing left to do.
    ASSERT_TRUE(b.Apply());
    EXPECT_EQ(writes().size(), 2u) << c.version;
  }
}

// The create went through and the set after it failed: the next Apply sets again and never
// creates a second trunk group.
TEST_F(BindingsTest, ASetThatFailsAfterACreateIsRetriedWithoutASecondCreate) {
  online(15);
  BndlInfoBinding b;
  ASSERT_TRUE(b.Init(vs_id_t{}, true));
  failing = {"bndlinfo3_set"};
  host.expect_message("", ui::IDOK);
  EXPECT_FALSE(b.Apply());
  EXPECT_FALSE(frvtools::id_is_zero(b.Get(false)->bndlinfo2.bndlid)) << "the read copy keeps the new id";
  failing.clear();
  ASSERT_TRUE(b.Apply());
  EXPECT_EQ(writes(), (Names{"bndl_create3", "bndlinfo3_set", "bndlinfo3_set"}));
  EXPECT_EQ(count("bndl_create3"), 1u);
}

// Copies that equal what was read cost no session at all.
TEST_F(BindingsTest, UnchangedRecordsOpenNoSession) {
  online(15);
  BndlInfoBinding bndl;
  SxxBndlInfoBinding sxx;
  SwSchalterBinding sw;
  HkzBndlInfoBinding hkz;
  BelKzBinding codes_binding;
  RbelKzBinding back_binding;
  codes = {belkz(101, "90")};
  const vs_id_t id = stored.bndlinfo2.bndlid;
  ASSERT_TRUE(bndl.Init(id, true) && sxx.Init(id, true) && sw.Init(id, true) && hkz.Init(id, true) &&
              codes_binding.Init(id, true) && back_binding.Init(id, true));
  const size_t before = sessions();
  EXPECT_TRUE(bndl.Apply() && sxx.Apply() && sw.Apply() && hkz.Apply() && codes_binding.Apply() && back_binding.Apply());
  EXPECT_EQ(sessions(), before);
  EXPECT_TRUE(writes().empty());
}

// Codes are keyed by their characters: other fields changed are set again, changed characters
// unset the code as read and set the new one; changes first, removals next, new codes last.
TEST_F(BindingsTest, AccessCodesAreRewrittenRemovedAndAddedByTheirCharacters) {
  online(15);
  codes = {belkz(101, "90"), belkz(101, "91"), belkz(101, "92")};
  BelKzBinding b;
  ASSERT_TRUE(b.Init(stored.bndlinfo2.bndlid, true));
  std::vector<vs_belkzinfo_t> edited = *b.Get(true);
  edited[2].wahlbewmask = 1 | 16;  // 92: another mask
  edited[0].belkz = code("95");     // 90 becomes 95
  edited.erase(edited.begin() + 1);  // 91 goes
  b.Set(edited);
  ASSERT_TRUE(b.Apply());
  EXPECT_EQ(writes(), (Names{"belkzinfo_set", "belkzinfo_unset", "belkzinfo_unset", "belkzinfo_set"}));
  ASSERT_EQ(belkz_unset.size(), 2u);
  EXPECT_EQ(text_of(belkz_unset[0].belkz.tlnrnr), "90");
  EXPECT_EQ(belkz_unset[0].wahlbewmask, 16u) << "unset with the record as read";
  EXPECT_EQ(text_of(belkz_unset[1].belkz.tlnrnr), "91");
  EXPECT_EQ(text_of(belkz_set[0].belkz.tlnrnr), "92");
  EXPECT_EQ(text_of(belkz_set[1].belkz.tlnrnr), "95");
}

// A list write that failed half-way is resumed: what went through is not repeated.
TEST_F(BindingsTest, AFailedCodeWriteIsResumedWhereItStopped) {
  online(15);
  codes = {belkz(101, "90"), belkz(101, "91"), belkz(101, "92")};
  BelKzBinding b;
  ASSERT_TRUE(b.Init(stored.bndlinfo2.bndlid, true));
  b.Set({belkz(101, "92"), belkz(101, "93")});
  refuse_unset = "91";
  host.expect_message("", ui::IDOK);
  EXPECT_FALSE(b.Apply());
  EXPECT_EQ(writes(), (Names{"belkzinfo_unset", "belkzinfo_unset"}));
  refuse_unset.clear();
  ASSERT_TRUE(b.Apply());
  EXPECT_EQ(writes(), (Names{"belkzinfo_unset", "belkzinfo_unset", "belkzinfo_unset", "belkzinfo_set"}))
      << "90 is not removed twice";
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(text_of(codes[0].belkz.tlnrnr), "92");
  EXPECT_EQ(text_of(codes[1].belkz.tlnrnr), "93");
}

// The digital record crosses the older generations field by field: version 1 keeps twelve
// switch characters and no partial rerouting, version 2 the rerouting as well.
TEST_F(BindingsTest, OlderDigitalRecordsLoseWhatTheirGenerationLacks) {
  const struct {
    int version;
    size_t switch_chars;
    bool rerouting;
  } cases[] = {{1, 12, false}, {2, 12, true}, {10, 20, true}};
  for (const auto& c : cases) {
    online(c.version);
    SxxBndlInfoBinding b;
    ASSERT_TRUE(b.Init(digital.bndlid, true)) << c.version;
    vs_sxxbndlinfoex3_t d = *b.Get(true);
    EXPECT_EQ(text_of(d.swschalter2.swschalter2).size(), c.switch_chars) << c.version;
    put(d.swschalter2.swschalter2, "ABCDEFGHIJKLMNOPQRST");
    d.partial_rerouting = vs_bool_true;
    d.tei = 5;
    b.Set(d);
    ASSERT_TRUE(b.Apply()) << c.version;
    if (c.version == 1) {
      ASSERT_EQ(sxx1.size(), 1u);
      EXPECT_EQ(std::string(sxx1[0].swschalter.swschalter, 12), "ABCDEFGHIJKL");
      EXPECT_EQ(sxx1[0].tei, 5u);
    } else if (c.version == 2) {
      ASSERT_EQ(sxx2.size(), 1u);
      EXPECT_EQ(sxx2[0].partial_rerouting, vs_bool_true);
    } else {
      ASSERT_EQ(sxx3.size(), 1u);
      EXPECT_EQ(text_of(sxx3[0].swschalter2.swschalter2), "ABCDEFGHIJKLMNOPQRST");
    }
  }
}

// A server that claims a version without its interface: the failure names the interface, no
// call goes through a null pointer, the binding stays unloaded.
TEST_F(BindingsTest, AMissingInterfaceIsReportedByName) {
  const struct {
    int version, interfaces;
    const char* name;
  } cases[] = {{3, 2, "ITelvo3"}, {10, 9, "ITelvo10"}};
  for (const auto& c : cases) {
    online(c.version, c.interfaces);
    host.expect_message(c.name, ui::IDOK);
    if (c.version == 3) {
      SxxBndlInfoBinding b;
      EXPECT_FALSE(b.Init(digital.bndlid, true));
      EXPECT_FALSE(b.loaded());
    } else {
      SwSchalterBinding b;
      EXPECT_FALSE(b.Init(digital.bndlid, true));
    }
  }
}

// The switches the server answers replace those edited.
TEST_F(BindingsTest, TheSwitchesAnsweredReplaceTheEditedOnes) {
  online(10);
  SwSchalterBinding b;
  ASSERT_TRUE(b.Init(stored.bndlinfo2.bndlid, true));
  server_->on<&ITelvo10::swschalter3_set>([](vs_id_t, vs_swschalter3_t*, vs_swschalter3_t** out) {
    vs_swschalter3_t s{};
    put(s.swschalter, "NORMALISED");
    return *out = task_copy(s), S_OK;
  });
  BndlSwSchalter s = *b.Get(true);
  put(s.swschalter.swschalter, "typed");
  b.Set(s);
  ASSERT_TRUE(b.Apply());
  EXPECT_EQ(text_of(b.Get(true)->swschalter.swschalter), "NORMALISED");
  EXPECT_EQ(text_of(b.Get(false)->swschalter.swschalter), "NORMALISED");
}

}  // namespace
}  // namespace bundledlg_test
