/*
 * Exercises the material parameter table, which finds a slot by the hash of a parameter name and
 * gives the slot a descriptor and a run of four-float vectors in a shared value area. Slots and
 * vectors run out separately, so the tests watch both counts after a success, a refusal and a
 * removal. The fixture works on the process-wide table filled with its defaults, while the free
 * tests use a heap table or no table. Cached slots, texture parameters and shader parameter maps
 * are checked as users of the same name lookup.
 */
#include "LogCapture.h"

#include <Kiva/Engine/Vfx/Kax/Data/ShaderParameterMap.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/VfxResourceModelManager.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

namespace Material = Varn::Kiva::Engine::Vfx::VfxResourceModel::Material;
using vfxtest::LogCapture;

// The process-wide table with its defaults, destroyed after each test.
class DataTableMapTest : public ::testing::Test {
protected:
    // The order matters: the defaults need a table to go into, and caching looks up names that the
    // defaults have just registered.
    void SetUp() override {
        Material::CreateMaterialParameterTable();
        Material::RegisterDefaultMaterialParameters();
        Material::CacheMaterialParameterIndices();
        table = Material::GetMaterialParameterTable();
    }
    void TearDown() override { Material::DestroyMaterialParameterTable(); }
    // Points to the process-wide table, which TearDown destroys. Each test therefore starts again
    // with the 23 defaults.
    Material::DataTableMap* table = nullptr;
};

// Slot numbers are part of what is checked, so a default inserted in the middle shifts the later
// ones and breaks this test.
TEST_F(DataTableMapTest, TheDefaultsTakeSlots0To22WithTheirValues) {
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Count(), 23u);
    const struct {
        const char* name;
        std::uint8_t slot, sizeCode;
        // The first four floats of the value. For a matrix that is its first row, and for shorter
        // parameters it includes the floats beyond their size: uvofs2 has size code 2 and is
        // followed by 1, 1.
        float value[4];
    } cases[] = {
        {"controlColor", 0, 4, {1, 1, 1, 1}},        {"distortionPivot", 3, 2, {1, 1, 1, 1}},
        {"distortionModelCenter", 7, 4, {0, 0, 0, 1}}, {"fogParam", 8, 3, {0, 100, 1, 1}},
        {"uvofs2", 13, 2, {0, 0, 1, 1}},             {"vfxSoftParticleParam", 20, 4, {1.8f, 1, 1, 1}},
        {"textureMatrix1", 16, 5, {1, 0, 0, 0}},     {"maskingMapInvVPMatrix", 22, 5, {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Material::FindParameterIndex(c.name), c.slot);
        const Material::SlotDescriptor* d = table->GetDescriptor(c.slot);
        EXPECT_EQ(d->sizeCode, c.sizeCode);
        EXPECT_EQ(d->typeCode, 34);
        EXPECT_EQ(d->attribute, 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(table->GetValue(c.slot)[i], c.value[i]);
    }
    const float* matrix = table->GetValue(5);
    // Multiples of 5 are elements 0, 5, 10 and 15, the diagonal, so this is the identity matrix.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(matrix[i], i % 5 == 0 ? 1.0f : 0.0f);
    // Slots 0 to 4 take one vector each and the matrix in slot 5 takes four, so slot 6 starts at
    // vector 9. Slot number and vector number part ways after the first matrix.
    EXPECT_EQ(table->GetDescriptor(6)->firstVector, 4 + 1 + 4);  // after 4 one-vector, then a matrix
    // A filled table is left alone.
    Material::RegisterDefaultMaterialParameters();
    EXPECT_EQ(table->Count(), 23u);
}

TEST_F(DataTableMapTest, CachedSlotsLeaveOutTheSoftParticleAndMaskingParameters) {
    const Material::CachedParameterSlots& slots = Material::GetCachedParameterSlots();
    EXPECT_EQ(slots.controlColor, 0);
    EXPECT_EQ(slots.fogColor, 9);
    EXPECT_EQ(slots.uvofs[3], 14);
    EXPECT_EQ(slots.textureMatrix[0], 15);
    EXPECT_EQ(slots.distortionRotMatrix, 5);
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(&slots);
    // Scans the structure byte by byte, one byte being one slot, so a field added later is covered
    // without naming it here.
    for (std::size_t i = 0; i < sizeof slots; ++i) {
        EXPECT_NE(bytes[i], 20);
        EXPECT_NE(bytes[i], 21);
        EXPECT_NE(bytes[i], 22);
    }
    // 255 is the answer for a name that is not registered.
    EXPECT_EQ(Material::FindParameterIndex("neverRegistered"), 255);
}

TEST_F(DataTableMapTest, LongNamesHashTheirFirst64BytesAndStore63) {
    const std::string name(70, 'q');
    // Cutting the 70 characters to 64 leaves the hash as it is, while cutting to 63 changes it,
    // which fixes the limit from both sides.
    EXPECT_EQ(Material::DataTableMap::Hash(name.c_str()), Material::DataTableMap::Hash(name.substr(0, 64).c_str()));
    EXPECT_NE(Material::DataTableMap::Hash(name.c_str()), Material::DataTableMap::Hash(name.substr(0, 63).c_str()));
    // The hash starts from the prime, unlike the control module hash, which starts from 0. The two
    // give different keys for one name.
    std::uint32_t h = 16777619u;
    for (char c : std::string("ab")) h = (h * 16777619u) ^ static_cast<unsigned char>(c);
    EXPECT_EQ(Material::DataTableMap::Hash("ab"), h);
    Material::SlotDescriptor* d = nullptr;
    ASSERT_EQ(table->AddParameterAnySlot(name.c_str(), 0, 34, 16, &d), Material::kAddOk);
    EXPECT_EQ(std::string(table->GetSlotName(table->SlotOf(d))), name.substr(0, 63));
    // The stored name is one character shorter than the hashed part. The comparison has to allow
    // for that cut, or the same long name would be reported as a conflict.
    EXPECT_EQ(table->AddParameterAnySlot(name.c_str(), 0, 34, 16), Material::kAddRegistered);
}

TEST_F(DataTableMapTest, ASecondRegistrationAnswers2WithTheFirstDescriptor) {
    Material::SlotDescriptor* first = nullptr;
    Material::SlotDescriptor* second = nullptr;
    ASSERT_EQ(table->AddParameterAnySlot("glowColor", 3, 7, 16, &first), Material::kAddOk);
    const std::uint32_t vectors = table->GetVectorsInUse();
    // Attribute, type and size all differ from the first call and are ignored: 64 bytes would need
    // four vectors, yet the count stays the same.
    EXPECT_EQ(table->AddParameterAnySlot("glowColor", 0, 1, 64, &second), Material::kAddRegistered);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->sizeCode, 4);
    EXPECT_EQ(first->attribute, 3);
    EXPECT_EQ(table->GetVectorsInUse(), vectors);
    // The defaults fill slots 0 to 22, so the first free slot is 23. Asking for that slot by
    // number under another name is refused below.
    EXPECT_EQ(table->SlotOf(first), 23u);
    EXPECT_EQ(table->AddParameter("other", 23, 0, 0, 16), Material::kAddSlotUsed);
}

