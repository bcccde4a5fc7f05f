/*
 * Publishes the newest content object through one atomic pointer and gives it a service that
 * claims no path. Each constructor ends by publishing its object, and the destructor withdraws it.
 */
#include <app/common/io/DownloadContent.h>

#include <atomic>
#include <new>

#include <util/lib_sys/GlobalNew.h>

namespace vireo::io {
namespace {

std::atomic<DownloadContent*> gCurrent{nullptr};

// This platform sells no downloadable content through a service of its own.
class NoContentService : public ContentService {
public:
    bool isContentPath(const char*) override { return false; }
    std::uint32_t open(const char*, std::int32_t) override { return 0; }
    std::int32_t read(std::uint32_t, void*, std::int32_t) override { return -1; }
    std::int64_t seek(std::uint32_t, std::int64_t, std::int32_t) override { return -1; }
    void close(std::uint32_t) override {}
};

NoContentService gFallback;  // stands in when the tagged allocation fails

}  // namespace

DownloadContent::DownloadContent(const char*, const char*, const char*, const char*, const char*) {
    void* memory = allocateTagged(sizeof(NoContentService), "Vireo.IO.DownloadContent");
    owned_ = memory != nullptr;
    // The service is built in place in the tagged memory. Without memory the static one serves, so
    // service_ is never null.
    service_ = memory ? static_cast<ContentService*>(new (memory) NoContentService) : &gFallback;
    gCurrent.store(this);
}

DownloadContent::DownloadContent(ContentService* service)
    : service_(service ? service : &gFallback), owned_(false) {
    gCurrent.store(this);
}

DownloadContent::~DownloadContent() {
    DownloadContent* self = this;
    // Clears the pointer only if it still names this object; a newer one that has published itself
    // stays.
    gCurrent.compare_exchange_strong(self, nullptr);
    if (owned_) {
        // Memory from allocateTagged is destroyed by hand and then freed; a borrowed service and
        // gFallback are left alone.
        service_->~ContentService();
        ::operator delete(static_cast<void*>(service_));
    }
}

DownloadContent* getDownloadContent() { return gCurrent.load(); }

}  // namespace vireo::io
