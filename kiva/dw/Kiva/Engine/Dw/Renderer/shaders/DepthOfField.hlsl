// The depth-of-field filters' programs: one pass-through vertex program, the standard
// drawing's (DF_) and the advanced drawing's (DA_) pixel programs; reduce serves both. Every
// sampler has a fixed stage; each program takes only the constants it reads.

#include "Program.hlsli"

struct FilterVertex {
    float4 position : VERTEX_POSITION;
    float2 uv : TEXCOORD0;
};

FilterVertex DepthOfFieldVS(float3 position : POSITION, float2 uv : TEXCOORD0) {
    FilterVertex o;
    o.position = float4(position, 1.0);
    o.uv = uv;
    return o;
}

float Ramp(float z, float4 ramp) { return saturate(z * ramp.x + ramp.y) * ramp.z; }

float4 DF_Reduce(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0),
                 uniform float4 s_reduceContext) : COLOR0 {
    float2 r = s_reduceContext.xy;
    return 0.25 * (tex2D(s_colorSampler, uv - r) + tex2D(s_colorSampler, uv + float2(r.x, -r.y)) +
                   tex2D(s_colorSampler, uv + float2(-r.x, r.y)) + tex2D(s_colorSampler, uv + r));
}

float4 DF_Blur5(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0),
                uniform float4 s_textureSizeReciprocal) : COLOR0 {
    float2 t = s_textureSizeReciprocal.xy;
    return 0.2 * (tex2D(s_colorSampler, uv) + tex2D(s_colorSampler, uv + t * float2(-0.5, -1.5)) +
                  tex2D(s_colorSampler, uv + t * float2(-1.5, 0.5)) + tex2D(s_colorSampler, uv + t * float2(0.5, 1.5)) +
                  tex2D(s_colorSampler, uv + t * float2(1.5, -0.5)));
}

float4 DF_NearReduce(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0),
                     uniform sampler2D s_depthSampler : register(s1), uniform float4 s_nearFactor,
                     uniform float4 s_textureSizeReciprocal) : COLOR0 {
    float2 t = s_textureSizeReciprocal.xy;
    float3 c = 0.25 * (tex2D(s_colorSampler, uv - t).rgb + tex2D(s_colorSampler, uv + float2(t.x, -t.y)).rgb +
                       tex2D(s_colorSampler, uv + float2(-t.x, t.y)).rgb + tex2D(s_colorSampler, uv + t).rgb);
    float a = Ramp(tex2D(s_depthSampler, uv + t * float2(-0.5, -0.5)).x, s_nearFactor);
    a = max(a, Ramp(tex2D(s_depthSampler, uv + t * float2(0.5, -0.5)).x, s_nearFactor));
    a = max(a, Ramp(tex2D(s_depthSampler, uv + t * float2(-0.5, 0.5)).x, s_nearFactor));
    a = max(a, Ramp(tex2D(s_depthSampler, uv + t * float2(0.5, 0.5)).x, s_nearFactor));
    return float4(c, a);
}

float4 DF_NearSpread(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0),
                     uniform float4 s_textureSizeReciprocal) : COLOR0 {
    float2 t = s_textureSizeReciprocal.xy;
    float4 centre = tex2D(s_colorSampler, uv);
    float4 sum = 0.5 * centre;
    sum += 0.1 * (tex2D(s_colorSampler, uv + t * float2(-0.5, -1.5)) + tex2D(s_colorSampler, uv + t * float2(-1.5, 0.5)) +
                  tex2D(s_colorSampler, uv + t * float2(0.5, 1.5)) + tex2D(s_colorSampler, uv + t * float2(1.5, -0.5)));
    sum += 0.0125 * (tex2D(s_colorSampler, uv + t * float2(-2.5, -1.5)) + tex2D(s_colorSampler, uv + t * float2(-1.5, 2.5)) +
                     tex2D(s_colorSampler, uv + t * float2(2.5, 1.5)) + tex2D(s_colorSampler, uv + t * float2(1.5, -2.5)) +
                     tex2D(s_colorSampler, uv + t * float2(-0.5, -3.5)) + tex2D(s_colorSampler, uv + t * float2(-3.5, 0.5)) +
                     tex2D(s_colorSampler, uv + t * float2(0.5, 3.5)) + tex2D(s_colorSampler, uv + t * float2(3.5, -0.5)));
    return float4(sum.rgb, 2.0 * max(sum.a, centre.a) - centre.a);
}

