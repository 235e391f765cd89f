# The viewer for web pages: the viewer library compiled to WebAssembly with
# clang's wasm32 target (web/CMakeLists.txt, cmake/wasm32-wasi.cmake), made
# asynchronous at its one wait by binaryen's wasm-opt, compressed, and
# embedded with the page's template (web/page.html) into selfdoc, which
# writes a page around a document (`pack --web`, `export`).
#
# Sets SELFDOC_WEB_CPP: the source that holds both, or that says that this
# build has no web viewer (SELFDOC_WEB=OFF, or the toolchain is missing).
option(SELFDOC_WEB "Build the viewer for web pages (needs clang, wasm-ld, wasi-libc, libc++ for wasm32, wasm-opt)" ON)
set(SELFDOC_WEB_BUILD ${CMAKE_CURRENT_BINARY_DIR}/web)
set(SELFDOC_WEB_CPP ${SELFDOC_WEB_BUILD}/web_viewer_code.cpp)
file(MAKE_DIRECTORY ${SELFDOC_WEB_BUILD})

set(SELFDOC_WEB_READY OFF)
if(SELFDOC_WEB)
  find_program(SELFDOC_WASM_CLANG clang++)
  find_program(SELFDOC_WASM_LD NAMES wasm-ld wasm-ld-14)
  find_program(SELFDOC_WASM_OPT wasm-opt)
  find_program(SELFDOC_GZIP gzip)
  # zopfli writes the same gzip format some 5% smaller than gzip -9.
  find_program(SELFDOC_ZOPFLI zopfli)
  find_file(SELFDOC_WASI_LIBC libc.a PATHS /usr/lib/wasm32-wasi NO_DEFAULT_PATH)
  find_file(SELFDOC_WASI_LIBCXX libc++.a PATHS /usr/lib/wasm32-wasi NO_DEFAULT_PATH)
  if(SELFDOC_WASM_CLANG AND SELFDOC_WASM_LD AND SELFDOC_WASM_OPT AND SELFDOC_GZIP AND SELFDOC_WASI_LIBC
     AND SELFDOC_WASI_LIBCXX)
    set(SELFDOC_WEB_READY ON)
  else()
    message(STATUS "selfdoc: no web viewer in this build: the wasm32 toolchain is missing (tools/deps.sh installs it)")
  endif()
endif()

if(SELFDOC_WEB_READY)
  add_custom_target(selfdoc_web_inputs)
  add_dependencies(selfdoc_web_inputs selfdoc_dos_viewer)

  include(ExternalProject)
  set(SELFDOC_WEB_RAW ${SELFDOC_WEB_BUILD}/wasm/selfdoc_web)
  ExternalProject_Add(selfdoc_web_wasm
    SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/web
    BINARY_DIR ${SELFDOC_WEB_BUILD}/wasm
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_SOURCE_DIR}/cmake/wasm32-wasi.cmake
               -DSELFDOC_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
               -DSELFDOC_DOS_CPP=${SELFDOC_DOS_CPP}
               -DSELFDOC_WERROR=${SELFDOC_WERROR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${SELFDOC_WEB_RAW}
    DEPENDS selfdoc_web_inputs)
  set(SELFDOC_WEB_WASM ${SELFDOC_WEB_BUILD}/selfdoc_web.wasm.gz)
  if(SELFDOC_ZOPFLI)
    set(SELFDOC_WEB_COMPRESS ${SELFDOC_ZOPFLI} --i15 --gzip)
  else()
    set(SELFDOC_WEB_COMPRESS ${SELFDOC_GZIP} -9 -n -f -k)
  endif()
  add_custom_command(
    OUTPUT ${SELFDOC_WEB_WASM}
    COMMAND ${SELFDOC_WASM_OPT} ${SELFDOC_WEB_RAW} -Oz --asyncify --pass-arg=asyncify-imports@selfdoc.wait
            -o ${SELFDOC_WEB_BUILD}/selfdoc_web.wasm
    COMMAND ${SELFDOC_WEB_COMPRESS} ${SELFDOC_WEB_BUILD}/selfdoc_web.wasm
    DEPENDS selfdoc_web_wasm ${SELFDOC_WEB_RAW}
    COMMENT "Making the web viewer wait without blocking the page")
  set(SELFDOC_WEB_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/web/page.html)
  file(WRITE ${SELFDOC_WEB_CPP}.in "// Generated at configure time: the web viewer and its page; do not edit.
#include <cstddef>
#include <cstdint>

__asm__(\".section .rodata\\n\"
        \".balign 16\\n\"
        \"selfdocWebViewer: .incbin \\\"@SELFDOC_WEB_WASM@\\\"\\n\"
        \"selfdocWebViewerEnd:\\n\"
        \"selfdocWebPage: .incbin \\\"@SELFDOC_WEB_PAGE@\\\"\\n\"
        \"selfdocWebPageEnd:\\n\"
        \".section .data.rel.ro\\n\"
        \".balign 8\\n\"
        \"selfdocWebViewerStart: .quad selfdocWebViewer\\n\"
        \"selfdocWebViewerSize: .quad selfdocWebViewerEnd - selfdocWebViewer\\n\"
        \"selfdocWebPageStart: .quad selfdocWebPage\\n\"
        \"selfdocWebPageSize: .quad selfdocWebPageEnd - selfdocWebPage\\n\"
        \".text\\n\");
extern \"C\" const std::uint8_t* const selfdocWebViewerStart;
extern \"C\" const std::size_t selfdocWebViewerSize;
extern \"C\" const std::uint8_t* const selfdocWebPageStart;
extern \"C\" const std::size_t selfdocWebPageSize;

namespace selfdoc {
extern const bool webViewerBuilt = true;
const std::uint8_t* webViewerBytes() { return selfdocWebViewerStart; }
std::size_t webViewerSize() { return selfdocWebViewerSize; }
const std::uint8_t* webPageBytes() { return selfdocWebPageStart; }
std::size_t webPageSize() { return selfdocWebPageSize; }
}  // namespace selfdoc
")
  configure_file(${SELFDOC_WEB_CPP}.in ${SELFDOC_WEB_CPP} @ONLY)
  set_source_files_properties(${SELFDOC_WEB_CPP} PROPERTIES OBJECT_DEPENDS "${SELFDOC_WEB_WASM};${SELFDOC_WEB_PAGE}")
else()
  file(WRITE ${SELFDOC_WEB_CPP}.in "// Generated at configure time: this build has no web viewer; do not edit.
#include <cstddef>
#include <cstdint>

namespace selfdoc {
extern const bool webViewerBuilt = false;
const std::uint8_t* webViewerBytes() { return nullptr; }
std::size_t webViewerSize() { return 0; }
const std::uint8_t* webPageBytes() { return nullptr; }
std::size_t webPageSize() { return 0; }
}  // namespace selfdoc
")
  configure_file(${SELFDOC_WEB_CPP}.in ${SELFDOC_WEB_CPP} COPYONLY)
endif()
