// The game's sound layout controller, as far as the scene data sheet drives it: the scene
// attribute the layout's sounds follow, the re-application of the layout for a scene key
// ("s%05d") and the idle test. The layout's sounds themselves are not built yet: the record
// keeps what it was told and answers idle until a re-application is pending; the game (and
// tests) mark it idle again when the layout has settled. Game update thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::sound {

class SoundLayoutController {
public:
    void setAttribute(const FixedName& attribute) { attribute_ = attribute; }
    const FixedName& getAttribute() const { return attribute_; }
    // Re-applies the layout for the scene key; the controller is busy until setIdle(true).
    void applyLayout(const char* sceneKey);
    const FixedName& getAppliedKey() const { return appliedKey_; }
    int getApplyCount() const { return applyCount_; }
    bool isIdle() const { return idle_; }
    void setIdle(bool idle) { idle_ = idle; }

private:
    FixedName attribute_{};
    FixedName appliedKey_{};
    int applyCount_ = 0;
    bool idle_ = true;
};

// The process-wide controller installed by the game; null while there is none.
SoundLayoutController* getSoundLayoutController();
void setSoundLayoutController(SoundLayoutController* controller);

}  // namespace vireo::sound
