// Weathered village surfaces, all in one painted batch: each box brings its
// colour in its vertex colour, and that colour's alpha says how the weather
// has worked on it. 1 is plain paint; 0.8 plaster, streaked by the rain and
// patched; 0.7 hay; 0.6 timber in planks; 0.4 tin sheet with rusty runs;
// 0.3 slate in courses; below 0.25 corrugated tin roofing, rustier the higher.
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    float kind = v_color.a;
    alpha = 1.0;
    if (kind > 0.95) return;
    vec3 n = normalize(v_normal);
    // The face's own plane: along it and up it, or across a level face.
    vec2 q = abs(n.x) > abs(n.z) ? v_world.zy : v_world.xy;
    if (abs(n.y) > 0.75) q = v_world.xz;
    float big = texture(noise_tex, q * 0.09).r;
    float fine = texture(noise_tex, q * 0.85).g;
    float runs = texture(noise_tex, vec2(q.x * 1.3, q.y * 0.07)).b;
    vec3 stain = albedo * vec3(0.42, 0.4, 0.36);
    float w = 0.0;
    if (kind > 0.75) {
        w = smoothstep(0.5, 0.85, runs) * 0.65 + smoothstep(0.58, 0.78, big) * 0.45;
        albedo *= 0.9 + 0.2 * fine;
    } else if (kind > 0.65) {
        w = smoothstep(0.45, 0.9, runs) * 0.5;
        albedo *= 0.8 + 0.4 * fine;
    } else if (kind > 0.5) {
        float f = fract(q.y / 0.19);
        float seam = smoothstep(0.0, 0.07, f) * smoothstep(1.0, 0.93, f);
        float grain = texture(noise_tex, vec2(q.x * 0.25, q.y * 5.0)).r;
        albedo *= mix(0.5, 1.0, seam) * (0.8 + 0.35 * grain);
        w = smoothstep(0.5, 0.85, runs) * 0.5;
    } else if (kind > 0.35) {
        float f = fract(q.x / 0.38);
        albedo *= 0.85 + 0.2 * smoothstep(0.0, 0.5, abs(f - 0.5));
        stain = vec3(0.17, 0.07, 0.03);
        w = smoothstep(0.5, 0.85, runs) * 0.6;
    } else if (kind > 0.25) {
        albedo *= 0.85 + 0.3 * fine;
        w = smoothstep(0.6, 0.85, big) * 0.35;
    } else {
        // Corrugations run down the slope: ridges across the roof's length.
        float rust = clamp(kind / 0.25, 0.0, 1.0);
        vec2 r = abs(n.x) > abs(n.z) ? v_world.zx : v_world.xz;
        float ridge = 0.5 + 0.5 * sin(r.x * 6.2831853 / 0.076);
        albedo *= 0.82 + 0.22 * ridge;
        stain = vec3(0.3, 0.12, 0.04);
        w = rust * (smoothstep(0.4, 0.8, big) * 0.7 + smoothstep(0.5, 0.9, runs) * 0.4);
    }
    albedo = mix(albedo, stain, clamp(w, 0.0, 0.85));
}
