// Sky dome: the zenith-to-horizon gradient of the hour, the sun (at night the
// moon) with its glow, drifting clouds lit by the sun's tint and shaded by
// the sky, and stars that come out as the sun goes down. The colours arrive
// as picked on screen and are worked in linear light like everything else.

float star_hash(vec3 c) {
    return fract(sin(dot(c, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
}

void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    vec3 dir = normalize(v_world - u_camera_pos);
    vec3 top = to_linear(sky_top.rgb);
    vec3 hor = to_linear(sky_horizon.rgb);
    vec3 below = to_linear(ground_bottom.rgb);
    vec3 tint = to_linear(sun_tint.rgb);
    vec3 to_sun = normalize(sun_direction.xyz);

    float y = dir.y;
    vec3 c = y >= 0.0 ? mix(hor, top, pow(clamp(y, 0.0, 1.0), 0.45)) : mix(hor, below, clamp(-y * 6.0, 0.0, 1.0));

    // The warm band around the sun near the horizon, strongest at dawn and dusk.
    float sd = dot(dir, to_sun);
    float night = clamp(star_amount, 0.0, 1.0);
    float glow = pow(max(sd, 0.0), 6.0) * (1.0 - night * 0.8);
    c += tint * glow * 0.35 * (1.0 - clamp(y * 1.5, 0.0, 1.0) * 0.5);

    // Stars: a sparse lattice of points over the upper sky.
    if (night > 0.0 && y > 0.0) {
        vec3 cell = floor(dir * 260.0);
        float h = star_hash(cell);
        if (h > 0.9965) {
            vec3 centre = (cell + 0.5) / 260.0;
            float d = length(dir - normalize(centre)) * 260.0;
            float twinkle = 0.75 + 0.25 * sin(u_time * (1.5 + h * 40.0) + h * 100.0);
            c += vec3(0.9, 0.93, 1.0) * (1.0 - smoothstep(0.15, 0.45, d)) * night * twinkle * smoothstep(0.0, 0.25, y) * 1.6;
        }
    }

    // Clouds on a plane high above, fading into the haze at the horizon.
    if (y > 0.0) {
        vec2 p = dir.xz / (y + 0.12) * 0.22 + vec2(u_time * 0.0021, u_time * 0.0009);
        vec4 n = texture(noise_tex, p);
        float shape = n.r * 0.65 + texture(noise_tex, p * 2.7 + 0.31).g * 0.35;
        float cover = clamp(cloud_coverage, 0.0, 1.0);
        float dens = smoothstep(1.0 - cover, 1.0 - cover + 0.28, shape) * smoothstep(0.02, 0.22, y);
        float lit = clamp(0.55 + (n.b - 0.5) * 1.2 + sd * 0.25, 0.0, 1.0);
        vec3 cloud = mix(to_linear(cloud_shadow.rgb), to_linear(cloud_light.rgb), lit);
        c = mix(c, cloud, dens * 0.92);
    }

    // The disc last, so a thin cloud veils but never hides it.
    float size = mix(0.9994, 0.99965, night);
    float disc = smoothstep(size, size + 0.00012, sd);
    c += tint * disc * mix(14.0, 3.0, night);

    albedo = c * energy;
    alpha = 1.0;
}
