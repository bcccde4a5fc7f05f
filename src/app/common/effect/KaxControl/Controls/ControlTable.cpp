/*
 * Builds the table of the game's own effect controls once and hands it to the effect engine.
 * Constant rows give each control its name, id, base and variant; table() turns them into modules
 * with bare defaults, lets the written controls fill in their own modules, and last copies
 * versions into the family records. Lookup, the module set and the installation share that one
 * static table, so the pointers they give out refer to the same objects. Row position matters
 * throughout: the describer list addresses modules by index, and each module records its own
 * index.
 */
#include "ControlTable.h"

#include "CameraShake/CameraShake.h"
#include "DwFilter/DwFilter.h"
#include "ClearDepth/ClearDepth.h"
#include "ColorRGBABlink/ColorRGBABlink.h"
#include "ColorRGBACameraSpeed/ColorRGBACameraSpeed.h"
#include "ColorRGBALeafEx/ColorRGBALeafEx.h"
#include "ColorRGBATimeScale/ColorRGBATimeScale.h"
#include "ColorRGBAZoneJump/ColorRGBAZoneJump.h"
#include "ColorRGBDefaultA/ColorRGBDefaultA.h"
#include "LeafLifeEx/LeafLifeEx.h"
#include "Light/Light.h"
#include "LeafMatrix/MatrixLeafRand.h"
#include "ActorModulateColor/ActorModulateColor.h"
#include "DrawLine/DrawLine.h"
#include "DrawResource/DrawResource.h"
#include "ManyGenerateDraw/ManyGenerateDrawAnmFilter.h"
#include "ManyGenerateDraw/ManyGenerateDrawFootStep.h"
#include "ManyGenerateDraw/ManyGenerateDrawLine.h"
#include "ManyGenerateDraw/ManyGenerateDrawObject.h"
#include "ManyGenerateDraw/ManyGenerateDrawPoint.h"
#include "ManyGenerateDraw/ManyGenerateDrawRainFilter.h"
#include "ManyGenerateDraw/ManyGenerateDrawSimpleContinualPolygon.h"
#include "ManyGenerateForm/ManyGenerateForm.h"
#include "ManyGenerateMotion/ManyGenerateMotion.h"
#include "ManyGenerateUnit/ManyGenerateUnit.h"
#include "MatrixCameraMoveVec/MatrixCameraMoveVec.h"
#include "Position3DBound/Position3DBound.h"
#include "Position3DBoundColorRGBA/Position3DBoundColorRGBA.h"
#include "Position3DSun/Position3DSun.h"
#include "ScaleAll/ScaleAll.h"
#include "Thunder/Thunder.h"
#include "WeaponLocus/WeaponLocus.h"
#include "TriggerSound/TriggerSound.h"
#include "Wind/Wind.h"

#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstring>

