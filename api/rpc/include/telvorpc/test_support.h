// Test hooks of the RPC connection.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace telvorpc::testing {

using Sleeper = std::function<void(std::chrono::milliseconds)>;

// Every pause of the connection (between client attempts, before a client is destroyed) goes
// through `sleeper`; null restores the real one.
void set_sleeper(Sleeper sleeper);
// The port mapper's lookup over UDP: `now` is its clock and `wait` waits at most the given
// milliseconds for its socket to become readable (answers as poll does: above 0 readable, 0 time
// out, below 0 an error in errno). Null restores the steady clock and poll.
using Clock = std::function<std::chrono::steady_clock::time_point()>;
using ReadableWait = std::function<int(int fd, int timeout_ms)>;
void set_udp_clock(Clock now, ReadableWait wait);
// The clock a person's action bound (ActionDeadline) is measured on; null: the steady clock.
void set_action_clock(Clock now);
// The port-mapper ports asked: `standard` for every host, `soft_kernel` for the hosts of the
// SfkHosts list (111 and 1111 outside tests).
void set_portmapper_ports(uint16_t standard, uint16_t soft_kernel);
// How often connections initialised and ended the RPC library.
unsigned library_inits();
unsigned library_ends();
// Default ports, the real sleeper and clock, and zero counts.
void reset_rpc_state();

}  // namespace telvorpc::testing
