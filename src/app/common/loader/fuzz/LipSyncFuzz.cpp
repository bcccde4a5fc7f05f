// libFuzzer entry over lip-sync data: the input is both a voice resource's data (chunk offset
// at byte 16) and a pack file (an XKQ package). Every read through the accessor must lie
// inside the block it names.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <app/common/loader/LipSyncResourceLoader.h>
#include <util/lib_sys/ThreadUtil.h>

using namespace vireo::loader;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

namespace {

void checkInside(const LipSyncResourceManipulator& read, const std::uint8_t* base, std::size_t size) {
    if (!read.block()) return;
    // An empty entry at the very end points just past the data.
    if (read.data() < base || read.data() > base + size) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        vireo::ThreadUtil::initialize();
        return true;
    }();
    (void)ready;
    if (size > (1u << 20)) return 0;
    LipSyncResourceLoader loader;
    std::vector<std::uint8_t> voice(data, data + size);
    Alt::Handle voiceBlock(voice.data(), std::uint32_t(voice.size()));
    loader.registerVoiceData(FixedName::fromText("vo_line"), &voiceBlock);
    {
        LipSyncResourceManipulator read(&loader, FixedName{}, FixedName::fromText("vo_line"));
        checkInside(read, voice.data(), voice.size());
        if (read.block() && std::memcmp(read.data(), "SRD", 3) != 0) __builtin_trap();
    }
    std::vector<std::uint8_t> package(data, data + size);
    // A fixed-memory block: giving it back frees nothing, so it may live on the stack.
    Alt::Handle packBlockStorage(package.data(), std::uint32_t(package.size()));
    Alt::Handle* packBlock = &packBlockStorage;
    const FixedName pack = FixedName::fromText("sk_fuzz");
    if (loader.addPack(pack, packBlock, std::uint32_t(package.size()), -1, 6)) {
        for (const char* name : {"talk_a", "vo_line", "", "zzzzzzzzzzzzzzz"}) {
            LipSyncResourceManipulator read(&loader, pack, FixedName::fromText(name));
            // A voice entry's name reads the voice block, never the pack.
            if (read.block() == &voiceBlock)
                checkInside(read, voice.data(), voice.size());
            else
                checkInside(read, package.data(), package.size());
        }
        loader.release(pack);
    }
    loader.unregisterVoiceData(FixedName::fromText("vo_line"));
    return 0;
}
