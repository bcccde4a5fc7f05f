// Placed lights: the record's parameters with their quantised colour and gated value, the
// light node each property owns (disabled until set up, built by type, placed by the
// instance's transform) and its dump.
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LightInstanceObjectProperty.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BoxPlacementSupport.h"

namespace {

using namespace boxtest;
namespace R = Varn::Kiva::Engine::Dw::Renderer;

// The fixed id lets a test check that the light node takes its name from the instance.
class PlacedLight : public PlacedBox {
public:
    const char* GetId() override { return "lamp01"; }
};

// The defaults describe a point light. Apart from the colour, which is reduced to a byte on
// reading, the floats are exact in binary, so tests can compare them with EXPECT_EQ.
struct LightRecord {
    std::uint8_t type = 1;
    float colour[3] = {0.5f, 1.0f, 0.0f};
    float intensity = 2.0f, decay = 0.25f, cone = 0.5f, penumbra = 0.125f, radius = 40.0f;
    std::uint32_t word = 0x1234;
    std::uint8_t flag20 = 1;
    float float72 = 7.5f;
};

class LightTest : public BoxFixture {
protected:
    // Writes the 80-byte record field by field: the gate byte at 20, three colour floats at 32, 36
    // and 40, five more floats from 44 to 60, the word at 64, the type byte at 68 and the gated
    // float at 72. These offsets must agree with those LightBaseObject reads.
    L::LightBaseObject* Light(const LightRecord& r) {
        const std::uint32_t record = writer.Record({L::kClassLight, "BaseObjects/BaseObject"}, "Light01", 80);
        writer.U8(record + 20, r.flag20);
        for (int i = 0; i < 3; ++i) writer.F32(record + 32 + 4 * i, r.colour[i]);
        writer.F32(record + 44, r.intensity);
        writer.F32(record + 48, r.decay);
        writer.F32(record + 52, r.cone);
        writer.F32(record + 56, r.penumbra);
        writer.F32(record + 60, r.radius);
        writer.U32(record + 64, r.word);
        writer.U8(record + 68, r.type);
        writer.F32(record + 72, r.float72);
        built = {};
        return static_cast<L::LightBaseObject*>(Base(L::kLightBaseType, record));
    }
    // The transform is set before the base object is attached. The instance goes into the
    // fixture's list, and tests do not delete the returned pointer.
    PlacedLight* PlaceLight(L::ILayoutBaseObject* base, Vector at, Vector angles = Vector(0, 0, 0, 0)) {
        auto* instance = new (Lay::LayTag("Kiva.Lay.Layout.InstObj")) PlacedLight;
        instance->translation = at;
        instance->rotation = angles;
        instance->SetBaseObject(base);
        instances.push_back(instance);
        return instance;
    }
    // Checks the type before the downcast, so an instance with no property, or one of another
    // kind, gives null instead of a wrongly typed pointer.
    static L::LightInstanceObjectProperty* Prop(L::ILayoutInstanceObject* instance) {
        auto* p = instance->GetProperty();
        return p && p->GetType() == L::kLightBaseType ? static_cast<L::LightInstanceObjectProperty*>(p) : nullptr;
    }
    // Copies each line into a string of its own, so the text stays valid even if the caller reuses
    // its buffer for the next line.
    struct Lines : Lay::Common::ILayoutStringList {
        void Append(const char* line) override { all.emplace_back(line); }
        std::vector<std::string> all;
    };
};

TEST_F(LightTest, TheRecordGivesItsParametersAndTheCreatorIsRegistered) {
    LightRecord r;
    L::LightBaseObject* light = Light(r);
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(4, light->GetType());
    EXPECT_EQ(1, light->GetLightType());
    EXPECT_EQ(2.0f, light->GetIntensity());
    EXPECT_EQ(0.25f, light->GetDecayRate());
    EXPECT_EQ(0.5f, light->GetConeAngle());
    EXPECT_EQ(0.125f, light->GetPenumbraAngle());
    EXPECT_EQ(40.0f, light->GetRadius());
    EXPECT_EQ(0x1234u, light->GetLightWord());
    EXPECT_EQ(7.5f, light->GetDataFloat72());
    EXPECT_EQ(0u, light->GetResourceTypeCode(0));
    // The creator is looked up by the numeric type and must recognise the same type name both as
    // text and as a CRC, since either form may be used to ask for it.
    auto* creator = Lay::GetLayoutObjectFactory()->FindCreator(4);
    ASSERT_NE(nullptr, creator);
    EXPECT_TRUE(creator->IsTypeName("BaseObjects/Light/LightBaseObject"));
    EXPECT_TRUE(creator->IsTypeNameCrc(Lay::NameCrc32("BaseObjects/Light/LightBaseObject")));

    // The value at 72 is gated by the header byte, whatever is stored.
    LightRecord gated;
    // The record still stores 7.5 at offset 72; with the byte at 20 set to 0 the getter has to
    // answer 0 all the same.
    gated.flag20 = 0;
    EXPECT_EQ(0.0f, Light(gated)->GetDataFloat72());

    // Without a record everything is neutral.
    auto* empty = static_cast<L::LightBaseObject*>(Lay::GetLayoutObjectFactory()->CreateBaseObject(4));
    EXPECT_EQ(0, empty->GetLightType());
    EXPECT_EQ(0.0f, empty->GetRadius());
    EXPECT_EQ(0u, empty->GetTypeData());
    EXPECT_EQ(0.0f, empty->GetDataFloat72());
    empty->Release();
}

// A channel is multiplied by 255, cut toward zero, reduced to its low byte and divided by 255
// again. So 0.5 gives 127.5, then 127, and reads back as 127/255. Values outside 0 to 1 wrap
// instead of being clamped: 2.0 gives 510, whose low byte is 254. The alpha is 1 whatever the
// channels hold.
TEST_F(LightTest, ColourChannelsGoThroughAByteAndNonFiniteChannelsReadZero) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in;
        float out;
    } cases[] = {
        {0.5f, 127.0f / 255.0f},
        {1.0f, 1.0f},
        {0.0f, 0.0f},
        {2.0f, 254.0f / 255.0f},   // 510 & 0xFF
        {-0.5f, 129.0f / 255.0f},  // -127 & 0xFF
        {std::nanf(""), 0.0f},
        {inf, 0.0f},
        {-inf, 0.0f},
        {3.0e38f, 0.0f},  // far past 64 bits: a multiple of 256
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        LightRecord r;
        r.colour[0] = r.colour[1] = r.colour[2] = c.in;
        const Vector colour = Light(r)->GetColor();
        EXPECT_FLOAT_EQ(c.out, colour.x);
        EXPECT_FLOAT_EQ(c.out, colour.z);
        EXPECT_EQ(1.0f, colour.w);
    }
}

