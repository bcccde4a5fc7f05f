// The debug utility's three sets: flat 2-D drawing, a channel preview and a colour preview.
// Positions are pixels; "s_locate" = (1 / target width, 1 / target height, 0, 0).
float4 s_locate;
float4 s_component;  // channel weights
float4 s_context;    // scale, exponent
sampler2D s_previewSampler : register(s0);

float4 ToClip(float2 pixel) {
    return float4((pixel.x - 0.5) * 2.0 * s_locate.x - 1.0, 1.0 - (pixel.y - 0.5) * 2.0 * s_locate.y, 0.0, 1.0);
}

struct FlatOut {
    float4 position : SV_Position;
    float4 color : COLOR0;
};

FlatOut FlatVS(float2 position : POSITION, float4 color : COLOR0) {
    FlatOut o;
    o.position = ToClip(position);
    o.color = color;
    return o;
}

float4 FlatPS(float4 color : COLOR0) : COLOR {
    return color;
}

// Screen-pixel shapes: signed 16-bit pixel positions and byte colours, scaled by "s_screenScale"
// = (1 / screen width, 1 / screen height, 0, 0) rather than the target's size, so that a
// caller drawing for a fixed screen size keeps its pixels whatever the target.
float4 s_screenScale;

FlatOut ScreenPixelVS(float2 position : POSITION, float4 color : COLOR0) {
    FlatOut o;
    o.position = float4(position.x * 2.0 * s_screenScale.x - 1.0, 1.0 - position.y * 2.0 * s_screenScale.y, 0.0, 1.0);
    o.color = color;
    return o;
}

float4 ScreenPixelPS(float4 color : COLOR0) : COLOR {
    return color;
}

struct PreviewOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

PreviewOut PreviewVS(float2 position : POSITION, float2 uv : TEXCOORD0) {
    PreviewOut o;
    o.position = ToClip(position);
    o.uv = uv;
    return o;
}

float4 ChannelsPS(float2 uv : TEXCOORD0) : COLOR {
    float4 texel = tex2D(s_previewSampler, uv);
    float total = dot(s_component, float4(1.0, 1.0, 1.0, 1.0));
    float grey = pow(dot(texel, s_component) / total * s_context.x, s_context.y);
    return float4(grey, grey, grey, 1.0);
}

float4 ColorPS(float2 uv : TEXCOORD0) : COLOR {
    return float4(tex2D(s_previewSampler, uv).rgb, 1.0);
}
