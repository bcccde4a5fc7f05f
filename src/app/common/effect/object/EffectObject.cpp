/*
 * Gives each effect object a uid from a global registry of 1024 nodes, along with a name and an
 * active value. The constructor claims a node and packs its generation and index into the uid; the
 * destructor takes the index back out and releases the node. The registry has to exist before an
 * object is built for it to get an id; with none, or with no node to spare, construction still
 * completes and the uid keeps its initial value.
 */
#include <app/common/effect/object/EffectObject.h>

#include <util/lib_gf/GfIdNodeList.h>
#include <plat/os/Process.h>

#include <cstring>
#include <new>

namespace vireo::effect {

namespace {

constexpr std::uint16_t kRegistryCapacity = 1024;
Gf::GfIdNodeList* gRegistry = nullptr;

}  // namespace

void createEffectObjectRegistry() {
    if (gRegistry) return;
    gRegistry = new (std::nothrow) Gf::GfIdNodeList(kRegistryCapacity);
}

void destroyEffectObjectRegistry() {
    delete gRegistry;
    gRegistry = nullptr;
}

bool hasEffectObjectRegistry() { return gRegistry != nullptr; }

bool hasFreeEffectObjectId() { return gRegistry && gRegistry->usedCount() < gRegistry->capacity(); }

EffectObject::EffectObject() {
    std::memset(name_, 0, sizeof(name_));
    setName("EffectObject");
    if (gRegistry) {
        if (Gf::GfIdNodeList::Node* node = gRegistry->allocate()) {
            // The uid carries the generation as read, before the node advances it.
            uid_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(node->generation) << 16 | node->index);
            // Advancing now means the next object given this node gets another uid. Generation 3
            // at index 5 makes 0x00030005 here; the upper half differs next time.
            Gf::GfIdNodeList::advanceGeneration(node);
        }
    }
    active_ = 1;
}

EffectObject::~EffectObject() {
    if (uid_ == -1 || !gRegistry) return;
    const std::uint32_t index = static_cast<std::uint32_t>(uidIndex(uid_));
    if (index >= gRegistry->capacity())
        plat::os::fatal("[EffectObject] uid %08x names index %u outside the registry (corrupted object?)",
                        static_cast<std::uint32_t>(uid_), index);
    // An id of an earlier registry (destroyed and made again meanwhile) is not in use: nothing to give back.
    gRegistry->removeAt(index);
}

void EffectObject::setActive(std::int32_t active, std::int32_t, std::int32_t, std::int32_t) { active_ = active; }

void EffectObject::setName(const char* text) {
    // strncpy adds no terminator when the text fills kMaxNameLength, so the end of the name comes
    // from this zero fill.
    std::memset(name_, 0, sizeof(name_));
    if (!text) return;
    std::strncpy(name_, text, kMaxNameLength);
}

}  // namespace vireo::effect