// The property has its node as soon as the instance is placed, with one reference and disabled.
// InitializeTypeSpec fills it from the record and enables it; a second call answers false because
// there is nothing left to enable. TerminateTypeSpec only disables the node, which can still be
// read afterwards.
TEST_F(LightTest, ThePropertyNodeIsDisabledUntilSetUpAndBuiltByType) {
    LightRecord r;
    L::LightBaseObject* light = Light(r);
    PlacedLight* instance = PlaceLight(light, Vector(1, 2, 3, 1));
    L::LightInstanceObjectProperty* p = Prop(instance);
    ASSERT_NE(nullptr, p);
    R::LightNode* node = p->GetLightNode();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(0, node->enabled);
    EXPECT_EQ(1u, node->GetRefCount());

    ASSERT_TRUE(instance->InitializeTypeSpec());
    EXPECT_EQ(1, node->enabled);
    EXPECT_FALSE(instance->InitializeTypeSpec()) << "already enabled";
    EXPECT_STREQ("lamp01", node->GetName());
    EXPECT_EQ(R::LightNode::kPoint, node->kind);
    EXPECT_FLOAT_EQ(127.0f / 255.0f, node->colour[0]);
    EXPECT_EQ(2.0f, node->intensity);
    EXPECT_EQ(0.25f, node->drValue);
    EXPECT_EQ(40.0f, node->range);
    EXPECT_EQ(0x1234u, node->tag);
    EXPECT_EQ(0, node->marker);
    ExpectNear(node->position, 1, 2, 3);

    instance->TerminateTypeSpec();
    EXPECT_EQ(0, node->enabled);

    struct Case {
        std::uint8_t type;
        bool built;
        std::int32_t kind;
    } cases[] = {
        {0, true, R::LightNode::kDirectional},
        {2, true, R::LightNode::kSpot},
        {3, true, R::LightNode::kAmbient},
        {4, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        LightRecord t;
        t.type = c.type;
        L::LightBaseObject* base = Light(t);
        PlacedLight* i = PlaceLight(base, Vector(5, 6, 7, 1));
        R::LightNode* n = Prop(i)->GetLightNode();
        // Kind and position get values no build would produce, so a node that was left alone can
        // be told from one that was written.
        n->kind = -1;
        n->position = Vector(9, 9, 9, 1);
        EXPECT_EQ(c.built, base->BuildLight(i, n));
        EXPECT_EQ(c.kind, n->kind);
        if (c.type == 2) {
            EXPECT_EQ(0.5f, n->coneAngle);
            EXPECT_EQ(0.125f, n->penumbraAngle);
        }
        Matrix44 identity;
        identity.setIdentity();
        // The result says whether the type is known, not whether the node moved: ambient light (3)
        // answers true and yet stays at 9, 9, 9, while type 4 answers false.
        EXPECT_EQ(c.built, Prop(i)->UpdateLightTransform(identity));
        // Ambient and unknown lights keep their place.
        if (c.type >= 3) ExpectNear(n->position, 9, 9, 9);
        if (c.type == 2) ExpectNear(n->position, 5, 6, 7);
    }
}

TEST_F(LightTest, TheTransformPlacesAndTurnsTheNodeUnderItsParent) {
    LightRecord r;
    r.type = 2;
    L::LightBaseObject* light = Light(r);
    // A quarter turn about y carries -z onto -x.
    PlacedLight* instance = PlaceLight(light, Vector(1, 0, 0, 1), Vector(0, float(M_PI / 2), 0, 0));
    L::LightInstanceObjectProperty* p = Prop(instance);
    Matrix44 parent;
    // The parent only translates, so positions simply add up: (10, 20, 30) plus the instance's (1,
    // 0, 0) gives (11, 20, 30), and the direction comes from the instance's rotation alone.
    Matrix44::makeTranslation(parent, Vector(10, 20, 30, 1));
    p->UpdateWorldMatrix(parent, instance);
    EXPECT_TRUE(p->EnableLight());
    EXPECT_TRUE(p->UpdateLightTransform(parent));
    R::LightNode* node = p->GetLightNode();
    ExpectNear(node->position, 11, 20, 30);
    ExpectNear(node->GetDirection(), -1, 0, 0);
    ExpectNear(p->GetParentMatrix()[3], 10, 20, 30);

    // A change of the instance replaces the node from the stored parent.
    instance->translation = Vector(2, 0, 0, 1);
    // Moving the node to the origin first shows that OnChanged really writes it. It is given no
    // parent, so 12, 20, 30 can only come from the kept parent plus the new translation of 2.
    node->position = Vector(0, 0, 0, 1);
    p->OnChanged(instance);
    ExpectNear(node->position, 12, 20, 30);

    // Without a node the property has no light.
    p->ReleaseLightNode();
    EXPECT_EQ(nullptr, p->GetLightNode());
    EXPECT_FALSE(p->EnableLight());
    EXPECT_FALSE(p->InitializeTypeSpec());
    EXPECT_FALSE(p->UpdateLightTransform(parent));
    p->TerminateTypeSpec();
}

TEST_F(LightTest, DumpPrintsTheNodeAndByTypeItsCurrentValues) {
    LightRecord r;
    L::LightBaseObject* light = Light(r);
    PlacedLight* instance = PlaceLight(light, Vector(1, 2, 3, 1));
    Lines before;
    instance->GetProperty()->Dump(&before);
    // Six lines are one for the node, one heading and four matrix rows. The first is compared by
    // its beginning only, because the address after it differs from run to run.
    ASSERT_EQ(6u, before.all.size()) << "disabled: the node and its parent only";
    EXPECT_EQ(0u, before.all[0].rfind("LightNode: 0x", 0));
    EXPECT_EQ("Parent Transform:", before.all[1]);
    EXPECT_EQ("  1.00, 0.00, 0.00, 0.00", before.all[2]);
    EXPECT_EQ("  0.00, 0.00, 0.00, 1.00", before.all[5]);

    ASSERT_TRUE(instance->InitializeTypeSpec());
    Lines after;
    instance->GetProperty()->Dump(&after);
    // The values come from the node, not the record: red is 127/255, about 0.498, and prints as
    // 0.50. A point light lists neither a direction nor cone angles.
    const std::vector<std::string> tail = {
        "LightType : POINT",      "Color : 0.50, 1.00, 0.00",  "Intensity : 2.000000",
        "Position : 1.00, 2.00, 3.00", "DecayRate : 0.250000", "Radius : 40.000000",
    };
    ASSERT_EQ(6u + tail.size(), after.all.size());
    for (std::size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(tail[i], after.all[6 + i]);
}

}  // namespace
