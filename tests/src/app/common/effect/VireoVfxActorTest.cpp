// The VFX actor over actor and layout doubles: parameter kinds, joint-name caching, proxies
// with and without their instance, overlap shapes, the state byte, suppression, the surface
// matrix, winds and the neutral answers.
#include <gtest/gtest.h>

#include <app/common/effect/EffectServices.h>
#include <app/common/effect/VireoVfxActor.h>
#include <app/common/effect/object/EffectMemory.h>

#include "EffectDoubles.h"

#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fx = vireo::effect;
namespace SO = Varn::Kiva::Engine::Fw::SceneObject;
using effect_test::Matrix44;
using effect_test::RecordingEffect;
using effect_test::translation;
using effect_test::Vector;

// Joint names answer from a map the test fills. Each lookup is logged before the map is searched,
// so a failed lookup counts too and a test can tell a kept index from one that was asked for
// again.
class JointActor final : public SO::Actor {
public:
    using Actor::Actor;
    std::int32_t FindJoint(const char* name) override {
        lookups.emplace_back(name);
        auto it = joints.find(name);
        return it == joints.end() ? -1 : it->second;
    }
    void GetJointWorldMatrix(Matrix44& out, std::int32_t joint) override {
        // The joint index becomes the x translation, so row[3].x tells which joint was asked for:
        // joint 5 gives 5. The y of 100 differs from the scene's surface height of 42, which makes
        // a replaced height visible.
        out = translation(static_cast<float>(joint), 100.0f, 7.0f);
    }
    std::int32_t GetJointCount() override { return static_cast<std::int32_t>(joints.size()); }
    std::map<std::string, std::int32_t> joints;
    std::vector<std::string> lookups;
};

// The scene hands these out as void* and casts them back in the two getters. They live in a
// std::map, so an address stays valid while other instances are added, and a test can change the
// actor in place under a proxy that is already bound.
struct Instance {
    std::int32_t externalObjects = 1;
    Varn::Kiva::Engine::KivaVfx::Kax::KivaActor* actor = nullptr;
};

// Answers for the one handle kHero and gives a false, zero or -1 answer for other handles. The
// public fields are the knobs a test turns, or the record it reads back afterwards.
class Scene : public fx::IEffectServices {
public:
    std::int32_t getHandleOfKivaActor(const Actor* actor) override {
        auto it = handles.find(actor);
        return it == handles.end() ? -1 : it->second;
    }
    // Only the presence of the key counts and the mapped bool is not read, so a test lifts the
    // suppression by removing the entry.
    bool isObjectSuppressed(std::int32_t handle) override { return suppressed.count(handle) != 0; }
    bool getActorCollisionSize(std::int32_t handle, Vector& out) override {
        if (handle != kHero) return false;
        // A radius of 0.5 and a height of 2.0. The actor under test turns them into a y of 2.0 / 2
        // + 0.5 = 1.5, which differs from both inputs.
        out = Vector{0.5f, 2.0f, 0.5f, 1.0f};
        return true;
    }
    void setActorHiddenByReason(std::int32_t handle, std::int32_t reason, bool visible) override {
        hides.push_back({handle, reason, visible});
    }
    std::int32_t getActorPartMeshMask(std::int32_t handle, std::int32_t part) override {
        // The part number is added to the mask so that a test sees which part was asked for: part
        // 3 gives 0x103.
        return handle == kHero ? 0x100 + part : -1;
    }
    std::int32_t getActorSpecialStateFlag(std::int32_t handle) override { return handle == kHero ? 1 : 0; }
    bool getActorSurfaceHeight(std::int32_t handle, float& out) override {
        if (handle != kHero || !onSurface) return false;
        out = 42.0f;
        return true;
    }
    std::int32_t getActorOverlapShapeCount(std::int32_t handle) override {
        return handle == kHero ? static_cast<std::int32_t>(shapes.size()) : 0;
    }
    bool getActorOverlapShape(std::int32_t handle, std::int32_t index, fx::EffectOverlapShape& out) override {
        // The range check keeps a bad index from reaching the vector, and out is left as it was
        // when the answer is false.
        if (handle != kHero || index < 0 || index >= static_cast<std::int32_t>(shapes.size())) return false;
        out = shapes[static_cast<std::size_t>(index)];
        return true;
    }
    std::intptr_t createPointWind(std::int32_t handle, const Vector&, std::int32_t, float) override {
        // Two failures stay distinct: a handle of -1 gives -1, while a nextWind of 0 plays the
        // case where the handle is good but no wind object can be had.
        return handle == -1 ? -1 : nextWind;
    }
    void* findPlacedInstance(std::int32_t category, const FixedName& name) override {
        lastCategory = category;
        // The name is read as a C string and must match a key in full. The pointer returned is the
        // map's own element, not a copy.
        auto it = instances.find(std::string(name.chars));
        return it == instances.end() ? nullptr : &it->second;
    }
    std::int32_t getInstanceExternalObjectCount(void* instance) override {
        // The cast holds because findPlacedInstance gives out nothing but Instance addresses or
        // null, so the proxy has to test for null before it asks.
        return static_cast<Instance*>(instance)->externalObjects;
    }
    Varn::Kiva::Engine::KivaVfx::Kax::KivaActor* getInstanceEffectActor(void* instance) override {
        return static_cast<Instance*>(instance)->actor;
    }

