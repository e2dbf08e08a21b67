# cavuno_artwork(<target>)
# Compiles resources/icons and the symbols that resources/symbols.txt lists into the target, as the Qt resources
# :/icons/<file> and :/symbols/<name>.
function(cavuno_artwork target)
  find_path(CAVUNO_SYMBOL_DRAWINGS three-dots.svg PATHS /usr/share/bootstrap-icons/svg REQUIRED)
  set(table ${PROJECT_SOURCE_DIR}/resources/symbols.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})

  file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/icons/*.svg)
  foreach(file IN LISTS files)
    cmake_path(GET file FILENAME name)
    string(APPEND entries "<file alias=\"icons/${name}\">${file}</file>\n")
  endforeach()

  file(STRINGS ${table} rows REGEX "^[a-z]")
  foreach(row IN LISTS rows)
    separate_arguments(row UNIX_COMMAND "${row}")
    list(POP_FRONT row name drawing)
    list(APPEND files ${CAVUNO_SYMBOL_DRAWINGS}/${drawing}.svg)
    string(APPEND entries "<file alias=\"symbols/${name}\">${CAVUNO_SYMBOL_DRAWINGS}/${drawing}.svg</file>\n")
  endforeach()

  set(index ${CMAKE_CURRENT_BINARY_DIR}/artwork.qrc)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/artwork.cpp)
  file(CONFIGURE OUTPUT ${index} CONTENT "<RCC><qresource>\n${entries}</qresource></RCC>\n")
  add_custom_command(OUTPUT ${source} DEPENDS ${index} ${files} VERBATIM
                     COMMAND Qt6::rcc --name artwork --output ${source} ${index})
  target_sources(${target} PRIVATE ${source})
endfunction()
