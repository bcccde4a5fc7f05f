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

void BaseUpdatableEffect::AddUnitCount() {
    if (unitCount_ == 0xFFFF) Common::Io::StopProgram("unit count limit over.");
    ++unitCount_;
}

void BaseUpdatableEffect::RemoveUnitCount() {
    if (unitCount_ == 0) Common::Io::StopProgram("unit count limit under.");
    --unitCount_;
}

void BaseUpdatableEffect::AddControlCount(std::uint32_t n) {
    if (std::uint32_t(controlCount_) + n > 0xFFFF) Common::Io::StopProgram("control count limit over.");
    controlCount_ = static_cast<std::uint16_t>(controlCount_ + n);
}

void BaseUpdatableEffect::RemoveControlCount(std::uint32_t n) {
    if (n > controlCount_) Common::Io::StopProgram("control count limit under.");
    controlCount_ = static_cast<std::uint16_t>(controlCount_ - n);
}

void BaseUpdatableEffect::AddCalcUnitCount() {
    if (calcUnitCount_ == 0xFFFF) Common::Io::StopProgram("unit count limit over.");
    ++calcUnitCount_;
}

void BaseUpdatableEffect::RemoveCalcUnitCount() {
    if (calcUnitCount_ == 0) Common::Io::StopProgram("unit count limit under.");
    --calcUnitCount_;
}

void BaseUpdatableEffect::operator delete(void* block) { Common::Memory::Free(block); }

}  // namespace Varn::Kiva::Engine::Vfx::Kax
