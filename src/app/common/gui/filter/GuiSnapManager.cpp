#include <app/common/gui/filter/GuiSnapManager.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Fw/Graphics/FadeTasks.h>
#include <util/lib_sys/DebugLog.h>

#include <new>

namespace vireo::gui::filter {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace FwG = ::Varn::Kiva::Engine::Fw::Framework::Graphics;

namespace {
constexpr std::uint32_t kSnapshotTextureKind = 1;
GuiSnapManager* gInstance = nullptr;
}  // namespace

void GuiSnapManager::createInstance() {
    if (gInstance) return;
    gInstance = new (std::nothrow) GuiSnapManager();
}

void GuiSnapManager::destroyInstance() {
    if (!gInstance) return;
    gInstance->shutdown();
    if (GuiFilterSnapshot::installed() == gInstance) GuiFilterSnapshot::install(nullptr);
    delete gInstance;
    gInstance = nullptr;
}

GuiSnapManager* GuiSnapManager::getInstance() { return gInstance; }

void GuiSnapManager::shutdown() {
    if (GuiFilterSnapshot::installed() == this) GuiFilterSnapshot::install(nullptr);
    enabled_ = false;
    targetHeld_ = false;
    texture_ = nullptr;
}

void GuiSnapManager::requestSnap(std::int32_t sortId, std::int32_t lock, std::int32_t loop, std::int32_t wait) {
    if (lock_ != 0) return;
    sortId_ = sortId;
    requested_ = true;
    ready_ = false;
    loop_ = loop;
    lock_ = lock;
    lateCapture_ = sortId >= 10 && sortId <= 12;
    if (wait < 0) wait = lateCapture_ ? 0 : 1;
    wait_ = wait;
    if (wait == 0) registerCapturePoint();
    debugPrintf("[guifilter]RequestSnap : SortId=%d lock=%d loop=%d wait=%d\n", sortId, lock, loop, wait);
}

void GuiSnapManager::requestEndSnapLoop() {
    loop_ = 0;
    debugPrintf("[guifilter]RequestEndSnapLoop\n");
}

void GuiSnapManager::update() {
    if (enabled_) {
        texture_ = RI::GetSpecialTexture(kSnapshotTextureKind);
        targetHeld_ = texture_ != nullptr;
    } else {
        texture_ = nullptr;
        targetHeld_ = false;
    }
    // The filters follow the captures only while there is a texture to capture into; without
    // one they keep to their own time instead of waiting for a capture that never comes.
    if (targetHeld_ && !GuiFilterSnapshot::installed())
        GuiFilterSnapshot::install(this);
    else if (!targetHeld_ && GuiFilterSnapshot::installed() == this)
        GuiFilterSnapshot::install(nullptr);
    if (!(requested_ || loop_ != 0) || !targetHeld_) return;
    if (wait_ <= 0) {
        requested_ = false;
        ready_ = true;
        return;
    }
    if (wait_-- == 1) registerCapturePoint();
}

void GuiSnapManager::registerCapturePoint() {
    FwG::FadeSnapshot* snapshot = FwG::GetFadeSnapshot();
    Surface* surface = getSnapSurface();
    if (!snapshot || !surface) return;
    if (lateCapture_)
        snapshot->SetSnap2Target(surface);
    else
        snapshot->SetSnap1Target(surface);
}

GuiSnapManager::Texture* GuiSnapManager::getSnapTexture() const { return ready_ ? texture_ : nullptr; }

GuiSnapManager::Surface* GuiSnapManager::getSnapSurface() const {
    // The texture may not be taken yet when the request registers at once.
    Texture* texture = texture_ ? texture_ : (enabled_ ? RI::GetSpecialTexture(kSnapshotTextureKind) : nullptr);
    return texture ? texture->levelSurface : nullptr;
}

void GuiSnapManager::request(std::int32_t capturePoint, bool loop) { requestSnap(capturePoint, 0, loop ? 1 : 0, -1); }

void GuiSnapManager::draw(float alpha) {
    if (!ready_ || !texture_ || alpha <= 0.0f) return;
    // The GUI has no quad programs to draw the capture back with yet: nothing is drawn.
}

}  // namespace vireo::gui::filter
