// The GUI's frame object: the application makes it during resident start-up (it creates and
// publishes the GUI manager, and the product id pool when none exists) and runs its slots
// from its frame tasks: the update row "UPDATE_GUI_VIREO" (ticks / 300,000 seconds), the
// second per-frame pass (the late update), pause and resume, the menu-texture and draw
// rows. It also keeps the interfaces that other subsystems register with the GUI. The
// destructor terminates a manager still initialised, deletes it and unpublishes it.
// Main thread; every slot that touches the manager takes its lock.
#pragma once
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/loader/AppGameFrame.h>

#include <cstdint>

namespace vireo::gui {

class GuiManager;
class IGuiResultInterface;
class IGuiAnnalisCrossInterface;

class GuiInterface : public AppGameFrameInterface<GuiInterface>, public GuiFrameSteps {
public:
    GuiInterface();
    ~GuiInterface() override;
    GuiInterface(const GuiInterface&) = delete;
    GuiInterface& operator=(const GuiInterface&) = delete;

    // Slots 0-15 (those of AppGameFrame); the unnamed hooks do nothing.
    void onInitialize() override;
    void onTerminate() override;
    void onUpdate(std::int32_t* ticks) override;
    // The second per-frame pass: the late update.
    void onUpdateEnd(std::int32_t* ticks) override;
    void onPause(std::uint32_t flags) override;
    void onResume(std::uint32_t flags) override;

    // Slots 16-22.
    virtual void drawDebugInfo();
    // Takes and releases the manager's lock: waits while another thread holds it.
    virtual void sync();
    virtual void pollManager();
    virtual void pollManagerWhileTouched();
    virtual void updateRenderTargets();
    virtual void syncFrameBegin();
    virtual void recordGuiStats();

    // The draw rows: the menu-texture row; the frame begin runs slots 20 and 21, the
    // back-buffer row slots 16 (while debug drawing is on) and 22.
    void drawMenuTextures();
    void drawMenuTexture() override { drawMenuTextures(); }
    void prepareDraw() override;
    void drawBackBuffer() override;

    GuiManager* getManager() const { return manager_; }

    // Registrations of the other subsystems (null until registered).
    IGuiResultInterface* resultInterface = nullptr;
    void* playerController = nullptr;
    IGuiAnnalisCrossInterface* crossInterface = nullptr;
    void* fieldInterfaceA = nullptr;
    IGuiFieldInterface* fieldInterfaceB = nullptr;
    void* speakerInterface = nullptr;

private:
    GuiManager* manager_ = nullptr;
    bool ownsProductIds_ = false;
};

// The interface the resident start-up made, or null.
GuiInterface* getGuiInterface();

}  // namespace vireo::gui
