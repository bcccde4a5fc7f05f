/*
 * Carries one engine effect from creation to destruction. A create call hands the effect to
 * adoptEffect, which registers this object as listener, and the engine's callbacks later drive the
 * teardown. The live effect sits in effect_; once ended it is released and moves to released_
 * until the engine reports it destroyed, and onFinished then queues the destruction of this
 * object. Hiding and holding each keep a set of reason bits and end only when no bit is left. Both
 * ignore calls while effect_ is null, so an effect has to be created before it is bound for those
 * reasons to count.
 */
#include <app/common/effect/object/SimpleEffect.h>

#include <app/common/effect/EffectManager.h>
#include <app/common/effect/EffectMoveControl.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/effect/IVireoVfxActor.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/VfxActor.h>
#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaActor.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <app/common/effect/object/SimpleEffectLeaf.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace vireo::effect {

namespace {

using Matrix44 = SimpleEffect::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

constexpr const char* kSourceFile = "src/app/common/effect/object/SimpleEffect";
constexpr std::uint32_t kRoleBind = 0x800b;
constexpr std::uint32_t kRoleIcon = 0x8009;
constexpr std::int32_t kIconNode = 49;
constexpr float kTicksPerSecond = 300000.0f;

}  // namespace

SimpleEffect::SimpleEffect() { setName("SimpleEffect"); }

SimpleEffect::~SimpleEffect() {
    // onFinished clears listener_, so the listener hears of the finish here only if it has not
    // been told already.
    if (listener_) {
        listener_->onEffectFinished(effect_, uid_);
        listener_ = nullptr;
    }
    if (effect_) {
        // The listener goes before the release, so the engine cannot call back into an object that
        // is being destroyed.
        effect_->RemoveListener(this);
        effect_->Release(0);
        effect_ = nullptr;
    }
    // This effect was released when it moved here, so only the registration is undone; a second
    // Release would be one too many.
    if (released_) {
        released_->RemoveListener(this);
        released_ = nullptr;
    }
    boundHandle_ = -1;
    text_[0] = '\0';
    delete moveControl_;
    moveControl_ = nullptr;
}

// An unbound effect (-1) answers false for every flag, without asking the services.
bool SimpleEffect::boundFlag(std::int32_t flag) const {
    return boundHandle_ != -1 && effectServices().testObjectFlag(boundHandle_, flag);
}

// Rewrites only the given bits of the effect's user word. effect_ must not be null: the callers
// test it.
void SimpleEffect::setUserBits(std::uint32_t bits, bool on) {
    const std::uint32_t word = effect_->GetUserData();
    effect_->SetUserData(on ? word | bits : word & ~bits);
}

// ---- Creation ----

namespace {

namespace Sg = Varn::Kiva::Engine::KivaVfx::Kax::Sgnode;
namespace SGraph = Varn::Kiva::Engine::Dw::SceneGraph;

// The node's error code (0: none) and, when text is given, its message.
std::int32_t nodeError(SimpleEffect::ResourceNode* node, char* text, std::size_t size) {
    const auto* sg = SGraph::DownCast<Sg::BaseResourceSgnode>(node);
    const std::uint32_t code = sg ? sg->GetErrorCode() : 0;
    if (text && size) {
        text[0] = '\0';
        if (sg && code) sg->FormatError(code, text, size);
    }
    return static_cast<std::int32_t>(code);
}

SimpleEffect::KivaActor* vfxActorOf(std::int32_t handle) {
    if (handle == -1) return nullptr;
    SimpleEffect::Actor* actor = effectServices().getActorPartKivaActor(handle, 0);
    return actor ? actor->CreateVfxActor() : nullptr;
}

}  // namespace

