// How screens reach the renderer: each screen's GuiDrawControllerObject (a drawable node in
// one of the effects draw layers) holds draw-controller items; the screen's own item hands
// the renderer one GuiDrawTag, whose draw calls back into the screen's draw under the GUI
// render context. Effect items let a screen draw a 3-D effect in its own place. A holder ties
// an item to its screen with a value (-1 the screen's own tree, else the effect's value) and
// destroys the item with it. All of them live on the GUI heap; tags live as long as their
// item, items as long as their holder, holders as long as the screen. Drawing thread, under
// the GUI manager's lock.
#pragma once
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <util/lib_gf/GfList.h>

#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/KivaVfx/Kax/Dwnode/DrawControllerObject.h>
#include <Kiva/Engine/Vfx/Kax/Draw/DrawControllerItem.h>

#include <cstdint>

namespace vireo::gui {

class GuiProduct;

// Kind of every GUI tag.
constexpr std::int32_t kGuiTagKind = 3;

class GuiDrawTag : public Varn::Kiva::Engine::Dw::Renderer::DrawTag, public Gf::GfListNode {
public:
    GuiDrawTag(GuiProduct* screen, std::int32_t pass);
    ~GuiDrawTag() override = default;

    // Resets the render state unless the renderer's previous tag was a GUI tag, draws the
    // screen with the pass and flushes the batch.
    void Draw() override;
    Varn::Kiva::Engine::Math::Vector GetCenter() const override { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    std::int32_t passThrough(std::int32_t value) const { return value; }

    static void* operator new(std::size_t size) noexcept { return GuiMemoryAllocator::allocate(size); }
    static void operator delete(void* block) noexcept { GuiMemoryAllocator::free(block); }

    std::uint32_t words[2] = {0, 0};
    std::uint32_t tagOrder = 0;
    std::uint32_t blendOption = 3;
    std::uint8_t options[3] = {1, 1, 0};  // the second is the screen's tag option
    GuiProduct* screen;
    std::int32_t pass;
};

// Appends a chain of tags (linked through next) after the list's last tag.
void appendTags(Gf::GfList* list, GuiDrawTag* chain);

class DrawGuiControllerItem : public Varn::Kiva::Engine::Vfx::Kax::Draw::DrawControllerItem, public GuiObject {
public:
    // Null-safe: without the GUI heap's memory for its tag the item has no tag.
    DrawGuiControllerItem(GuiProduct* screen, std::int32_t pass);
    // Unlinks and destroys every tag.
    ~DrawGuiControllerItem() override;

    // 0 while the GUI is switched off (debug option word 1 bit 18), the screen is hidden or
    // the item's layer is above the manager's draw-layer limit.
    std::int32_t collectTags(Varn::Kiva::Engine::Dw::Renderer::DrawTag** tags, std::int32_t start,
                             std::int32_t capacity) override;

    GuiDrawTag* firstTag() const { return static_cast<GuiDrawTag*>(tags_.head); }
    std::uint32_t tagCount() const { return tags_.count; }
    GuiProduct* screen() const { return screen_; }

private:
    Gf::GfList tags_;
    GuiProduct* screen_;
};

// An effect's item wrapped for a screen: the effect leaves the renderer's own lists and the
// item hands over its draw objects' tags (units first). Over no effect it hands over nothing.
class GuiDrawEffectControllerItem : public Varn::Kiva::Engine::Vfx::Kax::Draw::DrawEffectControllerItem,
                                    public GuiObject {
public:
    explicit GuiDrawEffectControllerItem(Varn::Kiva::Engine::Vfx::Kax::BaseUpdatableEffect& effect)
        : DrawEffectControllerItem(effect) {}
    GuiDrawEffectControllerItem()
        : DrawEffectControllerItem(static_cast<Varn::Kiva::Engine::Vfx::Kax::Draw::EffectDrawableObject*>(nullptr)) {}
};

class DrawControllerItemHolder : public GuiObject, public Gf::GfListNode {
public:
    // Takes ownership of item.
    DrawControllerItemHolder(Varn::Kiva::Engine::Vfx::Kax::Draw::DrawControllerItem* item, std::int32_t value)
        : item(item), value(value) {}
    ~DrawControllerItemHolder();
    DrawControllerItemHolder(const DrawControllerItemHolder&) = delete;
    DrawControllerItemHolder& operator=(const DrawControllerItemHolder&) = delete;

    Varn::Kiva::Engine::Vfx::Kax::Draw::DrawControllerItem* item;
    std::int32_t value;
};

// The screen's node: returns its memory to the GUI heap. Reference counted (the screen holds one).
class GuiDrawControllerObject : public Varn::Kiva::Engine::KivaVfx::Kax::Dwnode::DrawControllerObject {
public:
    explicit GuiDrawControllerObject(std::int32_t drawLayer) : DrawControllerObject(drawLayer) {}
    static void* operator new(std::size_t size) noexcept { return GuiMemoryAllocator::allocate(size); }
    static void operator delete(void* block) noexcept { GuiMemoryAllocator::free(block); }
};

}  // namespace vireo::gui
