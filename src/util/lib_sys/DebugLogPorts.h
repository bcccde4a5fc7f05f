// Where the debug log's datagrams go. Tests point them at ports the system handed out, so
// that two runs on one machine never share the fixed ports.
#pragma once
#include <cstdint>

namespace vireo::testing {
// Loopback ports in host order; kDebugLogPortA and kDebugLogPortB until set. resetDebugLog
// leaves them as they are.
void setLogPorts(std::uint16_t portA, std::uint16_t portB);
void logPorts(std::uint16_t* portA, std::uint16_t* portB);
}  // namespace vireo::testing
