// The default pair: world, then view x projection, with the vertex colour. The transforms arrive
// row by row, one register a row (renderSetTransform); a matrix's registers are its columns, so
// each constant holds the transpose and multiplies from the left.
float4x4 s_worldMatrix;
float4x4 s_viewProjectionMatrix;

struct VertexOut {
    float4 position : SV_Position;
    float4 color : COLOR0;
};

VertexOut DefaultVS(float3 position : POSITION, float4 color : COLOR0) {
    VertexOut o;
    o.position = mul(s_viewProjectionMatrix, mul(s_worldMatrix, float4(position, 1.0)));
    o.color = color;
    return o;
}

float4 DefaultPS(float4 color : COLOR0) : COLOR {
    return color;
}
