// libFuzzer entry over the element-id parser: the input is a whole element-id binary in a
// block of exactly its size. Every query is asked of every element and of the indices just
// outside. Nothing may read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <Kiva/Engine/Dw/SceneGraph/ElementId/ElementIdBinaryParser.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>

namespace {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace EI = ::Varn::Kiva::Engine::Dw::SceneGraph::ElementId;

void Quiet(const char*, int) {}

std::size_t Length(const char* text) { return text ? std::strlen(text) : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SG::logCallback = &Quiet;
    std::vector<unsigned char> block(data, data + size);
    EI::ElementIdBinaryParser parser(block.data(), block.size());
    volatile float sink = 0;
    const int count = parser.GetElementCount();
    for (int i = -1; i <= count; ++i) {
        sink = sink + float(Length(parser.GetJointName(i)) + Length(parser.GetElementName(i))) + parser.GetPosition(i).x +
               parser.GetExtraPoint(i).z + parser.GetInfluencePoint(i).y + parser.GetInfluenceDirection(i).x +
               parser.GetInfluenceFactor(i) + (parser.HasInfluences(i) ? 1.0f : 0.0f);
        for (int j = -1; j <= 4; ++j)
            sink = sink + float(Length(parser.GetInfluenceJointName(i, j))) + parser.GetInfluenceWeight(i, j);
        if (const float* p = parser.GetPositionData(i)) sink = sink + p[2];
        (void)parser.FindElement(parser.GetElementName(i));
    }
    return 0;
}
