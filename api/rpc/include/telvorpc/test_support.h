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
// The port-mapper ports asked: `standard` for every host, `soft_kernel` for the hosts of the
// SfkHosts list (111 and 1111 outside tests).
void set_portmapper_ports(uint16_t standard, uint16_t soft_kernel);
// How often connections initialised and ended the RPC library.
unsigned library_inits();
unsigned library_ends();
// Default ports, the real sleeper and zero counts.
void reset_rpc_state();

}  // namespace telvorpc::testing
