// What the scene data sheet's debug draw shows of the field.
#pragma once

namespace vireo::scene {
class ISheetDebugServices;
}

namespace vireo {

// The one instance the scene is given; it lives as long as the program (made on first use).
scene::ISheetDebugServices* gameSheetDebugServices();

}  // namespace vireo