    static constexpr std::int32_t kHero = 0x20003;
    std::map<const Actor*, std::int32_t> handles;
    std::map<std::int32_t, bool> suppressed;
    struct Hide {
        std::int32_t handle, reason;
        bool visible;
    };
    std::vector<Hide> hides;
    bool onSurface = true;
    std::vector<fx::EffectOverlapShape> shapes;
    std::intptr_t nextWind = 0x5000;
    std::map<std::string, Instance> instances;
    std::int32_t lastCategory = -1;
};

// Binds one VFX actor to one engine actor that the scene knows as kHero. Tests that need an
// unbound actor or a proxy build their own beside it.
class VireoVfxActorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The services pointer is global and points into this fixture, so TearDown clears it
        // before scene_ is destroyed. The members are destroyed after TearDown, which means
        // heroVfx_ goes away with no services set.
        fx::setEffectServices(&scene_);
        // There is no "trans" joint here on purpose of the surface matrix test, which first needs
        // that lookup to fail and then adds the joint itself.
        hero_.joints = {{"head", 5}, {"hand_r", 9}};
        heroVfx_ = std::make_unique<fx::VireoVfxActor>("hero");
        heroVfx_->SetTarget(&hero_);
        scene_.handles[&hero_] = Scene::kHero;
    }
    void TearDown() override { fx::setEffectServices(nullptr); }

    // Makes an actor a proxy by passing the address of a binding as the parameter's integer value.
    // The binding lives only until this function returns, while the proxy is used long after, so
    // nothing may read it through that address later.
    std::unique_ptr<fx::VireoVfxActor> proxyOf(const char* instance) {
        auto proxy = std::make_unique<fx::VireoVfxActor>("ProxyActor");
        const fx::VfxProxyBinding binding{"ProxyActor", instance};
        proxy->setParameter(fx::kVfxParamBindProxy, reinterpret_cast<std::uintptr_t>(&binding));
        return proxy;
    }

    // Destruction runs in reverse order of declaration: the VFX actor first, then the engine actor
    // it targets, then the scene. Reordering these members would let a target die before the actor
    // bound to it.
    Scene scene_;
    JointActor hero_{"hero", 1, nullptr};
    std::unique_ptr<fx::VireoVfxActor> heroVfx_;
};

TEST_F(VireoVfxActorTest, EveryViewAnswersTheGameViewAndKindsWithoutAMeaningAnswerZero) {
    fx::VireoVfxActor& a = *heroVfx_;
    Varn::Kiva::Engine::KivaVfx::Kax::KivaActor* engine = &a;
    Varn::Kiva::Engine::Common::ISceneObject::IVfxActor* joints = &a;
    fx::IVireoVfxActor* game = &a;
    // The base views of one object can have different addresses. Kind 0x1002 has to give the
    // address of the game view whichever base it is asked through, because the caller casts the
    // integer straight back to that type with no adjustment.
    for (std::uintptr_t view : {engine->GetParameter(0x1002, 0), joints->GetParameter(0x1002, 0),
                                game->getParameter(0x1002, 0)})
        EXPECT_EQ(reinterpret_cast<fx::IVireoVfxActor*>(view), game);
    for (std::uint32_t kind : {0x0u, 0x1003u, 0x1040u, 0x7777u}) EXPECT_EQ(a.getParameter(kind, 0), 0u) << kind;
    EXPECT_EQ(a.getParameter(0x1000, 0), reinterpret_cast<std::uintptr_t>(&hero_)) << "the bound engine actor";
    EXPECT_EQ(static_cast<std::int32_t>(a.getParameter(0x1001, 0)), Scene::kHero);
    EXPECT_EQ(a.getParameter(0x1080, 0), 1u);
}

