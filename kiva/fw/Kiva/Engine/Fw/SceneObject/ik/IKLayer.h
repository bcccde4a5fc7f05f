// One complete IK set-up of a model: its pose buffer, its ordered solvers and through them
// its constraints; the nested constraint walks of the controller and the layers; and the
// preset data the controller applies to the layers' joints.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IIKController.h>
#include <Kiva/Engine/Common/ISceneObject/IIKRaycast.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKData.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::SceneGraph {
class Skeleton;
}

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

class IKPoseBuffer;
class IKPresetData;
class IKSolver;

namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;

// A walk over the constraints of a holder's children, each child walked through its own
// embedded walk: a second walk asked of a child meanwhile restarts this one's inner walk.
template <class T>
class IKNestedIterator final : public ISO::IIKConstraintIterator {
public:
    void Start(ISO::IIKConstraintHolder<T>* holder, std::int32_t mode, std::int32_t kind, std::int32_t node) {
        holder_ = holder;
        child_ = nullptr;
        index_ = -1;
        mode_ = mode;
        kind_ = kind;
        node_ = node;
        Advance();
    }
    void Next() override {
        if (!child_) return;
        child_->Next();
        if (!child_->IsValid()) Advance();
    }
    bool IsValid() const override { return child_ && child_->IsValid(); }
    ISO::IIKConstraint* Get() const override { return IsValid() ? child_->Get() : nullptr; }

private:
    void Advance() {
        if (!holder_) return;
        for (std::int32_t i = index_ + 1; i < holder_->GetCount(); ++i) {
            T* child = holder_->Get(i);
            if (!child) continue;
            child_ = node_ >= 0 ? child->GetConstraintsByNode(node_)
                                : (mode_ != 0 ? child->GetConstraints(mode_) : child->GetConstraintsByKind(kind_));
            index_ = i;
            if (child_ && child_->IsValid()) return;
        }
    }

    ISO::IIKConstraintHolder<T>* holder_ = nullptr;
    ISO::IIKConstraintIterator* child_ = nullptr;
    std::int32_t index_ = -1;
    std::int32_t mode_ = 0;
    std::int32_t kind_ = ISO::kIKNoKind;
    std::int32_t node_ = -1;
};

class IKPresetData : public SceneObjectMemoryObject {
public:
    using Skeleton = ::Varn::Kiva::Engine::Dw::SceneGraph::Skeleton;

    struct Item {
        float x, y, z;
        std::int32_t node;  // -1: the skeleton has no such joint
    };
    struct Preset {
        FixedName name;
        std::int32_t first;  // into the items
        std::int32_t count;
    };
    struct AngleSet {
        FixedName name;
        float radians[4];
    };

    IKPresetData(const IKData& data, const Skeleton* skeleton);
    ~IKPresetData() override = default;

    // The first preset of that name (all 16 bytes compared), -1 when none.
    std::int32_t FindPreset(const FixedName& name) const;
    std::int32_t GetPresetCount() const { return std::int32_t(presets_.size()); }
    // Null outside the table.
    const Preset* GetPreset(std::int32_t index) const;
    const Item* GetItems() const { return items_.empty() ? nullptr : items_.data(); }
    const std::vector<Item>& GetFatScales() const { return fatScales_; }
    const std::vector<AngleSet>& GetAngleSets() const { return angleSets_; }

private:
    std::vector<Item> items_;
    std::vector<Preset> presets_;
    std::vector<AngleSet> angleSets_;
    std::vector<Item> fatScales_;
};

class IKLayer : public ISO::IIKLayer, public SceneObjectMemoryObject {
public:
    using Skeleton = ::Varn::Kiva::Engine::Dw::SceneGraph::Skeleton;
    using Raycast = ISO::IIKRaycast;

    // Builds the pose buffer and the solvers in data order. Not IsValid (with a report) when
    // the pose buffer refused the data, a solver type is unknown, or a solver
    // cannot be allocated: such a layer must not be used.
    IKLayer(const IKDataLayer& layer, const IKData& data, ModelObject* model, Skeleton* skeleton,
            IKPresetData* presets);
    ~IKLayer() override;
    IKLayer(const IKLayer&) = delete;
    IKLayer& operator=(const IKLayer&) = delete;

    bool IsValid() const { return valid_; }

    std::int32_t GetCount() const override { return GetSolverCount(); }
    ISO::IIKSolver* Get(std::int32_t index) const override { return GetSolver(index); }
    ISO::IIKConstraintIterator* GetConstraintsByNode(std::int32_t nodeIndex) override;
    ISO::IIKConstraintIterator* GetConstraintsByKind(std::int32_t kind) override;
    ISO::IIKConstraintIterator* GetConstraints(std::int32_t mode) override;
    std::int32_t GetSolverCount() const override { return std::int32_t(solvers_.size()); }
    ISO::IIKSolver* GetSolver(std::int32_t index) const override;
    void SetRaycast(Raycast* raycast) override;
    std::int32_t GetRaycastCount() override;

    void ResetConstraints();
    void UpdateSolvers(const std::int32_t* ticks);
    // Orders the solvers by role (highest first, stable), then the solve pass and the
    // post-solve pass.
    void Solve();
    void DrawDebug(std::int32_t level, const float colour[4]);

    IKPoseBuffer* GetPoseBuffer() const { return pose_; }
    ModelObject* GetModelObject() const { return model_; }
    IKSolver* GetMainSolver() const { return main_; }
    IKSolver* GetSolverAt(std::int32_t index) const;
    Raycast* GetRaycast() const { return raycast_; }
    IKPresetData* GetPresetData() const { return presets_; }

private:
    IKNestedIterator<ISO::IIKSolver> iterator_;
    std::vector<IKSolver*> solvers_;
    IKSolver* main_ = nullptr;
    IKPoseBuffer* pose_ = nullptr;
    ModelObject* model_;
    Raycast* raycast_ = nullptr;
    IKPresetData* presets_;
    bool valid_ = true;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
