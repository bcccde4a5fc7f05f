/*
 * Hands the build to one process-wide maker function; without a maker or data the answer is null
 * and the frame count stays 0.
 */
#include <Kiva/Engine/Cut/Plugins/LightSchedulerFactory.h>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace {
LightSchedulerMaker gMaker = nullptr;
}

Scheduler::Scheduler* LightSchedulerFactory::Create() {
    frames_ = 0;
    return gMaker && data_ ? gMaker(data_, kind_, &frames_) : nullptr;
}

namespace testing {
void SetLightSchedulerMaker(LightSchedulerMaker maker) { gMaker = maker; }
bool HasLightSchedulerMaker() { return gMaker != nullptr; }
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Cut::Plugins
