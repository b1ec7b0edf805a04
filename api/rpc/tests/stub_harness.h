// One row per remote procedure for the every-procedure test (rows generated from the slot table).
#pragma once

#include <rpc/rpc.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "telvo_fill.h"

namespace stub_test {

struct ProcCase {
  uint32_t num;
  const char* stub;
  size_t arg_size;  // 0: no argument
  xdrproc_t xdr_arg;
  void (*fill_arg)(void*, telvofill::Rng&);
  xdrproc_t xdr_res;
  size_t res_size;
  void (*fill_res)(void*, telvofill::Rng&);
  void* (*call)(void* arg, CLIENT* client);
};

const std::vector<ProcCase>& every_procedure();

}  // namespace stub_test
