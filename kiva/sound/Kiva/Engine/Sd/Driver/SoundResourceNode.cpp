/*
 * Turns a sound bank in memory into a resource node that keeps the bank registered with the sound
 * system. The factory creates the node, whose constructor copies the image and adds the copy as a
 * bank; BankOf later gets the bank id back from a generic node. The destructor reverses this,
 * removing the bank before freeing the memory it lies in.
 */
#include <Kiva/Engine/Sd/Driver/SoundResourceNode.h>

#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <plat/os/Thread.h>

#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver {

namespace Resource = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

VIREO_REGISTER_NODE_TYPE(SoundResourceNode, &Resource::ResourceNode::typeInfo);
VIREO_REGISTER_NODE_TYPE(DefaultSoundResourceNode, &SoundResourceNode::typeInfo);

SoundResourceNode::SoundResourceNode(const char* name) {
    SetName(name);
    SetResourceType(kSoundResourceType);
    SetResourceId(Resource::NameKey(name));
}

SoundResourceNode::~SoundResourceNode() = default;

DefaultSoundResourceNode::DefaultSoundResourceNode(const char* name, const std::uint32_t* type, const void* image,
                                                   std::uint32_t size)
    : NodeTrait(name) {
    // Replaces the kind set by the base constructor with the caller's; type is read
    // unconditionally and must not be null.
    SetResourceType(*type);
    // An empty image still gets one byte, so a null image_ means only that the allocation failed.
    image_ = ::Varn::Kiva::Engine::Memory::CurrentSpace()->Allocate(size ? size : 1,
                                                                   ::Varn::Kiva::Engine::Memory::MakeTag(nullptr));
    if (!image_) return;
    if (image && size) std::memcpy(image_, image, size);
    // The copy's length bounds the bank: a size field claiming more is refused.
    bankId_ = SoundSystem::AddBank(image_, false, size);
}

DefaultSoundResourceNode::~DefaultSoundResourceNode() {
    // A node whose copy or registration failed has id 0 and goes straight to freeing the image.
    if (bankId_ != 0) {
        BankController bank;
        SoundSystem::GetBankController(bank, bankId_);
        const std::uint32_t noFade = 0;
        bank.StopAllSoundsTicks(&noFade);
        // Removal can be refused, so it is retried; each failed try sleeps and logs, which blocks
        // the destroying thread.
        while (!SoundSystem::RemoveBank(bankId_, false)) {
            plat::os::sleepMilliseconds(16);
            SdLog(2, "[SD][DRIVER] DefaultSoundResourceNode: サウンドを停止せず破棄しようとしてます");
        }
        bankId_ = 0;
    }
    ::Varn::Kiva::Engine::Memory::FreeBlock(image_);
    image_ = nullptr;
}

void SoundResourceNodeFactory::CreateNodeFromMemory(
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<Resource::ResourceNode>& out, const std::uint32_t* type,
    const char* name, const void* data, std::uint32_t size, std::int32_t) {
    out = new (::Varn::Kiva::Engine::Memory::MakeTag(nullptr)) DefaultSoundResourceNode(name, type, data, size);
}

std::uint32_t BankOf(const Resource::ResourceNode* node) {
    const auto* sound = ::Varn::Kiva::Engine::Dw::SceneGraph::DownCast<SoundResourceNode>(node);
    // A node of another kind fails the cast and gives 0, the same answer as a sound node without a
    // bank.
    return sound ? sound->GetBankId() : 0;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
