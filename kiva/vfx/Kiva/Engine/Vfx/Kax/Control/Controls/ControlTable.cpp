// The engine's module table, in registration order.
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ControlsLocal.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>

#include <cstddef>

namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls {

namespace {

using namespace Local;
using Math::Matrix44;
using Math::Vector;

// The prefix is joined by literal concatenation, so the argument has to be a string literal:
// KAX_CONTROL("Base") gives "Varn/Kiva/Engine/Vfx/KaxControl/Controls/Base". Names and base names
// both go through it, which keeps a base name spelled exactly like the entry it refers to.
#define KAX_CONTROL(short_name) "Varn/Kiva/Engine/Vfx/KaxControl/Controls/" short_name

// The records an unresolved link of an abstract module falls back to: a whole work with an
// empty header (so that nothing takes it for a control), the value first.
struct alignas(16) DefaultVector {
    // The table stores the address of value, not of the record, so code that steps back from a
    // value slot to its header lands in these zeroed bytes and not in unrelated memory.
    WorkSpace space{};
    Vector value;
};
struct alignas(16) DefaultMatrix {
    WorkSpace space{};
    Matrix44 value;
};
// w is 1 here because a position is a point; the angle below has w 0. LocalMatrix builds its
// position and angle vectors with the same w values.
const DefaultVector kZeroPosition{{}, {0, 0, 0, 1}};
const DefaultVector kZeroAngle{{}, {0, 0, 0, 0}};
const DefaultVector kUnitScale{{}, {1, 1, 1, 1}};
const DefaultVector kWhite{{}, {1, 1, 1, 1}};
// CalcColorLeaf reads its life link as a single float, so the first component is the one that
// counts there: 1 leaves the alpha unscaled.
const DefaultVector kAlive{{}, {1, 0, 0, 0}};  // a life value of 1
const DefaultMatrix kIdentity{{}, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}};

// Where the link tables of a work type lie, in bytes from the start of the work. A table is a run
// of adjacent pointers, so fields covered by one table must stay together and in link order in the
// work struct.
struct Layout {
    std::uint32_t size;
    std::uint32_t parameterOffset;
    // Number of pointers in the table, not bytes; with 0 the offset beside it has no entry to
    // locate.
    std::uint32_t parameterCount;
    std::uint32_t staticOffset;
    std::uint32_t staticCount;
};

// For works without links: both tables are empty and sit at the end of the work, so their offsets
// never point into a field.
template <class W>
constexpr Layout Plain() {
    return {sizeof(W), sizeof(W), 0, sizeof(W), 0};
}

// One parameter goes into input and one static link into offset. The two counts of 1 keep the
// tables apart although the pointers are neighbours.
constexpr Layout kValue{sizeof(ValueWork), offsetof(ValueWork, input), 1, offsetof(ValueWork, offset), 1};
// WorldValueWork has the captured root between the value and the pointers, so it can't share the
// offsets of kValue.
constexpr Layout kWorld{sizeof(WorldValueWork), offsetof(WorldValueWork, input), 1, offsetof(WorldValueWork, offset),
                        1};
// Base, speed and acceleration come before the pointers here, which again moves both tables.
constexpr Layout kGenerated{sizeof(GeneratedWork), offsetof(GeneratedWork, input), 1, offsetof(GeneratedWork, offset),
                            1};
// The three inputs are static links, not parameters: the parameter count is 0 even though its
// offset names the same field.
constexpr Layout kMerge{sizeof(MergeSrtWork), offsetof(MergeSrtWork, inputs), 0, offsetof(MergeSrtWork, inputs), 3};
// The count of 2 runs from frequency into amplitude. Swapping those fields or putting another
// between them would bind the graph outputs to the wrong pointers.
constexpr Layout kTurbulence{sizeof(TurbulenceWork), offsetof(TurbulenceWork, frequency), 2, sizeof(TurbulenceWork), 0};
constexpr Layout kCoord2d{sizeof(Coord2dWork), offsetof(Coord2dWork, input), 1, sizeof(Coord2dWork), 0};
// Covers alpha and then matrixControl. They have different pointee types but are adjacent
// pointers, so they work as links 0 and 1 of one table.
constexpr Layout kColorLeaf{sizeof(ColorLeafWork), offsetof(ColorLeafWork, alpha), 0, offsetof(ColorLeafWork, alpha),
                            2};
constexpr Layout kMatrixRoot{sizeof(MatrixRootWork), offsetof(MatrixRootWork, sources), 0,
                             offsetof(MatrixRootWork, sources), 3};
// The count of 4 goes one past the three sources and so reaches the link field: entries 0 to 2 are
// position, rotation and scale, entry 3 is the parent matrix. The link field must directly follow
// the sources.
constexpr Layout kMatrixLink{sizeof(MatrixLinkWork), offsetof(MatrixLinkWork, sources), 0,
                             offsetof(MatrixLinkWork, sources), 4};
// Same four links as kMatrixLink, but firstUpdate lies before the sources and shifts them, so the
// offset has to come from this work type.
constexpr Layout kMatrixLinkEx{sizeof(MatrixLinkExWork), offsetof(MatrixLinkExWork, sources), 0,
                               offsetof(MatrixLinkExWork, sources), 4};
// Position, rotation and scale without a fourth entry, since this work has no link field.
constexpr Layout kMatrixSolo{sizeof(MatrixSoloWork), offsetof(MatrixSoloWork, sources), 0,
                             offsetof(MatrixSoloWork, sources), 3};

// Turns a layout into a table entry without handlers; With adds those later. In the table the
// coordinate is 0 for CoordWorld, 1 for CoordRoot, 2 for CoordLocal and 3 for CoordPureWorld. The
// matrix kinds are 0 link, 1 link ex, 2 root, 4 solo and 5 solo2. An entry that has neither keeps
// kNoKind.
ControlModule Module(const char* name, std::uint32_t number, const char* base, const Layout& layout,
                     std::uint32_t coordinate = kNoKind, std::uint32_t kind = kNoKind) {
    ControlModule m;
    m.name = name;
    m.moduleNumber = number;
    m.baseName = base;
    m.workSize = layout.size;
    m.headerSize = Data::kWorkHeaderSize;
    m.parameterTableOffset = layout.parameterOffset;
    m.parameterCount = layout.parameterCount;
    m.staticLinkOffset = layout.staticOffset;
    m.staticLinkCount = layout.staticCount;
    // Expression links begin right after the fixed part of the work, so they move along when a
    // work struct grows.
    m.expressionLinkOffset = layout.size;
    m.coordinateId = coordinate;
    m.kind = kind;
    return m;
}

// An entry that others name as their base. Its work is a bare header, and defaults is the value
// slot an unresolved link falls back to. Null means there is no such fallback, as for the actor,
// location expression, 2D coordinate and merge entries.
ControlModule Abstract(const char* name, std::uint32_t number, const char* base, const void* defaults) {
    ControlModule m = Module(name, number, base, Plain<WorkSpace>());
    m.defaultStaticWork = defaults;
    return m;
}

// Edits the entry in place, so m must be the element of the table and not a copy. The event mask
// is overwritten on each call: a second call without a mask would reset it to 0.
ControlModule& With(ControlModule& m, void (*fill)(ControlHandlers&), std::uint32_t eventMask = 0) {
    fill(m.handlers);
    m.eventMask = eventMask;
    return m;
}

// Shared by the root, pure world and local positions. Those entries have the same work and
// handlers and differ in their coordinate id.
void PositionHandlers(ControlHandlers& h) {
    h.construct = ConstructPosition, h.calc = CalcPosition, h.components = ComponentsPosition;
    h.debugPrint = PrintPosition;
}
// The event handler goes together with the mask bit that the table passes for this entry; keep the
// two in step when changing either.
void PositionWorldHandlers(ControlHandlers& h) {
    h.construct = ConstructWorld, h.calc = CalcPositionWorld, h.event = EventPositionWorld;
    h.components = ComponentsPositionWorld, h.debugPrint = PrintPositionWorld;
}
// Positions have their own message handler, while generated angles and scales share
// MessageGenerated. The calc is the same for all three families.
void PositionGeneratedHandlers(ControlHandlers& h) {
    h.construct = ConstructGenerated, h.message = MessagePositionGenerated, h.calc = CalcGenerated;
    h.debugPrint = PrintPositionGenerated;
}
// Construction is the same as for a position; the calc is separate.
void AngleHandlers(ControlHandlers& h) { h.construct = ConstructPosition, h.calc = CalcAngle, h.debugPrint = PrintAngle; }
void AngleWorldHandlers(ControlHandlers& h) {
    h.construct = ConstructWorld, h.calc = CalcAngleWorld, h.event = EventAngleWorld, h.debugPrint = PrintAngleWorld;
}
void AngleGeneratedHandlers(ControlHandlers& h) {
    h.construct = ConstructGenerated, h.message = MessageGenerated, h.calc = CalcGenerated;
    h.debugPrint = PrintAngleGenerated;
}
// A scale needs its own construct but runs the calc of a position, so a change to CalcPosition
// also changes scales.
void ScaleHandlers(ControlHandlers& h) { h.construct = ConstructScale, h.calc = CalcPosition, h.debugPrint = PrintScale; }
// Unlike the world position and angle, the world scale takes no event handler, and its entry is
// given no event mask.
void ScaleWorldHandlers(ControlHandlers& h) {
    h.construct = ConstructScaleWorld, h.calc = CalcScaleWorld, h.debugPrint = PrintScaleWorld;
}
void ScaleGeneratedHandlers(ControlHandlers& h) {
    h.construct = ConstructGenerated, h.message = MessageGenerated, h.calc = CalcGenerated;
    h.debugPrint = PrintScaleGenerated;
}

// Every entry, in order; descriptors are written by the context (index, base, flags).
ControlModule* Table() {
    // Built on the first call and kept until the program ends, so pointers into it stay valid. The
    // array isn't const because handlers and descriptors are written after construction. Each base
    // entry stands before the entries that name it; new rows have to keep that order.
    static ControlModule modules[kEngineModuleCount] = {
        Module(KAX_CONTROL("Base"), 944, nullptr, Plain<WorkSpace>()),
        Abstract(KAX_CONTROL("AbstractPosition3D"), 32, nullptr, &kZeroPosition.value),
        Abstract(KAX_CONTROL("AbstractAngle3D"), 433, nullptr, &kZeroAngle.value),
        Abstract(KAX_CONTROL("AbstractScale3D"), 368, nullptr, &kUnitScale.value),
        Abstract(KAX_CONTROL("AbstractMatrix3D"), 775, nullptr, &kIdentity.value),
        Abstract(KAX_CONTROL("AbstractColorRGB"), 484, nullptr, &kWhite.value),
        Abstract(KAX_CONTROL("AbstractColorRGBA"), 785, KAX_CONTROL("AbstractColorRGB"), &kWhite.value),
        Abstract(KAX_CONTROL("AbstractActor"), 565, nullptr, nullptr),
        Abstract(KAX_CONTROL("AbstractLocationExpression"), 958, nullptr, nullptr),
        Abstract(KAX_CONTROL("AbstractLeafColorRGBA"), 470, KAX_CONTROL("AbstractColorRGBA"), &kWhite.value),
        Abstract(KAX_CONTROL("AbstractLeafActor"), 545, KAX_CONTROL("AbstractActor"), nullptr),
        Module(KAX_CONTROL("ColorRGBALeaf"), 1010, KAX_CONTROL("AbstractLeafColorRGBA"), kColorLeaf),
        Module(KAX_CONTROL("MatrixLeaf"), 964, KAX_CONTROL("AbstractMatrix3D"), Plain<MatrixLeafWork>()),
        Module(KAX_CONTROL("ActorBind"), 319, KAX_CONTROL("AbstractMatrix3D"), Plain<ActorBindWork>()),
        Abstract(KAX_CONTROL("AbstractLeafLife"), 44, nullptr, &kAlive.value),
        Module(KAX_CONTROL("LeafLife"), 903, KAX_CONTROL("AbstractLeafLife"), Plain<LeafLifeWork>()),
        Module(KAX_CONTROL("LeafActor"), 726, KAX_CONTROL("AbstractLeafActor"), Plain<ActorIndexWork>()),
        Module(KAX_CONTROL("ColorRGBA"), 966, KAX_CONTROL("AbstractColorRGBA"), kValue),
        Module(KAX_CONTROL("ColorRGB"), 430, KAX_CONTROL("AbstractColorRGB"), kValue),
        Abstract(KAX_CONTROL("AbstractCoord2d"), 840, nullptr, nullptr),
        Module(KAX_CONTROL("Coord2dDrawLayer"), 986, nullptr, kCoord2d),
        Module(KAX_CONTROL("CurrentActor"), 123, KAX_CONTROL("AbstractActor"), Plain<ActorIndexWork>()),
        Module(KAX_CONTROL("TurbulenceExpression"), 630, nullptr, kTurbulence),
        Module(KAX_CONTROL("PrimitiveLocationExpression"), 139, KAX_CONTROL("AbstractLocationExpression"),
               Plain<WorkSpace>()),
        Abstract(KAX_CONTROL("AbstractMergeSrt"), 20, nullptr, nullptr),
        Module(KAX_CONTROL("MergeSrt"), 987, KAX_CONTROL("AbstractMergeSrt"), kMerge),
        Module(KAX_CONTROL("Position3D:CoordRoot"), 401, KAX_CONTROL("AbstractPosition3D"), kValue, 1),
        Module(KAX_CONTROL("Position3DWorld:CoordWorld"), 78, KAX_CONTROL("AbstractPosition3D"), kWorld, 0),
        Module(KAX_CONTROL("Position3D:CoordPureWorld"), 674, KAX_CONTROL("AbstractPosition3D"), kValue, 3),
        Module(KAX_CONTROL("Position3D:CoordLocal"), 241, KAX_CONTROL("AbstractPosition3D"), kValue, 2),
        Module(KAX_CONTROL("Position3DGenerated:GendNormal:CoordRoot"), 949, KAX_CONTROL("AbstractPosition3D"),
               kGenerated, 1),
        Module(KAX_CONTROL("Position3DGenerated:GendNormal:CoordWorld"), 659, KAX_CONTROL("AbstractPosition3D"),
               kGenerated, 0),
        Module(KAX_CONTROL("Position3DGenerated:GendNormal:CoordPureWorld"), 917, KAX_CONTROL("AbstractPosition3D"),
               kGenerated, 3),
        Module(KAX_CONTROL("Position3DGenerated:GendNormal:CoordLocal"), 714, KAX_CONTROL("AbstractPosition3D"),
               kGenerated, 2),
        Module(KAX_CONTROL("Angle3D:CoordRoot"), 942, KAX_CONTROL("AbstractAngle3D"), kValue, 1),
        Module(KAX_CONTROL("Angle3DWorld:CoordWorld"), 751, KAX_CONTROL("AbstractAngle3D"), kWorld, 0),
        Module(KAX_CONTROL("Angle3D:CoordPureWorld"), 741, KAX_CONTROL("AbstractAngle3D"), kValue, 3),
        Module(KAX_CONTROL("Angle3D:CoordLocal"), 1, KAX_CONTROL("AbstractAngle3D"), kValue, 2),
        Module(KAX_CONTROL("Angle3DGenerated:GendNormal:CoordRoot"), 359, KAX_CONTROL("AbstractAngle3D"), kGenerated,
               1),
        Module(KAX_CONTROL("Angle3DGenerated:GendNormal:CoordWorld"), 90, KAX_CONTROL("AbstractAngle3D"), kGenerated,
               0),
        Module(KAX_CONTROL("Angle3DGenerated:GendNormal:CoordPureWorld"), 213, KAX_CONTROL("AbstractAngle3D"),
               kGenerated, 3),
        Module(KAX_CONTROL("Angle3DGenerated:GendNormal:CoordLocal"), 253, KAX_CONTROL("AbstractAngle3D"), kGenerated,
               2),
        Module(KAX_CONTROL("Scale3D:CoordRoot"), 783, KAX_CONTROL("AbstractScale3D"), kValue, 1),
        Module(KAX_CONTROL("Scale3DWorld:CoordWorld"), 925, KAX_CONTROL("AbstractScale3D"), kWorld, 0),
        Module(KAX_CONTROL("Scale3D:CoordPureWorld"), 214, KAX_CONTROL("AbstractScale3D"), kValue, 3),
        Module(KAX_CONTROL("Scale3D:CoordLocal"), 326, KAX_CONTROL("AbstractScale3D"), kValue, 2),
        Module(KAX_CONTROL("Scale3DGenerated:GendNormal:CoordRoot"), 658, KAX_CONTROL("AbstractScale3D"), kGenerated,
               1),
        Module(KAX_CONTROL("Scale3DGenerated:GendNormal:CoordWorld"), 45, KAX_CONTROL("AbstractScale3D"), kGenerated,
               0),
        Module(KAX_CONTROL("Scale3DGenerated:GendNormal:CoordPureWorld"), 553, KAX_CONTROL("AbstractScale3D"),
               kGenerated, 3),
        Module(KAX_CONTROL("Scale3DGenerated:GendNormal:CoordLocal"), 100, KAX_CONTROL("AbstractScale3D"), kGenerated,
               2),
        Module(KAX_CONTROL("ColorRGBARoot:CoordRoot"), 121, KAX_CONTROL("AbstractColorRGBA"), kValue, 1),
        Module(KAX_CONTROL("ColorRGBAWorld:CoordWorld"), 861, KAX_CONTROL("AbstractColorRGBA"), kWorld, 0),
        Module(KAX_CONTROL("ColorRGBAPureWorld:CoordPureWorld"), 627, KAX_CONTROL("AbstractColorRGBA"), kValue, 3),
        Module(KAX_CONTROL("MatrixRoot:MatrixRoot"), 721, KAX_CONTROL("AbstractMatrix3D"), kMatrixRoot, kNoKind, 2),
        Module(KAX_CONTROL("MatrixLink:MatrixLink"), 115, KAX_CONTROL("AbstractMatrix3D"), kMatrixLink, kNoKind, 0),
        Module(KAX_CONTROL("MatrixLinkEx:MatrixLinkEx"), 354, KAX_CONTROL("AbstractMatrix3D"), kMatrixLinkEx, kNoKind,
               1),
        Module(KAX_CONTROL("MatrixSolo:MatrixSolo"), 632, KAX_CONTROL("AbstractMatrix3D"), kMatrixSolo, kNoKind, 4),
        Module(KAX_CONTROL("MatrixSolo2:MatrixSolo2"), 960, KAX_CONTROL("AbstractMatrix3D"), Plain<MatrixSolo2Work>(),
               kNoKind, 5),
    };
    // Handlers are attached by index, once, under the guard of a static initialiser. The indices
    // count rows from 0 (Base is 0, ColorRGBALeaf 11, MatrixSolo2 57), so inserting a row means
    // renumbering every assignment behind it. The abstract rows and Base are skipped and get no
    // handlers.
    static const bool filled = [] {
        ControlModule* m = modules;
        With(m[11], [](ControlHandlers& h) {
            h.calc = CalcColorLeaf, h.leafConstruct = LeafConstructColor, h.byKax = CommandColor;
            h.debugPrint = PrintColorLeaf;
        });
        // No calc is set: the result changes when the leaf is constructed or when a command
        // applies new matrices, not with time.
        With(m[12], [](ControlHandlers& h) {
            h.leafConstruct = LeafConstructMatrix, h.byKax = CommandMatrix, h.debugPrint = PrintMatrixLeaf;
            h.debugDraw = DebugDrawMatrixLeaf, h.components = ComponentsClear;
        });
        // Bit 0 of the mask goes with the event handler, which looks the element up again after an
        // actor was bound. The handler still checks the event type itself.
        With(
            m[13],
            [](ControlHandlers& h) {
                h.calc = CalcActorBind, h.leafConstruct = LeafConstructActorBind, h.byKax = CommandActorBind;
                h.debugPrint = PrintActorBind, h.event = EventActorBind;
            },
            1u << 0);
        // Index 14 is the abstract life, so the concrete one is 15.
        With(m[15], [](ControlHandlers& h) {
            h.calc = CalcLife, h.leafConstruct = LeafConstructLife, h.byKax = CommandLife;
        });
        // Its leaf construct is the one handler this entry gets; there is no calc to refresh the
        // actor index afterwards.
        With(m[16], [](ControlHandlers& h) { h.leafConstruct = LeafConstructLeafActor; });
        // The colour borrows the construct of a scale but has its own calc.
        With(m[17], [](ControlHandlers& h) { h.construct = ConstructScale, h.calc = CalcColorRGBA; });
        With(m[18], [](ControlHandlers& h) { h.calc = CalcColorRGB; });
        With(m[20], [](ControlHandlers& h) { h.calc = CalcCoord2d; });
        With(m[21], [](ControlHandlers& h) { h.construct = ConstructCurrentActor; });
        With(m[22], [](ControlHandlers& h) { h.construct = ConstructTurbulence, h.calc = CalcTurbulence; });
        // The work is a bare header, so calc and draw construct are the handlers that do nothing.
        With(m[23], [](ControlHandlers& h) { h.calc = CalcNothing, h.drawConstruct = DrawConstructNothing; });
        With(m[25], [](ControlHandlers& h) {
            h.construct = ConstructMergeSrt, h.calc = CalcMergeSrt, h.components = ComponentsMergeSrt;
            h.debugPrint = PrintMergeSrt;
        });
        With(m[26], PositionHandlers);
        // Bit 3 is set for the world position here and the world angle below, the two world
        // entries that have an event handler.
        With(m[27], PositionWorldHandlers, 1u << 3);
        With(m[28], PositionHandlers);
        With(m[29], PositionHandlers);
        // Rows 30 to 33 are the generated positions for root, world, pure world and local. They
        // differ in coordinate id alone, so one set of handlers serves all four; the loops at 38
        // and 46 do the same for angles and scales.
        for (int i = 30; i < 34; ++i) With(m[i], PositionGeneratedHandlers);
        With(m[34], AngleHandlers);
        With(m[35], AngleWorldHandlers, 1u << 3);
        With(m[36], AngleHandlers);
        With(m[37], AngleHandlers);
        for (int i = 38; i < 42; ++i) With(m[i], AngleGeneratedHandlers);
        With(m[42], ScaleHandlers);
        With(m[43], ScaleWorldHandlers);
        With(m[44], ScaleHandlers);
        With(m[45], ScaleHandlers);
        for (int i = 46; i < 50; ++i) With(m[i], ScaleGeneratedHandlers);
        // The root colour is the one colour entry with a second pass, as the root, link and solo
        // matrices below have too.
        With(m[50], [](ControlHandlers& h) {
            h.calc = CalcColorRoot, h.secondPass = SecondPassColorRoot, h.debugPrint = PrintColor;
        });
        With(m[51], [](ControlHandlers& h) {
            h.construct = ConstructColorWorld, h.calc = CalcColorWorld, h.debugPrint = PrintColorWorld;
        });
        With(m[52], [](ControlHandlers& h) { h.calc = CalcColorPureWorld, h.debugPrint = PrintColor; });
        With(m[53], [](ControlHandlers& h) {
            h.construct = ConstructMatrixRoot, h.calc = CalcMatrixRoot, h.secondPass = SecondPassMatrixRoot;
            h.debugDraw = DebugDrawMatrix, h.components = ComponentsMatrixRoot, h.debugPrint = PrintMatrixRoot;
        });
        // The link resolver lets a link that wants a matrix be answered with the effect's own
        // result matrix. The two linked matrix entries set it, since their works hold a parent
        // link.
        With(m[54], [](ControlHandlers& h) {
            h.construct = ConstructMatrixCheck, h.calc = CalcMatrixLink, h.secondPass = SecondPassMatrixLink;
            h.debugDraw = DebugDrawMatrix, h.components = ComponentsMatrixLink, h.debugPrint = PrintMatrixLink;
            h.linkResolver = OwnerMatrixOfLink;
        });
        // Construct, calc, second pass and components are separate from the plain link, while
        // debug drawing, printing and the link resolver are shared with it.
        With(m[55], [](ControlHandlers& h) {
            h.construct = ConstructMatrixLinkEx, h.calc = CalcMatrixLinkEx, h.secondPass = SecondPassMatrixLinkEx;
            h.debugDraw = DebugDrawMatrix, h.components = ComponentsMatrixLinkEx, h.debugPrint = PrintMatrixLink;
            h.linkResolver = OwnerMatrixOfLink;
        });
        With(m[56], [](ControlHandlers& h) {
            h.construct = ConstructMatrixCheck, h.calc = CalcMatrixSolo, h.secondPass = SecondPassMatrixSolo;
            h.debugDraw = DebugDrawMatrix, h.components = ComponentsMatrixRoot, h.debugPrint = PrintMatrixSolo;
        });
        // Has no calc and no construct here, and reports no position because its components
        // handler clears the result.
        With(m[57], [](ControlHandlers& h) { h.components = ComponentsClear; });
        return true;
    }();
    (void)filled;
    return modules;
}

#undef KAX_CONTROL

}  // namespace

// The returned struct is a small view: it points at the one static table, so changes made through
// it are seen by every other user of the table.
ControlModuleTable GetEngineControlModuleTable() {
    ControlModuleTable table;
    table.modules = Table();
    table.moduleCount = kEngineModuleCount;
    return table;
}

// The first invalid index is the count itself, which gives null like any larger value. As i is
// unsigned, a negative number passed in becomes a huge index and is refused as well.
ControlModule* GetEngineControlModule(std::uint32_t i) { return i < kEngineModuleCount ? Table() + i : nullptr; }

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls
