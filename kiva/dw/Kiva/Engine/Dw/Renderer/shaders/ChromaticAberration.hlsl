// The chromatic-aberration filter's programs: copy, the channel split and the compose pass.

#include "Program.hlsli"

struct FilterVertex {
    float4 position : VERTEX_POSITION;
    float2 uv : TEXCOORD0;
};

FilterVertex AberrationCopyVS(float3 position : POSITION, float2 uv : TEXCOORD0) {
    FilterVertex o;
    o.position = float4(position, 1.0);
    o.uv = uv;
    return o;
}

float4 AberrationCopyPS(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0)) : COLOR0 {
    return float4(tex2D(s_colorSampler, uv).rgb, 1.0);
}

struct AberrationVertex {
    float4 position : VERTEX_POSITION;
    float2 uv : TEXCOORD0;
    float2 p : TEXCOORD1;  // from the screen centre, in units of the half width
};

AberrationVertex AberrationVS(float3 position : POSITION, float2 uv : TEXCOORD0, uniform float4 s_aspect) {
    AberrationVertex o;
    o.position = float4(position, 1.0);
    o.uv = uv;
    o.p = (2.0 * uv - 1.0) * s_aspect.xy;
    return o;
}

float4 AberrationPS(float2 uv : TEXCOORD0, float2 p : TEXCOORD1, uniform sampler2D s_colorSampler : register(s0),
                    uniform float4 s_refraction, uniform float4 s_shear, uniform float4 s_aspectReciprocal,
                    uniform float4 s_screenSize) : COLOR0 {
    float r = length(p);
    float2 o = 0.5 * s_shear.x * (r * r + s_refraction.x * r) * p;
    float2 d = o * s_aspectReciprocal.xy;
    float3 c = 0.0;
    [unroll] for (int k = 0; k < 4; ++k) c.r += tex2D(s_colorSampler, uv - (k / 12.0) * d).r;
    [unroll] for (int k = 4; k < 8; ++k) c.g += tex2D(s_colorSampler, uv - (k / 12.0) * d).g;
    [unroll] for (int k = 8; k < 12; ++k) c.b += tex2D(s_colorSampler, uv - (k / 12.0) * d).b;
    return float4(0.25 * c, saturate(length(o) * s_screenSize.x));
}

float4 AberrationComposePS(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0),
                           uniform sampler2D s_aberrationSampler : register(s1)) : COLOR0 {
    float3 c = tex2D(s_colorSampler, uv).rgb;
    float4 b = tex2D(s_aberrationSampler, uv);
    return float4(c + b.a * (b.rgb - c), 1.0);
}
