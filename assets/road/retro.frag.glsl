// Retro-reflective road furniture: the surface shows its tint (times its atlas
// tile when it has one) and, while a headlight shines on it, sends light back
// toward the headlight in proportion to its gain. Studs return light whichever
// way they face; signs and posts only from their front.

void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    vec3 col = to_linear(tint.rgb);
    if (has_tex > 0.5) {
        vec2 uv = v_uv;
        // Place boards share one batch: each instance carries its atlas tile.
        if (tile_from_instance > 0.5) uv = v_custom.xy + v_uv * v_custom.zw;
        vec4 texel = texture(tex, uv);
        // Painted letters: only the paint is drawn.
        if (texel.a < 0.5) discard;
        col *= to_linear(texel.rgb);
    }
    albedo = col;
    if (lamp_power > 0.5) {
        vec3 to_lamp = lamp_pos.xyz - v_world;
        float d = length(to_lamp);
        vec3 l = to_lamp / max(d, 0.001);
        vec3 ld = lamp_dir.xyz;
        float ll = length(ld);
        ld = ll > 0.0001 ? ld / ll : vec3(0.0, 0.0, -1.0);
        // Inside the headlight's beam, fading out at its edge.
        float beam = smoothstep(0.82, 0.96, dot(-l, ld));
        vec3 n = normalize(v_normal);
        if (!gl_FrontFacing) n = -n;
        float facing = any_angle > 0.5 ? 1.0 : clamp(dot(n, l) * 1.5, 0.0, 1.0);
        float reach = 1.0 / (1.0 + d * d * 0.0006);
        emission += col * retro_gain * beam * facing * reach * 0.35;
    }
}
