// The anti-alias filter's programs: an edge-directed blend over the luma the uber pass leaves
// in alpha, sampled at the pixel's four corners.

#include "Program.hlsli"

struct AntiAliasVertex {
    float4 position : VERTEX_POSITION;
    float2 uv : TEXCOORD0;
    float4 north : TEXCOORD1;  // NW in xy, NE in zw
    float4 south : TEXCOORD2;  // SW in xy, SE in zw
};

AntiAliasVertex AntiAliasVS(float3 position : POSITION, float2 uv : TEXCOORD0,
                            uniform float4 s_reciprocalTextureNeighborhood) {
    AntiAliasVertex o;
    o.position = float4(position, 1.0);
    o.uv = uv;
    const float4 r = s_reciprocalTextureNeighborhood;
    o.north = uv.xyxy + float4(r.x, r.y, r.z, r.y);
    o.south = uv.xyxy + float4(r.x, r.w, r.z, r.w);
    return o;
}

float4 AntiAliasPS(float2 uv : TEXCOORD0, float4 north : TEXCOORD1, float4 south : TEXCOORD2,
                   uniform sampler2D s_colorSampler : register(s0), uniform float4 s_neighborhoodValue) : COLOR0 {
    const float4 m = tex2D(s_colorSampler, uv);
    const float nw = tex2D(s_colorSampler, north.xy).a;
    const float ne = tex2D(s_colorSampler, north.zw).a + 0.002;
    const float sw = tex2D(s_colorSampler, south.xy).a;
    const float se = tex2D(s_colorSampler, south.zw).a;

    const float cornerMax = max(max(nw, ne), max(sw, se));
    const float cornerMin = min(min(nw, ne), min(sw, se));
    const float strength = saturate(pow(max(abs(cornerMax - m.a), abs(cornerMin - m.a)), 0.25));

    const float2 d = float2((sw - ne) + (se - nw), (sw - ne) - (se - nw));
    // A corner pattern with no direction gives no taps off the centre rather than NaNs.
    const float2 dir1 = d * rsqrt(max(dot(d, d), 1e-20));
    const float2 dir2 = clamp(dir1 / (8.0 * max(min(abs(dir1.x), abs(dir1.y)), 1e-6)), -2.0, 2.0);

    const float2 step1 = strength * dir1 * s_neighborhoodValue.xy;
    const float2 step2 = strength * dir2 * s_neighborhoodValue.zw;
    const float4 n1 = tex2D(s_colorSampler, uv - step1);
    const float4 p1 = tex2D(s_colorSampler, uv + step1);
    const float4 n2 = tex2D(s_colorSampler, uv - step2);
    const float4 p2 = tex2D(s_colorSampler, uv + step2);
    const float4 two = 0.5 * (n1 + p1);
    const float4 four = 0.25 * (n1 + p1 + n2 + p2);
    const float3 colour = (four.a < cornerMin || four.a > cornerMax) ? two.rgb : four.rgb;
    return float4(colour, 1.0);
}