float4 DF_Composite(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0),
                    uniform sampler2D s_depthSampler : register(s1), uniform sampler2D s_lowBlurredSampler : register(s2),
                    uniform sampler2D s_highBlurredSampler : register(s3), uniform float4 s_farFactor) : COLOR0 {
    float4 h = tex2D(s_highBlurredSampler, uv);
    float k = max(h.a, Ramp(tex2D(s_depthSampler, uv).x, s_farFactor));
    float d0 = saturate(1.0 - 3.33333 * k);
    float d1 = saturate(3.33333 * k);
    float d2 = saturate(1.42857 * k - 0.428571);
    float3 c = tex2D(s_colorSampler, uv).rgb * d0 + tex2D(s_lowBlurredSampler, uv).rgb * min(1.0 - d2, d1) + h.rgb * d2;
    return float4(c, 1.0);
}

// The signed circle of confusion in four bytes: red and green the two bytes around 255|c|,
// blue the fraction between them, alpha the sign (0, 0.5 or 1).
float4 EncodeCoc(float c) {
    float m = abs(c);
    float t = m >= 0.000001 ? 255.0 * m : 0.000255;
    float q = ceil(t);
    float red = (q - 1.0) / 255.0;
    float green = q / 255.0;
    float blue = 255.0 * (m - red);
    float alpha = c < 0.0 ? 0.0 : (c > 0.0 ? 1.0 : 0.5);
    return float4(red, green, blue, alpha);
}

float DecodeCoc(float4 e) { return e.r + e.b * (e.g - e.r); }
float SignOfCoc(float4 e) { return e.a - 0.5; }

float4 DA_Encode(float2 uv : TEXCOORD0, uniform sampler2D s_depthSampler : register(s1), uniform float4 s_nearFactor,
                 uniform float4 s_farFactor) : COLOR0 {
    float z = tex2D(s_depthSampler, uv).x;
    float n = Ramp(z, s_nearFactor);
    float f = Ramp(z, s_farFactor);
    return EncodeCoc(f >= n ? f : -n);
}

float4 DA_Expand(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0)) : COLOR0 {
    float3 x = min(tex2D(s_colorSampler, uv).rgb, 0.998039);
    float3 y = x * x * (0.2633 * x + 0.7367);
    return float4(y / (1.0 - y), 1.0);
}

float4 DA_Compress(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0)) : COLOR0 {
    float3 x = tex2D(s_colorSampler, uv).rgb;
    return float4(pow(saturate(x / (x + 1.0)), 0.454545), 1.0);
}

float4 DA_Gather(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0),
                 uniform sampler2D s_cocSampler : register(s1), uniform float4 s_textureSizeReciprocal) : COLOR0 {
    float4 e0 = tex2D(s_cocSampler, uv);
    float c0 = DecodeCoc(e0);
    float s0 = SignOfCoc(e0);
    float2 r = c0 * s_textureSizeReciprocal.xy;
    float centre = 1.74 / ((c0 + 1.0) * (c0 + 1.0)) + 0.0001;
    float3 sum = centre * tex2D(s_colorSampler, uv).rgb;
    float weight = centre;
    const float2 d[6] = {float2(-0.707107, -0.707107), float2(0.258819, -0.965926), float2(0.965926, -0.258819),
                         float2(0.707107, 0.707107), float2(-0.258819, 0.965926), float2(-0.965926, 0.258819)};
    [unroll] for (int i = 0; i < 6; ++i) {
        float2 p = uv + r * d[i];
        float4 e = tex2D(s_cocSampler, p);
        float c = DecodeCoc(e);
        float s = SignOfCoc(e);
        float w = (s != 0.0 && s0 != 0.0 && s == s0) ? 1.0 / ((c + 1.0) * (c + 1.0)) : 0.0;
        sum += w * tex2D(s_colorSampler, p).rgb;
        weight += w;
    }
    return float4(sum / weight, 1.0);
}

float4 DA_Composite(float2 uv : TEXCOORD0, uniform sampler2D s_colorSampler : register(s0),
                    uniform sampler2D s_cocSampler : register(s1), uniform sampler2D s_blurSampler : register(s2)) : COLOR0 {
    float b = saturate(8.0 * DecodeCoc(tex2D(s_cocSampler, uv)) - 0.125);
    float3 c = tex2D(s_colorSampler, uv).rgb;
    return float4(c + b * (tex2D(s_blurSampler, uv).rgb - c), 1.0);
}
