// A placed layout instance of the game's map layout, as far as the scene data sheet reads
// it: its name, id, base-object type and parameter kind, whether it is enabled, user data,
// its box and, for screen environments, the settings and per-layer forms. The map load makes
// one over each instance of the engine's layout through the game's factory (the engine
// instance stays the layout's), sets it up once (initialize) and has it let go of the engine
// instance (terminate) before the layout is deleted.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <app/common/scene/layout/LayoutInfoConvert.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class ILayoutInstanceObject;
class IScreenEnvBaseObject;
}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
namespace Varn::Kiva::Engine::Lay::Calyra::External::Kinet {
class ILayRigidBodyManipulator;
}

namespace vireo::scene::Layout {

class VireoLayoutInstanceSharedFolder;

class VireoLayoutInstanceObject {
public:
    using EngineInstance = ::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutInstanceObject;
    using EnvObject = ::Varn::Kiva::Engine::Lay::Calyra::Layout::IScreenEnvBaseObject;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

    // One per-layer form of a screen environment: the layer id and the environment shown.
    struct EnvForm {
        std::int32_t layer;
        EnvObject* object;
        const char* name;
    };

    VireoLayoutInstanceObject(const char* name, std::int32_t baseObjectType, std::int32_t paramKind)
        : name_(name), id_(FixedName::fromText(name)), type_(baseObjectType), kind_(paramKind) {
        box_.setIdentity();
    }
    // Over an engine instance (kept, not owned): name, base type (-1 without base object),
    // user data and the box (the inverse of its local matrix) from it; the parameter kind the
    // factory chose the class by.
    explicit VireoLayoutInstanceObject(EngineInstance* instance, std::int32_t paramKind = 0);
    virtual ~VireoLayoutInstanceObject() = default;

    // The whole name (ids may be longer than a 16-byte name); valid as long as the instance.
    const char* getInstanceName() const { return name_.c_str(); }
    void getId(FixedName* out) const { *out = id_; }
    std::int32_t getBaseObjectType() const { return type_; }
    std::int32_t getBaseObjectParamKind() const { return kind_; }
    EngineInstance* getLayoutInstance() const { return engine_; }

    // The game's set-up of the instance, once, after the engine has set it up (the map load
    // calls it for every instance it makes): the kind's instance-info words converted
    // (prepareInfo), then onInfoPrepared and the kind's start state. False when the info of a
    // kind that needs it is missing or was refused; the instance stays usable either way.
    virtual bool initialize() {
        const bool prepared = prepareInfo();
        onInfoPrepared();
        return prepared;
    }
    // What the game undoes before the engine's layout goes (trigger boxes stop listening to
    // their engine property); nothing in the base. The map deletion calls it for every
    // instance before it deletes the layout.
    virtual void terminate() {}
    // Converting the kind's info words: nothing to convert in the base.
    virtual bool prepareInfo() { return true; }
    virtual void onInfoPrepared() {}
    // The kind's info flags word (converted); null in the base and without info. Bit 0 of it,
    // false without one.
    virtual const std::uint32_t* getInfoFlags() const { return nullptr; }
    bool getInfoFlag0() const {
        const std::uint32_t* flags = getInfoFlags();
        return flags && (*flags & 1u) != 0;
    }
    // Kind queries answered by the trigger, collision and marker kinds; the defaults of an
    // instance of no such kind.
    virtual bool queryTriggerFlagA() const { return false; }
    virtual bool queryTriggerFlagB() const { return false; }
    virtual bool queryTriggerFlagC() const { return false; }
    virtual std::int32_t getTriggerParamByte() const { return -1; }
    virtual std::int32_t getTerritoryValue() const { return -1; }
    virtual FixedName getTerritoryName() const { return FixedName{}; }
    virtual std::int32_t getTerritoryFlags() const { return -1; }
    virtual std::int32_t getMissionValue() const { return -1; }
    virtual std::uint32_t getDoorFlags() const { return 0; }
    // The attribute value of attribute instances: nothing is kept and -1 answered in the base.
    virtual void setAttributeValue(std::int16_t /*value*/) {}
    virtual std::int32_t getAttributeValue() const { return -1; }

