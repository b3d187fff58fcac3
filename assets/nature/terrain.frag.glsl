// Terrain surface: grass on the gentle slopes, rock on the steep ones, forest
// litter where the forest stands, terraced fields around the villages, the
// villages' painted tracks, gravel along the road corridor and silt at the lake.
// Site holes cut the ground away under built platforms.

bool in_site_hole(vec2 p) {
    for (int i = 0; i < 16; ++i) {
        if (float(i) >= hole_count) break;
        int o = i * 6;
        vec2 d = p - vec2(holes[o], holes[o + 1]);
        vec2 ax = vec2(holes[o + 2], holes[o + 3]);
        float along = dot(d, ax);
        float across = dot(d, vec2(-ax.y, ax.x));
        if (abs(along) <= holes[o + 4] && abs(across) <= holes[o + 5]) return true;
    }
    return false;
}

// How much of a field circle covers p, with a soft rim of 12 m.
float field_amount(vec2 p) {
    float amount = 0.0;
    for (int i = 0; i < 8; ++i) {
        if (float(i) >= field_count) break;
        int o = i * 3;
        float r = fields[o + 2];
        float d = length(p - vec2(fields[o], fields[o + 1]));
        amount = max(amount, 1.0 - smoothstep(r - 12.0, r, d));
    }
    return amount;
}

// The paint atlas at p: x = on a track (0..1), y = how trodden.
vec2 paint_at(vec2 p) {
    vec2 result = vec2(0.0);
    ivec2 atlas = textureSize(paint_tex, 0);
    for (int i = 0; i < 16; ++i) {
        if (float(i) >= paint_count) break;
        int o = i * 4;
        float side = paint_rects[o + 2];
        if (side <= 0.0) continue;
        vec2 uv = (p - vec2(paint_rects[o], paint_rects[o + 1])) / side;
        if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) continue;
        float t = paint_rects[o + 3];
        float col = mod(t, paint_cols);
        float row = floor(t / paint_cols);
        vec2 px = vec2(col, row) * paint_tile + floor(uv * (paint_tile - 1.0) + 0.5) + 0.5;
        vec4 s = texture(paint_tex, px / vec2(atlas));
        float track = 1.0 - smoothstep(14.0, 22.0, s.r * 255.0);
        result = max(result, vec2(track, s.g));
    }
    return result;
}

// Beyond the first or last section of a road there is no ribbon to stand in
// for the ground, however near the corridor's distance says the road is. Only
// the ground around the end itself: the line through an end runs on across
// the hillside, and other stretches of road that cross it keep their cut.
bool past_road_end(vec2 p) {
    for (int i = 0; i < 4; ++i) {
        if (float(i) >= road_end_count) break;
        int o = i * 4;
        vec2 d = p - vec2(road_ends[o], road_ends[o + 1]);
        if (dot(d, d) < cut_dist * cut_dist && dot(d, vec2(road_ends[o + 2], road_ends[o + 3])) > -0.5) return true;
    }
    return false;
}

void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    vec2 p = v_world.xz;
    if (in_site_hole(p)) discard;

    vec3 n = normalize(v_normal);
    float steep = 1.0 - n.y;
#ifdef LOW_DETAIL
    // Slow machines: the grass texture alone, rock and litter as its tints, no noise.
    float nz = 0.5;
    float fine_nz = 0.5;
    vec3 grass = to_linear(texture(grass_diff, p / 7.0).rgb);
    vec3 c = grass;
    float rockiness = smoothstep(0.22, 0.42, steep);
    c = mix(c, dot(grass, vec3(0.33)) * vec3(1.35, 1.28, 1.18) + vec3(0.06), rockiness);
#else
    float nz = texture(noise_tex, p / 420.0).r;
    float fine_nz = texture(noise_tex, p / 23.0).r;

    vec3 grass = to_linear(texture(grass_diff, p / 7.0).rgb);
    grass *= mix(0.8, 1.15, nz);
    vec3 rock = to_linear(texture(rock_diff, p / 11.0).rgb);
    vec3 litter = to_linear(texture(litter_diff, p / 5.0).rgb);

    float forest = texture(mask_tex, p / world_size.xy).r;
    vec3 c = mix(grass, litter, clamp(forest * 0.8, 0.0, 1.0));
    float rockiness = smoothstep(0.22, 0.42, steep + (nz - 0.5) * 0.18);
    c = mix(c, rock, rockiness);
#endif

    // Terraces: bands of ripe and green crop that follow the contour.
    float field = field_amount(p) * (1.0 - rockiness);
    if (field > 0.0) {
        float band = step(0.5, fract(v_world.y / 2.5));
        vec3 crop = mix(vec3(0.36, 0.42, 0.12), vec3(0.55, 0.48, 0.18), band);
        c = mix(c, crop * mix(0.85, 1.1, fine_nz), field * 0.85);
    }

    if (paint_count > 0.5) {
        vec2 paint = paint_at(p);
        vec3 bare = vec3(0.33, 0.26, 0.18) * mix(0.85, 1.1, fine_nz);
        c = mix(c, bare, clamp(max(paint.x, paint.y * 0.7), 0.0, 1.0));
    }

    // Road cut map: 0 on the centre line, 1 at twice the corridor half-width.
    // Inside the corridor the ribbon is the ground (it reaches 0.45 m beyond
    // it and tucks under), so the terrain steps aside there and never pokes
    // through the road; just outside, a worn verge.
    if (has_cut > 0.5) {
        float d = texture(cut_tex, (p - cut_origin.xy) / cut_size.xy).r * 2.0 * cut_dist;
        if (d < cut_dist - 0.3 && !past_road_end(p)) discard;
        float verge = 1.0 - smoothstep(cut_dist, cut_dist * 1.4, d);
        vec3 worn = mix(c, vec3(0.27, 0.24, 0.19) * mix(0.8, 1.1, fine_nz), 0.6);
        c = mix(c, worn, verge);
    }

    // Silt below and just above the lake's level.
    if (lake_rect.z > lake_rect.x && p.x >= lake_rect.x && p.y >= lake_rect.y && p.x <= lake_rect.z &&
        p.y <= lake_rect.w) {
        float wet = 1.0 - smoothstep(lake_y - 0.5, lake_y + 1.5, v_world.y);
        c = mix(c, vec3(0.22, 0.2, 0.16), wet);
    }

    albedo = c;
    roughness = 0.95;
}
