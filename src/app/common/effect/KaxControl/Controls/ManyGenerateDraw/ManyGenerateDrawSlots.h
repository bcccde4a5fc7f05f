// What the many-generate draw controls' engine slots share: the parameter block, the random
// source of the calling thread, the effect's root matrix, the bounds hand-over, the array
// print, the frame and draw-call set-up, the slots whose form is the same for every control
// and the module layout. The slots find the control's own construct, destruct, retransform
// and drawDestruct by its state's namespace.
#pragma once
#include "../Common/LinkArray.h"
#include "../Common/ManyGenerate.h"
#include "../ControlTable.h"
#include "../Utility.h"
#include "ManyGenerateDrawPoint.h"

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitBounds.h>

#include <cstddef>

namespace vireo::effect::KaxControl::Controls {

template <class Work, class Parameters>
struct ManyGenerateDrawSlots {
    using Reader = bool (*)(Parameters&, const std::uint8_t*, std::uint32_t);
    static bool parameters(const void* work, Parameters& out, Reader read) {
        std::uint32_t size = 0;
        const std::uint8_t* block = controlParameterBlock(work, &size);
        return read(out, block, size);
    }
    // The parameter block as the image its offsets point into.
    static ImageSpan image(const void* work) {
        ImageSpan span;
        span.base = controlParameterBlock(work, &span.size);
        return span;
    }
    // Units update on several threads: each keeps its own generator.
    static EffectRandom& random() {
        thread_local EffectRandom generator;
        return generator;
    }
    static Matrix44 rootMatrix(const void* work) {
        auto* effect = Varn::Kiva::Engine::Vfx::Kax::ControlService::GetEffect_Static(work);
        if (effect) return effect->GetResultMatrix();
        return Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    }
    static bool reportBounds(void* report, const Matrix44& matrix, const ControlBounds& bounds) {
        auto* out = static_cast<Varn::Kiva::Engine::Vfx::Kax::Unit::BoundsReport*>(report);
        if (!out) return false;
        out->matrix = matrix;
        out->box.set(bounds.minimum, bounds.maximum);
        return true;
    }
    static void printArray(Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer, const LinkArray* array) {
        struct Sink final : TextSink {
            Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer;
            void line(const char* text) override {
                if (printer) printer->Print(kReportInfo, "%s\n", text);
            }
        } sink;
        sink.printer = printer;
        printLinkArrayInfo(sink, array);
    }

    static ManyGenerateInputs inputs(const Work& w) { return ManyGenerateInputs{w.generator, w.form, w.motion}; }
    static Vector unitColour(const Work& w) { return w.colour ? *w.colour : Vector(1, 1, 1, 1); }
    // The draw matrix of the control's space byte.
    static Matrix44 drawMatrix(const void* work, const Parameters& p) {
        return ManyGenerateDrawPoint::spaceMatrix(p.space, static_cast<const Work*>(work)->matrix, rootMatrix(work));
    }

    // One driver frame over the state's particles; the box it gathers becomes the state's.
    template <class State>
    static void runFrame(State& state, void* context, NewParticleCallback onNew, ParticleBlockCallback onBlock,
                         const std::uint8_t* block, std::int32_t elapsedTicks, bool outsideUnit,
                         const ManyGenerateInputs& inputs, const void* work) {
        ControlBounds box;
        initBounds(box);
        ManyGenerateFrame frame;
        frame.onNew = onNew;
        frame.newContext = context;
        frame.onBlock = onBlock;
        frame.blockContext = context;
        frame.bounds = &box;
        frame.work = work;
        frame.parameters = block;
        frame.elapsedTicks = elapsedTicks;
        frame.outsideUnit = outsideUnit;
        frame.inputs = inputs;
        frame.array = state.particles;
        updateManyGenerate(frame);
        copyBounds(state.bounds, box);
    }

    // A draw call of the parameters' blend and settings.
    static ParticleDrawCall drawCall(std::uint32_t primitive, void* vertexBuffer, std::uint32_t vertexCount,
                                     const Matrix44& matrix, const Vector& colour, const Parameters& p) {
        ParticleDrawCall call;
        call.primitive = primitive;
        call.vertexBuffer = vertexBuffer;
        call.vertexCount = vertexCount;
        call.matrix = matrix;
        call.colour = colour;
        call.blend = blendModeCode(p.blendMode);
        call.settings = p.settings;
        return call;
    }

