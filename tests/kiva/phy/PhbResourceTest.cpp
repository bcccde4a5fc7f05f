// Physics resources: the check with its version messages and refusals of damaged images, the
// byte-order conversion against images written directly in both orders, and the rigid and
// cloth builders. Images come from the test tree's PHB writer; mesh blocks from the layout's
// grid builder.
#include "MeshTestSupport.h"
#include <writers/PhbWriter.h>
#include "PhyTestSupport.h"
#include "SkeletonDouble.h"

#include <cmath>
#include <memory>
#include <string>

#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/PlaneCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/SphereCollisions.h>
#include <Kiva/Engine/Kinet/Controller/NodeMemoryPointer.h>
#include <Kiva/Engine/Kinet/Controller/PhbResource.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>

namespace phytest {
namespace {

namespace C = K::Controller;
namespace Cloth = K::ClothDynamics;
using phbtest::PhbWriter;
using Bytes = std::vector<unsigned char>;

// Points carry w 1, so a matrix's translation row moves them; the ray directions further down are
// written with w 0 and only turn.
Vector P(float x, float y, float z) { return Vector(x, y, z, 1.0f); }

// The rows of a shape record's rotation: about x, then y, then z (row vectors).
Matrix44 Rotation(float ax, float ay, float az) {
    const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay), cz = std::cos(az),
                sz = std::sin(az);
    Matrix44 m;
    // These rows are the product X * Y * Z written out, so a vector multiplied from the left turns
    // about x first. With only az at 90 degrees the first row is (0, 1, 0): the x axis goes to y.
    // Swapping the order changes the rows as soon as two angles are nonzero.
    m[0] = Vector(cy * cz, cy * sz, -sy, 0);
    m[1] = Vector(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0);
    m[2] = Vector(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0);
    m[3] = Vector(0, 0, 0, 1);
    return m;
}

// A 16-byte aligned copy of an image, as a resource keeps it.
struct Image {
    // The block count rounds up and leaves at least one spare byte: 32 bytes take three vectors,
    // 40 also take three, and an empty image still has one. Only the first size bytes are the
    // image.
    explicit Image(const Bytes& b) : block(b.size() / 16 + 1), size(b.size()) { std::memcpy(Data(), b.data(), size); }
    unsigned char* Data() { return reinterpret_cast<unsigned char*>(block.data()); }
    // Returns the image bytes without the padding at the end, so the result can be compared
    // directly with the bytes the image was made from.
    Bytes Copy() const {
        const auto* p = reinterpret_cast<const unsigned char*>(block.data());
        return Bytes(p, p + size);
    }
    std::vector<Vector> block;
    std::size_t size;
};

// Shared ground for the image tests: one mesh block that goes into each written image, and the
// rigid bodies a test asks for, which the fixture deletes.
class PhbTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        MeshSource m;
        m.AddFloor(0.0f, 2.0f);
        grid = BuildMesh(m);
    }
    // The bodies come from the world, so they are deleted before the base class tears down what it
    // set up.
    void TearDown() override {
        for (RD::RigidBody* b : bodies) delete b;
        bodies.clear();
        WorldTest::TearDown();
    }
    // Writes an image holding every record kind around the fixture's mesh block. The offsets
    // returned through kinds are byte positions in the image; tests use those of one byte order
    // for the other as well, which works because both images have the same layout.
    Bytes Write(bool big, std::uint32_t version = 284, phbtest::EveryKind* kinds = nullptr) {
        PhbWriter w(big);
        const phbtest::EveryKind k =
            phbtest::WriteEveryKind(w, version, static_cast<const unsigned char*>(grid.Data()), grid.size);
        if (kinds) *kinds = k;
        return w.bytes;
    }
    // Counts the messages that begin with the prefix. Searching backwards from position 0 can
    // match only at the very start, so a prefix appearing later in a message does not count.
    int Reports(const std::string& prefix) const {
        int n = 0;
        for (const auto& m : handler.messages) n += m.first.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // The fixture keeps ownership; a test must not delete the body it gets.
    RD::RigidBody* Body() {
        bodies.push_back(world->CreateRigidBody());
        return bodies.back();
    }
    MeshBlock grid;
    std::vector<RD::RigidBody*> bodies;
};

