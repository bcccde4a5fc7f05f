/*
 * Keeps one engine effect in step with a GUI primitive, from the play until the effect ends or the
 * primitive goes. The handle is the whole state: -1 means no effect, and the paths that talk to
 * the effect test it first. Each update pushes the matrix, position and colour, while visibility
 * goes out when it changes and when the effect starts.
 */
#include <app/common/gui/component/GuiPrimitive3D.h>

#include <app/common/effect/EffectApi.h>
#include <app/common/gui/core/GuiProduct.h>

namespace vireo::gui {

GuiPrimitive3D::~GuiPrimitive3D() {
    if (effectHandle == -1) return;
    const std::int32_t handle = effectHandle;
    effectHandle = -1;
    // Forgotten first: the destroy must not call back into a primitive that is going.
    effect::clearEffectListener(handle);
    if (ownerProduct) ownerProduct->removeEffectItems(effect::getEngineEffect(handle), handle);
    effect::destroyEffect(handle);
}

std::int32_t GuiPrimitive3D::playEffect(const char* name, std::int32_t kind) {
    setEffect(name, std::uint32_t(kind));
    Matrix44 identity;
    identity.setIdentity();
    effectHandle = effect::playEffectByName(effectName.c_str(), identity, kind, this, 0);
    update(0.0f);
    return effectHandle;
}

// The base update runs first, so the effect is given the world matrix and result colour as they
// stand after it.
void GuiPrimitive3D::update(float ms) {
    GuiActionObject::update(ms);
    if (effectHandle == -1) return;
    Matrix44 turn = worldMatrix;
    // The translation is cleared here because it is sent separately as the position just below.
    turn[3] = Vector{0.0f, 0.0f, 0.0f, 1.0f};
    effect::setEffectMatrix(effectHandle, turn, false);
    const Vector& at = worldMatrix[3];
    effect::setEffect2DPosition(effectHandle, at.x, at.y, at.z, at.w);
    // Result channels are 0..255 and the effect takes 0..1, so 51 becomes 0.2.
    effect::setEffectColor(effectHandle, computedColor[0] / 255.0f, computedColor[1] / 255.0f,
                           computedColor[2] / 255.0f, computedColor[3] / 255.0f);
}

void GuiPrimitive3D::sendVisibility() const {
    if (effectHandle == -1) return;
    effect::setEffectActive(effectHandle, (flags & kObjectHidden) ? 0 : 1, 0, 1);
}

void GuiPrimitive3D::setHidden(bool on) {
    GuiActionObject::setHidden(on);
    sendVisibility();
}

void GuiPrimitive3D::onEffectStarted(IEffect* effect, std::int32_t handle) {
    if (ownerProduct) ownerProduct->addEffectItem(effect, handle, drawOrderFlag != 0);
    sendVisibility();
}

// Both end callbacks come here. The handle is set to -1 before anything else, so a second report
// for the same effect returns at once and nothing is destroyed or removed twice.
void GuiPrimitive3D::endEffect(IEffect* effect) {
    if (effectHandle == -1) return;
    const std::int32_t handle = effectHandle;
    effectHandle = -1;
    // The destroy is queued: a primitive deleted before it runs must not be called back.
    effect::clearEffectListener(handle);
    effect::destroyEffect(handle);
    if (ownerProduct) ownerProduct->removeEffectItems(effect, handle);
}

void GuiPrimitive3D::onEffectEnded(IEffect* effect, std::int32_t) { endEffect(effect); }

void GuiPrimitive3D::onEffectFinished(IEffect* effect, std::int32_t) { endEffect(effect); }

}  // namespace vireo::gui
