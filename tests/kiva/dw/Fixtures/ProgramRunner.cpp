#include "ProgramRunner.h"

#include <plat/gpu/Gpu.h>
#include <plat/gpu/VulkanCore.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace kiva_test {
namespace {

namespace vk = plat::gpu::vulkan;
using namespace plat::gpu::vulkan::calls;
using vk::SpirvModule;
using vk::SpirvVariable;

// ---- Texel formats ----

std::uint16_t ToHalf(float f) {
    std::uint32_t x;
    std::memcpy(&x, &f, 4);
    const std::uint32_t sign = (x >> 16) & 0x8000u, biased = (x >> 23) & 0xFFu;
    std::uint32_t mantissa = x & 0x7FFFFFu;
    if (biased == 0xFF) return std::uint16_t(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    const std::int32_t exponent = std::int32_t(biased) - 127 + 15;
    if (exponent >= 31) return std::uint16_t(sign | 0x7C00u);
    std::uint32_t shift = 13, h;
    if (exponent <= 0) {
        if (exponent < -10) return std::uint16_t(sign);
        mantissa |= 0x800000u;
        shift = std::uint32_t(14 - exponent);
        h = mantissa >> shift;
    } else {
        h = std::uint32_t(exponent) << 10 | mantissa >> 13;
    }
    // Round to nearest even; a carry into the exponent is the right answer.
    const std::uint32_t rest = mantissa & ((1u << shift) - 1), halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (h & 1u))) ++h;
    return std::uint16_t(sign | h);
}

float FromHalf(std::uint16_t h) {
    const float sign = (h & 0x8000u) ? -1.0f : 1.0f;
    const int exponent = (h >> 10) & 31, mantissa = h & 0x3FF;
    if (exponent == 0) return sign * std::ldexp(float(mantissa), -24);
    if (exponent == 31) return mantissa ? NAN : sign * INFINITY;
    return sign * std::ldexp(float(1024 + mantissa), exponent - 25);
}

struct FormatInfo {
    VkFormat format;
    std::uint32_t channels, bytesPerChannel;
    bool normalised;
};

FormatInfo InfoOf(RunnerFormat f) {
    switch (f) {
        case RunnerFormat::kRGBA16F:
            return {VK_FORMAT_R16G16B16A16_SFLOAT, 4, 2, false};
        case RunnerFormat::kRGBA32F:
            return {VK_FORMAT_R32G32B32A32_SFLOAT, 4, 4, false};
        case RunnerFormat::kR32F:
            return {VK_FORMAT_R32_SFLOAT, 1, 4, false};
        case RunnerFormat::kRG16F:
            return {VK_FORMAT_R16G16_SFLOAT, 2, 2, false};
        case RunnerFormat::kRGBA8:
        default:
            return {VK_FORMAT_R8G8B8A8_UNORM, 4, 1, true};
    }
}

// RGBA floats, count texels of them, into the format's bytes.
std::vector<std::uint8_t> Pack(RunnerFormat f, const float* rgba, std::size_t count) {
    const FormatInfo info = InfoOf(f);
    std::vector<std::uint8_t> bytes(count * info.channels * info.bytesPerChannel);
    std::uint8_t* out = bytes.data();
    for (std::size_t t = 0; t < count; ++t)
        for (std::uint32_t c = 0; c < info.channels; ++c) {
            const float v = rgba[t * 4 + c];
            if (info.normalised) {
                *out++ = std::uint8_t(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f);
            } else if (info.bytesPerChannel == 2) {
                const std::uint16_t h = ToHalf(v);
                std::memcpy(out, &h, 2);
                out += 2;
            } else {
                std::memcpy(out, &v, 4);
                out += 4;
            }
        }
    return bytes;
}

void Unpack(RunnerFormat f, const std::uint8_t* in, std::size_t count, float* rgba) {
    const FormatInfo info = InfoOf(f);
    for (std::size_t t = 0; t < count; ++t)
        for (std::uint32_t c = 0; c < 4; ++c) {
            float v = c == 3 ? 1.0f : 0.0f;
            if (c < info.channels) {
                if (info.normalised) {
                    v = float(*in) / 255.0f;
                } else if (info.bytesPerChannel == 2) {
                    std::uint16_t h;
                    std::memcpy(&h, in, 2);
                    v = FromHalf(h);
                } else {
                    std::memcpy(&v, in, 4);
                }
                in += info.bytesPerChannel;
            }
            rgba[t * 4 + c] = v;
        }
}

