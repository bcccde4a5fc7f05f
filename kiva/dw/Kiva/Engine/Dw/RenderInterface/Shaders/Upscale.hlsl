// Separable cubic convolution (a = -1) over 4 x 4 texels of stage 0.
float4 s_size;  // width, height, 1 / width, 1 / height
sampler2D s_sourceSampler : register(s0);

struct VertexOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

VertexOut UpscaleVS(float3 position : POSITION, float2 uv : TEXCOORD0) {
    VertexOut o;
    o.position = float4(position, 1.0);
    o.uv = uv;
    return o;
}

float Kernel(float d) {
    return d <= 1.0 ? d * d * d - 2.0 * d * d + 1.0 : -d * d * d + 5.0 * d * d - 8.0 * d + 4.0;
}

float4 UpscalePS(float2 uv : TEXCOORD0) : COLOR {
    float2 texel = uv * s_size.xy;
    float2 base = floor(texel + 0.5);
    float2 t = texel - base;
    float4 wx = float4(Kernel(1.5 + t.x), Kernel(0.5 + t.x), Kernel(0.5 - t.x), Kernel(1.5 - t.x));
    float4 wy = float4(Kernel(1.5 + t.y), Kernel(0.5 + t.y), Kernel(0.5 - t.y), Kernel(1.5 - t.y));
    float3 sum = 0.0;
    float weights = 0.0;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            float2 at = (base + float2(i - 1.5, j - 1.5)) * s_size.zw;
            float w = wx[i] * wy[j];
            sum += tex2Dlod(s_sourceSampler, float4(at, 0.0, 0.0)).rgb * w;
            weights += w;
        }
    }
    return float4(sum / weights, 1.0);
}
