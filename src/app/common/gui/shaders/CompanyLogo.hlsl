// The boot logo's two program pairs. Both vertex programs take the full-screen quad in clip
// space with its texture coordinate. The small logo shows its picture (s_textureRectangle
// pixels) at its own size in the middle of the screen (s_screenRectangle pixels), black
// around it; the full-screen logo's luminance picture fills the screen, white above the
// division line (a share of the screen's height from the top) and gold below it. Both are
// multiplied by s_brightness.

struct LogoIn {
    float4 position : POSITION;  // x, y, z (w unused)
    float2 uv : TEXCOORD0;
};

struct LogoOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

LogoOut LogoVS(LogoIn i) {
    LogoOut o;
    o.position = float4(i.position.xyz, 1.0);
    o.uv = i.uv;
    return o;
}

float4 SmallLogoPS(float2 uv : TEXCOORD0, uniform sampler2D s_logo : register(s0), uniform float4 s_screenRectangle,
                   uniform float4 s_textureRectangle, uniform float4 s_brightness) : COLOR0 {
    float2 pixel = uv * s_screenRectangle.xy;
    float2 t = (pixel - (s_screenRectangle.xy - s_textureRectangle.xy) * 0.5) / s_textureRectangle.xy;
    float inside = step(0.0, t.x) * step(t.x, 1.0) * step(0.0, t.y) * step(t.y, 1.0);
    float4 c = tex2D(s_logo, saturate(t));
    return float4(c.rgb * inside, 1.0) * s_brightness;
}

float4 FullScreenLogoPS(float2 uv : TEXCOORD0, uniform sampler2D s_logo : register(s0), uniform float4 s_brightness,
                        uniform float4 s_division) : COLOR0 {
    float luminance = tex2D(s_logo, uv).r;
    float3 tint = lerp(float3(1.0, 1.0, 1.0), float3(1.0, 0.8, 0.4), step(s_division.x, uv.y));
    return float4(tint * luminance, 1.0) * s_brightness;
}
