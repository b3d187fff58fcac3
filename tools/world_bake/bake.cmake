# The world bake runs as a build step: build/data holds the world's data files,
# build/assets the lake model, the minimap and the board atlas; the preview map
# stays in the build tree for people to look at.
set(HV_NOTO_FONT_DIR "/usr/share/fonts/truetype/noto" CACHE PATH "Folder of the Noto Sans fonts (fonts-noto-core)")
set(_world_bake_stamp ${CMAKE_BINARY_DIR}/world_bake.stamp)
add_custom_command(
  OUTPUT ${_world_bake_stamp}
  COMMAND world_bake --data ${CMAKE_BINARY_DIR}/data --assets ${CMAKE_BINARY_DIR}/assets
          --preview ${CMAKE_BINARY_DIR}/world_preview.png --fonts ${HV_NOTO_FONT_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${_world_bake_stamp}
  DEPENDS world_bake
  COMMENT "Baking the world data"
  VERBATIM)
list(APPEND HV_BAKE_STAMPS ${_world_bake_stamp})
