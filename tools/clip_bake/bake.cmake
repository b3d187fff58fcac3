# The clip format lives with the game's clip library, and the characters come
# from the asset bake's own generator, so this tool links the game library and
# compiles the generator's sources.
set(HV_CLIP_BAKE_SHARED
  ${CMAKE_SOURCE_DIR}/tools/asset_bake/CharacterBaker.cpp
  ${CMAKE_SOURCE_DIR}/tools/asset_bake/GlbWriter.cpp
  ${CMAKE_SOURCE_DIR}/tools/asset_bake/MeshBuilder.cpp
  ${CMAKE_SOURCE_DIR}/tools/asset_bake/BakeImage.cpp)
find_library(HV_TINYGLTF_LIB tinygltf REQUIRED)
find_library(HV_STB_LIB stb REQUIRED)
target_sources(clip_bake PRIVATE ${HV_CLIP_BAKE_SHARED})
target_include_directories(clip_bake PRIVATE ${CMAKE_SOURCE_DIR}/tools/asset_bake)
target_link_libraries(clip_bake PRIVATE hv_game ${HV_TINYGLTF_LIB} ${HV_STB_LIB})

set(HV_CLIP_STAMP ${CMAKE_BINARY_DIR}/clip_bake.stamp)
add_custom_command(
  OUTPUT ${HV_CLIP_STAMP}
  COMMAND clip_bake ${CMAKE_BINARY_DIR}/assets
  COMMAND ${CMAKE_COMMAND} -E touch ${HV_CLIP_STAMP}
  DEPENDS clip_bake
  COMMENT "Baking animation clips and characters into assets/"
  VERBATIM)
list(APPEND HV_BAKE_STAMPS ${HV_CLIP_STAMP})

function(hv_clip_bake_tests)
  if(TARGET hv_tests_clip_bake)
    target_sources(hv_tests_clip_bake PRIVATE ${HV_CLIP_BAKE_SHARED})
    target_include_directories(hv_tests_clip_bake PRIVATE ${CMAKE_SOURCE_DIR}/tools/asset_bake)
    target_link_libraries(hv_tests_clip_bake PRIVATE ${HV_TINYGLTF_LIB} ${HV_STB_LIB})
  endif()
  # The people tests read the baked characters and clips (only those bakes).
  if(TARGET hv_tests_game)
    add_custom_target(hv_people_assets DEPENDS ${HV_CLIP_STAMP} ${HV_ASSET_STAMP})
    add_dependencies(hv_tests_game hv_people_assets)
  endif()
  # Defined with the other GL suites in tests/programs.cmake (read before this runs).
  hv_add_xvfb_suite(clip_bake.xvfb_pictures hv_tests_clip_bake "PeoplePictures.*")
endfunction()
cmake_language(DEFER CALL hv_clip_bake_tests)
