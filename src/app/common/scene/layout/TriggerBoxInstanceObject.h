// Trigger boxes: placed box volumes whose collision part reports the player's contacts and
// the gate crossings of any scene object's body. Each box fires its events on the scene object
// concerned through the scene data sheet (17 a contact started, 18 it ended, 27 it continues,
// 19 a gate was crossed, value B holding the new side), where the callbacks bound to them are
// queued. Every box writes its source mask into each shape of its collision part: a group-5
// body meets the box only when its shapes' user value shares a bit with the mask, and bit 31
// asks for the reports of contacts that continue. Value A's first word names the box (an
// event word, resolved with fromEventWord; never a pointer). Set-up on the layout thread;
// contacts arrive on the thread that fetches the physics results.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Layout/TriggerBoxBaseObject.h>
#include <app/common/scene/layout/LayoutInfoConvert.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils {
class LayKinetCollectTriangleMeshPolygonInfoVisitor;
}
namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class RigidBody;
}

namespace vireo::scene::Layout {

// What a kind hears of its engine property.
enum class TriggerBoxHears : std::int32_t { None, Contacts, Crossings };

// The fixed facts of one trigger-box kind.
struct TriggerBoxKindInfo {
    std::int32_t kind;
    std::uint32_t infoSize;  // bytes of its instance info
    std::uint32_t baseSize;  // bytes of its base-object record
    std::uint32_t converted[4];
    std::uint32_t convertedCount;
    std::int32_t flagsOffset;  // the info flags word; -1 none
    TriggerBoxHears hears;
    bool passive;  // registers no listener and raises nothing
};

// The facts of a kind; null for kind 2 and kinds past 28 (no box is built for them).
const TriggerBoxKindInfo* findTriggerBoxKind(std::int32_t kind);
// The source mask of a kind: flags is the info word at 36 for kinds 0 and 17 and the jump
// flags at 32 for kind 9; other kinds ignore it.
std::uint32_t triggerSourceMask(std::int32_t kind, std::uint32_t flags);

class TriggerBoxInstanceObjectBase : public VireoLayoutInstanceObject,
                                     public ::Varn::Kiva::Engine::Lay::Calyra::Layout::ITriggerBoxEventListener {
public:
    using Contact = ::Varn::Kiva::Engine::Lay::Calyra::Layout::TriggerContactInfo;
    using Crossing = ::Varn::Kiva::Engine::Lay::Calyra::Layout::TriggerCrossingInfo;
    static constexpr std::uint32_t kDefaultSourceMask = 30;
    static constexpr std::uint8_t kTriggerBodyGroup = 27;
    static constexpr std::uint32_t kPassiveGroup = 16;

    // Over an engine instance whose engine set-up has made its property (kept, not owned),
    // with its instance info in the layout data (may be missing).
    TriggerBoxInstanceObjectBase(EngineInstance* instance, std::int32_t kind, GameRecord info);
    ~TriggerBoxInstanceObjectBase() override;
    TriggerBoxInstanceObjectBase(const TriggerBoxInstanceObjectBase&) = delete;
    TriggerBoxInstanceObjectBase& operator=(const TriggerBoxInstanceObjectBase&) = delete;

    // Converts the info, raises a gate box to the minimum trigger height, registers the
    // listener and writes the source mask; the kind's result (false: the base's failure).
    bool initialize() override;
    // Removes the listener from the engine property.
    void terminate() override;

    std::int32_t kind() const { return kind_; }
    const TriggerBoxKindInfo* kindInfo() const { return info_; }
    const GameRecord& instanceInfo() const { return record_; }
    // The mask last written into the collision part (0 before initialize).
    std::uint32_t sourceMask() const { return sourceMask_; }
    // The word value A carries; 0 is never given.
    std::uint32_t eventWord() const { return eventWord_; }
    static TriggerBoxInstanceObjectBase* fromEventWord(std::uint32_t word);

    // Interface queries of every trigger box.
    bool queryTriggerFlagA() const override;
    bool queryTriggerFlagB() const override { return true; }
    bool queryTriggerFlagC() const override { return true; }
    std::uint32_t getInstanceInfoSize() const override { return info_ ? info_->infoSize : 32; }
    std::uint32_t getBaseParamSize() const override { return info_ ? info_->baseSize : 4; }
    // The low byte of the listener count of the engine property; 0 without one.
    std::int32_t getTriggerParamByte() const override;
    // The info's flags word; null without info or for kinds without one.
    const std::uint32_t* getInfoFlags() const override;

    // The link words the field stores on some kinds: -1 and nothing by default.
    virtual void getLinkWordA(std::int32_t* out) const { *out = -1; }
    virtual void setLinkWordA(std::int32_t) {}
    virtual void setLinkWordB(std::int32_t) {}
    virtual std::int32_t getLinkWordB() const { return 0; }

    // The engine's reports (state 0 start, 1 continues, 2 end).
    void OnTriggerContact(::Varn::Kiva::Engine::Lay::Calyra::Layout::TriggerContactKind kind,
                          const Contact* info) override;
    void OnTriggerCrossing(const Crossing* info) override;

protected:
    virtual void onContact(std::int32_t state, const Contact* contact);
    virtual void onGateCross(const Crossing* crossing);
    // The collision part, null without one.
    ::Varn::Kiva::Engine::Lay::Calyra::External::Kinet::ILayRigidBodyManipulator* collisionPart() const;
    ::Varn::Kiva::Engine::Lay::Calyra::Layout::ITriggerBoxInstanceObjectProperty* triggerProperty() const;
    void writeSourceMask(std::uint32_t mask);
    // The kind's own step after the common set-up.
    virtual void kindSetUp() {}
    void sendEvent(const FixedName& objectName, std::int32_t code, std::uint32_t second) const;

private:
    void raiseGateHeight();
    void passiveSetUp();

    std::int32_t kind_;
    const TriggerBoxKindInfo* info_;
    GameRecord record_;
    std::uint32_t sourceMask_ = 0;
    std::uint32_t eventWord_ = 0;
    bool listening_ = false;
};

template <std::int32_t Kind>
class TriggerBoxKindInstanceObject : public TriggerBoxInstanceObjectBase {
public:
    TriggerBoxKindInstanceObject(EngineInstance* instance, GameRecord info)
        : TriggerBoxInstanceObjectBase(instance, Kind, info) {}
};

using TriggerBoxInstanceObject = TriggerBoxKindInstanceObject<0>;
using ScriptBoxInstanceObject = TriggerBoxKindInstanceObject<1>;
using SpaceBoxInstanceObject = TriggerBoxKindInstanceObject<3>;
// Kinds 4 and 18: the territory queries over the instance info (name A at 40, name B at 56,
// byte at 72, name C at 76, flags at 36) and the base-object record (territory id: the hash of
// the name at 12, or the word at 8 when it is empty); the shared folder of the territory id,
// asked of the scene data sheet until it answers.
class TerritoryBoxInstanceObject : public TriggerBoxInstanceObjectBase {
public:
    TerritoryBoxInstanceObject(EngineInstance* instance, GameRecord info, std::int32_t kind = 4)
        : TriggerBoxInstanceObjectBase(instance, kind, info) {}
    std::int32_t getTerritoryValue() const override;
    FixedName getTerritoryName() const override { return readRecordName(instanceInfo(), 40); }
    std::int32_t getTerritoryFlags() const override;
    std::uint8_t getTerritoryByte() const;
    FixedName getTerritoryNameB() const { return readRecordName(instanceInfo(), 56); }
    FixedName getTerritoryNameC() const { return readRecordName(instanceInfo(), 76); }
    VireoLayoutInstanceSharedFolder* getTerritoryFolder();

private:
    VireoLayoutInstanceSharedFolder* folder_ = nullptr;
};
class TerritoryGateBoxInstanceObject : public TerritoryBoxInstanceObject {
public:
    TerritoryGateBoxInstanceObject(EngineInstance* instance, GameRecord info)
        : TerritoryBoxInstanceObject(instance, info, 18) {}
};

// Kind 21: the mission number, the low byte of the info word at 36; -1 without info.
class MissionBoxInstanceObject : public TriggerBoxInstanceObjectBase {
public:
    MissionBoxInstanceObject(EngineInstance* instance, GameRecord info)
        : TriggerBoxInstanceObjectBase(instance, 21, info) {}
    std::int32_t getMissionValue() const override;
};

// Kind 20: the door value, the word at 40 of its base-object record; 0 without one.
class AutoDoorBoxInstanceObject : public TriggerBoxInstanceObjectBase {
public:
    AutoDoorBoxInstanceObject(EngineInstance* instance, GameRecord info)
        : TriggerBoxInstanceObjectBase(instance, 20, info) {}
    std::uint32_t getDoorFlags() const override;
};

// The base object's game parameter record of a box (its base object's, converted at set-up);
// missing without one.
GameRecord triggerBoxBaseParams(const TriggerBoxInstanceObjectBase& box);
using AreaActivateBoxInstanceObject = TriggerBoxKindInstanceObject<5>;
using CameraChangeBoxInstanceObject = TriggerBoxKindInstanceObject<6>;
using ZoneJumpBoxInstanceObject = TriggerBoxKindInstanceObject<7>;
using MapLoadBoxInstanceObject = TriggerBoxKindInstanceObject<8>;
using EventPriorReadBoxInstanceObject = TriggerBoxKindInstanceObject<10>;
using EventStartBoxInstanceObject = TriggerBoxKindInstanceObject<11>;
using CharaReadChangeBoxInstanceObject = TriggerBoxKindInstanceObject<12>;
using EventScriptBoxInstanceObject = TriggerBoxKindInstanceObject<13>;
using JumpManagementBoxInstanceObject = TriggerBoxKindInstanceObject<14>;
using SavePointBoxInstanceObject = TriggerBoxKindInstanceObject<16>;
using TriggerGateBoxInstanceObject = TriggerBoxKindInstanceObject<17>;
using EventStartVolumeBoxInstanceObject = TriggerBoxKindInstanceObject<22>;
using RailCameraSwitchBoxInstanceObject = TriggerBoxKindInstanceObject<23>;
using MiniGameBoxInstanceObject = TriggerBoxKindInstanceObject<25>;
using TelepoStoneBoxInstanceObject = TriggerBoxKindInstanceObject<27>;
using LiveCameraBoxInstanceObject = TriggerBoxKindInstanceObject<28>;

// Kind 9: one end of a jump; two boxes of one shared folder form the jump. Besides the
// contacts it holds the jump's geometry: the ground direction of its local z axis, points A
// and B where its back plane meets the walls gathered around it (the back edge's ends when it
// meets none), C and D at the walls' outermost vertices or the side ends, and an angle range
// from its flags (u32 at 32: bit 0 test A, 1 test B, 2 test E, 24 test C, 25 test D, 8-15
// signed minimum degrees, 16-23 maximum degrees, 0 meaning 90).
class JumpBoxInstanceObject : public TriggerBoxInstanceObjectBase {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using WallTriangles = ::Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils::
        LayKinetCollectTriangleMeshPolygonInfoVisitor;
    static constexpr std::uint32_t kPointsComputed = 1u << 0;

