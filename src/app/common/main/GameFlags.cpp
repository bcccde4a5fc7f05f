/*
 * Holds the one definition of the button-swap setting, true until first written.
 */
#include <app/common/main/GameFlags.h>

namespace vireo {

std::atomic<bool> confirmLayoutOppositeFlag{true};

}  // namespace vireo
