/*
 * Loads one character model into a loader entry: the model file and its texture are read on the
 * calling thread, then the resource node is built in slices on the main thread while the caller
 * waits. The texture handle is reserved before the model file is read and passed to the build as
 * an option. Blocks, sizes and node end up in the entry, which frees them on release. A model file
 * that can't be read undoes the load, while a failed texture or node build leaves the model loaded
 * without that part.
 */
#include <app/common/loader/ChrLoader.h>

#include <cstdio>

#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/io/FileController.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/loader/MainThreadTicket.h>
#include <app/common/loader/TextureStreamReadListener.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <plat/os/Thread.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::loader {

namespace {

constexpr const char* kChrLabel = "Vireo.Resource.Chr";
constexpr std::uint32_t kEffectPackCount = 8;
constexpr std::uint32_t kBusySleepMs = 10;

std::uint64_t modelFileId(const FixedName& name, std::uint32_t number, const char* type) {
    return FileIdProbe::makeFileId(0, name, number, type);
}

class ChrTextureListener : public TextureStreamReadListener {
public:
    ChrTextureListener(std::int32_t category, std::uint64_t id) : TextureStreamReadListener(category, id, nullptr) {
        setLabel(kChrLabel);
    }
};

// The stream's block and its video charge go back.
void dropStream(ChrTextureListener& stream) {
    if (!stream.handle()) return;
    stream.unlockHandle();
    stream.releaseHandle();
}

void requestEffectPacks(ChrLoader& loader, const FixedName& model, std::uint32_t mask, std::int32_t category) {
    EffectLoader* effects = loader.effectLoader();
    if (!effects) return;
    // Bit i of the mask asks for pack i: a mask of 5 loads packs 0 and 2 and skips the rest. The
    // longest name is 16 characters, an underscore and one digit, which fits the 24 bytes.
    for (std::uint32_t i = 0; i < kEffectPackCount; ++i) {
        if (!(mask & (1u << i))) continue;
        char name[24];
        std::snprintf(name, sizeof name, "%.16s_%u", model.chars, i);
        effects->loadPack(FixedName::fromText(name), modelFileId(model, i, "vfx"), 1, modelFileId(model, i, "eft"), 0,
                          category, -1);
    }
}

}  // namespace

void readChrModel(const ChrModelRead& read) {
    ChrLoader& loader = *read.loader;
    LoaderEntry* entry = read.entry;
    const std::int32_t category = read.category == 12 ? kChrCategoryPop : read.category;
    char text[24];
    std::snprintf(text, sizeof text, "c_%.16s", read.model.chars);

    // The lock may be null. When present it is held from the texture reservation until the build
    // is posted, and the failure path has to let it go as well.
    ThreadUtil::MutexEx* registration = loader.registrationLock();
    if (registration) ThreadUtil::MutexEx::lock(registration);
    ChrTextureListener stream(category, modelFileId(read.model, 0, "dds"));
    stream.preAllocHandle();
    LoaderFileMemoryAllocatorResource allocator(Varn::Kiva::Engine::Memory::Alternative::GetResourceSeparateHeap(),
                                                kChrLabel);
    std::int32_t size = 0;
    void* data = io::FileController::instance()
                     ? io::FileController::loadById(modelFileId(read.model, 0, "trb"), &size, &allocator, 0, -1)
                     : nullptr;
    MovableHandle* block = data ? allocator.takeHandle() : nullptr;
    // A block can exist although the size is zero or negative, so it is unlocked and freed here
    // before the entry is given up.
    if (!block || size <= 0) {
        if (block) {
            block->Unlock();
            freeMovableHandle(block);
        }
        dropStream(stream);
        if (registration) ThreadUtil::MutexEx::unlock(registration);
        debugPrintf("ChrLoader: %s has no \"trb\" file to read\n", text);
        // Nothing of the model stays: an acquired entry goes back (its count stays).
        if (!read.entryGiven) {
            ThreadUtil::MutexExLock hold(loader.lock());
            entry->name = FixedName{};
            loader.releaseEntry(entry);
        } else {
            entry->name = read.model;
        }
        return;
    }
    entry->data = data;
    entry->parts[0] = block;
    entry->partSizes[0] = size;
    // The video size is recorded before the texture is read and goes back to 0 if that read fails.
    entry->partSizes[kVideoPart] = stream.handleSize();
    if (AppGameMemoryStateChecker* checker = loaderMemoryChecker()) checker->addMainMemory(category, size);
    if (stream.handle()) {
        stream.read();
        // A texture file that did not read whole binds nothing.
        if (stream.streamError() != 0) {
            dropStream(stream);
            entry->partSizes[kVideoPart] = 0;
        }
    }
    // The build and its ticket live in this stack frame and the main thread gets their address, so
    // the function must not return before the build has a result.
    NodeBuild build{};
    build.target.creationData = block;
    build.state.option = stream.handle();
    build.textName = FixedName::fromText(text);
    MainTicket ticket;
    postTicket(&ticket, &runNodeBuild, reinterpret_cast<std::uintptr_t>(&build));
    if (!read.entryGiven) requestEffectPacks(loader, read.model, read.effectMask, category);
    if (registration) ThreadUtil::MutexEx::unlock(registration);

    // The build runs time-sliced on the main thread: posted again until it ends.
    for (;;) {
        if (ticketRan(ticket)) {
            // Result 0 means unfinished. With results 0, 0 and 1 the build is posted three times
            // in all, and only 1 yields a node.
            if (build.state.result != 0) break;
            postTicket(&ticket, &runNodeBuild, reinterpret_cast<std::uintptr_t>(&build));
            continue;
        }
        if (loader.hooks().waitFrameInterval)
            loader.hooks().waitFrameInterval();
        else
            waitLoaderInterval();
    }
    ResourceNode* node = build.state.result == 1 ? build.target.node : nullptr;
    if (!node)
        debugPrintf("ChrLoader: the node build of %s failed; the model stays loaded without a node\n", text);
    {
        // The node may read the file in place: the block stays pinned until the entry's
        // release frees it; only the data word is cleared.
        ThreadUtil::MutexExLock hold(loader.lock());
        entry->node = node;
        entry->data = nullptr;
    }
    if (stream.handle()) {
        stream.unlockHandle();
        // Without a node there is nothing to bind the texture to, but its handle still goes into
        // the entry below so that the release finds it.
        if (node) {
            while (loader.hooks().renderDeviceBusy && loader.hooks().renderDeviceBusy())
                plat::os::sleepMilliseconds(kBusySleepMs);
            postNoWait(&runApplyTexture, reinterpret_cast<std::uintptr_t>(node),
                       reinterpret_cast<std::uintptr_t>(stream.handle()), 0);
        }
    }
    ThreadUtil::MutexExLock hold(loader.lock());
    entry->parts[kVideoPart] = stream.handle();
    // The name is written last, under the lock, once node and blocks are in place.
    entry->name = read.model;
}

}  // namespace vireo::loader
