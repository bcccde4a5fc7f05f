// The uber filter: one pass-through vertex program and 32 pixel programs, permutation n
// having the steps of the bits of n (F 1 filmic curve, G 2 glare, M 4 saturation and
// brightness, T 8 look-up table, A 16 advanced grading). The five switch arguments of UBER
// choose each program's uniform parameters and steps, so a program's constant table names
// only what it reads. Every sampler has its own fixed stage.

#include "Program.hlsli"

struct FilterVertex {
    float4 position : VERTEX_POSITION;
    float2 uv : TEXCOORD0;
};

FilterVertex UberVS(float3 position : POSITION, float2 uv : TEXCOORD0) {
    FilterVertex o;
    o.position = float4(position, 1.0);
    o.uv = uv;
    return o;
}

float Luma(float3 c) { return dot(c, float3(0.2126, 0.7152, 0.0722)); }

// x = y / (B.x y + B.y): undoes the engine's tone curve.
float3 Decompress(float3 y, float4 B) { return y / (B.x * y + B.y); }

float3 FilmicCurve(float3 x, float4 A) { return saturate(x / (A.z * x + A.w)); }

// The fixed display curve; the branches meet at 0.51103.
float3 DisplayCurve(float3 x) {
    float3 high = 1.0 - exp2(-3.5424 * x);
    float3 low = sqrt(max(x, 0.0));
    return saturate(x >= 0.51103 ? high : low);
}

float3 Saturate3(float3 x, float s) {
    float l = Luma(x);
    return l + s * (x - l);
}

// Where the grading table is read: the scene decompressed again, compressed by a fixed
// curve and gamma encoded.
float3 GradingCoordinate(float3 y, float4 B) {
    float3 z = saturate(y / (B.x * y + B.y) * (B.x + B.y));
    z = saturate(1.0625 * 16.0 * z / (16.0 * z + 1.0));
    z = pow(z, 0.454545);
    return z * 0.9375 + 0.03125;
}

// Ordered-dither quantisation to 8 bits, then luma in alpha.
float4 Quantise(float3 y, float4 position, sampler2D ditherSampler) {
    float3 q = 255.0 * y;
    float3 f = frac(q);
    float3 i = q - f;
    float t = tex2D(ditherSampler, (floor(PIXEL_COORDINATES(position)) + 0.5) * 0.25).a;
    i += f >= t ? 1.0 : 0.0;
    float3 c = saturate(i / 255.0);
    return float4(c, Luma(c));
}

#define WITH_0(p)
#define WITH_1(p) , p
#define ON_0(s)
#define ON_1(s) s
#define PICK_0(a, b) b
#define PICK_1(a, b) a

#define UBER(n, F, G, M, T, A)                                                                        \
    float4 UB_##n(float2 uv : TEXCOORD0, float4 position : PIXEL_POSITION,                           \
                  uniform sampler2D s_colorSampler : register(s0),                     \
                  uniform sampler2D s_ditherSampler : register(s15),              \
                  uniform float4 s_latitudeParameterInverse                                          \
                  WITH_##F(uniform float4 s_latitudeParameter)                                       \
                  WITH_##G(uniform sampler2D s_glareSampler : register(s1))                                    \
                  WITH_##M(uniform float4 s_saturation) WITH_##M(uniform float4 s_brightness)        \
                  WITH_##T(uniform sampler3D s_lutSampler : register(s2)) WITH_##T(uniform float4 s_lutWeight)      \
                  WITH_##A(uniform sampler3D s_advancedSampler : register(s3))) : COLOR0 {                          \
        float4 B = s_latitudeParameterInverse;                                                       \
        float3 x = Decompress(saturate(tex2D(s_colorSampler, uv).rgb), B);                           \
        ON_##G(x += tex2D(s_glareSampler, uv).rgb;)                                                  \
        ON_##M(x = Saturate3(x, s_saturation.x) * s_brightness.rgb;)                                 \
        float3 y = PICK_##F(FilmicCurve(x, s_latitudeParameter), DisplayCurve(x));                   \
        ON_##T(y = lerp(y, tex3D(s_lutSampler, y * 0.9375 + 0.03125).rgb, s_lutWeight.x);)           \
        ON_##T(ON_##A(y = saturate(y);))                                                             \
        ON_##A(y = tex3D(s_advancedSampler, GradingCoordinate(y, B)).rgb;)                           \
        return Quantise(y, position, s_ditherSampler);                                               \
    }

UBER(0, 0, 0, 0, 0, 0)
UBER(1, 1, 0, 0, 0, 0)
UBER(2, 0, 1, 0, 0, 0)
UBER(3, 1, 1, 0, 0, 0)
UBER(4, 0, 0, 1, 0, 0)
UBER(5, 1, 0, 1, 0, 0)
UBER(6, 0, 1, 1, 0, 0)
UBER(7, 1, 1, 1, 0, 0)
UBER(8, 0, 0, 0, 1, 0)
UBER(9, 1, 0, 0, 1, 0)
UBER(10, 0, 1, 0, 1, 0)
UBER(11, 1, 1, 0, 1, 0)
UBER(12, 0, 0, 1, 1, 0)
UBER(13, 1, 0, 1, 1, 0)
UBER(14, 0, 1, 1, 1, 0)
UBER(15, 1, 1, 1, 1, 0)
UBER(16, 0, 0, 0, 0, 1)
UBER(17, 1, 0, 0, 0, 1)
UBER(18, 0, 1, 0, 0, 1)
UBER(19, 1, 1, 0, 0, 1)
UBER(20, 0, 0, 1, 0, 1)
UBER(21, 1, 0, 1, 0, 1)
UBER(22, 0, 1, 1, 0, 1)
UBER(23, 1, 1, 1, 0, 1)
UBER(24, 0, 0, 0, 1, 1)
UBER(25, 1, 0, 0, 1, 1)
UBER(26, 0, 1, 0, 1, 1)
UBER(27, 1, 1, 0, 1, 1)
UBER(28, 0, 0, 1, 1, 1)
UBER(29, 1, 0, 1, 1, 1)
UBER(30, 0, 1, 1, 1, 1)
UBER(31, 1, 1, 1, 1, 1)
