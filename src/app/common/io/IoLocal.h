// Report helpers of the file-access code; private to this folder.
#pragma once
#include <util/lib_sys/DebugLog.h>

#include <cstdint>

namespace vireo::io {

struct DirectoryEntry;

// The plain file system under the file-system method and the content-file table: handles
// of the file system, -1 for none; results as FileControllerMethod.h documents them.
std::int32_t plainOpen(const char* path, std::int32_t mode);
std::int32_t plainRead(std::int32_t handle, void* buffer, std::int32_t length);
std::int32_t plainWrite(std::int32_t handle, const void* buffer, std::int32_t length);
std::int64_t plainSeek(std::int32_t handle, std::int64_t offset, std::int32_t whence);
std::int32_t plainCheckSize(std::int32_t handle);
void plainClose(std::int32_t handle);
bool plainRemove(const char* path);
std::int32_t plainListDirectory(const char* path, DirectoryEntry* entries, std::int32_t maxCount);

// Role of file-access reports: the application layer's system programmer.
constexpr std::uint32_t kIoReportRole = 8;

}  // namespace vireo::io

// Bad data or a failed operation, reported and then returned from by the caller.
#define VIREO_IO_REPORT(...) ::vireo::reportDebugError(nullptr, __FILE__, __LINE__, ::vireo::io::kIoReportRole, __VA_ARGS__)
