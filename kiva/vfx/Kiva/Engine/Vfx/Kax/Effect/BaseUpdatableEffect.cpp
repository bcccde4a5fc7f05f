#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>

namespace Varn::Kiva::Engine::Vfx::Kax {

BaseUpdatableEffect::BaseUpdatableEffect(Context* context) : context_(context) {
    for (Tag& node : nodes_) node.owner = this;
    groupNode_.owner = this;
}

BaseUpdatableEffect::~BaseUpdatableEffect() {
    if (!context_) return;
    context_->RemoveFromAllLists(this);
    if (groupNode_.IsListed()) context_->RemoveGroup(this);
}

void* BaseUpdatableEffect::operator new(std::size_t size) {
    void* block = Common::Memory::Malloc(size, Common::Memory::kCategoryMustFix, 16,
                                         "Varn::Kiva::Engine::Vfx::Kax::BaseUpdatableEffect::operator new", __FILE__,
                                         __LINE__);
    if (!block) Common::Io::StopProgram("[BaseUpdatableEffect] no memory for an effect");
    return block;
}

void BaseUpdatableEffect::operator delete(void* block) { Common::Memory::Free(block); }

}  // namespace Varn::Kiva::Engine::Vfx::Kax
