# Embeds the UTF-8 sources of the demo event scripts (the .txt files beside this one) into datagen:
# the generated header datagen/event_sources.inc holds each as a byte array with its file name,
# so the event writers (tools/datagen/events.cpp) work from any folder. Included by
# tools/CMakeLists.txt after the datagen library is defined; editing a source re-runs the
# configuration.
file(GLOB _sources RELATIVE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/*.txt)
list(SORT _sources)
set(ORV_EVENT_SOURCES_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated/datagen/event_sources.inc)

set(_content "// Generated from tools/datagen/events/*.txt; do not edit.\n#pragma once\n")
set(_list "")
set(_index 0)
foreach(_name ${_sources})
  set(_file ${CMAKE_CURRENT_LIST_DIR}/${_name})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_file})
  file(READ ${_file} _hex HEX)
  string(LENGTH "${_hex}" _digits)
  math(EXPR _bytes "${_digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _bytes_list "${_hex}")
  string(APPEND _content "inline constexpr char event_source_${_index}[${_bytes} + 1] = {${_bytes_list} 0};\n")
  string(APPEND _list "    {\"${_name}\", event_source_${_index}, ${_bytes}},\n")
  math(EXPR _index "${_index} + 1")
endforeach()
string(APPEND _content "struct EventSourceFile {\n  const char* name;\n  const char* text;\n  unsigned size;\n};\n"
                       "inline constexpr EventSourceFile event_source_files[] = {\n${_list}};\n")
file(CONFIGURE OUTPUT ${ORV_EVENT_SOURCES_OUT} CONTENT "${_content}" @ONLY)
