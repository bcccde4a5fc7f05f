// Outline drawings built from the renderer's lines and texts: a sector, a cone, a limit
// ellipse and a four-sided cone limit with its angle labels. Each takes the renderer it draws
// through; the current colour is the caller's. Frames are row-vector Matrix44s.
#pragma once
#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>

namespace Varn::Kiva::Engine::Kinet::Base::Misc {

// From the smaller angle with radius0 to the larger with radius1, closed back to the centre.
void DrawSector(IDebugRenderable* renderer, const Matrix44& frame, float angle0, float angle1, float radius0,
                float radius1, const Vector& axisU, const Vector& axisV, int segmentsPerQuarter);
// Apex at the frame's origin, rim of the radius at z = height: 13 spokes and 12 rim lines.
void DrawCone(IDebugRenderable* renderer, const Matrix44& frame, float radius, float height);
// Four quarter ellipses in the frame's xy plane; nothing for fewer than one segment.
void DrawLimitEllipse(IDebugRenderable* renderer, const Matrix44& frame, float extentA, float extentB, float extentC,
                      float extentD, int segments);
// Spokes to the right, left, up and down limits at z = length, the limit curve, and labels in degrees.
void DrawConeLimit(IDebugRenderable* renderer, const Matrix44& frame, float length, float angleLeft,
                   float angleRight, float angleUp, float angleDown);

}  // namespace Varn::Kiva::Engine::Kinet::Base::Misc
