# Tests that run the real game binary.
if(NOT HV_TESTS_ONLY)
  add_test(NAME program.headless_frames COMMAND hillvane --headless --frames 120)
  add_test(NAME program.bad_option COMMAND hillvane --frames banana)
  set_tests_properties(program.bad_option PROPERTIES WILL_FAIL TRUE)
  # The windowed game on software GL: opens its window, draws and exits cleanly.
  add_test(NAME program.window_frames
    COMMAND ${CMAKE_SOURCE_DIR}/tests/run_xvfb.sh $<TARGET_FILE:hillvane> --frames 30)
endif()
# Render smoke tests under Xvfb on Mesa software GL: they draw real pictures
# and check their pixels (without a display the same tests only skip).
if(TARGET hv_tests_render)
  add_test(NAME render.xvfb_pixels
    COMMAND ${CMAKE_SOURCE_DIR}/tests/run_xvfb.sh $<TARGET_FILE:hv_tests_render> --gtest_filter=GlRender.*)
  # Mesa keeps a few allocations for the life of the process; leaks in our own
  # code are still caught by the headless suites.
  set_tests_properties(render.xvfb_pixels PROPERTIES ENVIRONMENT "HV_REQUIRE_GL=1;ASAN_OPTIONS=detect_leaks=0")
endif()
if(TARGET hv_tests_platform)
  add_test(NAME platform.xvfb_window
    COMMAND ${CMAKE_SOURCE_DIR}/tests/run_xvfb.sh $<TARGET_FILE:hv_tests_platform> --gtest_filter=SdlWindow.*)
  set_tests_properties(platform.xvfb_window PROPERTIES ENVIRONMENT "HV_REQUIRE_GL=1;ASAN_OPTIONS=detect_leaks=0")
endif()
# With no sound device the game runs silent and says so once.
if(NOT HV_TESTS_ONLY)
  add_test(NAME program.no_audio_device
    COMMAND ${CMAKE_SOURCE_DIR}/tests/run_xvfb.sh $<TARGET_FILE:hillvane> --frames 30)
  set_tests_properties(program.no_audio_device PROPERTIES
    ENVIRONMENT "ALSOFT_DRIVERS=none"
    PASS_REGULAR_EXPRESSION "no sound device could be opened")
endif()
# The baked models drawn by the renderer; pictures land in build/asset_previews.
if(TARGET hv_tests_asset_bake)
  add_test(NAME asset_bake.xvfb_pictures
    COMMAND ${CMAKE_SOURCE_DIR}/tests/run_xvfb.sh $<TARGET_FILE:hv_tests_asset_bake> --gtest_filter=ModelPictures.*)
  set_tests_properties(asset_bake.xvfb_pictures PROPERTIES ENVIRONMENT "HV_REQUIRE_GL=1;ASAN_OPTIONS=detect_leaks=0")
endif()
# A headless boot with BOOT_TIMES set logs every stage's time in table order and
# the world-ready line, and exits cleanly.
if(NOT HV_TESTS_ONLY)
  add_test(NAME program.boot_times
    COMMAND ${CMAKE_COMMAND} -DPROG=$<TARGET_FILE:hillvane> -DUSER_DIR=${CMAKE_BINARY_DIR}/test-user/boot_times
            -P ${CMAKE_SOURCE_DIR}/tests/game/boot/check_boot_times.cmake)
endif()
# The terrain, roads and guardrails from fixed cameras, checked by their pixels;
# pictures land in build/terrain_views. Skips where the world is not baked.
if(TARGET hv_tests_game)
  add_test(NAME terrainview.xvfb_pictures
    COMMAND ${CMAKE_SOURCE_DIR}/tests/run_xvfb.sh $<TARGET_FILE:hv_tests_game> --gtest_filter=TerrainScreens.*)
  set_tests_properties(terrainview.xvfb_pictures PROPERTIES ENVIRONMENT "HV_REQUIRE_GL=1;ASAN_OPTIONS=detect_leaks=0")
endif()
# The SUV on the road at Kathgodam in the chase and driver views, the bike parked
# and a plate close up; pictures land in build/vehicle_views.
if(TARGET hv_tests_game)
  add_test(NAME vehicles.xvfb_pictures
    COMMAND ${CMAKE_SOURCE_DIR}/tests/run_xvfb.sh $<TARGET_FILE:hv_tests_game> --gtest_filter=VehicleScreens.*)
  set_tests_properties(vehicles.xvfb_pictures PROPERTIES ENVIRONMENT "HV_REQUIRE_GL=1;ASAN_OPTIONS=detect_leaks=0")
endif()
