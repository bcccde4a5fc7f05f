// What the row-list pages share: the row colour a name gives, and the row with its swatch.
#pragma once
#include <cstdint>

namespace vireo::debug::LoadViewer {

// The colour of a name's rows: the debug hash's bits from 20 up pick the hue, its two low bits
// the value (saturation one half), opaque; 0 (transparent black) for null.
std::uint32_t rowColor(const char* name);

}  // namespace vireo::debug::LoadViewer
