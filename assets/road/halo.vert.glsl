// A lamp's halo: a square that always faces the camera and keeps its size,
// centred on the instance's place.

void vertex(inout vec3 world, inout vec3 normal) {
#ifdef INSTANCED
    vec3 centre = (u_model * a_inst3).xyz;
#else
    vec3 centre = (u_model * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
#endif
    vec3 right = vec3(u_view[0][0], u_view[1][0], u_view[2][0]);
    vec3 up = vec3(u_view[0][1], u_view[1][1], u_view[2][1]);
    world = centre + right * a_position.x + up * a_position.y;
    normal = normalize(u_camera_pos - centre);
}
