// Loaded sounds as the engine's resource trees see them: the game's node carries the sound's
// name, the driver's data id and the sound data (a file block, a pack item's block, or null
// for a stream) and is owned by its resource. The engine (cutscenes, placed layout sounds) is
// handed an envelope instead, which copies the node's name, data id and data and holds one
// reference on it, so the engine may keep and drop its node on its own schedule. Both answer
// the engine's sound node type, so engine code may down-cast them.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Sd/Driver/SoundResourceNode.h>

#include <cstdint>

namespace vireo::sound {

inline constexpr const char kSoundResourceNodeLabel[] = "Vireo.Sound.ResourceNode";

class SoundResourceNode : public Varn::Kiva::Engine::Sd::Driver::SoundResourceNode {
public:
    // The name is cut to 15 characters.
    SoundResourceNode(const FixedName& name, std::uint32_t dataId, void* data);
    ~SoundResourceNode() override;

    std::int32_t GetMemorySize() const override { return 0; }
    std::uint32_t GetBankId() const override { return dataId_; }
    // The bank image is not what this node holds: asking for it stops the program.
    const void* GetData() const override;

    std::uint32_t getDataId() const { return dataId_; }
    void* getSoundData() const { return data_; }

private:
    std::uint32_t dataId_;
    void* data_;
};

}  // namespace vireo::sound

class SoundResourceNodeEnvelope final : public vireo::sound::SoundResourceNode {
public:
    explicit SoundResourceNodeEnvelope(vireo::sound::SoundResourceNode* wrapped);
    // Drops the reference on the wrapped node.
    ~SoundResourceNodeEnvelope() override;
    vireo::sound::SoundResourceNode* wrapped() const { return wrapped_; }

private:
    vireo::sound::SoundResourceNode* wrapped_;
};

// A new envelope over node (from the engine's memory, "Vireo.Sound.Cut/Lay"); a null node or
// a failed allocation stops the program.
SoundResourceNodeEnvelope* createSoundResourceNodeEnvelope(vireo::sound::SoundResourceNode* node);
