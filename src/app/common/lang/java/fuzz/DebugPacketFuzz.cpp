// Feeds arbitrary bytes to the script debugger as a client's stream after the handshake:
// packets are framed, read and answered until the stream ends or is refused; nothing may be
// read outside the packets, and the state a session leaves is cleared for the next input.
#include <app/common/lang/java/debug/DebugServer.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::JavaVm::debugprotocol;
    std::vector<std::uint8_t> stream(data, data + size);
    std::vector<std::uint8_t> replies;
    testing::feedClientBytes(stream.data(), stream.size(), &replies);
    resetDebugState();
    return 0;
}
