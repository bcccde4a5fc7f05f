// The transform-shader family: the vertex programs of the depth and shadow-map passes. One
// body, specialised per permutation by literal bits: kind (pivoted, Ulmarith), modifier
// (waving, skinning), pass (R depth, D shadow map, L depth only) and texture set (-1 none).
// Uniforms sit at the registers the draw code fills for every mesh.
#include "Program.hlsli"

float4 localProjectionMatrix[4] : register(c8);
float4 localViewMatrix[4] : register(c12);
float4 jointMatrices[144] : register(c21);
float4 UlmarithUnit : register(c166);
float4 UlmarithDatum : register(c167);
float4 ModelBBoxScale : register(c169);
float4 ModelBBoxOffSet : register(c170);
float4 UlmarithMatrix[4] : register(c172);
float4 wavingDirection0 : register(c176);
float4 wavingDirection1 : register(c177);
float4 wavingDirection2 : register(c178);
float4 wavingPower : register(c179);

struct TransformIn {
    float4 position : POSITION0;
    float4 wave : COLOR1;
    float4 pivotRotation : BLENDINDICES0;
    float4 uv0 : TEXCOORD0;
    float4 uv1 : TEXCOORD1;
    float4 uv2 : TEXCOORD2;
    float4 uv3 : TEXCOORD3;
    float4 pivot : TEXCOORD4;
    float4 joints : TEXCOORD6;
    float4 weights : TEXCOORD7;
};

struct TransformOut {
    float4 position : VERTEX_POSITION;
    float4 uv : TEXCOORD0;
};

#define KIND_NONE 0
#define KIND_PIVOTED 1
#define KIND_ULMARITH 2
#define MOD_NONE 0
#define MOD_WAVING 1
#define MOD_SKINNING 2
#define PASS_DEPTH 0
#define PASS_SHADOW 1
#define PASS_DEPTH_ONLY 2

float3 RotateByQuaternion(float4 q, float3 v) {
    float3 t = 2.0 * cross(q.xyz, v);
    return v + q.w * t + cross(q.xyz, t);
}

float2 TextureSet(TransformIn i, int set) {
    float2 uv = set == 0 ? i.uv0.xy : set == 1 ? i.uv1.xy : set == 2 ? i.uv2.xy : i.uv3.xy;
    return float2(uv.x, 1.0 - uv.y);
}

float2 UlmarithCoordinates(TransformIn i) {
    float2 t = float2(i.uv1.x, -i.uv1.y) * UlmarithUnit.x;
    float4 w = t.x * UlmarithMatrix[0] + t.y * UlmarithMatrix[2] + UlmarithMatrix[3];
    float2 r = float2(w.x - UlmarithDatum.x, w.z - UlmarithDatum.z) / UlmarithUnit.x;
    const float pi = 3.14159265;
    float a = UlmarithDatum.w - 2.0 * pi * floor((UlmarithDatum.w + pi) / (2.0 * pi));
    float s = sin(a), c = cos(a);
    return clamp(float2(r.x * c + r.y * s, -r.x * s + r.y * c), -0.5, 0.5);
}

