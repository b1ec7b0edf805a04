// Engine parts not present yet.
#include <cstdlib>

#include "admin.h"
#include "handlers.h"

// Import is not present yet: the load reports a failed step and changes nothing.
uint8_t* recstore__import(const uint8_t* block, size_t size, netdb::Task&, uint32_t* answer_length) {
  *answer_length = RECSTORE_ADMIN_ANSWER_LENGTH;
  uint8_t* answer = recstore__admin_answer(block, size, 360);
  if (answer) *reinterpret_cast<uint32_t*>(answer) = RECSTORE_ADMIN_FAILED;
  return answer;
}
