// Palm fronds: the frond picture tinted by the material's colour, cut out where
// its alpha is below 0.4, lit on both faces.
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    vec4 texel = texture(frond_tex, v_uv);
    if (texel.a < 0.4) discard;
    albedo *= to_linear(texel.rgb);
    roughness = 0.8;
}
