# The Qt desktop application: the UI library, the `spanwell` executable,
# `spanwell-shots` and the Qt Test tests. Included by the top CMakeLists.txt
# when SPANWELL_UI is on: a Qt module it needs that is missing stops the
# configuration, naming the module.

set(SPANWELL_QT_MODULES Widgets Svg DBus Network)
if(BUILD_TESTING)
  list(APPEND SPANWELL_QT_MODULES Test)
endif()
find_package(Qt6 6.4 QUIET COMPONENTS ${SPANWELL_QT_MODULES})
if(NOT Qt6_FOUND)
  # Qt stops at the first module it misses: each is looked up alone to name them all.
  set(SPANWELL_QT_MISSING "")
  foreach(module IN LISTS SPANWELL_QT_MODULES)
    find_package(Qt6 6.4 QUIET COMPONENTS ${module})
    if(NOT Qt6_FOUND)
      if(module STREQUAL "Svg")
        list(APPEND SPANWELL_QT_MISSING "Qt6${module} (Debian: qt6-svg-dev)")
      else()
        list(APPEND SPANWELL_QT_MISSING "Qt6${module} (Debian: qt6-base-dev)")
      endif()
    endif()
  endforeach()
  list(JOIN SPANWELL_QT_MISSING ", " SPANWELL_QT_MISSING)
  list(JOIN SPANWELL_QT_MODULES ", " SPANWELL_QT_MODULES)
  message(FATAL_ERROR "The desktop application needs Qt 6.4 or later with the modules ${SPANWELL_QT_MODULES}; "
    "not found: ${SPANWELL_QT_MISSING}. Install them, or configure with -DSPANWELL_UI=OFF to build without the desktop "
    "application (the engine and spanwell-drive only).")
endif()

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
# moc would learn the compiler's predefined macros without the ISO mode flag,
# and so see GNU's `linux` macro, which the engine's headers forbid.
set(CMAKE_AUTOMOC_COMPILER_PREDEFINES OFF)