const char kPassThrough[] =
    "struct PassOut { float4 position : SV_Position; float4 uv0 : TEXCOORD0; float4 uv1 : TEXCOORD1; };\n"
    "PassOut PassVS(float4 position : POSITION0, float4 uv0 : TEXCOORD0, float4 uv1 : TEXCOORD1) {\n"
    "    PassOut o; o.position = position; o.uv0 = uv0; o.uv1 = uv1; return o;\n"
    "}\n"
    "float4 ShowPS(float4 position : SV_Position, float4 uv0 : TEXCOORD0) : COLOR0 { return uv0; }\n"
    "float4 CoverPS() : COLOR0 { return float4(0, 0, 0, 0); }\n";

bool ModuleOf(const std::vector<std::uint8_t>& blob, SpirvModule& m, std::string* error) {
    return vk::moduleFromBlob(blob.data(), std::uint32_t(blob.size()), m, error);
}

}  // namespace

std::vector<std::uint8_t> CompileProgram(const std::string& source, const char* entry, const char* profile,
                                         std::string* errors) {
    std::vector<std::uint8_t> code;
    std::string text;
    if (!plat::gpu::compileShader(source.c_str(), std::uint32_t(source.size()), nullptr, nullptr, entry,
                                  profile, &code, &text))
        code.clear();
    if (errors) *errors = text;
    return code;
}

std::string RunnerDeviceName() {
    const vk::Context& d = vk::context();
    return d.ready() ? d.name : d.error;
}