    JumpBoxInstanceObject(EngineInstance* instance, GameRecord info)
        : TriggerBoxInstanceObjectBase(instance, 9, info) {}

    bool jumpTestA() const override { return flagBit(0); }
    bool jumpTestB() const override { return flagBit(1); }
    bool jumpTestC() const override { return flagBit(24); }
    bool jumpTestD() const override { return flagBit(25); }
    bool jumpTestE() const override { return flagBit(2); }
    // Radians; false without info (the minimum then writes nothing, the maximum pi/2). The
    // data sheet's debug jump override replaces them while it is on.
    bool getMinAngle(float* out) const;
    bool getMaxAngle(float* out) const;

    // The first other box of the shared folder that is a jump box; null when none.
    JumpBoxInstanceObject* findPartner() const;
    // The local z axis on the ground, normalised; a box whose z axis stands vertical is
    // reported and keeps the short pair.
    void computeDirection();
    // Where the wall triangles' edges cross the plane, nearest the centre on each side along
    // axis (preset to centre +- axis x half width), and the wall vertices' outermost
    // projections; true only when both sides were crossed.
    bool findWallCrossings(const Vector& planePoint, const Vector& planeNormal, const Vector& axis,
                           const Vector& centre, Vector* outPositive, Vector* outNegative, Vector* extremePositive,
                           Vector* extremeNegative) const;
    void computeJumpPoints();

