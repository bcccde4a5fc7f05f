// Debug text: 12 x 12 glyph cells, 85 to a row of the 1024 x 1024 font texture.
float4 s_locate;  // 1 / viewport width, 1 / viewport height, cell width, cell height
float4 s_code;    // cell size in texture units (x, y), cells per row, cells per column
sampler2D s_fontSampler : register(s0);

struct VertexOut {
    float4 position : SV_Position;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

// TEXCOORD0 reads the glyph number as two 16-bit values, TEXCOORD1 the same four bytes as
// unsigned normalised values: its z and w are the corner bytes.
VertexOut DebugTextVS(float2 position : POSITION, float4 color : COLOR0, float2 glyph : TEXCOORD0,
                      float4 corner : TEXCOORD1) {
    VertexOut o;
    float2 screen = position + corner.zw * s_locate.zw;
    o.position = float4((screen.x - 0.5) * 2.0 * s_locate.x - 1.0, 1.0 - (screen.y - 0.5) * 2.0 * s_locate.y, 0.0, 1.0);
    float cell = glyph.x;
    float row = floor(cell / s_code.z);
    float column = cell - row * s_code.z;
    o.uv = (float2(column, row) + corner.zw) * s_code.xy;
    o.color = color;
    return o;
}

float4 DebugTextPS(float4 color : COLOR0, float2 uv : TEXCOORD0) : COLOR {
    return tex2D(s_fontSampler, uv) * color;
}