ProgramResult RunProgram(const ProgramRun& request) {
    ProgramResult result;
    vk::Context& d = vk::context();
    if (!d.ready()) {
        result.error = d.error;
        return result;
    }
    std::string errors;
    const std::vector<std::uint8_t> vsBlob = request.vertexBlob.empty()
                                                 ? CompileProgram(kPassThrough, "PassVS", "vs_3_0", &errors)
                                                 : request.vertexBlob;
    const std::vector<std::uint8_t> psBlob = request.pixelBlob.empty()
                                                 ? CompileProgram(kPassThrough, "ShowPS", "ps_3_0", &errors)
                                                 : request.pixelBlob;
    const std::vector<std::uint8_t> coverBlob = CompileProgram(kPassThrough, "CoverPS", "ps_3_0", &errors);
    SpirvModule vs, ps, cover;
    if (!ModuleOf(vsBlob, vs, &result.error) || !ModuleOf(psBlob, ps, &result.error) ||
        !ModuleOf(coverBlob, cover, &result.error)) {
        result.error = "vertex or pixel program: " + result.error + " " + errors;
        return result;
    }

    vk::ObjectSet run(d);
    run.setLayouts.resize(2);
    run.pipelines.resize(2);
    const std::uint32_t width = request.width, height = request.height;
    result.width = width;
    result.height = height;

    // Uniform blocks move to set 1 (binding 0 vertex, 1 pixel); samplers stay in set 0 at
    // their stage, as the programs declare them.
    std::vector<std::uint8_t> blockBytes[2];
    bool hasBlock[2] = {false, false};
    SpirvModule* stages[2] = {&vs, &ps};
    for (int s = 0; s < 2; ++s) {
        const SpirvVariable* block = vk::uniformBlock(*stages[s]);
        if (!block) continue;
        hasBlock[s] = true;
        blockBytes[s] = vk::fillBlock(*stages[s], *block, request.uniforms);
        if (block->setWord) stages[s]->words[block->setWord] = 1;
        if (block->bindingWord) stages[s]->words[block->bindingWord] = std::uint32_t(s);
    }
    struct Sampled {
        std::uint32_t binding;
        const RunnerTexture* texture;
        bool volume;
    };
    std::vector<Sampled> sampled;
    for (const SpirvVariable& v : ps.variables) {
        if (v.storage != vk::kStorageUniformConstant || v.binding < 0) continue;
        const auto p = ps.pointee.find(v.type);
        if (p == ps.pointee.end() || ps.types[p->second].op != vk::kOpTypeSampledImage) continue;
        const auto t = request.textures.find(v.name);
        static const RunnerTexture kBlack = [] {
            RunnerTexture t;
            t.texels = {0, 0, 0, 0};
            return t;
        }();
        const std::uint32_t dimension = ps.types[ps.types[p->second].element].count;
        if (dimension != 1 && dimension != 2) {
            result.error =
                "sampler '" + v.name + "': only 2D and volume textures are supported by the runner";
            return result;
        }
        sampled.push_back(
            {std::uint32_t(v.binding), t == request.textures.end() ? &kBlack : &t->second, dimension == 2});
    }
    // A vertex program compiled from a source shared with its pixel program declares the same
    // samplers; those share the pixel stage's bindings. Any other vertex sampler is refused.
    std::vector<std::uint32_t> vertexSamplers;
    for (const SpirvVariable& v : vs.variables) {
        const auto p = vs.pointee.find(v.type);
        if (v.storage == vk::kStorageUniformConstant && p != vs.pointee.end() &&
            vs.types[p->second].op == vk::kOpTypeSampledImage) {
            const bool shared = std::any_of(sampled.begin(), sampled.end(), [&](const Sampled& s) {
                return v.binding >= 0 && s.binding == std::uint32_t(v.binding);
            });
            if (!shared) {
                result.error = "vertex textures are not supported by the runner";
                return result;
            }
            vertexSamplers.push_back(std::uint32_t(v.binding));
        }
    }

    // Descriptor layouts and sets.
    std::vector<VkDescriptorSetLayoutBinding> samplerBindings;
    for (const Sampled& s : sampled) {
        const bool alsoVertex =
            std::find(vertexSamplers.begin(), vertexSamplers.end(), s.binding) != vertexSamplers.end();
        samplerBindings.push_back({s.binding, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                                   VkShaderStageFlags(VK_SHADER_STAGE_FRAGMENT_BIT |
                                                      (alsoVertex ? VK_SHADER_STAGE_VERTEX_BIT : 0)),
                                   nullptr});
    }
    const VkDescriptorSetLayoutBinding blockBindings[2] = {
        {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_VERTEX_BIT, nullptr},
        {1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr}};
    VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    li.bindingCount = std::uint32_t(samplerBindings.size());
    li.pBindings = samplerBindings.data();
    vkCreateDescriptorSetLayout(d.device, &li, nullptr, &run.setLayouts[0]);
    li.bindingCount = 2;
    li.pBindings = blockBindings;
    vkCreateDescriptorSetLayout(d.device, &li, nullptr, &run.setLayouts[1]);
    VkPipelineLayoutCreateInfo pli{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pli.setLayoutCount = 2;
    pli.pSetLayouts = run.setLayouts.data();
    vkCreatePipelineLayout(d.device, &pli, nullptr, &run.pipelineLayout);

    const VkDescriptorPoolSize sizes[2] = {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 16},
                                           {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 2}};
    VkDescriptorPoolCreateInfo dpi{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    dpi.maxSets = 2;
    dpi.poolSizeCount = 2;
    dpi.pPoolSizes = sizes;
    vkCreateDescriptorPool(d.device, &dpi, nullptr, &run.descriptorPool);
    VkDescriptorSet sets[2];
    VkDescriptorSetAllocateInfo dai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    dai.descriptorPool = run.descriptorPool;
    dai.descriptorSetCount = 2;
    dai.pSetLayouts = run.setLayouts.data();
    vkAllocateDescriptorSets(d.device, &dai, sets);

    VkCommandBuffer c = run.commands();

    // Uniform buffers (both bindings always written; an absent block gets a small zero buffer).
    std::vector<VkDescriptorBufferInfo> blockInfos(2);
    std::vector<VkWriteDescriptorSet> writes;
    for (std::uint32_t s = 0; s < 2; ++s) {
        const auto& bytes = blockBytes[s];
        blockInfos[s] = {run.buffer(VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, hasBlock[s] ? bytes.data() : nullptr,
                                    hasBlock[s] ? bytes.size() : 16),
                         0, VK_WHOLE_SIZE};
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet = sets[1];
        w.dstBinding = s;
        w.descriptorCount = 1;
        w.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        w.pBufferInfo = &blockInfos[s];
        writes.push_back(w);
    }
    // Textures: staged, copied and made readable before the pass.
    std::vector<VkDescriptorImageInfo> imageInfos(sampled.size());
    for (std::size_t i = 0; i < sampled.size(); ++i) {
        const RunnerTexture& t = *sampled[i].texture;
        const std::uint32_t depth = sampled[i].volume ? std::max<std::uint32_t>(t.depth, 1) : 1;
        const std::size_t texels = std::size_t(t.width) * t.height * depth;
        if (t.texels.size() < texels * 4) {
            result.error = "a texture has fewer texels than its size";
            return result;
        }
        const std::vector<std::uint8_t> bytes = Pack(t.format, t.texels.data(), texels);
        const VkFormat format = InfoOf(t.format).format;
        VkBuffer staging = run.buffer(VK_BUFFER_USAGE_TRANSFER_SRC_BIT, bytes.data(), bytes.size());
        VkImageView view;
        VkImage image =
            run.image(format, t.width, t.height, VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                      VK_IMAGE_ASPECT_COLOR_BIT, &view, sampled[i].volume ? depth : 0);
        vk::imageBarrier(c, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageExtent = {t.width, t.height, depth};
        vkCmdCopyBufferToImage(c, staging, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
        vk::imageBarrier(c, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
        VkSamplerCreateInfo sci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
        sci.magFilter = sci.minFilter = t.linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
        sci.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
        sci.addressModeU = sci.addressModeV = sci.addressModeW =
            t.border  ? VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER
            : t.clamp ? VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE
                      : VK_SAMPLER_ADDRESS_MODE_REPEAT;
        sci.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
        sci.maxLod = 0.0f;
        VkSampler sampler = run.sampler(sci);
        imageInfos[i] = {sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet = sets[0];
        w.dstBinding = sampled[i].binding;
        w.descriptorCount = 1;
        w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        w.pImageInfo = &imageInfos[i];
        writes.push_back(w);
    }
    vkUpdateDescriptorSets(d.device, std::uint32_t(writes.size()), writes.data(), 0, nullptr);

    // Target.
    const VkFormat colourFormat = InfoOf(request.target).format;
    VkImageView colourView, depthView;
    VkImage colour = run.image(colourFormat, width, height,
                               VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                               VK_IMAGE_ASPECT_COLOR_BIT, &colourView);
    VkImage depth = run.image(VK_FORMAT_D32_SFLOAT, width, height,
                              VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                              VK_IMAGE_ASPECT_DEPTH_BIT, &depthView);
    VkAttachmentDescription attachments[2] = {};
    attachments[0].format = colourFormat;
    attachments[1].format = VK_FORMAT_D32_SFLOAT;
    for (VkAttachmentDescription& a : attachments) {
        a.samples = VK_SAMPLE_COUNT_1_BIT;
        a.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        a.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        a.finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    }
    VkAttachmentReference colourRef{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkAttachmentReference depthRef{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colourRef;
    subpass.pDepthStencilAttachment = &depthRef;
    VkRenderPassCreateInfo rpi{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    rpi.attachmentCount = 2;
    rpi.pAttachments = attachments;
    rpi.subpassCount = 1;
    rpi.pSubpasses = &subpass;
    vkCreateRenderPass(d.device, &rpi, nullptr, &run.renderPass);
    const VkImageView targetViews[2] = {colourView, depthView};
    VkFramebufferCreateInfo fbi{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    fbi.renderPass = run.renderPass;
    fbi.attachmentCount = 2;
    fbi.pAttachments = targetViews;
    fbi.width = width;
    fbi.height = height;
    fbi.layers = 1;
    vkCreateFramebuffer(d.device, &fbi, nullptr, &run.framebuffer);

    // Vertex inputs: one float4 stream per input location.
    std::vector<VkVertexInputBindingDescription> streams;
    std::vector<VkVertexInputAttributeDescription> inputs;
    std::vector<VkBuffer> vertexBuffers;
    const bool passThrough = request.vertexBlob.empty();
    for (const SpirvVariable& v : vs.variables) {
        if (v.storage != vk::kStorageInput || v.builtIn || v.location < 0) continue;
        std::vector<Float4> values(request.vertexCount, Float4{0, 0, 0, 0});
        const auto a = request.attributes.find(v.name);
        if (a != request.attributes.end()) {
            for (std::size_t i = 0; i < values.size() && i < a->second.size(); ++i) values[i] = a->second[i];
        } else if (passThrough && v.name == "position") {
            // The full-screen triangle.
            const Float4 corners[3] = {{-1, -1, 0, 1}, {-1, 3, 0, 1}, {3, -1, 0, 1}};
            for (std::size_t i = 0; i < values.size(); ++i) values[i] = corners[i % 3];
        }
        const std::uint32_t binding = std::uint32_t(streams.size());
        streams.push_back({binding, 16, VK_VERTEX_INPUT_RATE_VERTEX});
        inputs.push_back({std::uint32_t(v.location), binding, VK_FORMAT_R32G32B32A32_SFLOAT, 0});
        vertexBuffers.push_back(
            run.buffer(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, values.data(), values.size() * sizeof(Float4)));
    }

    // Pipeline: no culling, depth always passes and is written, Direct3D 9's viewport.
    const VkShaderModule vsModule = run.shaderModule(vs.words), psModule = run.shaderModule(ps.words),
                         coverModule = run.shaderModule(cover.words);
    VkPipelineShaderStageCreateInfo stageInfo[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                                    {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    stageInfo[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stageInfo[0].module = vsModule;
    stageInfo[0].pName = vs.entry.c_str();
    stageInfo[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stageInfo[1].module = psModule;
    stageInfo[1].pName = ps.entry.c_str();
    VkPipelineVertexInputStateCreateInfo vii{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vii.vertexBindingDescriptionCount = std::uint32_t(streams.size());
    vii.pVertexBindingDescriptions = streams.data();
    vii.vertexAttributeDescriptionCount = std::uint32_t(inputs.size());
    vii.pVertexAttributeDescriptions = inputs.data();
    VkPipelineInputAssemblyStateCreateInfo iai{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    iai.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    // Clip-space y up the target (a negative height) and pixel centres on whole coordinates
    // (the half-pixel offset): a Direct3D 9 window position x lands on Vulkan's x + 0.5.
    VkViewport viewport{0.5f, float(height) + 0.5f, float(width), -float(height), 0.0f, 1.0f};
    VkRect2D scissor{{0, 0}, {width, height}};
    VkPipelineViewportStateCreateInfo vpi{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    vpi.viewportCount = 1;
    vpi.pViewports = &viewport;
    vpi.scissorCount = 1;
    vpi.pScissors = &scissor;
    VkPipelineRasterizationStateCreateInfo rsi{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    rsi.polygonMode = VK_POLYGON_MODE_FILL;
    rsi.cullMode = VK_CULL_MODE_NONE;
    rsi.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo msi{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    msi.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo dsi{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    dsi.depthTestEnable = VK_TRUE;
    dsi.depthWriteEnable = VK_TRUE;
    dsi.depthCompareOp = VK_COMPARE_OP_ALWAYS;
    VkPipelineColorBlendAttachmentState blend{};
    blend.colorWriteMask = 0xF;
    VkPipelineColorBlendStateCreateInfo cbsi{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    cbsi.attachmentCount = 1;
    cbsi.pAttachments = &blend;
    VkGraphicsPipelineCreateInfo gpi{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    gpi.stageCount = 2;
    gpi.pStages = stageInfo;
    gpi.pVertexInputState = &vii;
    gpi.pInputAssemblyState = &iai;
    gpi.pViewportState = &vpi;
    gpi.pRasterizationState = &rsi;
    gpi.pMultisampleState = &msi;
    gpi.pDepthStencilState = &dsi;
    gpi.pColorBlendState = &cbsi;
    gpi.layout = run.pipelineLayout;
    gpi.renderPass = run.renderPass;
    if (vkCreateGraphicsPipelines(d.device, VK_NULL_HANDLE, 1, &gpi, nullptr, &run.pipelines[0]) != VK_SUCCESS) {
        run.pipelines[0] = VK_NULL_HANDLE;
        result.error = "the Vulkan device refused the programs";
        return result;
    }
    // The same draw with a pixel program that never discards: the fragments covered.
    stageInfo[1].module = coverModule;
    stageInfo[1].pName = cover.entry.c_str();
    if (vkCreateGraphicsPipelines(d.device, VK_NULL_HANDLE, 1, &gpi, nullptr, &run.pipelines[1]) !=
        VK_SUCCESS) {
        run.pipelines[1] = VK_NULL_HANDLE;
        result.error = "the Vulkan device refused the covering program";
        return result;
    }

    // Queries: fragments written by the program, and fragments covered.
    VkQueryPoolCreateInfo qpi{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    qpi.queryType = VK_QUERY_TYPE_OCCLUSION;
    qpi.queryCount = 2;
    vkCreateQueryPool(d.device, &qpi, nullptr, &run.queryPool);
    vkCmdResetQueryPool(c, run.queryPool, 0, 2);

    VkClearValue clears[2];
    for (int i = 0; i < 4; ++i) clears[0].color.float32[i] = request.clearColour[std::size_t(i)];
    clears[1].depthStencil = {request.clearDepth, 0};
    VkRenderPassBeginInfo rbi{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    rbi.renderPass = run.renderPass;
    rbi.framebuffer = run.framebuffer;
    rbi.renderArea = scissor;
    rbi.clearValueCount = 2;
    rbi.pClearValues = clears;
    std::vector<VkDeviceSize> offsets(vertexBuffers.size(), 0);
    auto draw = [&](VkPipeline pipeline, std::uint32_t query) {
        vkCmdBeginQuery(c, run.queryPool, query, VK_QUERY_CONTROL_PRECISE_BIT);
        vkCmdBeginRenderPass(c, &rbi, VK_SUBPASS_CONTENTS_INLINE);
        vkCmdBindPipeline(c, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        vkCmdBindDescriptorSets(c, VK_PIPELINE_BIND_POINT_GRAPHICS, run.pipelineLayout, 0, 2, sets, 0,
                                nullptr);
        if (!vertexBuffers.empty())
            vkCmdBindVertexBuffers(c, 0, std::uint32_t(vertexBuffers.size()), vertexBuffers.data(),
                                   offsets.data());
        vkCmdDraw(c, request.vertexCount, 1, 0, 0);
        vkCmdEndRenderPass(c);
        vkCmdEndQuery(c, run.queryPool, query);
    };
    draw(run.pipelines[0], 0);

    // Read back.
    const std::size_t pixels = std::size_t(width) * height;
    const FormatInfo targetInfo = InfoOf(request.target);
    const std::size_t colourBytesNeeded = pixels * targetInfo.channels * targetInfo.bytesPerChannel;
    VkDeviceMemory colourMemory = VK_NULL_HANDLE, depthMemory = VK_NULL_HANDLE;
    vk::copyImageOut(run, colour, VK_IMAGE_ASPECT_COLOR_BIT, width, height,
                     targetInfo.channels * targetInfo.bytesPerChannel, &colourMemory);
    vk::copyImageOut(run, depth, VK_IMAGE_ASPECT_DEPTH_BIT, width, height, 4, &depthMemory);
    // The copies finish before the covering draw clears the target again.
    vkCmdPipelineBarrier(c, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr,
                         0, nullptr, 0, nullptr);
    draw(run.pipelines[1], 1);
    if (!run.submitAndWait()) {
        result.error = "the draw did not finish";
        return result;
    }
    std::uint64_t counts[2] = {0, 0};
    vkGetQueryPoolResults(d.device, run.queryPool, 0, 2, sizeof counts, counts, 8,
                          VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
    result.written = counts[0];
    result.covered = counts[1];

    std::vector<std::uint8_t> colourBytes(colourBytesNeeded);
    run.read(colourMemory, colourBytes.data(), colourBytes.size());
    result.colour.resize(pixels * 4);
    Unpack(request.target, colourBytes.data(), pixels, result.colour.data());
    result.depth.resize(pixels);
    run.read(depthMemory, result.depth.data(), pixels * 4);
    result.ok = true;
    return result;
}

}  // namespace kiva_test
