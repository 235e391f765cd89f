# Checks that the #include lines of src/ follow the layers: image includes
# only image; console includes console and image; the terminal front end
# includes console and image; the viewer library (viewer/, render/,
# search/, output/: one library whose folders are its subsystems) includes
# itself, console and image, but never the terminal front end; nothing in
# src/ includes app/.
# Run as: cmake -DSOURCE_DIR=<repository> -P layers.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed_image "image")
set(allowed_console "console;image")
set(allowed_terminal "console;image")
set(allowed_viewer "viewer;render;search;output;console;image")

set(faults "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.hpp)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[a-z_]+" folder ${source})
  if(source MATCHES "^console/terminal/")
    set(layer terminal)
  elseif(folder STREQUAL "console")
    set(layer console)
  elseif(folder MATCHES "^(viewer|render|search|output)$")
    set(layer viewer)
  else()
    set(layer ${folder})
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${source} includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" target ${line})
    string(REGEX MATCH "^[a-z_]+" target_folder ${target})
    if(NOT target MATCHES "/")
      continue()  # a header beside the file
    endif()
    if(NOT target_folder IN_LIST allowed_${layer})
      string(APPEND faults "  src/${source} includes ${target}\n")
    elseif(target MATCHES "^console/terminal/" AND NOT layer STREQUAL "terminal")
      string(APPEND faults "  src/${source} includes ${target}\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes that cross the layers:\n${faults}")
endif()
