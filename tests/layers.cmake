# Checks that the #include lines of src/, app/, web/, windows/ and tests/ follow the layers.
# Each layer is a folder; from the ground up:
#   image         src/image/: the document format
#   text          src/text/: text encodings, code page 437, the line index, SGR
#   art           src/art/: ANSI art and the other art formats, SAUCE
#   console       src/console/: the PC services over an emulated screen
#                 (host/, headless/, web/ and windows/ too; windows/ is
#                 compiled only by mingw-w64, for the Windows viewer)
#   terminal      src/console/terminal/: the only code that knows terminals
#   core          src/core/: the viewer's state, text window, navigation
#   render        src/render/: frame, painting, markup, one-line moves, status
#   search        src/search/: prompt fields, search, label jumps, go to line
#   output        src/output/: write-out, run-command
#   cycle         src/cycle/: the cycle, key dispatch, auto-scroll
#   document      src/document/: opening documents, key scripts, pictures
#   app           app/: the command line
#   web           web/: the viewer's program in a web page (beside app, on
#                 the viewer library; no terminal, no document library)
#   windows       windows/: the viewer's program for Windows (the same)
#   native        native/: the program of a native document (the same, on
#                 the terminal console, with the native file's trailer)
# Each layer includes itself and the layers it is given below; nothing
# includes a layer above it. A test of a layer (tests/ mirrors src/) includes
# that layer, those below it and the test helpers (support/); the DOS
# harness and the end-to-end tests drive the whole program. Quoted and
# angle-bracket includes are both read.
# Run as: cmake -DSOURCE_DIR=<repository> -P layers.cmake
cmake_minimum_required(VERSION 3.25)

set(allowed_image "image")
set(allowed_text "text;image")
set(allowed_art "art;text;image")
set(allowed_console "console;art;text;image")
set(allowed_terminal "terminal;console;art;text;image")
set(allowed_core "core;console;art;text;image")
set(allowed_render "render;core;console;art;text;image")
set(allowed_search "search;render;core;console;art;text;image")
set(allowed_output "output;search;render;core;console;art;text;image")
set(allowed_cycle "cycle;output;search;render;core;console;art;text;image")
set(allowed_document "document;cycle;output;search;render;core;console;art;text;image")
set(allowed_app "app;document;cycle;output;search;render;core;terminal;console;art;text;image")
set(allowed_web "web;cycle;output;search;render;core;console;art;text;image")
set(allowed_windows "windows;cycle;output;search;render;core;console;art;text;image")
set(allowed_native "native;document;cycle;output;search;render;core;terminal;console;art;text;image")
# The test helpers serve tests of every layer up to the viewer's cycle.
set(allowed_support "support;cycle;output;search;render;core;console;art;text;image")
set(allowed_whole "app;document;cycle;output;search;render;core;terminal;console;art;text;image;support;dos;e2e")

# The folders and their layers: a path in a folder (or below it) is of the
# folder's layer, the longest folder first. Paths are taken relative to the
# repository, src/ or tests/, as includes and file names give them.
set(layer_folders
  "console/terminal=terminal" "console=console" "image=image" "text=text" "art=art" "core=core"
  "render=render" "search=search" "output=output" "cycle=cycle" "document=document"
  "app=app" "web=web" "windows=windows" "native=native" "support=support" "dos=dos" "e2e=e2e")

function(layer_of path out)
  string(REGEX REPLACE "^src/" "" path "${path}")
  set(layer "")
  foreach(entry IN LISTS layer_folders)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 folder)
    list(GET pair 1 folder_layer)
    string(LENGTH "${folder}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${folder}/")
      set(layer ${folder_layer})
      break()
    endif()
  endforeach()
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
  ${SOURCE_DIR}/web/*.cpp ${SOURCE_DIR}/web/*.hpp ${SOURCE_DIR}/windows/*.cpp ${SOURCE_DIR}/windows/*.hpp
  ${SOURCE_DIR}/native/*.cpp)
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
