# Tests that run the real game binary, and the GL suites run under Xvfb.

# Runs the GL tests of a test program matching `filter` under a private Xvfb on
# Mesa software GL, where they must draw (without a display they only skip).
# Mesa keeps a few allocations for the life of the process; leaks in our own
# code are still caught by the headless suites.
function(hv_add_xvfb_suite name program filter)
  if(TARGET ${program})
    add_test(NAME ${name}
      COMMAND ${CMAKE_SOURCE_DIR}/tests/run_xvfb.sh $<TARGET_FILE:${program}> --gtest_filter=${filter})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "HV_REQUIRE_GL=1;ASAN_OPTIONS=detect_leaks=0")
  endif()
endfunction()

if(NOT HV_TESTS_ONLY)
  # The game's folders include each other in one order only.
  add_test(NAME program.folder_layers COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check_layers.sh)
  add_test(NAME program.headless_frames COMMAND hillvane --headless --frames 120)
  add_test(NAME program.bad_option COMMAND hillvane --frames banana)
  set_tests_properties(program.bad_option PROPERTIES WILL_FAIL TRUE)
  # The windowed game on software GL: opens its window, draws and exits cleanly.
  add_test(NAME program.window_frames
    COMMAND ${CMAKE_SOURCE_DIR}/tests/run_xvfb.sh $<TARGET_FILE:hillvane> --frames 30)
  # With no sound device the game runs silent and says so once.
  add_test(NAME program.no_audio_device
    COMMAND ${CMAKE_SOURCE_DIR}/tests/run_xvfb.sh $<TARGET_FILE:hillvane> --frames 30)
  set_tests_properties(program.no_audio_device PROPERTIES
    ENVIRONMENT "ALSOFT_DRIVERS=none"
    PASS_REGULAR_EXPRESSION "no sound device could be opened")
  # A headless boot with BOOT_TIMES set logs every stage's time in table order and
  # the world-ready line, and exits cleanly.
  add_test(NAME program.boot_times
    COMMAND ${CMAKE_COMMAND} -DPROG=$<TARGET_FILE:hillvane> -DUSER_DIR=${CMAKE_BINARY_DIR}/test-user/boot_times
            -P ${CMAKE_SOURCE_DIR}/tests/game/world/check_boot_times.cmake)
  # With no addresses set the game runs its own service, which ends with it.
  if(TARGET hillvane-server)
    add_test(NAME program.own_service
      COMMAND ${CMAKE_COMMAND} -DPROG=$<TARGET_FILE:hillvane> -DUSER_DIR=${CMAKE_BINARY_DIR}/test-user/own_service
              -P ${CMAKE_SOURCE_DIR}/tests/game/world/check_own_service.cmake)
  endif()
endif()