file(GLOB_RECURSE SPANWELL_UI_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/app/*.cpp
  ${CMAKE_SOURCE_DIR}/src/app/*.h
  ${CMAKE_SOURCE_DIR}/src/screens/*.cpp
  ${CMAKE_SOURCE_DIR}/src/screens/*.h
  ${CMAKE_SOURCE_DIR}/src/entry/*.cpp
  ${CMAKE_SOURCE_DIR}/src/entry/*.h)
list(FILTER SPANWELL_UI_SOURCES EXCLUDE REGEX "/src/entry/(main|WindowMain)\\.cpp$")
add_library(spanwell_ui STATIC ${SPANWELL_UI_SOURCES} ${CMAKE_SOURCE_DIR}/src/app/resources/app.qrc)
target_link_libraries(spanwell_ui PUBLIC spanwell_engine Qt6::Widgets Qt6::Svg Qt6::DBus Qt6::Network)

# The build number the settings window shows beside the project's version:
# SPANWELL_BUILD_NUMBER when given, else the count of commits of the checkout.
if(NOT DEFINED SPANWELL_BUILD_NUMBER)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE SPANWELL_BUILD_NUMBER OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/app/settings/VersionText.cpp PROPERTIES COMPILE_DEFINITIONS
  "SPANWELL_BUILD_NUMBER=\"${SPANWELL_BUILD_NUMBER}\"")

# A window module: the UI library's objects and `entry`, the file that
# defines the entry a window program calls (entry/WindowEntry.h). It links Qt
# but not the engine: it binds the engine's symbols to the program's own, so
# that the two share one engine and its state.
function(spanwell_window_module target entry)
  add_library(${target} MODULE ${entry} $<TARGET_OBJECTS:spanwell_ui>)
  set_target_properties(${target} PROPERTIES PREFIX "")
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE Qt6::Widgets Qt6::Svg Qt6::DBus Qt6::Network)
  add_dependencies(${target} spanwell_ui)
endfunction()

# A window program: entry/main.cpp, which begins reading the saved scan and
# then loads `module` from the folder `module_from_program` (relative to the
# program's own), else from beside the program. It holds the whole engine
# and exports it to the module.
function(spanwell_window_program target module module_from_program)
  add_executable(${target} ${CMAKE_SOURCE_DIR}/src/entry/main.cpp)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,spanwell_engine>" ${CMAKE_DL_LIBS})
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(${target} ${module})
  target_compile_definitions(${target} PRIVATE
    SPANWELL_WINDOW_MODULE="$<TARGET_FILE_NAME:${module}>"
    SPANWELL_WINDOW_MODULE_FROM_PROGRAM="${module_from_program}")
endfunction()

# The program is small: Qt and the libraries it brings take tens of
# milliseconds to load and bind, which the read of the saved scan overlaps
# when the program begins it before it loads the window's module.
set(SPANWELL_WINDOW_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/spanwell)
file(RELATIVE_PATH SPANWELL_WINDOW_MODULE_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_LIBDIR}/spanwell)
spanwell_window_module(spanwell-window ${CMAKE_SOURCE_DIR}/src/entry/WindowMain.cpp)
spanwell_window_program(spanwell spanwell-window ${SPANWELL_WINDOW_MODULE_FROM_PROGRAM})

file(GLOB SPANWELL_SHOTS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/spanwell-shots/*.cpp)
add_executable(spanwell-shots ${SPANWELL_SHOTS_SOURCES})
target_link_libraries(spanwell-shots PRIVATE spanwell_ui)

if(BUILD_TESTING)
  # One executable holds every Qt Test class; CTest runs each class on its own
  # (named after its file), offscreen and, where dbus-run-session exists, on a
  # private session bus so that no test reaches the desktop it runs on.
  file(GLOB SPANWELL_UI_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/app/*.cpp ${CMAKE_SOURCE_DIR}/tests/app/*.h)
  add_executable(spanwell_ui_tests ${SPANWELL_UI_TEST_SOURCES})
  target_include_directories(spanwell_ui_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(spanwell_ui_tests PRIVATE spanwell_ui Qt6::Test)
  target_compile_definitions(spanwell_ui_tests PRIVATE
    SPANWELL_BINARY_DIR="${CMAKE_BINARY_DIR}" SPANWELL_CMAKE_COMMAND="${CMAKE_COMMAND}"
    SPANWELL_PROJECT_VERSION="${PROJECT_VERSION}" SPANWELL_APP_ID="${SPANWELL_APP_ID}"
    SPANWELL_WINDOW_MODULE_INSTALLED="${SPANWELL_WINDOW_MODULE_DIR}/$<TARGET_FILE_NAME:spanwell-window>")
  # The install test installs what the build made.
  add_dependencies(spanwell_ui_tests spanwell spanwell-drive)

  find_program(SPANWELL_DBUS_RUN_SESSION dbus-run-session)
  set(SPANWELL_UI_TEST_LAUNCHER "")
  if(SPANWELL_DBUS_RUN_SESSION)
    set(SPANWELL_UI_TEST_LAUNCHER ${SPANWELL_DBUS_RUN_SESSION} --)
  endif()
  file(GLOB SPANWELL_UI_TEST_CLASSES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/app/*Test.cpp)
  foreach(source ${SPANWELL_UI_TEST_CLASSES})
    get_filename_component(class ${source} NAME_WE)
    add_test(NAME ui.${class} COMMAND ${SPANWELL_UI_TEST_LAUNCHER} $<TARGET_FILE:spanwell_ui_tests> ${class})
    set_tests_properties(ui.${class} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;TZ=America/New_York;LANG=en_US.UTF-8;LC_ALL=en_US.UTF-8;QT_LOGGING_RULES=qt.qpa.*=false")
  endforeach()

  # Every state paints: the pictures go to a fresh temporary folder that the
  # test removes again (scripts/test.sh keeps a set for a person to look at).
  add_test(NAME ui.shots COMMAND sh -c
    "out=$(mktemp -d) && QT_QPA_PLATFORM=offscreen \"$0\" --out \"$out\"; status=$?; rm -rf \"$out\"; exit $status"
    $<TARGET_FILE:spanwell-shots>)
endif()

# CMake 3.25 with Ninja runs moc again only when a file it already knew
# changes: a source file added since is never scanned for Q_OBJECT. When the
# lists of files change, the stamps of the moc steps go, so they run again.
string(SHA256 SPANWELL_UI_FILE_LIST "${SPANWELL_UI_SOURCES};${SPANWELL_UI_TEST_SOURCES};${SPANWELL_SHOTS_SOURCES}")
if(NOT SPANWELL_UI_FILE_LIST STREQUAL SPANWELL_UI_FILE_LIST_SEEN)
  foreach(target spanwell_ui spanwell_ui_tests spanwell-shots spanwell)
    file(REMOVE ${CMAKE_BINARY_DIR}/${target}_autogen/timestamp)
  endforeach()
  set(SPANWELL_UI_FILE_LIST_SEEN "${SPANWELL_UI_FILE_LIST}" CACHE INTERNAL "")
endif()

install(TARGETS spanwell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS spanwell-window LIBRARY DESTINATION ${SPANWELL_WINDOW_MODULE_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/src/app/resources/spanwell.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The desktop entry and the metadata carry the application's id in their names.
install(FILES ${CMAKE_SOURCE_DIR}/src/app/resources/spanwell.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications RENAME ${SPANWELL_APP_ID}.desktop)
configure_file(${CMAKE_SOURCE_DIR}/src/app/resources/spanwell.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/${SPANWELL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${SPANWELL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/docs/man/spanwell.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
