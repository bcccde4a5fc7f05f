// Block 0's programs: positions through world x view x projection, the texture tiled once a unit.
// The renderer's mesh draws set world x view x projection in c8-c11, a row a register.
float4 s_worldViewProjectionRows[4] : register(c8);
// Each sampler is named after its texture: a material binds a texture to the sampler of the
// texture's base name.
sampler2D b000_grass;
sampler2D b000_wood;

struct VertexOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

VertexOut GroundVS(float3 position : POSITION) {
    VertexOut o;
    o.position = position.x * s_worldViewProjectionRows[0] + position.y * s_worldViewProjectionRows[1] +
                 position.z * s_worldViewProjectionRows[2] + s_worldViewProjectionRows[3];
    o.uv = position.xz;
    return o;
}

float4 GroundPS(float2 uv : TEXCOORD0) : COLOR {
    return tex2D(b000_grass, uv);
}

float4 CratePS(float2 uv : TEXCOORD0) : COLOR {
    return tex2D(b000_wood, uv);
}
