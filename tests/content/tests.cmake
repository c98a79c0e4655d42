# The demo scenario under content/: the generator's output compared with the committed copy, and the scenario read
# through the tests' scenery-text harness.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME content.demo_generator
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/content/demo_content_test.sh ${CMAKE_SOURCE_DIR})

add_executable(tests_content ${CMAKE_SOURCE_DIR}/tests/content/demo_scenery_test.cpp
               ${CMAKE_SOURCE_DIR}/tests/content/installs.cpp ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
target_link_libraries(tests_content PRIVATE kq29_ai kq29_vehicle GTest::gtest GTest::gmock)
target_compile_definitions(tests_content PRIVATE KQ29_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
kq29_launched_tests(tests_content)
gtest_discover_tests(tests_content WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60)
# the tests one by one report a failed suite set-up as skipped; the whole program fails on it
add_test(NAME tests_content.whole_shuffled COMMAND tests_content --gtest_shuffle
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

# The demo loaded by the scenario reader in a scratch copy of content/.
add_executable(tests_content_demo_load ${CMAKE_SOURCE_DIR}/tests/content/program/demo_load.cpp)
target_link_libraries(tests_content_demo_load PRIVATE kq29_simulation kq29_ai)
add_test(NAME content.demo_load
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/content/demo_load_test.sh $<TARGET_FILE:tests_content_demo_load>
            ${CMAKE_SOURCE_DIR})

# The demo's locomotive driven off from its cab by the commands a user's keys post.
add_executable(tests_content_demo_drive ${CMAKE_SOURCE_DIR}/tests/content/program/demo_drive.cpp)
target_link_libraries(tests_content_demo_drive PRIVATE kq29_simulation kq29_ai)
add_test(NAME content.demo_drive
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/content/demo_drive_test.sh $<TARGET_FILE:tests_content_demo_drive>
            ${CMAKE_SOURCE_DIR})

# The demo's computer-driven train run to its timetable with nobody in a cab.
add_executable(tests_content_demo_ai_run ${CMAKE_SOURCE_DIR}/tests/content/program/demo_ai_run.cpp)
target_link_libraries(tests_content_demo_ai_run PRIVATE kq29_simulation kq29_ai)
add_test(NAME content.demo_ai_run
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/content/demo_ai_run_test.sh $<TARGET_FILE:tests_content_demo_ai_run>
            ${CMAKE_SOURCE_DIR})
# A locomotive with ten coaches run to a timetable over the demo line by the computer.
add_test(NAME content.demo_ai_long_train
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/content/demo_ai_long_train_test.sh $<TARGET_FILE:tests_content_demo_ai_run>
            ${CMAKE_SOURCE_DIR})
# The same drive typed into the real program's window on a display of the test's own, the speed read from its motion
# telemetry.
add_test(NAME content.demo_window_drive
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/content/demo_window_drive_test.sh $<TARGET_FILE:kq29> ${CMAKE_SOURCE_DIR})
set_tests_properties(content.demo_window_drive PROPERTIES TIMEOUT 600)
# The demo's cab drawn by the advanced renderer on the software rasteriser, at dawn and at noon in January.
# (the advanced renderer's test helpers: the software driver, read-back, and the leak check's view of Vulkan)
add_executable(tests_content_demo_cab_frames ${CMAKE_SOURCE_DIR}/tests/content/program/demo_cab_frames.cpp
               ${CMAKE_SOURCE_DIR}/tests/renderer/d3d12/vulkan_fixture.cpp)
target_link_libraries(tests_content_demo_cab_frames PRIVATE kq29_renderer_d3d12 kq29_ui kq29_simulation kq29_ai
                      GTest::gtest)
target_compile_definitions(tests_content_demo_cab_frames PRIVATE KQ29_TEST_SHADER_DIR="")
add_test(NAME content.demo_cab_frames
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/content/demo_cab_frames_test.sh
            $<TARGET_FILE:tests_content_demo_cab_frames> ${CMAKE_SOURCE_DIR})
# the software rasteriser under the sanitizers: a quarter of a minute here, more on a loaded machine
set_tests_properties(content.demo_cab_frames PROPERTIES TIMEOUT 900)