namespace vireo::effect::KaxControl::Controls {

namespace {

namespace C = Varn::Kiva::Engine::Vfx::Kax::Control;
namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;
// Fills the coordinate column of the rows that have no coordinate variant, so it has to stay
// distinct from the real values 0 to 3 used further down.
constexpr std::uint32_t kNoKind = C::kNoKind;

// Both macros join string literals at compile time, so every name is one constant string and can
// be stored as a plain pointer. GAME has to yield the same prefix as kControlPrefix, because the
// code below skips strlen(kControlPrefix) characters to reach the short name.
#define GAME(short_name) VIREO_CONTROL_PREFIX short_name
#define ENGINE(short_name) "Varn/Kiva/Engine/Vfx/KaxControl/Controls/" short_name

// The fixed part of one control, copied into the ControlModule at the same index. The position of
// a row is data too: it ends up in declaration[0] and is what kDescribed refers to, so a row put
// in the middle would shift the meaning of every index after it. New rows belong at the end.
struct Row {
    const char* name;
    std::uint32_t id;
    // Full name of the control this one derives from, either in this table or under the engine's
    // prefix; null for a control without a base. It is only passed on, not resolved here, so a
    // base may stand after the rows that name it, as Model does for DistortionModel through
    // ModelUV.
    const char* base;
    // Agrees with the suffix of the name: CoordWorld is 0, CoordRoot 1, CoordLocal 2 and
    // CoordPureWorld 3. Name and number are typed separately, so a new variant needs both.
    std::uint32_t coordinate;
    // True just for the rows with GendNormal in their name; stored as 1 or 0 in declaration[1].
    bool generatedNormal;
};

// Ids the effect data fixes are Wind's and the family members'; the rest are this table's own,
// unique within the table and apart from the engine's (0x311 is fixed and meets one of those).
const Row kRows[kGameModuleCount] = {
    {GAME("AbstractGenerate"), 0x21c, nullptr, kNoKind, false},  // 0
    {GAME("AbstractLight"), 0x207, nullptr, kNoKind, false},  // 1
    {GAME("Wind"), 0x149, nullptr, kNoKind, false},  // 2
    {GAME("AbstractMaterial"), 0x34b, nullptr, kNoKind, false},  // 3
    {GAME("AbstractModel"), 0x25f, nullptr, kNoKind, false},  // 4
    {GAME("LeafLifeEx"), 0x279, ENGINE("LeafLife"), kNoKind, false},  // 5
    {GAME("ColorRGBALeafEx"), 0x23a, ENGINE("ColorRGBALeaf"), kNoKind, false},  // 6
    {GAME("LeafMatrixFull"), 0x2db, ENGINE("AbstractMatrix3D"), kNoKind, false},  // 7
    {GAME("LeafMatrixFullRand"), 0x148, ENGINE("AbstractMatrix3D"), kNoKind, false},  // 8
    {GAME("MatrixLeafRand"), 0x3fc, ENGINE("MatrixLeaf"), kNoKind, false},  // 9
    {GAME("MatrixCameraMoveVec"), 0x2c5, ENGINE("AbstractMatrix3D"), kNoKind, false},  // 10
    {GAME("GenerateActorElement"), 0x126, GAME("AbstractGenerate"), kNoKind, false},  // 11
    {GAME("ActorModulateColor"), 0x245, nullptr, kNoKind, false},  // 12
    {GAME("Angle3DBank"), 0x156, nullptr, kNoKind, false},  // 13
    {GAME("Angle3DDepth"), 0x143, nullptr, kNoKind, false},  // 14
    {GAME("Anm"), 0x39e, nullptr, kNoKind, false},  // 15
    {GAME("CameraShake"), 0x050, nullptr, kNoKind, false},  // 16
    {GAME("ClearDepth"), 0x128, nullptr, kNoKind, false},  // 17
    {GAME("ColorRGBDefaultA"), 0x0ea, ENGINE("AbstractColorRGBA"), kNoKind, false},  // 18
    {GAME("ContinualObject"), 0x142, nullptr, kNoKind, false},  // 19
    {GAME("ContinualPolygonLocus"), 0x242, nullptr, kNoKind, false},  // 20
    {GAME("ContinualPolygonNormal"), 0x0ec, nullptr, kNoKind, false},  // 21
    {GAME("DistortionModel"), 0x02b, GAME("ModelUV"), kNoKind, false},  // 22
    {GAME("DistortionShape"), 0x168, GAME("Anm"), kNoKind, false},  // 23
    {GAME("DistortionAnm"), 0x27a, GAME("Anm"), kNoKind, false},  // 24
    {GAME("AbstractDrawResource"), 0x258, nullptr, kNoKind, false},  // 25
    {GAME("DrawResource"), 0x335, GAME("AbstractDrawResource"), kNoKind, false},  // 26
    {GAME("DrawResourceParticle"), 0x340, GAME("AbstractDrawResource"), kNoKind, false},  // 27
    {GAME("DrawSpotLightModel"), 0x23b, GAME("AbstractDrawResource"), kNoKind, false},  // 28
    {GAME("DrawLine"), 0x252, nullptr, kNoKind, false},  // 29
    {GAME("DrawResourceActor"), 0x2de, GAME("AbstractDrawResource"), kNoKind, false},  // 30
    {GAME("DwFilter"), 0x2af, nullptr, kNoKind, false},  // 31
    {GAME("ManyGenerateDrawFootStep"), 0x26e, GAME("ManyGenerateDraw"), kNoKind, false},  // 32
    {GAME("FilterCircle"), 0x0ab, nullptr, kNoKind, false},  // 33
    {GAME("FilterRect"), 0x021, nullptr, kNoKind, false},  // 34
    {GAME("FilterWaver"), 0x26b, nullptr, kNoKind, false},  // 35
    {GAME("FilterLineRadial"), 0x336, nullptr, kNoKind, false},  // 36
    {GAME("FilterLineUnidirectional"), 0x2d0, nullptr, kNoKind, false},  // 37
    {GAME("FilterRadialBlur"), 0x23c, nullptr, kNoKind, false},  // 38
    {GAME("FilterRadialBlurCircle"), 0x15a, nullptr, kNoKind, false},  // 39
    {GAME("Fluorescent"), 0x2a0, nullptr, kNoKind, false},  // 40
    {GAME("GenerateAnchor"), 0x140, GAME("AbstractGenerate"), kNoKind, false},  // 41
    {GAME("GenerateAnchorArea"), 0x3ac, GAME("GenerateAnchor"), kNoKind, false},  // 42
    {GAME("GenerateMaster"), 0x2f0, GAME("AbstractGenerate"), kNoKind, false},  // 43
    {GAME("GenerateTime"), 0x04f, GAME("AbstractGenerate"), kNoKind, false},  // 44
    {GAME("GenerateTimeArea"), 0x041, GAME("GenerateTime"), kNoKind, false},  // 45
    {GAME("GenerateTimeVertex"), 0x1bc, GAME("GenerateTime"), kNoKind, false},  // 46
    {GAME("GenerateTimeActor"), 0x0b1, GAME("GenerateTime"), kNoKind, false},  // 47
    {GAME("Lensflare2"), 0x002, nullptr, kNoKind, false},  // 48
    {GAME("Light"), 0x054, GAME("AbstractLight"), kNoKind, false},  // 49
    {GAME("TriggerSound"), 0x34c, nullptr, kNoKind, false},  // 50
    {GAME("ManyGenerateContinualPolygonNormalCylinder"), 0x172, GAME("ManyGenerateDraw"), kNoKind, false},  // 51
    {GAME("ManyGenerateDraw"), 0x1eb, nullptr, kNoKind, false},  // 52
    {GAME("ManyGenerateDrawAnmFilter"), 0x3f8, GAME("ManyGenerateDraw"), kNoKind, false},  // 53
    {GAME("ManyGenerateDrawLine"), 0x144, GAME("ManyGenerateDraw"), kNoKind, false},  // 54
    {GAME("ManyGenerateDrawObject"), 0x33d, GAME("ManyGenerateDraw"), kNoKind, false},  // 55
    {GAME("ManyGenerateDrawPoint"), 0x065, GAME("ManyGenerateDraw"), kNoKind, false},  // 56
    {GAME("ManyGenerateDrawRainFilter"), 0x019, GAME("ManyGenerateDraw"), kNoKind, false},  // 57
    {GAME("ManyGenerateDrawSimpleContinualPolygon"), 0x18e, GAME("ManyGenerateDraw"), kNoKind, false},  // 58
    {GAME("ManyGenerateForm"), 0x053, nullptr, kNoKind, false},  // 59
    {GAME("ManyGenerateFormBox"), 0x32a, GAME("ManyGenerateForm"), kNoKind, false},  // 60
    {GAME("ManyGenerateFormChara"), 0x040, GAME("ManyGenerateForm"), kNoKind, false},  // 61
    {GAME("ManyGenerateFormCylinder"), 0x024, GAME("ManyGenerateForm"), kNoKind, false},  // 62
    {GAME("ManyGenerateFormModel"), 0x271, GAME("ManyGenerateForm"), kNoKind, false},  // 63
    {GAME("ManyGenerateFormSphere"), 0x32d, GAME("ManyGenerateForm"), kNoKind, false},  // 64
    {GAME("ManyGenerateMotion"), 0x19d, nullptr, kNoKind, false},  // 65
    {GAME("ManyGenerateMotionCylinderRotation"), 0x2b0, GAME("ManyGenerateMotion"), kNoKind, false},  // 66
    {GAME("ManyGenerateMotionEmission"), 0x2d7, GAME("ManyGenerateMotion"), kNoKind, false},  // 67
    {GAME("ManyGenerateMotionSphereRotation"), 0x10b, GAME("ManyGenerateMotion"), kNoKind, false},  // 68
    {GAME("ManyGenerateUnit"), 0x2b9, nullptr, kNoKind, false},  // 69
    {GAME("ManyGenerateUnitDistance"), 0x07a, GAME("ManyGenerateUnit"), kNoKind, false},  // 70
    {GAME("ManyGenerateUnitTime"), 0x2e6, GAME("ManyGenerateUnit"), kNoKind, false},  // 71
    {GAME("Material"), 0x2c4, GAME("AbstractMaterial"), kNoKind, false},  // 72
    {GAME("Model"), 0x2cb, GAME("AbstractModel"), kNoKind, false},  // 73
    {GAME("ModelMime"), 0x2dc, GAME("AbstractModel"), kNoKind, false},  // 74
    {GAME("ModelUV"), 0x1cd, GAME("Model"), kNoKind, false},  // 75
    {GAME("ModelUvAnimation"), 0x1a9, GAME("Model"), kNoKind, false},  // 76
    {GAME("ModelUvMime"), 0x396, GAME("AbstractModel"), kNoKind, false},  // 77
    {GAME("MyTest"), 0x3c7, nullptr, kNoKind, false},  // 78
    {GAME("Thunder"), 0x28d, nullptr, kNoKind, false},  // 79
    {GAME("AbstractThunderTarget"), 0x2a3, nullptr, kNoKind, false},  // 80
    {GAME("ThunderTargetNormal"), 0x2c6, GAME("AbstractThunderTarget"), kNoKind, false},  // 81
    {GAME("ThunderTargetVertexList"), 0x3af, GAME("AbstractThunderTarget"), kNoKind, false},  // 82
    {GAME("ThunderTargetCasterTarget"), 0x0cc, GAME("AbstractThunderTarget"), kNoKind, false},  // 83
    {GAME("WeaponLocus"), 0x2a1, nullptr, kNoKind, false},  // 84
    {GAME("Position3DSun"), 0x145, ENGINE("AbstractPosition3D"), kNoKind, false},  // 85
    {GAME("Position3DBind"), 0x25d, nullptr, kNoKind, false},  // 86
    {GAME("Position3DBindScale"), 0x1cc, nullptr, kNoKind, false},  // 87
    {GAME("Position3DGravity"), 0x2e0, nullptr, kNoKind, false},  // 88
    {GAME("Position3DGravityY"), 0x246, nullptr, kNoKind, false},  // 89
    {GAME("SampleA"), 0x196, nullptr, kNoKind, false},  // 90
    {GAME("SampleB"), 0x199, GAME("SampleA"), kNoKind, false},  // 91
    {GAME("Scale3DBindScale"), 0x1e8, nullptr, kNoKind, false},  // 92
    {GAME("Scale3DDepth"), 0x26c, nullptr, kNoKind, false},  // 93
    {GAME("SceneTexture"), 0x23d, nullptr, kNoKind, false},  // 94
    {GAME("SimpleMatrixExpression"), 0x067, nullptr, kNoKind, false},  // 95
    {GAME("Test"), 0x3f9, nullptr, kNoKind, false},  // 96
    {GAME("Test2"), 0x337, GAME("Test"), kNoKind, false},  // 97
    {GAME("Test3"), 0x334, nullptr, kNoKind, false},  // 98
    {GAME("TestGenerateAnchor"), 0x3ee, GAME("AbstractGenerate"), kNoKind, false},  // 99
    {GAME("TestQuillan"), 0x24f, nullptr, kNoKind, false},  // 100
    {GAME("TestQuillan2"), 0x23e, nullptr, kNoKind, false},  // 101
    {GAME("TestQuillanExpression"), 0x249, nullptr, kNoKind, false},  // 102
    {GAME("SimpleManyGenerateDrawObject"), 0x200, GAME("ManyGenerateDraw"), kNoKind, false},  // 103
    {GAME("Position3DBoundColorRGBA"), 0x31b, ENGINE("AbstractColorRGBA"), kNoKind, false},  // 104
    {GAME("ColorRGBAZoneJump"), 0x397, ENGINE("AbstractColorRGBA"), kNoKind, false},  // 105
    {GAME("ActorElementMatrixLinkEx:MatrixLinkEx"), 0x026, ENGINE("MatrixLinkEx:MatrixLinkEx"), kNoKind, false},  // 106
    {GAME("MatrixOverlapCollision"), 0x285, ENGINE("AbstractMatrix3D"), kNoKind, false},  // 107
    {GAME("MatrixOverlapCollision:GendNormal"), 0x2ec, ENGINE("AbstractMatrix3D"), kNoKind, true},  // 108
    {GAME("Position3DBound:CoordRoot"), 0x2c3, ENGINE("AbstractPosition3D"), 1, false},  // 109
    {GAME("Position3DBound:CoordWorld"), 0x353, ENGINE("AbstractPosition3D"), 0, false},  // 110
    {GAME("Position3DBound:CoordPureWorld"), 0x17e, ENGINE("AbstractPosition3D"), 3, false},  // 111
    {GAME("Position3DBound:CoordLocal"), 0x257, ENGINE("AbstractPosition3D"), 2, false},  // 112
    {GAME("Position3DBound:GendNormal:CoordRoot"), 0x031, ENGINE("AbstractPosition3D"), 1, true},  // 113
    {GAME("Position3DBound:GendNormal:CoordWorld"), 0x27d, ENGINE("AbstractPosition3D"), 0, true},  // 114
    {GAME("Position3DBound:GendNormal:CoordPureWorld"), 0x21b, ENGINE("AbstractPosition3D"), 3, true},  // 115
    {GAME("Position3DBound:GendNormal:CoordLocal"), 0x34d, ENGINE("AbstractPosition3D"), 2, true},  // 116
    {GAME("ColorRGBABlink:CoordRoot"), 0x01a, ENGINE("AbstractColorRGBA"), 1, false},  // 117
    {GAME("ColorRGBABlink:CoordPureWorld"), 0x1db, ENGINE("AbstractColorRGBA"), 3, false},  // 118
    {GAME("ColorRGBACameraSpeed:CoordRoot"), 0x096, ENGINE("AbstractColorRGBA"), 1, false},  // 119
    {GAME("ColorRGBACameraSpeed:CoordPureWorld"), 0x31c, ENGINE("AbstractColorRGBA"), 3, false},  // 120
    {GAME("ColorRGBATimeScale:CoordRoot"), 0x311, ENGINE("AbstractColorRGBA"), 1, false},  // 121
    {GAME("ColorRGBATimeScale:CoordPureWorld"), 0x372, ENGINE("AbstractColorRGBA"), 3, false},  // 122
    {GAME("ScaleAll:CoordRoot"), 0x2ee, ENGINE("AbstractScale3D"), 1, false},  // 123
    {GAME("ScaleAll:CoordWorld"), 0x227, ENGINE("AbstractScale3D"), 0, false},  // 124
    {GAME("ScaleAll:CoordPureWorld"), 0x204, ENGINE("AbstractScale3D"), 3, false},  // 125
    {GAME("ScaleAll:CoordLocal"), 0x093, ENGINE("AbstractScale3D"), 2, false},  // 126
};

// Controls that are written: each describes its own row (sizes, masks, slots). A control
// added later appends its line here.
struct Describe {
    // Position in kRows, not the control's id: 29 selects DrawLine, whose id is 0x252. It must be
    // below kGameModuleCount, as it indexes the module array directly.
    std::uint32_t index;
    // Called once, while the table is being built, with a module that already holds its name, id,
    // base, coordinate and defaults. What it writes replaces those defaults.
    void (*describe)(ControlModule& module);
};
// The order of the lines is free as long as each row appears once; with two lines for a row, the
// later would write over the earlier. Variants of one control share a function: rows 123 to 126
// all go to ScaleAll::describe, which can tell them apart by the coordinateId already set in the
// module. A row without a line here keeps its bare defaults.
const Describe kDescribed[] = {
    {kModuleWind, Wind::describe},
    {32, ManyGenerateDrawFootStep::describe},
    {53, ManyGenerateDrawAnmFilter::describe},
    {54, ManyGenerateDrawLine::describe},
    {55, ManyGenerateDrawObject::describe},
    {56, ManyGenerateDrawPoint::describe},
    {57, ManyGenerateDrawRainFilter::describe},
    {58, ManyGenerateDrawSimpleContinualPolygon::describe},
    {69, ManyGenerateUnit::describeAbstract},
    {kModuleManyGenerateUnitDistance, ManyGenerateUnit::describeDistance},
    {kModuleManyGenerateUnitTime, ManyGenerateUnit::describeTime},
    {65, ManyGenerateMotion::describeAbstract},
    {66, ManyGenerateMotion::describeCylinder},
    {67, ManyGenerateMotion::describeEmission},
    {68, ManyGenerateMotion::describeSphere},
    {59, ManyGenerateForm::describeAbstract},
    {60, ManyGenerateForm::describeBox},
    {62, ManyGenerateForm::describeCylinder},
    {63, ManyGenerateForm::describeModel},
    {29, DrawLine::describe},
    {26, DrawResource::describe},
    {12, ActorModulateColor::describe},
    {64, ManyGenerateForm::describeSphere},
    {18, ColorRGBDefaultA::describe},
    {123, ScaleAll::describe},
    {124, ScaleAll::describe},
    {125, ScaleAll::describe},
    {126, ScaleAll::describe},
    {10, MatrixCameraMoveVec::describe},
    {50, TriggerSound::describe},
    {49, Light::describe},
    {16, CameraShake::describe},
    {17, ClearDepth::describe},
    {105, ColorRGBAZoneJump::describe},
    {85, Position3DSun::describe},
    {81, Thunder::describeNormal},
    {83, Thunder::describeCaster},
    {84, WeaponLocus::describe},
    {104, Position3DBoundColorRGBA::describe},
    {109, Position3DBound::describe},
    {110, Position3DBound::describe},
    {111, Position3DBound::describe},
    {112, Position3DBound::describe},
    {113, Position3DBound::describe},
    {114, Position3DBound::describe},
    {115, Position3DBound::describe},
    {116, Position3DBound::describe},
    {117, ColorRGBABlink::describe},
    {118, ColorRGBABlink::describe},
    {119, ColorRGBACameraSpeed::describe},
    {120, ColorRGBACameraSpeed::describe},
    {121, ColorRGBATimeScale::describe},
    {122, ColorRGBATimeScale::describe},
    {5, LeafLifeEx::describe},
    {6, ColorRGBALeafEx::describe},
    {7, LeafMatrix::describe},
    {8, LeafMatrix::describeRand},
    {9, LeafMatrix::describeMatrixLeafRand},
    {31, DwFilter::describe},
};

// Decides which rows get sharedConstruct as their default constructor. It takes the name without
// the prefix; passing the full name would match nothing.
bool isAbstractOrTest(const char* shortName) {
    static const char* const kNames[] = {
        "AbstractGenerate", "AbstractLight",    "AbstractMaterial", "AbstractModel",      "AbstractDrawResource",
        "ManyGenerateDraw", "ManyGenerateForm", "ManyGenerateMotion", "ManyGenerateUnit", "AbstractThunderTarget",
        "MyTest",           "SampleA",          "SampleB",          "Test",               "Test2",
        "Test3",            "TestGenerateAnchor", "TestQuillan",    "TestQuillan2",       "TestQuillanExpression",
    };
    // Whole names are compared, so ManyGenerateForm matches but ManyGenerateFormBox does not, and
    // TestQuillan2 needs its own entry beside TestQuillan.
    for (const char* name : kNames)
        if (std::strcmp(name, shortName) == 0) return true;
    return false;
}

// One entry per family, tied to a representative member by full name. That name must equal a row's
// name exactly, suffix included, or the family's version is never filled in. The number after it
// repeats that member's id from kRows, 0x2c3 for Position3DBound:CoordRoot for example, so a
// changed id has to be changed in both places.
const GameFamily kFamilies[kGameFamilyCount] = {
    {GAME("ActorElementMatrixFamily"), GAME("ActorElementMatrixLinkEx:MatrixLinkEx"), 0x26, nullptr, 0},
    {GAME("MatrixOverlapCollision"), GAME("MatrixOverlapCollision"), 0x285, nullptr, 0},
    {GAME("Position3DBoundFamily"), GAME("Position3DBound:CoordRoot"), 0x2c3, nullptr, 0},
    {GAME("ColorRGBABlink"), GAME("ColorRGBABlink:CoordRoot"), 0x1a, GAME("ColorRGBABlink"), 0x150},
    {GAME("ColorRGBACameraSpeed"), GAME("ColorRGBACameraSpeed:CoordRoot"), 0x96, GAME("ColorRGBACameraSpeed"), 0x1b7},
    {GAME("ColorRGBATimeScale"), GAME("ColorRGBATimeScale:CoordRoot"), 0x311, GAME("ColorRGBATimeScale"), 0x135},
    {GAME("ScaleAll"), GAME("ScaleAll:CoordRoot"), 0x2ee, GAME("ScaleAll"), 0xa3},
};

#undef GAME
#undef ENGINE

// Modules and families live in one object so that they are built together and share a lifetime; a
// family's version is copied from a module of the same table.
struct Table {
    ControlModule modules[kGameModuleCount];
    FamilyControlInfo families[kGameFamilyCount];
};

// The one table, built on the first call; initialisation of a local static is thread-safe, so
// concurrent first callers wait for one build. The describers run inside that initialisation and
// therefore must not call table(), findGameModule or gameControlModuleSet themselves: re-entering
// the initialisation of a static is undefined behaviour.
Table& table() {
    static Table t = [] {
        Table built;
        // Length of the common prefix; adding it to a row's name gives the short name without a
        // copy. That relies on each row name starting with the prefix, which GAME provides.
        const std::size_t prefix = std::strlen(kControlPrefix);
        for (std::uint32_t i = 0; i < kGameModuleCount; ++i) {
            // Rows and modules run in step, so kGameModuleCount must match the number of rows
            // written out above. With a larger count the rows at the end would be zeroed and have
            // a null name, which the string calls below cannot take.
            const Row& row = kRows[i];
            ControlModule& m = built.modules[i];
            m.name = row.name;
            m.moduleNumber = row.id;
            m.baseName = row.base;
            m.coordinateId = row.coordinate;
            m.declaration[0] = i;  // the row's own position, as the record states it
            m.declaration[1] = row.generatedNormal ? 1 : 0;
            // Until its control is written a row holds only the work header.
            m.workSize = D::kWorkHeaderSize;
            m.headerSize = D::kWorkHeaderSize;
            // All three tables start where the work ends, which describes them as empty. A control
            // that has parameters or links has to move these offsets in its describer.
            m.parameterTableOffset = m.staticLinkOffset = m.expressionLinkOffset = D::kWorkHeaderSize;
            // Gives even a control that is not written a valid format byte, with no static links,
            // generation kind 0 and parameter size 0.
            setControlSignature(m, 0, 0, 0);
            // Set before the describers run, so one that exists for such a row, as
            // ManyGenerateUnit has, can still put its own constructor here.
            if (isAbstractOrTest(row.name + prefix)) m.handlers.construct = sharedConstruct;
        }
        // Has to follow the whole row loop, because that loop assigns sizes, offsets and signature
        // and would wipe out what a describer wrote.
        for (const Describe& d : kDescribed) d.describe(built.modules[d.index]);
        // Has to follow the describers: they may change a module's version, and a family filled in
        // earlier would keep the default one.
        for (std::uint32_t i = 0; i < kGameFamilyCount; ++i) {
            FamilyControlInfo& f = built.families[i];
            f.formerName = kFamilies[i].name;
            // Points at the same constant string as kFamilies, so no name is copied or freed.
            f.moduleName = kFamilies[i].memberName;
            // Searches by name instead of index, which keeps families independent of row
            // positions. Row names are unique, so at most one module matches, and without a match
            // the version keeps its initial value.
            for (const ControlModule& m : built.modules)
                if (std::strcmp(m.name, f.moduleName) == 0) f.version = m.version;
        }
        return built;
    }();
    return t;
}

}  // namespace

// Stands in for controls that have nothing to construct: it ignores the work it is given and
// reports success.
bool sharedConstruct(void*) { return true; }

// Writes every part of the version that this table uses, so a later call fully replaces an earlier
// one. Two static links, generation kind 1 and 64 bytes of parameters give the bytes
// kControlFormat, 2, 0, 1 and version 64.
void setControlSignature(ControlModule& module, std::uint8_t staticLinks, std::uint8_t generationKind,
                         std::uint16_t parameterSize) {
    module.version.bytes[0] = kControlFormat;
    module.version.bytes[1] = staticLinks;
    module.version.bytes[2] = 0;
    module.version.bytes[3] = generationKind;
    // The version number carries the parameter size and has 16 bits, so a size has to stay at or
    // below 65,535 to arrive whole.
    module.version.version = parameterSize;
}

// Common description for a control with a record per leaf and no parameters or links of its own.
// It leaves name, id, base, coordinate, declaration, headerSize and handlers as they are, so a
// describer sets its handlers separately. Anything it does set, such as an event mask, must be
// changed after this call, not before.
void describeLeafModule(ControlModule& module, std::uint32_t workSize, std::uint32_t recordSize,
                        std::uint32_t recordAlignment) {
    module.workSize = workSize;
    module.workAlignment = 16;
    // The same alignment as a power of two, 2^4 = 16; the two values have to change together.
    module.alignmentExponent = 4;
    // With a work size of 96 all three offsets become 96 and, with the counts of 0 below, describe
    // empty tables at the end of the work.
    module.parameterTableOffset = module.staticLinkOffset = module.expressionLinkOffset = workSize;
    module.parameterCount = module.staticLinkCount = module.expressionLinkCount = 0;
    // Size and alignment of the record kept per leaf, which is separate from workSize and not
    // added to it.
    module.leafParameterSize = recordSize;
    module.leafParameterAlignment = recordAlignment;
    module.eventMask = 0;
    // Resets the signature to no links and no parameters, in agreement with the counts above. A
    // describer that needs another signature has to set it after this call.
    setControlSignature(module, 0, 0, 0);
}

// Returns pointers into the static table, with their counts, not copies. The first call builds the
// table; the caller must not free the arrays.
ControlModuleSet gameControlModuleSet() {
    Table& t = table();
    return {t.modules, kGameModuleCount, t.families, kGameFamilyCount};
}

// Gives the constant family list itself and does not build the table. It has kGameFamilyCount
// entries, in the same order as the family records of the module set.
const GameFamily* gameFamilies() { return kFamilies; }

// Finds a module by its name without the prefix, comparing case and the whole name, variant suffix
// included: "ScaleAll:CoordRoot" finds row 123, while "ScaleAll" alone finds nothing. The search
// is linear, so a caller that needs a module often should keep the pointer, which stays valid as
// long as the static table.
const ControlModule* findGameModule(const char* shortName) {
    // Null counts as not found; strcmp below could not take it.
    if (!shortName) return nullptr;
    const std::size_t prefix = std::strlen(kControlPrefix);
    for (const ControlModule& m : table().modules)
        if (std::strcmp(m.name + prefix, shortName) == 0) return &m;
    return nullptr;
}

// Passes the table to the context by pointer and count. Modules and families come from one set, so
// the versions in the family records belong to the modules given with them.
void installGameControlModules(Varn::Kiva::Engine::Vfx::Kax::Context& context) {
    const ControlModuleSet set = gameControlModuleSet();
    context.SetControlModules_(set.modules, set.moduleCount);
    context.SetFamilyControlInfo_(set.families, set.familyCount);
    // Called last, once the context has been given both the modules and the families, so that the
    // root effect is recreated with them already set.
    context.RecreateRootEffect();
}

}  // namespace vireo::effect::KaxControl::Controls
