// Packed joint streams in both record layouts, written big-endian by the fixture writer into
// the "SpuBinary" chunk of real motion binaries and played through the controller on a real
// skeleton: conversion, the joint map, the three evaluation modes, and damaged streams.
#include <Kiva/Engine/Dw/Animation/PackedJointStream.h>

#include <array>
#include <cstring>

#include "AnimationTestSupport.h"
#include <writers/PackedStreamWriter.h>

namespace {

using namespace animtest;
using packtest::Entry;
using packtest::Record;
using packtest::Stream;

// Motion flag bits used here. LoadStream sets the layout bit or the second-name bit to suit the
// stream it is given; the deferred and additive bits come from the tests that need them.
constexpr std::uint32_t kLayoutA = 1u << 4;
constexpr std::uint32_t kSubNames = 1u << 3;
constexpr std::uint32_t kDeferred = 1u << 6;
constexpr std::uint32_t kAdditive = 1u << 0;

// Two key lists with two-byte values. Apart from the 0, none of them reads the same with its bytes
// swapped, so a swap missed during conversion changes the curve.
motiontest::CompressedStream Ramp16() {
    return motiontest::CompressedStream{true, 1.0f, 2.0f, {{{0, 0}, {20, 0x7FFF}, {254, 0x3FFF}}, {{30, 0x8FFF}}}};
}
// The counterpart to Ramp16: a single key list whose values fit in one byte each.
motiontest::CompressedStream Steps8() {
    return motiontest::CompressedStream{false, -0.5f, 1.0f, {{{3, 0x10}, {12, 0xF0}, {40, 0x7F}}}};
}
// The seed shifts one component in three of the keys, so joints built from different seeds turn
// differently and a mix-up between their rotations shows.
std::vector<std::vector<std::uint64_t>> Turns(int seed) {
    using motiontest::QuantisedKey;
    return {{QuantisedKey(20000 + seed, 1234567, 2, 0), QuantisedKey(90000, 3000000 + seed, 8, 9)},
            {QuantisedKey(70000, 40000, 1, 3 + seed)}};
}

// The same joint animation as a packed record and as a curve channel.
struct Pair {
    // Built with identifier 0. The test copies the record and fills in the identifier, because the
    // right one depends on the layout being written.
    Record record;
    // Becomes one of the seven channels of the joint's target in the curve motion, at the same
    // column as the record.
    Channel channel;
};

// The keys are spelled out twice, as value and frame for the record and again for the channel.
// Change both together, or the comparison fails for a reason that has nothing to do with the
// stream.
Pair Linear(std::uint8_t type) {
    Pair p{packtest::Linear(type, 0, {{1.5f, 0}, {-2.0f, 10}, {4.0f, 25}}), Channel{}};
    p.channel.code = 4;
    p.channel.keys16 = {{1.5f, 0, 0}, {-2.0f, 10, 0}, {4.0f, 25, 0}};
    return p;
}
Pair Constant(std::uint8_t type, float v) { return {packtest::Constant(type, 0, v), Const(v)}; }
Pair Rest(std::uint8_t type) { return {packtest::Rest(type, 0), RestPose()}; }
// Both sides take the same key data, so a difference in the pose can only come from how it is
// stored or played.
Pair Compressed(std::uint8_t type, const motiontest::CompressedStream& s) {
    Pair p{packtest::Compressed(type, 0, s), Channel{}};
    p.channel.code = 10;
    p.channel.streams = {s};
    return p;
}
// The last argument of Quantised and the channel's wMode are both true for type 1 and false for
// type 0, so record and curve describe the same form of rotation. Turns is called with the same
// seed for each side.
Pair Rotation(std::uint8_t type, int seed) {
    Pair p{packtest::Quantised(0, Turns(seed), type == 1), Channel{}};
    p.record.type = type;
    p.channel.code = 5;
    p.channel.quantised = Turns(seed);
    p.channel.wMode = type == 1;
    return p;
}

// Per joint: tx, ty, tz, sx, sy, sz, then its rotation. Every record type appears.
std::vector<std::array<Pair, 7>> EveryType() {
    // A type also fixes the component it drives. Compressed types start at 4, constant ones at 11
    // and rest ones at 21, each running tx, ty, tz, sx, sy, sz; linear ones are 17 to 19 for tx,
    // ty, tz. Constant 12 is therefore 11 + 1, ty, and has to stand in the second column. A type
    // in the wrong column would be compared with the curve of another component.
    return {
        {Compressed(4, Ramp16()), Constant(12, 0.25f), Linear(19), Rest(24), Compressed(8, Steps8()),
         Constant(16, 1.5f), Rotation(1, 0)},
        {Constant(11, 7.0f), Linear(18), Rest(23), Compressed(7, Ramp16()), Constant(15, 0.75f), Rest(26),
         Rotation(0, 5)},
        {Linear(17), Rest(22), Compressed(6, Steps8()), Constant(14, 2.0f), Rest(25), Compressed(9, Ramp16()),
         Rest(27)},
        {Rest(21), Compressed(5, Steps8()), Constant(13, -3.0f), Compressed(7, Steps8()), Constant(15, 0.5f),
         Rest(26), Rotation(0, 9)},
    };
}

// Tests describe a Stream and bind it through PlayStream or LoadStream. They then call Scramble,
// so that a component nothing writes keeps a known value, and pose the skeleton either with
// Direct, through the controller, or by calling an apply method on a track.
class PackedStreamTest : public AnimationRuntimeTest {
protected:
    // Four joints carrying the second name "Body", with rest poses worth telling apart.
    skltest::Skeleton MakeSkeleton() override {
        skltest::Skeleton s = skltest::Chain(4);
        for (int i = 0; i < 4; ++i) {
            s.nodes[i].second = "Body";
            // Joint 2, for example, rests at y 1.5 and z -2 with scale x 1.5 and scale z 1; the
            // blend check works from these numbers.
            s.nodes[i].translation[1] = 0.5f * float(i + 1);
            s.nodes[i].translation[2] = -1.0f * float(i);
            s.nodes[i].scale[0] = 1.0f + 0.25f * float(i);
            s.nodes[i].scale[2] = 2.0f - 0.5f * float(i);
        }
        return s;
    }
    // The record identifier that reaches joint j: its name hash in layout A, in layout B the
    // name id of the target numbered j below (whose second name is "Body").
    std::uint32_t Id(bool layoutA, int j) const { return layoutA ? sk_->GetJoints()[j]->GetNameHash() : std::uint32_t(j); }
    // Layout B resolves through the targets of the track: "Body" (string 0), "n1", "n2", "n3"
    // (strings 1-3), each with second name "Body", so name id k is joint k.
    static std::vector<Target> LayoutBTargets(const std::string& type = "Curve") {
        std::vector<Target> targets;
        // The order matters: it decides which string number each name gets, and those numbers are
        // the identifiers that layout B records carry.
        for (const char* name : {"Body", "n1", "n2", "n3"}) {
            Target t;
            t.type = type;
            t.name = name;
            t.subName = "Body";
            targets.push_back(t);
        }
        return targets;
    }
    A::AnimationResourceNode* LoadStream(const Stream& s, std::uint32_t flags = 0, std::vector<Target> targets = {},
                                         std::vector<std::string> tracks = {}) {
        Motion m;
        m.endFrame = 60.0f;
        // The flag has to agree with the layout byte inside the stream. A stream whose byte says
        // otherwise is dropped, as one of the damaged cases shows.
        m.flags = flags | (s.layoutA ? kLayoutA : kSubNames);
        m.tracks = std::move(tracks);
        // Layout A finds joints by name hash and can do without targets. Layout B has nothing to
        // resolve its identifiers through unless some are supplied, so an empty list is filled in.
        if (targets.empty() && !s.layoutA) targets = LayoutBTargets();
        m.targets = std::move(targets);
        m.spu = true;
        m.spuStream = packtest::WriteStream(s).bytes;
        return Load(m);
    }
    // The layer stays with the controller until RemoveLayer is called, which the tests that loop
    // over layouts do before they bind the next stream.
    A::MotionControlLayer* PlayStream(const Stream& s, std::uint32_t flags = 0) {
        A::MotionControlLayer* layer = controller_->AddLayer();
        controller_->BindMotion(layer, LoadStream(s, flags));
        return layer;
    }
    // Sets every joint to the same recognisable pose.
    void Scramble() {
        for (int j = 0; j < 4; ++j) {
            SG::JointPose& p = Pose(j);
            // Translation x is 10 + j, so it is the one value that differs between joints: joint 2
            // starts at 12. A write that lands on the wrong joint can be told from the right one.
            p.translation = Math::Vector(10.0f + j, 20.0f, 30.0f, 1.0f);
            p.rotation = Math::Vector(0.0f, 0.6f, 0.0f, 0.8f);
            p.scale = Math::Vector(3.0f, 4.0f, 5.0f, 1.0f);
        }
    }
    // Puts the layer alone in a stack and runs a frame, then checks that the controller did not go
    // into blend mode. A failed assertion leaves just this helper; the calling test carries on.
    void Direct(A::MotionControlLayer* layer, float time) {
        layer->SetTime(A::TimeValue{0, time});
        A::MotionLayerStack stack;
        stack.AddLayer(layer, 0, 1);
        Frame(stack);
        ASSERT_FALSE(controller_->IsBlendMode());
    }
    // Pass true for a rotation record. Entries are marked as holding rotations or translations and
    // scales, and a rotation type in the other kind of entry makes the whole stream invalid.
    static Entry Single(const Record& r, bool rotation = false) {
        Entry e;
        e.rotation = rotation;
        e.records = {r};
        return e;
    }
};

// The expected pose is not written down: it comes from playing the curve motion through the same
// controller, on the same skeleton, from the same scrambled start. The two runs differ only in
// where the animation is stored.
TEST_F(PackedStreamTest, EveryRecordTypePlaysAsTheSameCurvesWouldInBothLayouts) {
    const auto table = EveryType();
    // The curve form: one target per joint, named, with the same channels.
    Motion curves;
    curves.endFrame = 60.0f;
    for (int j = 0; j < 4; ++j) {
        Target t = T("j" + std::to_string(j), 0x0177, {});
        for (int c = 0; c < 7; ++c) t.channels.push_back(table[j][c].channel);
        curves.targets.push_back(t);
    }
    A::MotionControlLayer* curveLayer = Play(curves);
    for (bool layoutA : {true, false}) {
        SCOPED_TRACE(layoutA ? "layout A" : "layout B");
        Stream s;
        s.layoutA = layoutA;
        // The 28 records are split in two, 24 for translation and scale and 4 for rotation,
        // because an entry holds one kind or the other.
        Entry translations, rotations;
        rotations.rotation = true;
        for (int j = 0; j < 4; ++j) {
            for (int c = 0; c < 7; ++c) {
                Record r = table[j][c].record;
                r.id = Id(layoutA, j);
                (c == 6 ? rotations : translations).records.push_back(r);
            }
        }
        s.groups = {{translations, rotations}};
        A::MotionControlLayer* packed = PlayStream(s);
        ASSERT_NE(packed->GetPackedStreamWorkspace(), nullptr);
        // A clear flag means that the bytes are no longer in stored order. Were it still set, a
        // later conversion would be due.
        EXPECT_FALSE(packed->GetResource()->GetFlags() & A::AnimationResourceNode::kStreamBigEndian);
        // The times fall on linear keys (0 and 10), between two of them (3.5) and beyond the last
        // at 25 (31.25, 40 and 58), so interpolation and the behaviour after the end are both
        // compared.
        for (float time : {0.0f, 3.5f, 10.0f, 31.25f, 40.0f, 58.0f}) {
            SCOPED_TRACE(time);
            std::array<SG::JointPose, 4> expected;
            Scramble();
            Direct(curveLayer, time);
            // Pose gives access to the live joint, so the curve result has to be copied out before
            // Scramble and the packed layer overwrite it.
            for (int j = 0; j < 4; ++j) expected[j] = Pose(j);
            Scramble();
            Direct(packed, time);
            for (int j = 0; j < 4; ++j) {
                SCOPED_TRACE(j);
                ExpectNear(Pose(j).translation, expected[j].translation);
                ExpectNear(Pose(j).scale, expected[j].scale);
                ExpectSameRotation(Math::Quaternion(Pose(j).rotation.x, Pose(j).rotation.y, Pose(j).rotation.z,
                                                    Pose(j).rotation.w),
                                   Math::Quaternion(expected[j].rotation.x, expected[j].rotation.y,
                                                    expected[j].rotation.z, expected[j].rotation.w));
            }
        }
        // The curve layer is kept, since the second layout is compared with it too.
        controller_->RemoveLayer(packed);
    }
}

TEST_F(PackedStreamTest, ModesAndUnmappedRecords) {
    for (bool layoutA : {true, false}) {
        SCOPED_TRACE(layoutA ? "layout A" : "layout B");
        // A rotation record whose joint is not in the skeleton changes no joint.
        {
            Stream s;
            s.layoutA = layoutA;
            // Neither identifier leads to a joint: the hash belongs to none of the four, and 40
            // lies beyond the name ids that the default targets provide.
            Record r = packtest::Quantised(layoutA ? 0x1234567u : 40u, Turns(1));
            s.groups = {{Single(r, true)}};
            A::MotionControlLayer* layer = PlayStream(s);
            // The miss is settled when the motion is bound, before anything is evaluated: the
            // record's slot holds the no-joint value.
            EXPECT_EQ(layer->GetPackedStreamWorkspace()->slots[0], A::kNoJointSlot);
            Scramble();
            Direct(layer, 5.0f);
            for (int j = 0; j < 4; ++j) {
                ExpectNear(Pose(j).rotation, Math::Vector(0.0f, 0.6f, 0.0f, 0.8f));
                ExpectNear(Pose(j).translation, Math::Vector(10.0f + j, 20.0f, 30.0f, 1.0f));
            }
            controller_->RemoveLayer(layer);
        }
        // Replace mode with one constant translation x moves only x.
        {
            Stream s;
            s.layoutA = layoutA;
            s.groups = {{Single(packtest::Constant(11, Id(layoutA, 2), 6.0f))}};
            A::MotionControlLayer* layer = PlayStream(s);
            Scramble();
            Direct(layer, 0.0f);
            ExpectNear(Pose(2).translation, Math::Vector(6.0f, 20.0f, 30.0f, 1.0f));
            ExpectNear(Pose(2).scale, Math::Vector(3.0f, 4.0f, 5.0f, 1.0f));
            // Blend at 0.25: x a quarter of the way to the record, y and z to the rest pose;
            // the scale, which no record names, a quarter of the way to the rest scale.
            Scramble();
            // The track is called directly, past the controller, so that the weight can be chosen
            // freely. The joint map has to be passed along, since the track needs it to turn
            // records into joints.
            layer->GetTrack(0)->ApplyBlend(0.0f, 0.25f, layer->GetPackedStreamWorkspace());
            const SG::JointPose& p = Pose(2);
            // Works out to (10.5, 15.375, 22): x goes from 12 towards the record's 6, y from 20
            // towards the rest value 1.5, z from 30 towards -2.
            ExpectNear(p.translation, Math::Vector(12.0f + 0.25f * (6.0f - 12.0f), 20.0f + 0.25f * (1.5f - 20.0f),
                                                   30.0f + 0.25f * (-2.0f - 30.0f), 1.0f));
            // Works out to (2.625, 3.25, 4), from (3, 4, 5) towards the rest scale (1.5, 1, 1).
            ExpectNear(p.scale, Math::Vector(3.0f + 0.25f * (1.5f - 3.0f), 4.0f + 0.25f * (1.0f - 4.0f),
                                             5.0f + 0.25f * (1.0f - 5.0f), 1.0f));
            controller_->RemoveLayer(layer);
        }
        // Additive at 0.5: a scale record of 1.0 multiplies that scale by 1.5 and a
        // translation record adds half of itself.
        {
            Stream s;
            s.layoutA = layoutA;
            Entry e;
            e.records = {packtest::Constant(15, Id(layoutA, 1), 1.0f), packtest::Constant(13, Id(layoutA, 1), 4.0f)};
            s.groups = {{e}};
            A::MotionControlLayer* layer = PlayStream(s, kAdditive);
            ASSERT_TRUE(layer->IsAdditive());
            Scramble();
            layer->GetTrack(0)->ApplyAdditive(0.0f, 0.5f, layer->GetPackedStreamWorkspace());
            // Scale y becomes 4 x (1 + 0.5 x 1) = 6, and below it translation z becomes 30 + 0.5 x
            // 4 = 32. Unlike blending, additive mode leaves components without a record where they
            // were, rather than pulling them towards the rest pose.
            ExpectNear(Pose(1).scale, Math::Vector(3.0f, 6.0f, 5.0f, 1.0f));
            ExpectNear(Pose(1).translation, Math::Vector(11.0f, 20.0f, 32.0f, 1.0f));
            controller_->RemoveLayer(layer);
        }
    }
}

TEST_F(PackedStreamTest, JointMapSlotsAndEntriesOverSeveralJoints) {
    // L = 0 owns 8 slots and L = 8 owns 16; padding slots hold no joint.
    Stream s;
    Entry nine;
    // The joints repeat in a cycle of four, so a slot's content differs from its position from k =
    // 4 on, and a map that merely counted upwards would fail.
    for (int k = 0; k < 9; ++k) nine.records.push_back(packtest::Constant(11, Id(true, k % 4), float(k)));
    s.groups = {{Single(packtest::Constant(12, Id(true, 3), 1.0f)), nine}};
    A::MotionControlLayer* layer = PlayStream(s);
    const A::PackedStreamWorkspace* map = layer->GetPackedStreamWorkspace();
    ASSERT_NE(map, nullptr);
    // One record is rounded up to 8 slots and nine are rounded up to 16, which makes 24.
    ASSERT_EQ(map->count, 24u);
    EXPECT_EQ(map->slots[0], 3);
    for (int k = 1; k < 8; ++k) EXPECT_EQ(map->slots[k], A::kNoJointSlot) << k;
    // The second entry starts at slot 8, after the padding of the first. Its record k = 5 sits in
    // slot 13 and holds joint 1.
    for (int k = 0; k < 9; ++k) EXPECT_EQ(map->slots[8 + k], k % 4) << k;
    for (int k = 17; k < 24; ++k) EXPECT_EQ(map->slots[k], A::kNoJointSlot) << k;
    controller_->RemoveLayer(layer);

    // Layout B: one entry whose records address two joints writes both.
    Stream b;
    b.layoutA = false;
    Entry two;
    // Types 11 and 13 set x and z of joint 1, and type 12 sets y of joint 3. The joint therefore
    // has to be looked up per record, not once per entry.
    two.records = {packtest::Constant(11, 1, 5.0f), packtest::Constant(13, 1, 6.0f), packtest::Constant(12, 3, 7.0f)};
    b.groups = {{two}};
    layer = PlayStream(b);
    Scramble();
    Direct(layer, 0.0f);
    ExpectNear(Pose(1).translation, Math::Vector(5.0f, 20.0f, 6.0f, 1.0f));
    ExpectNear(Pose(3).translation, Math::Vector(13.0f, 7.0f, 30.0f, 1.0f));
    // Joint 2 lies between the two that are addressed and must keep its scrambled value.
    ExpectNear(Pose(2).translation, Math::Vector(12.0f, 20.0f, 30.0f, 1.0f));
    // This motion sets up no curve channels, so the binding reported here has to come from the
    // packed stream.
    EXPECT_TRUE(layer->GetTrack(0)->HasAnyBinding());
}

TEST_F(PackedStreamTest, LayoutADefersScaleToTheFinalizeStep) {
    Stream s;
    s.groups = {{Single(packtest::Constant(14, Id(true, 0), 2.0f))}};
    A::MotionControlLayer* layer = PlayStream(s, kDeferred);
    ASSERT_TRUE(layer->NeedsFinalize());
    Scramble();
    // The frame is stepped by hand instead of through Direct, so that the pose can be examined
    // after Evaluate and before FinalizeIfPending.
    layer->SetTime(A::TimeValue{0, 0.0f});
    A::MotionLayerStack stack;
    stack.AddLayer(layer, 0, 1);
    stack.UpdateFades();
    stack.Resolve();
    controller_->Evaluate(stack);
    // Held for the finalize step: the scale is untouched, the target kept with its weight.
    ExpectNear(Pose(0).scale, Math::Vector(3.0f, 4.0f, 5.0f, 1.0f));
    EXPECT_TRUE(Pose(0).flags & SG::kPoseDeferredScaleA);
    // With a single layer in the stack just the first of the two deferred flags is raised.
    EXPECT_FALSE(Pose(0).flags & SG::kPoseDeferredScaleB);
    controller_->FinalizeIfPending();
    // Finalizing writes the held x and leaves y and z, which no record names, as they were.
    ExpectNear(Pose(0).scale, Math::Vector(2.0f, 4.0f, 5.0f, 1.0f));
    EXPECT_FALSE(Pose(0).flags & (SG::kPoseDeferredScaleA | SG::kPoseDeferredScaleB));
}

TEST_F(PackedStreamTest, TracksBeyondTheStreamsGroupsPoseNothing) {
    // Five tracks (the skeleton's signature), a stream of two groups.
    Stream s;
    s.groups = {{Single(packtest::Constant(11, Id(true, 0), 4.0f))}, {Single(packtest::Constant(11, Id(true, 1), 5.0f))}};
    A::MotionControlLayer* layer = controller_->AddLayer();
    controller_->BindMotion(layer, LoadStream(s, 0, {}, {"A", "B", "C", "D", "E"}));
    ASSERT_EQ(layer->GetTrackCount(), 5u);
    // Two groups with one record each take 8 slots apiece. The three tracks without a group add
    // none.
    EXPECT_EQ(layer->GetPackedStreamWorkspace()->count, 16u);
    layer->ResetTracks();
    EXPECT_TRUE(layer->IsTrackEnabled(0));
    EXPECT_TRUE(layer->IsTrackEnabled(1));
    EXPECT_FALSE(layer->IsTrackEnabled(2));
    EXPECT_FALSE(layer->IsTrackEnabled(3));
    EXPECT_FALSE(layer->IsTrackEnabled(4));
    Scramble();
    // Every track is applied, the disabled ones included, so a track whose index lies beyond the
    // stream's groups has to cope by itself. Joint 2 keeping its 12 shows that nothing stray was
    // written.
    for (std::uint32_t t = 0; t < 5; ++t) layer->GetTrack(t)->ApplyFull(0.0f, layer->GetPackedStreamWorkspace());
    EXPECT_EQ(Pose(0).translation.x, 4.0f);
    EXPECT_EQ(Pose(1).translation.x, 5.0f);
    EXPECT_EQ(Pose(2).translation.x, 12.0f);
}

// Hand-made defects: each stream is dropped with one report while the motion's curves play.
TEST_F(PackedStreamTest, DamagedStreamsAreDroppedAndTheCurvesStillPlay) {
    struct Case {
        const char* name;
        bool layoutA;
        // Changes the written bytes, finding its place through the offsets that the writer noted
        // down. The lambdas below capture nothing, which is what lets them convert to a plain
        // function pointer.
        void (*damage)(packtest::Stream& s, packtest::WrittenStream& w);
    };
    // Positions used below: byte 0 of the stream is the group count and byte 1 the layout; the
    // first group has its offset at 16 and its entry count at 20. A layout A record keeps its
    // identifier in bytes 0 to 3, a zero in byte 4, its type in byte 5 and a count at 6; layout B
    // has the type in byte 3. An entry takes 8 bytes, beginning with the offset of its records and
    // with the last index in byte 6.
    const Case cases[] = {
        {"group offset past the end", true,
         [](Stream&, packtest::WrittenStream& w) { packtest::PutBE32(w.bytes, 16, std::uint32_t(w.bytes.size() + 8)); }},
        {"group count past the table", true, [](Stream&, packtest::WrittenStream& w) { w.bytes[0] = 200; }},
        {"entry count past the end", false,
         [](Stream&, packtest::WrittenStream& w) { packtest::PutBE32(w.bytes, 20, 0x20000000u); }},
        {"record running past the end", true,
         [](Stream&, packtest::WrittenStream& w) { packtest::PutBE16(w.bytes, w.records[0][0] + 6, 40); }},
        {"last index past the records", false,
         [](Stream&, packtest::WrittenStream& w) { w.bytes[w.groupEntries[0] + 6] = 30; }},
        {"type 3", true, [](Stream&, packtest::WrittenStream& w) { w.bytes[w.records[0][0] + 5] = 3; }},
        {"type 20 in layout B", false, [](Stream&, packtest::WrittenStream& w) { w.bytes[w.records[0][0] + 3] = 20; }},
        {"id with bit 31", true, [](Stream&, packtest::WrittenStream& w) { w.bytes[w.records[0][0]] |= 0x80; }},
        {"non-zero byte 4", true, [](Stream&, packtest::WrittenStream& w) { w.bytes[w.records[0][0] + 4] = 1; }},
        {"zero count field", true,
         [](Stream&, packtest::WrittenStream& w) { packtest::PutBE16(w.bytes, w.records[0][0] + 6, 0); }},
        {"rotation type in a translation entry", true,
         [](Stream&, packtest::WrittenStream& w) { w.bytes[w.records[0][0] + 5] = 27; }},
        {"layout bit against the Header", true, [](Stream&, packtest::WrittenStream& w) { w.bytes[1] = 0; }},
        {"two entries on one record", true,
         [](Stream&, packtest::WrittenStream& w) {
             // The second entry points at the first entry's record: converting it twice
             // would turn its fields back.
             std::memcpy(&w.bytes[w.groupEntries[0] + 8], &w.bytes[w.groupEntries[0]], 4);
         }},
        {"shorter than its header", true, [](Stream&, packtest::WrittenStream& w) { w.bytes.resize(10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s;
        s.layoutA = c.layoutA;
        Entry e;
        e.records = {packtest::Compressed(4, Id(c.layoutA, 2), Ramp16())};
        // Two entries are needed by the case that points both at one record. Both records address
        // joint 2, so any part of the stream that still played would show there.
        s.groups = {{e, Single(packtest::Constant(12, Id(c.layoutA, 2), 9.0f))}};
        packtest::WrittenStream w = packtest::WriteStream(s);
        // The damage is done after writing and before the motion takes the bytes, so the writer
        // itself never sees a bad stream.
        c.damage(s, w);
        Motion m;
        m.endFrame = 60.0f;
        m.flags = (c.layoutA ? kLayoutA : 0) | kSubNames;
        m.targets = LayoutBTargets();
        // The healthy part of the motion: a constant curve on joint 1, which the stream does not
        // address.
        m.targets.push_back(T("j1", 0x1, {Const(42.0f)}));
        m.spu = true;
        m.spuStream = w.bytes;
        // Reports are counted from here, since the log also holds the lines of the earlier cases.
        const std::size_t before = log_.Lines().size();
        A::MotionControlLayer* layer = controller_->AddLayer();
        controller_->BindMotion(layer, Load(m));
        EXPECT_EQ(layer->GetCurveContainer()->GetPackedStream(), nullptr);
        EXPECT_EQ(layer->GetPackedStreamWorkspace(), nullptr);
        std::size_t reports = 0;
        for (std::size_t i = before; i < log_.Lines().size(); ++i)
            reports += log_.Lines()[i].first == 2 && log_.Lines()[i].second.find("packed joint stream") != std::string::npos;
        EXPECT_EQ(reports, 1u);
        // A second build finds no stream either and says nothing more.
        A::MotionCurveContainer* again = layer->GetResource()->BuildCurveContainer();
        EXPECT_EQ(again->GetPackedStream(), nullptr);
        layer->GetResource()->ReleaseCurveContainer(again);
        // Compares the total, so an extra line of any level or wording fails too, not just a
        // second report about the stream.
        EXPECT_EQ(log_.Lines().size(), before + 1);
        Scramble();
        Direct(layer, 0.0f);
        EXPECT_EQ(Pose(1).translation.x, 42.0f);
        // 12 is the scrambled x of joint 2, so neither record of the dropped stream reached it.
        EXPECT_EQ(Pose(2).translation.x, 12.0f);
        controller_->RemoveLayer(layer);
    }
}

// Works on bytes alone, without a skeleton or a controller, so the identifiers 7 and 9 need not
// belong to any joint.
TEST(PackedJointStreamCheck, ConvertedStreamsPassAsLittleEndianAndLayoutsDiffer) {
    Stream s;
    Entry e;
    e.records = {packtest::Quantised(7, Turns(2)), packtest::Rest(27, 9)};
    e.rotation = true;
    Entry t;
    t.records = {packtest::Compressed(5, 7, Ramp16()), packtest::Linear(19, 7, {{1, 2}, {3, 4}})};
    // The second group has no entries, which is valid and must survive the check and the
    // conversion.
    s.groups = {{e, t}, {}};
    for (bool layoutA : {true, false}) {
        s.layoutA = layoutA;
        // Written afresh for each layout, because the conversion below changes the bytes in place.
        std::vector<std::uint8_t> bytes = packtest::WriteStream(s).bytes;
        EXPECT_EQ(A::CheckPackedJointStream(bytes.data(), bytes.size(), layoutA), "");
        EXPECT_NE(A::CheckPackedJointStream(bytes.data(), bytes.size(), !layoutA), "");
        // Converts once, after the checks on the stored form. The check with false as its last
        // argument and the entry counts that follow read the converted bytes.
        layoutA ? A::ConvertPackedJointStreamA(bytes.data()) : A::ConvertPackedJointStreamB(bytes.data());
        EXPECT_EQ(A::CheckPackedJointStream(bytes.data(), bytes.size(), layoutA, false), "");
        std::uint32_t entries = 0;
        A::GetPackedGroupEntries(bytes.data(), 0, entries);
        EXPECT_EQ(entries, 2u);
        A::GetPackedGroupEntries(bytes.data(), 1, entries);
        EXPECT_EQ(entries, 0u);
    }
}

}  // namespace
