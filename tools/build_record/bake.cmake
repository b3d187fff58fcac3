# The build record in the data folder. A release raises the number; packs are
# only laid over an app with the same base.
set(HV_BUILD_NUMBER 1 CACHE STRING "Release number of this build (a larger number is newer)")
set(HV_BUILD_VERSION "0.1.0" CACHE STRING "Version shown to the player")
set(HV_BUILD_BASE "hillvane-desktop-1" CACHE STRING "The app that update packs are made for")
set(_build_record_stamp ${CMAKE_BINARY_DIR}/build_record.stamp)
add_custom_command(
  OUTPUT ${_build_record_stamp}
  COMMAND build_record ${CMAKE_BINARY_DIR}/data ${HV_BUILD_NUMBER} ${HV_BUILD_VERSION} ${HV_BUILD_BASE}
  COMMAND ${CMAKE_COMMAND} -E touch ${_build_record_stamp}
  DEPENDS build_record ${CMAKE_BINARY_DIR}/CMakeCache.txt
  COMMENT "Writing the build record"
  VERBATIM)
list(APPEND HV_BAKE_STAMPS ${_build_record_stamp})
