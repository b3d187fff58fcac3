# Runs the game headless with BOOT_TIMES set and checks that it logs the eighteen
# stage timings in table order, then the world-ready line, and exits 0.
#   cmake -DPROG=<hillvane> -DUSER_DIR=<scratch folder> -P check_boot_times.cmake
file(REMOVE_RECURSE ${USER_DIR})
file(MAKE_DIRECTORY ${USER_DIR})
set(ENV{HILLVANE_USER_DIR} ${USER_DIR})
set(ENV{BOOT_TIMES} 1)
execute_process(COMMAND ${PROG} --headless --frames 400 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game exited with ${rc}:\n${err}")
endif()
set(stages
  "Reading the map of the hills" "Raising the Himalaya" "Laying the road to Nainital" "Choosing the temple's hill"
  "Choosing the viewpoints" "Finding room for the villages" "Setting up the roadside stalls" "Building the houses"
  "Planting the forest" "Scattering rocks and flowers" "Waking the people of the hills"
  "Parking the car and the bike" "Painting the signs and menus" "Listening for friends"
  "Tuning the engine and the bells" "Opening the temple" "Opening the shops" "Lighting the lamps")
string(REGEX MATCHALL "boot: [^\n]+ [0-9]+ ms" lines "${err}")
list(LENGTH lines n)
if(NOT n EQUAL 18)
  message(FATAL_ERROR "expected 18 timing lines, found ${n}:\n${err}")
endif()
set(i 0)
foreach(stage IN LISTS stages)
  list(GET lines ${i} line)
  string(FIND "${line}" "boot: ${stage} " at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "timing line ${i} is '${line}', expected stage '${stage}'")
  endif()
  math(EXPR i "${i} + 1")
endforeach()
if(NOT err MATCHES "Hillvane Drive: world ready\\. Road points: [0-9]+, mall: [0-9]+")
  message(FATAL_ERROR "no world-ready line:\n${err}")
endif()
file(REMOVE_RECURSE ${USER_DIR})
