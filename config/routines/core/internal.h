// Module-wide state shared by the routines' source files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kfgr/kfgr.h"

// Catalogue codes every routine family reports.
namespace kfgr::codes {
inline constexpr uint32_t kViewFailed = 11;  // a view failed
inline constexpr uint32_t kBadInput = 12;    // a bad parameter
inline constexpr uint32_t kMaximum = 14;     // a limit is reached
inline constexpr uint32_t kExists = 18;      // the object exists already
inline constexpr uint32_t kMissing = 20;     // the object is not available
inline constexpr uint32_t kNoMemory = 30;    // no memory
}  // namespace kfgr::codes

namespace kfgr {

// The library's client block (kfgr_g1__get_dbinf_ptr(2)).
dbv_client_t* client();

// Number tables: the table of a kind, allocated on first use.
char (*rnrtab(uint32_t kind, bool allocate))[4];
// Frees every number table (a new database starts with empty ones; tests reset them).
void rnrtab_free_all();
// Frees every number table and has `build` fill them from the database when a table is first
// asked for, so that a session that never needs them never reads every number. A build that a
// routine transaction's abort undoes is made again at the next use.
void rnrtab_build_later(bool (*build)());
// The number tables' change log, kept while routine transactions are open: mark() switches it on
// and gives its length, undo() takes the tables back to a mark, stop() clears it and switches it
// off (the outermost transaction has ended).
size_t rnrtab_log_mark();
void rnrtab_log_undo(size_t mark);
void rnrtab_log_stop();

// Forgets the open routine transaction scopes (tests).
void transactions_reset();
// Marks every open routine transaction as failed: its commit then undoes it and answers an
// error. For writes whose failure the calling routine has no way to see (giving an id back).
void transactions_spoil();
// The outermost open scope's serial number (0 when none is open) and the number of scopes undone
// so far: what a routine remembers of the database between calls holds only while neither moves.
uint64_t transactions_outer_serial();
uint64_t transactions_undo_count();

// Search state of the terminal family.
void eg_reset();

// System timers: their count, where the default image keeps their factory values (32 bits of
// milliseconds per timer from timer 1 on), and those values (0 outside 1-63).
inline constexpr uint32_t kTimerCount = 63;
inline constexpr size_t kImageTimers = 8000;
uint32_t timer_default_ms(uint32_t number);

// Fills the default image for a variant (the cells the routines read; the rest zero).
void default_image_fill(kfgr_default_image_t& image, uint32_t country, uint32_t language, const char* base_number,
                        uint32_t system_type);

}  // namespace kfgr
