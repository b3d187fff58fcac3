// Flower clumps: each instance's first custom value is its kind, which picks
// one of the sheet's `kinds` pictures standing side by side; the picture's
// alpha cuts the stems and blossoms out.
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    float k = clamp(floor(v_custom.x + 0.5), 0.0, kinds - 1.0);
    vec2 uv = vec2((k + clamp(v_uv.x, 0.01, 0.99)) / kinds, v_uv.y);
    vec4 texel = texture(sheet, uv);
    if (texel.a < 0.5) discard;
    albedo *= to_linear(texel.rgb);
    roughness = 0.85;
}