// Returns 0 on success; otherwise the node's error code, or -1 when there is no node or no code.
std::int32_t SimpleEffect::createFromResource(ResourceNode* node, std::uint32_t creationWord, bool withResolver) {
    if (!node) return -1;
    SimpleEffectResolver resolver(creationWord, (flags_ & kResolverOptionA) != 0, (flags_ & kResolverOptionB) != 0);
    IEffect* made = Varn::Kiva::Engine::KivaVfx::Kax::CreateDefaultEffect(node, withResolver ? &resolver : nullptr);
    if (!made) {
        // A node without an error of its own still made nothing: that is a failure too.
        const std::int32_t code = nodeError(node, nullptr, 0);
        return code ? code : -1;
    }
    adoptEffect(made);
    return 0;
}

std::int32_t SimpleEffect::createFromLeaf(ResourceNode* node, std::int32_t leaf) {
    if (!node) return -1;
    // The leaf's actors are part 0 of the caster and of the target; an unset handle passes null.
    SimpleEffectLeaf creator(vfxActorOf(casterHandle_), vfxActorOf(targetHandle_));
    creator.SetLeafNode(node);
    IEffect* made = creator.CreateEffect(static_cast<std::uint32_t>(leaf));
    if (made) {
        adoptEffect(made);
        return 0;
    }
    char text[kErrorTextLength + 1];
    const std::int32_t code = nodeError(node, text, sizeof text);
    // The buffer has one byte more than kErrorTextLength, and ending it here bounds the print
    // whatever FormatError wrote.
    text[kErrorTextLength] = '\0';
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
        0, "SimpleEffect::createFromLeaf: error(%d) %s", code, text);
    return code ? code : -1;
}

void SimpleEffect::adoptEffect(IEffect* effect) {
    effect_ = effect;
    if (!effect_) return;
    effect_->AddListener(this);
    // Serves a move control set before the effect existed; setMoveControl covers the opposite
    // order.
    if (moveControl_) moveControl_->setEffect(effect_);
}

void SimpleEffect::stopAndRelease() {
    if (!effect_) return;
    // With the listener gone first, this release leads to no onEnded or onFinished, so no destroy
    // command is queued and the object stays usable for another effect.
    effect_->RemoveListener(this);
    effect_->Release(0);
    effect_ = nullptr;
    if (moveControl_) moveControl_->setEffect(nullptr);
}

// ---- Binding ----

SimpleEffect::Actor* SimpleEffect::getBoundKivaActor() const {
    return boundHandle_ == -1 ? nullptr : effectServices().getActorPartKivaActor(boundHandle_, partIndex_);
}

void SimpleEffect::bind(std::int32_t handle, std::int32_t partIndex, bool attachNow) {
    if (handle == -1) return;
    // Part and handle are stored before the lookups below, which read them. They stay stored when
    // the actor is missing, so matchesObject still finds the effect.
    partIndex_ = partIndex;
    boundHandle_ = handle;
    Actor* actor = getBoundKivaActor();
    // An actor that is hidden now makes the effect start held and hidden, both under reason bit 1,
    // until each is removed. kSkipBindHold suppresses this for one bind only, as it is cleared
    // right after.
    if ((flags_ & kSkipBindHold) == 0) {
        const bool invisible = actor && !actor->IsVisible();
        if (invisible || boundFlag(kSceneFlagHoldMark)) addHoldReason(1);
        if (invisible || boundFlag(kSceneFlagNoShow)) setActive(0, 1, 0, 1);
    }
    flags_ &= ~kSkipBindHold;
    if (!actor) {
        reportDebugError(nullptr, kSourceFile, 543, kRoleBind, "Simpleエフェクトのバインドに失敗、アクターがありません。");
        return;
    }
    Varn::Kiva::Engine::Fw::SceneObject::VfxActor* vfx = actor->CreateVfxActor();
    if (!vfx) return;
    // The joint name is on the vfx actor only while SetActorByIndex runs; the reset to 0 below
    // keeps it from staying there.
    if (attachPoint_ != 0)
        vfx->SetParameter(kVfxParamJointName,
                          reinterpret_cast<std::uintptr_t>(effectServices().getAttachPointName(actor, attachPoint_)));
    if (attachNow && effect_) effect_->SetActorByIndex(vfx, 0);
    vfx->SetParameter(kVfxParamJointName, 0);
    if ((flags_ & kAttachOption) != 0) vfx->SetParameter(kVfxParamAttachOption, 1);
    if ((flags_ & kNoActorSuppression) != 0 && effect_) setUserBits(kUserNoSuppression, true);
    vfx->SetParameter(kVfxParamOwnerActor, reinterpret_cast<std::uintptr_t>(actor));
    vfx->SetParameter(kVfxParamActorPart, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(partIndex_)));
}

