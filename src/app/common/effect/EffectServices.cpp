/*
 * Hands out the installed services, or a static base object when there are none, so callers need
 * no null check.
 */
#include <app/common/effect/EffectServices.h>

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::effect {

namespace {
IEffectServices gAbsent;
std::atomic<IEffectServices*> gInstalled{nullptr};
std::atomic<bool> gSaid{false};
}  // namespace

IEffectServices& effectServices() {
    if (IEffectServices* services = gInstalled.load()) return *services;
    // The exchange lets exactly one thread print the line.
    if (!gSaid.exchange(true))
        debugPrintf("[VIREO EFFECT] no scene, battle or GUI services installed: effects see no objects\n");
    return gAbsent;
}

void setEffectServices(IEffectServices* services) { gInstalled.store(services); }

}  // namespace vireo::effect