    // The rest of the game interface, answered by the marker, jump and map-area kinds; these
    // are the answers of an instance of no such kind. (Every body stays in this header, the
    // kinds' own too, so that the scene, which asks for the entry classes by type, needs none
    // of the layout library's code for their type information.)
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    // The byte sizes of the kind's instance info and base record.
    virtual std::uint32_t getInstanceInfoSize() const { return 16; }
    virtual std::uint32_t getBaseParamSize() const { return 0; }
    // Containment of a world point: alone, or first inside the rectangle {min x, min z, max
    // x, max z} and then taken into the box by the world-to-local matrix.
    virtual bool testAreaPoint(const Vector& /*point*/) const { return false; }
    virtual bool testAreaSegment(const Vector& /*point*/, const float* /*rectangle*/,
                                 const Matrix44& /*worldToLocal*/) const {
        return false;
    }
    virtual float getParamFloat() const { return 0.0f; }
    virtual float getInfoFloat() const { return 0.0f; }
    virtual bool entryTestA() const { return false; }
    virtual bool entryTestB() const { return false; }
    virtual bool entryTestC() const { return false; }
    virtual FixedName getEntryNameA() const { return FixedName{}; }
    virtual FixedName getEntryNameB() const { return FixedName{}; }
    virtual FixedName getEntryNameC() const { return FixedName{}; }
    virtual FixedName getEntryNameD() const { return FixedName{}; }
    virtual FixedName getEntryNameE() const { return FixedName{}; }
    virtual FixedName getEntryNameF() const { return FixedName{}; }
    virtual FixedName getEntryNameG() const { return FixedName{}; }
    virtual FixedName getEntryNameH() const { return FixedName{}; }
    virtual FixedName getEntryNameI() const { return FixedName{}; }
    virtual FixedName getEntryNameByIndex(std::int32_t /*index*/) const { return FixedName{}; }
    virtual bool jumpTestA() const { return false; }
    virtual bool jumpTestB() const { return false; }
    virtual bool jumpTestC() const { return false; }
    virtual bool jumpTestD() const { return false; }
    virtual bool jumpTestE() const { return false; }
    // Yes/no bits and small numbers of the marker records; 0 in the base.
    virtual std::uint32_t markerTest1() const { return 0; }
    virtual std::uint32_t markerTest2() const { return 0; }
    virtual std::uint32_t markerTest3() const { return 0; }
    virtual std::uint32_t markerTest4() const { return 0; }
    virtual std::uint32_t markerTest5() const { return 0; }
    virtual std::uint32_t markerTest6() const { return 0; }
    virtual std::uint32_t markerTest7() const { return 0; }
    virtual std::uint32_t markerTest8() const { return 0; }
    virtual std::uint32_t markerTest9() const { return 0; }
    virtual std::uint32_t markerTest10() const { return 0; }
    virtual std::uint32_t markerTest11() const { return 0; }
    virtual std::uint32_t markerTest12() const { return 0; }
    virtual std::uint32_t markerTest13() const { return 0; }
    virtual std::uint32_t markerTest14() const { return 0; }
    virtual std::uint32_t markerTest15() const { return 0; }
    virtual std::uint32_t markerTest16() const { return 0; }
    virtual std::uint32_t markerTest17() const { return 0; }
    virtual std::uint32_t markerTest18() const { return 0; }
    virtual std::uint32_t markerTest19() const { return 0; }
    virtual std::uint32_t markerTest20() const { return 0; }
    // The route byte of field routes: false, out untouched, in the base.
    virtual bool getRouteByte(std::uint8_t* /*out*/) const { return false; }
    // A value handed to the instance: nothing listens in the base.
    virtual void notifyValue(std::int32_t /*value*/) {}

