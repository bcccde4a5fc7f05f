/*
 * Defines both settings and their start values: target 1, debug drawing off.
 */
#include <app/common/gui/product/tarka/common/SnsCameraSettings.h>

namespace vireo::gui {

std::int32_t snsCameraTargetSetting = 1;
std::uint8_t snsCameraDebugDraw = 0;

}  // namespace vireo::gui
