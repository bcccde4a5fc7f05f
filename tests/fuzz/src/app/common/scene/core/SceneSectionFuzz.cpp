// libFuzzer entry over the "scene" save section reader. Input: the section's stored area
// (at most 512 bytes), placed in a save image under its header and loaded into the scene,
// which is made once. No read may leave the stored bytes.
#include <app/common/scene/core/Scene.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
using namespace vireo;

class ImageCreator : public Gf::SaveDataCreator {
public:
    std::vector<std::uint8_t> image;
    void load() {
        std::int32_t result = 0;
        for (int i = 0; i < 100 && result == 0; ++i) result = updateLoad();
    }

protected:
    std::int32_t waitWrite(std::uint8_t*, std::int32_t) override { return -1; }
    std::int32_t readData(std::uint8_t* buffer, std::int32_t size) override {
        if (std::int32_t(image.size()) > size) return -2;
        std::memcpy(buffer, image.data(), image.size());
        return std::int32_t(image.size());
    }
};

void putBe32(std::uint8_t* at, std::uint32_t v) {
    at[0] = std::uint8_t(v >> 24), at[1] = std::uint8_t(v >> 16), at[2] = std::uint8_t(v >> 8),
    at[3] = std::uint8_t(v);
}

scene::Scene* theScene() {
    static scene::Scene* made = [] {
        initDebugLog();
        return new scene::Scene;
    }();
    return made;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 2 * std::size_t(scene::Scene::kSaveSize)) size = 2 * std::size_t(scene::Scene::kSaveSize);
    scene::Scene* s = theScene();
    const std::size_t total = ((32 + size + 15) & ~std::size_t(15)) + 32;
    ImageCreator creator;
    creator.image.assign(total, 0);
    FixedName name{};
    scene::Scene::getSaveName(&name);
    std::memcpy(creator.image.data(), name.chars, FixedName::kSize);
    putBe32(creator.image.data() + 16, 2);
    putBe32(creator.image.data() + 20, 1);
    putBe32(creator.image.data() + 28, std::uint32_t(size));
    if (size > 0) std::memcpy(creator.image.data() + 32, data, size);
    creator.registerSerializer(s);
    creator.load();
    creator.unregisterSerializer(s);
    // The static reader over the same bytes must agree on a short record.
    scene::SceneEndRecord record;
    if (scene::Scene::readSaveArea(data, std::int32_t(size < 256 ? size : 256), &record) ==
            scene::Scene::kSaveAreaShort &&
        s->sceneEndRecord().kind != 0)
        __builtin_trap();
    s->setSceneEndRecord({});
    return 0;
}
