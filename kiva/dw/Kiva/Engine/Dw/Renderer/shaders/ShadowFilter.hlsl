// The shadow filter's programs: the half-resolution depth copy, the cascade resolve with its
// per-pixel rotated eight-tap kernel, the blob-shadow boxes, the depth-aware blur and the
// bilateral upsample to full resolution. Every full-screen pass draws one oversized triangle
// whose vertex program applies Direct3D 9's half-pixel shift.
#include "Program.hlsli"

float4 Shifted(float3 position, float4 surfaceSize) {
    return float4(position.x - 1.0 / surfaceSize.x, position.y + 1.0 / surfaceSize.y, 0.0, 1.0);
}

// ---- Pass 1: depth copy -------------------------------------------------------------------

float4 ShadowCopyVS(float3 position : POSITION, uniform float4 s_surfaceSize) : VERTEX_POSITION {
    return Shifted(position, s_surfaceSize);
}

// One depth of each 2x2 block of the full-resolution depth: texel (2x, 2y + 1).
float4 ShadowCopyPS(float4 pixel : PIXEL_POSITION, uniform sampler2D s_depthSampler : register(s0),
                    uniform float4 s_screenReciprocal) : COLOR0 {
    const float2 uv = (floor(PIXEL_COORDINATES(pixel)) + float2(0.25, 0.75)) * s_screenReciprocal.xy;
    return tex2D(s_depthSampler, uv).rrrr;
}

// ---- Pass 2: cascade resolve --------------------------------------------------------------

struct ResolveVertex {
    float4 position : VERTEX_POSITION;
    float3 ray : TEXCOORD0;  // view-space point at unit depth value
};

ResolveVertex ShadowResolveVS(float3 position : POSITION, uniform float4 s_surfaceSize,
                              uniform float4 s_projectionReciprocal) {
    ResolveVertex o;
    o.position = Shifted(position, s_surfaceSize);
    o.ray = float3(position.xy, 1.0) * s_projectionReciprocal.xyz;
    return o;
}

float Lit(sampler2D atlas, float2 uv, float z, float weight) {
    return z - tex2D(atlas, uv).r < 0.0 ? weight : 0.0;
}

float4 ShadowResolvePS(float4 pixel : PIXEL_POSITION, float3 ray : TEXCOORD0,
                       uniform sampler2D s_depthSampler : register(s0),
                       uniform sampler2D s_shadowAtlasSampler : register(s1),
                       uniform sampler2D s_randomSampler : register(s2), uniform float4 s_viewBound,
                       uniform float4 s_screenReciprocal, uniform float4 s_viewShadowMatrixNearColumn0,
                       uniform float4 s_viewShadowMatrixNearColumn1, uniform float4 s_viewShadowMatrixNearColumn2,
                       uniform float4 s_viewShadowMatrixNearColumn3, uniform float4 s_viewShadowMatrixFarColumn0,
                       uniform float4 s_viewShadowMatrixFarColumn1, uniform float4 s_viewShadowMatrixFarColumn2,
                       uniform float4 s_viewShadowMatrixFarColumn3, uniform float4 s_shadowRatio0,
                       uniform float4 s_shadowOffset0, uniform float4 s_shadowOffset1, uniform float4 s_shadowOffset2,
                       uniform float4 s_shadowOffset3, uniform float4 s_shadowRatio1, uniform float4 s_shadowOffset4,
                       uniform float4 s_shadowOffset5, uniform float4 s_shadowOffset6,
                       uniform float4 s_shadowOffset7) : COLOR0 {
    const float2 p = floor(PIXEL_COORDINATES(pixel)) + 0.5;
    const float2 uv = p * s_screenReciprocal.xy;
    const float4 random = tex2D(s_randomSampler, p / 64.0);
    const float ca = 2.0 * random.b - 1.0, sa = 2.0 * random.g - 1.0;

    const float d = tex2D(s_depthSampler, uv).r;
    const float4 P = float4(d * ray, 1.0);
    const float dist = -d * ray.z;

    const bool far = dist - s_viewBound.y >= 0.0;
    const float4 c0 = far ? s_viewShadowMatrixFarColumn0 : s_viewShadowMatrixNearColumn0;
    const float4 c1 = far ? s_viewShadowMatrixFarColumn1 : s_viewShadowMatrixNearColumn1;
    const float4 c2 = far ? s_viewShadowMatrixFarColumn2 : s_viewShadowMatrixNearColumn2;
    const float4 c3 = far ? s_viewShadowMatrixFarColumn3 : s_viewShadowMatrixNearColumn3;
    const float2 t = float2(dot(P, c0), dot(P, c1)) / dot(P, c3);
    const float z = dot(P, c2);

    // Even taps along one diagonal of the random rotation, odd taps along the other.
    const float2 even = float2(sa, ca), odd = float2(ca, sa);
    float lit = Lit(s_shadowAtlasSampler, t + s_shadowOffset0.xy * even, z, s_shadowRatio0.x);
    lit += Lit(s_shadowAtlasSampler, t + s_shadowOffset1.xy * odd, z, s_shadowRatio0.y);
    lit += Lit(s_shadowAtlasSampler, t + s_shadowOffset2.xy * even, z, s_shadowRatio0.z);
    lit += Lit(s_shadowAtlasSampler, t + s_shadowOffset3.xy * odd, z, s_shadowRatio0.w);
    lit += Lit(s_shadowAtlasSampler, t + s_shadowOffset4.xy * even, z, s_shadowRatio1.x);
    lit += Lit(s_shadowAtlasSampler, t + s_shadowOffset5.xy * odd, z, s_shadowRatio1.y);
    lit += Lit(s_shadowAtlasSampler, t + s_shadowOffset6.xy * even, z, s_shadowRatio1.z);
    lit += Lit(s_shadowAtlasSampler, t + s_shadowOffset7.xy * odd, z, s_shadowRatio1.w);
    return float4(1.0, 1.0, 1.0, dist - s_viewBound.w >= 0.0 ? 1.0 : lit);
}