// Stores the highest byte first whatever the host's order: 0x00FFFFFF becomes 00 FF FF FF.
void PutBig32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
}
// Each of the upper bytes is widened to unsigned before its shift, so a first byte of 0x80 or more
// does not run into the sign bit of an int.
std::uint32_t GetBig32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The four versions sit on both sides of each limit: 280 and 288 are the first and last accepted,
// 279 and 289 the nearest refused, each with its own message.
TEST_F(PhbTest, VersionsOutsideTheRangeAreRefusedWithTheirMessageAndLeftUntouched) {
    struct Case {
        std::uint32_t version;
        const char* message;
    } cases[] = {{279, "PHBデータのバージョンが古くて読み込めません。117H\n"},
                 {280, nullptr},
                 {288, nullptr},
                 {289, "PHBデータのバージョンが新しすぎます。121H\n"}};
    for (bool big : {false, true})
        for (const Case& c : cases) {
            handler.messages.clear();
            Image image(Write(big, c.version));
            // The check converts in place, so the bytes are copied first; a refused image must
            // still equal this copy, in big-endian form too.
            const Bytes before = image.Copy();
            void* accepted = C::CheckPhbHeader(image.Data(), image.size);
            if (c.message) {
                EXPECT_EQ(accepted, nullptr) << c.version;
                EXPECT_TRUE(Said(c.message)) << c.version;
                EXPECT_EQ(image.Copy(), before) << c.version;
            } else {
                EXPECT_EQ(accepted, image.Data()) << c.version;
                EXPECT_TRUE(handler.messages.empty()) << c.version;
                EXPECT_EQ(image.Data()[12], 0) << "the flag reads 0 afterwards";
                // Read in the host's order, the version of a big-endian image comes out right only
                // if the header was converted along with its flag.
                std::uint32_t v;
                std::memcpy(&v, image.Data() + 8, 4);
                EXPECT_EQ(v, c.version);
            }
        }
    EXPECT_EQ(C::CheckPhbHeader(nullptr, 100), nullptr);
    // Any nonzero flag means big-endian; once converted the image reads as little-endian.
    Bytes big = Write(true);
    big[12] = 2;
    Image image(big);
    ASSERT_NE(C::CheckPhbHeader(image.Data(), image.size), nullptr);
    EXPECT_EQ(image.Data()[12], 0);
    const Bytes converted = image.Copy();
    // The first check cleared the flag, so a second one must find nothing to convert. Swapping
    // again would bring back the big-endian bytes.
    ASSERT_NE(C::CheckPhbHeader(image.Data(), image.size), nullptr);
    EXPECT_EQ(image.Copy(), converted);
}

TEST_F(PhbTest, BigEndianImagesConvertToTheirLittleEndianTwinAndBack) {
    phbtest::EveryKind k;
    const Bytes little = Write(false, 284, &k);
    const Bytes big = Write(true, 284);
    ASSERT_EQ(little.size(), big.size());
    ASSERT_NE(little, big);
    // Compares byte by byte outside the spans the writer lists as untouched, each an offset and a
    // length: a span of (100, 4) skips bytes 100 to 103. It counts all differences but keeps the
    // position of the first. The loop runs over the length of a alone, so both images must be
    // equally long, as asserted above.
    auto expectTwins = [&](const Bytes& a, const Bytes& b, const char* what) {
        std::size_t differ = 0, first = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            bool skip = false;
            for (const auto& span : k.untouched) skip |= i >= span.first && i < span.first + span.second;
            if (!skip && a[i] != b[i] && differ++ == 0) first = i;
        }
        EXPECT_EQ(differ, 0u) << what << ": first difference at " << first;
    };
    Image converted(big);
    ASSERT_EQ(C::CheckPhbHeader(converted.Data(), converted.size), converted.Data());
    expectTwins(converted.Copy(), little, "big to little");
    EXPECT_EQ(C::CheckPhbHeader(converted.Data(), converted.size), converted.Data());  // once: the flag reads 0
    expectTwins(converted.Copy(), little, "checked again");

    Image back(little);
    // The last argument names the order wanted, not the order present: 1 turns this little-endian
    // image big-endian, 0 turns a big-endian one little-endian.
    ASSERT_TRUE(C::ConvertPhbByteOrder(back.Data(), back.size, 1));
    expectTwins(back.Copy(), big, "little to big");

    Image round(big);
    ASSERT_TRUE(C::ConvertPhbByteOrder(round.Data(), round.size, 0));
    ASSERT_TRUE(C::ConvertPhbByteOrder(round.Data(), round.size, 1));
    // Compared without skipping any span: after going there and back even the bytes the conversion
    // leaves alone must be as written.
    EXPECT_EQ(round.Copy(), big);
    EXPECT_TRUE(handler.messages.empty());
}

