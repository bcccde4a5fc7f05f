// The demo character's programs: positions through world x view x projection, the skin
// texture tinted.
// The renderer's mesh draws set world x view x projection in c8-c11, a row a register.
float4 s_worldViewProjectionRows[4] : register(c8);
float4 c001_tint;
sampler2D c001_skin;

struct VertexOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

VertexOut BodyVS(float3 position : POSITION) {
    VertexOut o;
    o.position = position.x * s_worldViewProjectionRows[0] + position.y * s_worldViewProjectionRows[1] +
                 position.z * s_worldViewProjectionRows[2] + s_worldViewProjectionRows[3];
    o.uv = position.xy;
    return o;
}

float4 BodyPS(float2 uv : TEXCOORD0) : COLOR {
    return tex2D(c001_skin, uv) * c001_tint;
}
