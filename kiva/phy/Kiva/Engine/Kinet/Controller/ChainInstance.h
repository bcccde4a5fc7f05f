// The chain instance of a kind-4 physics resource object: its particle chains and capsule
// chains with their collisions, forces and constraints in one cloth group, stepped each fixed
// step, mixed with the animation by the blend weight and written into the skeleton; with two
// wind channels and the settling pre-roll.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothGroup.h>
#include <Kiva/Engine/Kinet/Controller/BaseInstance.h>
#include <Kiva/Engine/Kinet/Controller/NodeMemoryPointer.h>

namespace Varn::Kiva::Engine::Kinet::Controller {

class IJointObjectProxy;

// Which items the debug pass draws: one row each for collisions, forces, constraints and
// objects (bit = item kind); flags bit 0 clear turns the depth test on, bit 1 the shape flag.
struct ChainDebugSelection {
    std::uint32_t collisions = ~0u;
    std::uint32_t forces = ~0u;
    std::uint32_t constraints = ~0u;
    std::uint32_t objects = ~0u;
    std::uint8_t flags = 1;
};
ChainDebugSelection& GetChainDebugSelection();

class ChainInstance : public BaseInstance {
public:
    struct WindChannel {
        float phaseA[4], frequencyA[4], amplitudeA[4];
        float phaseB[4], frequencyB[4], amplitudeB[4];
        Math::Vector direction;
        float strength;
    };
    enum : std::uint8_t { kModeNone = 0, kModeSettle = 1, kModeSettleKeep = 2 };

    ChainInstance(PhysicsInstance* owner, ClothDynamics::ClothManager* manager, NodeMemoryPointer* resolver);
    ~ChainInstance() override;

    void Enable(float time, std::int32_t curve) override;
    void Disable(float time, std::int32_t curve) override;
    bool IsLive() override { return simulating_; }
    void EnableOutput(float time, std::int32_t curve) override;
    void DisableOutput(float time, std::int32_t curve) override;
    // Rebuilds from the record (a changed scale takes effect), restores the enabled state
    // at once, then the fixed steps of the frame.
    void Update(float frameTime) override;
    void AdvanceTime(float step) override;
    void RunPendingRequest() override;
    bool IsSettling() override { return pending_; }
    std::int32_t GetJointIndices(std::int16_t* out, std::int32_t spare) override;
    void DebugDraw() override;

    // Builds the chains, forces and constraints of a kind-4 record; without a proxy one
    // message and nothing changes.
    void Initialize(const void* record, IJointObjectProxy* proxy);
    void RequestPreroll(float time, std::int32_t mode);
    void Preroll(float time, std::int32_t mode);
    void ResetWindChannel(std::int32_t channel);
    // direction d, nine wind parameters, intensity a, factor b, channel 0 or 1.
    void ApplyWind(const Math::Vector& direction, const float* parameters, float intensity, float factor,
                   std::int32_t channel);
    void ApplyWindToObjects(const Math::Vector& v);
    void SwitchMarkedCollisions(bool on);

    ClothDynamics::ClothGroup& GetGroup() { return group_; }
    const Base::Memory::Array<ClothDynamics::IObject*>& GetChainObjects() const { return chainObjects_; }
    const Base::Memory::Array<ClothDynamics::IOperator*>& GetOperators() const { return operators_; }
    std::uint8_t GetCountValue() const { return countValue_; }
    void SetCountValue(std::uint8_t value) { countValue_ = value; }
    bool IsSettled() const { return settled_; }
    void ClearSettled() { settled_ = false; }
    bool IsSimulating() const { return simulating_; }
    bool IsOutput() const { return output_; }
    std::uint8_t GetRequest() const { return request_; }
    const WindChannel& GetWindChannel(std::int32_t c) const { return wind_[c & 1]; }
    void ClearWindStrengths() { wind_[0].strength = wind_[1].strength = 0.0f; }
    Math::Vector& WindVector() { return windVector_; }

private:
    void ClearAll();
    std::uint32_t HostFlags() const;
    const unsigned char* Record() const;
    void BuildChain(const unsigned char* chain, float s);
    void BuildCapsuleChain(const unsigned char* chain, float s);
    void BuildForces(ClothDynamics::IObject* object, const unsigned char* list, std::int32_t particle);
    void BuildCollisions(ClothDynamics::IObject* object, const unsigned char* list, std::int32_t particle, float s);
    void AddWholeChainForce(ClothDynamics::IForce* force);
    void BuildConstraints(const unsigned char* list, float s);
    std::uint8_t RunningMode() const { return request_ & 0x0F; }
    std::int32_t CountJoints(std::int16_t* out) const;

    NodeMemoryPointer::Handle record_ = 0;
    NodeMemoryPointer* resolver_;
    IJointObjectProxy* proxy_ = nullptr;
    [[maybe_unused]] ClothDynamics::ClothManager* manager_;
    ClothDynamics::ClothGroup group_;
    Base::Memory::Array<ClothDynamics::IObject*> chainObjects_;
    Base::Memory::Array<ClothDynamics::IOperator*> operators_;
    std::uint8_t countValue_ = 0;
    std::uint8_t counter_ = 0;
    std::uint8_t request_ = 0;
    bool settled_ = false;
    bool output_ = true;
    bool simulating_ = false;
    bool pending_ = false;
    float pendingTime_ = 0.0f;
    WindChannel wind_[2];
    Math::Vector windVector_{0, 0, 0, 0};

};

}  // namespace Varn::Kiva::Engine::Kinet::Controller
