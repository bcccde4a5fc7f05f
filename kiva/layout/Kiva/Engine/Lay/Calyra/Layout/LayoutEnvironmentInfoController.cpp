/*
 * Holds one matrix and two vectors inside the object itself, at a 16-byte boundary chosen by the
 * constructor. The accessors check the index and report a bad one through Refuse.
 */
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutEnvironmentInfoController.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <new>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace {

bool Refuse(const char* operation, std::int32_t index) {
    char line[128];
    std::snprintf(line, sizeof line, "[Lay] EnvironmentInfoController: %s index %d is out of range\n", operation,
                  static_cast<int>(index));
    EngineLog(line, 2);
    return false;
}

}  // namespace

LayoutEnvironmentInfoController::LayoutEnvironmentInfoController() {
    // Rounds up to a multiple of 16. Storage at address 8 gives (8 + 15) & ~15 = 16, and at 16 it
    // stays 16; being 8-byte aligned, it never needs more than the 8 spare bytes.
    const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(storage_) + 15) & ~std::uintptr_t(15);
    values_ = new (reinterpret_cast<void*>(at)) Values;
    values_->matrix.setIdentity();
    // Clears the 1 that the identity leaves in the last row.
    values_->matrix.row[3] = Math::Vector{0.0f, 0.0f, 0.0f, 0.0f};
    for (Math::Vector& v : values_->vectors) v = Math::Vector{0.0f, 0.0f, 0.0f, 1.0f};
}

void LayoutEnvironmentInfoController::SetMatrix(std::int32_t index, const Math::Matrix44& matrix) {
    if (index != 0) {
        Refuse("SetMatrix", index);
        return;
    }
    values_->matrix = matrix;
}

Math::Matrix44* LayoutEnvironmentInfoController::GetMatrix(std::int32_t index) {
    if (index != 0) return Refuse("GetMatrix", index), nullptr;
    // The pointer leads into the store itself, so writing through it changes the matrix without
    // SetMatrix.
    return &values_->matrix;
}

void LayoutEnvironmentInfoController::SetVector(std::int32_t index, const Math::Vector& vector) {
    if (index < 0 || index > 1) {
        Refuse("SetVector", index);
        return;
    }
    values_->vectors[index] = vector;
}

Math::Vector* LayoutEnvironmentInfoController::GetVector(std::int32_t index) {
    if (index < 0 || index > 1) return Refuse("GetVector", index), nullptr;
    return &values_->vectors[index];
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
