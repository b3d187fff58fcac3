// Meadow grass: each instance is one lattice cell (i, j) round the camera. The
// clump is moved to its cell of the world lattice, jittered by a hash of the
// cell, stood on the drawn ground and turned; where grass may not grow (roads,
// lake, site holes, painted tracks, bare patches, steep rock) or beyond the
// layer's reach it collapses to a point and draws nothing.

float meadow_sample(int c, int r) {
    uvec4 b = uvec4(round(texelFetch(height_tex, ivec2(c, r), 0) * 255.0));
    return uintBitsToFloat(b.r | (b.g << 8u) | (b.b << 16u) | (b.a << 24u));
}

// The drawn ground: the refined chunks are bilinear over each cell, the coarse
// ones two triangles split from the high-x low-z corner to the low-x high-z one.
float meadow_ground(vec2 xz) {
    float last = grid - 1.0;
    vec2 f = clamp(xz / world_size.xy * last, vec2(0.0), vec2(last));
    vec2 c0 = min(floor(f), vec2(last - 1.0));
    vec2 t = f - c0;
    ivec2 i = ivec2(c0);
    float a = meadow_sample(i.x, i.y);
    float b = meadow_sample(i.x + 1, i.y);
    float c = meadow_sample(i.x, i.y + 1);
    float d = meadow_sample(i.x + 1, i.y + 1);
    float fine = texture(fine_tex, xz / world_size.xy).r;
    if (fine > 0.5) return mix(mix(a, b, t.x), mix(c, d, t.x), t.y);
    if (t.x + t.y <= 1.0) return a + (b - a) * t.x + (c - a) * t.y;
    return d + (c - d) * (1.0 - t.x) + (b - d) * (1.0 - t.y);
}

bool meadow_in_hole(vec2 p) {
    for (int i = 0; i < 16; ++i) {
        if (float(i) >= hole_count) break;
        int o = i * 6;
        vec2 d = p - vec2(holes[o], holes[o + 1]);
        vec2 ax = vec2(holes[o + 2], holes[o + 3]);
        if (abs(dot(d, ax)) <= holes[o + 4] + 0.3 && abs(dot(d, vec2(-ax.y, ax.x))) <= holes[o + 5] + 0.3)
            return true;
    }
    return false;
}

bool meadow_bare(vec2 p) {
    for (int i = 0; i < 8; ++i) {
        if (float(i) >= patch_count) break;
        int o = i * 3;
        if (length(p - vec2(bare[o], bare[o + 1])) < bare[o + 2]) return true;
    }
    return false;
}

bool meadow_on_track(vec2 p) {
    ivec2 atlas = textureSize(paint_tex, 0);
    for (int i = 0; i < 16; ++i) {
        if (float(i) >= paint_count) break;
        int o = i * 4;
        float side = paint_rects[o + 2];
        if (side <= 0.0) continue;
        vec2 uv = (p - vec2(paint_rects[o], paint_rects[o + 1])) / side;
        if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) continue;
        float t = paint_rects[o + 3];
        vec2 px = vec2(mod(t, paint_cols), floor(t / paint_cols)) * paint_tile + floor(uv * (paint_tile - 1.0) + 0.5) +
                  0.5;
        vec4 s = texture(paint_tex, px / vec2(atlas));
        if (s.r * 255.0 < 24.0 || s.g > 0.55) return true;
    }
    return false;
}

vec2 meadow_hash(vec2 c) {
    return fract(sin(vec2(dot(c, vec2(127.1, 311.7)), dot(c, vec2(269.5, 183.3)))) * 43758.5453);
}

void vertex(inout vec3 world, inout vec3 normal) {
    vec2 cell_id = floor(u_camera_pos.xz / cell) + a_inst_custom.xy;
    vec2 h = meadow_hash(cell_id);
    vec2 p = (cell_id + h) * cell;
    float d = length(p - u_camera_pos.xz);
    vec3 gone = vec3(p.x, -10000.0, p.y);
    normal = vec3(0.0, 1.0, 0.0);
    world = gone;
    if (d > reach || d < inner || p.x < 0.0 || p.y < 0.0 || p.x > world_size.x || p.y > world_size.y) return;
    vec2 wuv = p / world_size.xy;
    // The road distance map holds quarter metres, 255 for far.
    if (texture(road_tex, wuv).r * 63.75 < road_clear) return;
    float gy = meadow_ground(p);
    if (gy < lake_y + 0.35 && length(p - lake_xz.xy) < 2600.0) return;
    vec3 tn = texture(normal_tex, wuv).xyz * 2.0 - 1.0;
    if (tn.y < 0.8) return; // steep ground is rock
    vec4 nz = texture(noise_tex, p / 61.0);
    float forest = texture(mask_tex, wuv).r;
    // Thinner under the trees and in the noise's bare hollows.
    if (h.x + h.y * 0.5 < forest * 0.9 + smoothstep(0.55, 0.3, nz.r) * 0.8) return;
    if (meadow_in_hole(p) || meadow_bare(p)) return;
    if (paint_count > 0.5 && meadow_on_track(p)) return;

    // Clumps shrink towards the reach, so the edge of the lattice is never a line.
    float fade = 1.0 - smoothstep(reach * 0.7, reach, d);
    float tall = 0.42 * size * (0.7 + 0.6 * h.y) * (0.75 + 0.5 * nz.g) * fade;
    float wide = 0.62 * size * (0.8 + 0.4 * h.x) * fade;
    float turn = h.x * 6.2831853;
    float cs = cos(turn), sn = sin(turn);
    vec3 q = a_position;
    vec3 local = vec3((q.x * cs - q.z * sn) * wide, q.y * tall, (q.x * sn + q.z * cs) * wide);
    float sway = (0.05 + 0.1 * wind_strength) * q.y * q.y;
    local.x += sway * sin(u_time * 1.7 + p.x * 0.37 + p.y * 0.21);
    local.z += sway * cos(u_time * 1.3 + p.y * 0.31);
    world = vec3(p.x, gy - 0.04, p.y) + local;
    // A tint per clump: greener in the hollows, yellower on the dry crowns.
    v_color = vec4(mix(vec3(0.78, 0.95, 0.62), vec3(1.05, 1.0, 0.7), nz.b) * (0.8 + 0.3 * h.y), 1.0);
}
