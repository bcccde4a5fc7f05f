// The shadow-map and depth pixel families. Member n's features are the bits of n: shadow map
// Z 1, D 2, C 4, T 8, F 16 (F changes nothing there); depth D 1, C 2, T 4, F 8. Texture
// coordinate set 0: xy diffuse coordinates, z shadow depth, w view depth. Each member takes
// only the constants it reads, as uniform parameters, so its table names no other.

#include "Program.hlsli"

sampler2D diffuseSampler : register(s0);
sampler2D ditherTexture : register(s15);

// True when the alpha test or the dither test fails.
bool Fails(float4 uv, float2 position, bool T, bool C, bool D, bool fade, float alphaValue, float4 channelMask,
           float clipAlpha, float4 colorScale, float4 ditherSize, float4 fadeFactor) {
    float a = T ? dot(tex2D(diffuseSampler, uv.xy), channelMask) : alphaValue;
    bool failed = C && (a - clipAlpha < 0.0);
    if (D) {
        float threshold = tex2D(ditherTexture, floor(position + 0.5) * ditherSize.x).a;
        float v = C ? colorScale.w : a * colorScale.w;
        if (fade) v *= saturate(uv.w * fadeFactor.x + fadeFactor.y);
        failed = failed || (v - threshold < 0.0);
    }
    return failed;
}

struct DepthOut {
    float4 colour : COLOR0;
    float depth : PIXEL_DEPTH;
};

float4 SM_0(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, false, false, false, 0.0, float4(0, 0, 0, 0), 0.0, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_1(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), false, false, false, false, 0.0, float4(0, 0, 0, 0), 0.0, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 SM_2(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float4 colorScale,
        uniform float4 ditherSize) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, false, true, false, alphaValue, float4(0, 0, 0, 0), 0.0, colorScale, ditherSize, float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_3(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float4 colorScale,
        uniform float4 ditherSize,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), false, false, true, false, alphaValue, float4(0, 0, 0, 0), 0.0, colorScale, ditherSize, float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 SM_4(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float clipAlpha) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, true, false, false, alphaValue, float4(0, 0, 0, 0), clipAlpha, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_5(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float clipAlpha,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), false, true, false, false, alphaValue, float4(0, 0, 0, 0), clipAlpha, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 SM_6(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float clipAlpha,
        uniform float4 colorScale,
        uniform float4 ditherSize) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, true, true, false, alphaValue, float4(0, 0, 0, 0), clipAlpha, colorScale, ditherSize, float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_7(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float clipAlpha,
        uniform float4 colorScale,
        uniform float4 ditherSize,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), false, true, true, false, alphaValue, float4(0, 0, 0, 0), clipAlpha, colorScale, ditherSize, float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 SM_8(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, false, false, false, 0.0, float4(0, 0, 0, 0), 0.0, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_9(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), true, false, false, false, 0.0, float4(0, 0, 0, 0), 0.0, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 SM_10(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float4 colorScale,
        uniform float4 ditherSize) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, false, true, false, 0.0, channelMask, 0.0, colorScale, ditherSize, float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_11(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float4 colorScale,
        uniform float4 ditherSize,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), true, false, true, false, 0.0, channelMask, 0.0, colorScale, ditherSize, float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 SM_12(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float clipAlpha) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, true, false, false, 0.0, channelMask, clipAlpha, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_13(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float clipAlpha,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), true, true, false, false, 0.0, channelMask, clipAlpha, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 SM_14(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float clipAlpha,
        uniform float4 colorScale,
        uniform float4 ditherSize) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, true, true, false, 0.0, channelMask, clipAlpha, colorScale, ditherSize, float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_15(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float clipAlpha,
        uniform float4 colorScale,
        uniform float4 ditherSize,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), true, true, true, false, 0.0, channelMask, clipAlpha, colorScale, ditherSize, float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 SM_16(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, false, false, false, 0.0, float4(0, 0, 0, 0), 0.0, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_17(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), false, false, false, false, 0.0, float4(0, 0, 0, 0), 0.0, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 SM_18(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float4 colorScale,
        uniform float4 ditherSize) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, false, true, false, alphaValue, float4(0, 0, 0, 0), 0.0, colorScale, ditherSize, float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_19(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float4 colorScale,
        uniform float4 ditherSize,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), false, false, true, false, alphaValue, float4(0, 0, 0, 0), 0.0, colorScale, ditherSize, float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 SM_20(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float clipAlpha) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, true, false, false, alphaValue, float4(0, 0, 0, 0), clipAlpha, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_21(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float clipAlpha,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), false, true, false, false, alphaValue, float4(0, 0, 0, 0), clipAlpha, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 SM_22(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float clipAlpha,
        uniform float4 colorScale,
        uniform float4 ditherSize) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, true, true, false, alphaValue, float4(0, 0, 0, 0), clipAlpha, colorScale, ditherSize, float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_23(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float clipAlpha,
        uniform float4 colorScale,
        uniform float4 ditherSize,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), false, true, true, false, alphaValue, float4(0, 0, 0, 0), clipAlpha, colorScale, ditherSize, float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 SM_24(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, false, false, false, 0.0, float4(0, 0, 0, 0), 0.0, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_25(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), true, false, false, false, 0.0, float4(0, 0, 0, 0), 0.0, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 SM_26(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float4 colorScale,
        uniform float4 ditherSize) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, false, true, false, 0.0, channelMask, 0.0, colorScale, ditherSize, float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_27(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float4 colorScale,
        uniform float4 ditherSize,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), true, false, true, false, 0.0, channelMask, 0.0, colorScale, ditherSize, float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 SM_28(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float clipAlpha) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, true, false, false, 0.0, channelMask, clipAlpha, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_29(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float clipAlpha,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), true, true, false, false, 0.0, channelMask, clipAlpha, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 SM_30(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float clipAlpha,
        uniform float4 colorScale,
        uniform float4 ditherSize) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, true, true, false, 0.0, channelMask, clipAlpha, colorScale, ditherSize, float4(0, 0, 0, 0))) discard;
    return float4(0, 0, 0, 0);
}

DepthOut SM_31(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float clipAlpha,
        uniform float4 colorScale,
        uniform float4 ditherSize,
        uniform float zBias) {
    float value = Fails(uv, PIXEL_COORDINATES(position), true, true, true, false, 0.0, channelMask, clipAlpha, colorScale, ditherSize, float4(0, 0, 0, 0)) ? 1.0 : saturate(uv.z + zBias);
    DepthOut o;
    o.colour = float4(value, value, value, 1.0);
    o.depth = value;
    return o;
}

float4 DP_0(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, false, false, false, 0.0, float4(0, 0, 0, 0), 0.0, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return uv.wwww;
}

float4 DP_1(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float4 colorScale,
        uniform float4 ditherSize) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, false, true, false, alphaValue, float4(0, 0, 0, 0), 0.0, colorScale, ditherSize, float4(0, 0, 0, 0))) discard;
    return uv.wwww;
}

