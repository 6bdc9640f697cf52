# Installation and the Debian package.
#
# The program folder (executables, the delivered empty database, system/ defaults, pictures)
# goes to lib/tarnwick, read-only for users; launchers in bin/ give each user a program
# folder of their own (see data/launcher.sh.in). Desktop entries and hicolor icons go where
# desktops look for them.
include(GNUInstallDirs)

set(TARNWICK_INSTALL_PROGRAM_DIR lib/tarnwick)
file(RELATIVE_PATH program_dir_from_bin /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${TARNWICK_INSTALL_PROGRAM_DIR})

install(TARGETS Tarnwick Tidewatch RUNTIME DESTINATION ${TARNWICK_INSTALL_PROGRAM_DIR})
install(FILES ${TARNWICK_EMPTY_DB} DESTINATION ${TARNWICK_INSTALL_PROGRAM_DIR}/Database
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY DESTINATION ${TARNWICK_INSTALL_PROGRAM_DIR}/system)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/program/ DESTINATION ${TARNWICK_INSTALL_PROGRAM_DIR} OPTIONAL)
# The delivered sounds (made by tools/sounds/make_sounds.py) also lie in the build's own
# program folder, so a build run in place rings as the installed one does.
file(COPY ${CMAKE_SOURCE_DIR}/data/program/ DESTINATION ${TARNWICK_PROGRAM_DIR})

foreach(program Tarnwick Tidewatch)
  string(TOLOWER ${program} lower)
  set(PROGRAM ${program})
  set(PROGRAM_DIR_FROM_BIN ${program_dir_from_bin})
  configure_file(${CMAKE_SOURCE_DIR}/data/launcher.sh.in ${CMAKE_BINARY_DIR}/launchers/${lower} @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/launchers/${lower} DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/${lower}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/${lower}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # The window icon when the theme has none (a build run from its own folder).
  configure_file(${CMAKE_SOURCE_DIR}/data/icons/${lower}.svg ${TARNWICK_PROGRAM_DIR}/${lower}.svg COPYONLY)
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/${lower}.svg DESTINATION ${TARNWICK_INSTALL_PROGRAM_DIR})
endforeach()

# cpack -G DEB: the dependencies are Debian's own packages.
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "Tarnwick project")
set(CPACK_PACKAGE_CONTACT "Tarnwick project <tarnwick@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Office contact book tied to the office telephones, with its day view Tidewatch")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE deb_arch_rc)
if(deb_arch_rc EQUAL 0 AND deb_arch)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6sql6 (>= 6.4), \
libqt6sql6-ibase (>= 6.4), libqt6sql6-mysql (>= 6.4), libqt6network6 (>= 6.4), libqt6serialport6 (>= 6.4), \
libqt6printsupport6 (>= 6.4), libqt6core5compat6 (>= 6.4), libqt6charts6 (>= 6.4), libqt6svg6 (>= 6.4), \
libqt6webenginewidgets6 (>= 6.4), qt6-qpa-plugins, \
libqt6multimedia6 (>= 6.4), gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, \
libfbclient2 (>= 3.0), firebird3.0-server-core (>= 3.0), libcurl4, libmariadb3, fonts-nanum, libc6, libstdc++6")
# Qt 6.4 plays sounds through GStreamer: the base and good plugins hold the player, wav, mp3
# and the PulseAudio output; a PC without PulseAudio plays through ALSA.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-alsa")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
