/*
 * Hangs a run of joints on a new root by rebuilding their local transforms from reference
 * transforms. bind looks up the joints and caches the chain; apply works from that cache and does
 * nothing until a bind has found both joints.
 */
#include <app/common/animation/JointChainBinder.h>

namespace vireo::animation {

namespace Math = ::Varn::Kiva::Engine::Math;

void JointChainBinder::bind(const char* first, const char* second) {
    if (!source_) return;
    const std::int32_t a = source_->findJoint(first), b = source_->findJoint(second);
    // The same pair returns here, without fetching the chain again or touching the bound flag.
    if (a == first_ && b == second_) return;
    first_ = a;
    second_ = b;
    flags_ |= 1u;
    joints_.clear();
    transforms_.clear();
    if (first_ >= 0 && !source_->chain(first_, second_, joints_, transforms_)) {
        joints_.clear();
        transforms_.clear();
    }
    if (transforms_.size() < joints_.size()) joints_.resize(transforms_.size());
}

void JointChainBinder::apply() {
    if (!source_ || !bound() || first_ < 0 || second_ < 0) return;
    source_->setLocalTransform(first_, source_->referenceTransform(second_));
    // Entry 0 is skipped: the first joint was placed just above.
    for (std::size_t i = 1; i < joints_.size(); ++i) {
        Math::Matrix44 local;
        // The reference transform first, then the chain's stored one.
        transforms_[i].multiply(local, source_->referenceTransform(joints_[i]));
        source_->setLocalTransform(joints_[i], local);
    }
}

}  // namespace vireo::animation