    // Enabling. An instance over an engine instance switches its collision part (trigger,
    // collision and screen-environment boxes, attributes) with its enabled bit and is enabled
    // while both are on; a null-kind instance switches the wind source of its name; any other
    // cannot be switched off: it reports "disableできないLayoutInstanceです<%s>" and stays
    // enabled. An instance made by name (no engine instance) only keeps the bit.
    bool isEnabled() const;
    void setEnabled(bool on);
    // The collision part; null without one.
    using CollisionPart = ::Varn::Kiva::Engine::Lay::Calyra::External::Kinet::ILayRigidBodyManipulator;
    CollisionPart* getCollisionObject() const;
    // The first shape of the instance's collision body: resizeCollisionShape sets its size
    // to (width, height, width, 1) and lifts it to (0, height - 2, 0); setCollisionShapeSize
    // sets (x, y, z, 0). Nothing without a body or shape.
    void resizeCollisionShape(float width, float height);
    void setCollisionShapeSize(float x, float y, float z);
    bool hasUserData() const { return userData_; }
    void setUserData(bool on) { userData_ = on; }
    // The route-marker query of position markers: no in the base.
    virtual bool isRouteMarker() const { return false; }
    // A category-2 instance that counts as a wall for the jump boxes (collision on, a wall
    // model): no in the base.
    virtual bool isWall() const { return false; }

    // World points into the box's unit cube -0.5..0.5.
    const Matrix44& getBoxMatrix() const { return box_; }
    void setBoxMatrix(const Matrix44& m) { box_ = m; }

    // Screen environments (type 13): the base object, the settings word (flag 0x10: usable as
    // the base environment), the transition in milliseconds (-1: none), the per-layer forms.
    EnvObject* envObject = nullptr;
    std::uint32_t envSettings = 0;
    std::int32_t envTransitionMs = -1;
    std::vector<EnvForm> envForms;
    // The priority value handed to the box controllers.
    std::int32_t priority = 0;

    // Position markers: the character spec of the marker's character (empty: none) and the
    // name of its parameter record (empty: no record); the game's parameters fill them.
    FixedName charaSpec{};
    FixedName paramName{};
    // Activation of placed characters: the name handed with the character, the instance's
    // own activation flags and activate name, and its world matrix (the spawn record). A
    // position marker's parameter type (0: none) and its three method names.
    FixedName linkedName{};
    std::int32_t activationFlags = 0;
    FixedName activateName{};
    std::int32_t markerParamType = 0;
    FixedName markerNames[3] = {};
    // Area trigger boxes: the key of the folder they belong to and the value they give.
    std::int32_t areaKey = -1;
    std::int32_t areaValue = -1;
    // The name of the parameter's type (empty: no parameter) and, for "VireoWind", its
    // direction, strength and two bytes.
    std::string paramTypeName;
    struct WindParam {
        float direction[3] = {};
        float strength = 0.0f;
        std::uint8_t bytes[2] = {};
    } wind;
    // The second word of the instance's parameter, and the value the activation hands it.
    std::uint32_t paramSecondWord = 0;
    std::int32_t activateValue = 0;

    // Route markers (isRouteMarker): active, position, kind (0..2), display flag and the
    // effect shown (-1: none); showing makes the kind's effect, hiding ends it.
    virtual bool isActive() const { return enabled_; }
    virtual void getPosition(float out[3]) const;
    virtual std::int32_t routeKind() const { return 0; }
    virtual bool displayFlag() const { return false; }
    virtual std::int32_t effectId() const { return -1; }
    virtual void showEffect() {}
    virtual void hideEffect() {}

    // The placement's position (the world matrix's translation, w included) as the marker
    // editor moves it: setting it moves the box with it and, over an engine instance, the
    // engine instance's own translation.
    void getPlacedPosition(float out[4]) const;
    void setPlacedPosition(const float position[4]);

