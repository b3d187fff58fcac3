// Impostor cards of the forest: three crossed upright quads with the side
// picture and horizontal caps with the top picture, in one mesh: the caps'
// texture coordinates start at u = 2. Until the card bake has
// made a picture, the card draws a plain silhouette of its tree (shape 0 a
// conifer, 1 a round crown, 2 a bush) so the hills are never bare.

float card_silhouette(vec2 uv, bool cap) {
    float t = 1.0 - uv.y; // 0 on the ground, 1 at the top
    float x = abs(uv.x - 0.5) * 2.0;
    if (cap) {
        float r = length(uv - vec2(0.5)) * 2.0;
        return r < 0.8 + 0.12 * sin(atan(uv.y - 0.5, uv.x - 0.5) * 7.0) ? 1.0 : 0.0;
    }
    if (t < 0.14 && x < 0.06) return 2.0; // trunk
    if (shape < 0.5) {
        float tier = fract(t * 5.0);
        float w = (1.0 - t) * (0.8 + 0.2 * tier);
        return t > 0.1 && x < w ? 1.0 : 0.0;
    }
    if (shape < 1.5) {
        vec2 d = vec2(x, (t - 0.6) / 0.42);
        float r = 0.9 + 0.1 * sin(atan(d.y, d.x) * 6.0);
        return length(d) < r ? 1.0 : 0.0;
    }
    vec2 d = vec2(x, (t - 0.45) / 0.55);
    return length(d) < 0.95 ? 1.0 : 0.0;
}

void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    bool cap = v_uv.x > 1.5;
    vec2 uv = cap ? v_uv - vec2(2.0, 0.0) : v_uv;
    if (has_tex > 0.5) {
        vec4 texel = cap ? texture(top_tex, uv) : texture(card_tex, uv);
        if (texel.a < 0.5) discard;
        albedo *= to_linear(texel.rgb);
    } else {
        float s = card_silhouette(uv, cap);
        if (s < 0.5) discard;
        vec3 leaf = shape < 0.5 ? vec3(0.13, 0.27, 0.12) : (shape < 1.5 ? vec3(0.2, 0.33, 0.12) : vec3(0.24, 0.36, 0.14));
        vec3 col = s > 1.5 ? vec3(0.3, 0.22, 0.15) : leaf * (cap ? 1.05 : 0.8 + 0.3 * (1.0 - uv.y));
        albedo *= to_linear(col);
    }
    roughness = 0.95;
}
