# Writes the release text into OUTPUT (a C++ source), touching it only when the text changed.
# Expects SOURCE_DIR, OUTPUT, PLATFORM.
set(revision "unknown")
set(stamp "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=8 HEAD
        OUTPUT_VARIABLE head RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed)
        set(revision "${head}")
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} diff --quiet HEAD --
            RESULT_VARIABLE modified ERROR_QUIET)
        if(modified)
            string(APPEND revision "-dirty")
        endif()
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} log -1 --format=%cd
            --date=format:%Y-%m-%d\ %H:%M:%S\ %z
            OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
endif()
set(text "KQ29 (${PLATFORM}), ${revision} (${stamp})")
set(content "// Made by the build.\n#include \"application/version.h\"\n\nchar const* const kq29_version_text = \"${text}\";\n")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} previous)
    if(previous STREQUAL content)
        return()
    endif()
endif()
file(WRITE ${OUTPUT} "${content}")
