// Fakes of the service API server: the server object (the chain ITelvo to ITelvo15 and
// ITelvoInit), the database object and the cache object. Which interfaces an object
// answers is chosen when it is made; every method is scriptable and every call recorded.
#pragma once

#include "frvtools/telvo13.h"
#include "frvtools/testing/scripted.h"

namespace frvtools::testing {

using namespace telvo;

// Which interfaces a fake server answers to QueryInterface.
struct TelvoAnswers {
  int chain = 10;        // ITelvo .. ITelvo<chain> (1..10; 0 = none)
  bool telvo13 = false;  // ITelvo11 .. ITelvo13 as well (needs chain 10)
  bool telvo15 = false;  // ITelvo11 .. ITelvo15 as well
  bool init = false;     // ITelvoInit, as the offline servers have
  int later = 0;         // ITelvo11 .. ITelvo<later> as well (11..15; 0: as the two flags say)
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
