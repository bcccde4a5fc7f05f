/*
 * Draws a resource named by the control's parameter block, using a linked colour and a linked
 * world matrix. Nearly every slot begins with resolved, which reads the reference and looks the
 * resource up again, so no resource pointer is kept between calls. What lasts is the state in the
 * work: constructSlot sets it up, calcSlot advances it and destructSlot releases it. Both the
 * drawing and the culling slot place the resource by the matrix before it is used.
 */
#include "DrawResource.h"

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitBounds.h>

#include <cstddef>
#include <cstdint>

namespace vireo::effect::KaxControl::Controls::DrawResource {

namespace {

EffectRandom& threadGenerator() {
    // Units are built on several threads: each keeps its own generator.
    thread_local EffectRandom generator;
    return generator;
}

DrawResourceWork& workOf(void* work) { return *static_cast<DrawResourceWork*>(work); }
// Either link may be null, and the callers handle that: no colour means nothing is drawn, while a
// null matrix is passed on as it is.
const Vector* colourLink(const DrawResourceWork& w) { return static_cast<const Vector*>(w.links[0]); }
const Matrix44* matrixLink(const DrawResourceWork& w) { return static_cast<const Matrix44*>(w.links[1]); }

// The block's size is checked before the reference is read, so a short or missing block answers
// false and leaves ref unread.
bool referenceOf(void* work, ResourceRefView& ref) {
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    return block && size >= kDrawResourceParameterSize && readResourceRef(work, block, ref);
}

// The reference and the resource it resolves to now; false (and nothing else done) otherwise.
bool resolved(void* work, ResourceRefView& ref, void** resource) {
    return referenceOf(work, ref) && resolveResourceRef(work, ref, resource, workOf(work).state);
}

}  // namespace

bool constructSlot(void* work) {
    ResourceRefView ref;
    void* resource = nullptr;
    if (!resolved(work, ref, &resource)) return false;
    return initResourceState(work, ref, &workOf(work).state, threadGenerator());
}

void destructSlot(void* work) {
    ResourceRefView ref;
    void* resource = nullptr;
    if (!resolved(work, ref, &resource)) return;
    releaseResourceState(&workOf(work).state);
}

// Answers true even when the resource does not resolve; that step then just leaves the state where
// it was.
bool calcSlot(void* work, std::int32_t step) {
    ResourceRefView ref;
    void* resource = nullptr;
    if (resolved(work, ref, &resource)) advanceResourceState(ref, &workOf(work).state, step);
    return true;
}

void drawSlot(void* work, void*) {
    ResourceRefView ref;
    void* resource = nullptr;
    if (!resolved(work, ref, &resource)) return;
    const DrawResourceWork& w = workOf(work);
    const Vector* colour = colourLink(w);
    // Skips a missing colour and an alpha of zero or less. Written as a negated test so that a NaN
    // alpha is skipped as well.
    if (!colour || !(colour->w > 0.0f)) return;
    // Must come before the draw, which is given no matrix of its own.
    prepareResource(resource, matrixLink(w));
    drawResource(resource, colour);
}

// The matrix and both box corners are written straight into the report; a null report or an
// unresolved reference answers false before anything is written to it.
bool boundsSlot(void* work, void* boundsReport) {
    ResourceRefView ref;
    void* resource = nullptr;
    auto* report = static_cast<Varn::Kiva::Engine::Vfx::Kax::Unit::BoundsReport*>(boundsReport);
    if (!report || !resolved(work, ref, &resource)) return false;
    return resourceBound(resource, matrixLink(workOf(work)), report->matrix, report->box.min, report->box.max);
}

void cullingSlot(void* work) {
    ResourceRefView ref;
    void* resource = nullptr;
    // The visibility pass places the resource where it will draw, so its box is current.
    if (resolved(work, ref, &resource)) prepareResource(resource, matrixLink(workOf(work)));
}

// Prints the links first, since they need no resource, and the box last. An unresolved reference
// therefore still shows colour and matrix.
void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer) {
    if (!printer) return;
    const DrawResourceWork& w = workOf(work);
    // Keeps the low 32 bits of the pointer to suit %08x, so on a 64-bit platform the number is
    // part of the address. A null link prints as zeros.
    const auto address = [](const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); };
    const Vector* colour = colourLink(w);
    const Vector c = colour ? *colour : Vector(0, 0, 0, 0);
    printer->Print(kReportInfo, "col(x%08x) %f, %f, %f, %f", address(colour), double(c.x), double(c.y), double(c.z),
                   double(c.w));
    const Matrix44* matrix = matrixLink(w);
    static const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    // The identity stands in for printing only; resourceBound below still gets the link as it is,
    // null included.
    const Matrix44& m = matrix ? *matrix : kIdentity;
    printer->Print(kReportInfo, "mat(x%08x) %f, %f, %f, %f", address(matrix), double(m.row[0].x), double(m.row[0].y),
                   double(m.row[0].z), double(m.row[0].w));
    for (int r = 1; r < 4; ++r)
        printer->Print(kReportInfo, "               %f, %f, %f, %f", double(m.row[r].x), double(m.row[r].y),
                       double(m.row[r].z), double(m.row[r].w));
    ResourceRefView ref;
    void* resource = nullptr;
    if (!resolved(work, ref, &resource)) return;
    Matrix44 placed;
    Vector lo, hi;
    if (!resourceBound(resource, matrix, placed, lo, hi)) return;
    printer->Print(kReportInfo, "aabb min(%f, %f, %f) max(%f, %f, %f)", double(lo.x), double(lo.y), double(lo.z),
                   double(hi.x), double(hi.y), double(hi.z));
}

void describe(ControlModule& module) {
    module.workSize = sizeof(DrawResourceWork);
    module.workAlignment = 16;
    module.alignmentExponent = 4;
    // With no parameters the table has no place of its own, so its offset repeats that of the
    // links and the count of 0 keeps it empty.
    module.parameterTableOffset = offsetof(DrawResourceWork, links);
    module.parameterCount = 0;
    module.staticLinkOffset = offsetof(DrawResourceWork, links);
    module.staticLinkCount = 2;
    module.expressionLinkOffset = sizeof(DrawResourceWork);
    module.expressionLinkCount = 0;
    module.flags = 0x80633;  // Calc, Draw, GetBound, OnCullingUpdate, DebugPrint
    module.eventMask = 0x8;
    setControlSignature(module, 2, 0, kDrawResourceParameterSize);
    module.handlers.construct = constructSlot;
    module.handlers.destruct = destructSlot;
    module.handlers.calc = calcSlot;
    module.handlers.draw = drawSlot;
    module.handlers.bounds = boundsSlot;
    // The culling pass is reached through the debugDraw handler, although cullingSlot places the
    // resource and draws nothing itself.
    module.handlers.debugDraw = cullingSlot;
    module.handlers.debugPrint = debugPrintSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::DrawResource
