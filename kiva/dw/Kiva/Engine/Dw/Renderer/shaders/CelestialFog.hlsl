// The celestial-sphere filter's height-fog pass: the scene colour, expanded from the tone
// curve, is dimmed by the fog along each view ray up to the scene depth and lit by the light
// scattered into the ray, then compressed again. Every sampler has its own fixed stage.

#include "Program.hlsli"

struct FogVertex {
    float4 position : VERTEX_POSITION;
    float3 ray : TEXCOORD0;  // view-space point at depth 1
};

FogVertex CelestialFogVS(float3 position : POSITION, float2 uv : TEXCOORD0, uniform float4 s_projectionReciprocal) {
    FogVertex o;
    o.position = float4(position.xy, 1.0, 1.0);
    o.ray = float3((2.0 * uv.x - 1.0) * s_projectionReciprocal.x, (1.0 - 2.0 * uv.y) * s_projectionReciprocal.y,
                   s_projectionReciprocal.z);
    return o;
}

float3 Exp3(float3 x) { return exp2(1.4427 * x); }
float Exp1(float x) { return exp2(1.4427 * x); }

float4 CelestialFogPS(float4 position : PIXEL_POSITION, float3 ray : TEXCOORD0,
                      uniform sampler2D s_colorSampler : register(s0), uniform sampler2D s_depthSampler : register(s1),
                      uniform float4 s_latitudeParameter, uniform float4 s_latitudeParameterInverse,
                      uniform float4 s_viewSpaceViewLightDirection, uniform float4 s_viewWorldMatrixColumn0,
                      uniform float4 s_viewWorldMatrixColumn1, uniform float4 s_viewWorldMatrixColumn2,
                      uniform float4 s_viewWorldMatrixColumn3, uniform float4 s_fogRay, uniform float4 s_fogInScatter,
                      uniform float4 s_fogOutScatter, uniform float4 s_fogLightFactor, uniform float4 s_fogDepthFactor,
                      uniform float4 s_fogHeightFactor, uniform float4 s_fogHeightDatum,
                      uniform float4 s_screenReciprocal) : COLOR0 {
    float2 q = (floor(PIXEL_COORDINATES(position)) + 0.5) * s_screenReciprocal.xy;
    float z = tex2D(s_depthSampler, q).x;
    float3 c = saturate(tex2D(s_colorSampler, q).rgb);
    float3 n = normalize(ray);
    // The world-space height change of the ray and the camera's height.
    float dy = n.x * s_viewWorldMatrixColumn0.y + n.y * s_viewWorldMatrixColumn1.y + n.z * s_viewWorldMatrixColumn2.y;
    float above = s_viewWorldMatrixColumn3.y - s_fogHeightDatum.x;
    float hf = s_fogHeightFactor.x;
    float b = above >= 0.0 ? s_fogDepthFactor.x * Exp1(-above * hf) : s_fogDepthFactor.x;
    float phase = 1.0 + s_fogLightFactor.x * dot(s_viewSpaceViewLightDirection.xyz, n);
    float3 R = phase * s_fogRay.rgb;
    float k = hf * (abs(dy) >= 0.001 ? dy : 0.001);
    // No height fall-off (k 0) takes the limit of (1 - e^-kz) / k, the depth itself.
    float s = k != 0.0 ? b * (1.0 - Exp1(-k * z)) / k : b * z;
    float3 ein = Exp3(-s * s_fogInScatter.rgb);
    float3 eout = Exp3(-s * s_fogOutScatter.rgb);
    float4 B = s_latitudeParameterInverse;
    float4 A = s_latitudeParameter;
    float3 x = c / (B.x * c + B.y);
    float3 f = x * eout + R * (1.0 - ein);
    return float4(saturate(f / (A.z * f + A.w)), 1.0);
}
