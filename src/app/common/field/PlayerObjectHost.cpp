// The heroine's control over the real neighbours: the field root's words, the pad, the field
// camera, the field globals and the actor's matrix, ground bit, state code and time step; the
// stick goes through the scene camera; the move level, move, speed scale and warp go to the
// actor's movement kind, move control and high-level move, motion requests to its motion
// component, named motions and the motion state to the scene API. What the actor layer does
// not offer answers absent (no motion playing, no hold, no carrier) with one log line each.
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldApiClock.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerObjectController.h>
#include <app/common/io/Hid.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DebugOptions.h>

#include <atomic>
#include <cmath>
#include <memory>

namespace vireo::field {

namespace {
void absent(const char* what) {
    api::sayAbsentOnce(what);
}

class DefaultHost : public PlayerObjectHost {
public:
    void bindActor(scene::SceneActor* actor) override { actor_ = actor; }

    // ---- The action machine's questions ----
    bool isEventRunning() override { return stateBit(FieldInterface::kStateEventRunning); }
    float frameMilliseconds() override {
        const scene::Scene* s = scene::Scene::getInstance();
        return s != nullptr ? float(s->frameMs()) : 0.0f;
    }
    float fieldGlobalFloat(std::int32_t entry) override {
        const api::FieldHostHooks hooks = api::fieldHostHooks();
        if (!hooks.fieldGlobalFloat) {
            absent("the field global parameters");
            return 0.0f;
        }
        return hooks.fieldGlobalFloat(entry);
    }
    bool sceneFlag(std::int32_t flag) override { return scene::api::TestSceneFlag(flag); }
    bool debugOptionBit(std::int32_t bit) override { return (debugOptionWord(0) >> bit) & 1u; }
    bool fieldFlag(std::int32_t bit) override {
        const FieldInterface* root = FieldInterface::getInstance();
        return root != nullptr && root->getFlag(bit);
    }
    std::int32_t gameCycle() override { return api::GetGameCycle(); }
    bool hasCarrier() override { return false; }
    // The scene's answer for the actor (0 until the actor layer keeps action codes).
    std::int32_t actionCode() override {
        return actor_ != nullptr ? scene::api::GetActorActionCode(actor_->handle()) : 0;
    }
    std::int32_t rootStateCode() override { return actor_ != nullptr ? actor_->getCharaKind() : 0; }
    bool inBusyStateGroup() override {
        const std::int32_t r = rootStateCode();
        return (r >= 4 && r <= 6) || (r >= 32768 && r <= 32770);
    }
    bool canPutWeaponAway() override { return false; }
    void postCommand143(std::int32_t, std::int32_t) override { absent("the actor's weapon commands"); }
    void postCommand251(const char*) override { absent("the actor's field actions"); }
    FieldActionParameters defaultActionParameters() override { return {}; }
    void postCommand253(const char*, const FieldActionParameters&) override {
        absent("the actor's field actions");
    }
    // Motion ids (42 the dodge, 0 the reset) play on the actor.
    void playMotion(std::int32_t motion) override {
        if (actor_ != nullptr) scene::api::PlayActorMotion(actor_->handle(), motion, 0, 0);
    }
    // The field player status's gauge: a strike or a dodge pays its cost from it, refused in
    // its loss state.
    bool gaugeLost() override { return !api::IsQvtGaugeAvailable(); }
    bool canPayFieldAction() override { return api::PayQvtFieldAction(); }
    // The hints are the GUI's refusal notice of that type.
    bool isHintShowing(std::int32_t hint) override {
        const api::FieldHostHooks hooks = api::fieldHostHooks();
        return hooks.shownRefusalNotice != nullptr && hooks.shownRefusalNotice() == hint;
    }
    void showHint(std::int32_t hint, std::int32_t milliseconds) override {
        const api::FieldHostHooks hooks = api::fieldHostHooks();
        if (hooks.showRefusalNotice)
            hooks.showRefusalNotice(hint, milliseconds);
        else
            absent("the GUI's refusal notice");
    }
    float nearestEnemySymbol(std::int32_t* fieldObject) override {
        const FieldObjectManager* objects = FieldObjectManager::getInstance();
        if (objects != nullptr) return objects->nearestEnemy(fieldObject);
        if (fieldObject) *fieldObject = -1;
        return FieldObjectManager::kNoEnemyDistance;
    }
    void addPlayLog(const char*) override {}

