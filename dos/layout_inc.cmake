# Writes the nasm include of the image's addresses and sizes and of the
# format's values from src/image/layout.hpp and src/image/format.hpp, so
# that the assembly and the C++ code read every one of them from one header:
# each "inline constexpr TYPE name = NUMBER;" there (a number or a character
# literal) becomes "name equ NUMBER".
# Usage: cmake -DLAYOUT_HPP=... -DFORMAT_HPP=... -DLAYOUT_INC=... -P layout_inc.cmake
set(out "; Generated from src/image/layout.hpp and format.hpp at build time; do not edit.\n")
foreach(header IN ITEMS "${LAYOUT_HPP}" "${FORMAT_HPP}")
  file(STRINGS "${header}" lines REGEX "inline constexpr")
  set(count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "inline constexpr [A-Za-z_:0-9]+ ([A-Za-z_][A-Za-z_0-9]*) = (0x[0-9A-Fa-f]+|[0-9]+|'[^']');")
      string(APPEND out "${CMAKE_MATCH_1} equ ${CMAKE_MATCH_2}\n")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "no values found in ${header}")
  endif()
endforeach()
file(WRITE "${LAYOUT_INC}.tmp" "${out}")
file(COPY_FILE "${LAYOUT_INC}.tmp" "${LAYOUT_INC}" ONLY_IF_DIFFERENT)
