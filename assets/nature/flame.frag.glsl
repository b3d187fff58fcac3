// A bonfire in one draw: flames on crossed upright cards, tongues of fire
// rising through scrolling noise, swaying and flickering, each fire out of
// step with the others by its `seed`, narrow and yellow at the root, red and
// ragged at the tips; and the glow on the ground beneath, coloured by `glow`.
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    // The level quad under the cards is the fire's glow on the ground.
    if (v_normal.y > 0.9) {
        vec4 g = texture(glow_tex, v_uv);
        albedo = to_linear(glow.rgb * g.rgb);
        alpha = g.a * glow.a;
        emission = vec3(0.0);
        return;
    }
    float h = clamp(1.0 - v_uv.y, 0.0, 1.0); // 0 at the logs, 1 at the card's top
    float x = v_uv.x - 0.5;
    float t = u_time + seed * 7.0;
    vec2 q = vec2(v_uv.x * 0.7 + seed * 0.37, h * 0.55 - t * 0.8);
    float n = texture(noise_tex, q).r * 0.6 + texture(noise_tex, q * 2.4 + vec2(0.13, -t * 0.5)).g * 0.4;
    float sway = (n - 0.5) * 0.35 * h + 0.05 * sin(t * 2.3) * h;
    float width = 0.4 * (1.0 - h) + 0.05;
    float body = 1.0 - smoothstep(width * 0.55, width, abs(x + sway));
    float flick = 0.82 + 0.18 * sin(t * 11.0) * sin(t * 6.3 + seed);
    float heat = body * (1.0 - smoothstep(0.25, 1.0, h + (0.5 - n) * 0.7)) * flick;
    if (heat < 0.03) discard;
    albedo = mix(vec3(0.95, 0.22, 0.03), vec3(1.0, 0.78, 0.32), smoothstep(0.25, 0.85, heat * (1.0 - 0.6 * h)));
    alpha = clamp(heat * 1.3, 0.0, 1.0);
    emission = vec3(0.0);
}
