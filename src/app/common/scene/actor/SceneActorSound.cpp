// The actor's state sounds and voices: one state sound per frame while the state stays, the
// muting condition, riders whose carrier speaks first, and the battle rules.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene {

using namespace detail;

namespace {

// Chooses the sound or voice an actor should make and hands it to the actor's sound object.
// playStateSound and playVoice run in the same order: silence tests, final kind, carrier (outside
// battle), then the actor itself, so a silenced rider does not pass the request on. bindSe
// attaches a sound to the engine actor or, without one, can place it in the world. The
// getElementPosition pair reads attach points of the main part.
constexpr std::int32_t kStateSwim = 512;
constexpr std::int32_t kStateSwimKind = 528;
constexpr std::int32_t kFadingKind = 13;
constexpr float kFadingWeight = 0.8f;
constexpr char kSoundFile[] = "SceneActorSound";
constexpr std::uint32_t kRolePlanner = 21;

// The battle's player handle is the battle's; without a battle there is none (-1).
bool isNotPlayer(const SceneActor& a) {
    return a.charaSpecId != api::getBattlePlayerHandle();
}

}  // namespace

void SceneActor::playStateSound(std::int32_t kind) {
    if (testCondition(1)) return;
    Scene* scene = Scene::getInstance();
    const std::uint32_t frame = scene ? scene->frameCounter() : 0;
    const std::int32_t root = getRootState();
    // A repeat in the same frame is dropped only while the root state equals the previous one, so
    // a state change can still sound in a frame already used.
    if (root == getPreviousState() && stateSoundFrame == frame) return;
    // Marked before the kind 13 test below, so a request turned away there still uses up the
    // frame.
    stateSoundFrame = frame;
    std::int32_t k = kind;
    if (kind == -1) {
        k = root;
        // Only -1 is resolved from the state: root state 512 with value19 at 2 gives 528, while an
        // explicit 512 stays 512.
        if (k == kStateSwim && fsmContext && fsmContext->current().value19 == 2) k = kStateSwimKind;
    }
    if (!isBattleActor()) {
        if (k == kFadingKind) {
            const SceneActorActionPlayer* main = actionController ? actionController->getPart(0) : nullptr;
            const float weight = main ? main->getFadeWeight(1) : 0.0f;
            const bool stance1 = fsmContext && fsmContext->current().stance == 1;
            // Weight 0.85 with stance 1 passes and 0.75 never does. A missing main part counts as
            // 0, and the negated comparison also turns away NaN.
            if (!(weight >= kFadingWeight) || (!(modelFlags & (1u << 2)) && !stance1)) return;
        }
        // The carrier chain is loop-free: setCarrier refuses carriers that would close it.
        if (SceneActor* carrier = getCarrierActor(); carrier && carrier != this) carrier->playStateSound(k);
    }
    if (stateSound.sound)
        stateSound.sound->playState(NameText(extraName).text, NameText(name()).text, k, isNotPlayer(*this));
}

void SceneActor::playVoice(std::int32_t kind) {
    // Kinds 5 and 36 get past condition 1, but bit 23 below silences them too.
    if (testCondition(1) && kind != 5 && kind != 36) return;
    if (stateFlags & (1u << 23)) return;
    std::int32_t k = kind;
    if (!isBattleActor()) {
        // The carrier receives the changed kind; its own pass leaves 40 and 38 as they are.
        if (k == 1) k = 40;
        if (k == 26) k = 38;
        if (SceneActor* carrier = getCarrierActor(); carrier && carrier != this) carrier->playVoice(k);
    } else {
        if (api::isBattleVoiceMuted()) return;
        if (k == 26) logAbsentOnce("the battle's phase value (battle voice 26)");
    }
    if (stateSound.sound)
        stateSound.sound->playVoice(NameText(extraName).text, NameText(name()).text, k, isNotPlayer(*this), -1);
}

void SceneActor::bindSe(const sound::SoundHandle& handle, const FixedName& element) {
    const SceneActorActionPlayer* main = actionController ? actionController->getPart(0) : nullptr;
    if (main && main->getEngineActor()) {
        if (canBindSe()) {
            // The game's engine actors carry the table of sounds that follow their attach points.
            if (auto* kiva = dynamic_cast<SceneKivaActor*>(main->getEngineActor()))
                kiva->boundSe().bindSeByName(handle, NameText(element).text, true, false);
            else
                logAbsentOnce("bound sounds on an engine actor that is not the game's");
        } else
            debugPrintf("[sound] Battle→Field移行時のSEバインドは無視されます [%s]\n",
                        NameText(FixedName::fromText(handle.name() ? handle.name() : "")).text);
        return;
    }
    (void)element;
    // Without an engine actor the element is ignored and the position is set once, not followed.
    if (stateFlags & (1u << 30)) {
        const Varn::Kiva::Engine::Math::Vector p = getWorldPosition();
        const float at[4] = {p.x, p.y, p.z, 1.0f};
        handle.setPosition(at);
        return;
    }
    reportDebugError(nullptr, kSoundFile, __LINE__, kRolePlanner, "Actorが実体化されていません <%s>",
                     NameText(name()).text);
}

bool SceneActor::canBindSe() const {
    const bool partyOrPlayer = roleCode == 1 || roleCode == 4;
    // Refusal needs both top bits and a role other than 1 or 4: with both set, role 4 may bind and
    // role 2 may not.
    return !((objectFlagWord2 & (1u << 31)) && !partyOrPlayer && (objectFlagWord1 & (1u << 31)));
}

bool SceneActor::getElementPosition(const char* element, Varn::Kiva::Engine::Math::Vector* out) const {
    if (element == nullptr || element[0] == 0) {
        reportDebugError(nullptr, kSoundFile, __LINE__, kRolePlanner, "エレメント名が指定されていない");
        return false;
    }
    const std::int32_t index = SceneActorActionPlayer::findAttachPoint(element);
    if (index < 0) {
        reportDebugError(nullptr, kSoundFile, __LINE__, kRolePlanner, "不正な階層ＩＤ %d : \"%s\"", index, element);
        return false;
    }
    const SceneActorActionPlayer* main = actionController ? actionController->getPart(0) : nullptr;
    Varn::Kiva::Engine::Math::Matrix44 m;
    if (!main || !main->getAttachPointMatrix(m, index, false)) return false;
    *out = m[3];
    return true;
}

// On failure the bool form leaves out untouched, so this returns the preset (0, 0, 0, 1). A caller
// that must tell a missing element from one at the origin needs the bool form.
Varn::Kiva::Engine::Math::Vector SceneActor::getElementPosition(const FixedName& element) {
    Varn::Kiva::Engine::Math::Vector out(0.0f, 0.0f, 0.0f, 1.0f);
    getElementPosition(NameText(element).text, &out);
    return out;
}

}  // namespace vireo::scene
