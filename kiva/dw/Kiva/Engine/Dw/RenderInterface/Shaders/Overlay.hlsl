// The renderer's own pairs: a fade between two pictures, a flat colour fill, and the screen
// pair the GUI draws with (vertex colour and texture times a colour).
float4 s_alpha;
float4 s_color;
sampler2D s_source : register(s0);
sampler2D s_destination : register(s1);

struct TexturedOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

TexturedOut FadeVS(float3 position : POSITION, float2 uv : TEXCOORD0) {
    TexturedOut o;
    o.position = float4(position, 1.0);
    o.uv = uv;
    return o;
}

float4 FadePS(float2 uv : TEXCOORD0) : COLOR {
    return lerp(tex2D(s_source, uv), tex2D(s_destination, uv), s_alpha.x);
}

float4 FillVS(float3 position : POSITION) : SV_Position {
    return float4(position, 1.0);
}

float4 FillPS() : COLOR {
    return s_color;
}

struct ScreenOut {
    float4 position : SV_Position;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

ScreenOut ScreenVS(float3 position : POSITION, float4 color : COLOR0, float2 uv : TEXCOORD0) {
    ScreenOut o;
    o.position = float4(position, 1.0);
    o.color = color;
    o.uv = uv;
    return o;
}

float4 ScreenPS(float4 color : COLOR0, float2 uv : TEXCOORD0) : COLOR {
    return color * tex2D(s_source, uv) * s_color;
}
