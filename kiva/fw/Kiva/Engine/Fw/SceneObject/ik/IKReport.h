// The IK classes' problem reports: one engine-log line at level 3, at most 1,023 bytes and a
// line feed, quiet in fuzz builds.
#pragma once

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

void IKReport(const char* format, ...)
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
