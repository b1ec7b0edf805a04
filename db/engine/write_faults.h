// The engine's side of the write-fault test seam (see recstore/test_support.h).
#pragma once

#include "instance.h"

// Counts one write request of `conn` when a test armed the seam; true when it is the one that
// must fail. Always false when no test armed it.
bool recstore__write_fault_due(const recstore_connection* conn);

// Marks the start (true) and end (false) of an operation-list write entry.
void recstore__write_request_scope(bool inside);
