/*
 * Builds one shared empty name on the first call.
 */
#include <app/common/main/ZeroName.h>

namespace vireo {

const FixedName& getZero16() {
    static const FixedName zero = {};
    return zero;
}

}  // namespace vireo
