// Boat wake foam: each patch a soft disc broken into lace by the noise image,
// the lace opening and thinning as the patch ages, lit only by the hour's
// daylight so the foam greys with the lake at dusk and never glows at night.
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    float age = clamp(v_custom.x, 0.0, 1.0);
    float rnd = v_custom.y;
    float r = length(v_uv - vec2(0.5)) * 2.0;
    float disc = 1.0 - smoothstep(0.35, 1.0, r);
    // Two scales of noise, the finer one drifting, each patch from its own place in the image.
    vec2 q = v_world.xz * 0.45 + vec2(rnd * 17.0, rnd * 29.0);
    float n1 = texture(noise_tex, q * 0.25).r;
    float n2 = texture(noise_tex, q * 0.9 + vec2(u_time * 0.015, -u_time * 0.01)).g;
    float body = n1 * 0.55 + n2 * 0.45 + (1.0 - r) * 0.3;
    float lace = smoothstep(0.3 + 0.35 * age, 0.62 + 0.25 * age, body);
    float fade = (1.0 - age) * (1.0 - 0.5 * age);
    alpha = disc * lace * fade * 0.8;
    if (alpha < 0.01) discard;
    // Foam only gives back the light that falls on it: faint grey under the moon.
    albedo = vec3(0.88, 0.93, 0.95) * pow(daylight, 2.2);
    emission = vec3(0.0);
    roughness = 0.6;
}
