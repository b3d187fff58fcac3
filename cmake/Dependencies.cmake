# All third-party libraries come from Debian packages installed by tools/setup_deps.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED)
find_package(Freetype REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Boost REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(GTest REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

add_library(hv_deps INTERFACE)
target_include_directories(hv_deps INTERFACE /usr/include/stb)
target_link_libraries(hv_deps INTERFACE
  SDL2::SDL2 PkgConfig::EPOXY Freetype::Freetype PkgConfig::HARFBUZZ PkgConfig::OPENAL
  CURL::libcurl Boost::headers nlohmann_json::nlohmann_json Threads::Threads m)
# glm is header-only; Debian's package puts it on the default include path.
target_compile_definitions(hv_deps INTERFACE GLM_FORCE_RADIANS GLM_ENABLE_EXPERIMENTAL)