TEST_F(PhbTest, OldMeshBlocksHaveNoItemCount) {
    // A grid of the older version with an item count: the count is read and stored as 0.
    MeshBlock old = grid;
    const std::uint16_t version = 528, items = 3;
    // The block's version lies at byte 12 and its item count at byte 108, both 16 bits wide. They
    // are patched before the image is written, so the writer puts the changed block into the
    // big-endian image.
    std::memcpy(old.Bytes() + 12, &version, 2);
    std::memcpy(old.Bytes() + 108, &items, 2);
    PhbWriter w(true);
    const phbtest::EveryKind k = phbtest::WriteEveryKind(w, 284, old.Bytes(), old.size);
    Image image(w.bytes);
    ASSERT_NE(C::CheckPhbHeader(image.Data(), image.size), nullptr);
    std::uint16_t count;
    std::memcpy(&count, image.Data() + k.meshBlock + 108, 2);
    EXPECT_EQ(count, 0);
    // The version is read back too, which shows that the zero above comes from the rule for old
    // blocks and not from a block that was blanked or left unconverted.
    std::memcpy(&count, image.Data() + k.meshBlock + 12, 2);
    EXPECT_EQ(count, 528);
}

TEST_F(PhbTest, DamagedImagesAreRefusedBeforeAnyByteChanges) {
    phbtest::EveryKind k;
    const Bytes big = Write(true, 284, &k);
    // A case overwrites one 32-bit field. With a target of 0 the value is stored as it stands;
    // otherwise the field is made to lead to the target.
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;  // stored big-endian; "relative" values are made from the target
        std::size_t target;
    };
    // The look-at IK object's nested list: its one element made to reach the object itself.
    const std::size_t ikFirst = k.ikList + std::int32_t(GetBig32(big, k.ikList));
    // References are signed distances from the field that holds them: a field at 60 holding 40
    // leads to 100. Each line here follows one such step, so the field's own position is added
    // every time.
    const std::size_t look = ikFirst + std::int32_t(GetBig32(big, ikFirst));
    const std::size_t nested = look + 12 + std::int32_t(GetBig32(big, look + 12));
    // The header's object list has its reference at byte 60 and its count at 64. The first step
    // reaches the list's first element, the next the object that element refers to, and the one
    // after that the object's own list of shape entries.
    const std::size_t bodyObject = 60 + std::int32_t(GetBig32(big, 60));
    const std::size_t body = bodyObject + std::int32_t(GetBig32(big, bodyObject));
    const std::size_t entries = body + 24 + std::int32_t(GetBig32(big, body + 24));
    const Case cases[] = {
        {"a shape reached twice", entries + 12, 0, k.sphere},
        {"a reference past the end", k.box + 4, 0x00FFFFFF, 0},
        {"a list past the end", 64, 1000, 0},
        {"a nested list leading back to itself", nested, 0, look},
        {"a mesh array past its block", k.meshBlock + 60, 0x00100000, 0},
        {"a mesh collection past its block", k.meshBlock + 44, 0x00F00000, 0},
    };
    for (const Case& c : cases) {
        handler.messages.clear();
        Bytes damaged = big;
        // The difference is taken signed and stored as its bit pattern, so a target before the
        // field works as well: from 200 back to 80 is -120, stored as 0xFFFFFF88.
        PutBig32(damaged, c.at, c.target ? std::uint32_t(std::int32_t(c.target) - std::int32_t(c.at)) : c.value);
        Image image(damaged);
        EXPECT_EQ(C::CheckPhbHeader(image.Data(), image.size), nullptr) << c.name;
        // The image must be checked in full before the first swap. A conversion that stopped at
        // the bad reference would leave the image half in each order, and this comparison would
        // fail.
        EXPECT_EQ(image.Copy(), damaged) << c.name;
        EXPECT_EQ(Reports("[Kinet] PHB image refused"), 1) << c.name;
        // Calling the conversion directly must refuse the same images and leave them alone, so the
        // protection does not depend on going through the header check.
        EXPECT_FALSE(C::ConvertPhbByteOrder(image.Data(), image.size, 0)) << c.name;
        EXPECT_EQ(image.Copy(), damaged) << c.name;
    }
    // A little-endian image is checked as well, though nothing is converted.
    Bytes little = Write(false);
    const std::uint32_t far = 0x00FFFFFF;
    std::memcpy(little.data() + k.box + 4, &far, 4);
    Image image(little);
    EXPECT_EQ(C::CheckPhbHeader(image.Data(), image.size), nullptr);
    // Cut short: every length counts.
    Image cut(Bytes(big.begin(), big.begin() + std::ptrdiff_t(big.size() / 2)));
    EXPECT_EQ(C::CheckPhbHeader(cut.Data(), cut.size), nullptr);
}

