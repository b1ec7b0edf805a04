// Fakes of the service API server: the server object (ITelvo to ITelvo10, ITelvo13, ITelvo15
// and ITelvoInit), the database object and the cache object. Which interfaces an object
// answers is chosen when it is made; every method is scriptable and every call recorded.
#pragma once

#include "frvtools/telvo13.h"
#include "frvtools/testing/scripted.h"

namespace frvtools::testing {

using namespace telvo;

// Which interfaces a fake server answers to QueryInterface.
struct TelvoAnswers {
  int chain = 10;        // ITelvo .. ITelvo<chain> (1..10; 0 = none)
  bool telvo13 = false;  // ITelvo13 (needs chain 10)
  bool telvo15 = false;  // ITelvo15
  bool init = false;     // ITelvoInit, as the offline servers have
};

class FakeTelvo : public platform::com::ComObject<FakeTelvo, ITelvo15, ITelvoInit, ISupportErrorInfo>,
                  public Scripted {
 public:
  explicit FakeTelvo(TelvoAnswers answers = {}) : answers_(answers) {}
  HRESULT query(REFIID riid, void** ppv);
  HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }
  IUnknown* unknown() { return static_cast<ITelvo*>(this); }

#include "fake_telvo_chain.inc"
#include "fake_telvo_init.inc"

  HRESULT timeinfo_get(vs_timeinfo_t** ppRet) override {
    return dispatch<&ITelvo13::timeinfo_get>("timeinfo_get", 842, ppRet);
  }
  HRESULT timeinfo_set(unsigned int u, vs_timeinfo_t* pTimeinfo, vs_timeinfo_t** ppRet) override {
    return dispatch<&ITelvo13::timeinfo_set>("timeinfo_set", 843, u, pTimeinfo, ppRet);
  }
  HRESULT timeinfo_check(unsigned int u, vs_timeinfo_t* pTimeinfo, unsigned int** ppRet) override {
    return dispatch<&ITelvo13::timeinfo_check>("timeinfo_check", 844, u, pTimeinfo, ppRet);
  }
  HRESULT codecsearch_begin(unsigned int u, vs_cookie_t** ppRet) override {
    return dispatch<&ITelvo13::codecsearch_begin>("codecsearch_begin", 845, u, ppRet);
  }
  HRESULT codecsearch_next(vs_cookie_t* pCookie, unsigned int u, vs_codecsearchinfo_t** ppRet) override {
    return dispatch<&ITelvo13::codecsearch_next>("codecsearch_next", 846, pCookie, u, ppRet);
  }
  HRESULT codecsearch_end(vs_cookie_t* pCookie) override {
    return dispatch<&ITelvo13::codecsearch_end>("codecsearch_end", 847, pCookie);
  }
  HRESULT OpenSession3(TELVOSESSION3* pTelvosession3) override {
    return dispatch<&ITelvo13::OpenSession3>("OpenSession3", 865, pTelvosession3);
  }
  HRESULT quickinfo2_get(vs_quickinfo2_t** ppRet) override {
    return dispatch<&ITelvo13::quickinfo2_get>("quickinfo2_get", 866, ppRet);
  }
  HRESULT quickinfo3_get(vs_quickinfo3_t** ppRet) override {
    return dispatch<&ITelvo15::quickinfo3_get>("quickinfo3_get", 893, ppRet);
  }

 private:
  TelvoAnswers answers_;
};

// The database object of one configuration-database version: ITelvoDatabase and ITelvoInit.
class FakeTelvoDatabase
    : public platform::com::ComObject<FakeTelvoDatabase, ITelvoDatabase, ITelvoInit, ISupportErrorInfo>,
      public Scripted {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<ITelvoDatabase>(this), qi_entry<ITelvoInit>(this), qi_entry<ISupportErrorInfo>(this)},
                     riid, ppv);
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }
  IUnknown* unknown() { return static_cast<ITelvoDatabase*>(this); }
#include "fake_telvo_database.inc"
#include "fake_telvo_init.inc"
};

// The cache object: ITelvoCache and ITelvoCache2.
class FakeTelvoCache : public platform::com::ComObject<FakeTelvoCache, ITelvoCache2, ISupportErrorInfo>,
                       public Scripted {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<ITelvoCache2>(this), qi_entry<ITelvoCache>(this), qi_entry<ISupportErrorInfo>(this)},
                     riid, ppv);
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }
  IUnknown* unknown() { return static_cast<ITelvoCache*>(this); }
#include "fake_telvo_cache.inc"
};

}  // namespace frvtools::testing
