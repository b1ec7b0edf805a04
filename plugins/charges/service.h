// What the charge folders, pages and the holder share about the service interface: answers in
// task memory, the interface version, the system features they show and the report of a
// failed call.
#pragma once

#include <string>

#include <telvoidl/telvo_interfaces.h>

#include "charges.h"
#include "ferovan/guards.h"
#include "frvtools/converters.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"

namespace frvcharges {

// The kit's holder of a returned block under the name the account pages use.
template <class T>
using Answer = frvtools::TaskBlock<T>;

// The text a converter of the form f(buffer, size, value) writes.
template <class F, class V>
std::string TextOf(F f, V value) {
  char buffer[256] = {};
  f(buffer, sizeof buffer, value);
  return buffer;
}

// The feature record of `lm`, read through `server`; throws the ComError of the call.
inline vs_lminfo_t ReadFeature(telvo::ITelvo* server, vs_lm_t lm) {
  frvtools::TaskBlock<vs_lminfo_t> answer;
  frvtools::check_call(server->lminfo_get(&lm, answer.out()));
  return answer.get();
}

// The feature's code and text joined by `joint`, at most 200 characters.
inline std::string FeatureText(vs_lm_t lm, const char* joint) {
  std::string text = TextOf(FrvGetNrStringFromLm, lm) + joint + TextOf(FrvGetStringFromAnlagenLM, lm);
  if (text.size() > 200) text.resize(200);
  return text;
}

}  // namespace frvcharges
