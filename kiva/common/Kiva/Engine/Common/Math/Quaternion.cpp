#include <Kiva/Engine/Common/Math/Quaternion.h>

#include <cmath>

namespace Varn::Kiva::Engine::Math {

Quaternion Quaternion::slerp(const Quaternion& from, const Quaternion& to, float factor) {
    float cosine = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
    // Opposite signs name the same rotation; going the short way also keeps the sine
    // below away from zero at cosine -1.
    float sign = 1.0f;
    if (cosine < 0.0f) {
        cosine = -cosine;
        sign = -1.0f;
    }
    float a = 1.0f - factor;
    float b = factor;
    if (cosine < 0.999f) {
        const float angle = std::acos(cosine);
        const float inverseSine = 1.0f / std::sin(angle);
        a = std::sin(a * angle) * inverseSine;
        b = std::sin(b * angle) * inverseSine;
    }
    b *= sign;
    return Quaternion(a * from.x + b * to.x, a * from.y + b * to.y, a * from.z + b * to.z, a * from.w + b * to.w);
}

}  // namespace Varn::Kiva::Engine::Math
