# The card bake draws with the game's renderer, so it links the game's libraries.
# Where Xvfb is installed it runs as a build step on a private display (software
# GL) after the asset bake has made the models; elsewhere it is left out with a
# note, and the forest's cards draw plain silhouettes until the pictures exist.
target_link_libraries(bake_impostors PRIVATE hv_game)
find_program(HV_XVFB Xvfb)
if(HV_XVFB)
  set(_impostor_stamp ${CMAKE_BINARY_DIR}/impostors.stamp)
  add_custom_command(
    OUTPUT ${_impostor_stamp}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/run_xvfb.sh $<TARGET_FILE:bake_impostors> --assets ${CMAKE_BINARY_DIR}/assets
    COMMAND ${CMAKE_COMMAND} -E touch ${_impostor_stamp}
    DEPENDS bake_impostors ${HV_ASSET_STAMP}
    COMMENT "Baking the forest's impostor cards"
    VERBATIM)
  list(APPEND HV_BAKE_STAMPS ${_impostor_stamp})
else()
  message(STATUS "Xvfb not found: the impostor cards are not baked (the forest draws silhouettes)")
endif()
