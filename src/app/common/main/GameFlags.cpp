#include <app/common/main/GameFlags.h>

namespace vireo {

bool confirmLayoutOppositeFlag = true;

}  // namespace vireo