// ---- Pass 3: blob shadows -----------------------------------------------------------------

struct BlobVertex {
    float4 position : VERTEX_POSITION;
    float4 centre : TEXCOORD0;  // view space, w = 1 / radius
    float4 axis : TEXCOORD1;    // view space, w = half-length
    float3 ray : TEXCOORD2;
};

BlobVertex ShadowBlobVS(float4 position : POSITION, float4 centre : TEXCOORD0, float4 axis : TEXCOORD1,
                        uniform float4 s_surfaceSize, uniform float4 s_projectionReciprocal,
                        uniform row_major float4x4 s_worldProjectionMatrix,
                        uniform row_major float4x4 s_worldViewMatrix) {
    BlobVertex o;
    o.centre = float4(mul(float4(centre.xyz, 1.0), s_worldViewMatrix).xyz, 1.0 / centre.w);
    o.axis = float4(mul(float4(axis.xyz, 0.0), s_worldViewMatrix).xyz, axis.w);
    const float4 q = mul(float4(position.xyz, 1.0), s_worldProjectionMatrix);
    // Corners behind the camera still land on the screen's far side of the box.
    const float2 clip = q.xy / max(q.w, 0.1);
    o.ray = float3(clip, 1.0) * s_projectionReciprocal.xyz;
    o.position = float4(clip.x - 1.0 / s_surfaceSize.x, clip.y + 1.0 / s_surfaceSize.y, 0.0, 1.0);
    return o;
}

float4 ShadowBlobPS(float4 pixel : PIXEL_POSITION, float4 centre : TEXCOORD0, float4 axis : TEXCOORD1,
                    float3 ray : TEXCOORD2, uniform sampler2D s_depthSampler : register(s0),
                    uniform float4 s_screenReciprocal, uniform float4 s_shadeFactor) : COLOR0 {
    const float2 uv = (floor(PIXEL_COORDINATES(pixel)) + 0.5) * s_screenReciprocal.xy;
    const float d = tex2D(s_depthSampler, uv).r;
    const float3 P = d * ray;
    const float t = clamp(dot(axis.xyz, P - centre.xyz), -axis.w, axis.w);
    const float3 Q = centre.xyz + axis.xyz * t;
    const float x = max(1.0, length(Q - P) * centre.w);
    const float shade = saturate(3.73 * (x - 1.0) / (2.73 * x - 0.73));
    return float4(max(s_shadeFactor.xxx, shade.xxx), 1.0);
}

