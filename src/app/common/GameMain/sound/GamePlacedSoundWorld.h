// The placed-sound world the game gives the layout sound proxy: the scene data sheet's
// category-7 layout instances (the map's placed sound effects), the scene pack's placed-sound
// rows of each map block, and the sound objects the layout's sound bridge made for the
// instances on the sound layout's pages. Answers without a data sheet, an instance, its sound
// object or the sound layout are the absent ones: null, false, -1, nothing played.
#pragma once
#include <app/common/sound/layout/LayoutProxy.h>

namespace vireo {

class GamePlacedSoundWorld final : public sound::layout::IPlacedSoundWorld {
public:
    using PlacedInstance = sound::layout::PlacedInstance;
    using Vector = Varn::Kiva::Engine::Math::Vector;

    PlacedInstance* findInstance(const FixedName& name) override;
    bool isReady(PlacedInstance* instance) override;
    std::uint32_t objectFlags(PlacedInstance* instance) override;
    std::int32_t soundKind(PlacedInstance* instance) override;
    float distanceMeasure(PlacedInstance* instance, const Vector& listener) override;
    void applySoundBlendAt(PlacedInstance* instance, const Vector& listener) override;
    FixedName resourceName(PlacedInstance* instance) override;
    bool hasLayoutManager() override;
    bool soundObject(PlacedInstance* instance, bool* loops, float* lengthSeconds) override;
    bool play(PlacedInstance* instance, std::int32_t value, float volume, std::int32_t elapsedMs,
              std::int32_t playCount) override;
    std::int32_t soundIndex(PlacedInstance* instance) override;
    bool stop(PlacedInstance* instance, std::int32_t fade) override;
    bool obstruction(PlacedInstance* instance, std::int32_t operation) override;
    void setExternalValue(float value) override;
    void setExternalControlCallback(Varn::Kiva::Engine::Sd::Layout::ISoundExtCtrlCallback* callback) override;
    std::int32_t blockSoundNames(std::int32_t map, std::int32_t block, FixedName* out, std::int32_t capacity) override;
};

// The one world the sound root is given at start-up.
GamePlacedSoundWorld* gamePlacedSoundWorld();

}  // namespace vireo
