// Cards sway a little with the wind, more towards the top.
void vertex(inout vec3 world, inout vec3 normal) {
    float t = a_uv.x > 1.5 ? 0.8 : 1.0 - a_uv.y;
    float sway = wind_strength * 0.18 * t * t;
    world.x += sway * sin(u_time * 1.3 + world.z * 0.11);
    world.z += sway * cos(u_time * 1.1 + world.x * 0.13);
}
