// The GUI's nine program pairs. Every vertex program places the vertex in the plane z = 0
// through the view-projection held in vertex registers 192-195 (clip = x row 0 + y row 1 +
// row 3), hands on the first texture coordinate and the colour rotated by one place (the
// vertex stores it A, R, G, B); programs 1, 2 and 4 also hand on the second coordinate, 6 and
// 7 the clip position for the navigation map's circle. K = 255 / 128 makes a colour byte of
// 128 full intensity. Each program takes only the constants it reads, as uniform parameters.

#define VERTEX_POSITION SV_Position

static const float K = 1.9921875;

float4 s_viewProjection[4] : register(c192);

struct GuiVertexIn {
    float4 position : POSITION;  // x, y, u, v
    float2 uv2 : TEXCOORD1;
    float4 color : COLOR0;
};

struct GuiPlainOut {
    float4 position : VERTEX_POSITION;
    float2 uv : TEXCOORD0;
    float4 color : COLOR0;
};

struct GuiMaskOut {
    float4 position : VERTEX_POSITION;
    float2 uv : TEXCOORD0;
    float2 uv2 : TEXCOORD1;
    float4 color : COLOR0;
};

struct GuiClipOut {
    float4 position : VERTEX_POSITION;
    float2 uv : TEXCOORD0;
    float4 clip : TEXCOORD2;
    float4 color : COLOR0;
};

float4 ClipPosition(float4 p) { return p.x * s_viewProjection[0] + p.y * s_viewProjection[1] + s_viewProjection[3]; }

GuiPlainOut Plain(GuiVertexIn i) {
    GuiPlainOut o;
    o.position = ClipPosition(i.position);
    o.uv = i.position.zw;
    o.color = i.color.yzwx;
    return o;
}

GuiMaskOut Mask(GuiVertexIn i) {
    GuiMaskOut o;
    o.position = ClipPosition(i.position);
    o.uv = i.position.zw;
    o.uv2 = i.uv2;
    o.color = i.color.yzwx;
    return o;
}

GuiClipOut Clip(GuiVertexIn i) {
    GuiClipOut o;
    o.position = ClipPosition(i.position);
    o.clip = o.position;
    o.uv = i.position.zw;
    o.color = i.color.yzwx;
    return o;
}

GuiMaskOut GuiVS1(GuiVertexIn i) { return Mask(i); }
GuiMaskOut GuiVS2(GuiVertexIn i) { return Mask(i); }
GuiPlainOut GuiVS3(GuiVertexIn i) { return Plain(i); }
GuiMaskOut GuiVS4(GuiVertexIn i) { return Mask(i); }
GuiPlainOut GuiVS5(GuiVertexIn i) { return Plain(i); }
GuiClipOut GuiVS6(GuiVertexIn i) { return Clip(i); }
GuiClipOut GuiVS7(GuiVertexIn i) { return Clip(i); }
GuiPlainOut GuiVS8(GuiVertexIn i) { return Plain(i); }
GuiPlainOut GuiVS9(GuiVertexIn i) { return Plain(i); }

// The mask's alpha at the second coordinate; a u of 65,535 or more means no mask.
float MaskAlpha(sampler2D maskSampler, float2 uv2) { return uv2.x >= 65535.0 ? 1.0 : tex2D(maskSampler, uv2).a; }

float4 Masked(float2 uv, float2 uv2, float4 c, sampler2D colorSampler, sampler2D maskSampler) {
    float4 t = tex2D(colorSampler, uv);
    return float4(t.rgb * c.rgb * K, t.a * c.a * MaskAlpha(maskSampler, uv2));
}

float4 GuiPS1(float2 uv : TEXCOORD0, float2 uv2 : TEXCOORD1, float4 c : COLOR0,
              uniform sampler2D s_colorSampler : register(s0), uniform sampler2D s_maskSampler : register(s1)) : COLOR0 {
    return Masked(uv, uv2, c, s_colorSampler, s_maskSampler);
}

float4 GuiPS2(float2 uv : TEXCOORD0, float2 uv2 : TEXCOORD1, float4 c : COLOR0,
              uniform sampler2D s_colorSampler : register(s0), uniform sampler2D s_maskSampler : register(s1),
              uniform float s_saturation, uniform float s_brightness) : COLOR0 {
    float4 m = Masked(uv, uv2, c, s_colorSampler, s_maskSampler);
    float l = dot(m.rgb, float3(0.299, 0.587, 0.114));
    return float4((l + s_saturation * (m.rgb - l)) * s_brightness, m.a);
}

// Text: the glyph's coverage is its green channel.
float4 GuiPS3(float2 uv : TEXCOORD0, float4 c : COLOR0, uniform sampler2D s_colorSampler : register(s0)) : COLOR0 {
    return float4(c.rgb, tex2D(s_colorSampler, uv).g * c.a);
}

