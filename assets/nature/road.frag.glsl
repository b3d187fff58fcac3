// Road ribbon: asphalt between the carriageway edges (u = -1 .. 1), gravel on
// the shoulders and a fade into the verge out to the corridor's edge, with a
// dashed centre line and solid edge lines on the marked road. Wetness darkens
// the surface and makes it glossy.

void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    float u = v_uv.x;
    float v = v_uv.y;
    float au = abs(u);
    vec2 p = v_world.xz;
#ifdef LOW_DETAIL
    // Slow machines: plain asphalt and gravel, the verge from the grass texture alone.
    vec3 asphalt = to_linear(asphalt_color.rgb);
    vec3 gravel = vec3(0.30, 0.27, 0.23);
    vec3 grass = to_linear(texture(grass_diff, p / 7.0).rgb);
#else
    float nz = texture(noise_tex, p / 9.0).r;
    float big_nz = texture(noise_tex, p / 140.0).r;

    vec3 asphalt = to_linear(asphalt_color.rgb) * mix(0.82, 1.12, nz) * mix(0.9, 1.08, big_nz);
    vec3 gravel = vec3(0.30, 0.27, 0.23) * mix(0.8, 1.15, nz);
    vec3 grass = to_linear(texture(grass_diff, p / 7.0).rgb);
    float forest = texture(mask_tex, p / vec2(24300.0, 27800.0)).r;
    grass = mix(grass, to_linear(texture(litter_diff, p / 5.0).rgb), clamp(forest * 0.8, 0.0, 1.0));
#endif

    vec3 c = asphalt;
    float on_shoulder = smoothstep(0.98, 1.04, au);
    c = mix(c, gravel, on_shoulder);
    float verge = smoothstep(shoulder_u, mix(shoulder_u, cut_u, 0.6), au);
    c = mix(c, grass, verge);

    float paint = 0.0;
    if (centre_line > 0.5) {
        float dash = step(0.5, fract(v / 6.0));
        paint = max(paint, (1.0 - smoothstep(0.018, 0.03, au)) * dash);
    }
    if (edge_lines > 0.5) {
        float edge = 1.0 - smoothstep(0.02, 0.035, abs(au - 0.93));
        paint = max(paint, edge);
    }
    c = mix(c, vec3(0.85, 0.85, 0.8), paint * (1.0 - verge));

    float w = clamp(wetness, 0.0, 1.0) * (1.0 - verge);
    c *= mix(1.0, 0.55, w);
    albedo = c;
    roughness = mix(0.9, 0.25, w);
}
