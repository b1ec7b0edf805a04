// The telephone book through the service: the whole book (the name search, then the speed-dial
// search, five entries a call, in one session), and one entry added, changed or cleared. Each
// call opens its own session; a service error is thrown as a ComError.
#pragma once

#include <telvoidl/telvo.h>

#include <functional>
#include <span>
#include <vector>

#include "frvtools/telvo13.h"

namespace frvdirectory {

// Calls `each` for every entry of the book: those of the name search first, then those of the
// speed-dial search; an entry both return comes twice.
void ReadBook(const std::function<void(const vs_tbeinfo_t&)>& each);
// As ReadBook, the entries handed over as each answer brings them (a few at a time, in order).
void ReadBookBatches(const std::function<void(std::span<const vs_tbeinfo_t>)>& take);
// As ReadBookBatches, in the open session of `telvo`.
void ReadBookBatches(telvo::ITelvo* telvo, const std::function<void(std::span<const vs_tbeinfo_t>)>& take);

// The record that names `entry` to tbeinfo_clear: type and number for internal entries (types 2
// and 4); else type and speed-dial number when it has one; else type, number and access code.
vs_tbeinfo_t DeleteKeyOf(const vs_tbeinfo_t& entry);

void AddEntry(const vs_tbeinfo_t& entry);
void SetEntry(const vs_tbeinfo_t& entry);
void ClearEntry(const vs_tbeinfo_t& entry);  // the entry as listed; its key is made here

// The access codes of the system's trunk groups that dial out (seizure codes whose evaluation
// mask has bit 0), and the default code of a new external entry (empty when there is none).
struct AccessCodes {
  std::vector<std::string> codes;
  std::string default_code;
};
AccessCodes ReadAccessCodes();

}  // namespace frvdirectory
