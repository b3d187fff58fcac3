# The voices are spoken by espeak-ng, run as a program, and kept as Ogg Vorbis
# through the sound bake's encoder (Debian's libvorbis). The line table is the
# game's own, compiled in so the tool does not wait on the whole game library.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::HV_VORBISENC)
  pkg_check_modules(HV_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
endif()
target_sources(voice_bake PRIVATE
  ${CMAKE_SOURCE_DIR}/tools/sound_bake/SoundFile.cpp
  ${CMAKE_SOURCE_DIR}/src/game/people/VoiceLines.cpp)
target_include_directories(voice_bake PRIVATE ${CMAKE_SOURCE_DIR}/tools/sound_bake ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(voice_bake PRIVATE PkgConfig::HV_VORBISENC)

set(HV_VOICE_STAMP ${CMAKE_BINARY_DIR}/voice_bake.stamp)
add_custom_command(
  OUTPUT ${HV_VOICE_STAMP}
  COMMAND voice_bake ${CMAKE_BINARY_DIR}/assets
  COMMAND ${CMAKE_COMMAND} -E touch ${HV_VOICE_STAMP}
  DEPENDS voice_bake
  COMMENT "Recording the voice lines into assets/voice"
  VERBATIM)
list(APPEND HV_BAKE_STAMPS ${HV_VOICE_STAMP})

function(hv_voice_bake_tests)
  add_custom_target(hv_voice_assets DEPENDS ${HV_VOICE_STAMP})
  if(TARGET hv_tests_voice_bake)
    target_sources(hv_tests_voice_bake PRIVATE ${CMAKE_SOURCE_DIR}/tools/sound_bake/SoundFile.cpp)
    target_include_directories(hv_tests_voice_bake PRIVATE ${CMAKE_SOURCE_DIR}/tools/sound_bake)
    target_link_libraries(hv_tests_voice_bake PRIVATE PkgConfig::HV_VORBISENC)
    add_dependencies(hv_tests_voice_bake hv_voice_assets)
  endif()
  # The voice tests of the game read the recorded files.
  if(TARGET hv_tests_game)
    add_dependencies(hv_tests_game hv_voice_assets)
  endif()
endfunction()
cmake_language(DEFER CALL hv_voice_bake_tests)