// ---- Passes 4 and 5: blur and bilateral upsample ------------------------------------------

struct ScreenVertex {
    float4 position : VERTEX_POSITION;
    float2 uv : TEXCOORD0;
};

ScreenVertex ShadowScreenVS(float3 position : POSITION, uniform float4 s_surfaceSize) {
    ScreenVertex o;
    o.position = Shifted(position, s_surfaceSize);
    o.uv = float2(0.5 * position.x + 0.5, -0.5 * position.y + 0.5);
    return o;
}

float4 BlurTap(sampler2D colour, sampler2D depth, float2 uv, float dc, float weight, float edge, inout float sum) {
    const float w = saturate(weight - edge * abs(dc - tex2D(depth, uv).r));
    sum += w;
    return w * tex2D(colour, uv);
}

float4 ShadowBlurPS(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0),
                    uniform sampler2D s_depthSampler : register(s1), uniform float4 s_blurOffset0,
                    uniform float4 s_blurOffset1, uniform float4 s_blurOffset2, uniform float4 s_blurOffset3,
                    uniform float4 s_blurWeight, uniform float4 s_blurWeight0, uniform float4 s_blurWeight1,
                    uniform float4 s_blurWeight2, uniform float4 s_blurWeight3, uniform float4 s_blurEdge0,
                    uniform float4 s_blurEdge1, uniform float4 s_blurEdge2, uniform float4 s_blurEdge3) : COLOR0 {
    const float dc = tex2D(s_depthSampler, uv).r;
    float sum = saturate(s_blurWeight.x);
    float4 c = sum * tex2D(s_colorSampler, uv);
    c += BlurTap(s_colorSampler, s_depthSampler, uv + s_blurOffset0.xy, dc, s_blurWeight0.x, s_blurEdge0.x, sum);
    c += BlurTap(s_colorSampler, s_depthSampler, uv + s_blurOffset1.xy, dc, s_blurWeight1.x, s_blurEdge1.x, sum);
    c += BlurTap(s_colorSampler, s_depthSampler, uv + s_blurOffset2.xy, dc, s_blurWeight2.x, s_blurEdge2.x, sum);
    c += BlurTap(s_colorSampler, s_depthSampler, uv + s_blurOffset3.xy, dc, s_blurWeight3.x, s_blurEdge3.x, sum);
    return c / sum;
}

float4 UpsampleTap(sampler2D colour, sampler2D depth, float2 uv, float de, float bilinear, inout float sum) {
    const float w = bilinear / (abs(de - tex2D(depth, uv).r) + 0.0001);
    sum += w;
    return w * tex2D(colour, uv);
}

float4 ShadowUpsamplePS(float4 pixel : PIXEL_POSITION, float2 uv : TEXCOORD0,
                        uniform sampler2D s_colorSampler : register(s0),
                        uniform sampler2D s_depthSampler : register(s1),
                        uniform sampler2D s_fullDepthSampler : register(s2), uniform float4 s_bilateralOffset0,
                        uniform float4 s_bilateralOffset1, uniform float4 s_bilateralOffset2,
                        uniform float4 s_bilateralOffset3) : COLOR0 {
    // -1 on even columns and rows, +1 on odd ones.
    const float2 q = frac(floor(PIXEL_COORDINATES(pixel)) * 0.5) * 4.0 - 1.0;
    const float de = tex2D(s_fullDepthSampler, uv).r;
    float sum = 0.0;
    float4 c = UpsampleTap(s_colorSampler, s_depthSampler, uv + s_bilateralOffset0.xy * q, de, 0.0625, sum);
    c += UpsampleTap(s_colorSampler, s_depthSampler, uv + s_bilateralOffset1.xy * q, de, 0.1875, sum);
    c += UpsampleTap(s_colorSampler, s_depthSampler, uv + s_bilateralOffset2.xy * q, de, 0.1875, sum);
    c += UpsampleTap(s_colorSampler, s_depthSampler, uv + s_bilateralOffset3.xy * q, de, 0.5625, sum);
    return c / sum;
}
