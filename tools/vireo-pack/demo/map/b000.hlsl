// Block 0's programs: positions through world and view x projection, the texture tiled once a unit.
float4x4 s_worldMatrix;
float4x4 s_viewProjectionMatrix;
sampler2D s_diffuse;

struct VertexOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

VertexOut GroundVS(float3 position : POSITION) {
    VertexOut o;
    o.position = mul(mul(float4(position, 1.0), s_worldMatrix), s_viewProjectionMatrix);
    o.uv = position.xz;
    return o;
}

float4 GroundPS(float2 uv : TEXCOORD0) : COLOR {
    return tex2D(s_diffuse, uv);
}