// Outlined text: inside the glyph its colour over the hem colour; outside the hem, as strong
// as the nearest covered texel within two texels. Offsets of 2 towards an edge of the glyph's
// box (the second coordinate beyond -1 or 1) are left out.
float4 GuiPS4(float2 uv : TEXCOORD0, float2 uv2 : TEXCOORD1, float4 c : COLOR0,
              uniform sampler2D s_colorSampler : register(s0), uniform float2 s_textureSizeRCP,
              uniform float4 s_hemColor) : COLOR0 {
    float g = tex2D(s_colorSampler, uv).g;
    if (g > 0.0) return float4(lerp(s_hemColor.rgb, c.rgb, g), c.a);
    float strongest = 0.0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            if (dx == 0 && dy == 0) continue;
            if ((dx == -2 && uv2.x < -1.0) || (dx == 2 && uv2.x > 1.0)) continue;
            if ((dy == -2 && uv2.y < -1.0) || (dy == 2 && uv2.y > 1.0)) continue;
            int ax = abs(dx), ay = abs(dy);
            float w = (ax == 2 && ay == 2) ? 0.13 : (ax == 2 || ay == 2) ? ((ax + ay == 2) ? 0.99 : 0.76) : 1.0;
            float2 at = uv + float2(dx, dy) * s_textureSizeRCP;
            strongest = max(strongest, w * tex2D(s_colorSampler, at).g);
        }
    }
    return float4(s_hemColor.rgb, c.a * strongest);
}

float4 GuiPS5(float2 uv : TEXCOORD0, float4 c : COLOR0, uniform sampler2D s_colorSampler : register(s0)) : COLOR0 {
    float4 t = tex2D(s_colorSampler, uv);
    return float4(c.rgb, t.a * (1.0 - t.g) * c.a);
}

// The navigation map's circle: outside it a pixel is transparent white.
bool OutsideCircle(float4 clip) {
    float2 d = float2(clip.x - 747.0, 0.5625 * (clip.y - 555.0));
    return sqrt(dot(d, d)) >= 174.34471;
}

float4 GuiPS6(float2 uv : TEXCOORD0, float4 clip : TEXCOORD2, float4 c : COLOR0,
              uniform sampler2D s_colorSampler : register(s0), uniform float3 s_mapColorChannel,
              uniform float s_clipNaviCircle) : COLOR0 {
    if (s_clipNaviCircle > 0.0 && OutsideCircle(clip)) return float4(1, 1, 1, 0);
    if (any(uv < 0.0) || any(uv > 1.0)) return float4(0, 0, 0, 0);
    float4 t = tex2D(s_colorSampler, uv);
    float s = s_mapColorChannel.x * t.g + s_mapColorChannel.y * t.r + s_mapColorChannel.z * t.b;
    bool shown = s > 0.0 && t.g > 0.5 && (s_mapColorChannel.z <= 0.0 || t.r <= 0.1);
    return float4(t.g * c.rgb, shown ? c.a : 0.0);
}

float4 GuiPS7(float2 uv : TEXCOORD0, float4 clip : TEXCOORD2, float4 c : COLOR0,
              uniform sampler2D s_colorSampler : register(s0), uniform float s_clipNaviCircle) : COLOR0 {
    if (s_clipNaviCircle > 0.0 && OutsideCircle(clip)) return float4(1, 1, 1, 0);
    float4 t = tex2D(s_colorSampler, uv);
    return float4(t.rgb * c.rgb * K, t.a * c.a);
}

// An arc: (u, v) is a position around the centre; the angle runs from (0, -1) towards (1, 0).
float4 GuiPS8(float2 uv : TEXCOORD0, float4 c : COLOR0, uniform sampler2D s_colorSampler : register(s0),
              uniform float4 s_begColor, uniform float4 s_endColor, uniform float4 s_texRect, uniform float s_angle,
              uniform float s_radius, uniform float s_tpd) : COLOR0 {
    const float twoPi = 6.2831853;
    float d = length(uv);
    float a = atan2(uv.x, -uv.y);
    if (a < 0.0) a += twoPi;
    float t = a / twoPi;
    float ring = 1.0;
    if (d < s_radius) ring = 1.0 - (s_radius - d) / s_tpd;
    else if (d > 1.0) ring = 1.0 - (d - 1.0) / s_tpd;
    ring = max(ring, 0.0);
    if (a >= s_angle) ring = 0.0;
    float2 at = float2(lerp(s_texRect.x, s_texRect.z, t), lerp(s_texRect.w, s_texRect.y, (d - s_radius) / (1.0 - s_radius)));
    float4 o = lerp(s_begColor, s_endColor, t) * c * tex2D(s_colorSampler, at);
    return float4(o.rgb, o.a * ring);
}

float4 GuiPS9(float2 uv : TEXCOORD0, float4 c : COLOR0, uniform sampler2D s_colorSampler : register(s0)) : COLOR0 {
    return tex2D(s_colorSampler, uv) * c;
}
