/*
 * Keeps a marker above the head of one scene object. Each update projects the head to the screen
 * with a wall test, moves a fade timer by the result and writes position, alpha and the hidden
 * flag to the root. draw projects once more without the wall test, so the marker follows the head
 * as it stands at drawing time. The timer lives on between updates, so a head that slips behind a
 * wall fades out over several of them.
 */
#include <app/common/gui/product/tarka/field/SnsPlate.h>

#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/manager/GuiManagerLocal.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObject.h>
#include <app/common/scene/object/SceneObjectHandle.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;
constexpr std::uint32_t kDrawLayer = 11;
constexpr float kDrawOffsetX = 12.0f;

// Cuts the pointer to its low 32 bits to match the log's %08x; good for printing, not for turning
// back into a pointer.
std::uint32_t address(const void* p) { return std::uint32_t(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

SnsPlate::SnsPlate() : GuiProduct("#SnsPlate") {
    Printer::GetInstance()->Print(3, "SnsPlate() 0x%08x", address(this));
    setFlags(kFlagFocusable, false);
    setFlags(kFlagAutoDestroy, true);
    setDrawLayer(kDrawLayer);
}

SnsPlate::~SnsPlate() { Printer::GetInstance()->Print(3, "~SnsPlate() 0x%08x", address(this)); }

std::int32_t SnsPlate::create(const std::int32_t* record) {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return -1;
    auto* plate = new SnsPlate();
    // A negative id means the product could not be registered; addProduct has not been reached, so
    // the plate is deleted here.
    if (plate->getId() < 0) {
        delete plate;
        return -1;
    }
    plate->handle_ = record ? record[0] : -1;
    auto* root = new GuiFrame();
    GuiResourceProvider* provider = manager->getProvider(kPlateResource);
    if (GuiActionObject* parts = provider ? provider->createParts(kPlateParts) : nullptr) root->appendChild(parts);
    plate->setRoot(root);
    plate->setProvider(provider);
    plate->adoptRootTree();
    plate->setState(kCreatedClosed);
    plate->close(true);
    // The qualified call runs the base update for zero time and leaves out this class's projection
    // and fade.
    plate->GuiProduct::update(0.0f);
    manager->addProduct(plate);
    return plate->getId();
}

bool SnsPlate::lineOfSight(const Vector& from, const Vector& to) {
    bg::BgManager* manager = bg::getBgManager();
    bg::GfCollisionResultRaycast hit{};
    // Without a background manager there is nothing to hit, so the sight counts as free.
    return manager == nullptr || !manager->raycast(from, to, &hit, kSightFilter);
}

bool SnsPlate::projectPlate(std::int32_t handle, Vector* position, float* factor, bool testSight, bool pullBack) {
    *factor = 1.0f;
    scene::SceneObject* object = scene::SceneObjectHandle::resolve(handle);
    if (object == nullptr || object == scene::SceneObjectHandle::sharedNullObject()) return false;
    // A hidden character (a battle hides the field's people) shows no plate.
    if (scene::api::IsObjectVisible(handle) == 0) return false;
    // The head node of the game's skeletons; a smaller skeleton answers by its joint "head".
    // Without either the plate would stand at the world's origin: none shows.
    Varn::Kiva::Engine::Math::Matrix44 head;
    if (scene::api::GetActorNodeMatrix(handle, kHeadNode, &head) == 0) {
        const std::int32_t joint = scene::api::GetActorNodeIndex(handle, "head");
        if (joint < 0 || scene::api::GetActorNodeMatrix(handle, joint, &head) == 0) return false;
    }
    // Row 3 of a node's matrix is its translation, here the head's place in the world; the
    // camera's position is read the same way below.
    const Vector point(head[3].x, head[3].y, head[3].z, 1.0f);
    // From here on position may be written although a later test returns false, so callers use it
    // on true alone.
    if (!util::getObjectPointScreenPos(position, handle, point)) return false;
    Varn::Kiva::Engine::Math::Matrix44 camera;
    if (!GuiManager::getCameraMatrix(&camera)) return false;
    GuiManager* manager = getGuiManager();
    *factor = manager ? manager->getDistanceFade(camera, point) : 1.0f;
    // A zero factor makes the alpha zero whatever the timer says, so the ray is spared.
    if (*factor <= 0.0f) return false;
    if (!testSight) return true;
    const Vector eye(camera[3].x, camera[3].y, camera[3].z, 1.0f);
    Vector end = point;
    if (pullBack) {
        const float dx = point.x - eye.x, dy = point.y - eye.y, dz = point.z - eye.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // At a length of 10 the ray ends at 9.75, k being 0.975. At 0.25 or less it keeps a length
        // of 0.1, and a length of zero gives k = 0 instead of a division by zero.
        float shortened = length - 0.25f;
        if (shortened <= 0.0f) shortened = 0.1f;
        const float k = length > 0.0f ? shortened / length : 0.0f;
        end = Vector(eye.x + dx * k, eye.y + dy * k, eye.z + dz * k, 1.0f);
    }
    return lineOfSight(eye, end);
}

float SnsPlate::fade(float ms, float* timer, float factor, bool visible) {
    *timer = std::clamp(*timer + (visible ? ms : -ms), 0.0f, kFadeMs);
    // A timer of 250 with a factor of 0.5 gives 250 / 500 * 0.5 = 0.25.
    return *timer / kFadeMs * factor;
}

void SnsPlate::update(float ms) {
    GuiProduct::update(ms);
    GuiComponent* root = getRoot();
    if (root == nullptr) return;
    Vector at;
    float factor = 1.0f;
    const bool visible = projectPlate(handle_, &at, &factor, true);
    const float alpha = fade(ms, &fadeTimer_, factor, visible);
    // After a failed projection the point may be unset, so the root keeps its last position.
    if (visible) root->position = at;
    // Adding 0.5 rounds to the nearest step: an alpha of 0.25 gives 63.75, then 64.
    root->setColor(255, 255, 255, std::uint8_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f));
    root->flags = alpha <= 0.0f ? root->flags | kObjectHidden : root->flags & ~kObjectHidden;
    root->flags |= kObjectDirty;
}

void SnsPlate::draw(std::int32_t pass) {
    GuiComponent* root = getRoot();
    if (root && !(root->flags & kObjectHidden)) {
        Vector at;
        float factor = 1.0f;
        // The wall test is left to update, whose fade already carries its result; a plate fading
        // out behind a wall still has to follow its head.
        if (projectPlate(handle_, &at, &factor, false)) {
            root->position = Vector(at.x - kDrawOffsetX, at.y, at.z, 1.0f);
            root->flags |= kObjectDirty;
            // This class's own update would put the position back without the offset, so the base
            // one is called.
            GuiProduct::update(0.0f);
        }
    }
    GuiProduct::draw(pass);
}

}  // namespace vireo::gui::tarka::field
