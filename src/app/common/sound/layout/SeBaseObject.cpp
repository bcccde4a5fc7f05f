/*
 * Answers a placed sound object's resource id from its attached sound node, and creates such
 * objects.
 */
#include <app/common/sound/layout/SeBaseObject.h>

#include <Kiva/Engine/Sd/Driver/SoundResourceNode.h>

namespace vireo::sound {

std::uint32_t SeBaseObject::GetSoundResourceId() {
    // A missing resource and one of another type both give null here.
    const auto* node = dynamic_cast<const Varn::Kiva::Engine::Sd::Driver::SoundResourceNode*>(GetSoundResource());
    return node != nullptr ? node->GetBankId() : 0xFFFFFFFFu;
}

Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutBaseObject* SeBaseObjectCreator::CreateBaseObject() {
    return new (Varn::Kiva::Engine::Lay::Calyra::LayTag("Kiva.Lay.Layout.BaseObj")) SeBaseObject;
}

}  // namespace vireo::sound
