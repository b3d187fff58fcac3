# The villages' plan is part of the world bake: searched once from the baked
# ground, road and stops, and written beside them as data/hamlets_plan.bin.
target_link_libraries(hamlets_bake PRIVATE hv_game)
set(_hamlets_stamp ${CMAKE_BINARY_DIR}/hamlets_bake.stamp)
add_custom_command(
  OUTPUT ${_hamlets_stamp}
  COMMAND hamlets_bake --data ${CMAKE_BINARY_DIR}/data --assets ${CMAKE_BINARY_DIR}/assets
  COMMAND ${CMAKE_COMMAND} -E touch ${_hamlets_stamp}
  DEPENDS hamlets_bake ${CMAKE_BINARY_DIR}/world_bake.stamp
  COMMENT "Baking the villages' plan"
  VERBATIM)
list(APPEND HV_BAKE_STAMPS ${_hamlets_stamp})