TEST_F(DataTableMapTest, TheValueAreaRunsOutWithoutLeavingAnything) {
    // Fill to 250 vectors in use.
    int n = 0;
    // 16 bytes are one vector, so the count rises by one at a time and stops at exactly 250.
    while (table->GetVectorsInUse() < 250)
        ASSERT_EQ(table->AddParameterAnySlot(("fill" + std::to_string(n++)).c_str(), 0, 34, 16), Material::kAddOk);
    ASSERT_EQ(table->GetVectorsInUse(), 250u);
    EXPECT_EQ(table->AddParameterAnySlot("bigOne", 0, 34, 64), Material::kAddOk);
    EXPECT_EQ(table->GetVectorsInUse(), 254u);
    const std::uint32_t count = table->Count();
    // Remembers the slot the next parameter would get, so that the refused one can be shown not to
    // have kept it.
    const std::int32_t nextFree = [&] {
        for (std::uint32_t s = 0; s < 256; ++s)
            if (!table->IsSlotUsed(s)) return static_cast<std::int32_t>(s);
        return -1;
    }();
    // Four more vectors no longer fit behind the 254 in use. The refusal must leave the count, the
    // name lookup, the slot and the vectors as they were.
    EXPECT_EQ(table->AddParameterAnySlot("bigTwo", 0, 34, 64), Material::kAddNoVectors);
    EXPECT_EQ(table->Count(), count);
    EXPECT_EQ(table->FindDescriptor("bigTwo"), nullptr);
    EXPECT_FALSE(table->IsSlotUsed(static_cast<std::uint32_t>(nextFree)));
    EXPECT_EQ(table->GetVectorsInUse(), 254u);
}

TEST_F(DataTableMapTest, RemovingFreesTheSlotButNotTheVectors) {
    Material::SlotDescriptor* d = nullptr;
    ASSERT_EQ(table->AddParameterAnySlot("temporary", 0, 34, 16, &d), Material::kAddOk);
    const std::uint32_t slot = table->SlotOf(d);
    // Copied now, because the replacement gets the same slot and its descriptor overwrites this
    // one.
    const std::uint8_t vector = d->firstVector;
    EXPECT_TRUE(table->RemoveParameter("temporary"));
    EXPECT_FALSE(table->RemoveParameter("temporary"));
    EXPECT_EQ(Material::FindParameterIndex("temporary"), 255);
    ASSERT_EQ(table->AddParameterAnySlot("replacement", 0, 34, 16, &d), Material::kAddOk);
    EXPECT_EQ(table->SlotOf(d), slot);
    // The slot is reused but the value goes into the next vector. Repeated adding and removing
    // therefore uses up the value area even though slots stay free.
    EXPECT_EQ(d->firstVector, vector + 1);
}

