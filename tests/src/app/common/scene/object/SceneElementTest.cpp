// Scene elements: the proximity watch's events, the constraint modes, the all-parts effect's
// owner pause, the sound element's self-release, actor element names and release through
// the scene.
#include "../SceneFixture.h"

#include <app/common/scene/core/SceneCommand.h>

#include <cmath>
#include <cstring>

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Checks scene elements attached to an owner actor, each updated with a time in milliseconds. What
// an element causes is read in one of three places: in this journal once the callback requests are
// processed, in the owner's pending matrix, or in the scene's command lists. Elements don't delete
// themselves: command 3 goes to list 0 and takes effect when the main lists run. The pause of an
// owner is command 41 in list 2.
class EventJournal : public SceneCallback {
public:
    // Stores code and first value side by side, so one index in both vectors belongs to one event.
    std::int32_t invoke(std::int32_t, std::int32_t code, std::int32_t, const SceneValue16& first,
                        const SceneValue16&) override {
        events.push_back(code);
        firsts.push_back(first.asInt());
        return 0;
    }
    std::vector<std::int32_t> events;
    std::vector<std::int32_t> firsts;
};

Matrix44 at(float x, float y, float z) {
    Matrix44 m;
    m.setIdentity();
    m[3] = Vector(x, y, z, 1.0f);
    return m;
}

class SceneElementTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        owner_ = scene_->createObject(kSceneObjectActor);
        other_ = scene_->createObject(kSceneObjectActor);
    }
    SceneObject* object(std::int32_t h) { return scene_->findObject(h); }
    // Reads the pending matrix because a constraint's write shows up there before any sync.
    Matrix44 pending(std::int32_t h) {
        Matrix44 m;
        object(h)->getPendingGlobalMatrix(&m);
        return m;
    }
    // Syncs the transform right after writing it, so the next element update works from this
    // placement without a run of the command lists.
    void place(std::int32_t h, const Matrix44& m) {
        object(h)->setGlobalMatrix(m, false, false);
        object(h)->syncTransform(1);
    }
    std::vector<SceneCommand> listed(std::int32_t list) { return scene_->listedCommands(list); }
    std::int32_t owner_ = -1, other_ = -1;
};

TEST_F(SceneElementTest, TheWatchRaisesEntryAndExitOnceAndNothingOnTheArmingUpdate) {
    EventJournal journal;
    const std::int32_t id = scene_->createElement(kSceneElementCallback, owner_);
    SceneElementCallback* watch = scene_->findElement(id)->asCallback();
    ASSERT_NE(watch, nullptr);
    // Watches other_ within a radius of 2 and reports to the journal.
    watch->watch(journal.id(), other_, 2.0f);
    EXPECT_EQ(watch->getEventCount(), 3);
    // Event 26 has the last of the three indexes; a code the watch doesn't raise, such as 17,
    // gives -1.
    EXPECT_EQ(watch->findEventIndex(26), 2);
    EXPECT_EQ(watch->findEventIndex(17), -1);
    for (std::int32_t e : {21, 22}) object(owner_)->addElementTrigger(journal.id(), id, e, 0, 1);

    // Inside already on the first update: it only arms.
    place(other_, at(1.0f, 0.0f, 0.0f));
    // With radius 2: 1.0 arms, 1.5 is still inside, 5.0 raises the exit (22), 6.0 is still
    // outside, 0.5 raises the entry (21), and the repeated 0.5 raises nothing.
    const float path[] = {1.0f, 1.5f, 5.0f, 6.0f, 0.5f, 0.5f};
    for (float x : path) {
        place(other_, at(x, 0.0f, 0.0f));
        watch->update(33);
    }
    // Raising an event only queues a request; the journal is filled here, in the order of raising.
    // The first value is the handle of the watched object.
    scene_->processCallbackRequests();
    EXPECT_EQ(journal.events, (std::vector<std::int32_t>{22, 21}));
    EXPECT_EQ(journal.firsts, (std::vector<std::int32_t>{other_, other_}));
    // The journal is a local, so its triggers are taken off the owner while it still exists.
    for (std::int32_t e : {21, 22}) object(owner_)->removeTrigger(journal.id(), e, 1, 0);
}