float4 DP_2(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float clipAlpha) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, true, false, false, alphaValue, float4(0, 0, 0, 0), clipAlpha, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return uv.wwww;
}

float4 DP_3(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float clipAlpha,
        uniform float4 colorScale,
        uniform float4 ditherSize) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, true, true, false, alphaValue, float4(0, 0, 0, 0), clipAlpha, colorScale, ditherSize, float4(0, 0, 0, 0))) discard;
    return uv.wwww;
}

float4 DP_4(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, false, false, false, 0.0, float4(0, 0, 0, 0), 0.0, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return uv.wwww;
}

float4 DP_5(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float4 colorScale,
        uniform float4 ditherSize) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, false, true, false, 0.0, channelMask, 0.0, colorScale, ditherSize, float4(0, 0, 0, 0))) discard;
    return uv.wwww;
}

float4 DP_6(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float clipAlpha) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, true, false, false, 0.0, channelMask, clipAlpha, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return uv.wwww;
}

float4 DP_7(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float clipAlpha,
        uniform float4 colorScale,
        uniform float4 ditherSize) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, true, true, false, 0.0, channelMask, clipAlpha, colorScale, ditherSize, float4(0, 0, 0, 0))) discard;
    return uv.wwww;
}

float4 DP_8(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, false, false, false, 0.0, float4(0, 0, 0, 0), 0.0, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return uv.wwww;
}

float4 DP_9(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float4 colorScale,
        uniform float4 ditherSize,
        uniform float4 fadeFactor) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, false, true, true, alphaValue, float4(0, 0, 0, 0), 0.0, colorScale, ditherSize, fadeFactor)) discard;
    return uv.wwww;
}

float4 DP_10(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float clipAlpha) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, true, false, false, alphaValue, float4(0, 0, 0, 0), clipAlpha, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return uv.wwww;
}

float4 DP_11(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float alphaValue,
        uniform float clipAlpha,
        uniform float4 colorScale,
        uniform float4 ditherSize,
        uniform float4 fadeFactor) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), false, true, true, true, alphaValue, float4(0, 0, 0, 0), clipAlpha, colorScale, ditherSize, fadeFactor)) discard;
    return uv.wwww;
}

float4 DP_12(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, false, false, false, 0.0, float4(0, 0, 0, 0), 0.0, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return uv.wwww;
}

float4 DP_13(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float4 colorScale,
        uniform float4 ditherSize,
        uniform float4 fadeFactor) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, false, true, true, 0.0, channelMask, 0.0, colorScale, ditherSize, fadeFactor)) discard;
    return uv.wwww;
}

float4 DP_14(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float clipAlpha) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, true, false, false, 0.0, channelMask, clipAlpha, float4(1, 1, 1, 1), float4(0, 0, 0, 0), float4(0, 0, 0, 0))) discard;
    return uv.wwww;
}

float4 DP_15(float4 uv : TEXCOORD0,
        float4 position : PIXEL_POSITION,
        uniform float4 channelMask,
        uniform float clipAlpha,
        uniform float4 colorScale,
        uniform float4 ditherSize,
        uniform float4 fadeFactor) : COLOR0 {
    if (Fails(uv, PIXEL_COORDINATES(position), true, true, true, true, 0.0, channelMask, clipAlpha, colorScale, ditherSize, fadeFactor)) discard;
    return uv.wwww;
}
