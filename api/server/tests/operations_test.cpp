// The generated operations of both classes: hooks, routine or stub, error reports, copies.
#include <gtest/gtest.h>

#include <cstring>

#include "kfgrmsg/kfgrmsg.h"
#include "kfgrmsg/test_support.h"
#include "operations_fixture.h"

namespace telvo_test {

class Operations : public OperationsTest {
 protected:
  ComPtr<ITelvo10> open_offline() {
    ComPtr<ITelvo10> o = offline(base_ + "/db");
    EXPECT_EQ(o->OpenSession2(nullptr), S_OK);
    hook_calls().clear();
    return o;
  }
};

TEST_F(Operations, OfflineValueCopiesTheRoutinesAnswerBetweenItsHooks) {
  ComPtr<ITelvo10> o = open_offline();
  vs_egsearchfilter_t filter{};
  vs_cookie_t* cookie = nullptr;
  ASSERT_EQ(o->egsearch_begin(&filter, &cookie), S_OK);
  ASSERT_NE(cookie, nullptr);
  vs_bool_t* done = nullptr;
  ASSERT_EQ(o->egsearch_end(cookie, &done), S_OK);
  ASSERT_NE(done, nullptr);
  std::vector<std::string> want = pair("kfgr__vs_egsearch_begin");
  for (auto& s : pair("kfgr__vs_egsearch_end")) want.push_back(s);
  EXPECT_EQ(hook_calls(), want);
  free_copy_vs_bool_t(done);
  free_copy_vs_cookie_t(cookie);
  EXPECT_EQ(o->CloseSession(), S_OK);
}

TEST_F(Operations, OfflineRoutineFailureIsReportedAndLeavesTheOutValue) {
  ComPtr<ITelvo10> o = open_offline();
  unsigned int sentinel = 7;
  unsigned int* out = &sentinel;
  // Parameter 0 is no limit: the routine refuses it.
  EXPECT_EQ(o->sysparam_get(vs_sysparam_t{}, &out), E_FAIL);
  EXPECT_EQ(out, &sentinel);
  EXPECT_EQ(hook_calls(), pair("kfgr__vs_sysparam_get"));
  ErrorObject e = take_error();
  ASSERT_TRUE(e.present);
  EXPECT_EQ(e.description, "Invalid interface parameter");
  EXPECT_EQ(e.guid, ITelvo::iid);
  EXPECT_EQ(o->CloseSession(), S_OK);
}

// A keypad the routines refuse for one of its fields is refused naming that field, in the
// caller's language, after the catalogue's text that has no place for it.
TEST_F(Operations, AKeypadRefusalNamesItsFieldInTheCallersLanguage) {
  struct Case {
    const char* what;
    int call;  // 0 creating a keypad, 1 changing one, 2 deleting one
    void (*bend)(vs_vteldatinfo_t&);
    kfgrmsg::Language language;
    const char* description;
  } const cases[] = {
      {"keys", 0, [](vs_vteldatinfo_t& r) { r.anztasten_extern = 9; }, kfgrmsg::Language::English,
       "Invalid interface parameter (number of keys from 1 to 8)"},
      {"keys, German", 0, [](vs_vteldatinfo_t& r) { r.anztasten_extern = 9; }, kfgrmsg::Language::German,
       "Ungültiger Schnittstellenparameter (Tastenanzahl von 1 bis 8)"},
      {"keys, French", 0, [](vs_vteldatinfo_t& r) { r.anztasten_extern = 9; }, kfgrmsg::Language::French,
       "Paramètre d'interface non valide (nombre de touches de 1 à 8)"},
      {"tenant", 0, [](vs_vteldatinfo_t& r) { r.firmainfo.fanr = 0; }, kfgrmsg::Language::German,
       "Ungültiger Schnittstellenparameter (Mandant/Bereich 0)"},
      {"recall distribution", 0, [](vs_vteldatinfo_t& r) { r.sassuchart_wied = static_cast<vs_sassuchart_t>(3); },
       kfgrmsg::Language::German, "Ungültiger Schnittstellenparameter (Verteilung der Wiederanruftasten)"},
      {"mode, changed", 1, [](vs_vteldatinfo_t& r) { r.vtelzuschaltung = static_cast<vs_vtelzuschaltung_t>(0); },
       kfgrmsg::Language::English, "Invalid interface parameter (VTelMode)"},
      {"tenant, changed", 1, [](vs_vteldatinfo_t& r) { r.firmainfo.fanr = 7; }, kfgrmsg::Language::French,
       "Paramètre d'interface non valide (entité/division 7)"},
      {"kind, deleted", 2, [](vs_vteldatinfo_t& r) { r.vtelartmask = static_cast<vs_vtelart_t>(0); },
       kfgrmsg::Language::German, "Ungültiger Schnittstellenparameter (VTln-Art)"},
  };
  ComPtr<ITelvo10> o = open_offline();
  vs_vteldatinfo_t* defaults = nullptr;
  ASSERT_EQ(o->vteldat_default(vs_vteldatinfo_t{}, &defaults), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kfgrmsg::testing::set_thread_language(c.language);
    vs_vteldatinfo_t r = *defaults;
    std::memcpy(r.egrnr.tlnrnr, "100", 3);
    c.bend(r);
    vs_bool_t* done = nullptr;
    const HRESULT hr = c.call == 0   ? o->vteldat_create(r, &done)
                       : c.call == 1 ? o->vteldat_set(r, &done)
                                     : o->vteldat_erase(r, &done);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(done, nullptr);
    EXPECT_EQ(take_error().description, c.description);
  }
  kfgrmsg::testing::reset_kfgrmsg_state();
  free_copy_vs_vteldatinfo_t(defaults);
  EXPECT_EQ(o->CloseSession(), S_OK);
}

TEST_F(Operations, OfflineForwardAndFixedRows) {
  ComPtr<ITelvo10> o = open_offline();
  // egtyplist_get_cand is egtyplist_get_cand2 with every filter bit, under the successor's name.
  vs_egtyplist_t* a = nullptr;
  vs_egtyplist_t* b = nullptr;
  const HRESULT ha = o->egtyplist_get_cand(vs_id_t{}, 0u, &a);
  const HRESULT hb = o->egtyplist_get_cand2(vs_id_t{}, 0u, 0xFFFFFFFFu, &b);
  EXPECT_EQ(ha, hb);
  std::vector<std::string> want = pair("kfgr__vs_egtyplist_get_cand2");
  for (auto& s : pair("kfgr__vs_egtyplist_get_cand2")) want.push_back(s);
  EXPECT_EQ(hook_calls(), want);
  if (a) free_copy_vs_egtyplist_t(a);
  if (b) free_copy_vs_egtyplist_t(b);
  hook_calls().clear();
  take_error();
  // Rows the offline class does not serve answer E_NOTIMPL without a hook or an error object.
  vs_bool_t* out = nullptr;
  vs_team_reset_arg_t reset{};
  EXPECT_EQ(o->team_reset(&reset, &out), E_NOTIMPL);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(hook_calls().empty());
  EXPECT_FALSE(take_error().present);
  EXPECT_EQ(o->CloseSession(), S_OK);
}

TEST_F(Operations, OfflineCustomerinfoSetGoesThroughItsRoutine) {
  ComPtr<ITelvo10> o = open_offline();
  vs_customerinfo_t customer{};
  EXPECT_EQ(o->customerinfo_set(nullptr, nullptr), E_POINTER);
  EXPECT_TRUE(hook_calls().empty());
  vs_bool_t* out = nullptr;
  const HRESULT hr = o->customerinfo_set(&customer, &out);
  EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << hr;
  EXPECT_EQ(hook_calls(), pair("kfgr__vs_customerinfo_set"));
  if (out) free_copy_vs_bool_t(out);
  EXPECT_EQ(o->CloseSession(), S_OK);
}

TEST_F(Operations, OnlineWithoutConnectionNeverReachesTheStub) {
  ComPtr<ITelvo10> o;
  ASSERT_EQ(CTelvoOnline::create_instance(nullptr, ITelvo10::iid, o.put_void()), S_OK);
  const size_t freed = telvo::testing::freed_rpc_results();
  vs_sasidlist_t* list = nullptr;
  EXPECT_EQ(o->sasidlist_get(vs_sastyp_t{}, &list), E_FAIL);
  EXPECT_EQ(list, nullptr);
  ErrorObject e = take_error();
  ASSERT_TRUE(e.present);
  EXPECT_EQ(e.description, "vs_sasidlist_get_10: not connected");
  // A status row with a declared [out] value stores null there on every path.
  vs_customerinfo_t customer{};
  vs_bool_t sentinel = vs_bool_true;
  vs_bool_t* out = &sentinel;
  EXPECT_EQ(o->customerinfo_set(&customer, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  vs_tavkninfo_t tavkn{};
  vs_id_t* id = nullptr;
  EXPECT_EQ(o->tavkn_create(&tavkn, &id), E_FAIL);
  EXPECT_TRUE(hook_calls().empty());
  EXPECT_EQ(telvo::testing::freed_rpc_results(), freed);
}

// A new database answers the timer list in full and takes a changed timer.
TEST_F(Operations, OfflineNewDatabaseListsAndSetsTheSystemTimers) {
  ComPtr<ITelvo10> o = open_offline();
  vs_zeitinfolist_t* list = nullptr;
  ASSERT_EQ(o->zeitinfolist_get(&list), S_OK);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->vs_zeitinfolist_t_len, 63u);
  free_copy_vs_zeitinfolist_t(list);
  vs_zeitinfo_t timer{static_cast<vs_zeiten_t>(1), 20, VS_ZEIT_SEC};
  vs_bool_t* done = nullptr;
  ASSERT_EQ(o->zeitinfo_set(&timer, &done), S_OK);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(*done, vs_bool_true);
  free_copy_vs_bool_t(done);
  vs_zeitinfo_t* read = nullptr;
  vs_zeiten_t which = static_cast<vs_zeiten_t>(1);
  ASSERT_EQ(o->zeitinfo_get(&which, &read), S_OK);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->tvalue, 20u);
  EXPECT_EQ(read->tunit, VS_ZEIT_SEC);
  free_copy_vs_zeitinfo_t(read);
  EXPECT_EQ(o->CloseSession(), S_OK);
}

}  // namespace telvo_test
