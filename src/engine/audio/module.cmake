# In the browser build stb_vorbis is compiled in (StbVorbisWeb.cpp) and there are no test fixtures.
if(EMSCRIPTEN)
  return()
endif()
# Ogg Vorbis comes from Debian's libstb (the header is on hv_deps' include path).
find_library(HV_STB_LIB stb REQUIRED)
target_link_libraries(hv_audio PUBLIC ${HV_STB_LIB})

# The decoder tests read a small Ogg made at build time from a generated tone.
find_program(HV_OGGENC oggenc)
set(HV_AUDIO_FIXTURES ${CMAKE_BINARY_DIR}/test_fixtures/audio)
if(HV_OGGENC)
  add_executable(hv_audio_make_tone ${CMAKE_SOURCE_DIR}/tests/engine/audio/fixtures/make_tone.cc)
  add_custom_command(
    OUTPUT ${HV_AUDIO_FIXTURES}/tone.ogg
    COMMAND ${CMAKE_COMMAND} -E make_directory ${HV_AUDIO_FIXTURES}
    COMMAND hv_audio_make_tone ${HV_AUDIO_FIXTURES}/tone.wav
    COMMAND ${HV_OGGENC} -Q -s 4401 -q 4 -o ${HV_AUDIO_FIXTURES}/tone.ogg ${HV_AUDIO_FIXTURES}/tone.wav
    DEPENDS hv_audio_make_tone
    VERBATIM)
  add_custom_target(hv_audio_fixtures DEPENDS ${HV_AUDIO_FIXTURES}/tone.ogg)
  # The test program is declared after the modules; hook it up once it exists.
  function(hv_audio_fixture_deps)
    if(TARGET hv_tests_audio)
      add_dependencies(hv_tests_audio hv_audio_fixtures)
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL hv_audio_fixture_deps)
else()
  message(WARNING "oggenc (vorbis-tools) not found: the Ogg decoder test will fail")
endif()
