/*
 * Finds or adds a unit instance by comparing fixed-size key arrays built from control lists.
 * CreateInstance and FindInstance both go through BuildKeys, so equal lists give equal bytes, and
 * searches walk the chain under the given root. CreateInstance does not look for an existing
 * match, so a caller that wants sharing calls FindInstance first.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Pool/UnitInstancePool.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Pool {

bool UnitInstancePool::BuildKeys(const Context* context, const ControlListEntry* list, std::uint32_t count,
                                 std::uint32_t keys[kKeyCount]) {
    // Longer lists would write past the item's keys.
    if (count > kKeyCount) return false;
    std::uint32_t built[kKeyCount];
    for (std::uint32_t i = 0; i < kKeyCount; ++i) built[i] = kUnusedKey;
    for (std::uint32_t i = 0; i < count; ++i) {
        // A null context fails at the first entry, while an empty list needs no context and gives
        // eight unused keys.
        const Control::ControlModule* module = context ? context->FindControlModule(list[i].name) : nullptr;
        if (!module) {
            char message[160];
            std::snprintf(message, sizeof message, "[UnitInstancePool] unknown control. name(%s)",
                          list[i].name ? list[i].name : "");
            Common::Io::StopProgram(message);
        }
        // Module index 3 with control id -1 gives 0x0003FFFF; without the 16-bit cast the sign
        // extension would overwrite the index.
        built[i] = (static_cast<std::uint32_t>(module->index) << 16) | static_cast<std::uint16_t>(list[i].controlId);
    }
    std::memcpy(keys, built, sizeof built);
    return true;
}

std::uint32_t UnitInstancePool::CreateInstance(std::uint32_t root, const Context* context,
                                               const ControlListEntry* list, std::uint32_t count, void* data) {
    std::uint32_t keys[kKeyCount];
    // Checked before CreateLinkKey, so a refused list leaves no unfilled item in the chain.
    if (!root || !BuildKeys(context, list, count, keys)) return 0;
    const std::uint32_t item = CreateLinkKey(root);
    auto* value = static_cast<Item*>(GetValue(item));
    std::memcpy(value->keys, keys, sizeof keys);
    value->data = data;
    return item;
}

std::uint32_t UnitInstancePool::FindInstance(std::uint32_t root, const Context* context, const ControlListEntry* list,
                                             std::uint32_t count) const {
    std::uint32_t keys[kKeyCount];
    if (!root || !BuildKeys(context, list, count, keys)) return 0;
    // All eight keys are compared in place: the same controls in another order do not match, nor
    // does a shorter list.
    for (std::uint32_t item = GetLinkKeyHead(root); item; item = GetNextLinkKey(item))
        if (std::memcmp(GetItem(item)->keys, keys, sizeof keys) == 0) return item;
    return 0;
}

std::uint32_t UnitInstancePool::FindInstanceByData(std::uint32_t root, const void* data) const {
    if (!root) return 0;
    // Matches by pointer, not contents, and returns the first hit in the chain.
    for (std::uint32_t item = GetLinkKeyHead(root); item; item = GetNextLinkKey(item))
        if (GetItem(item)->data == data) return item;
    return 0;
}

// Item 0 gives null, so a failed find can be passed straight in.
void* UnitInstancePool::GetUnitInstanceData(std::uint32_t item) const { return item ? GetItem(item)->data : nullptr; }

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Pool