    // ---- The field root and the scene ----
    std::uint32_t fieldModeWord() override {
        const FieldInterface* root = FieldInterface::getInstance();
        return root != nullptr ? root->getModeWord() : 0;
    }
    bool fieldStateBit(std::int32_t bit) override { return stateBit(bit); }
    void setFieldStateBit(std::int32_t bit, bool on) override {
        if (FieldInterface* root = FieldInterface::getInstance()) root->setStateBit(bit, on);
    }
    void setFieldFlag(std::int32_t bit, bool on) override {
        if (FieldInterface* root = FieldInterface::getInstance()) root->setFlag(bit, on);
    }
    bool playerMayAct() override { return isPlayerOperationEnabled(); }
    bool sceneBit14() override {
        const scene::Scene* s = scene::Scene::getInstance();
        return s != nullptr && ((s->flags() >> 14) & 1u) != 0;
    }
    std::int32_t safeActionScripts() override {
        FieldObjectManager* objects = FieldObjectManager::getInstance();
        return objects != nullptr ? objects->getSafeActionCinemaScriptCount() : 0;
    }
    bool cameraPlayerMarker() override {
        FieldCameraController* c = FieldCameraController::getInstance();
        return c != nullptr && c->isEventCameraUsed();
    }
    std::int32_t messagePages() override { return 0; }
    std::int32_t zone() override { return api::currentZoneId(); }
    bool readPad(PlayerPad* out) override {
        const io::PadState* pad = io::playerPad();
        if (pad == nullptr) return false;
        out->leftX = pad->leftStick.x, out->leftY = pad->leftStick.y;
        out->rightX = pad->rightStick.x, out->rightY = pad->rightStick.y;
        out->held = pad->buttons;
        out->pressed = pad->pressed;
        return true;
    }
    void safePosition(float out[4]) override {
        float m[16];
        matrix(m);
        out[0] = m[12], out[1] = m[13], out[2] = m[14], out[3] = 1.0f;
    }
    std::uint64_t microseconds() override { return plat::os::microseconds(); }
    std::uint32_t milliseconds() override { return std::uint32_t(plat::os::microseconds() / 1000); }
    void guiIdle(bool) override {}
    bool isRiding() override { return FieldInterface::isRiding(); }
    bool mountIdle() override { return true; }
    bool walkMode() override { return false; }
    // The dash drains the gauge over her frame's time.
    bool payDashDrain() override {
        FieldObjectManager* objects = FieldObjectManager::getInstance();
        if (objects == nullptr) return false;
        objects->playerStatus().setFrameStep(std::int64_t(frameMilliseconds() * 300.0f));
        return api::DrainQvtGauge();
    }
    std::uint32_t putAwayMask() override { return 0; }
    bool objectsBusy() override { return false; }

