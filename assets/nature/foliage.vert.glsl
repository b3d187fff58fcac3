// Foliage sways with the wind in proportion to its height up the plant.
void vertex(inout vec3 world, inout vec3 normal) {
    float t = clamp(a_position.y / max(tree_height, 0.05), 0.0, 1.0);
    float sway = wind_strength * 0.04 * tree_height * t * t;
    world.x += sway * sin(u_time * 1.7 + world.z * 0.21);
    world.z += sway * cos(u_time * 1.4 + world.x * 0.19);
}
