// A search over the fake service server with every answer held by the counted-record guard: the
// cursor of the begin, and each batch with its own cursor bytes and its list. The sanitizer
// build's leak check tells whether the guard freed every block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ferovan/guards.h"
#include "frvtools/testing/fake_telvo.h"
#include "frvtools/testing/task_memory.h"

namespace {

namespace com = platform::com;
using namespace frvtools::testing;
using Ferovan::CAutoCoTaskMemFreeVarArray;

// A server listing `total` records in batches of at most three.
com::ComPtr<FakeTelvo> search_server(size_t total) {
  auto server = make_fake<FakeTelvo>();
  server->on<&ITelvo::fpsearch_begin>([](vs_cookie_t** out) {
    *out = task_zeroed<vs_cookie_t>();
    **out = cursor_at(0);
    return com::S_OK;
  });
  server->on<&ITelvo::fpsearch_next>([total](vs_cookie_t* cursor, unsigned max, vs_fpsearchinfo_t** out) {
    const size_t from = static_cast<unsigned char>(cursor->cookie.cookie_val[0]);
    const size_t n = std::min<size_t>({3, max, total - from});
    auto* batch = task_zeroed<vs_fpsearchinfo_t>();
    batch->cookie = cursor_at(from + n);
    batch->fpinfolist.vs_fpinfolist_t_len = static_cast<u_int>(n);
    if (n) batch->fpinfolist.vs_fpinfolist_t_val = task_zeroed<vs_fpinfo_t>(n);
    *out = batch;
    return com::S_OK;
  });
  server->answer<&ITelvo::fpsearch_end>(com::S_OK);
  return server;
}

TEST(SearchBatch, ASearchFreesEveryCursorAndEveryList) {
  for (size_t total : {0u, 2u, 7u}) {
    SCOPED_TRACE(total);
    auto server = search_server(total);
    ITelvo* telvo = server.get();
    vs_cookie_t* begin = nullptr;
    ASSERT_EQ(telvo->fpsearch_begin(&begin), com::S_OK);
    CAutoCoTaskMemFreeVarArray<vs_cookie_t> begin_owner(begin);
    vs_cookie_t cursor = *begin;
    size_t seen = 0;
    std::vector<CAutoCoTaskMemFreeVarArray<vs_fpsearchinfo_t>*> batches;
    for (;;) {
      vs_fpsearchinfo_t* batch = nullptr;
      ASSERT_EQ(telvo->fpsearch_next(&cursor, 20, &batch), com::S_OK);
      batches.push_back(new CAutoCoTaskMemFreeVarArray<vs_fpsearchinfo_t>(batch));
      cursor = batch->cookie;  // the next call goes on from this batch's cursor
      seen += batch->fpinfolist.vs_fpinfolist_t_len;
      if (batch->fpinfolist.vs_fpinfolist_t_len == 0) break;
    }
    EXPECT_EQ(telvo->fpsearch_end(&cursor), com::S_OK);
    EXPECT_EQ(seen, total);
    for (auto* owner : batches) delete owner;
  }
}

// A batch with a count beside its list, and a codec batch of a cursor and its list.
TEST(SearchBatch, BatchesWithACountFreeTheirCursorAndElements) {
  {
    auto* batch = task_zeroed<vs_xltgsearchinfolistinfo_t>();
    batch->cookie = cursor_at(4);
    batch->n = 2;
    batch->xltginfolist.vs_xltginfolist_t_len = 2;
    batch->xltginfolist.vs_xltginfolist_t_val = task_zeroed<vs_xltginfo_t>(2);
    CAutoCoTaskMemFreeVarArray<vs_xltgsearchinfolistinfo_t> owner(batch);
  }
  {
    auto* batch = task_zeroed<vs_codecsearchinfo_t>();
    batch->cookie = cursor_at(1);
    batch->codecdefinfolist.vs_codecdefinfolist_t_len = 3;
    batch->codecdefinfolist.vs_codecdefinfolist_t_val = task_zeroed<vs_codecdefinfo_t>(3);
    CAutoCoTaskMemFreeVarArray<vs_codecsearchinfo_t> owner(batch);
  }
  {
    auto* empty = task_zeroed<vs_codecsearchinfo_t>();  // no cursor bytes, no list
    CAutoCoTaskMemFreeVarArray<vs_codecsearchinfo_t> owner(empty);
  }
}

}  // namespace
