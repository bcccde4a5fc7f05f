// The now-loading veil. The quad arrives in clip space with its texture coordinate; the pixel
// program tiles the scan-line texture over the screen and ramps the alpha diagonally from the
// top left: transparent up to the gradation line, the base alpha at the far corner.

struct NowLoadingIn {
    float4 position : POSITION;  // x, y, z (w unused)
    float2 uv : TEXCOORD0;
};

struct NowLoadingOut {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

NowLoadingOut NowLoadingVS(NowLoadingIn i) {
    NowLoadingOut o;
    o.position = float4(i.position.xyz, 1.0);
    o.uv = i.uv;
    return o;
}

float4 NowLoadingPS(float2 uv : TEXCOORD0, uniform sampler2D srcSCLineSampler : register(s0),
                    uniform float scLineWidth, uniform float scLineHeight, uniform float scLineAlpha,
                    uniform float baseAlpha, uniform float gradationLine, uniform float animationUV) : COLOR0 {
    float4 t = tex2D(srcSCLineSampler, float2(uv.x * scLineWidth, uv.y * scLineHeight));
    float ramp = saturate((uv.x + uv.y + animationUV - gradationLine) / (2.0 - gradationLine));
    return float4(t.rgb * scLineAlpha, ramp * baseAlpha);
}
