// Camera clips: for the span of the clip a cutscene camera binary is evaluated at the clip's
// elapsed time and the engine camera it names is placed through the camera listener, free
// or relative to a joint of another actor. Camera switches inside the binary reach the
// listener through the clip's switch listener. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Cut/Plugins/CameraObject.h>
#include <Kiva/Engine/Cut/Plugins/ICutCameraListener.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
template <class T>
class RegistClassFactory;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

class ICutCharacterListener;

// Adds the camera clips to a registry of its own (tests, fuzzing); the game's registries get
// them from the framework's class tables.
void RegistCameraClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// 16 end time; 20 s32 camera resource id; 24 u16 creation value; 26 u16 activation value
// (version 3 on; older records: 16); 28 flags (bit 0 bind, bit 2 force active; version 4
// on); 30 s16 track property kind; 34 the 30-byte bind record (version 4 on).
struct CameraClipRecord {
    static constexpr std::size_t kRecordLength = 36;
    static constexpr std::size_t kBindAt = 34;
    static constexpr std::size_t kBindLength = 30;
};

// 16 end time; 20 u16 local resource index of the embedded camera binary; 22 u16 creation
// value; 24 u16 activation value; 26 flags; 28 s16 track property kind; 32 the bind record.
struct LocalCameraClipRecord {
    static constexpr std::size_t kRecordLength = 36;
    static constexpr std::size_t kBindAt = 32;
};

class CameraClip : public Sched::BaseClipImpl<CameraClipRecord>, public ICameraSwitchListener {
public:
    using Sched::BaseClipImpl<CameraClipRecord>::BaseClipImpl;
    ~CameraClip() override;

    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;
    // True when the clip's camera binary node is named by the 16-byte key.
    bool EndsFor(const void* key, Sched::ClipParameter& parameter) override;

    void OnCameraSwitched(const std::int64_t* time, const CutCameraParameter* current,
                          const CutCameraParameter* previous) override;

    const char* GetCameraName() const { return name_; }
    CameraObject* GetCameraObject() const { return camera_; }
    // Finds the clip's camera through the camera listener and makes it current again (the
    // switch clip's operation); nothing before the clip has made its camera.
    void ReapplyCamera();
    // Places the bound camera from a hand-over block of BoundCameraRecord::kHandOverLength
    // bytes, as the update does when the camera listener does not take the record: the
    // game hands the block back once its scene is ready for it. Nothing for a null block, a
    // clip without its listener, camera object or bind, or a camera no longer found.
    void Apply(Sched::ClipParameter& parameter, const void* data);

protected:
    struct Layout {
        std::size_t creation, activation, flags, trackKind, bind;
    };
    // Steps after the camera object exists: name, create, activate, bind, announce.
    void StartCamera(Sched::ClipParameter& parameter, const Layout& layout);
    void ReplaceCameraObject(CameraResourceNode* node);
    void DeleteCameraObject();
    ICutCameraListener* CameraListener() const;

    CameraObject* camera_ = nullptr;
    char name_[32] = {};
    Sched::ClipParameter* parameter_ = nullptr;
    Sched::IScheduleActor* actor_ = nullptr;
    Sched::ResourceReference* reference_ = nullptr;
    bool active_ = false;
    bool bound_ = false;  // bind flag of a version 4 record
    std::uint8_t flags_ = 0;  // the record's flags (version 4 on)
    bool missingReported_ = false;
    CameraBindState bind_;
    ::Varn::Kiva::Engine::Math::Matrix44 jointMatrix_;

private:
    void PlaceBoundCamera(ICutCameraListener& cameras, ICutCameraListener::ICamera* camera,
                          const BoundCameraRecord& record);
    void SetUpBind(Sched::ClipParameter& parameter, const std::uint8_t* bind, ICutCharacterListener* characters);
};

// A camera clip whose binary is one of the schedule's own local resources, played over a
// leaf of the schedule's movable block.
class LocalCameraClip : public CameraClip {
public:
    using Record = LocalCameraClipRecord;
    using CameraClip::CameraClip;
    ~LocalCameraClip() override;

    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
    bool EndsFor(const void*, Sched::ClipParameter&) override { return false; }

private:
    void FreeLeaf();

    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<CameraResourceNode> node_;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block_ = nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* leaf_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
