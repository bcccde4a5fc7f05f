// The per-layout store of environment information: one 4 x 4 matrix and two vectors that
// game code fills and reads. Index 0 is the only matrix, 0 and 1 the only vectors; other
// indices are ignored by Set and answer null from Get, each with a level-2 report. Layout
// update thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutEnvironmentInfoController {
public:
    virtual ~ILayoutEnvironmentInfoController() = default;
    virtual void SetMatrix(std::int32_t index, const Math::Matrix44& matrix) = 0;
    virtual Math::Matrix44* GetMatrix(std::int32_t index) = 0;
    virtual void SetVector(std::int32_t index, const Math::Vector& vector) = 0;
    virtual Math::Vector* GetVector(std::int32_t index) = 0;
};

// Starts with the matrix rows (1,0,0,0), (0,1,0,0), (0,0,1,0), (0,0,0,0) and both vectors
// (0,0,0,1). Allocate it under "Kiva.Lay.Layout.EnvInfo".
class LayoutEnvironmentInfoController : public LayoutMemoryObject, public ILayoutEnvironmentInfoController {
public:
    LayoutEnvironmentInfoController();
    LayoutEnvironmentInfoController(const LayoutEnvironmentInfoController&) = delete;
    LayoutEnvironmentInfoController& operator=(const LayoutEnvironmentInfoController&) = delete;

    void SetMatrix(std::int32_t index, const Math::Matrix44& matrix) override;
    Math::Matrix44* GetMatrix(std::int32_t index) override;
    void SetVector(std::int32_t index, const Math::Vector& vector) override;
    Math::Vector* GetVector(std::int32_t index) override;

private:
    struct alignas(16) Values {
        Math::Matrix44 matrix;
        Math::Vector vectors[2];
    };
    // Layout memory blocks are only 8-byte aligned: the values live at the first 16-byte
    // boundary inside storage_.
    alignas(8) unsigned char storage_[sizeof(Values) + 8];
    Values* values_;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
