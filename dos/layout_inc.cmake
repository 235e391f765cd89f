# Writes the nasm include of the image's addresses and sizes from
# src/image/layout.hpp, so that the assembly and the C++ code read every
# address from the one header: each "inline constexpr TYPE name = NUMBER;"
# there becomes "name equ NUMBER".
# Usage: cmake -DLAYOUT_HPP=... -DLAYOUT_INC=... -P layout_inc.cmake
file(STRINGS "${LAYOUT_HPP}" lines REGEX "inline constexpr")
set(out "; Generated from src/image/layout.hpp at build time; do not edit.\n")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "inline constexpr [A-Za-z_:0-9]+ ([A-Za-z_][A-Za-z_0-9]*) = (0x[0-9A-Fa-f]+|[0-9]+);")
    string(APPEND out "${CMAKE_MATCH_1} equ ${CMAKE_MATCH_2}\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no addresses found in ${LAYOUT_HPP}")
endif()
file(WRITE "${LAYOUT_INC}.tmp" "${out}")
file(COPY_FILE "${LAYOUT_INC}.tmp" "${LAYOUT_INC}" ONLY_IF_DIFFERENT)