hv_add_xvfb_suite(render.xvfb_pixels hv_tests_render "GlRender.*")
hv_add_xvfb_suite(platform.xvfb_window hv_tests_platform "SdlWindow.*")
# The baked models drawn by the renderer; pictures land in build/asset_previews.
hv_add_xvfb_suite(asset_bake.xvfb_pictures hv_tests_asset_bake "ModelPictures.*")
# The terrain, roads and guardrails from fixed cameras; pictures in build/terrain_views.
hv_add_xvfb_suite(terrainview.xvfb_pictures hv_tests_game "TerrainScreens.*")
# The SUV at Kathgodam in the chase and driver views, the bike parked and a plate
# close up; pictures in build/vehicle_views.
hv_add_xvfb_suite(vehicles.xvfb_pictures hv_tests_game "VehicleScreens.*")
hv_add_xvfb_suite(traffic.xvfb_pictures hv_tests_game "TrafficScreens.*")
# The Tallital boat station, rowing out toward the town and an AI pedal boat;
# pictures in build/boat_views.
hv_add_xvfb_suite(boats.xvfb_pictures hv_tests_game "BoatsScreens.*")
# The view decks, a roadside shop, Mall Road's walkers and a stone wall; pictures in
# build/site_views.
hv_add_xvfb_suite(sites.xvfb_pictures hv_tests_game "SitesScreens.*")
# Two villages by day with their animals, a hill camp and a village fire at night; pictures in
# build/village_views.
hv_add_xvfb_suite(hamlets.xvfb_pictures hv_tests_game "HamletsScreens.*")
# The title screen in English and Hindi; pictures in build/screenshots/title_*.png.
hv_add_xvfb_suite(title.xvfb_pictures hv_tests_game "TitleScreenshot.*")
# The ride setup screen and its previews; pictures in build/screenshots/setup_*.png.
hv_add_xvfb_suite(setup.xvfb_pictures hv_tests_game "SetupScreenshot.*")
# The lake at dawn, noon, dusk and night and the rings behind the wading 4x4;
# pictures in build/sky_views.
hv_add_xvfb_suite(sky.xvfb_pictures hv_tests_game "SkyLakeScreens.*")
# An island tree model beside its far card at the hand-over; picture in build/forest_views.
hv_add_xvfb_suite(forest.xvfb_pictures hv_tests_game "ForestScreens.*")
# The lake shore with palms and flower beds and a hairpin through the forest at
# Low and High; pictures in build/flora_views.
hv_add_xvfb_suite(flora.xvfb_pictures hv_tests_game "FloraScreens.*")
# Rain with puddles, fog on a hairpin and lightning at night; pictures in
# build/weather_views.
hv_add_xvfb_suite(weather.xvfb_pictures hv_tests_game "WeatherScreens.*")
# The pause menu and two settings pages in English and Hindi; pictures in
# build/screenshots/pause_*.png and settings_*_*.png.
hv_add_xvfb_suite(menus.xvfb_pictures hv_tests_game "MenusScreenshot.*")
# The road at Kathgodam with its furniture and board by day and by night;
# pictures in build/roadside_views.
hv_add_xvfb_suite(roadside.xvfb_pictures hv_tests_game "RoadsideScreens.*")
# The lakefront terrace, a food stall, a rider group passing and a biker camp by
# day and night; pictures in build/roadside_views.
hv_add_xvfb_suite(roadside_life.xvfb_pictures hv_tests_game "RoadsideLifeScreens.*")
# The temple from the road, its court and its hall; pictures in build/temple_views.
hv_add_xvfb_suite(temple.xvfb_pictures hv_tests_game "TempleScreens.*")
# A landslide with its road crew at work on the pile; pictures in build/landslide_views.
hv_add_xvfb_suite(landslide.xvfb_pictures hv_tests_game "LandslideScreens.*")
# A macaque troop, a goat herd and a flock; pictures in build/wildlife_views.
hv_add_xvfb_suite(wildlife.xvfb_pictures hv_tests_game "WildlifeScreens.*")
# The passenger shed and a passenger getting into the car; pictures in build/taxi_views.
hv_add_xvfb_suite(taxi.xvfb_pictures hv_tests_game "TaxiScreens.*")
# The photo gallery with three photos and photo mode's keys; pictures in
# build/screenshots/gallery_*.png and photo_mode_*.png.
hv_add_xvfb_suite(gallery.xvfb_pictures hv_tests_game "GalleryScreenshot.*")
# The player on foot: by the car, running, swimming, on a bench and two poses;
# pictures in build/onfoot_views.
hv_add_xvfb_suite(onfoot.xvfb_pictures hv_tests_game "OnFootScreens.*")
# A passenger's subtitle toast in English and Hindi; pictures in
# build/screenshots/voice_subtitle_*.png.
hv_add_xvfb_suite(voices.xvfb_pictures hv_tests_game "VoiceScreenshot.*")
hv_add_xvfb_suite(intro.xvfb_pictures hv_tests_game "IntroScreens.*")
# The account screen signed out and signed in; pictures in
# build/screenshots/account_signed_out.png and account_signed_in.png.
hv_add_xvfb_suite(account.xvfb_pictures hv_tests_game "AccountScreen.Pictures*")
# The update dialog's offer and download in English and Hindi; pictures in
# build/screenshots/update_offer_*.png and update_progress_*.png.
hv_add_xvfb_suite(update.xvfb_pictures hv_tests_game "UpdateDialogScreenshot.*")
