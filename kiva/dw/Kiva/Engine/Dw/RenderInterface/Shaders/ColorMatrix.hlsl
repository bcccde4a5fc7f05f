// Three single-channel planes through a colour matrix (video frames: Y, U, V).
float4 s_colorMatrixColumn0;
float4 s_colorMatrixColumn1;
float4 s_colorMatrixColumn2;
float4 s_colorMatrixColumn3;
sampler2D s_ySampler : register(s0);
sampler2D s_uSampler : register(s1);
sampler2D s_vSampler : register(s2);

struct VertexOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

VertexOut ColorMatrixVS(float3 position : POSITION, float2 uv : TEXCOORD0) {
    VertexOut o;
    o.position = float4(position, 1.0);
    o.uv = uv;
    return o;
}

float4 ColorMatrixPS(float2 uv : TEXCOORD0) : COLOR {
    float3 rgb = tex2D(s_ySampler, uv).r * s_colorMatrixColumn0.rgb + tex2D(s_uSampler, uv).r * s_colorMatrixColumn1.rgb +
                 tex2D(s_vSampler, uv).r * s_colorMatrixColumn2.rgb + s_colorMatrixColumn3.rgb;
    return float4(rgb, 1.0);
}
