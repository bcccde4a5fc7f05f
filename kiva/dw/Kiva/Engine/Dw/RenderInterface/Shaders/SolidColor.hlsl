// One colour over clip-space positions (the clear of float targets).
float4 s_color;

float4 SolidColorVS(float3 position : POSITION) : SV_Position {
    return float4(position.xy, 0.0, 1.0);
}

float4 SolidColorPS() : COLOR {
    return s_color;
}