    // ---- Map services of the data sheet ----
    // The world matrix (row vectors, translation in row 3) and the rotation vector.
    Matrix44 worldMatrix = identityMatrix();
    float rotation[4] = {0, 0, 0, 1};
    // The scene actor that carries the instance (-1: none).
    std::int32_t ownerHandle = -1;
    // Home positions (base type 5): the yaw of the parameter kinds 1 and 3, and of kind 6.
    float homeYaw = 0.0f;
    float homeYawKind6 = 0.0f;
    // Cube-map boxes (base type 17): the cube map's name, the fade in seconds and the
    // box's textures 0..3 (null: the box has none at that entry).
    FixedName cubeMapName{};
    float cubeMapFade = 0.0f;
    const void* cubeMapTextures[4] = {};

    // BG animations. The options handed to a motion play: four bytes and the start value.
    struct MotionPlayOptions {
        std::uint8_t bytes[4];
        std::int32_t start;
    };
    // Whether the instance's BG resource has loaded (yes in the base).
    virtual bool isBgResourceLoaded() const { return true; }
    // The BG animation loader's index of the instance's motion; -1 when unknown (the base
    // knows none: the engine's motions are not wired to the game's view yet).
    virtual std::int32_t findBgMotion(const char* /*motion*/) const { return -1; }
    // Play or stop by index, or by a motion record when record is non-null.
    virtual void playMotion(std::int32_t /*index*/, const void* /*record*/, const MotionPlayOptions& /*options*/) {}
    virtual void stopMotion(std::int32_t /*index*/, const void* /*record*/) {}
    virtual bool isMotionPlaying(std::int32_t /*index*/) const { return false; }
    virtual bool isMotionRecordPlaying(const void* /*record*/) const { return false; }
    // The motion controller's blend from motion id a to b; false when the instance has no
    // motion controller (the base has none).
    virtual bool blendMotions(std::int32_t /*a*/, std::int32_t /*b*/, std::int32_t /*value*/, float /*weight*/) {
        return false;
    }
    // Visibility of one node of the instance's model (nothing in the base) and of the whole
    // instance.
    virtual void setNodeVisible(const char* /*node*/, bool /*visible*/) {}
    bool isVisible() const { return visible_; }
    void setVisible(bool on) {
        visible_ = on;
        ++visibilityChanges;
    }
    std::int32_t visibilityChanges = 0;
    // The four visibility requests (n = 0..3, all set at first); the instance is shown only
    // while all four are set. Request 0 is the engine's own and a caller error here (stop);
    // the layout asks with 2, the field's shutters and doors and the zone with 3.
    void setVisibleRequest(std::int32_t request, bool on);
    std::uint8_t visibleRequests() const { return visibleRequests_; }

    // The box: its origin is the middle of its bottom face and its scale its full size. The
    // half size (w 1) and the world position of the centre (w 1); a unit box without engine.
    void getHalfSize(float out[4]) const;
    // Half of one component of the instance's scale (w included, so not 1 as above).
    float getHalfSizeX() const { return halfScale(0); }
    float getHalfSizeY() const { return halfScale(1); }
    float getHalfSizeZ() const { return halfScale(2); }
    float getHalfSizeW() const { return halfScale(3); }
    void getBoxCenter(float out[4]) const;

    // ---- The instance's game data (set up once from the layout data) ----
    // Game flags, a 16-bit value, and the group list: a 32-bit mask of groups 0..31, or with
    // flag bit 5 a byte list {count; ids} (count 255: member of every group) that lies inside
    // the layout data (checked at set-up; a list that does not is reported and dropped).
    struct GameData {
        bool present = false;
        std::uint8_t flags = 0;
        std::uint16_t value = 0;
        std::uint32_t groupMask = 0;
        const std::uint8_t* groupList = nullptr;  // into the layout data; null: none
    };
    GameData gameData;
    // Reads the game data of the engine instance (its user-data record); false without one.
    bool setUpGameData();
    bool hasGameFlag(std::int32_t bit) const { return (gameData.flags >> bit) & 1u; }
    std::uint16_t getGameValue() const { return gameData.value; }
    // Fills buffer with the group ids and *length with their number: 255 (buffer untouched)
    // for a member of every group. A byte list longer than the buffer copies what fits with
    // one report. A null buffer, and a buffer under 32 bytes for the mask form, stop.
    void getGroupIds(std::int32_t* length, std::uint8_t* buffer, std::int32_t size) const;

