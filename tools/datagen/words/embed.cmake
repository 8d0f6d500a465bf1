# Embeds the grammar word lists (UTF-8 text beside this file) into datagen: the generated header
# datagen/grammar_words.inc holds them as byte arrays, so write_grammar_files works from any
# folder. Included by tools/CMakeLists.txt after the datagen library is defined; editing a word
# list re-runs the configuration.
set(ORV_GRAMMAR_WORDS genders cases)
set(ORV_GRAMMAR_WORDS_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated/datagen/grammar_words.inc)

set(_content "// Generated from tools/datagen/words/*.txt; do not edit.\n#pragma once\n")
foreach(_name ${ORV_GRAMMAR_WORDS})
  set(_file ${CMAKE_CURRENT_LIST_DIR}/${_name}.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_file})
  file(READ ${_file} _hex HEX)
  string(LENGTH "${_hex}" _digits)
  math(EXPR _bytes "${_digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _bytes_list "${_hex}")
  string(APPEND _content
    "inline constexpr char grammar_words_${_name}[${_bytes} + 1] = {${_bytes_list} 0};\n"
    "inline constexpr unsigned grammar_words_${_name}_size = ${_bytes};\n")
endforeach()
file(CONFIGURE OUTPUT ${ORV_GRAMMAR_WORDS_OUT} CONTENT "${_content}" @ONLY)

if(TARGET datagen)
  get_target_property(_type datagen TYPE)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(datagen PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
  endif()
endif()
