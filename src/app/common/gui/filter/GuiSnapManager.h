// The screen snapshots: asks the framework to copy the frame into the render interface's
// snapshot texture at an early or a late point of the frame, tells when the copy is ready and
// hands the texture out. Requests made while an earlier locked one stands are ignored. Without
// a snapshot texture requests are recorded but never become ready. Main thread, under the
// GuiManager lock.
#pragma once
#include <app/common/gui/filter/GuiFilterSnapshot.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
class Surface;
class VertexShader;
class PixelShader;
}  // namespace Varn::Kiva::Engine::Dw::RenderInterface

namespace vireo::gui::filter {

class GuiSnapManagerProduct;

class GuiSnapManager : public GuiFilterSnapshot {
public:
    using Texture = ::Varn::Kiva::Engine::Dw::RenderInterface::Texture;
    using Surface = ::Varn::Kiva::Engine::Dw::RenderInterface::Surface;

    // The one manager, installed as the filters' snapshots; a second create does nothing.
    static void createInstance();
    static void destroyInstance();
    static GuiSnapManager* getInstance();

    // Its screen, made once (the GUI's start-up); null until then.
    void createProduct();
    GuiSnapManagerProduct* getProduct() const { return product_; }
    void shutdown();
    void requestSnap(std::int32_t sortId, std::int32_t lock, std::int32_t loop, std::int32_t wait);
    void requestEndSnapLoop();
    void update();  // once per frame
    // Draws the capture over the current target at an intensity (nothing unless ready and
    // above 0): a cross-fade of the capture with what is there.
    void drawSnap(float intensity);
    // Asks the next draw task to copy the texture "#backup" over the capture.
    static void requestBackupRestore();
    // Once a frame before the menu textures: the "#backup" restore when asked and ready.
    void drawTask();
    Texture* getSnapTexture() const;  // null unless ready
    // The capture texture whether or not a capture is ready; null without one.
    Texture* captureTexture() const { return heldTexture(); }
    Surface* getSnapSurface() const;
    bool isReadyIdle() const { return ready_ && !requested_; }

    // The renderer's screen programs (vertex colour times stage 0), their colour set to white;
    // false without them, said once.
    static bool screenPrograms(::Varn::Kiva::Engine::Dw::RenderInterface::VertexShader** vertex,
                               ::Varn::Kiva::Engine::Dw::RenderInterface::PixelShader** pixel);

    bool isEnabled() const { return enabled_; }
    bool isRequested() const { return requested_; }
    bool hasCapture() const { return ready_; }
    bool isLateCapture() const { return lateCapture_; }
    std::int32_t getSortId() const { return sortId_; }
    std::int32_t getWait() const { return wait_; }

    // The filters' view.
    void request(std::int32_t capturePoint, bool loop) override;
    void endLoop() override { requestEndSnapLoop(); }
    bool isReady() override { return isReadyIdle(); }
    bool isWaiting() override { return requested_; }
    void draw(float alpha) override;

private:
    void registerCapturePoint();
    Texture* heldTexture() const;

    bool enabled_ = true;
    bool requested_ = false;
    std::int32_t sortId_ = 12;
    std::int32_t loop_ = 0;
    std::int32_t lock_ = 0;
    bool targetHeld_ = false;
    bool lateCapture_ = false;
    std::int32_t wait_ = 0;
    bool ready_ = false;
    Texture* texture_ = nullptr;
    GuiSnapManagerProduct* product_ = nullptr;
};

}  // namespace vireo::gui::filter
