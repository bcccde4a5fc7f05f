// The platform's service for downloadable content: it may claim paths and serve them itself.
// This platform has none: the service claims no path, opens nothing and reads nothing. The
// game's initialisation makes one DownloadContent and publishes it; the content-file table
// (ContentFileTable.h) asks it about every path. Any thread once made.
#pragma once
#include <cstdint>

namespace vireo::io {

// What a platform's content service does. Handles are the service's own, 0 for none.
class ContentService {
public:
    virtual ~ContentService() = default;
    virtual bool isContentPath(const char* path) = 0;
    // 0 when the path cannot be opened.
    virtual std::uint32_t open(const char* path, std::int32_t mode) = 0;
    // Bytes placed in buffer, or -1.
    virtual std::int32_t read(std::uint32_t handle, void* buffer, std::int32_t length) = 0;
    // The new position, or -1. whence is 0, 1 or 2 (begin, current, end).
    virtual std::int64_t seek(std::uint32_t handle, std::int64_t offset, std::int32_t whence) = 0;
    virtual void close(std::uint32_t handle) = 0;
};

class DownloadContent {
public:
    // The platform's own service ("Vireo.IO.DownloadContent"). The folders and the three
    // identification texts name the content on platforms that have a service; unused here.
    DownloadContent(const char* patchFolder, const char* contentFolder, const char* title,
                    const char* publisher, const char* key);
    // Serves through a given service (borrowed: it must outlive this object).
    explicit DownloadContent(ContentService* service);
    // Clears the published pointer when it names this object.
    ~DownloadContent();
    DownloadContent(const DownloadContent&) = delete;
    DownloadContent& operator=(const DownloadContent&) = delete;

    bool isContentPath(const char* path) { return service_->isContentPath(path); }
    std::uint32_t open(const char* path, std::int32_t mode) { return service_->open(path, mode); }
    std::int32_t read(std::uint32_t handle, void* buffer, std::int32_t length) {
        return service_->read(handle, buffer, length);
    }
    std::int64_t seek(std::uint32_t handle, std::int64_t offset, std::int32_t whence) {
        return service_->seek(handle, offset, whence);
    }
    void close(std::uint32_t handle) { service_->close(handle); }

private:
    ContentService* service_;
    bool owned_;
};

// The newest DownloadContent made, or null.
DownloadContent* getDownloadContent();

}  // namespace vireo::io