TEST_F(SceneElementTest, ConstraintModeOneTakesThePositionAndModeTwoTheAxes) {
    Matrix44 target;
    // Target and owner differ in both rotation axis and position, so a mode that copies too much
    // or too little can't pass unnoticed.
    target.makeRotationY(1.0f);
    target[3] = Vector(3.0f, 4.0f, 5.0f, 1.0f);
    place(other_, target);
    Matrix44 own;
    own.makeRotationX(0.5f);
    own[3] = Vector(-1.0f, -2.0f, -3.0f, 1.0f);

    struct Case {
        std::int32_t mode;
        bool takesPosition, takesAxes;
    };
    for (const Case c : {Case{1, true, false}, Case{2, false, true}, Case{0, false, false}}) {
        // The case before may have moved the owner, so each one starts from the same placement.
        place(owner_, own);
        const std::int32_t id = scene_->createElement(kSceneElementConstraint, owner_);
        SceneElementConstraint* k = scene_->findElement(id)->asConstraint();
        k->setup(c.mode, other_, 0);
        k->update(33);
        const Matrix44 got = pending(owner_);
        const Matrix44& pos = c.takesPosition ? target : own;
        const Matrix44& axes = c.takesAxes ? target : own;
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[r][i], axes[r][i], 1e-5f) << c.mode << " row " << r;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[3][i], pos[3][i], 1e-5f) << c.mode;
        // Removed so that the next case has a single constraint on the owner.
        scene_->removeElement(id);
    }
}

TEST_F(SceneElementTest, AConstraintWithoutItsTargetLeavesTheOwner) {
    place(owner_, at(1.0f, 2.0f, 3.0f));
    const std::int32_t id = scene_->createElement(kSceneElementConstraint, owner_);
    // This handle finds no object. The update must then write nothing, and the owner keeps its
    // height of 2.
    scene_->findElement(id)->asConstraint()->setup(3, 0x7fff00ff, 0);
    scene_->findElement(id)->update(33);
    EXPECT_FLOAT_EQ(pending(owner_)[3].y, 2.0f);
}

TEST_F(SceneElementTest, AnAllPartsEffectMarksTheOwnerAndPausesIt1850MsLater) {
    const std::int32_t id = scene_->createElement(kSceneElementEffect, owner_);
    SceneElementEffect* effect = scene_->findElement(id)->asEffect();
    // With these arguments the effect covers all parts: it marks the owner with a flag bit and
    // sets play mode 0.
    effect->play(name("e_fire"), 0, 0, 0, 0);
    EXPECT_TRUE(object(owner_)->testFlagBit(SceneElementEffect::kFlagBitAllPartsEffect));
    EXPECT_EQ(effect->playMode, 0);
    // Lists are compared with their earlier size, since other commands may already be waiting in
    // them.
    const std::size_t before = listed(2).size();
    effect->update(1000);
    effect->update(850);  // 1850: not yet past it
    EXPECT_EQ(listed(2).size(), before);
    // The times add up: 1000 + 850 is exactly 1850 and does nothing, and one more millisecond
    // passes the limit. Play mode then goes to -1, which keeps the 5000 ms update below from
    // posting a second pause.
    effect->update(1);
    const std::vector<SceneCommand> posted = listed(2);
    ASSERT_EQ(posted.size(), before + 1);
    EXPECT_EQ(posted.back().id, 41);
    EXPECT_EQ(posted.back().arg(0), owner_);
    EXPECT_EQ(effect->playMode, -1);
    effect->update(5000);
    EXPECT_EQ(listed(2).size(), before + 1);
}

TEST_F(SceneElementTest, AnAllPartsEffectStillPlayingWhenTheSceneGoesLeavesNothingBehind) {
    const std::int32_t id = scene_->createElement(kSceneElementEffect, owner_);
    scene_->findElement(id)->asEffect()->play(name("e_fire"), 0, 0, 0, 0);
    // The scene's teardown deletes the element; its pause request must not outlive the scene.
    delete scene_;
    // Deleting a playing element normally posts a pause. During teardown that command would never
    // be run, so the pool must be empty again afterwards.
    EXPECT_EQ(Scene::commandPoolLiveCount(), 0);
    // The base TearDown expects a scene to take down.
    scene_ = new Scene;
}

TEST_F(SceneElementTest, DeletingAPlayingAllPartsEffectPausesItsOwner) {
    const std::int32_t id = scene_->createElement(kSceneElementEffect, owner_);
    scene_->findElement(id)->asEffect()->play(name("e_fire"), 0, 0, 0, 0);
    const std::size_t before = listed(2).size();
    // The pause comes at once, not after 1850 ms: with the element gone, no later update could
    // post it.
    scene_->removeElement(id);
    const std::vector<SceneCommand> posted = listed(2);
    ASSERT_EQ(posted.size(), before + 1);
    EXPECT_EQ(posted.back().id, 41);
}

TEST_F(SceneElementTest, ASingleEffectNeitherMarksNorPausesTheOwner) {
    const std::int32_t id = scene_->createElement(kSceneElementEffect, owner_);
    SceneElementEffect* effect = scene_->findElement(id)->asEffect();
    // The last two arguments select a single effect that follows the owner as a whole and not one
    // of its joints. Even 5000 ms, well past the all-parts limit, brings no pause.
    effect->play(name("e_fire"), 0, 0, 0x1, 2);
    EXPECT_FALSE(object(owner_)->testFlagBit(SceneElementEffect::kFlagBitAllPartsEffect));
    EXPECT_NE(effect->flags() & SceneElement::kFlagFollowOwner, 0u);
    EXPECT_EQ(effect->flags() & SceneElement::kFlagFollowJoint, 0u);
    const std::size_t before = listed(2).size();
    effect->update(5000);
    EXPECT_EQ(listed(2).size(), before);
}