TEST_F(VireoVfxActorTest, AJointNameSetByParameterIsTheAnswerForEveryNameUntilCleared) {
    fx::VireoVfxActor& a = *heroVfx_;
    a.setParameter(0x1010, reinterpret_cast<std::uintptr_t>("hand_r"));
    EXPECT_EQ(a.getCachedJointIndex(), 9);
    // "head" is joint 5 in the map and "nothing" is not there at all, yet both give the cached 9.
    // The cached index is answered without regard to the name passed in.
    EXPECT_EQ(a.FindJointIndex("head"), 9);
    EXPECT_EQ(a.FindJointIndex("nothing"), 9);
    // A null name pointer clears the cache and puts the index back to -1, the value that lets
    // lookups through again.
    a.setParameter(0x1010, 0);
    EXPECT_EQ(a.getCachedJointIndex(), -1);
    EXPECT_EQ(a.FindJointIndex("head"), 5) << "names are looked up again";
    EXPECT_EQ(a.FindJointIndex("nothing"), -1);
}

TEST_F(VireoVfxActorTest, AProxyWithoutItsInstanceAnswersNeutrally) {
    auto proxy = proxyOf("lay_missing");
    EXPECT_TRUE(proxy->isProxy()) << "a proxy even when nothing is found";
    EXPECT_EQ(scene_.lastCategory, 5);
    const Matrix44 m = proxy->getWorldMatrix();
    Matrix44 id;
    id.setIdentity();
    // A byte comparison is stricter than comparing floats: a negative zero in the matrix would
    // fail it.
    EXPECT_EQ(std::memcmp(&m, &id, sizeof m), 0);
    EXPECT_EQ(std::memcmp(&proxy->GetWorldMatrix(), &id, sizeof m), 0);
    // Its position is the origin point, w included.
    Vector at(5.0f, 6.0f, 7.0f, 8.0f);
    // The vector starts with other values in all four fields, so a call that left it untouched, or
    // skipped w, would fail below.
    proxy->GetPosition(at);
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, 0.0f);
    EXPECT_EQ(at.w, 1.0f);
    EXPECT_EQ(proxy->getAlpha(), 0.0f);
    std::vector<fx::OverlapShapeInfo> out(fx::kMaxOverlapShapeInfos);
    EXPECT_EQ(proxy->getOverlapShapes(out.data(), 1), 0);
    EXPECT_EQ(proxy->getParameter(0x1000, 0), 0u) << "its own (null) engine actor";
    // The neutral joint index is 0, not the -1 that a bound actor gives for an unknown name, so a
    // caller cannot tell a missing instance from joint 0 by the index alone.
    EXPECT_EQ(proxy->getJointIndex("head"), 0);
    EXPECT_EQ(proxy->getJointCount(), 0);
    EXPECT_EQ(proxy->getColor().w, 1.0f);
    std::intptr_t wind = 77;
    // The wind starts at 77, which shows that the call itself writes the -1.
    proxy->createPointWind(wind, Vector{}, 2, 1.0f);
    EXPECT_EQ(wind, -1);
    EXPECT_FALSE(proxy->isEffectSuppressed(2, nullptr));
}

