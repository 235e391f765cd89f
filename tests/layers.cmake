# Checks that the #include lines of src/, app/, web/ and tests/ follow the layers,
# from the ground up:
#   image         the document format
#   console       the PC services over an emulated screen (headless/ too)
#   terminal      console/terminal/: the only code that knows terminals
#   core          viewer/core/: the viewer's state, text window, navigation
#   render        frame, painting, markup, one-line moves, status messages
#   search        prompt fields, search, label jumps, go to line
#   output        write-out, run-command
#   cycle         viewer/: the cycle, key dispatch, auto-scroll
#   document      document/: opening documents, key scripts, screens, pictures
#   app           the command line
#   web           web/: the viewer's program in a web page (beside app, on
#                 the viewer library; no terminal, no document library)
# Each layer includes itself and the layers it is given below; nothing
# includes a layer above it. A test of a layer (tests/ mirrors src/) includes
# that layer, those below it and the test helpers (support/); the DOS
# harness and the end-to-end tests drive the whole program. Quoted and
# angle-bracket includes are both read.
# Run as: cmake -DSOURCE_DIR=<repository> -P layers.cmake
cmake_minimum_required(VERSION 3.25)

set(allowed_image "image")
set(allowed_console "console;image")
set(allowed_terminal "terminal;console;image")
set(allowed_core "core;console;image")
set(allowed_render "render;core;console;image")
set(allowed_search "search;render;core;console;image")
set(allowed_output "output;search;render;core;console;image")
set(allowed_cycle "cycle;output;search;render;core;console;image")
set(allowed_document "document;cycle;output;search;render;core;console;image")
set(allowed_app "app;document;cycle;output;search;render;core;terminal;console;image")
set(allowed_web "web;cycle;output;search;render;core;console;image")
# The test helpers serve tests of every layer up to the viewer's cycle.
set(allowed_support "support;cycle;output;search;render;core;console;image")
set(allowed_whole "app;document;cycle;output;search;render;core;terminal;console;image;support;dos;e2e")

# The layer of a path below src/ or app/ (relative to the repository), or
# empty for a folder that is no layer.
function(layer_of path out)
  if(path MATCHES "^(src/)?console/terminal/")
    set(layer terminal)
  elseif(path MATCHES "^(src/)?console/")
    set(layer console)
  elseif(path MATCHES "^(src/)?viewer/core/")
    set(layer core)
  elseif(path MATCHES "^(src/)?viewer/")
    set(layer cycle)
  elseif(path MATCHES "^(src/)?(image|render|search|output|document)/")
    set(layer ${CMAKE_MATCH_2})
  elseif(path MATCHES "^app/")
    set(layer app)
  elseif(path MATCHES "^web/")
    set(layer web)
  elseif(path MATCHES "^support/")
    set(layer support)
  elseif(path MATCHES "^(dos|e2e)/")
    set(layer ${CMAKE_MATCH_1})  # the harnesses' own headers
  else()
    set(layer "")
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

set(faults "")
function(check_file file layer)
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" target "${line}")
    if(NOT target MATCHES "/")
      continue()  # a header beside the file, or one of the system's
    endif()
    layer_of(${target} target_layer)
    if("${target_layer}" STREQUAL "")
      continue()  # a library's header (<gtest/gtest.h>, <sys/stat.h>)
    endif()
    if(NOT target_layer IN_LIST allowed_${layer})
      set(faults "${faults}  ${file} (${layer}) includes ${target} (${target_layer})\n" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.hpp ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.hpp
  ${SOURCE_DIR}/web/*.cpp ${SOURCE_DIR}/web/*.hpp)
foreach(source IN LISTS sources)
  layer_of(${source} layer)
  if("${layer}" STREQUAL "")
    string(APPEND faults "  ${source} lies in no layer\n")
    continue()
  endif()
  check_file(${source} ${layer})
endforeach()

file(GLOB_RECURSE tests RELATIVE ${SOURCE_DIR}/tests ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.hpp)
foreach(test IN LISTS tests)
  if(test MATCHES "^(dos|e2e)/")
    set(layer whole)
  elseif(test MATCHES "^console/")
    # The console's tests mirror src/console, its terminal front end included.
    set(layer terminal)
  else()
    layer_of(${test} layer)
  endif()
  if("${layer}" STREQUAL "")
    string(APPEND faults "  tests/${test} lies in no layer\n")
    continue()
  endif()
  if(NOT "support" IN_LIST allowed_${layer})
    list(APPEND allowed_${layer} support)  # every test may use the helpers
  endif()
  check_file(tests/${test} ${layer})
endforeach()

if(faults)
  message(FATAL_ERROR "includes that cross the layers:\n${faults}")
endif()
message(STATUS "the includes of src/, app/ and tests/ follow the layers")