// No actor is attached here: kBoundWithText makes onUpdateOriginalBind follow the object instead.
void SimpleEffect::bindWithText(std::int32_t handle, const char* text) {
    boundHandle_ = handle;
    // strncpy adds no terminator to a text of kMaxTextLength or more characters, so the array is
    // zeroed first.
    std::memset(text_, 0, sizeof(text_));
    if (text) std::strncpy(text_, text, kMaxTextLength);
    flags_ |= kBoundWithText;
    setActive(effectServices().isHudShown() ? 1 : 0, 1, 0, 1);
    flags_ |= kTextBound;
}

bool SimpleEffect::matchesObject(std::int32_t handle, std::int32_t partIndex, bool honourExclusion) const {
    if (honourExclusion && (flags_ & kExcluded) != 0) return false;
    return boundHandle_ == handle && partIndex_ == partIndex;
}

// ---- Visibility and playback ----

void SimpleEffect::setActive(std::int32_t show, std::int32_t, std::int32_t bySwitch, std::int32_t reasonBits) {
    if (!effect_) return;
    const std::uint8_t bits = static_cast<std::uint8_t>(reasonBits);
    if (show) {
        if (bySwitch) flags_ &= ~kHiddenBySwitch;
        hideReasons_ = static_cast<std::uint8_t>(hideReasons_ & ~bits);
        if (hideReasons_ != 0 || boundFlag(kSceneFlagNoShow) || (flags_ & kHiddenBySwitch) != 0) return;
        effect_->SetVisible(true);
        active_ = 1;
    } else {
        if (bySwitch) flags_ |= kHiddenBySwitch;
        hideReasons_ = static_cast<std::uint8_t>(hideReasons_ | bits);
        // The reason is recorded above even for an effect that stays visible.
        if ((flags_ & kNeverHidden) != 0) return;
        effect_->SetVisible(false);
        active_ = 0;
    }
}

void SimpleEffect::setEngineSwitch(std::int32_t flag) {
    // The flag is inverted: 0 draws, anything else does not.
    if (effect_) effect_->SetDrawEnabled(flag == 0);
}

void SimpleEffect::fadeOut(bool keep, float milliseconds) {
    if (!effect_) return;
    // Milliseconds become engine ticks: 500 ms is 0.5 * 300000 = 150000.
    effect_->SetTimeControlFromNow(static_cast<std::int32_t>(milliseconds / 1000.0f * kTicksPerSecond));
    if (!keep) setUserBits(kUserFadeMark, true);
}

void SimpleEffect::finish() {
    if (!effect_) return;
    effect_->AddUpdateFlags(1);  // finish: the effect plays out
    // Tells onUpdateOriginalBind that the end was asked for, so a vanished actor is no longer
    // reported as an error.
    if ((flags_ & kBoundWithText) != 0) flags_ |= kFinishedWithText;
}

void SimpleEffect::setCulling(bool on) {
    if (effect_) effect_->SetCullingMode(on ? 1u : 0u);
}

