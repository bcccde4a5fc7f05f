// libFuzzer entry over the layout tool link as the layout manager receives it: a mode byte
// (bit 0 little-endian link, bit 1 with a listener manager for the listener kinds), then the
// message stream, handed over in a buffer of exactly its length. Afterwards the manager runs
// a frame, reports its data and statistics and sends its settings; a page count past the
// capacity or a page holding more objects than its nodes is a fault.
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

namespace Layout = Varn::Kiva::Engine::Sd::Layout;

std::size_t gSentBytes = 0;
std::int32_t Count(const std::uint8_t* data, std::int32_t length) {
    for (std::int32_t i = 0; i < length; ++i) gSentBytes += data[i];
    return length;
}

constexpr std::int32_t kPages = 4;
constexpr std::int32_t kObjects = 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 65536) return 0;
    Layout::ListenerManager listeners(4);
    Layout::LayoutManager manager(kPages, kObjects, 2);
    manager.SetLinkLittleEndian((data[0] & 1) != 0);
    manager.SetLinkActive(true);
    manager.SetLinkSender(&Count);
    if (data[0] & 2) {
        listeners.SetToolLink(&manager);
        manager.SetListenerManager(&listeners);
    }
    const std::size_t length = size - 1;
    std::unique_ptr<std::uint8_t[]> stream(new std::uint8_t[length ? length : 1]);
    if (length) std::memcpy(stream.get(), data + 1, length);
    manager.ReceiveMessages(stream.get(), std::int32_t(length));

    listeners.Update(16);
    manager.PreUpdate(16);
    manager.PostUpdate();
    std::int32_t stats[Layout::LayoutManager::kStatisticsWords];
    manager.GetStatistics(stats);
    if (stats[0] > kPages || stats[3] > kObjects + 2) std::abort();
    std::uint8_t record[256];
    manager.BeginDataIteration();
    for (int i = 0; i < 64 && manager.GetNextData(record, sizeof record) > 0; ++i) {
    }
    manager.SendSettings();
    manager.SendRequest();
    return 0;
}
