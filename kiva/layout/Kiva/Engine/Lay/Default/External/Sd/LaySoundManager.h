// The layout's sound bridge: one-shot sounds through the sound driver, and pages of placed
// sound objects through the sound layout manager (each page operation through a page
// controller that takes the sound system's global lock). It numbers the pages it creates,
// hands every added object a serial, and turns placed sound records into world space.
// No lock of its own.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Default::External::Sd {

namespace CE = Calyra::External;

class LaySoundManager : public Calyra::LayoutMemoryObject, public CE::ILaySoundManager {
public:
    std::uint32_t PlayOneShot(std::uint32_t firstId, std::int32_t secondId, float parameter,
                              const float position[4]) override;
    void StopOneShot(std::uint32_t handle) override;
    void SetOneShotValue(std::uint32_t handle, float value) override;
    void SetObjectValues(std::int32_t page, std::int32_t object, float a, float b) override;
    void EnableObject(std::int32_t page, std::int32_t object) override;
    void DisableObject(std::int32_t page, std::int32_t object) override;
    void SetManagerParameters(std::uint32_t a, std::uint32_t b, float c, float d) override;
    bool QueryManagerState() override;
    bool CreatePageWithNumber(std::int32_t number) override;
    std::int32_t CreatePage() override;
    void DeletePage(std::int32_t page) override;
    bool PageExists(std::int32_t page) override;
    // Reads the placed record through the chunk: one that does not fit gives -1 and a report.
    std::int32_t AddLayoutSound(std::uint32_t kind, const CE::SoundObjectRequest* request,
                                Calyra::Layout::ISEBaseObject* source, const Calyra::Layout::ChunkView& chunk,
                                std::uint32_t record) override;
    std::int32_t AddSoundObject(std::int32_t page, const void* record) override;
    void RemoveSoundObject(std::int32_t page, std::int32_t object) override;
    void RemoveAllSoundObjects(std::int32_t page) override;
    void SetObjectPosition(std::int32_t page, std::int32_t object, const float position[4]) override;
    bool IsObjectPlaying(std::int32_t page, std::int32_t object) override;
    std::uint32_t Forward(::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* node) override;
    void Reset() override {}

    std::int32_t GetNextPageNumber() const { return nextPageNumber_; }
    std::int32_t GetNextObjectSerial() const { return nextObjectSerial_; }

private:
    std::int32_t nextPageNumber_ = 1;
    std::int32_t nextObjectSerial_ = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Sd
