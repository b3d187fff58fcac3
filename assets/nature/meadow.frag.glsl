// Meadow grass: the blades of the grass sheet cut out by its alpha, darker at
// the foot of the clump where it stands in its own shade.
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    vec4 texel = texture(sheet, v_uv);
    if (texel.a < 0.5) discard;
    albedo *= to_linear(texel.rgb) * mix(0.55, 1.0, 1.0 - v_uv.y);
    roughness = 0.9;
}