TEST_F(DataTableMapTest, TwoNamesWithOneHashAreRefusedWithResult5) {
    std::unordered_map<std::uint32_t, std::string> seen;
    std::string first, second;
    // Two million names give about 2 * 10^12 pairs against 2^32 keys, so a shared key is to be
    // expected well before the limit. The limit keeps the search finite, and the assertion below
    // reports a failed search.
    for (std::uint32_t i = 0; first.empty() && i < 2000000; ++i) {
        std::string name = "p" + std::to_string(i);
        auto [it, fresh] = seen.emplace(Material::DataTableMap::Hash(name.c_str()), name);
        if (!fresh) first = it->second, second = name;
    }
    ASSERT_FALSE(first.empty());
    LogCapture capture;
    Material::SlotDescriptor* d = nullptr;
    ASSERT_EQ(table->AddParameterAnySlot(first.c_str(), 0, 34, 16), Material::kAddOk);
    const std::uint32_t count = table->Count(), vectors = table->GetVectorsInUse();
    EXPECT_EQ(table->AddParameterAnySlot(second.c_str(), 0, 34, 16, &d), Material::kAddConflict);
    EXPECT_EQ(d, nullptr);
    // The refused name comes first in the message and the registered one second.
    EXPECT_TRUE(capture.Contains("[vfx.w1] [DataTableMap] conflict key error. " + second + ", " + first));
    EXPECT_EQ(table->Count(), count);
    EXPECT_EQ(table->GetVectorsInUse(), vectors);
    // Slots are filled from 0 without gaps here, so the count is also the number of the next slot,
    // which must still be free.
    EXPECT_FALSE(table->IsSlotUsed(count));
}

TEST_F(DataTableMapTest, TextureParametersComeInPairsOfMatrixAndColour) {
    const char* samplers[] = {"diffuse", "mask"};
    // Two slots per sampler. The matrices come first and the colours after them, so for two
    // samplers the colours are at 2 and 3 and not next to their matrices.
    std::uint8_t slots[4] = {};
    EXPECT_EQ(table->AddTextureParameters(samplers, 2, slots), 4u);
    EXPECT_EQ(slots[0], Material::FindParameterIndex("diffuseTexMatrix"));
    EXPECT_EQ(slots[1], Material::FindParameterIndex("maskTexMatrix"));
    EXPECT_EQ(slots[3], Material::FindParameterIndex("maskTexColor"));
    EXPECT_EQ(table->GetDescriptor(slots[0])->sizeCode, 5);
    EXPECT_EQ(table->GetValue(slots[2])[2], 1.0f);
    // Changes the colour so that the second call can be seen to write the default again. Values
    // set by a user do not survive another call for the same samplers.
    table->GetValue(slots[2])[0] = 0.5f;
    std::uint8_t again[4] = {};
    EXPECT_EQ(table->AddTextureParameters(samplers, 2, again), 4u);
    EXPECT_EQ(again[2], slots[2]);
    EXPECT_EQ(table->GetValue(slots[2])[0], 1.0f);  // reset also when already there
}

TEST_F(DataTableMapTest, TextureParametersSkipUnnamedSamplersAndReportAFullTable) {
    const char* samplers[] = {nullptr, "glow"};
    std::uint8_t slots[4] = {};
    // Starts as true, so the check below proves that a successful call writes false.
    bool failed = true;
    EXPECT_EQ(table->AddTextureParameters(samplers, 2, slots, &failed), 2u);
    EXPECT_FALSE(failed);
    // The unnamed sampler leaves no hole: the results of "glow" move up to the first place.
    EXPECT_EQ(slots[0], Material::FindParameterIndex("glowTexMatrix"));
    EXPECT_EQ(Material::FindParameterIndex("(null)TexMatrix"), 255);
    // More rounds than the table has slots. The loop ends at the first refusal, whether slots or
    // vectors run out first.
    for (int i = 0; i < 400; ++i)
        if (table->AddParameterAnySlot(("filler" + std::to_string(i)).c_str(), 0, 34, 16) != Material::kAddOk) break;
    const char* more[] = {"late"};
    EXPECT_EQ(table->AddTextureParameters(more, 1, slots, &failed), 0u);
    EXPECT_TRUE(failed);
}

