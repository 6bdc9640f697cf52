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
# The modules the program loads from its own folder on first use: the embedded browser's
# engine and the sound player.
foreach(module tarnwick_webengine tarnwick_sound)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${TARNWICK_INSTALL_PROGRAM_DIR}
            PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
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

# Debian's documentation of the package: its copyright, its changelog and the manual pages,
# compressed as Debian keeps them (gzip -9n: no name, no time, so the same bytes every build).
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)
set(packed ${CMAKE_BINARY_DIR}/packed-doc)
file(MAKE_DIRECTORY ${packed})
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(pair "debian/changelog=changelog.gz" "man/tarnwick.1=tarnwick.1.gz" "man/tidewatch.1=tidewatch.1.gz")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(OUTPUT ${packed}/${target}
    COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_SOURCE_DIR}/data/${source} > ${packed}/${target}
    DEPENDS ${CMAKE_SOURCE_DIR}/data/${source} VERBATIM)
  list(APPEND packed_files ${packed}/${target})
endforeach()
add_custom_target(packed_doc ALL DEPENDS ${packed_files})
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright ${packed}/changelog.gz DESTINATION ${doc_dir})
install(FILES ${packed}/tarnwick.1.gz ${packed}/tidewatch.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# cpack -G DEB: the dependencies are Debian's own packages.
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "Tarnwick developers")
set(CPACK_PACKAGE_CONTACT "Tarnwick developers <dev@tarnwick.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "office contact book tied to the office telephones")
# The synopsis is the summary above; this is the extended description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarnwick keeps an office's customers and contacts in a Firebird
database and ties them to the office telephones (an Asterisk-based
exchange, an IP phone, serial caller-ID boxes or another PC that
shares its line): it finds the caller of an incoming call, shows a
pop-up, keeps the call and consultation log, dials out and controls
recordings.
.
It also sends SMS, LMS and MMS messages through a message-queue
server, keeps a schedule with a Korean lunisolar calendar, a daily
work log and a cash book, prints lists, labels and business cards,
and exports any list to a spreadsheet file. Its companion Tidewatch
shows the day's birthdays, anniversaries, appointments and memo.
The user interface is Korean.")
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
# The libraries the programs and the browser module link are read off the binaries by
# dpkg-shlibdeps; what they load at run time by name is listed here: the Qt SQL drivers and
# platform plugins, the SVG icon plugin, the embedded Firebird engine, the transfer library
# (libcurl) and libcrypto's key derivation, the GStreamer plugins sounds play through, the
# fonts, and Qt's own Korean texts of its dialogs (print, file).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-ibase (>= 6.4), libqt6sql6-mysql (>= 6.4), qt6-qpa-plugins, libqt6svg6 (>= 6.4), \
firebird3.0-server-core (>= 3.0), libcurl4 (>= 7.85), libssl3, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, fonts-nanum, \
qt6-translations-l10n")
# Qt 6.4 plays sounds through GStreamer: the base and good plugins hold the player, wav, mp3
# and the PulseAudio output; a PC without PulseAudio plays through ALSA.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-alsa")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
