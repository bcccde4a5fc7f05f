// The demo character's programs: positions skinned by the joint palette while the draw says
// the mesh is skinned, then through world x view x projection; the skin texture tinted (a garb
// part's colour in place of it), lit by the renderer's probe light, ambient colour and
// directional lights.
// The renderer's mesh draws set the world matrix in c0-c3, world x view x projection in
// c8-c11, a row a register, the transposed inverse of the view in c16-c18 (the eye's
// position in their w), rows 0-2 of each palette slot's skinning matrix from c21 on and the
// skinning switch in b0.
float4 s_worldRows[4] : register(c0);
float4 s_worldViewProjectionRows[4] : register(c8);
float4 s_viewInverseTransposeRows[3] : register(c16);
float4 s_jointMatrices[144] : register(c21);
bool s_skinning : register(b0);
float4 c001_tint;
sampler2D c001_skin;
// Written by the renderer's pixel-light driver before each draw: the tone curve the scene
// colour is stored under, the light of the probes around the drawn object (spherical
// harmonics in seven vectors: linear terms with the constant in w, a vector each colour;
// quadratic terms, a vector each colour; the last quadratic term of the three colours), the
// ambient colour and up to four directional lights (colour, and the direction it travels in).
float4 latitudeParameter;
float4 grace0r, grace0g, grace0b, grace1r, grace1g, grace1b, grace2a;
float4 ambientLightColor;
float4 DirLightColors[4];
float4 DirLightDirections[4];
// Written by the renderer's colour-correct driver for each mesh: its part's garb colour, how
// far it replaces the skin's (0 for a part the garb does not colour) and its luminance.
float4 diffuseColorCorrectAlpha, diffuseColorCorrectColor, diffuseColorCorrectLuminance;

// The light arriving at a face turned to n.
float3 Light(float3 n) {
    float4 n1 = float4(n, 1.0);
    float4 q = n.xyzz * n.yzzx;
    float3 light = float3(dot(grace0r, n1), dot(grace0g, n1), dot(grace0b, n1)) +
                   float3(dot(grace1r, q), dot(grace1g, q), dot(grace1b, q)) + grace2a.rgb * (n.x * n.x - n.y * n.y);
    light = max(light, 0.0) + ambientLightColor.rgb;
    for (int i = 0; i < 4; ++i) light += DirLightColors[i].rgb * saturate(dot(n, -DirLightDirections[i].xyz));
    return light;
}

struct VertexOut {
    float4 position : SV_Position;
    float4 uv : TEXCOORD0;  // xy the texture's, w the view depth the depth pass reads
    float3 world : TEXCOORD1;
    float3 toEye : TEXCOORD2;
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
    o.uv = float4(position.xy, 0.0, o.position.w);
    o.world = (p.x * s_worldRows[0] + p.y * s_worldRows[1] + p.z * s_worldRows[2] + s_worldRows[3]).xyz;
    o.toEye = float3(s_viewInverseTransposeRows[0].w, s_viewInverseTransposeRows[1].w, s_viewInverseTransposeRows[2].w) -
              o.world;
    return o;
}

// The texel as the light it stands for: the inverse of the display curve the last screen
// pass applies, so that a surface under white light of 1 shows its texel unchanged.
float3 TexelLight(float3 t) {
    float3 low = t * t;
    float3 high = -log2(max(1.0 - t, 1.0e-4)) / 3.5424;
    return t >= 0.71486 ? high : low;
}

float4 BodyPS(float4 uv : TEXCOORD0, float3 world : TEXCOORD1, float3 toEye : TEXCOORD2) : COLOR {
    // The boxes of the body carry no normals: the face's own from the world position's
    // slopes, turned to the eye (only faces turned to it are seen).
    float3 n = normalize(cross(ddy(world), ddx(world)));
    n = dot(n, toEye) < 0.0 ? -n : n;
    float4 texel = tex2D(c001_skin, uv.xy) * c001_tint;
    // A coloured part takes its colour in place of the skin's, keeping the skin's shading (the
    // skin's mid brightness, 0.4, shows the colour as it is). The colour comes as light (the
    // field's curve has already taken it from the display's values).
    float shade = dot(texel.rgb, float3(0.3, 0.59, 0.11)) * 2.5;
    float3 garb = saturate(diffuseColorCorrectColor.rgb * diffuseColorCorrectLuminance.x * shade);
    float3 x = lerp(TexelLight(texel.rgb), garb, saturate(diffuseColorCorrectAlpha.x)) * Light(n);
    // Stored compressed by the tone curve, as the screen passes read the scene colour.
    return float4(x / (latitudeParameter.z * x + latitudeParameter.w), texel.a);
}
