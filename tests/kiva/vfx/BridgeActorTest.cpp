// The bridge actor: both views of one actor, the element queries answered by the joint slots,
// the two listener arrays and the order in which they hear the actor go.
#include <Kiva/Engine/KivaVfx/Kax/KivaActor.h>
#include <Kiva/Engine/Vfx/Kax/BaseActor.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace KV = Varn::Kiva::Engine::KivaVfx::Kax;
namespace SO = Varn::Kiva::Engine::Common::ISceneObject;
namespace IV = Varn::Kiva::Engine::Vfx::IVfxObject;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

// Row 3 carries the translation, so tests can recognise a matrix by row[3].x alone.
Matrix44 Translation(float x) {
    Matrix44 m;
    m.setIdentity();
    m.row[3].x = x;
    return m;
}

// The comparison is exact, which suits matrices that are set and not computed.
bool IsIdentity(const Matrix44& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.row[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

// A scene actor that answers its joints: joint i sits at x = i, "hand" is joint 3.
struct JointActor : KV::KivaActor {
    JointActor() : KivaActor("joints") {}
    std::int32_t GetJointIndex(const char* name) override { return name && std::string(name) == "hand" ? 3 : 0; }
    Matrix44& GetJointWorldMatrix(Matrix44& out, std::int32_t joint) override { return out = Translation(float(joint)); }
    // The sign is flipped against the world matrix, so a query sent to the wrong slot shows up in
    // the result.
    Matrix44& GetJointLocalMatrix(Matrix44& out, std::int32_t joint) override {
        return out = Translation(-float(joint));
    }
};

// Both listener kinds write to this one list, which makes their order relative to each other
// visible. It must point at a live vector before any listener is called.
std::vector<std::string>* gHeard = nullptr;
struct SceneSide : SO::IVfxActorListener {
    void OnVfxActorNotified(SO::IVfxActor* actor) override { gHeard->push_back(std::string("scene ") + actor->GetName()); }
};
struct EffectsSide : IV::IActorListener {
    void OnActorReleased(IV::IActor*) override { gHeard->push_back("effects"); }
};

TEST(KivaActorTest, WithoutASubclassEveryAnswerIsThePlacementlessOne) {
    KV::KivaActor actor("hero");
    IV::IActor& effects = actor;
    SO::IVfxActor& scene = actor;
    EXPECT_STREQ(scene.GetName(), "hero");
    EXPECT_EQ(effects.GetElementIndex("anything"), 0);
    // Filled with a translation first, so the identity check passes only if the call really
    // overwrites the matrix.
    Matrix44 out = Translation(9);
    EXPECT_EQ(effects.CopyElementMatrix(&out, 4), &out);
    EXPECT_TRUE(IsIdentity(out));
    out = Translation(9);
    effects.CopyLocalElementMatrix(&out, 4);
    EXPECT_TRUE(IsIdentity(out));
    EXPECT_TRUE(IsIdentity(*effects.GetWorldMatrix()));
    EXPECT_TRUE(IsIdentity(scene.GetWorldMatrix()));
    EXPECT_EQ(effects.GetScale()->w, 1.0f);
    // Starting from 5 shows that the position is written into v: x has to become 0 and w 1.
    Vector v(5, 5, 5, 5);
    EXPECT_EQ(scene.GetPosition(v).w, 1.0f);
    EXPECT_EQ(v.x, 0.0f);
    Vector box[2];
    scene.GetBox(box);
    EXPECT_EQ(box[0].x, -1.0f);
    EXPECT_EQ(box[1].z, 1.0f);
    EXPECT_EQ(effects.GetAlpha(), 1.0f);
    EXPECT_EQ(scene.Query25(), 100u);
    EXPECT_FALSE(effects.QueryFlag(2, nullptr));
    // A null name is accepted and reads back as an empty string.
    KV::KivaActor unnamed(nullptr);
    EXPECT_STREQ(unnamed.GetName(), "");
}

TEST(KivaActorTest, ElementQueriesReachTheJointSlots) {
    JointActor actor;
    IV::IActor& effects = actor;
    EXPECT_EQ(effects.GetElementIndex("hand"), 3);
    Matrix44 out;
    effects.CopyElementMatrix(&out, 3);
    EXPECT_EQ(out.row[3].x, 3.0f);
    effects.CopyLocalElementMatrix(&out, 2);
    EXPECT_EQ(out.row[3].x, -2.0f);
}

// Adding s1 twice keeps one entry, and s2 is added and removed again, so the count is 1. The
// listeners are declared outside the inner block because the actor calls them while it is being
// destroyed.
TEST(KivaActorTest, ListenersAreKeptOnceAndHearTheActorGoSceneSideFirst) {
    std::vector<std::string> heard;
    gHeard = &heard;
    SceneSide s1, s2;
    EffectsSide e1;
    {
        KV::KivaActor actor("hero");
        EXPECT_TRUE(actor.AddVfxActorListener(&s1));
        EXPECT_TRUE(actor.AddVfxActorListener(&s1));
        EXPECT_TRUE(actor.AddVfxActorListener(&s2));
        EXPECT_TRUE(actor.RemoveVfxActorListener(&s2));
        EXPECT_TRUE(actor.RemoveVfxActorListener(&s2)) << "absent: still true";
        EXPECT_EQ(actor.GetVfxActorListenerCount(), 1u);
        EXPECT_TRUE(actor.AddListener(&e1));
        actor.NotifyVfxActorListeners();
        // Only the scene side hears an explicit notification; e1 is registered by now and stays
        // silent.
        EXPECT_EQ(heard, std::vector<std::string>{"scene hero"});
        // Cleared so that the list checked after the block holds only what the actor's destruction
        // adds.
        heard.clear();
    }
    // The scene listener still reads the name "hero" during destruction, so the name must outlive
    // that call.
    EXPECT_EQ(heard, (std::vector<std::string>{"scene hero", "effects"}));
    gHeard = nullptr;
}

// Each statement runs in a child process that has to die with the given text on its error output.
// The actor is built inside the statement, and the brackets are escaped because the text is a
// regular expression.
TEST(KivaActorDeathTest, PointerAccessToElementMatricesStops) {
    EXPECT_DEATH(
        {
            KV::KivaActor actor("hero");
            static_cast<IV::IActor&>(actor).GetElementMatrix(0);
        },
        "call CopyElementMatrix\\(\\)");
    EXPECT_DEATH(
        {
            KV::KivaActor actor("hero");
            static_cast<IV::IActor&>(actor).GetLocalElementMatrix(0);
        },
        "call CopyLocalElementMatrix\\(\\)");
}

}  // namespace
