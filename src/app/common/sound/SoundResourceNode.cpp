/*
 * Builds the nodes through which the engine's resource trees see loaded sounds, and the envelopes
 * handed out in their place. Neither destructor frees the sound data, so the pointer a node
 * carries has to be kept valid by its owner.
 */
#include <Kiva/Engine/Memory/AllocTag.h>
#include <app/common/sound/SoundResourceNode.h>
#include <plat/os/Process.h>

#include <cstring>

namespace vireo::sound {
namespace {

// At most the first 15 characters, whether or not the 16 bytes end in a terminator.
FixedName first15(const char* text) { return FixedName::fromText(text, text ? strnlen(text, FixedName::kSize) : 0); }

}  // namespace

SoundResourceNode::SoundResourceNode(const FixedName& name, std::uint32_t dataId, void* data)
    : Varn::Kiva::Engine::Sd::Driver::SoundResourceNode(first15(name.chars).chars), dataId_(dataId), data_(data) {}

SoundResourceNode::~SoundResourceNode() = default;

const void* SoundResourceNode::GetData() const {
    plat::os::fatal("vireo::sound::SoundResourceNode::GetData: not a query of the game's sound nodes (%s)", GetName());
}

}  // namespace vireo::sound

SoundResourceNodeEnvelope::SoundResourceNodeEnvelope(vireo::sound::SoundResourceNode* wrapped)
    : vireo::sound::SoundResourceNode(FixedName::fromText(wrapped->GetName()), wrapped->getDataId(),
                                      wrapped->getSoundData()),
      wrapped_(wrapped) {
    // Pairs with the Release in the destructor: the wrapped node, whose data pointer was copied
    // above, stays referenced for as long as the envelope exists.
    wrapped_->AddRef();
}

SoundResourceNodeEnvelope::~SoundResourceNodeEnvelope() { wrapped_->Release(); }

SoundResourceNodeEnvelope* createSoundResourceNodeEnvelope(vireo::sound::SoundResourceNode* node) {
    // Checked before the allocation because the constructor reads the name, id and data through
    // this pointer.
    if (!node) plat::os::fatal("createSoundResourceNodeEnvelope: no node");
    auto* envelope = new (Varn::Kiva::Engine::Memory::MakeTag("Vireo.Sound.Cut/Lay")) SoundResourceNodeEnvelope(node);
    if (!envelope) plat::os::fatal("createSoundResourceNodeEnvelope: no memory for [%s]", node->GetName());
    return envelope;
}
