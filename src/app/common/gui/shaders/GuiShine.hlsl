// The light shafts: a bright pass keeps what is bright, a radial pass streams it out of the
// light source (24 taps towards it), a nine-tap gaussian softens it between the radial passes,
// and the composite lays the shafts over the frame (or its own 16-tap radial blur of it; the
// sharp composite is the same picture while the blur has no share).
// Every pixel program but the bright pass writes alpha 1.

struct QuadIn {
    float4 position : POSITION;  // x, y, z (w unused)
    float2 uv : TEXCOORD0;
};

struct QuadOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

QuadOut ShineQuadVS(QuadIn i) {
    QuadOut o;
    o.position = float4(i.position.xyz, 1.0);
    o.uv = i.uv;
    return o;
}

float4 ShineBrightPS(float2 uv : TEXCOORD0, uniform sampler2D texture0 : register(s0),
                     uniform float4 brightColorScale, uniform float baseline, uniform float coefficient,
                     uniform float addBrightness) : COLOR0 {
    float3 c = tex2D(texture0, uv).rgb;
    float l = dot(c, float3(0.299, 0.587, 0.114));
    float v = l + (baseline - l) * coefficient + addBrightness;
    return saturate(v * brightColorScale);
}

float4 ShineRadialPS(float2 uv : TEXCOORD0, uniform sampler2D texture0 : register(s0), uniform float2 lightSource,
                     uniform float blurScale, uniform float alpha, uniform float weight[24]) : COLOR0 {
    float2 d = uv - lightSource;
    float3 c = tex2D(texture0, uv).rgb * alpha;
    for (int k = 0; k < 24; ++k) c += tex2D(texture0, uv - float(k) * blurScale * d).rgb * weight[k];
    return float4(c, 1.0);
}

// Taps k = 4 ... -4; the centre is t4.
struct GaussTaps {
    float2 t0 : TEXCOORD0;
    float2 t1 : TEXCOORD1;
    float2 t2 : TEXCOORD2;
    float2 t3 : TEXCOORD3;
    float2 t4 : TEXCOORD4;
    float2 t5 : TEXCOORD5;
    float2 t6 : TEXCOORD6;
    float2 t7 : TEXCOORD7;
    float2 t8 : TEXCOORD8;
};

struct GaussOut {
    float4 position : SV_Position;
    GaussTaps taps;
};

uniform float4x4 wvpMatrix;
uniform float2 texelIncrement;

GaussOut ShineGaussVS(QuadIn i) {
    GaussOut o;
    o.position = mul(float4(i.position.xyz, 1.0), wvpMatrix);
    o.taps.t0 = i.uv + 4.0 * texelIncrement;
    o.taps.t1 = i.uv + 3.0 * texelIncrement;
    o.taps.t2 = i.uv + 2.0 * texelIncrement;
    o.taps.t3 = i.uv + 1.0 * texelIncrement;
    o.taps.t4 = i.uv;
    o.taps.t5 = i.uv - 1.0 * texelIncrement;
    o.taps.t6 = i.uv - 2.0 * texelIncrement;
    o.taps.t7 = i.uv - 3.0 * texelIncrement;
    o.taps.t8 = i.uv - 4.0 * texelIncrement;
    return o;
}

float4 ShineGaussPS(GaussTaps t, uniform sampler2D srcSampler : register(s0), uniform float blendFactor[5]) : COLOR0 {
    float3 c = tex2D(srcSampler, t.t4).rgb * blendFactor[0] +
               (tex2D(srcSampler, t.t3).rgb + tex2D(srcSampler, t.t5).rgb) * blendFactor[1] +
               (tex2D(srcSampler, t.t2).rgb + tex2D(srcSampler, t.t6).rgb) * blendFactor[2] +
               (tex2D(srcSampler, t.t1).rgb + tex2D(srcSampler, t.t7).rgb) * blendFactor[3] +
               (tex2D(srcSampler, t.t0).rgb + tex2D(srcSampler, t.t8).rgb) * blendFactor[4];
    return float4(c, 1.0);
}

// texture0 and texture1 are both the frame (its radial blur and its sharp copy), texture2 the
// shafts.
float4 ShineCompositePS(float2 uv : TEXCOORD0, uniform sampler2D texture0 : register(s0),
                        uniform sampler2D texture1 : register(s1), uniform sampler2D texture2 : register(s2),
                        uniform float2 lightSource, uniform float blurScale, uniform float blurAlpha,
                        uniform float backAlpha, uniform float shineAlpha, uniform float weight[16]) : COLOR0 {
    float2 d = uv - lightSource;
    float3 b = float3(0.0, 0.0, 0.0);
    for (int k = 0; k < 16; ++k) b += tex2D(texture0, uv - float(k) * blurScale * d).rgb * weight[k];
    float3 m = lerp(tex2D(texture1, uv).rgb, b, saturate(blurAlpha));
    float3 c = m * (1.0 - saturate(backAlpha)) + tex2D(texture2, uv).rgb * saturate(shineAlpha);
    return float4(c, 1.0);
}

// The composite while the frame's blur has no share (blur alpha 0 or below): the same picture
// without the sixteen taps a pixel, which lavapipe would run even under a skipping branch.
float4 ShineCompositeSharpPS(float2 uv : TEXCOORD0, uniform sampler2D texture1 : register(s1),
                             uniform sampler2D texture2 : register(s2), uniform float backAlpha,
                             uniform float shineAlpha) : COLOR0 {
    float3 c = tex2D(texture1, uv).rgb * (1.0 - saturate(backAlpha)) +
               tex2D(texture2, uv).rgb * saturate(shineAlpha);
    return float4(c, 1.0);
}