// A damaged "VRKTPHB" start is refused in either byte order, the image untouched; byte 7
// is not part of it.
TEST_F(PhbTest, AnImageWithoutItsMagicIsRefusedUntouched) {
    for (const bool bigEndian : {false, true}) {
        // The first, middle and last of the seven letters, so a comparison that stops early or
        // leaves out an end is noticed.
        for (const std::size_t at : {std::size_t(0), std::size_t(3), std::size_t(6)}) {
            SCOPED_TRACE(testing::Message() << (bigEndian ? "big" : "little") << "-endian, byte " << at);
            handler.messages.clear();
            Bytes damaged = Write(bigEndian);
            // The letter Z occurs nowhere in the magic, so the write changes the image at each of
            // the three positions.
            damaged[at] = 'Z';
            Image image(damaged);
            EXPECT_EQ(C::CheckPhbHeader(image.Data(), image.size), nullptr);
            EXPECT_EQ(image.Copy(), damaged);
            EXPECT_EQ(Reports("[Kinet] PHB image refused: no \"VRKTPHB\""), 1);
        }
        Bytes seventh = Write(bigEndian);
        seventh[7] = 'X';
        Image image(seventh);
        EXPECT_NE(C::CheckPhbHeader(image.Data(), image.size), nullptr);
    }
}

TEST_F(PhbTest, AbsentReferencesAndEmptyListsAreNotFollowed) {
    phbtest::EveryKind k;
    Bytes big = Write(true, 284, &k);
    // An empty list's offset may be anything: the IK object of type 4 has one.
    const std::size_t ikFirst = k.ikList + std::int32_t(GetBig32(big, k.ikList));
    // List elements are four-byte references, so 8 bytes on is the third one; its distance counts
    // from that element, not from the start of the list.
    const std::size_t t4 = ikFirst + 8 + std::int32_t(GetBig32(big, ikFirst + 8));
    // The count follows the offset by four bytes. If the writer ever gave this list elements, the
    // offset set below would be a real error and the test would show nothing.
    ASSERT_EQ(GetBig32(big, t4 + 16), 0u);
    // Followed, this distance would lead far past the end of the image; the image can pass only if
    // the zero count is looked at first.
    PutBig32(big, t4 + 12, 0x7FFFFFF0);
    Image image(big);
    EXPECT_EQ(C::CheckPhbHeader(image.Data(), image.size), image.Data());
}

