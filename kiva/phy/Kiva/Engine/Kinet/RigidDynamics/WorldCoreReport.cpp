// The world's memory report: a line for every container that outgrew its initial capacity
// (or was written past its reserved range), then, after an overflow or on request, the full
// listing between two rules. Written through the engine log at level 2.
#include <Kiva/Engine/Kinet/RigidDynamics/WorldCore.h>

#include <cstdarg>
#include <cstdio>

#include <Kiva/Engine/Memory/EngineLog.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {
namespace {

constexpr const char* kRule = "-------------------------------------------------------------------\n";

// Largest used counts ever seen, for the listing.
std::size_t gPeakNodes[4];
// Like the node peaks above, these belong to the process and not to one world. They are raised
// only while a report runs, so a high point between two reports goes unseen.
std::size_t gPeakCentres;
std::size_t gPeakLeaves;

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Line(const char* format, ...) {
    // A longer line is cut to 1023 characters and still terminated by vsnprintf.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ::Varn::Kiva::Engine::EngineLog(text, 2);
}

// Widened to match the %llx in the format strings whatever the pointer size.
unsigned long long Address(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

bool AllZero(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// Whether the last 16 bytes of the reserved range hold anything (a write past the count).
template <class T>
bool TailWritten(Base::Memory::Array<T>& a) {
    // The window is measured in bytes, not elements. Eight 4-byte indices take 32 bytes, so bytes
    // 16 to 31, the last four indices, are tested; with the 16-byte index pairs it is exactly the
    // last entry. Any nonzero byte there counts, whether or not it lies below Size.
    const std::size_t bytes = a.Capacity() * sizeof(T);
    // Also covers an unallocated array, and keeps the subtraction below from pointing before the
    // start.
    if (bytes < 16) return false;
    return !AllZero(reinterpret_cast<const unsigned char*>(a.Data()) + bytes - 16, 16);
}

// Elements from the start, within the reserved range, that are not all zero bytes.
template <class T>
int LeadingUsed(Base::Memory::Array<T>& a) {
    // Counting stops at the first all-zero element even if used ones follow: the indices 3, 0, 7
    // give 1. The scan runs to Capacity, so it does not depend on Size.
    int n = 0;
    for (std::size_t i = 0; i < a.Capacity(); ++i, ++n)
        if (AllZero(reinterpret_cast<const unsigned char*>(a.Data() + i), sizeof(T))) break;
    return n;
}

}  // namespace

// Growth is judged from the current capacities and nothing is remembered about earlier warnings,
// so a container that stays enlarged is reported again on every call.
void WorldCore::DumpMemoryReport() {
    bool over = false;
    // Passes the condition through and latches over when it holds. One warning is enough to bring
    // on the full listing below, and later conditions that fail do not reset it.
    auto fire = [&over](bool condition) { return condition ? (over = true) : false; };
    CollisionPairContainer& pairs = collisionPairContainer_;

    if (fire(TailWritten(pairs.headers)))
        Line("collisionPairContainer_->GetHeader - Memory Over (%d) - %llx\n", int(pairs.headers.Capacity()),
             Address(pairs.headers.Data()));
    if (fire(TailWritten(pairs.primitive)))
        Line("collisionPairContainer_->GetPrimitiveIndexHeader - Memory Over (%d) - %llx\n",
             int(pairs.primitive.Capacity()), Address(pairs.primitive.Data()));
    if (fire(TailWritten(pairs.convex)))
        Line("collisionPairContainer_->GetConvexIndexHeader - Memory Over (%d) - %llx\n", int(pairs.convex.Capacity()),
             Address(pairs.convex.Data()));
    if (fire(TailWritten(pairs.concave)))
        Line("collisionPairContainer_->GetConcaveIndexHeader - Memory Over (%d) - %llx\n",
             int(pairs.concave.Capacity()), Address(pairs.concave.Data()));
    auto& overlapPairs = overlapIndexPairContainer_;
    if (fire(TailWritten(overlapPairs)))
        Line("overlapIndexPairContainer_ - Memory Over (%d) - %llx\n", int(overlapPairs.Capacity()),
             Address(overlapPairs.Data()));
    // Growth is tested apart from the tail check above but prints the same text, so a container
    // that has both grown and filled its tail gives two identical lines.
    if (fire(overlapPairs.Capacity() > kOverlapIndexPairs))
        Line("overlapIndexPairContainer_ - Memory Over (%d) - %llx\n", int(overlapPairs.Capacity()),
             Address(overlapPairs.Data()));
    for (int h = 0; h < 2; ++h)
        if (fire(overlapReportDataContainer_[h].Capacity() > kOverlapReports))
            Line("overlapReportDataContainer_[%d] - Memory Over (%d) - %llx\n", h,
                 int(overlapReportDataContainer_[h].Capacity()), Address(overlapReportDataContainer_[h].Data()));
    if (fire(overlapReportContainer_.Capacity() > kOverlapReports))
        Line("overlapReportContainer_ - Memory Over (%d) - %llx\n", int(overlapReportContainer_.Capacity()),
             Address(overlapReportContainer_.Data()));
    if (fire(TailWritten(overlapReportContainer_)))
        Line("overlapReportContainer_ - Memory Over (%d) - %llx\n", int(overlapReportContainer_.Capacity()),
             Address(overlapReportContainer_.Data()));
    // Construct reserves nothing for the contact report lists, so any capacity at all means they
    // have grown.
    for (int h = 0; h < 2; ++h)
        if (fire(contactReportDataContainer_[h].Capacity() > 0))
            Line("contactReportDataContainer_[%d] - Memory Over (%d) - %llx\n", h,
                 int(contactReportDataContainer_[h].Capacity()), Address(contactReportDataContainer_[h].Data()));
    if (fire(contactReportContainer_.Capacity() > 0))
        Line("contactReportContainer_ - Memory Over (%d) - %llx\n", int(contactReportContainer_.Capacity()),
             Address(contactReportContainer_.Data()));
    // The chunk pool is measured in blocks, and anything beyond a single block counts as growth.
    // It has no one address to print.
    if (fire(chunkPool_.BlockCount() > 1)) Line("contactPointPool - Memory Over (%d)\n", int(chunkPool_.BlockCount()));
    if (fire(bodyPool_.Capacity() > RecordPool<BodyData>::kInitialSlots))
        Line("rigidBodyDataPool_ - Memory Over (%d) - %llx\n", int(bodyPool_.Capacity()), Address(bodyPool_.Address()));
    if (fire(shapePool_.Capacity() > RecordPool<ShapeData>::kInitialSlots))
        Line("shapeDataPool_ - Memory Over (%d) - %llx\n", int(shapePool_.Capacity()), Address(shapePool_.Address()));
    if (fire(workPool_.Capacity() > RecordPool<ShapePose>::kInitialSlots))
        Line("shapeWorkPool_ - Memory Over (%d) - %llx\n", int(workPool_.Capacity()), Address(workPool_.Address()));

    // Peaks are updated before the early return below, so they advance on every call and not only
    // when the listing is printed.
    for (int t = 0; t < 4; ++t)
        if (trees_[t].NodeCount() > gPeakNodes[t]) gPeakNodes[t] = trees_[t].NodeCount();
    // The centre and leaf lists are static members of BvTree, so they are measured once here
    // rather than once per tree.
    if (BvTree::CentreSize() > gPeakCentres) gPeakCentres = BvTree::CentreSize();
    if (BvTree::LeafListSize() > gPeakLeaves) gPeakLeaves = BvTree::LeafListSize();

    if (fire(trees_[0].NodeCapacity() > trees_[0].InitialNodeCapacity()))
        Line("bvTree_->GetNodeCapacity - Memory Over (%d)\n", int(trees_[0].NodeCapacity()));
    // These limits are fixed numbers, unlike the node limits, which each tree supplies itself.
    // They have to follow if the starting sizes of the lists change.
    if (fire(BvTree::CentreCapacity() > 1536))
        Line("bvTree_->GetPositionCapacity - Memory Over (%d)\n", int(BvTree::CentreCapacity()));
    if (fire(BvTree::LeafListCapacity() > 1920))
        Line("bvTree_->GetShapeCapacity - Memory Over (%d)\n", int(BvTree::LeafListCapacity()));
    static const char* const kTreeNames[4] = {"bvTree_", "bvTree2_", "bvTree3_", "bvTree4_"};
    // Tree 0 was tested above under its own wording, so the loop starts at 1.
    for (int t = 1; t < 4; ++t)
        if (fire(trees_[t].NodeCapacity() > trees_[t].InitialNodeCapacity()))
            Line("%s->GetNodeCapacity - Memory Over (%d)\n", kTreeNames[t], int(trees_[t].NodeCapacity()));

    if (!over && !dumpRequest) return;
    // A request is good for one listing. It is cleared as well when an overflow was what triggered
    // the output.
    dumpRequest = 0;
    Line("%s", kRule);
    Line("rigidBodyDataPool_ - %d / %d\n", int(bodyPool_.FlagCount()), int(bodyPool_.Capacity()));
    Line("shapeDataPool_ - %d / %d\n", int(shapePool_.FlagCount()), int(shapePool_.Capacity()));
    Line("shapeWorkPool_ - %d / %d\n", int(workPool_.FlagCount()), int(workPool_.Capacity()));
    // Size was fixed at the full count by Construct, so the number in use is estimated from the
    // leading nonzero entries.
    Line("overlapIndexPairContainer_ - %d / %d\n", LeadingUsed(overlapPairs), int(overlapPairs.Size()));
    // The three numbers are leading nonzero entries, current size and capacity. The first can
    // exceed the second, since it looks at the whole reserved range.
    for (int h = 0; h < 2; ++h)
        Line("overlapReportDataContainer_[%d] - %d - %d / %d\n", h, LeadingUsed(overlapReportDataContainer_[h]),
             int(overlapReportDataContainer_[h].Size()), int(overlapReportDataContainer_[h].Capacity()));
    Line("overlapReportContainer_ - %d - %d / %d\n", LeadingUsed(overlapReportContainer_),
         int(overlapReportContainer_.Size()), int(overlapReportContainer_.Capacity()));
    for (int h = 0; h < 2; ++h)
        Line("contactReportDataContainer_[%d] - %d / %d\n", h, int(contactReportDataContainer_[h].Size()),
             int(contactReportDataContainer_[h].Capacity()));
    Line("contactReportContainer_ - %d / %d\n", int(contactReportContainer_.Size()),
         int(contactReportContainer_.Capacity()));
    for (int h = 0; h < 2; ++h)
        Line("raycastJobContainer_[%d] - %d / %d\n", h, int(raycastJobContainer_[h].Size()),
             int(raycastJobContainer_[h].Capacity()));
    Line("contactPointPool - %d / %d\n", int(chunkPool_.BlockCount()), int(chunkPool_.BlockCapacity()));
    // The four pair arrays are presized too, so their use is again read from the contents, with
    // the fixed size as the second number.
    Line("collisionPairContainer_ - %d / %d\n", LeadingUsed(pairs.headers), int(pairs.headers.Size()));
    Line("collisionPairContainer_PrimitiveIndexCapacity - %d / %d\n", LeadingUsed(pairs.primitive),
         int(pairs.primitive.Size()));
    Line("collisionPairContainer_ConvexIndexCapacity - %d / %d\n", LeadingUsed(pairs.convex), int(pairs.convex.Size()));
    Line("collisionPairContainer_ConcaveIndexCapacity - %d / %d\n", LeadingUsed(pairs.concave),
         int(pairs.concave.Size()));
    Line("collisionPairContainer_EffectiveCount - %d\n", pairs.effectiveCount);
    // In the tree lines the number in brackets is the peak, followed by the present count and the
    // capacity.
    Line("bvTree_Node - (%d) - %d / %d\n", int(gPeakNodes[0]), int(trees_[0].NodeCount()), int(trees_[0].NodeCapacity()));
    Line("bvTree_Position - (%d) - %d / %d\n", int(gPeakCentres), int(BvTree::CentreSize()),
         int(BvTree::CentreCapacity()));
    Line("bvTree_Shape - (%d) - %d / %d\n", int(gPeakLeaves), int(BvTree::LeafListSize()),
         int(BvTree::LeafListCapacity()));
    // The name already ends in an underscore, so tree 1 prints as bvTree2_Node.
    for (int t = 1; t < 4; ++t)
        Line("%sNode - (%d) - %d / %d\n", kTreeNames[t], int(gPeakNodes[t]), int(trees_[t].NodeCount()),
             int(trees_[t].NodeCapacity()));
    Line("%s", kRule);
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
