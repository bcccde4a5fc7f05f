#include <app/common/loader/TextResourceLoader.h>

#include <new>

#include <app/common/io/FileController.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::loader {

namespace {
constexpr std::uint32_t kReportRole = 10;
constexpr std::int32_t kFileKindText = 13;
TextRegistry gRegistry;
}  // namespace

void setTextRegistry(const TextRegistry& registry) { gRegistry = registry; }
const TextRegistry& textRegistry() { return gRegistry; }

std::uint64_t TextResourceLoader::fileIdOf(const FixedName& name) {
    return FileIdProbe::makeFileId(kFileKindText, name, 0, nullptr);
}

std::int32_t TextResourceLoader::load(const FixedName& name) {
    if (!gRegistry.add) {
        debugPrintf("[Loader] text pack <%s>: there is no text system\n", name.c_str());
        return -1;
    }
    std::int32_t size = 0;
    auto* data =
        static_cast<std::uint8_t*>(io::FileController::loadById(fileIdOf(name), &size, &allocator_, 0, -1));
    if (!data) return -1;
    if (std::size_t(size) < kMinTextPackSize || gRegistry.add(name, data, std::size_t(size)) < 0) {
        ::operator delete(data);
        return -1;
    }
    if (name == FixedName::fromText("mission")) {
        ::operator delete(data);  // the text system keeps its own copy
        return 0;
    }
    ThreadUtil::MutexEx::lock(lock());
    LoaderEntry* entry = acquireEntry();
    if (entry) {
        entry->name = name;
        entry->kind = 0;
        entry->data = data;
    }
    ThreadUtil::MutexEx::unlock(lock());
    if (!entry) {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "テキストリそースパックの最大数を超えました");
        // Registered but not kept: take it back out before its data goes.
        if (gRegistry.remove) gRegistry.remove(name);
        ::operator delete(data);
        return -1;
    }
    return 0;
}

void TextResourceLoader::unload(const FixedName& name) {
    ThreadUtil::MutexEx::lock(lock());
    const bool loaded = findEntry(name, 0) != nullptr;
    ThreadUtil::MutexEx::unlock(lock());
    if (loaded && gRegistry.remove) gRegistry.remove(name);
    unload(name, 0);
}

void TextResourceLoader::unloadNoLock(const FixedName& name, std::int32_t kind) {
    LoaderEntry* entry = findEntry(name, kind);
    if (!entry) return;
    ::operator delete(entry->data);
    entry->data = nullptr;
    entry->name = FixedName{};
    releaseEntry(entry);
}

}  // namespace vireo::loader
