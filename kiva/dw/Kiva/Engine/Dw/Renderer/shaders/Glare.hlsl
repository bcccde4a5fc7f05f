// The glare filters' programs: one pass-through vertex program and the pixel programs of the
// standard (GL_) and advanced (GA_) glare; copy, blur and box serve both. Each program takes
// only the constants it reads, as uniform parameters, so its table names no other. Every
// program but copy writes alpha 1.

#include "Program.hlsli"

struct FilterVertex {
    float4 position : VERTEX_POSITION;
    float2 uv : TEXCOORD0;
};

FilterVertex GlareVS(float3 position : POSITION, float2 uv : TEXCOORD0) {
    FilterVertex o;
    o.position = float4(position, 1.0);
    o.uv = uv;
    return o;
}

float3 Decompress(float3 c, float4 B) { return c / (c * B.x + B.y); }

float4 GL_Copy(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0)) : COLOR0 {
    return tex2D(s_colorSampler, uv);
}

float4 GL_InverseCurveReduction(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0),
                                uniform float4 s_latitudeParameterInverse, uniform float4 s_texelOffset0,
                                uniform float4 s_texelOffset1) : COLOR0 {
    float4 B = s_latitudeParameterInverse;
    float3 sum = Decompress(saturate(tex2D(s_colorSampler, uv + s_texelOffset0.xy).rgb), B);
    sum += Decompress(saturate(tex2D(s_colorSampler, uv + s_texelOffset0.zw).rgb), B);
    sum += Decompress(saturate(tex2D(s_colorSampler, uv + s_texelOffset1.xy).rgb), B);
    sum += Decompress(saturate(tex2D(s_colorSampler, uv + s_texelOffset1.zw).rgb), B);
    return float4(0.25 * sum, 1.0);
}

float3 Curve(float3 c, float4 curve) {
    float3 k = saturate(c * curve.y);
    return c * pow(k, curve.z);
}

float4 GL_Curve(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0),
                uniform float4 s_curve) : COLOR0 {
    return float4(Curve(tex2D(s_colorSampler, uv).rgb, s_curve), 1.0);
}

float4 GL_Blur(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0),
               uniform float4 s_blendFactor0, uniform float4 s_blendFactor1, uniform float4 s_texelOffset0,
               uniform float4 s_texelOffset1) : COLOR0 {
    float3 c = s_blendFactor0.x * tex2D(s_colorSampler, uv).rgb;
    c += s_blendFactor0.y * (tex2D(s_colorSampler, uv + s_texelOffset0.xy).rgb +
                             tex2D(s_colorSampler, uv - s_texelOffset0.xy).rgb);
    c += s_blendFactor0.z * (tex2D(s_colorSampler, uv + s_texelOffset0.zw).rgb +
                             tex2D(s_colorSampler, uv - s_texelOffset0.zw).rgb);
    c += s_blendFactor0.w * (tex2D(s_colorSampler, uv + s_texelOffset1.xy).rgb +
                             tex2D(s_colorSampler, uv - s_texelOffset1.xy).rgb);
    c += s_blendFactor1.x * (tex2D(s_colorSampler, uv + s_texelOffset1.zw).rgb +
                             tex2D(s_colorSampler, uv - s_texelOffset1.zw).rgb);
    return float4(c, 1.0);
}

float4 GL_Composite(float2 uv : TEXCOORD0, uniform sampler2D s_bloomSampler2 : register(s2),
                    uniform sampler2D s_bloomSampler3 : register(s3), uniform sampler2D s_bloomSampler4 : register(s4),
                    uniform sampler2D s_bloomSampler5 : register(s5), uniform float4 s_brightness) : COLOR0 {
    float3 c = s_brightness.x * tex2D(s_bloomSampler2, uv).rgb + s_brightness.y * tex2D(s_bloomSampler3, uv).rgb +
               s_brightness.z * tex2D(s_bloomSampler4, uv).rgb + s_brightness.w * tex2D(s_bloomSampler5, uv).rgb;
    return float4(c, 1.0);
}

float4 GL_Box(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0), uniform float4 s_texelOffset0,
              uniform float4 s_texelOffset1) : COLOR0 {
    float3 c = tex2D(s_colorSampler, uv + s_texelOffset0.xy).rgb + tex2D(s_colorSampler, uv + s_texelOffset0.zw).rgb +
               tex2D(s_colorSampler, uv + s_texelOffset1.xy).rgb + tex2D(s_colorSampler, uv + s_texelOffset1.zw).rgb;
    return float4(0.25 * c, 1.0);
}

float4 GA_InverseCurveGamma(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0),
                            uniform float4 s_latitudeParameterInverse) : COLOR0 {
    float3 c = Decompress(saturate(tex2D(s_colorSampler, uv).rgb), s_latitudeParameterInverse);
    return float4(pow(c, 1.35), 1.0);
}

float4 GA_Reduce13(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0),
                   uniform float4 s_texelOffset) : COLOR0 {
    float2 o = s_texelOffset.xy;
    float3 c = 0.125 * tex2D(s_colorSampler, uv).rgb;
    c += 0.125 * (tex2D(s_colorSampler, uv + o * float2(1, 1)).rgb + tex2D(s_colorSampler, uv + o * float2(-1, 1)).rgb +
                  tex2D(s_colorSampler, uv + o * float2(1, -1)).rgb + tex2D(s_colorSampler, uv + o * float2(-1, -1)).rgb);
    c += 0.0625 * (tex2D(s_colorSampler, uv + o * float2(0, 2)).rgb + tex2D(s_colorSampler, uv + o * float2(0, -2)).rgb +
                   tex2D(s_colorSampler, uv + o * float2(2, 0)).rgb + tex2D(s_colorSampler, uv + o * float2(-2, 0)).rgb);
    c += 0.03125 * (tex2D(s_colorSampler, uv + o * float2(2, 2)).rgb + tex2D(s_colorSampler, uv + o * float2(-2, 2)).rgb +
                    tex2D(s_colorSampler, uv + o * float2(2, -2)).rgb + tex2D(s_colorSampler, uv + o * float2(-2, -2)).rgb);
    return float4(c, 1.0);
}

float4 GA_GammaCurve(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0),
                     uniform float4 s_curve) : COLOR0 {
    float3 c = pow(max(tex2D(s_colorSampler, uv).rgb, 0.0), 0.740741);
    return float4(Curve(c, s_curve), 1.0);
}

float4 GA_Composite(float2 uv : TEXCOORD0, uniform sampler2D s_bloomSampler0 : register(s0),
                    uniform sampler2D s_bloomSampler1 : register(s1), uniform sampler2D s_bloomSampler2 : register(s2),
                    uniform sampler2D s_bloomSampler3 : register(s3), uniform float4 s_brightness) : COLOR0 {
    float3 c = s_brightness.x * tex2D(s_bloomSampler0, uv).rgb + s_brightness.y * tex2D(s_bloomSampler1, uv).rgb +
               s_brightness.z * tex2D(s_bloomSampler2, uv).rgb + s_brightness.w * tex2D(s_bloomSampler3, uv).rgb;
    return float4(c, 1.0);
}