// ---- Builders ---------------------------------------------------------------------------

TEST_F(PhbTest, RigidShapesTakeTheirTypeSizeScaleAndLocalPose) {
    phbtest::EveryKind k;
    Image image(Write(false, 284, &k));
    ASSERT_NE(C::CheckPhbHeader(image.Data(), image.size), nullptr);
    RD::RigidBody* body = Body();
    // Three different factors, so an expected size also shows which component it was scaled with:
    // the capsule's 0.2 becomes 0.3 through x, not 0.4 or 0.6.
    const Vector scale(1.5f, 2.0f, 3.0f, 1.0f);
    auto make = [&](std::size_t at) { return C::CreateRigidShape(body, image.Data() + at, &scale, nullptr); };
    RD::Shape* sphere = make(k.sphere);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->GetType(), RD::kSphere);
    EXPECT_FLOAT_EQ(sphere->GetShapeData()->params.x, 0.75f);  // not scaled
    RD::Shape* box = make(k.box);
    EXPECT_EQ(box->GetShapeData()->params.z, 3.0f);
    RD::Shape* capsule = make(k.capsule);
    EXPECT_FLOAT_EQ(capsule->GetShapeData()->params.x, 0.2f * 1.5f);
    EXPECT_FLOAT_EQ(capsule->GetShapeData()->params.y, 3.0f);
    RD::Shape* cylinder = make(k.cylinder);
    EXPECT_FLOAT_EQ(cylinder->GetShapeData()->params.y, 1.5f);
    RD::Shape* plane = make(k.plane);
    EXPECT_EQ(plane->GetShapeData()->params.y, 1.0f);
    RD::Shape* mesh = make(k.mesh);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetType(), RD::kTriangleMesh);
    EXPECT_NE(mesh->GetShapeData()->meshData, nullptr);
    EXPECT_EQ(mesh->GetShapeData()->scale.z, 3.0f);
    EXPECT_EQ(make(k.type6), nullptr);
    EXPECT_EQ(make(k.type9), nullptr);
    EXPECT_EQ(make(k.ellipsoid), nullptr);
    int shapes = 0;
    for (RD::Shape* s = body->GetFirstShape(); s; s = s->GetNext()) ++shapes;
    // Sphere, box, capsule, cylinder, plane and mesh. The three refused types must leave nothing
    // on the body besides returning null.
    EXPECT_EQ(shapes, 6);

    // Rotation about x, then y, then z; the position unscaled in the last row.
    const Matrix44 expected = Rotation(0.1f, 0.2f, 0.3f);
    const Matrix44& local = capsule->GetShapeData()->local;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(local[r][c], expected[r][c], 1e-5f) << r << "," << c;
    // Had the scale been applied to the position, this row would read 0.75, 2 and -0.75.
    EXPECT_EQ(local[3].x, 0.5f);
    EXPECT_EQ(local[3].y, 1.0f);
    EXPECT_EQ(local[3].z, -0.25f);
}

TEST_F(PhbTest, ShapeFromAnImageTakesTheFirstEnabledBodyWithAShape) {
    PhbWriter w(false);
    w.Header(286);
    const float none[3] = {0, 0, 0};
    // Three objects, each ruling out a shortcut: the first is enabled but has no entries, the
    // second has a box but is disabled, the third is enabled with a shape only in its second
    // entry. Taking the box would mean that the enabled state was ignored.
    const std::size_t empty = w.Object(1, "empty", true, 0, 40);
    const std::size_t off = w.Object(1, "off", false, 0, 40);
    const std::size_t on = w.Object(1, "on", true, 0, 40);
    const std::size_t crate = w.Shape(2, "crate", "", 52, none, none);
    const std::size_t drum = w.Shape(4, "drum", "", 48, none, none);
    w.F32(drum + 40, 0.5f), w.F32(drum + 44, 2.0f);
    // A shape entry takes 12 bytes and begins with the reference to its shape, which is why the
    // second entry of the next list is filled at e2 + 12.
    const std::size_t e1 = w.Take(12);
    w.Ref(e1, crate);
    w.List(off + 24, e1, 1);
    const std::size_t e2 = w.Take(24);
    w.Ref(e2 + 12, drum);  // the first entry has no shape
    w.List(on + 24, e2, 2);
    w.Objects({empty, off, on});
    Image image(w.bytes);
    RD::Shape* s = C::CreateShapeFromPhb(Body(), image.Data(), image.size, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetType(), RD::kCylinder);
    // The same image with an earlier version must yield no shape, so this call applies the version
    // check itself and does not rely on a caller having done it.
    std::uint32_t old = 279;
    std::memcpy(image.Data() + 8, &old, 4);
    EXPECT_EQ(C::CreateShapeFromPhb(Body(), image.Data(), image.size, nullptr, nullptr), nullptr);
}

