// Block 0's programs: positions through world x view x projection, the texture tiled once a
// unit, lit by the renderer's probe light, ambient colour and directional lights.
// The renderer's mesh draws set the world matrix in c0-c3, world x view x projection in
// c8-c11, a row a register, and the transposed inverse of the view in c16-c18 (the eye's
// position in their w).
float4 s_worldRows[4] : register(c0);
float4 s_worldViewProjectionRows[4] : register(c8);
float4 s_viewInverseTransposeRows[3] : register(c16);
// Each sampler is named after its texture: a material binds a texture to the sampler of the
// texture's base name.
sampler2D b000_grass;
sampler2D b000_wood;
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

// Texture coordinate set 0 as the renderer's depth pass reads it: xy the texture's
// coordinates, w the view depth (the clip w of the projection), z unused.
struct VertexOut {
    float4 position : SV_Position;
    float4 uv : TEXCOORD0;
    float3 world : TEXCOORD1;
    float3 toEye : TEXCOORD2;
};

VertexOut GroundVS(float3 position : POSITION) {
    VertexOut o;
    o.position = position.x * s_worldViewProjectionRows[0] + position.y * s_worldViewProjectionRows[1] +
                 position.z * s_worldViewProjectionRows[2] + s_worldViewProjectionRows[3];
    o.uv = float4(position.xz, 0.0, o.position.w);
    o.world = (position.x * s_worldRows[0] + position.y * s_worldRows[1] + position.z * s_worldRows[2] +
               s_worldRows[3]).xyz;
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

// The face's own normal (the boxes carry none) from the world position's screen slopes,
// turned to the eye: only faces turned to it are seen.
float3 FaceNormal(float3 world, float3 toEye) {
    float3 n = normalize(cross(ddy(world), ddx(world)));
    return dot(n, toEye) < 0.0 ? -n : n;
}

float4 Lit(float4 texel, float3 world, float3 toEye) {
    float3 x = TexelLight(texel.rgb) * Light(FaceNormal(world, toEye));
    // Stored compressed by the tone curve, as the screen passes read the scene colour.
    return float4(x / (latitudeParameter.z * x + latitudeParameter.w), texel.a);
}

float4 GroundPS(float4 uv : TEXCOORD0, float3 world : TEXCOORD1, float3 toEye : TEXCOORD2) : COLOR {
    return Lit(tex2D(b000_grass, uv.xy), world, toEye);
}

float4 CratePS(float4 uv : TEXCOORD0, float3 world : TEXCOORD1, float3 toEye : TEXCOORD2) : COLOR {
    return Lit(tex2D(b000_wood, uv.xy), world, toEye);
}

// The sky dome: a box round the whole block seen from inside, coloured by the sky tables the
// background loader puts in the draw context and lit by the day and night factor. The sky
// shader driver binds the tables and sends the time of day and the sun before each draw.
sampler2D skyChromaSampler;  // across: the time of day; down: from the zenith to the horizon
sampler2D skySolarSampler;   // down: the sun's glow, from its centre outwards
float4 skyDayRatio;
float4 skySolarDirection;    // towards the sun, world space
float4 skySolarIntensity;

struct SkyOut {
    float4 position : SV_Position;
    float3 toSky : TEXCOORD0;
};

SkyOut SkyVS(float3 position : POSITION) {
    SkyOut o;
    o.position = position.x * s_worldViewProjectionRows[0] + position.y * s_worldViewProjectionRows[1] +
                 position.z * s_worldViewProjectionRows[2] + s_worldViewProjectionRows[3];
    float3 world = (position.x * s_worldRows[0] + position.y * s_worldRows[1] + position.z * s_worldRows[2] +
                          s_worldRows[3]).xyz;
    o.toSky = world - float3(s_viewInverseTransposeRows[0].w, s_viewInverseTransposeRows[1].w,
                             s_viewInverseTransposeRows[2].w);
    return o;
}

float4 SkyPS(float3 toSky : TEXCOORD0) : COLOR {
    float3 d = normalize(toSky);
    // Below the horizon the dome keeps the horizon's colour.
    float3 sky = tex2D(skyChromaSampler, float2(frac(skyDayRatio.x), 1.0 - saturate(d.y))).rgb;
    float toSun = saturate(dot(d, skySolarDirection.xyz));
    sky += tex2D(skySolarSampler, float2(0.5, 1.0 - toSun)).rgb * pow(toSun, 64.0);
    float3 x = TexelLight(saturate(sky)) * skySolarIntensity.x;
    return float4(x / (latitudeParameter.z * x + latitudeParameter.w), 1.0);
}
