# The browser build (configured with emcmake): no SDL, epoxy, curl, OpenSSL,
# Boost.Beast or system OpenAL. GL is WebGL 2 through <GLES3/gl3.h>, sound is
# emscripten's own OpenAL, HTTP and WebSocket are the browser's. FreeType,
# HarfBuzz and libsodium are the wasm builds tools/setup_web.sh made from Debian's
# source packages; the header-only libraries (glm, nlohmann json, tinygltf, stb)
# are Debian's, each put on the path by itself so no desktop header leaks in.
set(HV_WEB_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH "Where tools/setup_web.sh put the wasm libraries")
foreach(lib freetype harfbuzz sodium)
  if(NOT EXISTS ${HV_WEB_DEPS}/lib/lib${lib}.a)
    message(FATAL_ERROR "${HV_WEB_DEPS}/lib/lib${lib}.a is missing: run `bash tools/setup_web.sh` (or `make web`)")
  endif()
endforeach()

set(HV_WEB_HEADERS ${CMAKE_BINARY_DIR}/web_headers)
file(MAKE_DIRECTORY ${HV_WEB_HEADERS})
foreach(h glm nlohmann tiny_gltf.h)
  if(NOT EXISTS /usr/include/${h})
    message(FATAL_ERROR "/usr/include/${h} is missing: run `make setup`")
  endif()
  if(NOT EXISTS ${HV_WEB_HEADERS}/${h})
    file(CREATE_LINK /usr/include/${h} ${HV_WEB_HEADERS}/${h} SYMBOLIC)
  endif()
endforeach()

add_library(hv_deps INTERFACE)
target_include_directories(hv_deps SYSTEM INTERFACE
  ${HV_WEB_HEADERS} /usr/include/stb
  ${HV_WEB_DEPS}/include ${HV_WEB_DEPS}/include/freetype2 ${HV_WEB_DEPS}/include/harfbuzz)
target_link_libraries(hv_deps INTERFACE
  ${HV_WEB_DEPS}/lib/libfreetype.a ${HV_WEB_DEPS}/lib/libharfbuzz.a ${HV_WEB_DEPS}/lib/libsodium.a)
target_compile_definitions(hv_deps INTERFACE GLM_FORCE_RADIANS GLM_ENABLE_EXPERIMENTAL)
target_compile_options(hv_deps INTERFACE "SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/web/prelude.h")

# Sources that stand on desktop libraries; their browser twins are the *Web.cpp
# files, which compile to nothing on the desktop.
set(HV_WEB_EXCLUDE
  "/src/engine/platform/SdlPlatform\\.cpp$|/src/engine/net/HttpRequest\\.cpp$|/src/engine/net/WebSocket\\.cpp$")

# The game page's link: WebGL 2, the browser's fetch and WebSocket, OpenAL, IndexedDB
# for the player's folder, and the baked data and assets of the desktop build
# preloaded into the virtual file system at /data and /assets.
set(HV_DESKTOP_BUILD "${CMAKE_SOURCE_DIR}/build" CACHE PATH "The desktop build whose data and assets are packed")
# (tools/build_web.sh checks that the desktop build has baked them.)
function(hv_web_link target)
  target_link_options(${target} PRIVATE
    "SHELL:-s EXPORTED_FUNCTIONS=_main,_hv_web_state"
    "SHELL:-s EXPORTED_RUNTIME_METHODS=ccall,cwrap"
    "SHELL:-s ALLOW_MEMORY_GROWTH=1"
    "SHELL:-s INITIAL_MEMORY=268435456"
    "SHELL:-s MAX_WEBGL_VERSION=2" "SHELL:-s MIN_WEBGL_VERSION=2"
    "SHELL:-s FETCH=1"
    -lidbfs.js -lopenal -lwebsocket.js
    "SHELL:--preload-file ${HV_DESKTOP_BUILD}/data@/data"
    "SHELL:--preload-file ${HV_DESKTOP_BUILD}/assets@/assets")
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
endfunction()