TransformOut Transform(TransformIn i, int kind, int modifier, int pass, int set, bool skinning) {
    float3 p = i.position.xyz * ModelBBoxScale.xyz + ModelBBoxOffSet.xyz;
    if (kind == KIND_PIVOTED) {
        float4 q = i.pivotRotation * 2.0 - 1.0;
        p = RotateByQuaternion(q, p) + i.pivot.xyz;
    }
    if (modifier == MOD_WAVING) {
        float3 d = wavingPower.xyz * i.wave.xyz;
        p += d.x * wavingDirection0.xyz + d.y * wavingDirection1.xyz + d.z * wavingDirection2.xyz;
    }
    if (modifier == MOD_SKINNING && skinning) {
        float4 rows[3] = {float4(0, 0, 0, 0), float4(0, 0, 0, 0), float4(0, 0, 0, 0)};
        for (int k = 0; k < 4; ++k) {
            int joint = (int)i.joints[k];
            for (int r = 0; r < 3; ++r) rows[r] += i.weights[k] * jointMatrices[3 * joint + r];
        }
        float4 p1 = float4(p, 1.0);
        p = float3(dot(rows[0], p1), dot(rows[1], p1), dot(rows[2], p1));
    }
    float4 clip = p.x * localProjectionMatrix[0] + p.y * localProjectionMatrix[1] + p.z * localProjectionMatrix[2] +
                  localProjectionMatrix[3];
    TransformOut o;
    o.uv = float4(0, 0, 0, 0);
    float2 uv = float2(0, 0);
    if (kind == KIND_ULMARITH)
        uv = UlmarithCoordinates(i);
    else if (set >= 0)
        uv = TextureSet(i, set);
    if (pass == PASS_DEPTH) {
        o.position = clip;
        float viewZ = p.x * localViewMatrix[0].z + p.y * localViewMatrix[1].z + p.z * localViewMatrix[2].z +
                      localViewMatrix[3].z;
        o.uv = float4(uv, 0.0, -viewZ);
    } else {
        o.position = float4(clip.x, clip.y, clip.z * clip.w, clip.w);
        o.uv = pass == PASS_SHADOW ? float4(uv, clip.z, 0.0) : float4(uv, 0.0, 0.0);
    }
    return o;
}

// One entry per permutation: name = kind, modifier, pass, set as in the driver classes.
#define PERMUTATION(name, kind, modifier, pass, set) \
    TransformOut name(TransformIn i, uniform bool isSkining : register(b0)) { \
        return Transform(i, kind, modifier, pass, set, isSkining); \
    }

#define FIVE(prefix, modifier, pass) \
    PERMUTATION(prefix##_, KIND_NONE, modifier, pass, -1) \
    PERMUTATION(prefix##0, KIND_NONE, modifier, pass, 0) \
    PERMUTATION(prefix##1, KIND_NONE, modifier, pass, 1) \
    PERMUTATION(prefix##2, KIND_NONE, modifier, pass, 2) \
    PERMUTATION(prefix##3, KIND_NONE, modifier, pass, 3)

FIVE(TS__R, MOD_NONE, PASS_DEPTH)
FIVE(TS_WR, MOD_WAVING, PASS_DEPTH)
FIVE(TS_SR, MOD_SKINNING, PASS_DEPTH)
FIVE(TS__D, MOD_NONE, PASS_SHADOW)
FIVE(TS_WD, MOD_WAVING, PASS_SHADOW)
FIVE(TS_SD, MOD_SKINNING, PASS_SHADOW)
FIVE(TS__L, MOD_NONE, PASS_DEPTH_ONLY)
FIVE(TS_WL, MOD_WAVING, PASS_DEPTH_ONLY)
FIVE(TS_SL, MOD_SKINNING, PASS_DEPTH_ONLY)
PERMUTATION(TS_P_R0, KIND_PIVOTED, MOD_NONE, PASS_DEPTH, 0)
PERMUTATION(TS_PWR0, KIND_PIVOTED, MOD_WAVING, PASS_DEPTH, 0)
PERMUTATION(TS_B_R1, KIND_ULMARITH, MOD_NONE, PASS_DEPTH, 1)
PERMUTATION(TS_BSR1, KIND_ULMARITH, MOD_SKINNING, PASS_DEPTH, 1)
PERMUTATION(TS_P_D0, KIND_PIVOTED, MOD_NONE, PASS_SHADOW, 0)
PERMUTATION(TS_PWD0, KIND_PIVOTED, MOD_WAVING, PASS_SHADOW, 0)
PERMUTATION(TS_B_D1, KIND_ULMARITH, MOD_NONE, PASS_SHADOW, 1)
PERMUTATION(TS_BSD1, KIND_ULMARITH, MOD_SKINNING, PASS_SHADOW, 1)
