/*
 * Turns leaves into effects by kind, and lists of leaf instances into groups. Create sends each
 * kind to the matching static creator; CreateGroup picks a kind for each member and goes back
 * through Create, so an override of Create also serves the children of groups.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leafins.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Effect/GroupEffect.h>
#include <Kiva/Engine/Vfx/Kax/Effect/UnconformableEffect.h>
#include <Kiva/Engine/Vfx/Kax/EffectFactory.h>
#include <Kiva/Engine/Vfx/Kax/Leaf.h>

#include <cinttypes>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax {

BaseUpdatableEffect* EffectFactory::Create(std::uint32_t kind, const Data::BaseLeaf* leaf, Leaf* resolver,
                                           std::uint32_t callerWord) {
    switch (kind) {
    // Effects made here have no parent, hence the null first argument.
    case kKindUnconformable: return UnconformableEffect::CreateEffect_Static_(nullptr, callerWord, leaf, resolver);
    case kKindEffect: return Effect::CreateEffect_Static_(nullptr, callerWord, leaf, resolver);
    default: break;
    }
    // Groups come from their members through CreateGroup, never from one leaf.
    Common::Io::Printer::GetInstance()->Print(1, "[EffectFactory] no effect of kind %u from a leaf", kind);
    return nullptr;
}

BaseUpdatableEffect* EffectFactory::CreateGroup(std::uint32_t kind, Data::Leafins* const* members, std::int32_t count,
                                                Leaf* resolver, std::uint32_t) {
    Common::Io::Printer* out = Common::Io::Printer::GetInstance();
    if (kind != kKindGroup) {
        out->Print(1, "[EffectFactory] no group of kind %u", kind);
        return nullptr;
    }
    if (count <= 0 || !members || !members[0]) return nullptr;
    // The category applies to the group and its child array; the resolver itself is also passed on
    // to each child.
    const std::uint32_t category = resolver ? resolver->GetMemoryCategory() : Common::Memory::kCategoryKax;
    // The first member supplies the context for the whole group, so it must not be null, while
    // later members may be.
    auto* group = new (std::nothrow) GroupEffect(members[0]->GetContext(), category);
    if (!group) {
        out->Print(2, "[GroupEffect] create effect alloc error.");
        return nullptr;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const Data::Leafins* member = members[i];
        // A bad member is reported and skipped, not fatal: of three members with a null second
        // one, the group gets two children.
        if (!member || !member->IsValidChain()) {
            out->Print(3, "[GroupEffect(x%08" PRIxPTR ")] CreateEffect_Static_ invalid",
                       reinterpret_cast<std::uintptr_t>(group));
            continue;
        }
        const Data::Effect* data = member->GetEffectData();
        // Missing effect data counts as not conformable, so such a member still gets an effect.
        const std::uint32_t childKind = data && data->IsConformable() ? kKindEffect : kKindUnconformable;
        // A child that could not be made is left out, and the group is returned even if it ends up
        // empty.
        if (BaseUpdatableEffect* child = Create(childKind, member, resolver, 0)) group->AddChild(child);
    }
    return group;
}

EffectFactory* EffectFactory::GetBase() {
    // Built on the first call and shared by every caller; nobody may delete it.
    static EffectFactory factory;
    return &factory;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax
