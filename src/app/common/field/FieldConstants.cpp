#include "FieldConstants.h"

namespace vireo::field {

float getFloatConstant(std::int32_t) {
    return 0.0f;
}

}  // namespace vireo::field
