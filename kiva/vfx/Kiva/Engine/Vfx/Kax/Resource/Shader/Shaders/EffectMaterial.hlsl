// The shader manager's two built-in material pairs: vertex colour times "controlColor" and
// "modulateColor", texture coordinates through "textureMatrix0" and "uvofs0". Pair 0 modulates
// the first sampler by the second; pair 1 adds them. The engine's transforms sit in c0-c18.
float4x4 worldViewProjection : register(c8);
float4 controlColor;
float4 modulateColor;
float4x4 textureMatrix0;
float4 uvofs0;
sampler2D _sampler_00;
sampler2D _sampler_01;

struct MaterialOut {
    float4 position : SV_Position;
    float4 colour : COLOR0;
    float2 uv : TEXCOORD0;
};

MaterialOut Transform(float3 position, float4 colour, float2 uv) {
    MaterialOut o;
    o.position = mul(float4(position, 1.0), worldViewProjection);
    o.colour = colour * controlColor * modulateColor;
    o.uv = mul(float4(uv * uvofs0.zw + uvofs0.xy, 0.0, 1.0), textureMatrix0).xy;
    return o;
}

MaterialOut Material0VS(float3 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
    return Transform(position, colour, uv);
}

MaterialOut Material1VS(float3 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
    MaterialOut o = Transform(position, colour, uv);
    o.colour.a = saturate(o.colour.a);
    return o;
}

float4 Material0PS(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR {
    return colour * tex2D(_sampler_00, uv) * tex2D(_sampler_01, uv);
}

float4 Material1PS(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR {
    return colour * (tex2D(_sampler_00, uv) + tex2D(_sampler_01, uv));
}
