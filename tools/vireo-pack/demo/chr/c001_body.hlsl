// The demo character's programs: positions through world and view x projection, the skin
// texture tinted.
float4x4 s_worldMatrix;
float4x4 s_viewProjectionMatrix;
float4 c001_tint;
sampler2D c001_skin;

struct VertexOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

VertexOut BodyVS(float3 position : POSITION) {
    VertexOut o;
    o.position = mul(mul(float4(position, 1.0), s_worldMatrix), s_viewProjectionMatrix);
    o.uv = position.xy;
    return o;
}

float4 BodyPS(float2 uv : TEXCOORD0) : COLOR {
    return tex2D(c001_skin, uv) * c001_tint;
}