// Handles relative to wherever the image lies now.
struct OffsetResolver : C::NodeMemoryPointer {
    // A handle is the byte distance from base, so it stays valid when the image is copied
    // elsewhere and base is set to the new place.
    const void* ToPointer(Handle h) const override { return base + h; }
    // The reverse of ToPointer for the same base; the pointer must not lie before base.
    Handle ToOffset(const void* p) const override { return Handle(static_cast<const unsigned char*>(p) - base); }
    const unsigned char* base = nullptr;
};

TEST_F(PhbTest, AMeshStoredThroughAResolverIsReadWhereTheImageMoved) {
    phbtest::EveryKind k;
    Image first(Write(true, 284, &k));
    ASSERT_NE(C::CheckPhbHeader(first.Data(), first.size), nullptr);
    OffsetResolver resolver;
    // The base has to be set before the shape is created, because creation may already turn the
    // mesh address into a handle.
    resolver.base = first.Data();
    RD::RigidBody* body = Body();
    body->SetPosition(P(0, -1, 0));
    RD::Shape* mesh = C::CreateRigidShape(body, first.Data() + k.mesh, nullptr, &resolver);
    ASSERT_NE(mesh, nullptr);
    Image moved(first.Copy());
    resolver.base = moved.Data();
    // Overwriting the old place makes a kept raw pointer show up: it would read 0xCD bytes instead
    // of the floor.
    std::memset(first.Data(), 0xCD, first.size);  // the old place is gone
    auto& c = Core();
    // The order matters: shape poses are computed from the body records, and the trees are built
    // once the poses are current. Casting the ray earlier would test against a state without the
    // body's move to y -1.
    RD::Detail::UpdateBodyMatrices(c.BodyPool().Records(), std::int32_t(c.BodyPool().FlagCount()));
    RD::Detail::UpdateShapePoses(c.ShapePool().Records(), c.WorkPool().Records(),
                                 std::int32_t(c.ShapePool().FlagCount()), c.BodyPool().Records());
    c.BuildTrees();
    const RD::Ray ray{P(0.3f, 5, 0.2f), Vector(0, -1, 0, 0)};
    RD::RaycastHit hit;
    world->Raycast(&hit, &ray, ~0u, 100.0f, nullptr, 0, nullptr);
    EXPECT_EQ(hit.shapeObject, mesh);
    EXPECT_NEAR(hit.distance, 6.0f, 1e-4f);  // the floor at the body's y of -1
}

