/*
 * Keeps three names behind one mutex: the current one is copied in and out, while a pending one is
 * handed over once, because take() copies and clears it under a single lock.
 */
#include <app/common/db/chara/DatabaseResourceNames.h>

#include <mutex>

namespace vireo::db {

namespace {

std::mutex gLock;
FixedName gCurrentCharaSet{};
FixedName gPendingBgSet{};
FixedName gPendingCharaSet{};

// An empty pending name means no override: the result is false and *out keeps its old value.
bool take(FixedName& pending, FixedName* out) {
    std::lock_guard<std::mutex> hold(gLock);
    if (pending.isEmpty()) return false;
    *out = pending;
    pending = FixedName{};
    return true;
}

}  // namespace

FixedName getCurrentCharaSetName() {
    std::lock_guard<std::mutex> hold(gLock);
    return gCurrentCharaSet;
}

void setCurrentCharaSetName(const FixedName& name) {
    std::lock_guard<std::mutex> hold(gLock);
    gCurrentCharaSet = name;
}

void setPendingOverrideNames(const FixedName& bgSet, const FixedName& charaSet) {
    std::lock_guard<std::mutex> hold(gLock);
    gPendingBgSet = bgSet;
    gPendingCharaSet = charaSet;
}

bool takePendingBgSetOverride(FixedName* out) { return take(gPendingBgSet, out); }
bool takePendingCharaSetOverride(FixedName* out) { return take(gPendingCharaSet, out); }

}  // namespace vireo::db
