/*
 * Answers every scene-object query with -1; one function-local static shared by all handles keeps
 * repeated queries from printing more than one line.
 */
#include "DatabaseCharaHandle.h"

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::db {

std::int32_t DatabaseCharaHandle::getSceneObjectHandle() const {
    static ::Varn::Kiva::Engine::SaidOnce reported;
    if (reported.First())
        debugPrintf("[Database] no character database: no scene object for any character\n");
    return -1;
}

}  // namespace vireo::db
