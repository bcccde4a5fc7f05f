// The mount record: a counter scripts set and read (the field API's GetGameCycle answers it) and
// the mount's name as scripts set it (an id-like name; the name the player types is the menu
// database's short text). Both go into the suspend save (GalloonSuspendFormat.txt).
// The counter may be read from any thread; the name on the main thread.
#pragma once
#include "FieldSuspendSave.h"

#include <Kiva/Engine/Common/FixedName.h>

#include <atomic>
#include <cstdint>

namespace vireo::field {

class FieldGalloonManager : public ISuspendSaveListener {
public:
    static constexpr std::uint32_t kGuard = 0x54494D45;
    static constexpr std::int32_t kSuspendSize = 4 + std::int32_t(FixedName::kSaveSize);  // 18

    // Registers with the suspend-save container and becomes the record GetGameCycle reads
    // while no other lives; undone when destroyed.
    FieldGalloonManager();
    ~FieldGalloonManager() override;
    FieldGalloonManager(const FieldGalloonManager&) = delete;
    FieldGalloonManager& operator=(const FieldGalloonManager&) = delete;

    // The record the field API reads, null while none lives.
    static FieldGalloonManager* live();

    std::int32_t counter() const { return counter_.load(); }
    void setCounter(std::int32_t value) { counter_.store(value); }
    const FixedName& name() const { return name_; }
    void setName(const FixedName& name) { name_ = name; }
    // Counter 0 and the empty name.
    void reset();

    std::int32_t getSuspendDataSize() override { return kSuspendSize; }
    void readSuspendData(Gf::SaveDataSerializer& serializer) override;
    void writeSuspendData(Gf::SaveDataSerializer& serializer) override;
    void onNewGame() override { reset(); }
    void onNewCycle() override { reset(); }

    // The section's bytes. A short section or a name without its end is refused with one
    // report and leaves the record as a new game leaves it.
    bool readSuspendBytes(const std::uint8_t* bytes, std::int32_t size);
    void writeSuspendBytes(std::uint8_t out[kSuspendSize]) const;

private:
    [[maybe_unused]] std::uint32_t guardHead_ = kGuard;  // guard words around the record, for memory views
    std::atomic<std::int32_t> counter_{0};
    FixedName name_{};
    [[maybe_unused]] std::uint32_t guardTail_ = kGuard;
};

}  // namespace vireo::field