void SimpleEffect::addHoldReason(std::uint8_t bits) {
    if (!effect_) return;
    holdReasons_ = static_cast<std::uint8_t>(holdReasons_ | bits);
    // The reason is already stored, so it must be removed later even if the effect was not
    // stopped. Only the exact value 8 passes these two blocks; 9 (8 and 1 together) does not.
    if (bits != 8 && (boundFlag(kSceneFlagNoHold) || (flags_ & kHoldOnlyByEight) != 0)) return;
    if (boundFlag(kSceneFlagHoldMark)) setUserBits(kUserHeldOnFlag41, true);
    effect_->Stop();
}

void SimpleEffect::removeHoldReason(std::uint8_t bits) {
    if (!effect_) return;
    holdReasons_ = static_cast<std::uint8_t>(holdReasons_ & ~bits);
    // Playback resumes only when no reason is left and the bound object's own hold mark is off.
    if (holdReasons_ != 0 || boundFlag(kSceneFlagHoldMark)) return;
    setUserBits(kUserHeldOnFlag41, false);
    effect_->Play();
}

void SimpleEffect::setTransform(const Matrix44& matrix, bool local) {
    if (!effect_) return;
    if (local) {
        effect_->SetPosition(matrix);
    } else {
        effect_->SetMatrix(matrix);
    }
}

void SimpleEffect::setMoveControl(std::int32_t kind, const void* parameters) {
    delete moveControl_;
    moveControl_ = createEffectMoveControl(kind);
    // A kind that yields no control leaves the effect without one, since the old control is
    // already deleted.
    if (!moveControl_) return;
    moveControl_->init(parameters);
    moveControl_->setEffect(effect_);
}

void SimpleEffect::attachLine(const void* line) {
    if (effect_) effect_->SetUnitParameterByName("DrawLine", 4, reinterpret_cast<std::uintptr_t>(line));
}

void SimpleEffect::setTag(std::uintptr_t value) {
    if (effect_) effect_->SetTag(value);
}

void SimpleEffect::update(float seconds) {
    if (!effect_) return;
    if (timerMs_ >= 0) {
        // The step is cut to whole milliseconds, and the timer must fall below 0: with steps of 16
        // ms, 32 goes to 16, 0, then -16, and finishes on the third update. A negative timer is
        // off.
        timerMs_ -= static_cast<std::int32_t>(seconds * 1000.0f);
        if (timerMs_ < 0) {
            timerMs_ = -1;
            finish();
        }
    }
    // A pause reaches the move control as a step of 0 seconds; the timer above takes the full
    // step.
    if (moveControl_) moveControl_->update(isEffectManagerPaused() ? 0.0f : seconds);
}