    // The shared folder the instance belongs to (set by the folder's set-up; null: none) and
    // up to capacity other instances of it, in folder order; how many.
    VireoLayoutInstanceSharedFolder* sharedFolder = nullptr;
    VireoLayoutInstanceSharedFolder* getSharedFolder() const { return sharedFolder; }
    std::int32_t getFolderMates(VireoLayoutInstanceObject** out, std::int32_t capacity) const;
    // The model's mask bits.
    std::uint32_t modelMask = 0;
    // The touch plan's enabled bit, switched by the data sheet on the main thread.
    bool touchPlanEnabled = false;
    // The touch word (bit 2: touchable) and the kind test of the touch marking (no in the base).
    static constexpr std::uint32_t kTouchable = 1u << 2;
    std::uint32_t touchWord = 0;
    virtual bool isTouchKind() const { return false; }

protected:
    // What a switch of the enabled bit does beyond the bit (see setEnabled).
    virtual void onEnabledChanged();
    // The bit alone, the collision part untouched.
    void markEnabled(bool on) { enabled_ = on; }

private:
    std::string name_;
    FixedName id_;
    std::int32_t type_;
    std::int32_t kind_;
    EngineInstance* engine_ = nullptr;
    bool enabled_ = true;
    bool userData_ = false;
    bool visible_ = true;
    std::uint8_t visibleRequests_ = 0xF;
    Matrix44 box_;

    float halfScale(std::int32_t component) const;
    static Matrix44 identityMatrix() {
        Matrix44 m;
        m.setIdentity();
        return m;
    }
};

// Position markers (base type 5): a placed point with its instance info. The base holds the
// info record and the kind's sizes; it is never built itself.
class PositionMarkerInstanceObjectBase : public VireoLayoutInstanceObject {
public:
    PositionMarkerInstanceObjectBase(const char* name, std::int32_t baseObjectType, std::int32_t paramKind)
        : VireoLayoutInstanceObject(name, baseObjectType, paramKind) {}
    // Over an engine instance with its instance info in the layout data (may be missing).
    PositionMarkerInstanceObjectBase(EngineInstance* instance, std::int32_t kind, GameRecord info);

