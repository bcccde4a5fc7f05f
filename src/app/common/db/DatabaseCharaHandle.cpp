#include "DatabaseCharaHandle.h"

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::db {

std::int32_t DatabaseCharaHandle::getSceneObjectHandle() const {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        debugPrintf("[Database] no character database: no scene object for any character\n");
    return -1;
}

}  // namespace vireo::db