TEST_F(VireoVfxActorTest, AProxyForwardsToItsInstancesActorLookedUpEveryTime) {
    scene_.instances["lay_door01"] = Instance{1, heroVfx_.get()};
    scene_.instances["lay_empty"] = Instance{0, heroVfx_.get()};
    // The name is cut to "lay_door01_and_", which is not the placed "lay_door01". Sharing a prefix
    // is not enough to match.
    auto proxy = proxyOf("lay_door01_and_a_long_tail");  // 15 characters are used
    EXPECT_EQ(proxy->getParameter(0x1000, 0), 0u) << "no instance of that 15-character name";
    proxy = proxyOf("lay_door01");
    EXPECT_EQ(proxy->getParameter(0x1000, 0), reinterpret_cast<std::uintptr_t>(&hero_));
    EXPECT_EQ(proxy->getJointIndex("hand_r"), 9);
    EXPECT_EQ(proxy->getJointCount(), 2);
    Matrix44 out;
    proxy->getJointWorldMatrix(out, 5);
    // The hero's joint double puts the index in x, so 5 shows that both the call and its joint
    // number reached the hero.
    EXPECT_EQ(out.row[3].x, 5.0f);
    EXPECT_EQ(proxy->getWorldMatrix().row[3].y, heroVfx_->getWorldMatrix().row[3].y);
    // The instance loses its actor: the proxy sees it at once.
    scene_.instances["lay_door01"].actor = nullptr;
    // The same proxy object now gives the neutral 0 where it gave 9 before, with no new binding in
    // between, so it may not hold on to the actor pointer.
    EXPECT_EQ(proxy->getJointIndex("hand_r"), 0);
    // An instance without external objects is not kept.
    auto empty = proxyOf("lay_empty");
    // This instance does have an actor, so it is the object count of 0 alone that makes the answer
    // null.
    EXPECT_EQ(empty->getParameter(0x1000, 0), 0u);
    // Not forwarded: the state byte and the overlap shapes.
    scene_.instances["lay_door01"].actor = heroVfx_.get();
    proxy->raiseStateByte(5, 3);
    // The proxy was given threshold 5 and value 3, which would have raised the hero's byte from 0
    // had the call been passed on.
    EXPECT_EQ(heroVfx_->getStateByte(), 0);
    EXPECT_EQ(proxy->getOverlapShapeCount(), 0);
}

TEST_F(VireoVfxActorTest, OverlapShapesOfTheKindFillAtMost128Records) {
    for (int i = 0; i < 260; ++i) {
        fx::EffectOverlapShape s;
        s.kind = i % 13 == 0 ? 2 : 1;  // 240 of kind 1 among 20 of kind 2
        // Position and radius both carry the source index, so each output record can be traced to
        // the shape it was made from.
        s.bodyMatrix = translation(static_cast<float>(i), 0, 0);
        s.horizontalRadius = 0.25f * static_cast<float>(i);
        scene_.shapes.push_back(s);
    }
    // Exactly 128 records of room: one more write would leave the array.
    std::unique_ptr<fx::OverlapShapeInfo[]> out(new fx::OverlapShapeInfo[fx::kMaxOverlapShapeInfos]);
    EXPECT_EQ(heroVfx_->getOverlapShapes(out.get(), 1), 128);
    std::int32_t expected = 0;
    for (int r = 0; r < 128; ++r, ++expected) {
        // Walks the source indices past the kind 2 shapes at multiples of 13. Record 0 comes from
        // shape 1, record 11 from shape 12 and record 12 from shape 14, so the source order is
        // kept and skipped shapes leave no gap.
        if (expected % 13 == 0) ++expected;
        EXPECT_EQ(out[r].matrix.row[3].x, static_cast<float>(expected)) << r;
        EXPECT_EQ(out[r].radius, 0.25f * static_cast<float>(expected));
    }
    // The kind 2 shapes run up to index 247, well past the first 128, so the limit applies to the
    // records written and not to the shapes looked at.
    EXPECT_EQ(heroVfx_->getOverlapShapes(out.get(), 2), 20);
    EXPECT_EQ(heroVfx_->getOverlapShapes(out.get(), 9), 0);
    // The plain count takes no kind and is not held to 128: 240 + 20 = 260.
    EXPECT_EQ(heroVfx_->getOverlapShapeCount(), 260);
}

TEST_F(VireoVfxActorTest, TheStateByteRisesOnlyFromBelowTheThreshold) {
    fx::VireoVfxActor a("fresh");
    // The first argument is the threshold, the second the new value, and the result is the byte as
    // it was before the call, whether or not it changed.
    EXPECT_EQ(a.raiseStateByte(5, 9), 0);
    EXPECT_EQ(a.getStateByte(), 9);
    EXPECT_EQ(a.raiseStateByte(5, 1), 9);
    EXPECT_EQ(a.getStateByte(), 9) << "9 is not below 5";
    // As signed bytes 200 would be -56, and 9 would not be below it. The byte becomes 250 only
    // because the comparison is unsigned.
    EXPECT_EQ(a.raiseStateByte(200, 250), 9);
    EXPECT_EQ(a.getStateByte(), 250) << "compared as unsigned bytes";
}