TEST_F(PhbTest, ADamagedMeshBlockIsReportedAndItsShapeHasNoMesh) {
    // A cell run starting past the cell list: the image's own structure holds, the block not.
    MeshBlock bad = grid;
    std::uint32_t starts;
    std::memcpy(&starts, bad.Bytes() + 20, 4);
    const std::uint32_t past = 0x7FFF;
    // Replaces the tenth entry of the table of 32-bit starts, whose offset within the block was
    // read from byte 20. The block's size and array positions stay as they were, so only a check
    // of the table's contents can notice.
    std::memcpy(bad.Bytes() + starts + 4 * 9, &past, 4);
    for (const bool big : {true, false}) {
        handler.messages.clear();
        PhbWriter w(big);
        const phbtest::EveryKind k = phbtest::WriteEveryKind(w, 284, bad.Bytes(), bad.size);
        Image image(w.bytes);
        // Two levels of checking meet here: the image is accepted because its references and sizes
        // hold, while the bad block is reported by a message of its own and costs only its shape
        // the mesh.
        ASSERT_EQ(C::CheckPhbHeader(image.Data(), image.size), image.Data()) << big;
        EXPECT_TRUE(Said("MeshCachedDetector: GridBinary is not valid!!!")) << big;
        EXPECT_EQ(Reports("[Kinet] PHB image refused"), 0) << big;
        RD::RigidBody* body = Body();
        RD::Shape* mesh = C::CreateRigidShape(body, image.Data() + k.mesh, nullptr, nullptr);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetShapeData()->meshData, nullptr) << big;
        auto& c = Core();
        RD::Detail::UpdateBodyMatrices(c.BodyPool().Records(), std::int32_t(c.BodyPool().FlagCount()));
        RD::Detail::UpdateShapePoses(c.ShapePool().Records(), c.WorkPool().Records(),
                                     std::int32_t(c.ShapePool().FlagCount()), c.BodyPool().Records());
        c.BuildTrees();
        const RD::Ray ray{P(0.3f, 5, 0.2f), Vector(0, -1, 0, 0)};
        RD::RaycastHit hit;
        world->Raycast(&hit, &ray, ~0u, 100.0f, nullptr, 0, nullptr);
        // An index of -1 means that nothing was hit, although the ray would cross the floor of a
        // sound mesh.
        EXPECT_EQ(hit.shape, -1) << big;
        // Both byte orders run in the same world and the body itself lives until TearDown, so its
        // shape is taken off before the next round.
        body->RemoveShape(mesh);
    }
    // The sound block passes quietly.
    handler.messages.clear();
    Image good(Write(true));
    ASSERT_NE(C::CheckPhbHeader(good.Data(), good.size), nullptr);
    EXPECT_TRUE(handler.messages.empty());
}

// Adds a skeleton and an image that has already passed the header check, so the tests can hand its
// records straight to the cloth builder.
class ClothFromPhbTest : public PhbTest {
protected:
    void SetUp() override {
        PhbTest::SetUp();
        // The second argument is the parent's index, -1 for the root, so the joints form a chain
        // and must be added in this order.
        skeleton.AddJoint("joint_a", -1, P(1, 2, 3));
        skeleton.AddJoint("joint_b", 0, P(0, 1, 0));
        skeleton.AddJoint("joint_c", 1, P(0, 0, 1));
        image = std::make_unique<Image>(Write(false, 284, &k));
        ASSERT_NE(C::CheckPhbHeader(image->Data(), image->size), nullptr);
    }
    // The returned pointer owns the collision and is empty when the record's type is refused. The
    // skeleton and the image belong to the fixture and outlive it.
    std::unique_ptr<Cloth::ICollision> Make(std::size_t at, float scale = 1.0f) {
        return std::unique_ptr<Cloth::ICollision>(C::CreateClothCollision(&skeleton, image->Data() + at, scale));
    }
    SkeletonDouble skeleton;
    std::unique_ptr<Image> image;
    phbtest::EveryKind k;
};

