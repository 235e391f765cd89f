# Stand-ins for the libraries that the picture library (libgd, which
# libansilove draws with) needs only for image formats and fonts a PNG of PC
# cells never uses: JPEG, TIFF, WebP, HEIF, AVIF, XPM, fontconfig, FreeType.
# Loading those and the ~40 codecs behind them is most of the time a PNG
# takes. Each stand-in is a small shared library with the real one's soname
# that defines the symbols libgd takes from it, every one a function that
# says it was called and aborts; loaded first, it is what the loader binds
# libgd to. They are built from this machine's libgd and embedded in the
# program; where the installed libgd wants anything they do not give, the
# program loads the real libraries instead (src/document/picture_library.cpp).
#
# Sets SELFDOC_STAND_INS_CPP: the generated source with the embedded
# stand-ins (an empty table where libgd is not found at configure time).

set(SELFDOC_STAND_IN_FAMILIES jpeg tiff webp heif avif Xpm fontconfig freetype)
set(SELFDOC_STAND_INS_DIR ${CMAKE_CURRENT_BINARY_DIR}/stand_ins)
set(SELFDOC_STAND_INS_CPP ${SELFDOC_STAND_INS_DIR}/picture_stand_ins.cpp)
file(MAKE_DIRECTORY ${SELFDOC_STAND_INS_DIR})

# Writes a generated file only when its text changes, so that configuring
# again rebuilds nothing.
function(selfdoc_write_generated path text)
  file(WRITE ${path}.new "${text}")
  configure_file(${path}.new ${path} COPYONLY)
  file(REMOVE ${path}.new)
endfunction()