TEST_F(SceneElementTest, TheEffectsEndDeletesItsElementThroughCommandThree) {
    const std::int32_t id = scene_->createElement(kSceneElementEffect, owner_);
    // The end callback just posts the deletion. The element stays alive until the lists run, so
    // the call doesn't destroy the object it runs on.
    scene_->findElement(id)->asEffect()->onEffectEnd();
    ASSERT_EQ(listed(0).size(), 1u);
    EXPECT_EQ(listed(0)[0].id, 3);
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->findElement(id), nullptr);
}

TEST_F(SceneElementTest, ASoundThatWasNeverValidDoesNotReleaseItsElement) {
    const std::int32_t id = scene_->createElement(kSceneElementSound, owner_);
    SceneElementSound* sound = scene_->findElement(id)->asSound();
    EXPECT_FALSE(sound->play(name("se_step"), 0, 0, 0).valid);  // no sound layer yet
    // An invalid sound alone must not count as an ended one, or an element would be released on
    // its first update before its sound ever started.
    for (int i = 0; i < 3; ++i) scene_->updateElements(33);
    EXPECT_TRUE(listed(0).empty());
    EXPECT_NE(scene_->findElement(id), nullptr);
}

TEST_F(SceneElementTest, ASoundThatWasHeardAndEndedReleasesItsElementOnce) {
    const std::int32_t id = scene_->createElement(kSceneElementSound, owner_);
    SceneElementSound* sound = scene_->findElement(id)->asSound();
    sound->sound.valid = true;  // as the sound layer hands it out while it plays
    // This update sees the sound valid and remembers it. Only then does the later change to
    // invalid mean the end; the second update after it must not post command 3 again.
    scene_->updateElements(33);
    EXPECT_TRUE(listed(0).empty());
    sound->sound.valid = false;
    scene_->updateElements(33);
    scene_->updateElements(33);
    ASSERT_EQ(listed(0).size(), 1u);
    EXPECT_EQ(listed(0)[0].id, 3);
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->findElement(id), nullptr);
}

TEST_F(SceneElementTest, TwoActorElementsOfOneModelGetDifferentEngineNames) {
    const std::int32_t a = scene_->createElement(kSceneElementActor, owner_);
    const std::int32_t b = scene_->createElement(kSceneElementActor, owner_);
    char na[64], nb[64];
    scene_->findElement(a)->asActor()->engineName("c_hero", na, sizeof na);
    scene_->findElement(b)->asActor()->engineName("c_hero", nb, sizeof nb);
    EXPECT_STRNE(na, nb);
    char expected[64];
    // The element's id is part of the name, which keeps two elements with one model apart: id 5
    // would give elemact5.c_hero.
    std::snprintf(expected, sizeof expected, "elemact%d.c_hero", a);
    EXPECT_STREQ(na, expected);
}

TEST_F(SceneElementTest, DeletingAnElementTwicePostsCommandThreeOnce) {
    const std::int32_t id = scene_->createElement(kSceneElementCallback, owner_);
    scene_->releaseElement(id);
    // The first release clears the owner handle and posts the command; this one finds that done
    // and adds nothing. The element can still be found until the lists run.
    scene_->releaseElement(id);
    ASSERT_EQ(listed(0).size(), 1u);
    EXPECT_EQ(listed(0)[0].id, 3);
    EXPECT_EQ(scene_->findElement(id)->ownerHandle(), -1);
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->findElement(id), nullptr);
}

TEST_F(SceneElementTest, EachKindAnswersOnlyItsOwnDowncast) {
    // Runs over the type count, so a kind added later is covered too and must answer none of these
    // downcasts unless it is listed here.
    for (std::int32_t kind = 0; kind < kSceneElementTypeCount; ++kind) {
        SceneElement* e = scene_->findElement(scene_->createElement(kind, owner_));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->asConstraint() != nullptr, kind == kSceneElementConstraint);
        EXPECT_EQ(e->asSound() != nullptr, kind == kSceneElementSound);
        EXPECT_EQ(e->asEffect() != nullptr, kind == kSceneElementEffect);
        EXPECT_EQ(e->asCallback() != nullptr, kind == kSceneElementCallback);
        EXPECT_EQ(e->asActor() != nullptr, kind == kSceneElementActor);
    }
}

}  // namespace
}  // namespace vireo::scene::test
