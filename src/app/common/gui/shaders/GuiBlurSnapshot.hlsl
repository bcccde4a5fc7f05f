// The blurred-snapshot background: a nine-tap blur along one axis (the horizontal pass
// writes it to a scratch target, the effect pass blurs that vertically), the effect pass's
// desaturation and scan lines, and a plain copy for the background pass.

struct BlurIn {
    float4 position : POSITION;  // x, y, z (w unused)
    float2 uv : TEXCOORD0;
};

// Taps k = 4 ... -4, one interpolator each; the centre is t4.
struct BlurTaps {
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

struct BlurOut {
    float4 position : SV_Position;
    BlurTaps taps;
};

uniform float2 texelIncrement;

BlurOut BlurVS(BlurIn i) {
    BlurOut o;
    o.position = float4(i.position.xyz, 1.0);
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

// blendFactor[0] weighs the centre, blendFactor[j] the two taps j texels away.
float3 blurTaps(sampler2D source, BlurTaps t, float blendFactor[5]) {
    return tex2D(source, t.t4).rgb * blendFactor[0] +
           (tex2D(source, t.t3).rgb + tex2D(source, t.t5).rgb) * blendFactor[1] +
           (tex2D(source, t.t2).rgb + tex2D(source, t.t6).rgb) * blendFactor[2] +
           (tex2D(source, t.t1).rgb + tex2D(source, t.t7).rgb) * blendFactor[3] +
           (tex2D(source, t.t0).rgb + tex2D(source, t.t8).rgb) * blendFactor[4];
}

float4 BlurPS(BlurTaps t, uniform sampler2D srcSampler : register(s0), uniform float blendFactor[5]) : COLOR0 {
    return float4(blurTaps(srcSampler, t, blendFactor), 1.0);
}

float4 BlurEffectPS(BlurTaps t, uniform sampler2D srcBaseSampler : register(s0),
                    uniform sampler2D srcSCLineSampler : register(s1), uniform float blendFactor[5],
                    uniform float scLineWidth, uniform float scLineHeight, uniform float coefficient,
                    uniform float baseAlpha, uniform float scLineAlpha, uniform float baseColorScale,
                    uniform float postColorScale) : COLOR0 {
    float3 c = blurTaps(srcBaseSampler, t, blendFactor);
    float g = dot(c, float3(0.299, 0.587, 0.114));
    c = lerp(c, float3(g, g, g), coefficient) * baseColorScale;
    float3 s = tex2D(srcSCLineSampler, float2(t.t4.x * scLineWidth, t.t4.y * scLineHeight)).rgb;
    return float4(saturate(c * (s * scLineAlpha + 1.0 - scLineAlpha)) * postColorScale, baseAlpha);
}

struct CopyOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

CopyOut CopyVS(BlurIn i) {
    CopyOut o;
    o.position = float4(i.position.xyz, 1.0);
    o.uv = i.uv;
    return o;
}

float4 CopyPS(float2 uv : TEXCOORD0, uniform sampler2D srcSampler : register(s0)) : COLOR0 {
    return tex2D(srcSampler, uv);
}
