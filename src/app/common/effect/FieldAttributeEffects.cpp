#include <app/common/effect/FieldAttributeEffects.h>

#include <atomic>

namespace vireo::effect {
namespace {
std::atomic<FieldAttributeEffects*> gEffects{nullptr};
}

void FieldAttributeEffects::leaveLoops(const FixedName& attribute) {
    leaving_ = attribute;
    finished_ = false;
}

// Only the attribute told to leave can have finished; another has nothing running here.
bool FieldAttributeEffects::areLoopsFinished(const FixedName& attribute) const {
    return finished_ || !(attribute == leaving_);
}

void FieldAttributeEffects::endLoops(const FixedName& attribute) {
    if (attribute == leaving_) FixedName::clear(leaving_);
    ++endCount_;
}

FieldAttributeEffects* getFieldAttributeEffects() {
    return gEffects.load();
}
void setFieldAttributeEffects(FieldAttributeEffects* effects) {
    gEffects.store(effects);
}

}  // namespace vireo::effect