# The file the loader would find for a soname, or empty.
function(selfdoc_library_file soname out)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${soname}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    set(path "")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Lines of readelf's dynamic symbol table of a library.
function(selfdoc_dynamic_symbols file out)
  execute_process(COMMAND ${CMAKE_READELF} --dyn-syms -W ${file}
                  OUTPUT_VARIABLE table RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    set(table "")
  endif()
  string(REPLACE "\n" ";" lines "${table}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# A line of readelf's table: binding, section index, name, @ or @@ and version.
set(symbol_line "^ *[0-9]+: [0-9a-f]+ +[0-9a-fx]+ +[A-Z_]+ +([A-Z_]+) +[A-Z_]+ +([A-Z0-9_]+) +([^ @]+)(@@?([^ ]+))?")

list(JOIN SELFDOC_STAND_IN_FAMILIES "|" families)
set(stand_in_soname "^lib(${families})\\.so\\.")

find_program(CMAKE_READELF NAMES readelf)
selfdoc_library_file(libgd.so.3 SELFDOC_GD_FILE)
set(SELFDOC_STAND_IN_SONAMES "")
set(SELFDOC_STAND_IN_FILES "")
if(SELFDOC_GD_FILE AND CMAKE_READELF)
  enable_language(C)
  execute_process(COMMAND ${CMAKE_READELF} -d -W ${SELFDOC_GD_FILE} OUTPUT_VARIABLE gd_dynamic)
  string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" gd_needed "${gd_dynamic}")
  selfdoc_dynamic_symbols(${SELFDOC_GD_FILE} gd_symbols)
  set(gd_undefined "")
  foreach(line IN LISTS gd_symbols)
    if(line MATCHES "${symbol_line}" AND CMAKE_MATCH_2 STREQUAL "UND" AND NOT CMAKE_MATCH_1 STREQUAL "WEAK")
      list(APPEND gd_undefined ${CMAKE_MATCH_3})
    endif()
  endforeach()

  foreach(entry IN LISTS gd_needed)
    string(REGEX REPLACE "Shared library: \\[([^]]+)\\]" "\\1" soname "${entry}")
    if(NOT soname MATCHES "${stand_in_soname}")
      continue()
    endif()
    selfdoc_library_file(${soname} real_file)
    if(NOT real_file)
      continue()
    endif()
    # The symbols libgd takes from this library, as the library defines them.
    selfdoc_dynamic_symbols(${real_file} real_symbols)
    set(functions "")
    set(versions "")
    foreach(line IN LISTS real_symbols)
      if(NOT line MATCHES "${symbol_line}" OR CMAKE_MATCH_2 STREQUAL "UND")
        continue()
      endif()
      set(name ${CMAKE_MATCH_3})
      set(at "${CMAKE_MATCH_4}")
      set(version "${CMAKE_MATCH_5}")
      # A version after a single @ is an older one, not what libgd binds to.
      if(NOT name IN_LIST gd_undefined OR (at AND NOT at MATCHES "^@@"))
        continue()
      endif()
      list(REMOVE_ITEM gd_undefined ${name})
      # A function serves for a data symbol too: the loader only needs an
      # address, and nothing reads it.
      list(APPEND functions ${name})
      if(version)
        list(APPEND versions ${version})
        list(APPEND "version_${version}" ${name})
      else()
        list(APPEND "version_" ${name})
      endif()
    endforeach()

    set(source "/* Generated: stand-in for ${soname}, for libgd's PNG drawing. */\n")
    string(APPEND source "#include <stdlib.h>\n#include <string.h>\n#include <unistd.h>\n")
    string(APPEND source "static void standInCalled(const char* name) {\n")
    string(APPEND source "  static const char head[] = \"selfdoc: the picture library called \";\n")
    string(APPEND source "  static const char tail[] = \" of ${soname}, which selfdoc leaves out of PNG drawing\\n\";\n")
    string(APPEND source "  (void)!write(2, head, sizeof head - 1);\n  (void)!write(2, name, strlen(name));\n")
    string(APPEND source "  (void)!write(2, tail, sizeof tail - 1);\n  abort();\n}\n")
    foreach(name IN LISTS functions)
      string(APPEND source "void ${name}(void) { standInCalled(\"${name}\"); }\n")
    endforeach()
    selfdoc_write_generated(${SELFDOC_STAND_INS_DIR}/${soname}.c "${source}")

    # A version script that exports the stand-ins alone: one node for each
    # version the real library gives them (a name it gives without a
    # version joins the first), or one without a name where it has none.
    list(REMOVE_DUPLICATES versions)
    if(NOT functions)
      set(map "{ local: *; };\n")
    elseif(NOT versions)
      string(JOIN "; " listed ${functions})
      set(map "{ global: ${listed}; local: *; };\n")
    else()
      list(GET versions 0 first)
      list(APPEND version_${first} ${version_})
      set(map "")
      set(local "local: *; ")
      foreach(version IN LISTS versions)
        string(JOIN "; " listed ${version_${version}})
        string(APPEND map "${version} { global: ${listed}; ${local}};\n")
        set(local "")
        unset(version_${version})
      endforeach()
    endif()
    unset(version_)
    selfdoc_write_generated(${SELFDOC_STAND_INS_DIR}/${soname}.map "${map}")

    # Built with flags of their own: none of the project's (sanitizers,
    # coverage, warnings as errors) belong in them.
    set(library ${SELFDOC_STAND_INS_DIR}/${soname})
    add_custom_command(
      OUTPUT ${library}
      COMMAND ${CMAKE_C_COMPILER} -shared -fPIC -O2 -s -o ${library} ${library}.c
              -Wl,-soname,${soname} -Wl,--version-script,${library}.map -Wl,-z,now
              -Wl,-z,noseparate-code -Wl,-z,max-page-size=4096
      DEPENDS ${library}.c ${library}.map
      COMMENT "Building the stand-in for ${soname}"
      VERBATIM)
    list(APPEND SELFDOC_STAND_IN_SONAMES ${soname})
    list(APPEND SELFDOC_STAND_IN_FILES ${library})
  endforeach()
endif()

# For the tests: a library with the first stand-in's soname that gives none
# of its symbols, as a stand-in that no longer fits libgd would.
set(SELFDOC_LACKING_STAND_IN_SONAME "")
set(SELFDOC_LACKING_STAND_IN_FILE "")
if(SELFDOC_STAND_IN_SONAMES)
  list(GET SELFDOC_STAND_IN_SONAMES 0 SELFDOC_LACKING_STAND_IN_SONAME)
  set(SELFDOC_LACKING_STAND_IN_FILE ${SELFDOC_STAND_INS_DIR}/lacking/${SELFDOC_LACKING_STAND_IN_SONAME})
  file(MAKE_DIRECTORY ${SELFDOC_STAND_INS_DIR}/lacking)
  selfdoc_write_generated(${SELFDOC_STAND_INS_DIR}/lacking/empty.c "/* Generated: a library that defines nothing. */\nint selfdocLackingStandIn;\n")
  add_custom_command(
    OUTPUT ${SELFDOC_LACKING_STAND_IN_FILE}
    COMMAND ${CMAKE_C_COMPILER} -shared -fPIC -O2 -s -o ${SELFDOC_LACKING_STAND_IN_FILE}
            ${SELFDOC_STAND_INS_DIR}/lacking/empty.c -Wl,-soname,${SELFDOC_LACKING_STAND_IN_SONAME}
    DEPENDS ${SELFDOC_STAND_INS_DIR}/lacking/empty.c
    COMMENT "Building a stand-in that lacks its symbols, for the tests"
    VERBATIM)
  add_custom_target(selfdoc_lacking_stand_in DEPENDS ${SELFDOC_LACKING_STAND_IN_FILE})
endif()

add_custom_command(
  OUTPUT ${SELFDOC_STAND_INS_CPP}
  COMMAND ${CMAKE_COMMAND} "-DSONAMES=${SELFDOC_STAND_IN_SONAMES}" "-DFILES=${SELFDOC_STAND_IN_FILES}"
          -DOUTPUT=${SELFDOC_STAND_INS_CPP} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed_stand_ins.cmake
  DEPENDS ${SELFDOC_STAND_IN_FILES} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed_stand_ins.cmake
  COMMENT "Embedding the picture library's stand-ins"
  VERBATIM)
