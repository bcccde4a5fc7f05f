// The depth-sphere filter: one vertex program that hands each pixel its view ray, and the
// pixel programs DS_1 (division grading), DS_2 (line) and DS_3 (both). The switch arguments
// of SPHERE choose each program's uniform parameters and steps, so a program's constant
// table names only what it reads. Every sampler has its own fixed stage.

#include "Program.hlsli"

struct SphereVertex {
    float4 position : VERTEX_POSITION;
    float3 ray : TEXCOORD0;  // view-space point at depth 1
};

SphereVertex DepthSphereVS(float3 position : POSITION, float2 uv : TEXCOORD0, uniform float4 s_projectionReciprocal) {
    SphereVertex o;
    o.position = float4(position.xy, 1.0, 1.0);
    o.ray = float3((uv.x - 0.5) * 2.0 * s_projectionReciprocal.x, (uv.y - 0.5) * -2.0 * s_projectionReciprocal.y,
                   s_projectionReciprocal.z);
    return o;
}

// The polynomial arc cosine (error below 7e-5), mirrored for negative x.
float SphereAcos(float x) {
    float a = abs(x);
    float r = (((-0.0187293 * a + 0.074261) * a - 0.212114) * a + 1.57073) * sqrt(1.0 - a);
    return x < 0.0 ? 3.14159265 - r : r;
}

#define WITH_0(p)
#define WITH_1(p) , p
#define ON_0(s)
#define ON_1(s) s

// (r, g, b, 1) times the matrix whose rows are m0..m3.
#define COLOR_TIMES(c, m) (c.r * m[0].rgb + c.g * m[1].rgb + c.b * m[2].rgb + m[3].rgb)

#define SPHERE(n, D, L)                                                                                        \
    float4 DS_##n(float4 position : PIXEL_POSITION, float3 ray : TEXCOORD0,                                     \
                  uniform sampler2D s_colorSampler : register(s0),                                              \
                  uniform sampler2D s_depthSampler : register(s1),                                              \
                  uniform float4 s_viewSpacePosition, uniform float4 s_screenReciprocal                         \
                  WITH_##D(uniform float4 s_divisionRadius) WITH_##D(uniform float4 s_divisionWidthReciprocal)  \
                  WITH_##D(uniform float4 s_divisionInnerColorMatrix[4])                                        \
                  WITH_##D(uniform float4 s_divisionOuterColorMatrix[4])                                        \
                  WITH_##L(uniform float4 s_viewSpaceDirection)                                                 \
                  WITH_##L(uniform float4 s_lineRadius) WITH_##L(uniform float4 s_lineWidthReciprocal)          \
                  WITH_##L(uniform float4 s_lineInnerColor) WITH_##L(uniform float4 s_lineOuterColor)) : COLOR0 { \
        float2 t = (floor(PIXEL_COORDINATES(position)) + 0.5) * s_screenReciprocal.xy;                          \
        float z = tex2D(s_depthSampler, t).x;                                                                   \
        float3 c = tex2D(s_colorSampler, t).rgb;                                                                \
        float3 d = ray * z - s_viewSpacePosition.xyz;                                                           \
        float r = length(d);                                                                                    \
        float3 graded = c;                                                                                      \
        ON_##D(float a = saturate((r - s_divisionRadius.x) * s_divisionWidthReciprocal.x * 0.5 + 0.5);         \
               a = a * a * (3.0 - 2.0 * a);                                                                     \
               graded = lerp(COLOR_TIMES(c, s_divisionInnerColorMatrix),                                        \
                             COLOR_TIMES(c, s_divisionOuterColorMatrix), a);)                                   \
        /* A point at the centre has no direction: it takes the band's plane. */                                \
        ON_##L(float3 normal = r > 0.0 ? d / r : float3(0.0, 0.0, 0.0);                                        \
               float ring = 1.0 - saturate(abs(r - s_lineRadius.x) * s_lineWidthReciprocal.x);                 \
               float band = 1.0 - abs(SphereAcos(dot(normal, s_viewSpaceDirection.xyz)) * 0.63661977 - 1.0);    \
               float m = max(ring * band, 0.0);                                                                 \
               m = m * m * (3.0 - 2.0 * m);                                                                     \
               float4 lineColor = lerp(s_lineOuterColor, s_lineInnerColor, m * m);                                   \
               graded = lerp(graded, lineColor.rgb, m * lineColor.a);)                                                 \
        return float4(graded, 1.0);                                                                             \
    }

SPHERE(1, 1, 0)
SPHERE(2, 0, 1)
SPHERE(3, 1, 1)
