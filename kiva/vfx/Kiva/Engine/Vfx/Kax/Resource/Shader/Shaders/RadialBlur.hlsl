// The radial-blur post pass: the scene sampled along the line from each pixel towards the
// centre (vBlurParam.zw), its length from the parameter texture, averaged over N samples and
// blended over the target. One vertex shader, one pixel shader per sample count.
float4x4 mTextureMatrix;
float4 vBlurParam;
float4 vColor;
float4 vTextureScaleParam;
sampler2D radialBlurSampler;
sampler2D parameterSampler;

struct BlurOut {
    float4 position : SV_Position;
    float2 offset : TEXCOORD0;
    float2 parameter : TEXCOORD1;
    float4 colour : TEXCOORD2;
};

BlurOut RadialBlurVS(float3 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
    BlurOut o;
    o.position = float4(position, 1.0);
    o.offset = uv - vBlurParam.zw;
    float2 p = uv - vBlurParam.zw + 0.5;
    o.parameter = p.x * mTextureMatrix[0].xy + p.y * mTextureMatrix[1].xy + mTextureMatrix[3].xy;
    o.colour = vColor * colour;
    return o;
}

float4 Blur(float2 d, float2 t, float4 c, int n) {
    float4 q = tex2D(parameterSampler, t);
    float length = (2.0 * q.r - 1.0) * vTextureScaleParam.x + vBlurParam.y;
    float2 start = d * vBlurParam.x + vBlurParam.zw;
    float3 sum = 0;
    for (int k = 0; k < n; ++k) sum += tex2D(radialBlurSampler, start - (float(k) / float(n - 1)) * length * d).rgb;
    return float4(sum / float(n), q.a) * c;
}

float4 RadialBlur2PS(float2 d : TEXCOORD0, float2 t : TEXCOORD1, float4 c : TEXCOORD2) : COLOR { return Blur(d, t, c, 2); }
float4 RadialBlur4PS(float2 d : TEXCOORD0, float2 t : TEXCOORD1, float4 c : TEXCOORD2) : COLOR { return Blur(d, t, c, 4); }
float4 RadialBlur8PS(float2 d : TEXCOORD0, float2 t : TEXCOORD1, float4 c : TEXCOORD2) : COLOR { return Blur(d, t, c, 8); }
float4 RadialBlur16PS(float2 d : TEXCOORD0, float2 t : TEXCOORD1, float4 c : TEXCOORD2) : COLOR { return Blur(d, t, c, 16); }
float4 RadialBlur32PS(float2 d : TEXCOORD0, float2 t : TEXCOORD1, float4 c : TEXCOORD2) : COLOR { return Blur(d, t, c, 32); }
