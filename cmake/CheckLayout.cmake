if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()

# The arrows between the folders of src/, checked when the build is configured: a file may include
# only headers of its own folder and of the folders below it. A window folder never includes another
# window's folder, and nothing below ui includes ui or app.
#
#   app -> ui/main, ui/links, ui/history -> ui/kit -> store, web -> platform -> text

set(_lorvane_allowed_text "text")
set(_lorvane_allowed_platform "platform;text")
set(_lorvane_allowed_store "store;platform;text")
set(_lorvane_allowed_web "web;platform;text")
set(_lorvane_allowed_ui/kit "ui/kit;store;web;platform;text")
set(_lorvane_allowed_ui/main "ui/main;ui/kit;store;web;platform;text")
set(_lorvane_allowed_ui/links "ui/links;ui/kit;store;web;platform;text")
set(_lorvane_allowed_ui/history "ui/history;ui/kit;store;web;platform;text")
set(_lorvane_allowed_app "app;ui/main;ui/links;ui/history;ui/kit;store;web;platform;text")
set(_lorvane_folders text platform store web ui/kit ui/main ui/links ui/history app)

function(lorvane_check_layout source_root)
    set(violations "")
    foreach(folder IN LISTS _lorvane_folders)
        file(GLOB sources "${source_root}/${folder}/*.h" "${source_root}/${folder}/*.cpp")
        foreach(source IN LISTS sources)
            file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
            foreach(line IN LISTS includes)
                string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
                string(REGEX MATCH "^(ui/[a-z]+|[a-z]+)/" prefix "${header}")
                if(prefix STREQUAL "")
                    continue()
                endif()
                string(REGEX REPLACE "/$" "" target_folder "${prefix}")
                if(NOT target_folder IN_LIST _lorvane_folders)
                    continue()
                endif()
                if(NOT target_folder IN_LIST _lorvane_allowed_${folder})
                    file(RELATIVE_PATH shown "${source_root}" "${source}")
                    string(APPEND violations "\n  ${shown} includes \"${header}\"")
                endif()
            endforeach()
        endforeach()
    endforeach()
    if(violations)
        message(FATAL_ERROR "Includes against the direction of the arrows:${violations}")
    endif()
endfunction()

# Run as a script (cmake -DSOURCE_ROOT=... -DSTAMP=... -P CheckLayout.cmake) at every build whose
# sources changed.
if(CMAKE_SCRIPT_MODE_FILE AND SOURCE_ROOT)
    lorvane_check_layout("${SOURCE_ROOT}")
    file(TOUCH "${STAMP}")
endif()
