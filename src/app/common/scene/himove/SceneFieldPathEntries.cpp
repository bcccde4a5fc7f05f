/*
 * Passes path-search calls on to functions the field installs, and gives a neutral answer while
 * none are installed. Every call goes through services(), whose acquire load pairs with the
 * release store in the setter, so a caller that sees the flag also sees the filled table.
 */
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/himove/SceneFieldPathEntries.h>

#include <atomic>

namespace vireo::scene {
namespace {

// Installed once at start-up, read from the scene's and the field's threads.
std::atomic<bool> gInstalled{false};
FieldPathEntryServices gServices{};

const FieldPathEntryServices* services() {
    if (gInstalled.load(std::memory_order_acquire)) return &gServices;
    detail::logAbsentOnce("the field's path-search entries");
    return nullptr;
}

}  // namespace

void setFieldPathEntryServices(const FieldPathEntryServices& services) {
    // Lowered before the copy so that calls arriving meanwhile take the absent path instead of
    // picking up the table.
    gInstalled.store(false, std::memory_order_release);
    gServices = services;
    // A table without query counts as not installed. That lets queryPathSearchEntry call query
    // without a null test, while the other members are tested one by one.
    gInstalled.store(services.query != nullptr, std::memory_order_release);
}

bool registerPathSearchEntry(const FixedName& key, const Varn::Kiva::Engine::Math::Vector& point,
                             std::uint32_t allowedMask, std::uint32_t forbiddenMask, SceneObject* object) {
    const FieldPathEntryServices* s = services();
    return s != nullptr && s->registerEntry != nullptr &&
           s->registerEntry(key, point, allowedMask, forbiddenMask, object);
}

bool requestPathSearchEntry(const FixedName& key, const Varn::Kiva::Engine::Math::Vector& origin,
                            const Varn::Kiva::Engine::Math::Vector& direction, float distance) {
    const FieldPathEntryServices* s = services();
    return s != nullptr && s->requestEntry != nullptr && s->requestEntry(key, origin, direction, distance);
}

bool queryPathSearchEntry(const FixedName& key, SceneObject* object, bool release,
                          FieldPathEntryAnswer* out) {
    *out = FieldPathEntryAnswer{};
    const FieldPathEntryServices* s = services();
    // Nothing was registered without the field: the entry counts as finished, found nothing.
    if (s == nullptr) return true;
    return s->query(key, object, release, out);
}

void releasePathSearchEntry(const FixedName& key) {
    const FieldPathEntryServices* s = services();
    if (s != nullptr && s->release != nullptr) s->release(key);
}

}  // namespace vireo::scene
