// The script debugger server: one debugger at a time on a port of this machine, in the
// Java Debug Wire Protocol. Script contexts are its threads (one for each pooled context,
// one more for every other), loaded script classes its types; breakpoints and steps go by
// the classes' line tables. Stepping is by line or by instruction, into, over or out.
#pragma once
#include <cstdint>
#include <vector>

#include "DebugPacket.h"

namespace vireo::JavaVm::debugprotocol {

// The reply to one command packet, or false when its data is malformed (the debugger is then
// disconnected). Any thread; the interpreter's side waits on the same state.
bool answerCommand(const Packet& command, std::vector<std::uint8_t>* reply);

// Serves debuggers on 127.0.0.1:port until stop() answers true (polled a few times a second).
// listener receives the listening socket (the caller closes it after this returns); a port
// another program holds is named once and nothing is served.
void serveDebuggers(std::uint16_t port, int* listener, bool (*stop)());

// The state a debugger leaves behind: requests cleared, every context let go. Called when a
// debugger goes away.
void resetDebugState();

// Sends the debugger (when one is attached) the machine's end, before the game closes.
void sendMachineEnd();

namespace testing {
// Feeds packet bytes as a client's stream would: the replies, and whether the reader kept
// the client (false: it would be disconnected).
bool feedClientBytes(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>* replies);
// As if a debugger attached (on) or went away (off), with no socket: events go nowhere.
void attachWithoutClient(bool on);
}  // namespace testing

}  // namespace vireo::JavaVm::debugprotocol
