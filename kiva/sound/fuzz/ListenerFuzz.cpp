// libFuzzer entry over the listener records of the layout tool link (Layout/LinkRecords.txt):
// a mode byte (bit 0 little-endian link), then records, each a little-endian u16 length and
// that many bytes, handed to the listener manager as received. Afterwards the manager updates,
// pans and writes its records back; a speaker layout with more than six speakers or an index
// byte past its count is a fault.
#include <Kiva/Engine/Sd/Layout/Listener.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

namespace Layout = Varn::Kiva::Engine::Sd::Layout;

struct Link : Layout::IToolLink {
    bool little = false;
    std::size_t bytes = 0;
    bool IsLinkActive() const override { return true; }
    bool IsLinkLittleEndian() const override { return little; }
    void SendLinkMessage(const std::uint8_t* data, std::uint32_t size) override {
        for (std::uint32_t i = 0; i < size; ++i) bytes += data[i];
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Link link;
    link.little = (data[0] & 1) != 0;
    Layout::ListenerManager manager(6);
    manager.SetToolLink(&link);
    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::size_t length = std::size_t(data[at] | data[at + 1] << 8);
        at += 2;
        if (length > size - at) break;
        manager.ReceiveMessage(data + at, std::uint32_t(length), link.little);
        at += length;
    }
    manager.Update(16);
    manager.Update(100);
    for (std::int32_t l = 0; l < Layout::kSpeakerLayoutCount; ++l) {
        const Layout::SpeakerLayout& layout = manager.GetLayoutTable(l);
        if (layout.count > Layout::kMaxSpeakers || layout.lowFrequency > 1) std::abort();
        for (std::int32_t i = 0; i < layout.count; ++i)
            if (layout.index[i] >= layout.count) std::abort();
    }
    if (manager.GetSpeakerLayout() < 0 || manager.GetSpeakerLayout() >= Layout::kSpeakerLayoutCount) std::abort();
    float gains[8];
    std::int32_t count;
    for (std::uint8_t flags : {0, 4, 16, 20}) {
        std::uint8_t settings[16] = {};
        settings[12] = flags;
        for (float a : {0.0f, 0.7f, 2.5f}) manager.ComputePan(a, 0.2f, 0.1f, settings, gains);
        manager.ComputePan(1.0f, 0.5f, 0.9f, settings, gains);
    }
    manager.PanByPosition(1.3f, gains, count);
    manager.PanWorldPosition(Varn::Kiva::Engine::Math::Vector(3, 0, -2, 1), gains, count);
    for (std::int32_t id = 0; id < 8; ++id)
        if (Layout::IListener* l = manager.FindListener(id)) l->NotifyLink();
    manager.SendSpeakerLayouts();
    return 0;
}
