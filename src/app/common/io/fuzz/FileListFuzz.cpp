// libFuzzer entry over the file-list checker and the packed image reads. Input: u32 list
// length L (little-endian), L bytes of list, then the image archive. Every input must end
// in a registered or refused list, and every entry of a registered list must load, stream
// or fail without touching memory it does not own; nothing may be left allocated.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <app/common/io/FileController.h>
#include <app/common/io/FileList.h>
#include <app/common/io/FileStreamListener.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

namespace {

using namespace vireo::io;

constexpr std::uint32_t kStreamRegion = 3 * 1024 * 1024;
constexpr std::uint32_t kEntriesTried = 16;

class ReleasingListener : public FileStreamListener {
public:
    std::int32_t onBegin(IFileStreamBufferAllocator* allocator, std::int32_t) override {
        allocator_ = allocator;
        return 1;
    }
    void onData(std::uint8_t* buffer, std::int32_t, std::int32_t length) override {
        if (length > 0) checksum_ += buffer[0] + buffer[length - 1];
        allocator_->releaseStreamBuffer(buffer);
    }
    void onEnd() override {}
    void onError(std::int32_t) override {}

private:
    IFileStreamBufferAllocator* allocator_ = nullptr;
    std::uint32_t checksum_ = 0;
};

FileController* controller() {
    static FileController* c = [] {
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
        static std::vector<unsigned char> streams(kStreamRegion);
        const std::uint32_t third = kStreamRegion / 3;
        auto* made = new FileController(streams.data(), third, streams.data() + third, 2 * third);
        static plat::fs::testing::TempFolder folder;  // removed at exit
        made->setDataFolders(folder.Path(), 0);
        if (!plat::fs::createFolders((std::string(folder.Path()) + "/sys").c_str())) std::abort();
        made->setDefaultMethodIndex(kMethodImage);
        return made;
    }();
    return c;
}

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

bool writeArchive(const std::uint8_t* bytes, std::size_t size) {
    char path[512];
    std::snprintf(path, sizeof path, "%s/sys/img.bin", controller()->dataFolder(0));
    plat::fs::Handle h = plat::fs::open(path, plat::fs::kOpenWrite | plat::fs::kOpenCreate | plat::fs::kOpenTruncate);
    if (h == plat::fs::kInvalidHandle) return false;
    bool ok = size == 0 || plat::fs::write(h, bytes, std::int64_t(size)) == std::int64_t(size);
    plat::fs::close(h);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::size_t listSize = le32(data);
    if (listSize > size - 4) listSize = size - 4;
    // The list must stay put while registered: a copy of exactly its bytes, so reads past
    // its end are caught.
    std::vector<std::uint8_t> list(data + 4, data + 4 + listSize);
    if (!writeArchive(data + 4 + listSize, size - 4 - listSize)) return 0;

    FileController* c = controller();
    std::int32_t added = c->addFileList(8, list.data(), std::uint32_t(list.size()), "sys/img.bin", 0, 0, 0);
    FileListView view;
    const bool checked = checkFileList(list.data(), list.size(), true, &view);
    if ((added >= 0) != checked) std::abort();  // registration must agree with the checker
    if (added < 0) return 0;

    for (std::uint32_t i = 0; i < view.entryCount && i < kEntriesTried; ++i) {
        FileListEntry e = fileListEntry(view, i);
        if (e.idLow == 0 && e.idHigh == 0) continue;  // id 0 is a caller's mistake, not data
        char name[256];
        c->resolveId(e.idLow, e.idHigh, name, sizeof name, nullptr);
        std::int32_t loaded = 0;
        void* bytes = FileController::loadById(std::uint64_t(e.idHigh) << 32 | e.idLow, &loaded,
                                               FileMemoryAllocatorDefault::instance(), 0, -1);
        if (bytes) FileMemoryAllocatorDefault::instance()->release(bytes);
        ReleasingListener listener;
        FileController::readStreamById(e.idLow, e.idHigh, &listener, -1);
    }
    c->removeFileList(list.data());
    if (c->fileObjectsInUse() != 0) std::abort();
    return 0;
}
