// A development view of the path graph of slot 0's registered blocks: nodes as short vertical
// lines coloured by their attributes, open edges as lines coloured by direction, each block's
// entry points as markers, and in modes 3 and 4 labels with ids. Modes: 0 nothing; 1 and 3
// within 50 of the camera; 2 and 4 within 1,000,000; 5 one marker at the field's position.
// Drawing goes to a sink: the default one draws through the engine's debug utility, tests
// record. Main thread, with no search registering blocks meanwhile.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Vector.h>

namespace vireo::scene {

class SceneIndexPathSearch;

class PathDebugSink {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    virtual ~PathDebugSink() = default;
    virtual void line(const Vector& p0, const Vector& p1, const float colour[4]) = 0;
    virtual void marker(const Vector& position, float size, const float colour[4]) = 0;
    virtual void text(const Vector& position, float size, const float colour[4], const char* text) = 0;
};

void setPathDebugDrawMode(std::int32_t mode);
std::int32_t getPathDebugDrawMode();
void setPathDebugStyle(std::int32_t style);
std::int32_t getPathDebugStyle();

// The red, green, blue of a node's attribute colour (alpha 1).
void pathNodeAttributeColour(std::uint32_t attributes, float out[4]);

// One frame of the view over slot 0 (null: nothing). fieldMarker: mode 5's position (null:
// no marker). sink null: the engine's debug utility.
void drawPathGraph(SceneIndexPathSearch* slot0, const Varn::Kiva::Engine::Math::Vector& camera,
                   const Varn::Kiva::Engine::Math::Vector* fieldMarker, PathDebugSink* sink = nullptr);

}  // namespace vireo::scene
