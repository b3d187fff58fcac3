// Lake surface: small drifting waves from the noise image, the rings of the
// ripple block spreading and fading, the sky of the hour reflected with a
// Fresnel rise toward the horizon, the sun's (or the moon's) glint, and the
// water thinning to the silt where the ground beneath comes up to the shore.

float ground_height(vec2 xz) {
    float last = grid - 1.0;
    vec2 f = clamp(xz / world_size.xy * last, vec2(0.0), vec2(last));
    vec2 c0 = min(floor(f), vec2(last - 1.0));
    vec2 t = f - c0;
    ivec2 i = ivec2(c0);
    uvec4 a = uvec4(round(texelFetch(height_tex, i, 0) * 255.0));
    uvec4 b = uvec4(round(texelFetch(height_tex, i + ivec2(1, 0), 0) * 255.0));
    uvec4 c = uvec4(round(texelFetch(height_tex, i + ivec2(0, 1), 0) * 255.0));
    uvec4 d = uvec4(round(texelFetch(height_tex, i + ivec2(1, 1), 0) * 255.0));
    float ha = uintBitsToFloat(a.r | (a.g << 8u) | (a.b << 16u) | (a.a << 24u));
    float hb = uintBitsToFloat(b.r | (b.g << 8u) | (b.b << 16u) | (b.a << 24u));
    float hc = uintBitsToFloat(c.r | (c.g << 8u) | (c.b << 16u) | (c.a << 24u));
    float hd = uintBitsToFloat(d.r | (d.g << 8u) | (d.b << 16u) | (d.a << 24u));
    return mix(mix(ha, hb, t.x), mix(hc, hd, t.x), t.y);
}

void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    vec2 p = v_world.xz;
    float dist_eye = length(u_camera_pos - v_world);

    // Small waves: two layers of noise drifting across each other, calmer far off.
    vec2 s1 = texture(noise_tex, p / 41.0 + vec2(u_time * 0.010, u_time * 0.006)).rg - 0.5;
    vec2 s2 = texture(noise_tex, p / 11.0 - vec2(u_time * 0.018, -u_time * 0.012)).ba - 0.5;
    float calm = 1.0 - smoothstep(150.0, 900.0, dist_eye) * 0.7;
    vec2 slope = (s1 * 0.32 + s2 * 0.2) * calm;

    // Rings: each a pair of crests travelling out from where something broke the water.
    float foam = 0.0;
    for (int i = 0; i < 12; ++i) {
        int o = i * 4;
        float strength = ripples[o + 3];
        if (strength <= 0.0) continue;
        vec2 d = p - vec2(ripples[o], ripples[o + 1]);
        float r = length(d);
        float age = ripples[o + 2];
        // A little of the small waves' noise bends each ring so none is drawn with a compass.
        r += s2.x * 0.9;
        float radius = 0.4 + age * 1.1;
        float width = 0.24 + age * 0.07;
        float x = (r - radius) / width;
        if (abs(x) > 3.0) continue;
        float life = 1.0 - age / 7.0;
        float fade = strength * life * life / (1.0 + radius * 0.25);
        float env = exp(-x * x);
        float dw = env * (-2.0 * x * cos(x * 2.0) - 2.0 * sin(x * 2.0)) / width;
        slope += (d / max(length(d), 1e-3)) * dw * fade * 0.075;
        foam += env * max(cos(x * 2.0), 0.0) * fade;
    }

    vec3 n = normalize(vec3(-slope.x, 1.0, -slope.y));
    vec3 v = normalize(u_camera_pos - v_world);
    float nv = max(dot(n, v), 0.0);
    float fresnel = 0.03 + 0.97 * pow(1.0 - nv, 5.0);
    vec3 r = reflect(-v, n);
    r.y = abs(r.y);
    vec3 top = to_linear(sky_top.rgb);
    vec3 hor = to_linear(sky_tint.rgb);
    vec3 sky = mix(hor, top, pow(clamp(r.y, 0.0, 1.0), 0.45)) * daylight;

    // The water's own colour: a deep green-blue lit by the sky of the hour.
    vec3 deep = vec3(0.010, 0.032, 0.042) * (0.35 + daylight * 1.4) + hor * 0.05;
    vec3 c = mix(deep, sky, clamp(fresnel, 0.0, 1.0));

    // Glint of the sun, and of the moon at night (sun_up says how much).
    vec3 to_sun = normalize(sun_dir.xyz);
    float glint = pow(max(dot(r, to_sun), 0.0), 420.0) * 9.0 + pow(max(dot(r, to_sun), 0.0), 36.0) * 0.18;
    c += to_linear(sun_color.rgb) * glint * clamp(sun_up, 0.0, 1.0);

    c += vec3(0.55, 0.6, 0.62) * clamp(foam, 0.0, 1.0) * 0.16 * (0.3 + daylight);

    // Where the bed comes up the water thins to the silt and a pale line lies at the edge.
    float depth = 6.0;
    if (has_ground > 0.5) depth = lake_y - ground_height(p);
    float edge = 1.0 - smoothstep(0.0, 0.35, depth);
    c = mix(c, vec3(0.4, 0.42, 0.4) * (0.25 + daylight * 0.6), edge * 0.35);

    albedo = c;
    alpha = mix(0.55, 0.93, smoothstep(0.0, 2.2, depth));
    alpha = max(alpha, fresnel);
    roughness = 0.1;
}
