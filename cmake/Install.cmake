set(identifier llc.hollbet.wimbra.host)

install(TARGETS cavuno)
install(FILES resources/icons/AppIcon.svg RENAME ${identifier}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The desktop entry names the program by its full path, which `cmake --install --prefix` settles only when it runs.
install(CODE "
  set(template \"${PROJECT_SOURCE_DIR}/packaging/cavuno.desktop.in\")
  set(entry \"${PROJECT_BINARY_DIR}/${identifier}.desktop\")
  set(bindir \"${CMAKE_INSTALL_BINDIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/DesktopEntry.cmake\")
")
install(FILES ${PROJECT_BINARY_DIR}/${identifier}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Registers the link handlers. A package, which installs under DESTDIR, leaves that to its own triggers.
install(CODE "
  if(NOT DEFINED ENV{DESTDIR})
    cmake_path(APPEND prefix ${CMAKE_INSTALL_DATADIR} applications OUTPUT_VARIABLE entries)
    execute_process(COMMAND update-desktop-database \"\${entries}\")
  endif()
")

# The relay belongs on a server, so it is installed only by `--component relay`.
install(TARGETS cavuno-relay COMPONENT relay EXCLUDE_FROM_ALL)
install(CODE "
  cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX OUTPUT_VARIABLE prefix)
  cmake_path(APPEND prefix ${CMAKE_INSTALL_BINDIR} cavuno-relay OUTPUT_VARIABLE program)
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/cavuno-relay.service.in\" \"${PROJECT_BINARY_DIR}/cavuno-relay.service\" @ONLY)
" COMPONENT relay EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/cavuno-relay.service DESTINATION lib/systemd/system COMPONENT relay EXCLUDE_FROM_ALL)