    // The wall triangles computeJumpPoints reads (slot 0 of the gathering), and the
    // collectors the map set-up's gathering fills, by slot (0: this box, 1: its partner).
    void setWallTriangles(const WallTriangles* walls) { walls_ = walls; }
    void clearWallTriangles() { walls_ = nullptr; }
    const WallTriangles* wallTriangles() const { return walls_; }
    static constexpr std::int32_t kCollectorSlots = 2;
    WallTriangles* collectorSlots[kCollectorSlots] = {};
    std::int16_t jumpIndex = -1;
    std::int16_t folderIndex = -1;
    std::uint32_t state = 0;
    const Vector& pointA() const { return points_[0]; }
    const Vector& pointB() const { return points_[1]; }
    const Vector& pointC() const { return points_[2]; }
    const Vector& pointD() const { return points_[3]; }
    float directionX() const { return direction_[0]; }
    float directionZ() const { return direction_[1]; }

protected:
    void kindSetUp() override;

private:
    bool flagBit(std::uint32_t bit) const;
    // The box's rotation rows (unit x, y, z axes), its origin and its half sizes.
    void frame(Vector axes[3], Vector* origin, float half[3]) const;

    const WallTriangles* walls_ = nullptr;
    Vector points_[4] = {};
    float direction_[2] = {0.0f, 0.0f};
};

// The collectors the jump boxes' wall gathering draws from: two, each with room for 128
// triangles, made with the scene and handed out per jump box until the next reset. A third
// taken before a reset stops the program ("PolygonVisitor Over\n").
void createTriangleCollectors();
void destroyTriangleCollectors();
JumpBoxInstanceObject::WallTriangles* takeTriangleCollector();
void resetTriangleCollectors();

// The margin the query region of a jump box's gathering grows by on each side:
// |-1.5 sx X| + |-1.5 sz Z| by component (X, Z the box's unit x and z axes).
::Varn::Kiva::Engine::Math::Vector jumpQueryMargin(const ::Varn::Kiva::Engine::Math::Vector& x,
                                                   const ::Varn::Kiva::Engine::Math::Vector& z, float scaleX,
                                                   float scaleZ);
// Gathers into the jump box's collector of that slot (taken from the pool when it has none)
// the triangles of the wall body's mesh that meet the jump box; the jump box's rigid body
// bounds the query. A wall whose first shape is not a triangle mesh is reported and skipped
// (false), as is a jump box without a body.
bool gatherWallTriangles(const ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* wall, const char* wallName,
                         JumpBoxInstanceObject& jump, std::int32_t slot);

// Kind 15: raises 27 while the player stands in it; the field keeps two link words on it.
// The item record comes from resident data sheets 13 and 30 once the game database serves
// them; until then no name is found (id -1) and getItemRecord yields zeros.
class TreasureBoxInstanceObject : public TriggerBoxInstanceObjectBase {
public:
    TreasureBoxInstanceObject(EngineInstance* instance, GameRecord info)
        : TriggerBoxInstanceObjectBase(instance, 15, info) {}
    void getLinkWordA(std::int32_t* out) const override { *out = linkA_; }
    void setLinkWordA(std::int32_t v) override { linkA_ = v; }
    void setLinkWordB(std::int32_t v) override { linkB_ = v; }
    std::int32_t getLinkWordB() const override { return linkB_; }
    std::int32_t findItemRecord(const FixedName& name);
    void getItemRecord(std::uint8_t out[16]) const;
    std::int32_t itemRecordId() const { return itemId_; }

protected:
    void kindSetUp() override;

private:
    std::int32_t linkA_ = -1;
    std::int32_t linkB_ = -1;
    std::int32_t itemId_ = -1;
    std::uint32_t sheetFlag_ = 0;
};

// Kind 19: as the treasure box, without the item record.
class ActionCinemaBoxInstanceObject : public TriggerBoxInstanceObjectBase {
public:
    ActionCinemaBoxInstanceObject(EngineInstance* instance, GameRecord info)
        : TriggerBoxInstanceObjectBase(instance, 19, info) {}
    void getLinkWordA(std::int32_t* out) const override { *out = linkA_; }
    void setLinkWordA(std::int32_t v) override { linkA_ = v; }
    void setLinkWordB(std::int32_t v) override { linkB_ = v; }
    std::int32_t getLinkWordB() const override { return linkB_; }

private:
    std::int32_t linkB_ = -1;
    std::int32_t linkA_ = -1;
};

// Kind 26: raises 17, 27 while the player stays and 18; keeps link word B.
class AnnalisGateBoxInstanceObject : public TriggerBoxInstanceObjectBase {
public:
    AnnalisGateBoxInstanceObject(EngineInstance* instance, GameRecord info)
        : TriggerBoxInstanceObjectBase(instance, 26, info) {}
    void setLinkWordB(std::int32_t v) override { linkB_ = v; }
    std::int32_t getLinkWordB() const override { return linkB_; }

private:
    std::int32_t linkB_ = -1;
};

// Kind 24: map-area information, hidden once the layout manager unlocks its area; a hidden
// box answers no containment test.
class MapAreaInformationBoxInstanceObject : public TriggerBoxInstanceObjectBase {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    MapAreaInformationBoxInstanceObject(EngineInstance* instance, GameRecord info)
        : TriggerBoxInstanceObjectBase(instance, 24, info) {}
    void hide() { hidden_ = 1; }
    bool isHidden() const { return hidden_ != 0; }
    void clearHidden() { hidden_ = 0; }
    // The layout engine's containment tests of the box (the square around it, or the given
    // rectangle and world-to-local matrix, then the box's volume); false while hidden.
    bool testAreaPoint(const Vector& point) const override;
    bool testAreaSegment(const Vector& point, const float* rectangle, const Matrix44& worldToLocal) const override;
    std::int32_t getAreaNumber() const;  // s32 at 52; -1 without info
    std::uint32_t getAreaValue() const;  // u32 at 56 when the byte at 67 is 2 or more, else 0

protected:
    void kindSetUp() override { clearHidden(); }

private:
    std::uint32_t hidden_ = 0;
};

}  // namespace vireo::scene::Layout
