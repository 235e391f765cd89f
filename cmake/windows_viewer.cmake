# The viewer for Windows: the viewer library compiled with Debian's
# mingw-w64 (windows/CMakeLists.txt, cmake/mingw-w64-x86_64.cmake) into a
# Windows console program, embedded into selfdoc, which places it after a
# document image's DOS load module (`pack --windows`).
#
# Sets SELFDOC_WINDOWS_CPP: the source that holds it, or that says that
# this build has no Windows viewer (SELFDOC_WINDOWS=OFF, or mingw-w64 is
# missing; `pack --windows` then says so).
option(SELFDOC_WINDOWS "Build the viewer for Windows (needs g++-mingw-w64-x86-64)" ON)
set(SELFDOC_WINDOWS_BUILD ${CMAKE_CURRENT_BINARY_DIR}/windows)
set(SELFDOC_WINDOWS_CPP ${SELFDOC_WINDOWS_BUILD}/windows_viewer_code.cpp)
file(MAKE_DIRECTORY ${SELFDOC_WINDOWS_BUILD})

set(SELFDOC_WINDOWS_READY OFF)
if(SELFDOC_WINDOWS)
  find_program(SELFDOC_MINGW_CXX x86_64-w64-mingw32-g++-posix)
  if(SELFDOC_MINGW_CXX)
    set(SELFDOC_WINDOWS_READY ON)
  else()
    message(STATUS "selfdoc: no Windows viewer in this build: mingw-w64 is missing (tools/deps.sh installs it)")
  endif()
endif()

if(SELFDOC_WINDOWS_READY)
  add_custom_target(selfdoc_windows_inputs)
  add_dependencies(selfdoc_windows_inputs selfdoc_dos_viewer)
  include(ExternalProject)
  set(SELFDOC_WINDOWS_EXE ${SELFDOC_WINDOWS_BUILD}/pe/selfdoc_windows.exe)
  ExternalProject_Add(selfdoc_windows_pe
    SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/windows
    BINARY_DIR ${SELFDOC_WINDOWS_BUILD}/pe
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
               -DSELFDOC_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
               -DSELFDOC_DOS_CPP=${SELFDOC_DOS_CPP}
               -DSELFDOC_WERROR=${SELFDOC_WERROR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${SELFDOC_WINDOWS_EXE}
    DEPENDS selfdoc_windows_inputs)
  file(WRITE ${SELFDOC_WINDOWS_CPP}.in "// Generated at configure time: the Windows viewer; do not edit.
#include <cstddef>
#include <cstdint>

__asm__(\".section .rodata\\n\"
        \".balign 16\\n\"
        \"selfdocWindowsViewer: .incbin \\\"@SELFDOC_WINDOWS_EXE@\\\"\\n\"
        \"selfdocWindowsViewerEnd:\\n\"
        \".section .data.rel.ro\\n\"
        \".balign 8\\n\"
        \"selfdocWindowsViewerStart: .quad selfdocWindowsViewer\\n\"
        \"selfdocWindowsViewerSize: .quad selfdocWindowsViewerEnd - selfdocWindowsViewer\\n\"
        \".text\\n\");
extern \"C\" const std::uint8_t* const selfdocWindowsViewerStart;
extern \"C\" const std::size_t selfdocWindowsViewerSize;

namespace selfdoc {
extern const bool windowsViewerBuilt = true;
const std::uint8_t* windowsViewerBytes() { return selfdocWindowsViewerStart; }
std::size_t windowsViewerSize() { return selfdocWindowsViewerSize; }
}  // namespace selfdoc
")
  configure_file(${SELFDOC_WINDOWS_CPP}.in ${SELFDOC_WINDOWS_CPP} @ONLY)
  set_source_files_properties(${SELFDOC_WINDOWS_CPP} PROPERTIES OBJECT_DEPENDS "${SELFDOC_WINDOWS_EXE}")
else()
  file(WRITE ${SELFDOC_WINDOWS_CPP}.in "// Generated at configure time: this build has no Windows viewer; do not edit.
#include <cstddef>
#include <cstdint>

namespace selfdoc {
extern const bool windowsViewerBuilt = false;
const std::uint8_t* windowsViewerBytes() { return nullptr; }
std::size_t windowsViewerSize() { return 0; }
}  // namespace selfdoc
")
  configure_file(${SELFDOC_WINDOWS_CPP}.in ${SELFDOC_WINDOWS_CPP} COPYONLY)
endif()
