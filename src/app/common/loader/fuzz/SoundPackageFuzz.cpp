// libFuzzer entry over the sound-package chunk processing. Input: byte 0 picks the chunk
// size (16 << (byte % 13) bytes), the rest is the file as it streams in. Every chunk buffer
// ends where its data ends; each announced sub-block must lie inside the block, which is
// read through. The same file then goes through the sound layer's load from the memory
// bank's cache, whose children must lie inside the block as well, with the bank's counts
// back at 0 afterwards.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <app/common/loader/TextureStreamReadListener.h>
#include <app/common/sound/MemoryBank.h>
#include <app/common/sound/ResourceLoader.h>

namespace {

namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

class Buffers : public vireo::io::IFileStreamBufferAllocator {
public:
    void releaseStreamBuffer(void* buffer) override { delete[] static_cast<std::uint8_t*>(buffer); }
};

class Client : public vireo::loader::ILoadVideoMemoryListener {
public:
    explicit Client(std::uint32_t blockSize) : blockSize_(blockSize) {}
    void onEntryLoaded(const FixedName&, vireo::loader::StreamHandle* sub) override {
        const auto* p = static_cast<const std::uint8_t*>(sub->GetAddress());
        for (std::uint32_t i = 0; i < sub->GetSize(); i += 61) sum_ += p[i];
        if (sub->GetSize() > blockSize_) __builtin_trap();
    }

private:
    std::uint32_t blockSize_;
    std::uint32_t sum_ = 0;
};

void readThrough(Alt::IHandle* block, std::uint32_t* sum) {
    const auto* p = static_cast<const std::uint8_t*>(block->Lock());
    for (std::uint32_t i = 0; i < block->GetSize(); i += 61) *sum += p[i];
    block->Unlock();
}

// The cached path of the sound layer's load over the same bytes.
void loadFromCache(const std::uint8_t* file, std::size_t length, Alt::ISpace* space) {
    using namespace vireo::sound;
    MemoryBank::setInstance(new MemoryBank(space));
    MemoryBank* bank = MemoryBank::getInstance();
    Alt::IHandle* block = bank->allocate(std::int32_t(length));
    if (block) {
        std::memcpy(block->Lock(), file, length);
        block->Unlock();
        bank->account(block, true);
        const FixedName key = FixedName::fromText("se_fuzz");
        bank->release(block, key);
        SoundPackItem storage[8];
        SoundPackItemList items;
        items.items = storage;
        items.capacity = 8;
        ResourceLoader loader;
        Alt::IHandle* loaded = loader.load(key, &items);
        std::uint32_t sum = 0;
        if (loaded != nullptr && loaded != block) __builtin_trap();
        if (!loaded && items.count != 0) __builtin_trap();
        for (std::int32_t i = 0; i < items.count; ++i) {
            Alt::IHandle* child = items.items[i].child;
            const auto* base = static_cast<const std::uint8_t*>(block->GetAddress());
            const auto* at = static_cast<const std::uint8_t*>(child->GetAddress());
            if (at < base || at + child->GetSize() > base + block->GetSize()) __builtin_trap();
            readThrough(child, &sum);
            block->ReleaseSubHandle(child);
        }
        if (loaded) bank->release(loaded, FixedName{});
        if (bank->usedBytes() != 0 || bank->cachedCount() != 0) __builtin_trap();
    }
    MemoryBank::setInstance(nullptr);
}

Alt::ISpace* space() {
    static Alt::ISpace* s = Alt::createSystemHeapSpace("SoundPackageFuzz");
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    const std::size_t chunk = std::size_t(16) << (data[0] % 13);
    const std::uint8_t* file = data + 1;
    const std::size_t length = size - 1;
    vireo::loader::setSoundStreamSpace(space());
    const std::uint32_t rounded = std::uint32_t((length + 127) & ~std::size_t(127));
    Client client(rounded);
    vireo::loader::VideoMemoryLoadListener listener(0x0200000001, &client);
    Buffers buffers;
    if (listener.onBegin(&buffers, std::int32_t(length)) > 0) {
        for (std::size_t at = 0; at < length; at += chunk) {
            const std::size_t n = length - at < chunk ? length - at : chunk;
            auto* buffer = new std::uint8_t[n];
            std::memcpy(buffer, file + at, n);
            listener.onData(buffer, std::int32_t(at), std::int32_t(n));
        }
        listener.onEnd();
    }
    listener.releaseHandle();
    vireo::loader::setSoundStreamSpace(nullptr);
    loadFromCache(file, length, space());
    return 0;
}
