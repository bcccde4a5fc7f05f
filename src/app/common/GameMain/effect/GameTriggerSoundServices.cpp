/*
 * Answers an effect's request for a sound in two steps: a number is turned into a name through the
 * current scene data sheet, and a name is then played at a position. The one file-level object
 * that does this keeps no state, so the sheet is looked up afresh for each name.
 */
#include <app/common/GameMain/effect/GameTriggerSoundServices.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/effect/KaxControl/Controls/TriggerSound/TriggerSound.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/sound/GeneralSe.h>

namespace vireo {

namespace {

namespace controls = effect::KaxControl::Controls;

// Effect sounds are the scene sheet's "gse_eff_" rows, played in the general group.
class GameTriggerSoundServices final : public controls::TriggerSound::TriggerSoundServices {
public:
    void soundName(std::uint8_t n, char* out, std::uint32_t size) override {
        if (size == 0) return;
        // The empty string set here is the answer when there is no sheet or the sheet has no such
        // number.
        out[0] = '\0';
        scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
        FixedName name;
        if (!sheet || !sheet->findGlobalEffectNameById(&name, n)) return;
        std::uint32_t i = 0;
        // Copies at most size - 1 characters to leave room for the terminator: with size 4,
        // "abcdef" becomes "abc". The second bound covers a name that fills its array without a
        // terminator.
        for (; i + 1 < size && i < sizeof name.chars && name.chars[i] != '\0'; ++i) out[i] = name.chars[i];
        out[i] = '\0';
    }
    void play3d(const char* name, const controls::Vector& position) override {
        const float at[4] = {position.x, position.y, position.z, 1.0f};
        sound::playGeneralSe3d(FixedName::fromText(name), at, 0.0f, 0.0f, 0.0f, 1);
    }
};
GameTriggerSoundServices gTriggerSounds;

}  // namespace

controls::TriggerSound::TriggerSoundServices* gameTriggerSoundServices() { return &gTriggerSounds; }

}  // namespace vireo
