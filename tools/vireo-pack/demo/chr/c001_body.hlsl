// The demo character's programs: positions skinned by the joint palette while the draw says
// the mesh is skinned, then through world x view x projection; the skin texture tinted.
// The renderer's mesh draws set world x view x projection in c8-c11, a row a register, rows
// 0-2 of each palette slot's skinning matrix from c21 on and the skinning switch in b0.
float4 s_worldViewProjectionRows[4] : register(c8);
float4 s_jointMatrices[144] : register(c21);
bool s_skinning : register(b0);
float4 c001_tint;
sampler2D c001_skin;

struct VertexOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

VertexOut BodyVS(float3 position : POSITION, float4 joints : TEXCOORD6, float4 weights : TEXCOORD7) {
    float3 p = position;
    if (s_skinning) {
        float4 rows[3] = {float4(0, 0, 0, 0), float4(0, 0, 0, 0), float4(0, 0, 0, 0)};
        for (int k = 0; k < 4; ++k) {
            int joint = (int)joints[k];
            for (int r = 0; r < 3; ++r) rows[r] += weights[k] * s_jointMatrices[3 * joint + r];
        }
        float4 p1 = float4(p, 1.0);
        p = float3(dot(rows[0], p1), dot(rows[1], p1), dot(rows[2], p1));
    }
    VertexOut o;
    o.position = p.x * s_worldViewProjectionRows[0] + p.y * s_worldViewProjectionRows[1] +
                 p.z * s_worldViewProjectionRows[2] + s_worldViewProjectionRows[3];
    // The texture follows the bound pose, so the skin does not slide over the moving boxes.
    o.uv = position.xy;
    return o;
}

float4 BodyPS(float2 uv : TEXCOORD0) : COLOR {
    return tex2D(c001_skin, uv) * c001_tint;
}
