// Shared by the voice-mail, voice-box and voice-mail file routines.
#pragma once

#include <cstdint>

#include "apps.h"

namespace kfgr::voice {

constexpr uint8_t kAppPort = 127;      // the module's application port
constexpr uint8_t kAppTerminal = 4;    // the voice application's first terminal on that port
constexpr uint8_t kVoiceSasType = 9;   // voice mail and auto attendant
constexpr uint8_t kAppTerminalType = 8;

// The voice mail's hunt group and module: 0, 16 when the hunt group is missing, 11.
struct Ivm {
  uint32_t sas_id = 0;
  uint8_t frame = 0, slot = 0;
  kfgr::apps::Number number;
  uint8_t record[kfgr::apps::kIvm] = {};  // the module's voice-mail record
};
uint32_t ivm_locate(uint32_t sas_id, Ivm& out);

// Creates the application hunt group (type 9) with its number and name and the voice
// application's terminals on channels 4-7 (4-9 on a module of type 35) of the module's
// application port, members of it. 0, 18 number taken, or 11.
uint32_t voice_sas_create(const char* number, const char* name, uint8_t frame, uint8_t slot, uint32_t* sas_id);
// Deletes the application hunt group and the application's terminals that no other hunt group
// uses, and the port when no terminal is left on it. 0 or 11.
uint32_t voice_sas_delete(uint8_t frame, uint8_t slot, uint32_t sas_id);

// A voice mail that takes a new number takes its boxes' forwardings along: every forwarding of a
// box number that leads to the old number leads to the new one. 0 or the failing status.
uint32_t box_forwardings_move(uint32_t sas_id, const char* old_number, const char* new_number);

}  // namespace kfgr::voice
