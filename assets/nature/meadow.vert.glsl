// Meadow grass: each instance is one clump the processor picked round the
// camera, already stood on the drawn ground, sized and turned by its instance
// transform and tinted by its instance colour. Here it only shrinks towards the
// layer's reach, so the edge of the lattice is never a line, and sways.
void vertex(inout vec3 world, inout vec3 normal) {
    vec3 foot = (u_model * a_inst3).xyz;
    float d = length(foot.xz - u_camera_pos.xz);
    float fade = 1.0 - smoothstep(reach * 0.7, reach, d);
    vec3 local = (world - foot) * fade;
    float sway = (0.05 + 0.1 * wind_strength) * a_position.y * a_position.y;
    local.x += sway * sin(u_time * 1.7 + foot.x * 0.37 + foot.z * 0.21);
    local.z += sway * cos(u_time * 1.3 + foot.z * 0.31);
    world = foot + local;
    normal = vec3(0.0, 1.0, 0.0);
}
