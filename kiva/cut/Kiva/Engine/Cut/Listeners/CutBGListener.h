// The engine's own background and drawing-environment listeners. Stateless; the game
// derives from them.
#pragma once
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>
#include <Kiva/Engine/Cut/Plugins/ICutBGListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutDrawEnvListener.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

class CutBGListener : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject, public ::Varn::Kiva::Engine::Cut::Plugins::ICutBGListener {
public:
    std::int32_t BGHook0(IClip*, IScheduleActor*, std::int32_t, std::int32_t) override { return 0; }
    void BGHook1(IClip*, IScheduleActor*, std::int32_t) override {}
    void BGHook2(IClip*, IScheduleActor*, std::int32_t) override {}
    bool BGHook3(IClip*, std::int32_t) override { return false; }
    void BGHook4(IClip*, IScheduleActor*, std::int32_t) override {}
    // A missing instance is logged at level 3.
    void GetLayoutInstanceTransform(IClip* clip, IScheduleActor* actor, const void* layoutData,
                                    const char* instanceName, Vector& position, Vector& rotation,
                                    Vector& scale) override;

protected:
    // The placed instance of (layout data, name): false while the layout engine offers no
    // placed-instance lookup to cutscenes, which is the case today.
    virtual bool FindLayoutInstance(const void* layoutData, const char* instanceName, Vector& position,
                                    Vector& rotation, Vector& scale);
};

class CutDrawEnvListener : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject, public ::Varn::Kiva::Engine::Cut::Plugins::ICutDrawEnvListener {
public:
    // A null record reads 0 and takes nothing.
    std::int32_t GetDrawEnvValue(IClip*, const std::int32_t* record) override {
        return record ? record[1] : 0;
    }
    void SetDrawEnvValue(IClip*, std::int32_t* record, std::int32_t value) override {
        if (record) record[1] = value;
    }
    void* DrawEnvHook2(IClip*, std::int32_t) override { return nullptr; }
};

}  // namespace Varn::Kiva::Engine::Cut::Listeners
