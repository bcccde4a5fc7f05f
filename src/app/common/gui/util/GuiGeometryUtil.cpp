#include <app/common/gui/util/GuiGeometryUtil.h>

#include <Kiva/Engine/Common/Math/ScreenTransform.h>

#include <cmath>

namespace vireo::gui::util {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

float getScreenAspect() { return float(kGuiScreenHeight) / float(kGuiScreenWidth); }

void makeGuiViewProjection(Matrix44* out) {
    const float a = getScreenAspect();
    const float halfWidth = float(kGuiScreenWidth >> 1), halfHeight = float(kGuiScreenHeight >> 1);
    const float distance = -(1.0f / std::tan(kGuiFieldOfView * 0.5f)) * halfWidth * a;
    Matrix44 view, projection;
    Varn::Kiva::Engine::Math::makeLookAtRH(view, Vector(halfWidth, halfHeight, distance, 1.0f),
                                           Vector(halfWidth, halfHeight, 0.0f, 1.0f), Vector(0.0f, -1.0f, 0.0f, 0.0f));
    Varn::Kiva::Engine::Math::makeScreenTransform(projection, kGuiFieldOfView, 1.0f / a, 1.0f, 65536.0f);
    projection.multiply(*out, view);  // view first, then the projection
}

}  // namespace vireo::gui::util
