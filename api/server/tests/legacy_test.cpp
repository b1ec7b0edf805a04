// Older methods served by their successors: the record converters and the adapters.
#include <cstring>

#include <gtest/gtest.h>

#include "legacy.h"
#include "operations_fixture.h"
#include "platform/com/test_support.h"

namespace telvo_test {

TEST(LegacyConvert, TerminalRecordToTheNewerLayoutIsMarkedAndZeroed) {
  vs_eginfo_t old{};
  old.annr = 3;
  old.eginfodect.ppnr = 5;
  old.adapter = 9;
  vs_eginfo2_t fresh;
  std::memset(static_cast<void*>(&fresh), 0xAB, sizeof fresh);  // what a stack would hold
  ASSERT_TRUE(convert(&fresh, &old));
  EXPECT_EQ(fresh.annr, 3u);
  EXPECT_EQ(fresh.eginfodect2.ppnr, 5u);
  EXPECT_EQ(fresh.eginfodect2.flags, 7u);
  EXPECT_EQ(fresh.flags, 0xFBFFu);
  EXPECT_EQ(fresh.adapter, 9u);
  // Fields the older record lacks reach the system as zero, never as stack bytes.
  EXPECT_EQ(fresh.eginfodect2.portnr, 0u);
  const vs_eginfoip_t no_ip{};
  EXPECT_EQ(std::memcmp(&fresh.eginfoip, &no_ip, sizeof no_ip), 0);
  const vs_voipinfo_t no_voip{};
  EXPECT_EQ(std::memcmp(&fresh.voipinfo, &no_voip, sizeof no_voip), 0);
}

TEST(LegacyConvert, DefaultsOfTheNewerRecords) {
  vs_sasinfo_t sas{};
  sas.suchart = static_cast<vs_sassuchart_t>(2);
  vs_sasinfo2_t sas2{};
  convert(&sas2, &sas);
  EXPECT_EQ(sas2.suchart, sas.suchart);
  EXPECT_EQ(sas2.sasanrufschutz, VS_SASANRUFSCHUTZART_NONE);
  EXPECT_EQ(sas2.saszeitgeber, 1u);

  vs_firm2_t firm2{};
  firm2.lm_reserve5 = vs_bool_true;
  firm2.firms.firmarr[3].variante = 4;
  std::memcpy(firm2.firms.firmarr[3].name, "Tenant sixteen!!", 17);
  vs_firm3_t firm3{};
  convert(&firm3, &firm2);
  EXPECT_EQ(firm3.lm_reserve5, vs_bool_true);
  EXPECT_EQ(firm3.firms.firmarr[3].variante, 4u);
  EXPECT_EQ(std::memcmp(firm3.firms.firmarr[3].name, "Tenant sixteen!!", 17), 0);
  EXPECT_EQ(firm3.firms.firmarr[3].moh_kanal, VS_ACDGRPMOH_NONE);

  vs_aktlmanrufeinfo_t a{};
  a.sasanz = 2;
  vs_aktlmanrufeinfo2_t a2{};
  convert(&a2, &a);
  EXPECT_EQ(a2.sasanz, 2u);
  EXPECT_EQ(a2.pickupdisplay.state, VS_TRISTATE_INDETERMINATE);
  EXPECT_EQ(a2.pickupakustik.typ, VS_VERBINDUNGSART_NONE);
  EXPECT_EQ(a2.ee_oad, VS_TRISTATE_INDETERMINATE);
}

// Key records: a list only for a function key with entries, and never a count without it.
TEST(LegacyConvert, KeyRecordLists) {
  static_assert(sizeof(vs_talminfo_t) == 84 && sizeof(vs_talminfo2_t) == 88, "element sizes");
  vs_talminfo2_t entries[3] = {};
  for (int i = 0; i < 3; ++i) entries[i].firmanr = 7;
  entries[2].lmvollst = vs_bool_true;
  struct Case {
    const char* what;
    vs_tatyp_t typ;
    u_int count;
    size_t failing_allocs;
    bool whole;
    u_int want_count;
  } cases[] = {
      {"function key", VS_TATYP_FKT, 3, 0, true, 3},
      {"other key", static_cast<vs_tatyp_t>(1), 3, 0, true, 0},
      {"function key without entries", VS_TATYP_FKT, 0, 0, true, 0},
      {"list not to be had", VS_TATYP_FKT, 3, 1, false, 0},
  };
  for (const Case& c : cases) {
    vs_tainfo2_t src{};
    src.typ = c.typ;
    src.pos = 4;
    src.ftaattr.infolist.vs_talminfo2list_t_len = c.count;
    src.ftaattr.infolist.vs_talminfo2list_t_val = entries;
    vs_tainfo_t dst;
    std::memset(static_cast<void*>(&dst), 0xAB, sizeof dst);
    platform::com::testing::fail_next_task_allocs(c.failing_allocs);
    EXPECT_EQ(convert(&dst, &src), c.whole) << c.what;
    platform::com::testing::fail_next_task_allocs(0);
    EXPECT_EQ(dst.pos, 4u) << c.what;
    EXPECT_EQ(dst.ftaattr.infolist.vs_talminfolist_t_len, c.want_count) << c.what;
    EXPECT_EQ(dst.ftaattr.infolist.vs_talminfolist_t_val == nullptr, c.want_count == 0) << c.what;
    if (c.want_count == 3) {
      EXPECT_EQ(dst.ftaattr.infolist.vs_talminfolist_t_val[2].lmvollst, vs_bool_true);
    }
    release(&dst);
  }
  // Back to the newer layout: the tenant number of each entry is 0.
  vs_talminfo_t older[1] = {};
  vs_tainfo_t src{};
  src.typ = VS_TATYP_FKT;
  src.ftaattr.infolist.vs_talminfolist_t_len = 1;
  src.ftaattr.infolist.vs_talminfolist_t_val = older;
  vs_tainfo2_t dst{};
  ASSERT_TRUE(convert(&dst, &src));
  ASSERT_EQ(dst.ftaattr.infolist.vs_talminfo2list_t_len, 1u);
  EXPECT_EQ(dst.ftaattr.infolist.vs_talminfo2list_t_val[0].firmanr, 0u);
  release(&dst);
}

// A language list that cannot be copied leaves neither list nor length.
TEST(LegacyConvert, VoiceMailLanguageList) {
  vs_language_t langs[2] = {static_cast<vs_language_t>(1), static_cast<vs_language_t>(2)};
  vs_ivminfo2_t src{};
  src.maxanznachr = 8;
  src.langlist.vs_ivmlanglist_t_len = 2;
  src.langlist.vs_ivmlanglist_t_val = langs;
  vs_ivminfo_t dst{};
  ASSERT_TRUE(convert(&dst, &src));
  EXPECT_EQ(dst.maxanznachr, 8u);
  ASSERT_EQ(dst.langlist.vs_ivmlanglist_t_len, 2u);
  EXPECT_NE(dst.langlist.vs_ivmlanglist_t_val, langs);
  EXPECT_EQ(dst.langlist.vs_ivmlanglist_t_val[1], langs[1]);
  release(&dst);
  platform::com::testing::fail_next_task_allocs(1);
  EXPECT_FALSE(convert(&dst, &src));
  platform::com::testing::fail_next_task_allocs(0);
  EXPECT_EQ(dst.langlist.vs_ivmlanglist_t_len, 0u);
  EXPECT_EQ(dst.langlist.vs_ivmlanglist_t_val, nullptr);
}

TEST(LegacyConvert, RadioPartPortWidensWithoutReflectionFlags) {
  vs_rpportinfo_t old{};
  old.rpnr = 7;
  old.vannr = 3;
  old.active = VS_TRISTATE_ON;
  old.flags = 1;
  std::memcpy(old.standort.standort, "Hall", 4);
  vs_rpportinfo2_t fresh;
  std::memset(static_cast<void*>(&fresh), 0xAB, sizeof fresh);
  ASSERT_TRUE(convert(&fresh, &old));
  EXPECT_EQ(std::memcmp(&fresh, &old, sizeof old), 0);  // the older record is the newer one's start
  EXPECT_EQ(fresh.reflectflags, 0u);
}

// What the early classes write into the older records their clients read (the frames, the wake-up
// and the PIN settings): every field the older record holds, from a newer record whose bytes are
// all set (its enumerations to values of their own).
template <class T>
T patterned() {
  T t;
  auto* b = reinterpret_cast<uint8_t*>(&t);
  for (size_t i = 0; i < sizeof t; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  return t;
}

TEST(LegacyConvert, TheOlderRecordsOfTheEarlyReadsHoldEveryFieldTheyHave) {
  auto wakeup2 = patterned<vs_appwecken2_t>();
  wakeup2.egtyp = VS_EGTYP_PP_GAP;
  vs_appwecken_t wakeup{};
  ASSERT_TRUE(convert(&wakeup, &wakeup2));
  EXPECT_EQ(std::memcmp(&wakeup, &wakeup2, sizeof wakeup), 0);  // the older record is the newer one's start
  EXPECT_EQ(std::memcmp(wakeup.egname.tlnname, wakeup2.egname.tlnname, sizeof wakeup.egname), 0);

  auto frame2 = patterned<vs_rainfo2_t>();
  frame2.ratyp = VS_RATYP_A2;
  frame2.status = {VS_BTZUS_NICHT_GESPERRT, static_cast<vs_vtzus_t>(1)};
  vs_rainfo_t frame{};
  ASSERT_TRUE(convert(&frame, &frame2));
  EXPECT_EQ(std::memcmp(&frame, &frame2, sizeof frame), 0);

  vs_apppinpar2_t pins2{};
  pins2.personal_pin = {4, vs_bool_true, vs_bool_false, vs_bool_true, vs_bool_true};
  pins2.projekt_pin = {5, vs_bool_false, vs_bool_true, vs_bool_false, vs_bool_true};
  pins2.patienten_pin = {6, vs_bool_true, vs_bool_true, vs_bool_false, vs_bool_false};
  pins2.verbin2minuten = vs_bool_true;
  vs_apppinpar_t pins{};
  ASSERT_TRUE(convert(&pins, &pins2));
  for (auto [older, newer] : {std::pair{&pins.personal_pin, &pins2.personal_pin},
                              std::pair{&pins.projekt_pin, &pins2.projekt_pin},
                              std::pair{&pins.patienten_pin, &pins2.patienten_pin}}) {
    EXPECT_EQ(older->stellen, newer->stellen);
    EXPECT_EQ(older->ueberwachung, newer->ueberwachung);
    EXPECT_EQ(older->verarbeitung, newer->verarbeitung);
    EXPECT_EQ(older->pinverdeckt, newer->pinverdeckt);
  }
  EXPECT_EQ(pins.verbin2minuten, vs_bool_true);
}

class LegacyOffline : public OperationsTest {};

// The newer radio-part list is served over the older one: one routine call under its name, the
// same answer, each record widened.
TEST_F(LegacyOffline, AdaptRowsRunTheirPredecessorsUnderThePredecessorsNames) {
  ComPtr<ITelvo10> o = offline(base_ + "/db");
  ITelvo15* later = static_cast<ITelvo15*>(o.get());
  ASSERT_EQ(o->OpenSession2(nullptr), S_OK);
  for (unsigned annr : {0u, 1u}) {
    hook_calls().clear();
    vs_rpportinfolist_t* older = nullptr;
    const HRESULT want = o->rpportinfolist_get(vs_id_t{}, annr, &older);
    take_error();
    hook_calls().clear();
    vs_rpportinfo2list_t* newer = nullptr;
    EXPECT_EQ(later->rpportinfo2list_get(vs_id_t{}, annr, &newer), want);
    EXPECT_EQ(hook_calls(), pair("kfgr__vs_rpportinfolist_get"));
    if (want == S_OK) {
      ASSERT_NE(newer, nullptr);
      ASSERT_EQ(newer->vs_rpportinfo2list_t_len, older->vs_rpportinfolist_t_len);
      for (u_int k = 0; k < newer->vs_rpportinfo2list_t_len; ++k) {
        EXPECT_EQ(std::memcmp(&newer->vs_rpportinfo2list_t_val[k], &older->vs_rpportinfolist_t_val[k],
                              sizeof(vs_rpportinfo_t)), 0);
        EXPECT_EQ(newer->vs_rpportinfo2list_t_val[k].reflectflags, 0u);
      }
      free_copy_vs_rpportinfo2list_t(newer);
      free_copy_vs_rpportinfolist_t(older);
    }
    take_error();
  }
  EXPECT_EQ(o->CloseSession(), S_OK);
}

TEST_F(LegacyOffline, AdaptersRunTheirSuccessorsUnderTheSuccessorsNames) {
  ComPtr<ITelvo10> o = offline(base_ + "/db");
  ASSERT_EQ(o->OpenSession2(nullptr), S_OK);
  hook_calls().clear();
  // firm_get runs firm2_get, which runs firm3_get: one routine call.
  vs_firm_t* firm = nullptr;
  const HRESULT hr = o->firm_get(&firm);
  EXPECT_EQ(hook_calls(), pair("kfgr__vs_firm3_get"));
  if (hr == S_OK) {
    ASSERT_NE(firm, nullptr);
    free_copy_vs_firm_t(firm);
  }
  hook_calls().clear();
  take_error();
  // The voice-mail adapters exist online only.
  vs_cookie_t cookie{};
  vs_ivmsearchinfolistinfo_t* found = nullptr;
  EXPECT_EQ(o->ivmsearch_next(&cookie, 1u, &found), E_NOTIMPL);
  EXPECT_TRUE(hook_calls().empty());
  EXPECT_FALSE(take_error().present);
  EXPECT_EQ(o->CloseSession(), S_OK);
}

}  // namespace telvo_test

namespace telvo_test {

// The classes of interface versions 1 to 4 serve the older reads their clients still make (the
// frames, the wake-up and the PIN settings) over the successors, one routine call each, the
// records cut to their older layout; the later classes answer them E_NOTIMPL without a call.
TEST_F(LegacyOffline, OlderReadsOfTheEarlyClassesRunTheirSuccessors) {
  for (unsigned version : {1u, 4u, 15u}) {
    SCOPED_TRACE("interface version " + std::to_string(version));
    ComPtr<ITelvo> o;
    ASSERT_EQ(CoCreateInstance(kTelvoClassIds[version - 1].offline, nullptr, CLSCTX_ALL, ITelvo::iid, o.put_void()),
              S_OK);
    ASSERT_EQ(o.as<ITelvoInit>()->SetDatabasePath(utf8_to_utf16(base_ + "/db").c_str()), S_OK);
    ITelvo15* all = static_cast<ITelvo15*>(o.get());
    ASSERT_EQ(all->OpenSession2(nullptr), S_OK);
    const bool early = version <= 4;

    hook_calls().clear();
    vs_rainfolist_t* frames = nullptr;
    ASSERT_EQ(o->rainfolist_get(&frames), early ? S_OK : E_NOTIMPL);
    EXPECT_EQ(hook_calls(), early ? pair("kfgr__vs_rainfo2list_get") : std::vector<std::string>{});
    if (early) {
      vs_rainfo2list_t* newer = nullptr;
      ASSERT_EQ(all->rainfo2list_get(&newer), S_OK);
      ASSERT_EQ(frames->vs_rainfolist_t_len, newer->vs_rainfo2list_t_len);
      ASSERT_GT(frames->vs_rainfolist_t_len, 0u);
      for (u_int k = 0; k < newer->vs_rainfo2list_t_len; ++k) {
        EXPECT_EQ(std::memcmp(&frames->vs_rainfolist_t_val[k], &newer->vs_rainfo2list_t_val[k], sizeof(vs_rainfo_t)),
                  0);
      }
      free_copy_vs_rainfo2list_t(newer);
      free_copy_vs_rainfolist_t(frames);
    }

    hook_calls().clear();
    vs_appwecken_t* wakeup = nullptr;
    ASSERT_EQ(o->appwecken_get(&wakeup), early ? S_OK : E_NOTIMPL);
    vs_apppinpar_t* pins = nullptr;
    ASSERT_EQ(o->apppinpar_default(&pins), early ? S_OK : E_NOTIMPL);
    if (early) {
      EXPECT_EQ(hook_calls().size(), 4u);  // two routines, each before and after
      vs_appwecken2_t* wakeup2 = nullptr;
      ASSERT_EQ(all->appwecken2_get(&wakeup2), S_OK);
      EXPECT_EQ(std::memcmp(wakeup, wakeup2, sizeof *wakeup), 0);  // the older record is the newer one's start
      vs_apppinpar2_t* pins2 = nullptr;
      ASSERT_EQ(all->apppinpar2_default(&pins2), S_OK);
      EXPECT_EQ(pins->projekt_pin.stellen, pins2->projekt_pin.stellen);
      EXPECT_EQ(pins->patienten_pin.pinverdeckt, pins2->patienten_pin.pinverdeckt);
      EXPECT_EQ(pins->verbin2minuten, pins2->verbin2minuten);
      free_copy_vs_appwecken2_t(wakeup2);
      free_copy_vs_apppinpar2_t(pins2);
      free_copy_vs_appwecken_t(wakeup);
      free_copy_vs_apppinpar_t(pins);
    } else {
      EXPECT_TRUE(hook_calls().empty());
    }
    take_error();
    EXPECT_EQ(all->CloseSession(), S_OK);
  }
}

}  // namespace telvo_test