    // ---- The actor ----
    float timeStep() override {
        if (actor_ == nullptr) return 0.0f;
        std::int32_t ms = 0;
        actor_->getTimeStep(ms);
        return float(ms);
    }
    bool grounded() override { return actor_ != nullptr && actor_->onGround; }
    void carrierMatrix(float out[16]) override {
        for (int k = 0; k < 16; ++k) out[k] = (k % 5 == 0) ? 1.0f : 0.0f;
    }
    void matrix(float out[16]) override {
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        if (actor_ != nullptr) actor_->getMatrix(&m);
        for (int r = 0; r < 4; ++r) {
            out[4 * r] = m.row[r].x, out[4 * r + 1] = m.row[r].y;
            out[4 * r + 2] = m.row[r].z, out[4 * r + 3] = m.row[r].w;
        }
    }
    // The warp: the matrix is set with the move control reset.
    void setMatrix(const float* m) override {
        if (actor_ == nullptr) return;
        Varn::Kiva::Engine::Math::Matrix44 w;
        for (int r = 0; r < 4; ++r) w.row[r] = {m[4 * r], m[4 * r + 1], m[4 * r + 2], m[4 * r + 3]};
        scene::api::WarpObject(actor_->handle(), w, 1);
    }
    std::int32_t holdBits() override { return 0; }
    void clearHoldBit12() override {}
    std::int32_t weaponSlot() override { return 0; }
    bool isMotionPlaying(const char*) override { return false; }
    bool motionHold() override { return false; }
    std::int32_t stickSector(float, float) override { return 0; }
    void setDrawParameters(float, float, std::int32_t) override { absent("the actor's weapon commands"); }
    void postCommand145(std::int32_t value, std::int32_t flag) override {
        if (actor_ != nullptr) scene::api::PostCommand145(actor_->handle(), value, flag);
    }
    // The stance and crouch requests go to the actor's motion component.
    void requestMotion(std::int32_t request) override {
        if (actor_ != nullptr) scene::api::PostCommand145(actor_->handle(), request, 0);
    }
    // The level is the actor's movement kind (0 standing, 1 walk, 2 run, 3 and 4 the others).
    void setMoveLevel(std::int32_t level) override {
        if (actor_ != nullptr) scene::api::PostCommand141(actor_->handle(), level);
    }
    std::int32_t moveState() override { return 0; }
    // The move control walks along the vector at the ease ratio; a zero vector stops it. A
    // stick pushed past its circle would give the move control a vector it refuses (or the
    // high-level move a fatal one), so the move's length is held at 1.
    void move(const float* v, float ease) override {
        if (actor_ == nullptr) return;
        moving_ = !(v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f);
        if (!moving_) {
            lastMove_ = {0.0f, 0.0f, 0.0f, 0.0f};
            scene::api::StopObjectMove(actor_->handle());
            return;
        }
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const float k = length > 1.0f ? 1.0f / length : 1.0f;
        lastMove_ = {v[0] * k, v[1] * k, v[2] * k, 0.0f};
        scene::api::SetObjectMoveDirection(actor_->handle(), {lastMove_.x, lastMove_.y, lastMove_.z, ease});
    }
    // The actor's high-level move of kind 7 then carries the move scaled by the speed scale
    // (its ratio) with the facing flag off.
    void setSpeedScale(float scale) override {
        if (actor_ == nullptr) return;
        const std::int32_t h = actor_->handle();
        scene::api::SetObjectHiMoveMode(h, 7);
        scene::api::SetObjectHiMoveParam(
            h, 7, 0,
            scene::SceneValue16::ofVector({lastMove_.x, lastMove_.y, lastMove_.z, moving_ ? scale : 0.0f}));
        scene::api::SetObjectHiMoveParam(h, 7, 46, scene::SceneValue16::ofInt(0));
    }
    void warpTo(const float position[4]) override {
        if (actor_ == nullptr) return;
        Varn::Kiva::Engine::Math::Matrix44 m;
        actor_->getMatrix(&m);
        m.row[3] = {position[0], position[1], position[2], 1.0f};
        scene::api::WarpObject(actor_->handle(), m, 1);
    }
    void postCommand212(std::int32_t value, float a, float b) override {
        if (actor_ != nullptr) scene::api::PostCommand212(actor_->handle(), value, a, b);
    }
    // The stick through the scene camera onto the ground at the heroine; without a scene the
    // stick is taken in the world's frame.
    void cameraDirection(float x, float y, float out[4]) override {
        scene::Scene* s = scene::Scene::getInstance();
        if (s == nullptr) {
            out[0] = x, out[1] = 0.0f, out[2] = y, out[3] = 0.0f;
            return;
        }
        float m[16];
        matrix(m);
        Varn::Kiva::Engine::Math::Vector move;
        s->cameraRelativeMove(move, {x, 0.0f, y, 0.0f}, {m[12], m[13], m[14], 1.0f});
        out[0] = move.x, out[1] = 0.0f, out[2] = move.z, out[3] = 0.0f;
    }
    void stickOf(const float direction[4], float* x, float* y) override {
        scene::Scene* s = scene::Scene::getInstance();
        if (s == nullptr) {
            *x = direction[0], *y = direction[2];
            return;
        }
        // The camera matrix's inverse takes the world direction into the camera's frame.
        Varn::Kiva::Engine::Math::Vector local;
        s->cameraToWorldDirection(local, {direction[0], direction[1], direction[2], 0.0f});
        *x = local.x, *y = local.z;
    }
    void warpMatrix(float out[16]) override {
        const FieldInterface* root = FieldInterface::getInstance();
        if (root == nullptr) {
            matrix(out);
            return;
        }
        const FieldInterface::Matrix44 m = root->warpMatrix();
        for (int r = 0; r < 4; ++r) {
            out[4 * r] = m.row[r].x, out[4 * r + 1] = m.row[r].y;
            out[4 * r + 2] = m.row[r].z, out[4 * r + 3] = m.row[r].w;
        }
    }
    void markFreshTransform() override { absent("the actor's fresh transform"); }
    void resetStance() override { absent("the actor's stance"); }
    void setSheetPlayerFlags(bool, bool) override { absent("the scene data sheet's player flags"); }
    void finishEffect(std::int32_t handle) override {
        const api::FieldHostHooks hooks = api::fieldHostHooks();
        if (!hooks.finishEffect) return absent("the effect API's finish");
        hooks.finishEffect(handle);
    }
    void moveTo(const float*, float, std::int32_t) override { absent("the actor's moves"); }
    void postCommand55(std::int32_t index, std::int32_t value) override {
        if (actor_ != nullptr)
            scene::api::PostCommand55(actor_->handle(), index, value, scene::SceneValue16::ofInt(0));
    }
    bool altModeMarker() override {
        FieldCameraController* c = FieldCameraController::getInstance();
        return c != nullptr && c->isAltModeMarker();
    }
    std::int32_t cameraState() override {
        FieldCameraController* c = FieldCameraController::getInstance();
        return c != nullptr ? c->state() : -1;
    }
    std::uint32_t frameCounter() override { return FieldInterface::getFrameCounter(); }
    // The scene's running time is its scaled time, as the field API's timers read it.
    std::int32_t sceneTimeMs() override {
        const scene::Scene* s = scene::Scene::getInstance();
        return s != nullptr ? std::int32_t(s->totalMsScaled()) : 0;
    }
    void postTimerEvent() override { absent("the field's timer event"); }
    bool heightQueryAnswers() override { return false; }
    float dropLimit() override { return 0.0f; }
    void setNavigationPosition(const float position[4]) override {
        if (FieldInterface* root = FieldInterface::getInstance())
            root->navigationMap().setPlayerPosition({position[0], position[1], position[2], position[3]});
    }
    void setCameraStick(float, float) override {}
    bool isSpecialMode() override {
        FieldCameraController* c = FieldCameraController::getInstance();
        return c != nullptr && c->isSpecialMode();
    }
    void setSpecialMode(bool on) override {
        if (FieldCameraController* c = FieldCameraController::getInstance())
            on ? c->setSpecialMode() : c->clearSpecialMode();
    }
    void handCameraRequest(const FieldCameraRequest& request) override {
        if (FieldCameraController* c = FieldCameraController::getInstance()) c->update(request);
    }
    bool mainBodyActive() override { return true; }
    bool motionFlag3() override { return false; }
    // The motion component's state (-1 without an actor).
    std::int32_t motionState() override {
        return actor_ != nullptr ? scene::api::GetActorMotionId(actor_->handle()) : -1;
    }
    // Played once by name, neither looped nor held.
    void playMotionName(const char* name) override {
        if (actor_ != nullptr) scene::api::PlayActorMotionNamedDefault(actor_->handle(), name);
    }
    void postRequest(std::int32_t request) override {
        if (actor_ != nullptr) scene::api::PostCommand145(actor_->handle(), request, 0);
    }
    std::int32_t createJointController(const char*, std::int32_t, float, std::int32_t,
                                       std::int32_t) override {
        absent("the actors' joint controllers");
        return -1;
    }
    void setJointController(std::int32_t, bool, const float*) override {}
    bool jointPosition(const char*, float*) override { return false; }
    float actorHeight() override { return 1.6f; }
    std::int32_t cameraMode() override {
        FieldCameraController* c = FieldCameraController::getInstance();
        return c != nullptr ? c->state() : -1;
    }
    void cameraLookPoint(float out[4]) override {
        out[0] = out[1] = out[2] = 0.0f, out[3] = 1.0f;
        FieldCameraController* c = FieldCameraController::getInstance();
        if (c == nullptr) return;
        Varn::Kiva::Engine::Math::Matrix44 m;
        Varn::Kiva::Engine::Math::Vector aim;
        c->getCameraMatrix(&m, &aim);
        out[0] = aim.x, out[1] = aim.y, out[2] = aim.z;
    }
    bool lookAtLocator(float*) override { return false; }
    bool talkPartnerPosition(float*) override { return false; }
    bool hasMoveVectorA() override { return false; }
    bool hasMoveVectorB() override { return false; }
    float velocitySquared() override { return 0.0f; }

private:
    static bool stateBit(std::int32_t bit) {
        const FieldInterface* root = FieldInterface::getInstance();
        return root != nullptr && root->getStateBit(bit);
    }
    scene::SceneActor* actor_ = nullptr;
    Varn::Kiva::Engine::Math::Vector lastMove_{0.0f, 0.0f, 0.0f, 0.0f};
    bool moving_ = false;
};

DefaultHost gDefault;
std::atomic<PlayerObjectHost*> gInstalled{nullptr};

// The control's record in the scene's table owns the control.
class OwningRecord : public scene::SceneObjectControlBase {
public:
    explicit OwningRecord(PlayerObjectController* c) : SceneObjectControlBase(c), owned_(c) {
        flags |= kFlagOwnedByScene;
    }

private:
    std::unique_ptr<PlayerObjectController> owned_;
};
}  // namespace

PlayerObjectHost& playerObjectHost() {
    PlayerObjectHost* h = gInstalled.load();
    return h != nullptr ? *h : gDefault;
}

void setPlayerObjectHost(PlayerObjectHost* host) {
    gInstalled.store(host);
}

std::int32_t createPlayerObjectController(const float matrix[16], FieldPlayerControllerEvent* listener) {
    scene::Scene* s = scene::Scene::getInstance();
    if (s == nullptr) {
        delete listener;
        return -1;
    }
    auto* record = new OwningRecord(new PlayerObjectController(matrix, listener));
    const std::int32_t handle = s->addControlSlot(record);
    if (handle < 0) {
        delete record;
        return -1;
    }
    return handle;
}

}  // namespace vireo::field
