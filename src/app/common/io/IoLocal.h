// Report helpers of the file-access code; private to this folder.
#pragma once
#include <util/lib_sys/DebugLog.h>

namespace vireo::io {

// Role of file-access reports: the application layer's system programmer.
constexpr std::uint32_t kIoReportRole = 8;

}  // namespace vireo::io

// Bad data or a failed operation, reported and then returned from by the caller.
#define VIREO_IO_REPORT(...) ::vireo::reportDebugError(nullptr, __FILE__, __LINE__, ::vireo::io::kIoReportRole, __VA_ARGS__)
