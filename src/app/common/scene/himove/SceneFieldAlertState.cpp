/*
 * Steps one shared alert record from the marks that enemy checks leave in it. Each update first
 * lets the scene flags, the death zone and the main folder set the state, then runs the state
 * switch on the seen mark and the timer, and clears the mark. The debug override comes last and so
 * wins over everything before it. While the field is not running, only the scene flags and the
 * override act.
 */
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/himove/SceneFieldAlertState.h>

#include <atomic>

namespace vireo::scene {
namespace {

constexpr const char* kStateNames[4] = {"OutOfView", "RevFind", "FindPlayer", "NearPlayer"};
constexpr std::uint32_t kSceneFlagsOutOfView = (1u << 5) | (1u << 6);
constexpr std::int32_t kFolderInBattle = 12;

FieldAlertServices gServices{};
std::atomic<std::int32_t> gOverride{0};

void sayAbsent() { detail::logAbsentOnce("the field's alert services"); }

bool fieldRunning() {
    if (gServices.fieldRunning == nullptr) {
        sayAbsent();
        return false;
    }
    return gServices.fieldRunning();
}

float fieldFloat(std::int32_t index) { return gServices.fieldFloat != nullptr ? gServices.fieldFloat(index) : 0.0f; }

// The data sheet's first folder, the field's main layout folder.
AutoActivateInfo* mainFolder() {
    SceneDataSheet* sheet = getCurrentDataSheet();
    return sheet != nullptr ? sheet->findAutoActivation(FixedName{}) : nullptr;
}

}  // namespace

void setFieldAlertServices(const FieldAlertServices& services) { gServices = services; }
FieldAlertServices fieldAlertServices() { return gServices; }
void setFieldAlertOverride(std::int32_t value) { gOverride.store(value); }
std::int32_t fieldAlertOverride() { return gOverride.load(); }

FieldAlertState& FieldAlertState::instance() {
    static FieldAlertState state;
    return state;
}

bool FieldAlertState::isAlert() {
    if (mainFolder() == nullptr) return false;
    const std::int32_t s = instance().state;
    // The folders carry no alert word yet: a folder in battle alone does not count.
    return s == kFindPlayer || s == kNearPlayer;
}

const char* FieldAlertState::getStateName() const {
    return state >= 0 && state < 4 ? kStateNames[state] : "";
}

void updateFieldAlertState(std::int32_t ticks) {
    FieldAlertState& a = FieldAlertState::instance();
    Scene* scene = Scene::getInstance();
    if (scene != nullptr && (scene->flags() & kSceneFlagsOutOfView) != 0) a.state = FieldAlertState::kOutOfView;
    if (fieldRunning()) {
        if (AutoActivateInfo* folder = mainFolder()) {
            // With the zone engaged and seen at 0, the switch below turns FindPlayer into
            // NearPlayer in the same step; isAlert counts both. Outside battle each step restarts
            // from out of view, so a seen player gets no further than RevFind.
            if (gServices.deathZoneEngaged != nullptr && gServices.deathZoneEngaged())
                a.state = FieldAlertState::kFindPlayer;
            else if (folder->state != kFolderInBattle)
                a.state = FieldAlertState::kOutOfView;
        }
        // Taken before the switch, so the ticks of this step count only from the next one: a timer
        // of 150000 gives 0.5 seconds.
        const float seconds = float(a.timer) / float(FieldAlertState::kTicksPerSecond);
        switch (a.state) {
            case FieldAlertState::kOutOfView:
                if (a.seen != 0) {
                    a.state = FieldAlertState::kRevFind;
                    a.timer = 0;
                }
                break;
            case FieldAlertState::kRevFind:
                // Strictly longer than the limit while still seen; one step unseen drops back to
                // OutOfView, and the next sighting starts the timer at 0.
                if (a.seen != 0 && seconds > fieldFloat(FieldAlertState::kFindSecondsFloat))
                    a.state = FieldAlertState::kFindPlayer;
                else if (a.seen == 0)
                    a.state = FieldAlertState::kOutOfView;
                a.timer += ticks;
                break;
            case FieldAlertState::kFindPlayer:
                a.timer = 0;
                if (a.seen == 0) a.state = FieldAlertState::kNearPlayer;
                break;
            case FieldAlertState::kNearPlayer:
                if (a.seen != 0) {
                    a.state = FieldAlertState::kFindPlayer;
                } else if (seconds > fieldFloat(FieldAlertState::kLoseSecondsFloat)) {
                    a.state = FieldAlertState::kOutOfView;
                    // The object named auto_enemy0 gives the position to keep; when it is missing
                    // or has no position, the former one stays.
                    const std::int32_t enemy = api::FindObjectByName(FixedName::fromText("auto_enemy0"));
                    Varn::Kiva::Engine::Math::Vector p;
                    if (enemy != -1 && api::GetObjectPosition(enemy, &p) != 0) a.position = p;
                }
                a.timer += ticks;
                break;
            default:
                break;
        }
        a.coolDown -= float(ticks) / float(FieldAlertState::kTicksPerSecond);
        if (a.coolDown < 0.0f) a.coolDown = 0.0f;
        // A mark lasts one step, so the player must be marked seen again before each step to stay
        // seen.
        a.seen = 0;
    }
    const std::int32_t override = gOverride.load();
    if (override == 1) a.state = FieldAlertState::kFindPlayer;
    else if (override == 2) a.state = FieldAlertState::kOutOfView;
}

void resetFieldAlertState() {
    // Leaves the timer alone, since entering RevFind sets it to 0.
    FieldAlertState::instance().state = FieldAlertState::kOutOfView;
    if (gServices.gaugeAlertInput != nullptr) gServices.gaugeAlertInput(0, 1);
    else sayAbsent();
}

}  // namespace vireo::scene
