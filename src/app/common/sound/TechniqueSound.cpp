/*
 * Forwards a name to a swappable hook, loaded once per call so that clearing it midway cannot
 * cause a null call; without one, answers false.
 */
#include <app/common/sound/TechniqueSound.h>

#include <atomic>

namespace vireo::sound {
namespace {
std::atomic<testing::TechniqueSoundLookup> gLookup{nullptr};
}

bool findTechniqueSound(const FixedName& name, FixedName* out) {
    if (testing::TechniqueSoundLookup lookup = gLookup.load()) return lookup(name, out);
    return false;
}

namespace testing {
void setTechniqueSoundLookup(TechniqueSoundLookup lookup) {
    gLookup = lookup;
}
}  // namespace testing

}  // namespace vireo::sound
