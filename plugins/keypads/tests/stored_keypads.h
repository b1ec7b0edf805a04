// The keypads a system holds, as a second program reads them with the keypad search: the
// folder tests' read-back.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "ferovan/search.h"
#include "platform/com/runtime.h"

namespace frvkeypads_test {

inline std::vector<vs_vteldatinfo_t> StoredKeypads(telvo::ITelvo3* s) {
  std::vector<vs_vteldatinfo_t> out;
  Ferovan::SearchRange<vs_vteldatsearchinfo_t> search(
      [&](vs_cookie_t** cursor) { return s->vteldatsearch_begin(cursor); },
      [&](vs_cookie_t* cursor, vs_vteldatsearchinfo_t** batch) {
        vs_vteldatsearch_next_arg_t arg{*cursor, 8};
        return s->vteldatsearch_next(&arg, batch);
      },
      [&](vs_cookie_t* cursor) {
        vs_bool_t* ended = nullptr;
        const platform::com::HRESULT hr = s->vteldatsearch_end(*cursor, &ended);
        platform::com::CoTaskMemFree(ended);
        return hr;
      });
  for (auto batch : search) out.insert(out.end(), batch.begin(), batch.end());
  EXPECT_EQ(search.finish(), platform::com::S_OK);
  return out;
}

}  // namespace frvkeypads_test
