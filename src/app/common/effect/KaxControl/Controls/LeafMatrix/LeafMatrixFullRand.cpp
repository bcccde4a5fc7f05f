// The random member of the leaf matrix control: the same matrix, with a random part drawn once
// into the local transform from the ranges that follow the record, and the ranges merged per
// part under a parent leaf.
#include "LeafMatrixFull.h"

#include <Kiva/Engine/Vfx/Kax/Control/Controls/ControlsLocal.h>

namespace vireo::effect::KaxControl::Controls::LeafMatrix {

void describeRand(ControlModule& module) {
    describe(module);
    module.leafParameterSize = kRandRecordSize;
    module.handlers.leafConstruct = leafConstructRandSlot;
    module.leafMerge = leafHookRandSlot;
    module.leafMergeSize = 160;
}

}  // namespace vireo::effect::KaxControl::Controls::LeafMatrix
