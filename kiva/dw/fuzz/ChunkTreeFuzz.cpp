// libFuzzer entry over the chunk tree of model and material data: every chunk is visited (to
// a fixed depth) and its payload fields read, then the model readers run over it. The data is an exact copy, so a read past it is
// one past the allocation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Dw/Renderer/ChunkTree.h>
#include <Kiva/Engine/Dw/Renderer/ModelData.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;

std::uint32_t Visit(const R::ChunkView& chunk, int depth) {
    std::uint32_t sum = 0, word = 0;
    char text[32];
    if (chunk.ReadU32(0, &word)) sum += word;
    if (chunk.ReadU32(16, &word) && chunk.ReadU32(word, &word)) sum += word;
    sum += chunk.ReadText(0, text, sizeof text);
    if (depth == 0) return sum;
    sum += chunk.CountChildren("MDL") + chunk.FindChild("HEAD").IsValid();
    for (R::ChunkView c = chunk.FirstChild(); c.IsValid(); c = c.NextSibling(chunk)) sum += Visit(c, depth - 1);
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const std::vector<std::uint8_t> bytes(data, data + size);
    R::ChunkTree tree(bytes.data(), std::uint32_t(bytes.size()));
    std::uint32_t version = 0;
    std::uint32_t sum = Visit(tree.root, 8) + R::CheckModelHeader(bytes.data(), std::uint32_t(bytes.size()), &version);
    sum += std::uint32_t(R::ReadModelDependencies(tree.root.FindChild("MDLC")).size());
    const R::ModelGrid grid = R::ReadModelGrid(tree.root);
    sum += grid.valid + (grid.cells != nullptr);
    volatile std::uint32_t sink = sum;
    (void)sink;
    return 0;
}
