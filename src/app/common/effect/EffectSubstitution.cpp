/*
 * Forwards effect requests to a lookup held in one atomic pointer, answering false while none is
 * installed.
 */
#include <app/common/effect/EffectSubstitution.h>

#include <atomic>

namespace vireo::effect {
namespace {
std::atomic<testing::EffectSubstitution> gLookup{nullptr};
}

bool substituteEffect(const FixedName& effect, FixedName* effectOut, std::int32_t* argument,
                      FixedName* sound) {
    // Loaded once, so the pointer tested is the one called.
    if (testing::EffectSubstitution lookup = gLookup.load())
        return lookup(effect, effectOut, argument, sound);
    return false;
}

namespace testing {
void setEffectSubstitution(EffectSubstitution lookup) {
    gLookup = lookup;
}
}  // namespace testing

}  // namespace vireo::effect
