// Foliage of the near tree and plant models: their own picture (or colour),
// leaves with holes cut where the picture is clear.
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    vec3 col = to_linear(base_color.rgb);
    if (has_albedo > 0.5) {
        vec4 texel = texture(albedo_tex, v_uv);
        if (texel.a < 0.5) discard;
        col *= to_linear(texel.rgb);
    }
    albedo *= col;
    roughness = 0.9;
}