TEST_F(ClothFromPhbTest, CapsuleEndsLieAlongTheRotatedAxisScaled) {
    auto c = Make(k.capsule, 1.5f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetKind(), Cloth::kCapsuleCollisionKind);
    auto* capsule = static_cast<Cloth::CapsuleCollision*>(c.get());
    EXPECT_FLOAT_EQ(capsule->GetRadius(), 0.2f * 1.5f);
    const Matrix44 rot = Rotation(0.1f, 0.2f, 0.3f);
    const Vector& s = capsule->GetLocalStart();
    const Vector& e = capsule->GetLocalEnd();
    for (int a = 0; a < 3; ++a) {
        const float origin = a == 0 ? 0.5f : a == 1 ? 1.0f : -0.25f;
        // Row 1 of the rotation is the turned y axis: the start lies on its positive side, the end
        // on its negative side. The centre stays at the record's position, unscaled, while the
        // distance to each end is 1.5 at this scale.
        EXPECT_NEAR(s[a], origin + 1.5f * rot[1][a], 1e-5f);
        EXPECT_NEAR(e[a], origin - 1.5f * rot[1][a], 1e-5f);
    }
    // Created at the joint's world position of its ends (joint_a at (1, 2, 3), unrotated).
    Vector ws, we;
    // The ends must be right in the world directly after creation, without an update step: the
    // joint's translation adds 1 to x and 3 to z.
    capsule->GetEnds(&ws, &we);
    EXPECT_NEAR(ws.x, s.x + 1.0f, 1e-5f);
    EXPECT_NEAR(we.z, e.z + 3.0f, 1e-5f);
    EXPECT_EQ(c->switchMarker, 'w');  // "limb_w"
    // The sum comes to 0x3C020202: the repeated 2 lands in all four bytes and is added to the 0x3A
    // of the top one.
    EXPECT_EQ(c->pushMode, 0x3A000000u + 2u * 0x01010101u);  // C
}

TEST_F(ClothFromPhbTest, EveryTypeMakesItsKindAndOthersAreRefused) {
    // A marker of 0 stands for a collision whose name does not mark it.
    struct Case {
        std::size_t at;
        std::uint32_t kind;
        char marker;
    };
    PhbWriter extra(false);
    const Case cases[] = {
        {k.sphere, Cloth::kSphereCollisionKind, 0},
        {k.ellipsoid, Cloth::kInsideEllipsoidCollisionKind, 0},
        {k.plane, Cloth::kPlaneCollisionKind, 0},
        {k.lockPlane, Cloth::kLockPlaneCollisionKind, 0},
        {k.twoJointCapsule, Cloth::kInsideCapsuleCollisionKind, 'w'},
        {k.threePointPlane, Cloth::kThreePointPlaneCollisionKind, 0},  // "_w" alone does not mark
    };
    for (const Case& c : cases) {
        auto made = Make(c.at);
        ASSERT_NE(made, nullptr) << c.kind;
        EXPECT_EQ(made->GetKind(), c.kind);
        EXPECT_EQ(made->switchMarker, c.marker) << c.kind;
    }
    // The plane takes its attributes and, with flag bit 1, its drawing size.
    auto plane = Make(k.plane);
    // As with the capsule, the repeated 2 is added in every byte: 0x07000000 becomes 0x09020202.
    EXPECT_EQ(plane->pushMode, 0x07000000u + 2u * 0x01010101u);
    EXPECT_FLOAT_EQ(static_cast<Cloth::PlaneCollision*>(plane.get())->GetDrawSize(), 3.5f);
    // A sphere keeps its joint-local centre and starts at the joint.
    auto sphere = Make(k.sphere);
    // The cast is valid because this record was shown above to make a plain sphere collision.
    auto* s = static_cast<Cloth::SphereCollision*>(sphere.get());
    EXPECT_EQ(s->GetLocalCenter().y, 1.0f);
    EXPECT_FLOAT_EQ(s->GetRadius(), 0.75f);
    EXPECT_FLOAT_EQ(s->friction, 0.3f);  // A
    // Types no cloth collision has.
    for (std::size_t at : {k.box, k.cylinder, k.mesh, k.type6, k.type9}) {
        // Cleared for each type, so the message found below belongs to this refusal and not to an
        // earlier one.
        handler.messages.clear();
        EXPECT_EQ(Make(at), nullptr);
        EXPECT_TRUE(Said("クロス/ボーン物理で使用できないシェイプタイプが指定されています。\n"));
    }
}

TEST_F(ClothFromPhbTest, TheInsideByteChoosesTheInsideSphere) {
    // The byte is set after the header check, directly in the checked image; the builder reads it
    // from the record. As written, the same record makes an ordinary sphere.
    image->Data()[k.sphere + 56] = 1;
    auto c = Make(k.sphere);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetKind(), Cloth::kInsideSphereCollisionKind);
}

}  // namespace
}  // namespace phytest