TEST_F(VireoVfxActorTest, SuppressionNeedsKindTwoABoundSuppressedObjectAndNoExemption) {
    RecordingEffect plain, exempt;
    // This one bit in the effect's user data exempts it. An effect without the bit is treated like
    // a null effect, as the first two cases show.
    exempt.userData = 0x100000;
    scene_.suppressed[Scene::kHero] = true;
    fx::VireoVfxActor unbound("nobody");
    const struct {
        fx::VireoVfxActor* actor;
        std::uint32_t kind;
        RecordingEffect* effect;
        bool suppressed;
    } cases[] = {{heroVfx_.get(), 2, nullptr, true}, {heroVfx_.get(), 2, &plain, true},
                 {heroVfx_.get(), 1, nullptr, false}, {heroVfx_.get(), 1, &plain, false},
                 {heroVfx_.get(), 2, &exempt, false}, {&unbound, 2, nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.actor->IsEffectSuppressed(c.kind, c.effect), c.suppressed) << c.kind;
    scene_.suppressed.clear();
    EXPECT_FALSE(heroVfx_->isEffectSuppressed(2, nullptr));
}

TEST_F(VireoVfxActorTest, TheSurfaceMatrixTakesTransOrTheWorldMatrixWithTheSurfaceHeight) {
    // Three different coordinates show where each one comes from: x and z must survive as 3 and 5,
    // while the y of 4 must give way to 42.
    hero_.SetPosition(Vector{3, 4, 5, 1});
    Matrix44 out;
    ASSERT_TRUE(heroVfx_->getSurfaceTransMatrix(out));
    EXPECT_EQ(out.row[3].x, 3.0f) << "no trans joint: the world matrix";
    EXPECT_EQ(out.row[3].z, 5.0f);
    EXPECT_EQ(out.row[3].y, 42.0f) << "the height replaced";
    // A failed lookup leaves the index at -1 and is not remembered as final, which is why the
    // joint added next is found.
    EXPECT_EQ(heroVfx_->getTransJointIndex(), -1);
    hero_.joints["trans"] = 11;
    ASSERT_TRUE(heroVfx_->getSurfaceTransMatrix(out));
    EXPECT_EQ(out.row[3].x, 11.0f) << "looked up again and found";
    EXPECT_EQ(out.row[3].y, 42.0f);
    ASSERT_TRUE(heroVfx_->getSurfaceTransMatrix(out));
    // Three calls make two lookups: the first fails, the second finds joint 11 and the third uses
    // the kept index.
    EXPECT_EQ(std::count(hero_.lookups.begin(), hero_.lookups.end(), "trans"), 2) << "kept once found";
    scene_.onSurface = false;
    EXPECT_FALSE(heroVfx_->getSurfaceTransMatrix(out));
    // The matrix still held the last good result with x at 11, so a failed call must reset it
    // rather than leave it alone.
    EXPECT_EQ(out.row[3].x, 0.0f);
    EXPECT_EQ(out.row[0].x, 1.0f);
}

TEST_F(VireoVfxActorTest, SceneQuestionsGoThroughTheBoundHandle) {
    fx::VireoVfxActor& a = *heroVfx_;
    Vector size;
    ASSERT_TRUE(a.getCollisionSize(size));
    EXPECT_EQ(size.x, 0.5f);
    EXPECT_EQ(size.y, 1.5f) << "half the height plus the radius";
    a.setVisibleByEffect(false);
    a.setVisibleByEffect(true);
    ASSERT_EQ(scene_.hides.size(), 2u);
    EXPECT_EQ(scene_.hides[0].reason, 4);
    EXPECT_FALSE(scene_.hides[0].visible);
    EXPECT_TRUE(scene_.hides[1].visible);
    // The stored value is the part number that kind 0x1004 then asks the scene about, which gives
    // 0x100 + 3.
    a.setParameter(0x1200, 3);
    EXPECT_EQ(a.getParameter(0x1200, 0), 3u);
    EXPECT_EQ(a.getParameter(0x1004, 0), 0x103u) << "no simple effect owns it: the part's mask";
    std::intptr_t wind = 0;
    a.createPointWind(wind, Vector{}, 3, 1.0f);
    EXPECT_EQ(wind, 0x5000);
    scene_.nextWind = 0;
    a.createPointWind(wind, Vector{}, 3, 1.0f);
    EXPECT_EQ(wind, 0) << "no wind object free: null";
    // An engine actor that belongs to no scene object answers neutrally.
    scene_.handles.clear();
    // The engine actor is still bound and only the scene has forgotten it. The handle is therefore
    // looked up for each question and not kept from an earlier one.
    EXPECT_FALSE(a.getCollisionSize(size));
    EXPECT_EQ(static_cast<std::int32_t>(a.getParameter(0x1001, 0)), -1);
    // The mask of -1 comes back as 32 bits without sign extension, so in a 64-bit integer it reads
    // 0xFFFFFFFF and not all ones.
    EXPECT_EQ(a.getParameter(0x1004, 0), 0xFFFFFFFFu);
    a.createDirectionalWind(wind, Vector{}, Vector{}, 3, 1.0f);
    EXPECT_EQ(wind, -1);
}

TEST_F(VireoVfxActorTest, FadeMarkAttachOptionOwnerAndStoredFlags) {
    fx::VireoVfxActor& a = *heroVfx_;
    RecordingEffect fading, plain;
    // The low bits are set as well, so the fade mark has to be tested as a single bit and answered
    // as 1, not as the masked 0x400.
    fading.userData = 0x400 | 0x3;
    EXPECT_EQ(a.getParameter(0x1008, reinterpret_cast<std::uintptr_t>(&fading)), 1u);
    EXPECT_EQ(a.getParameter(0x1008, reinterpret_cast<std::uintptr_t>(&plain)), 0u);
    EXPECT_EQ(a.getParameter(0x1008, 0), 0u);
    EXPECT_EQ(a.getParameter(0x1020, 0), 0u);
    // The value passed is 0 and the answer still turns to 1: setting this kind raises a flag and
    // does not store the value.
    a.setParameter(0x1020, 0);
    EXPECT_EQ(a.getParameter(0x1020, 0), 1u);
    a.setParameter(0x1008, 0);
    // The second set leaves the first one's bit in place, so the word ends at 0x6.
    EXPECT_EQ(a.getFlags(), 0x2u | 0x4u) << "bit 1 is kept as a stored word";
    a.setParameter(0x1100, reinterpret_cast<std::uintptr_t>(&hero_));
    EXPECT_EQ(a.getParameter(0x1100, 0), reinterpret_cast<std::uintptr_t>(&hero_));
}

TEST_F(VireoVfxActorTest, ModelAnswersAndTheNeutralOnesWithoutAModel) {
    fx::VireoVfxActor& a = *heroVfx_;
    a.setAlpha(0.25f);
    EXPECT_EQ(a.getAlpha(), 0.25f);
    // Read from the engine's model as well, which shows that the alpha reached it and is not
    // merely kept in the VFX actor.
    EXPECT_EQ(hero_.GetModelObject()->GetAlpha(), 0.25f);
    a.setColor(Vector{0.1f, 0.2f, 0.3f, 0.4f});
    EXPECT_EQ(a.getColor().z, 0.3f);
    EXPECT_EQ(a.getDrawable(), nullptr) << "a model without drawable";
    EXPECT_EQ(a.getJointCount(), 2);

    fx::VireoVfxActor orphan("orphan");
    EXPECT_EQ(orphan.getAlpha(), 0.0f);
    EXPECT_EQ(orphan.getColor().x, 0.0f);
    // Without a model the colour's w is 1 although getAlpha answers 0, so the two neutral values
    // must not be derived from each other.
    EXPECT_EQ(orphan.getColor().w, 1.0f);
    EXPECT_EQ(orphan.getJointCount(), 0);
    EXPECT_EQ(orphan.getDrawable(), nullptr);
    // Filled with 9 first, so the 0 below proves that the matrix is written even when there is no
    // engine actor.
    Matrix44 out = translation(9, 9, 9);
    orphan.getJointWorldMatrix(out, 3);
    EXPECT_EQ(out.row[3].x, 0.0f);
    EXPECT_EQ(orphan.getJointIndex("head"), 0);
    EXPECT_FALSE(orphan.getSurfaceTransMatrix(out));
}

TEST(VireoVfxActorMemoryTest, ActorsComeFromTheEffectsMemoryAsTheGamesDefaultType) {
    namespace Mem = Varn::Kiva::Engine::Memory;
    fx::testing::resetVfxMemory();
    // The callbacks must be in place before the new below, since the actor's memory is drawn
    // through them.
    fx::installVfxMemoryCallbacks();
    fx::VireoVfxActor* a = new fx::VireoVfxActor("hero");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(Mem::OwnerOf(a)->GetBlockLabel(a), "vireo.Vfx.Default");
    // Deleted before the callbacks are reset, so the block goes back through the same callbacks it
    // came from.
    delete a;
    Varn::Kiva::Engine::Vfx::Common::Memory::ResetCallbacks();
}

}  // namespace
