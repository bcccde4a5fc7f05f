// The default pair: world, then view x projection, with the vertex colour.
float4x4 s_worldMatrix;
float4x4 s_viewProjectionMatrix;

struct VertexOut {
    float4 position : SV_Position;
    float4 color : COLOR0;
};

VertexOut DefaultVS(float3 position : POSITION, float4 color : COLOR0) {
    VertexOut o;
    o.position = mul(mul(float4(position, 1.0), s_worldMatrix), s_viewProjectionMatrix);
    o.color = color;
    return o;
}

float4 DefaultPS(float4 color : COLOR0) : COLOR {
    return color;
}
