// What the many-generate draw controls' engine slots share: the parameter block, the random
// source of the calling thread, the effect's root matrix, the bounds hand-over and the
// array print.
#pragma once
#include "../Common/ManyGenerate.h"

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitBounds.h>

namespace vireo::effect::KaxControl::Controls {

template <class Work, class Parameters>
struct ManyGenerateDrawSlots {
    using Reader = bool (*)(Parameters&, const std::uint8_t*, std::uint32_t);
    static bool parameters(const void* work, Parameters& out, Reader read) {
        std::uint32_t size = 0;
        const std::uint8_t* block = controlParameterBlock(work, &size);
        return read(out, block, size);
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
};

}  // namespace vireo::effect::KaxControl::Controls
