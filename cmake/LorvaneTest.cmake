# add_lorvane_test(<name> SOURCES <files...> LIBS <targets...> [GTEST])
# Registers one test executable with CTest. GUI tests run on the offscreen platform. In the Windows
# build the tests run under Wine (scripts/windows/run-tests); those that cannot run there are named
# below with the reason, and are not built for it.

# name=reason
set(LORVANE_NOT_ON_WINDOWS
    "web_browser_test=runs the real xdg-open with a recorder as $BROWSER"
    "web_fetch_test=starts the local HTTP and HTTPS servers with Python, which the Windows side has not"
    "data_home_test=checks the POSIX rules (XDG folders, permission bits); data_home_win32_test checks Windows's"
    "profile_file_test=fills the disk by lowering RLIMIT_FSIZE, which Windows has not"
    "odd_file_test=puts FIFOs, devices, flock and POSIX permission bits in the data file's place"
    "program_start_test=starts the Linux program with fork() and exec()"
    "second_copy_test=starts copies of the Linux program with fork() and exec()"
    "combine_and_open_test=fetches pages from the local HTTP and HTTPS servers, started with Python, which the Windows side has not"
    "marquee_test=fetches the announcement from the local HTTPS server, started with Python, which the Windows side has not"
    "background_fetch_test=fetches from the local HTTP and HTTPS servers, started with Python, which the Windows side has not"
    "link_checks_test=checks links against the local HTTP and HTTPS servers, started with Python, which the Windows side has not"
    "subscriptions_test=fetches subscriptions from the local HTTP and HTTPS servers, started with Python, which the Windows side has not"
    "probe_client_test=the play check's probe has no Windows build (no web engine), and its stand-in is a shell script over Python"
)

function(lorvane_windows_exclusion name out_reason)
    set(${out_reason} "" PARENT_SCOPE)
    foreach(entry IN LISTS LORVANE_NOT_ON_WINDOWS)
        string(FIND "${entry}" "=" equals)
        string(SUBSTRING "${entry}" 0 ${equals} excluded)
        if(excluded STREQUAL name)
            math(EXPR after "${equals} + 1")
            string(SUBSTRING "${entry}" ${after} -1 reason)
            set(${out_reason} "${reason}" PARENT_SCOPE)
        endif()
    endforeach()
endfunction()

function(add_lorvane_test name)
    cmake_parse_arguments(ARG "GTEST" "" "SOURCES;LIBS" ${ARGN})
    set(reason "")
    if(WIN32)
        lorvane_windows_exclusion(${name} reason)
    endif()
    if(reason)
        # The target stays for the lines of the test's CMakeLists that name it, but is neither built
        # nor run.
        message(STATUS "Not built for Windows: ${name}: ${reason}")
        add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    if(ARG_GTEST)
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
    else()
        target_link_libraries(${name} PRIVATE Qt6::Test)
        if(WIN32)
            # Static Qt links only the plugins it is told of; the tests draw on the offscreen platform.
            qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin)
        endif()
    endif()
    add_test(NAME ${name} COMMAND ${name})
    # The kind of log the program writes: scripts/windows/run-tests reads the results from it.
    if(ARG_GTEST)
        set_tests_properties(${name} PROPERTIES LABELS gtest)
    else()
        set_tests_properties(${name} PROPERTIES LABELS qttest)
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0"
        TIMEOUT 600)
endfunction()
