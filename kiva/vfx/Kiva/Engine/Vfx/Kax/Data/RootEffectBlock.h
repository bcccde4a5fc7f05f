// The built-in veff block of a context's root effect: one endless root unit holding the
// three built-in controls (LeafLife -3, MatrixLeaf -1, ColorRGBALeaf -2) and nothing else.
// Its leaf brings no tables, so the context's default leaf control gives their parameters.
// Laid out once as the veff format describes (VeffFormat.txt); read only afterwards.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

// Valid for the life of the process.
const VeffBlock& GetRootEffectBlock();

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
