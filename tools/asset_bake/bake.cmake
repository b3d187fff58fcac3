# Models and textures are written by the tool itself; glTF goes through
# Debian's tinygltf library, images through stb's writer.
find_library(HV_TINYGLTF_LIB tinygltf REQUIRED)
find_library(HV_STB_LIB stb REQUIRED)
target_link_libraries(asset_bake PRIVATE ${HV_TINYGLTF_LIB} ${HV_STB_LIB})

# Fonts and their licence come from Debian's fonts-noto-core.
set(HV_NOTO_FONT_FILES "")
set(HV_NOTO_FONT_PATHS "")
# Symbols2 carries the stars (★ ☆) the shop and ratings use.
foreach(font NotoSans-Regular.ttf NotoSans-Bold.ttf NotoSansDevanagari-Regular.ttf NotoSansDevanagari-Bold.ttf
             NotoSansSymbols2-Regular.ttf)
  string(MAKE_C_IDENTIFIER ${font} font_var)
  find_file(HV_FONT_${font_var} ${font} PATHS ${CMAKE_SYSTEM_PREFIX_PATH} PATH_SUFFIXES share/fonts/truetype/noto
            NO_DEFAULT_PATH REQUIRED)
  list(APPEND HV_NOTO_FONT_FILES --font ${HV_FONT_${font_var}})
  list(APPEND HV_NOTO_FONT_PATHS ${HV_FONT_${font_var}})
endforeach()
find_file(HV_NOTO_LICENCE copyright PATHS ${CMAKE_SYSTEM_PREFIX_PATH} PATH_SUFFIXES share/doc/fonts-noto-core
          NO_DEFAULT_PATH REQUIRED)

set(HV_ASSET_STAMP ${CMAKE_BINARY_DIR}/asset_bake.stamp)
add_custom_command(
  OUTPUT ${HV_ASSET_STAMP}
  COMMAND asset_bake ${CMAKE_BINARY_DIR}/assets ${HV_NOTO_FONT_FILES} --licence ${HV_NOTO_LICENCE}
  COMMAND ${CMAKE_COMMAND} -E touch ${HV_ASSET_STAMP}
  DEPENDS asset_bake ${HV_NOTO_FONT_PATHS} ${HV_NOTO_LICENCE}
  COMMENT "Baking models, textures and fonts into assets/"
  VERBATIM)
list(APPEND HV_BAKE_STAMPS ${HV_ASSET_STAMP})

# The tool's tests load the baked files back through tinygltf and decode the
# images with stb, so they link the same two libraries. The test target is made
# after the tools, hence the deferred call.
function(hv_asset_bake_tests)
  if(TARGET hv_tests_asset_bake)
    target_link_libraries(hv_tests_asset_bake PRIVATE ${HV_TINYGLTF_LIB} ${HV_STB_LIB})
  endif()
  # Run as a program, an unwritable output folder must fail and name the asset.
  # (The sanitizer tree builds only the test programs, not the tool itself.)
  if(NOT HV_TESTS_ONLY)
    add_test(NAME asset_bake.unwritable_output COMMAND asset_bake ${CMAKE_BINARY_DIR}/CMakeCache.txt/assets)
    set_tests_properties(asset_bake.unwritable_output PROPERTIES PASS_REGULAR_EXPRESSION "failed: models/suv\\.glb")
  endif()
endfunction()
cmake_language(DEFER CALL hv_asset_bake_tests)

# Shaders are written by hand under assets/ and copied as they stand.
file(GLOB HV_SHADER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/nature/*.glsl)
set(HV_SHADER_STAMP ${CMAKE_BINARY_DIR}/shaders.stamp)
add_custom_command(
  OUTPUT ${HV_SHADER_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets/nature
  COMMAND ${CMAKE_COMMAND} -E copy ${HV_SHADER_SOURCES} ${CMAKE_BINARY_DIR}/assets/nature
  COMMAND ${CMAKE_COMMAND} -E touch ${HV_SHADER_STAMP}
  DEPENDS ${HV_SHADER_SOURCES}
  COMMENT "Copying the shaders into assets/"
  VERBATIM)
list(APPEND HV_BAKE_STAMPS ${HV_SHADER_STAMP})

# The road furniture's shaders (reflective signs, lamp halos) likewise.
file(GLOB HV_ROAD_SHADER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/road/*.glsl)
set(HV_ROAD_SHADER_STAMP ${CMAKE_BINARY_DIR}/road_shaders.stamp)
add_custom_command(
  OUTPUT ${HV_ROAD_SHADER_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets/road
  COMMAND ${CMAKE_COMMAND} -E copy ${HV_ROAD_SHADER_SOURCES} ${CMAKE_BINARY_DIR}/assets/road
  COMMAND ${CMAKE_COMMAND} -E touch ${HV_ROAD_SHADER_STAMP}
  DEPENDS ${HV_ROAD_SHADER_SOURCES}
  COMMENT "Copying the road shaders into assets/"
  VERBATIM)
list(APPEND HV_BAKE_STAMPS ${HV_ROAD_SHADER_STAMP})