TEST_F(DataTableMapTest, ShaderParameterMapsNameTheirSlots) {
    namespace Data = Varn::Kiva::Engine::Vfx::Kax::Data;
    // The builder stops the process if the block is not on a 16-byte boundary, which the last
    // check provokes with an address 2 bytes further on.
    struct alignas(16) Block {
        unsigned char bytes[64];
    } block{};
    // The third field decides about unknown names: with 0 the new "sparkle" is accepted, while
    // with 1 the name must already be registered, as controlColor is and "neverSeen" below is not.
    const Data::EffectParameterDescriptor three[] = {{"fogColor", 16, 0}, {"sparkle", 16, 0}, {"controlColor", 16, 1}};
    ASSERT_TRUE(Data::BuildShaderParameterMap(&block, three, 3));
    const auto* header = reinterpret_cast<const Data::ShaderParameterMapHeader*>(&block);
    // 6 bytes of header and three 16-bit indices give 12, with no padding.
    EXPECT_EQ(header->totalSize, 12);
    EXPECT_EQ(header->count, 3);
    EXPECT_EQ(header->headerSize, 6);
    const std::int16_t* indices = Data::ShaderParameterIndices(&block);
    EXPECT_EQ(indices[0], 9);
    EXPECT_EQ(indices[1], Material::FindParameterIndex("sparkle"));
    EXPECT_EQ(indices[2], 0);
    LogCapture capture;
    const Data::EffectParameterDescriptor typed[] = {{"neverSeen", 16, 1}};
    EXPECT_FALSE(Data::BuildShaderParameterMap(&block, typed, 1));
    EXPECT_TRUE(capture.Contains("unknown type."));
    // 8192 bytes are 512 vectors of 16 bytes.
    const Data::EffectParameterDescriptor huge[] = {{"tooBig", 8192, 0}};
    EXPECT_FALSE(Data::BuildShaderParameterMap(&block, huge, 1));  // more vectors than the area holds
    EXPECT_TRUE(capture.Contains("shader parameter map error."));
    EXPECT_DEATH(Data::BuildShaderParameterMap(block.bytes + 2, three, 1), "not 16-byte aligned");
}

TEST(DataTableMapFreeTest, TypeCodesAndAHeapTableWithItsMapOperations) {
    const struct {
        std::uint32_t file;
        // The codes have gaps: 10 and 28 give 255 for no type, 29 and 52 come out 19 lower, 53 and
        // 54 share 34, and 55 has no type again.
        std::uint8_t engine;
    } codes[] = {{0, 0}, {9, 9}, {10, 255}, {28, 255}, {29, 10}, {52, 33}, {53, 34}, {54, 34}, {55, 255}};
    for (const auto& c : codes) EXPECT_EQ(Material::MapParameterTypeCode(c.file), c.engine) << c.file;
    Material::DataTableMap map(4, false);
    EXPECT_EQ(map.GetNeedMemorySize(), Material::DataTableMap::NeedMemorySize(4));
    EXPECT_EQ(Material::DataTableMap::NeedMemorySize(0), 0u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(map.AddParameterAnySlot(("n" + std::to_string(i)).c_str(), 0, 1, 4), 0);
    // The table was made for four parameters, so a fifth is refused although its name is new.
    EXPECT_EQ(map.AddParameterAnySlot("n9", 0, 1, 4), Material::kAddFull);
    EXPECT_EQ(map.GetDescriptor(2)->sizeCode, 1);
    // Unlike removing a single parameter, clearing gives the vectors back too, and slots are
    // handed out from 0 again.
    map.Clear();
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_EQ(map.GetVectorsInUse(), 0u);
    EXPECT_EQ(map.TakeFreeSlot(), 0);
    // A capacity of 4 allows slots 0 to 3, so 4 is the first one outside.
    EXPECT_DEATH(map.MarkSlotUsed(4), "slot beyond the capacity");
    EXPECT_EQ(Material::FindParameterIndex("controlColor"), 255);  // no process-wide table
}

TEST(VfxResourceModelManagerTest, ANewInstanceReplacesTheOldWithItsWordCleared) {
    namespace Model = Varn::Kiva::Engine::Vfx::VfxResourceModel;
    Model::VfxResourceModelManager* first = Model::VfxResourceModelManager::CreateGlobalInstance_Static();
    // Leaves a value behind, so that the 0 in the second instance shows it was cleared even if it
    // lands in the same memory.
    first->word = 7;
    Model::VfxResourceModelManager* second = Model::VfxResourceModelManager::CreateGlobalInstance_Static();
    EXPECT_EQ(Model::VfxResourceModelManager::GetGlobalInstance(), second);
    EXPECT_EQ(second->word, 0u);
    Model::VfxResourceModelManager::DestroyGlobalInstance_Static();
    EXPECT_EQ(Model::VfxResourceModelManager::GetGlobalInstance(), nullptr);
}

}  // namespace
