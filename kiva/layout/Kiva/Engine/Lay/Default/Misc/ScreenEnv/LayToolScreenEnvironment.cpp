/*
 * Fills a screen environment record from a placed object, and tests whether points lie inside
 * trigger boxes. ReadScreenEnvironment resets the record, then reads each group whose conditions
 * hold and marks it present; consumers should look at that mark before the group's values. The box
 * tests first compare x and z with a rectangle, which is cheap, and only then take the point into
 * the box's local space for the exact shape.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/ScreenEnvBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/TriggerBoxBaseObject.h>
#include <Kiva/Engine/Lay/Default/Misc/ScreenEnv/LayToolScreenEnvironment.h>

#include <algorithm>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Default::Misc {

namespace {

namespace L = Calyra::Layout;

float Switch(bool on) { return on ? 1.0f : 0.0f; }

void ReadD(ScreenEnvironmentParameters::GroupD& d, L::IScreenEnvBaseObject* o) {
    d.present = 1;
    d.mode = o->GetBlockDMode();
    d.split[0] = o->GetBlockDPairC(0);
    d.split[1] = o->GetBlockDPairC(1);
    d.bias = o->GetBlockDFloat148();
    d.fade = 0.99f;
    for (int i = 0; i < 2; ++i) {
        const float range = o->GetBlockDPairE(i);
        // Ranges have a floor of 600: a placed 450 becomes 600, while 900 stays.
        d.range[i] = range <= 600.0f ? 600.0f : range;
    }
    d.distance[0] = o->GetBlockDPairD(0);
    d.distance[1] = o->GetBlockDPairD(1);
    // The sizes, like the fade above and the integers below, are fixed here and not read from the
    // object.
    d.size[0] = 800;
    d.size[1] = 800;
    d.far[0] = o->GetBlockDPairA(0);
    d.far[1] = o->GetBlockDPairA(1);
    d.density = o->GetBlockDFloat188();
    d.last = o->GetBlockDFloat200();
    d.integers[0] = 8;
    d.integers[1] = 1;
    d.integers[2] = 20;
}

// One value to fetch: the index to ask for and the number handed to the getter with it. The
// position in a table is the position in the output array, so with kHead out[0] receives value 5,
// out[1] value 4 and out[2] value 21. Reordering a table moves values to other fields.
struct CSValue {
    std::uint32_t index;
    float d;
};

template <std::size_t N>
void ReadCSValues(float* out, const CSValue (&values)[N], L::IScreenEnvBaseObject* o) {
    // N is the length of the table, not of the output: nothing checks that out has room for N
    // floats, so a table and its array must be changed together.
    for (std::size_t i = 0; i < N; ++i) out[i] = o->GetCSFloat(values[i].index, values[i].d);
}

void ReadCS(ScreenEnvironmentParameters::GroupCS& cs, L::IScreenEnvBaseObject* o) {
    static constexpr CSValue kHead[] = {{5, 0.95f}, {4, 0.55f}, {21, 3.0f}};
    static constexpr CSValue kValues[] = {{20, 1.0f},  {15, 0.015f}, {13, 0.3f},  {14, 0.5f},  {6, 600.0f},
                                          {23, 30.0f}, {9, 0.416f},  {8, 0.52f},  {7, 0.741f}, {56, 1.0f},
                                          {18, 0.25f}, {17, 0.24f},  {16, 0.22f}, {57, 1.0f},  {11, 0.02f},
                                          {12, 1.3f},  {2, 5.0f},    {0, 1.0f},   {3, 0.5f},   {1, 1.3f},
                                          {22, 0.005f}};
    static constexpr CSValue kRangeA[] = {{31, 1.0f}, {32, 1.0f}, {33, 1.0f}, {34, 1.0f}, {35, 0.0f},
                                          {36, 0.0f}, {37, 0.0f}, {38, 1.0f}, {39, 1.0f}, {40, 1.0f}};
    static constexpr CSValue kRangeB[] = {{41, 1.0f}, {42, 1.0f}, {43, 1.0f}};
    static constexpr CSValue kTail[] = {{44, 1.0f}, {45, 1.0f}, {46, 1.0f}, {47, 0.0f}, {24, 1.0f}, {25, 2.0f},
                                        {52, 0.0f}, {26, 0.1f}, {27, 5.0f}, {28, 0.2f}, {29, 1.0f}, {30, 1.0f}};
    static constexpr CSValue kRangeC[] = {{48, 1.0f}, {49, 1.0f}, {50, 1.0f}, {51, 0.0f}, {53, 2000.0f}};

    cs.present = 1;
    cs.flag1 = o->GetCSFlag(1, true) ? 1 : 0;
    ReadCSValues(cs.head, kHead, o);
    cs.flag2 = Switch(o->GetCSFlag(2, true));
    ReadCSValues(cs.values, kValues, o);
    cs.weightA = Switch(o->GetCSFlag(3, false));
    ReadCSValues(cs.rangeA, kRangeA, o);
    cs.constantA = 1.0f;
    ReadCSValues(cs.rangeB, kRangeB, o);
    cs.constantB = 1.0f;
    ReadCSValues(cs.tail, kTail, o);
    cs.weightB = Switch(o->GetCSFlag(4, false));
    ReadCSValues(cs.rangeC, kRangeC, o);
    // The sixth entry passes the fifth as its fallback argument, so it must be read after kRangeC
    // has been.
    cs.rangeC[5] = o->GetCSFloat(54, cs.rangeC[4]);

    // CF overrides what CS has just stored, so it has to come second. With its flag on, its
    // indices 0 to 9 replace rangeA, 10 to 12 rangeB and 13 to 16 the first four of tail; the rest
    // of tail keeps the CS values. With the flag off only weightA is cleared. An object without CF
    // keeps the weight from CS flag 3.
    if (o->HasCF()) {
        if (o->GetCFFlag(0, false)) {
            cs.weightA = 1.0f;
            for (std::uint32_t i = 0; i < 10; ++i) cs.rangeA[i] = o->GetCFFloat(i, i >= 4 && i <= 6 ? 0.0f : 1.0f);
            for (std::uint32_t i = 0; i < 3; ++i) cs.rangeB[i] = o->GetCFFloat(10 + i, 1.0f);
            for (std::uint32_t i = 0; i < 3; ++i) cs.tail[i] = o->GetCFFloat(13 + i, 1.0f);
            cs.tail[3] = o->GetCFFloat(16, 0.0f);
        } else {
            cs.weightA = 0.0f;
        }
    }
    // CE does the same for weightB and rangeC. Its last entry refers to the rangeC[4] read one
    // line earlier, not to the CS one.
    if (o->HasCE()) {
        if (o->GetCEFlag(0, false)) {
            cs.weightB = 1.0f;
            for (std::uint32_t i = 0; i < 3; ++i) cs.rangeC[i] = o->GetCEFloat(i, 1.0f);
            cs.rangeC[3] = o->GetCEFloat(3, 0.0f);
            cs.rangeC[4] = o->GetCEFloat(4, 2000.0f);
            cs.rangeC[5] = o->GetCEFloat(5, cs.rangeC[4]);
        } else {
            cs.weightB = 0.0f;
        }
    }
}

void ReadG(ScreenEnvironmentParameters::GroupG& g, L::IScreenEnvBaseObject* o) {
    g.present = 1;
    g.mode = o->GetBlockGByte116();
    g.word = o->GetBlockGWord104();
    // The order is that of the record's array, not of the numbers in the getter names: Float76
    // comes first, before Float44. Sorting the list would shuffle the values.
    const float values[9] = {o->GetBlockGFloat76(), o->GetBlockGFloat44(), o->GetBlockGFloat60(),
                             o->GetBlockGFloat64(), o->GetBlockGFloat68(), o->GetBlockGFloat72(),
                             o->GetBlockGFloat80(), o->GetBlockGFloat84(), o->GetBlockGFloat88()};
    std::memcpy(g.values, values, sizeof values);
    Math::Vector v[3];
    o->GetBlockGVector32(&v[0]);
    o->GetBlockGVector48(&v[1]);
    o->GetBlockGVector92(&v[2]);
    for (int i = 0; i < 3; ++i) {
        g.vectors[i][0] = v[i].x, g.vectors[i][1] = v[i].y, g.vectors[i][2] = v[i].z, g.vectors[i][3] = v[i].w;
    }
    g.last = o->GetBlockGFloat112();
}

// Transforms the point and tests it against the unit box and the body's first shape.
bool IsLocalPointInside(L::ITriggerBoxInstanceObjectProperty* box, const Math::Vector& point,
                        const Math::Matrix44& worldToLocal) {
    Math::Vector p;
    worldToLocal.transformPoint(p, point);
    // In local space the box is a unit cube around the origin. The bounds are strict, so a point
    // exactly on a face, at 0.5, is outside.
    auto inside = [](float c) { return c > -0.5f && c < 0.5f; };
    if (!inside(p.x) || !inside(p.y) || !inside(p.z)) return false;
    L::ILayoutInstanceObjectProperty::RigidBodyManipulator* manipulator = box->GetManipulator();
    auto* body = manipulator ? manipulator->GetBody() : nullptr;
    auto* shape = body ? body->GetFirstShape() : nullptr;
    // Without a manipulator, body or shape, the cube test alone decides.
    if (!shape) return true;
    switch (shape->GetType()) {
        case 1:  // sphere
        case 5:  // ellipse
            // The radius is 0.5, so its square is 0.25. The point (0.3, 0.49, 0.3) lies in the
            // cube but gives about 0.42 here and is outside the sphere; the cylinder below sums
            // only x and z, gets 0.18 and accepts it. The cube test has already bounded y.
            return p.x * p.x + p.y * p.y + p.z * p.z <= 0.25f;
        case 4:  // cylinder along y
            return p.x * p.x + p.z * p.z <= 0.25f;
        default:
            return true;
    }
}

L::ITriggerBoxInstanceObjectProperty* TriggerProperty(L::ILayoutInstanceObject* instance) {
    L::ILayoutInstanceObjectProperty* property = instance ? instance->GetProperty() : nullptr;
    // The static_cast below checks nothing, so the type has to be compared first.
    if (!property || property->GetType() != L::TriggerBoxBaseObject::kType) return nullptr;
    return static_cast<L::ITriggerBoxInstanceObjectProperty*>(property);
}

}  // namespace

const std::uint32_t* GetDefaultScreenColorTable() {
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // pointer.
    static const struct Table {
        std::uint32_t entries[ScreenEnvironmentParameters::kColorTableSize];
        Table() {
            std::uint32_t* e = entries;
            // Red varies slowest and blue fastest, 4096 entries in all. Multiplying by 17 spreads
            // 0..15 over 0..255. For r = 1, g = 2, b = 3 the index is 256 + 32 + 3 = 291 and the
            // entry 0x11223300; the low byte stays 0.
            for (std::uint32_t r = 0; r < 16; ++r)
                for (std::uint32_t g = 0; g < 16; ++g)
                    for (std::uint32_t b = 0; b < 16; ++b) *e++ = (r * 17) << 24 | (g * 17) << 16 | (b * 17) << 8;
        }
    } table;
    return table.entries;
}

void ReadScreenEnvironment(ScreenEnvironmentParameters* record, L::IScreenEnvBaseObject* o) {
    // Comes before the null check, so a null object still leaves a reset record and no values from
    // an earlier read.
    record->Reset();
    if (!o) return;
    const L::ChunkView& chunk = o->GetChunk();
    // Both start at 0, so an object without data fails every test on them below; only the lut
    // group, which uses neither, can still be filled.
    std::uint8_t v = 0;
    std::uint32_t recordFlags = 0;
    if (o->GetData()) {
        chunk.U8(o->GetData() + 20, &v);
        chunk.U32(o->GetData() + 16, &recordFlags);
    }

    // The byte sets which groups may be read: 15 admits d, cs, b and fc but not pm, which needs
    // 18. The sd group is nested here, so it is present only together with d.
    if (v >= 7 && o->HasBlockD() && o->IsBlockDEnabled()) {
        ReadD(record->d, o);
        if (o->GetSDBit()) {
            Math::Vector sd;
            o->GetSDVector(&sd);
            record->sd.present = 1;
            record->sd.vector[0] = sd.x, record->sd.vector[1] = sd.y, record->sd.vector[2] = sd.z;
            record->sd.vector[3] = sd.w;
        }
    }
    if (v >= 18 && o->HasPM() && o->GetPMFlag(0, false)) {
        record->pm.present = 1;
        record->pm.values[0] = o->GetPMFloat(0, 80.0f);
        record->pm.values[1] = o->GetPMFloat(1, 0.8f);
    }
    if (v >= 15 && o->HasCS() && o->GetCSFlag(0, false)) ReadCS(record->cs, o);
    // This group depends on a bit of the flag word, not on the byte.
    if ((recordFlags & 2) && o->HasBlockG() && o->GetBlockGBit117()) ReadG(record->g, o);
    if (v >= 15 && o->HasBlockB() && o->GetBlockBBit41()) {
        auto& b = record->b;
        // The object only decides whether this group is present; its values are the constants
        // below.
        b.present = 1;
        b.mode = 0;
        b.first = 0.8f;
        (void)o->GetBlockBByte40();  // asked, and not used
        const float values[5] = {0.2f, 0.2f, 0.1f, 0.05f, 0.5f};
        std::memcpy(b.values, values, sizeof values);
    }
    if (v >= 15 && o->HasFC() && o->GetFCFlag(0, false)) {
        record->fc.present = 1;
        record->fc.values[0] = o->GetFCFloat(0, 0.983f);
        record->fc.values[1] = o->GetFCFloat(1, 10.0f);
        record->fc.integer = 1;
    }
    const L::ScreenEnvView5369* view = o->GetView5369();
    if (view && view->enabled) {
        record->lut.present = 1;
        record->lut.weight = 1.0f;
        const std::uint32_t* table = view->colorTable ? view->colorTable : GetDefaultScreenColorTable();
        // Copies the record's whole table size, so a table supplied by the view must be at least
        // that long.
        std::memcpy(record->lut.table, table, sizeof record->lut.table);
    }
}

bool IsPointInAreaBox(L::ILayoutInstanceObject* instance, const Math::Vector& point, const AreaRectangle& r,
                      const Math::Matrix44& worldToLocal) {
    // The rectangle must enclose the box's extent in x and z, or points inside the box are lost
    // here. Written as a negated conjunction, the test also rejects a NaN coordinate.
    if (!(point.x > r.minX && point.x < r.maxX && point.z > r.minZ && point.z < r.maxZ)) return false;
    L::ITriggerBoxInstanceObjectProperty* box = TriggerProperty(instance);
    return box && IsLocalPointInside(box, point, worldToLocal);
}

bool IsPointInAreaBoxFast(L::ILayoutInstanceObject* instance, const Math::Vector& point) {
    if (!instance) return false;
    Math::Vector scale, centre;
    instance->GetLocalScale(&scale);
    instance->GetLocalTranslation(&centre);
    // The largest scale serves as half-width, which covers the box however it is rotated by its
    // own transform, since half its diagonal is at most 0.87 times the largest side. Scale (2, 4,
    // 3) gives r = 4 against a half diagonal of about 2.7.
    const float r = std::max(scale.x, std::max(scale.y, scale.z));
    const AreaRectangle area{centre.x - r, centre.z - r, centre.x + r, centre.z + r};
    if (!(point.x > area.minX && point.x < area.maxX && point.z > area.minZ && point.z < area.maxZ)) return false;
    L::ITriggerBoxInstanceObjectProperty* box = TriggerProperty(instance);
    if (!box) return false;
    Math::Matrix44 worldToLocal;
    // Fetched only for points that passed the rectangle, so most of the work is skipped for
    // distant ones.
    box->GetInverseWorldMatrix(&worldToLocal);
    return IsLocalPointInside(box, point, worldToLocal);
}

}  // namespace Varn::Kiva::Engine::Lay::Default::Misc