    virtual std::uint8_t getMarkerByte() const { return 0xFF; }
    virtual std::uint32_t markerFlagA() const { return 0; }
    virtual std::uint32_t markerFlagB() const { return 0; }
    bool queryTriggerFlagC() const override { return true; }
    // The byte sizes of the kind's instance info and base record; the info's flags word
    // (null without info or for kinds without one).
    std::uint32_t getInstanceInfoSize() const override { return markerInfoSize(); }
    std::uint32_t getBaseParamSize() const override { return markerBaseSize(); }
    std::uint32_t markerInfoSize() const;
    std::uint32_t markerBaseSize() const;
    const std::uint32_t* getInfoFlags() const override { return markerInfoFlags(); }
    const std::uint32_t* markerInfoFlags() const;
    const GameRecord& instanceInfo() const { return info_; }
    // Converts the kind's words of the info once (NPC entries: both record forms); false
    // when the info is missing or was refused. (The virtual operations of the marker family
    // stay inline so that the scene, which asks for the entry classes by type, needs none of
    // this library's code.)
    bool prepareInfo() override { return prepareKindInfo(); }
    // The marker's form: a point turned about the vertical axis by its y rotation, at its
    // position (pitch and roll ignored).
    void getBoundingBox(Matrix44* out) const;

protected:
    bool prepareKindInfo();
    // The converted info word at offset; 0 without a converted info or past its end.
    std::uint32_t infoWord(std::size_t offset) const;
    bool infoReady() const;
    // Bit n of the converted info word at offset, a name and a float of the info; false,
    // empty and 0.0 without a converted info or past its end.
    bool infoHas(std::size_t offset) const { return infoReady() && instanceInfo().size >= offset + 4; }
    bool infoBit(std::size_t offset, std::uint32_t bit) const { return ((infoWord(offset) >> bit) & 1u) != 0; }
    FixedName infoName(std::size_t offset) const;
    float infoFloat(std::size_t offset) const;
    // The same of the base object's parameter record (converted at its set-up).
    std::uint32_t baseWord(std::size_t offset) const;
    FixedName baseName(std::size_t offset) const;
    float baseFloat(std::size_t offset) const;

private:
    GameRecord info_;
};

// The instance-info and base-record sizes of a marker kind; false for kinds no marker class
// has (11, 12 and past 15).
bool positionMarkerKindSizes(std::int32_t kind, std::uint32_t* infoSize, std::uint32_t* baseSize);

// A rotation about y by degrees (brought into -180..180) with the position as translation.
void makeYawFormMatrix(float degrees, const float position[3], ::Varn::Kiva::Engine::Math::Matrix44* out);

// Entry markers: where enemies (parameter kind 1) and NPCs enter the map. Their parameter
// records hold a flag word; an enemy's also names its AI area with two words. The game's
// parameters fill them.
class EnemyEntryMarkerInstanceObject : public PositionMarkerInstanceObjectBase {
public:
    static constexpr std::uint32_t kEntryFlag = 1u << 4;
    using PositionMarkerInstanceObjectBase::PositionMarkerInstanceObjectBase;
    EnemyEntryMarkerInstanceObject(EngineInstance* instance, GameRecord info)
        : PositionMarkerInstanceObjectBase(instance, 1, info) {}
    // A is the info's flags word at 68, B the one at 208; without a record every query
    // answers 0, false or the empty name, except entryTestA (true) and getMarkerByte (0xff).
    // Not bit 2 of A.
    bool entryTestA() const override { return enemyEntryTestA(); }
    bool enemyEntryTestA() const;
    bool entryTestB() const override { return infoHas(68) && !infoBit(68, 3); }
    bool entryTestC() const override { return infoBit(68, 7); }
    // The base record's f32 at 104 and the info's at 72.
    float getParamFloat() const override { return baseFloat(104); }
    float getInfoFloat() const override { return infoFloat(72); }
    // Base record names at 40, 24 and 4; info names at 140 and 156.
    FixedName getEntryNameA() const override { return baseName(40); }
    FixedName getEntryNameB() const override { return baseName(24); }
    FixedName getEntryNameC() const override { return infoName(140); }
    FixedName getEntryNameD() const override { return baseName(4); }
    FixedName getEntryNameI() const override { return infoName(156); }
    // The names at 76, 92, 108 and 124 for 0..3; empty otherwise.
    FixedName getEntryNameByIndex(std::int32_t index) const override { return enemyEntryName(index); }
    FixedName enemyEntryName(std::int32_t index) const;
    std::uint32_t markerTest1() const override { return infoBit(208, 3); }
    std::uint32_t markerTest2() const override { return infoBit(208, 5); }
    std::uint32_t markerTest6() const override { return infoBit(208, 6); }
    std::uint32_t markerTest12() const override { return infoBit(208, 7); }
    std::uint32_t markerTest13() const override { return infoBit(68, 4); }
    std::uint32_t markerTest14() const override { return infoBit(208, 0); }
    std::uint32_t markerTest15() const override { return infoBit(68, 5); }
    std::uint32_t markerTest16() const override { return infoBit(68, 6); }
    std::uint32_t markerTest17() const override { return infoBit(208, 4); }
    std::uint32_t markerTest18() const override { return infoBit(208, 1); }
    std::uint32_t markerTest19() const override { return infoBit(208, 2); }
    // Bit 0 of the base record's word at 124.
    std::uint32_t markerTest20() const override { return baseWord(124) & 1u; }
    // Bits 24-31 of A; 0xff without a record.
    std::uint8_t getMarkerByte() const override { return entryMarkerByte(); }
    std::uint8_t entryMarkerByte() const;
    // The info's word at 212 as it lies (the load leaves it unconverted) and the converted
    // one at 216.
    std::uint32_t getEnemyValueA() const;
    std::uint32_t getEnemyValueB() const { return infoWord(216); }
    std::uint32_t paramFlags = 0;
    FixedName aiAreaName{};
    std::int32_t aiAreaWords[2] = {};
};

class NpcEntryMarkerInstanceObject : public PositionMarkerInstanceObjectBase {
public:
    static constexpr std::uint32_t kEntryFlag = 1u << 1;
    using PositionMarkerInstanceObjectBase::PositionMarkerInstanceObjectBase;
    NpcEntryMarkerInstanceObject(EngineInstance* instance, GameRecord info)
        : PositionMarkerInstanceObjectBase(instance, 3, info) {}
    bool prepareInfo() override { return prepareNpcEntry(); }
    bool prepareNpcEntry();
    bool npcFlag0() const { return (infoWord(68) & 1u) != 0; }
    std::uint32_t markerFlagA() const override { return (infoWord(68) >> 12) & 1u; }
    std::uint32_t markerFlagB() const override { return (infoWord(68) >> 25) & 1u; }
    // The three names at 128 and values at 176; the empty name and 0 outside 0..2.
    FixedName getNpcName(std::int32_t index) const;
    std::int32_t getNpcValue(std::int32_t index) const;
    // The 4-character code at 188 as a name (empty when its first byte is 0).
    FixedName getEntryNameF() const override { return npcEntryCode(); }
    FixedName npcEntryCode() const;
    // Always the empty name for NPC entries.
    FixedName getEntryNameByIndex(std::int32_t) const override { return FixedName{}; }
    // The base record's f32 at 104 and names at 40, 24 and 4; the info's names at 112, 92
    // and 144; bits (and two small numbers) of the flags word at 68; bit 0 of the base
    // record's word at 124.
    float getParamFloat() const override { return baseFloat(104); }
    FixedName getEntryNameA() const override { return baseName(40); }
    FixedName getEntryNameB() const override { return baseName(24); }
    FixedName getEntryNameD() const override { return baseName(4); }
    FixedName getEntryNameE() const override { return infoName(112); }
    FixedName getEntryNameG() const override { return infoName(92); }
    FixedName getEntryNameH() const override { return infoName(144); }
    std::uint32_t markerTest1() const override { return infoBit(68, 6); }
    std::uint32_t markerTest2() const override { return infoBit(68, 24); }
    std::uint32_t markerTest3() const override { return infoBit(68, 8); }
    std::uint32_t markerTest4() const override { return infoBit(68, 9); }
    std::uint32_t markerTest5() const override { return infoBit(68, 10); }
    std::uint32_t markerTest6() const override { return infoBit(68, 11); }
    std::uint32_t markerTest7() const override { return infoBit(68, 23); }
    std::uint32_t markerTest8() const override { return infoBit(68, 14); }
    std::uint32_t markerTest9() const override { return infoBit(68, 15); }
    std::uint32_t markerTest10() const override { return (infoWord(68) >> 16) & 0xFu; }
    std::uint32_t markerTest11() const override { return (infoWord(68) >> 20) & 0x3u; }
    std::uint32_t markerTest13() const override { return infoBit(68, 1); }
    std::uint32_t markerTest14() const override { return infoBit(68, 4); }
    std::uint32_t markerTest15() const override { return infoBit(68, 2); }
    std::uint32_t markerTest16() const override { return infoBit(68, 3); }
    std::uint32_t markerTest17() const override { return infoBit(68, 7); }
    std::uint32_t markerTest19() const override { return infoBit(68, 5); }
    std::uint32_t markerTest20() const override { return baseWord(124) & 1u; }
    std::uint32_t paramFlags = 0;
};

// The other marker kinds, each over an engine instance with its info.
template <std::int32_t Kind>
class PositionMarkerKindInstanceObject : public PositionMarkerInstanceObjectBase {
public:
    PositionMarkerKindInstanceObject(EngineInstance* instance, GameRecord info)
        : PositionMarkerInstanceObjectBase(instance, Kind, info) {}
};
using PcEntryMarkerInstanceObject = PositionMarkerKindInstanceObject<0>;
// Object entries: bits and two small numbers of the info's word at 72, the base record's
// names at 24 and 4.
class ObjectEntryMarkerInstanceObject : public PositionMarkerInstanceObjectBase {
public:
    ObjectEntryMarkerInstanceObject(EngineInstance* instance, GameRecord info)
        : PositionMarkerInstanceObjectBase(instance, 2, info) {}
    FixedName getEntryNameB() const override { return baseName(24); }
    FixedName getEntryNameD() const override { return baseName(4); }
    std::uint32_t markerTest2() const override { return infoBit(72, 1); }
    std::uint32_t markerTest8() const override { return infoBit(72, 3); }
    std::uint32_t markerTest10() const override { return (infoWord(72) >> 4) & 0xFu; }
    std::uint32_t markerTest11() const override { return (infoWord(72) >> 8) & 0x3u; }
    std::uint32_t markerTest16() const override { return infoBit(72, 2); }
    std::uint32_t markerTest17() const override { return infoBit(72, 0); }
    std::uint32_t markerFlagB() const override { return infoBit(72, 10); }
};
using BattlePositionMarkerInstanceObject = PositionMarkerKindInstanceObject<4>;
using PositionMarkerInstanceObject = PositionMarkerKindInstanceObject<5>;
// Home positions: the base record's f32 at 4.
class HomePositionMarkerInstanceObject : public PositionMarkerInstanceObjectBase {
public:
    HomePositionMarkerInstanceObject(EngineInstance* instance, GameRecord info)
        : PositionMarkerInstanceObjectBase(instance, 6, info) {}
    float getParamFloat() const override { return baseFloat(4); }
};
using PartyCharaEntryMarkerInstanceObject = PositionMarkerKindInstanceObject<7>;
using AirPathMarkerInstanceObject = PositionMarkerKindInstanceObject<8>;
// Field routes: the route kind is the low byte of the base record's word at 4; kinds above
// 2 show nothing.
class FieldRouteMarkerInstanceObject : public PositionMarkerInstanceObjectBase {
public:
    FieldRouteMarkerInstanceObject(EngineInstance* instance, GameRecord info)
        : PositionMarkerInstanceObjectBase(instance, 9, info) {}
    bool isRouteMarker() const override { return true; }
    // False without a base record.
    bool getRouteByte(std::uint8_t* out) const override { return routeByte(out); }
    bool routeByte(std::uint8_t* out) const;
    std::int32_t routeKind() const override;
    // Whether the kind has a route effect to show (0..2).
    bool showsRoute() const;
};
using KeyFrameMarkerInstanceObject = PositionMarkerKindInstanceObject<10>;
// Interest points: the info names its definition at 68; once the info is set up the
// definition is looked up in the scene data sheet's NPC-interest table and the low 16 bits of
// its record's second word kept as the interest index (-1 until found). A name the table
// lacks is reported once per set-up.
class InterestMarkerInstanceObject : public PositionMarkerInstanceObjectBase {
public:
    InterestMarkerInstanceObject(EngineInstance* instance, GameRecord info)
        : PositionMarkerInstanceObjectBase(instance, 13, info) {}
    void onInfoPrepared() override;
    std::int32_t interestIndex = -1;
};
using GeneralMarkerInstanceObject = PositionMarkerKindInstanceObject<14>;
// FA objects: the info's names at 20 and 36.
class FaObjectMarkerInstanceObject : public PositionMarkerInstanceObjectBase {
public:
    FaObjectMarkerInstanceObject(EngineInstance* instance, GameRecord info)
        : PositionMarkerInstanceObjectBase(instance, 15, info) {}
    FixedName getFaObjectNameA() const { return infoName(20); }
    FixedName getFaObjectNameB() const { return infoName(36); }
};

}  // namespace vireo::scene::Layout