void SimpleEffect::onUpdateOriginalBind() {
    if ((flags_ & kBoundWithText) == 0 || !effect_) return;
    IEffectServices& services = effectServices();
    Actor* actor = boundHandle_ == -1 ? nullptr : services.getActorPartKivaActor(boundHandle_, 0);
    setActive(services.isHudShown() && actor ? 1 : 0, 1, 0, 1);
    // Other texts get only the visibility update; what follows places an icon.
    if (!(FixedName::fromText(text_) == FixedName::fromText("icon_name"))) return;
    if (boundHandle_ == -1 || !actor) {
        if ((flags_ & kFinishedWithText) != 0) return;
        const char* name = resourceName_.chars;
        // The extra zeroed byte ends the text even when the name fills all kSize characters.
        char printable[FixedName::kSize + 1] = {};
        std::memcpy(printable, name, FixedName::kSize);
        if (boundHandle_ == -1) {
            reportDebugError(nullptr, kSourceFile, 587, kRoleIcon,
                             "アイコン[%s]が正常に破棄されませんでした。handle invalid. (Uid:%d)", printable, uid_);
            debugPrintf("SimpleEffect::onUpdateOriginalBind : handle invalid : (Uid:%d)\n", uid_);
        } else {
            reportDebugError(nullptr, kSourceFile, 601, kRoleIcon,
                             "アイコン[%s]が正常に破棄されませんでした。actor == NULL. (Uid:%d)", printable, uid_);
            debugPrintf("SimpleEffect::onUpdateOriginalBind : actor == NULL : (Uid:%d)\n", uid_);
        }
        // The listener stays registered here, unlike in stopAndRelease, so the engine's destroy
        // callback can still reach onFinished. Clearing kBoundWithText stops further updates and
        // reports.
        effect_->Release(0);
        released_ = effect_;
        flags_ &= ~kBoundWithText;
        effect_ = nullptr;
        if (moveControl_) moveControl_->setEffect(nullptr);
        return;
    }
    Matrix44 placed;
    placed.setIdentity();
    const std::int32_t camera = services.getCurrentCameraHandle();
    if (camera != -1) {
        Matrix44 view;
        services.getGlobalMatrix(camera, view);
        // The yaw comes from the camera's third axis. When the second axis has no height, as in an
        // unrolled camera looking straight down, the third has no horizontal direction, so the
        // second is used.
        float yaw = std::fabs(view.row[1].y) > FLT_MIN ? std::atan2(view.row[2].x, view.row[2].z)
                                                       : std::atan2(view.row[1].x, view.row[1].z);
        // Adds half a turn: a third axis of (0, 0, 1) gives 0, and the icon turns by pi.
        yaw += 3.14159265358979f;
        placed.makeRotationY(yaw);
    }
    Matrix44 object;
    services.getGlobalMatrix(boundHandle_, object);
    const std::int32_t head = services.getActorHeadHeight(boundHandle_);
    Vector at;
    if (head != 0) {
        // Head height counts sixteenths of a unit: 40 puts the icon 2.5 above the object's origin.
        at = Vector{object.row[3].x, object.row[3].y + static_cast<float>(head) / 16.0f, object.row[3].z, 1.0f};
    } else {
        Matrix44 node, combined;
        services.getNodeMatrix(boundHandle_, kIconNode, node);
        // Without a head height, the icon node's matrix is combined with the object's to get a
        // world position.
        object.multiply(combined, node);
        at = Vector{combined.row[3].x, combined.row[3].y, combined.row[3].z, 1.0f};
    }
    placed.setTranslation(at);
    effect_->SetMatrix(placed);
    effect_->SetColor(Vector{1.0f, 1.0f, 1.0f, 1.0f});
}

// ---- The listener view ----

void SimpleEffect::OnEffectEvent(IEffect* effect, std::int32_t event) {
    if (event == kEffectEventStarted) onStarted(effect);
}

void SimpleEffect::OnEffectFinished(IEffect* effect) { onEnded(effect); }

void SimpleEffect::OnEffectDestroyed(IEffect* effect, std::int32_t) { onFinished(effect); }

void SimpleEffect::onStarted(IEffect* effect) {
    if (listener_) listener_->onEffectStarted(effect, uid_);
}

void SimpleEffect::onEnded(IEffect* effect) {
    // The listener is told before the release, while effect_ is still held. This object lives on
    // until onFinished.
    if (listener_) listener_->onEffectEnded(effect, uid_);
    if (effect_) {
        effect_->Release(0);
        released_ = effect_;
        effect_ = nullptr;
        if (moveControl_) moveControl_->setEffect(nullptr);
    }
}

void SimpleEffect::onFinished(IEffect* effect) {
    if (listener_) listener_->onEffectFinished(effect, uid_);
    // Dropped after the call, so the destructor does not report the finish again.
    listener_ = nullptr;
    effect_ = nullptr;
    // Keeps the destructor from calling RemoveListener on an effect that no longer exists.
    if (effect == released_) released_ = nullptr;
    if (moveControl_) moveControl_->setEffect(nullptr);
    boundHandle_ = -1;
    partIndex_ = 0;
    text_[0] = '\0';
    // Queued rather than deleted here, because the engine's callback is still running inside this
    // object.
    queueEffectObjectCommand(kEffectCommandDestroy, uid_);
}

}  // namespace vireo::effect
