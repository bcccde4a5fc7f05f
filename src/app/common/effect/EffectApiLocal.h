// Shared by the effect API's files: the manager under its lock, and the mapping of request
// flags to effect flags.
#pragma once
#include "EffectManager.h"
#include "object/SimpleEffect.h"

#include <util/lib_sys/ThreadUtil.h>

namespace vireo::effect::api_detail {

// Holds the manager's lock for a scope; manager is null (and nothing held) without one.
struct Locked {
    Locked() : manager(EffectManager::getInstance()) {
        if (manager) ThreadUtil::MutexEx::lock(manager->mutex());
    }
    ~Locked() {
        if (manager) ThreadUtil::MutexEx::unlock(manager->mutex());
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    EffectManager* manager;
};

// Records a call made while there is no manager (see testing::takeStandInCalls).
void recordStandIn(const char* call, std::int32_t handle, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0);

void applyCreationFlags(EffectManager& manager, SimpleEffect& effect, std::int32_t handle, std::uint32_t flags);
void queueWords(EffectManager& manager, std::uint32_t id, std::int32_t handle, std::int32_t w0 = 0,
                std::int32_t w1 = 0, std::int32_t w2 = 0, std::int32_t w3 = 0);

}  // namespace vireo::effect::api_detail
