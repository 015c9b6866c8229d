# The Windows program's two forms: lorvane-setup.exe (Debian's nsis), installed for the user alone,
# and lorvane-portable.zip, the program file with an empty Data\ beside it, as the original program
# was always handed around. `cmake --build --preset windows --target lorvane_windows_packages`.
find_program(LORVANE_MAKENSIS makensis)

set(_stage "${CMAKE_CURRENT_BINARY_DIR}/portable")
set(_zip "${PROJECT_BINARY_DIR}/lorvane-portable.zip")
set(_setup "${PROJECT_BINARY_DIR}/lorvane-setup.exe")

add_custom_command(
    OUTPUT "${_zip}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${_stage}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_stage}/Lorvane/Data"
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:lorvane> "${_stage}/Lorvane/lorvane.exe"
    COMMAND ${CMAKE_COMMAND} -E chdir "${_stage}" ${CMAKE_COMMAND} -E tar cf "${_zip}" --format=zip Lorvane
    DEPENDS lorvane
    COMMENT "Packing the portable zip"
    VERBATIM)
set(_outputs "${_zip}")

if(LORVANE_MAKENSIS)
    add_custom_command(
        OUTPUT "${_setup}"
        COMMAND ${LORVANE_MAKENSIS} -V2 -INPUTCHARSET UTF8 "-DPROGRAM=$<TARGET_FILE:lorvane>"
                "-DVERSION=${PROJECT_VERSION}" "-DOUTPUT=${_setup}" "${CMAKE_CURRENT_SOURCE_DIR}/windows/lorvane.nsi"
        DEPENDS lorvane "${CMAKE_CURRENT_SOURCE_DIR}/windows/lorvane.nsi"
        COMMENT "Making the installer"
        VERBATIM)
    list(APPEND _outputs "${_setup}")
else()
    message(STATUS "No makensis: the installer is not made (apt install nsis)")
endif()
add_custom_target(lorvane_windows_packages DEPENDS ${_outputs})
