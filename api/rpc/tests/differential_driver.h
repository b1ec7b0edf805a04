// The call table of the offline/online comparison and the driver its thunks talk to: the
// driver makes each [in] value and runs the call on both objects.
#pragma once

#include <rpc/rpc.h>

#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "telvo_fill.h"

namespace differential {

using telvo::HRESULT;
using telvo::ITelvo15;
using platform::com::S_FALSE;
using platform::com::S_OK;

// One road's answer to one call.
struct Answer {
  HRESULT hr = 0;
  std::string type, bytes;   // [out] value: its type and its XDR bytes ("" without one)
  std::vector<vs_id_t> ids;  // the ids the [out] value holds
};

// A call for Driver::run: a reference to a callable that outlives the run, neither copied nor
// owned. The table has a call a row; a std::function a row made its file compile slowest of all.
class Call {
 public:
  template <class F>
  Call(const F& f)  // NOLINT(google-explicit-constructor): a lambda passes as it stands
      : callable_(&f), invoke_([](const void* c, ITelvo15* o, Answer& a) { (*static_cast<const F*>(c))(o, a); }) {}
  void operator()(ITelvo15* o, Answer& a) const { invoke_(callable_, o, a); }

 private:
  const void* callable_;
  void (*invoke_)(const void*, ITelvo15*, Answer&);
};

class Driver {
 public:
  virtual ~Driver() = default;
  // Makes the [in] value `v` (zeroed on entry) of type `type` for this call; `fill` makes a
  // seeded one.
  virtual void input(void* v, xdrproc_t xdr, const char* type, void (*fill)(void*, telvofill::Rng&)) = 0;
  // Runs `call` on both objects (through the whole chain, ITelvo15) and compares the answers.
  virtual void run(Call call) = 0;
  // Frees what input() allocated.
  void release(void* v, xdrproc_t xdr) { xdr_free(xdr, static_cast<char*>(v)); }
};

struct Case {
  unsigned slot;
  const char* method;
  const char* routine_method;  // the method the hooks name (the successor for older rows)
  const char* online_method;   // the method the online road's hooks name (the later method
                               // itself where the simulator serves it over the older routine)
  bool reads;                  // leaves the database as it is
  bool same_shape;             // both classes answer alike (not a value offline, a status online)
  const void* routine;         // built when it is not its stand-in
  const void* stand_in;
  void (*call)(Driver&);
  bool built() const { return routine != stand_in; }
};

const std::vector<Case>& cases();
// The later rows (ITelvo11 to ITelvo15) that both classes serve, those of them the table holds,
// and whether a case is one of them.
size_t later_rows();
size_t later_rows_in_table();
bool is_later(const Case& c);

// The [out] value as XDR bytes: independent of where the copy lives.
inline std::string xdr_bytes(xdrproc_t proc, void* value) {
  std::string bytes(xdr_sizeof(proc, value), '\0');
  XDR x;
  xdrmem_create(&x, bytes.data(), static_cast<u_int>(bytes.size()), XDR_ENCODE);
  if (!proc(&x, value)) return "(not encodable)";
  return bytes;
}

}  // namespace differential
