// The base of the drawing primitives, the leaves of a GUI tree that put pixels on the screen,
// and the resizable base of the rectangle, the nine-grid and the scroll (the 3-D primitive has
// GuiPrimitive3D.h). Primitives are told apart by their downcast slots, each class answering
// its own with itself. Data pointers point into the GUI resource block (or a record of the
// owning code), which outlives the tree.
#pragma once
#include <app/common/gui/core/GuiActionObject.h>
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

class GuiPrimitiveRectangle;
class GuiPrimitiveRectangleOld;
class GuiPrimitiveText;
class GuiPrimitive3D;
class GuiPrimitiveScroll;
class GuiPrimitiveNineGrid;
class GuiPrimitiveArc;

// What a parent hands a primitive to draw with instead of its own world matrix and result
// colour: a matrix and R, G, B, A in 0..1.
struct GuiDrawOverride {
    Varn::Kiva::Engine::Math::Matrix44 matrix;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class GuiPrimitive : public GuiActionObject {
public:
    GuiPrimitive* asPrimitive() override { return this; }
    virtual GuiPrimitiveRectangle* asRectangle() { return nullptr; }
    virtual GuiPrimitiveRectangleOld* asRectangleOld() { return nullptr; }
    virtual GuiPrimitiveText* asText() { return nullptr; }
    virtual GuiPrimitive3D* asPrimitive3D() { return nullptr; }
    virtual GuiPrimitiveScroll* asScroll() { return nullptr; }
    virtual GuiPrimitiveNineGrid* asNineGrid() { return nullptr; }
    virtual GuiPrimitiveArc* asArc() { return nullptr; }

    // The source record (s32 part index, s32 draw mode, two words) in place of the record's
    // tail; not owned. A rectangle without one draws nothing.
    void setSource(const std::uint8_t* source) { tail = source; }
    // The map entry's transform: scale, rotation, position and both pivot pairs; the entry is
    // kept as record. Null does nothing.
    void applyPartsTransform(const std::uint8_t* entry);

    const std::uint8_t* data = nullptr;    // the part's data (a rectangle's image record)
    const std::uint8_t* record = nullptr;  // the map entry it was placed by
    const std::uint8_t* tail = nullptr;    // its source record
};

// A primitive with a stored size that frames stretch; the value accessors read and write it
// without the conditions of getWidth and getHeight.
class GuiPrimitiveResizable : public GuiPrimitive {
public:
    std::int32_t getWidthValue() const { return width; }
    std::int32_t getHeightValue() const { return height; }
    void setWidthValue(std::int32_t value) { width = value; }
    void setHeightValue(std::int32_t value) { height = value; }

    std::int32_t width = 0;
    std::int32_t height = 0;
};

}  // namespace vireo::gui

namespace vireo::gui::util {

// The primitive downcasts of any object; null for null, a component or another class.
inline GuiPrimitiveRectangle* asRectangle(GuiActionObject* object) {
    GuiPrimitive* primitive = object ? object->asPrimitive() : nullptr;
    return primitive ? primitive->asRectangle() : nullptr;
}
inline GuiPrimitiveText* asText(GuiActionObject* object) {
    GuiPrimitive* primitive = object ? object->asPrimitive() : nullptr;
    return primitive ? primitive->asText() : nullptr;
}
inline GuiPrimitiveScroll* asScroll(GuiActionObject* object) {
    GuiPrimitive* primitive = object ? object->asPrimitive() : nullptr;
    return primitive ? primitive->asScroll() : nullptr;
}
inline GuiPrimitiveNineGrid* asNineGrid(GuiActionObject* object) {
    GuiPrimitive* primitive = object ? object->asPrimitive() : nullptr;
    return primitive ? primitive->asNineGrid() : nullptr;
}
inline GuiPrimitiveArc* asArc(GuiActionObject* object) {
    GuiPrimitive* primitive = object ? object->asPrimitive() : nullptr;
    return primitive ? primitive->asArc() : nullptr;
}

}  // namespace vireo::gui::util
