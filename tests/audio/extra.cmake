# Real sound: a small program plays a tone through the program's audio renderer into OpenAL Soft's wave-file writer,
# and a script measures the recording with sox.
if(name STREQUAL "tests_audio" AND NOT TARGET tests_audio_tone_player)
    add_executable(tests_audio_tone_player ${CMAKE_SOURCE_DIR}/tests/audio/program/tone_player.cpp)
    target_link_libraries(tests_audio_tone_player PRIVATE kq29_audio)
    add_test(NAME audio.wave_recording
        COMMAND bash ${CMAKE_SOURCE_DIR}/tests/audio/program/wave_recording_test.sh
                $<TARGET_FILE:tests_audio_tone_player>)
endif()
