# The sounds are synthesised by the tool itself: Ogg Vorbis through Debian's
# libvorbis encoder, the spectrograms through stb's image writer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HV_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
find_library(HV_STB_LIB stb REQUIRED)
target_link_libraries(sound_bake PRIVATE PkgConfig::HV_VORBISENC ${HV_STB_LIB})

set(HV_SOUND_STAMP ${CMAKE_BINARY_DIR}/sound_bake.stamp)
add_custom_command(
  OUTPUT ${HV_SOUND_STAMP}
  COMMAND sound_bake ${CMAKE_BINARY_DIR}/assets --previews ${CMAKE_BINARY_DIR}/sound_previews
  COMMAND ${CMAKE_COMMAND} -E touch ${HV_SOUND_STAMP}
  DEPENDS sound_bake
  COMMENT "Baking the sounds into assets/audio"
  VERBATIM)
list(APPEND HV_BAKE_STAMPS ${HV_SOUND_STAMP})

# The tool's tests encode and decode sounds themselves.
function(hv_sound_bake_tests)
  if(TARGET hv_tests_sound_bake)
    target_link_libraries(hv_tests_sound_bake PRIVATE PkgConfig::HV_VORBISENC ${HV_STB_LIB})
  endif()
endfunction()
cmake_language(DEFER CALL hv_sound_bake_tests)
