// Terrain vertex stage: the chunk meshes are flat grids, raised here to the
// height grid so the drawn triangles are exactly the ones the ground queries
// answer for. The grid arrives as float bits packed into RGBA8 texels (little
// endian: R is the low byte), so no float texture support is needed.

float terrain_sample(int c, int r) {
    uvec4 b = uvec4(round(texelFetch(height_tex, ivec2(c, r), 0) * 255.0));
    return uintBitsToFloat(b.r | (b.g << 8u) | (b.b << 16u) | (b.a << 24u));
}

// Bilinear height of the grid; a vertex of the coarse mesh sits on a sample, a
// vertex of a refined mesh on the bilinear surface of its cell.
float terrain_height(vec2 xz) {
    float last = grid - 1.0;
    vec2 f = clamp(xz / world_size.xy * last, vec2(0.0), vec2(last));
    vec2 c0 = min(floor(f), vec2(last - 1.0));
    vec2 t = f - c0;
    ivec2 i = ivec2(c0);
    float a = terrain_sample(i.x, i.y);
    float b = terrain_sample(i.x + 1, i.y);
    float c = terrain_sample(i.x, i.y + 1);
    float d = terrain_sample(i.x + 1, i.y + 1);
    return mix(mix(a, b, t.x), mix(c, d, t.x), t.y);
}

void vertex(inout vec3 world, inout vec3 normal) {
    world.y += terrain_height(world.xz);
    // The normal at the nearest grid sample: one fetch of the baked normal map,
    // or, without it, central differences (four fetches, which software
    // rendering feels).
    float last = grid - 1.0;
    vec2 cell = world_size.xy / last;
    ivec2 n = ivec2(clamp(floor(world.xz / cell + 0.5), vec2(1.0), vec2(last - 1.0)));
    if (has_normal_map > 0.5) {
        normal = normalize(texelFetch(normal_tex, n, 0).xyz * 2.0 - 1.0);
        return;
    }
    float dx = terrain_sample(n.x + 1, n.y) - terrain_sample(n.x - 1, n.y);
    float dz = terrain_sample(n.x, n.y + 1) - terrain_sample(n.x, n.y - 1);
    normal = normalize(vec3(-dx / (2.0 * cell.x), 1.0, -dz / (2.0 * cell.y)));
}