    // Particle array and motion records made from the parameter block.
    template <Reader read>
    static bool constructSlot(void* work) {
        auto* w = static_cast<Work*>(work);
        Parameters p;
        if (!parameters(work, p, read)) return false;
        WorkMemory memory(work);
        return construct(w->state, p, motionDataSize(w->motion), memory);
    }
    // The same from the block as an image its offsets point into.
    template <Reader read>
    static bool imageConstructSlot(void* work) {
        auto* w = static_cast<Work*>(work);
        Parameters p;
        const ImageSpan block = image(work);
        if (!read(p, block.base, block.size)) return false;
        WorkMemory memory(work);
        return construct(w->state, p, block, motionDataSize(w->motion), memory);
    }
    static void destructSlot(void* work) {
        WorkMemory memory(work);
        destruct(static_cast<Work*>(work)->state, memory);
    }
    // A frame of a control whose calc reads the block itself.
    template <Reader read>
    static bool blockCalcSlot(void* work, std::int32_t elapsed) {
        auto* w = static_cast<Work*>(work);
        Parameters p;
        std::uint32_t size = 0;
        const std::uint8_t* block = controlParameterBlock(work, &size);
        if (!read(p, block, size)) return false;
        calc(w->state, p, block, elapsed, inputs(*w), random(), work);
        return true;
    }
    // The draw through the engine's particle renderer in the control's space.
    template <Reader read>
    static void rendererDrawSlot(void* work, void*) {
        auto* w = static_cast<Work*>(work);
        Parameters p;
        if (!parameters(work, p, read)) return;
        draw(w->state, p, unitColour(*w), drawMatrix(work, p), engineParticleRenderer(work));
    }
    // Event 3: the particles kept outside the unit follow the effect's move.
    template <Reader read>
    static void eventSlot(void* work, const void* record) {
        auto* w = static_cast<Work*>(work);
        Parameters p;
        const auto* event = static_cast<const Varn::Kiva::Engine::Vfx::Kax::Control::EffectEvent*>(record);
        if (!event || event->type != 3 || !event->difference || !parameters(work, p, read)) return;
        retransform(w->state, p, *event->difference);
    }
    template <Reader read>
    static bool boundsSlot(void* work, void* report) {
        Parameters p;
        if (!parameters(work, p, read)) return false;
        return reportBounds(report, drawMatrix(work, p), static_cast<Work*>(work)->state.bounds);
    }
    static void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer) {
        printArray(printer, static_cast<Work*>(work)->state.particles);
    }
    template <Reader read>
    static bool drawConstructSlot(void* work) {
        Parameters p;
        if (!parameters(work, p, read)) return false;
        return drawConstruct(static_cast<Work*>(work)->state, p, engineParticleRenderer(work), work);
    }
    static void drawDestructSlot(void* work) {
        drawDestruct(static_cast<Work*>(work)->state, engineParticleRenderer(work));
    }

    // The row of a buffered particle draw whose every slot is one of the above.
    template <Reader read>
    static void describeBuffered(ControlModule& module, std::uint8_t staticLinks, std::uint32_t flags,
                                 std::uint32_t eventMask, std::uint16_t parameterSize) {
        describeLayout(module, staticLinks, flags, eventMask, parameterSize);
        module.handlers.construct = constructSlot<read>;
        module.handlers.destruct = destructSlot;
        module.handlers.calc = blockCalcSlot<read>;
        module.handlers.draw = rendererDrawSlot<read>;
        module.handlers.event = eventSlot<read>;
        module.handlers.bounds = boundsSlot<read>;
        module.handlers.debugPrint = debugPrintSlot;
        module.handlers.drawConstruct = drawConstructSlot<read>;
        module.handlers.drawDestruct = drawDestructSlot;
    }

    // The work's layout: the links start at the unit colour, no parameters and no expressions.
    static void describeLayout(ControlModule& module, std::uint8_t staticLinks, std::uint32_t flags,
                               std::uint32_t eventMask, std::uint16_t parameterSize) {
        module.workSize = sizeof(Work);
        module.workAlignment = 16;
        module.alignmentExponent = 4;
        module.parameterTableOffset = offsetof(Work, colour);
        module.parameterCount = 0;
        module.staticLinkOffset = offsetof(Work, colour);
        module.staticLinkCount = staticLinks;
        module.expressionLinkOffset = sizeof(Work);
        module.expressionLinkCount = 0;
        module.flags = flags;
        module.eventMask = eventMask;
        setControlSignature(module, staticLinks, 0, parameterSize);
    }
};

}  // namespace vireo::effect::KaxControl::Controls
