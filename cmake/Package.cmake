# Installation and the Debian package (a release build, then `cpack` in the build folder):
#   /usr/lib/bike                 the program, bike-prepare, the modules and the shared libraries; each
#                                 finds the others beside itself (RUNPATH $ORIGIN)
#   /usr/bin/bike                 a link to the program
#   /usr/share/bike               the shipped files (settings files, help pages, postal data)
#   /usr/share/applications, /usr/share/icons   the desktop entry and its icon

# Every shared library the build makes outside tests/ and bench/, so a library added later is installed
# without a list to keep up.
function(bike_shared_libraries dir out)
    set(found)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        if(NOT subdir MATCHES "/(tests|bench)$")
            bike_shared_libraries(${subdir} more)
            list(APPEND found ${more})
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

bike_shared_libraries(${PROJECT_SOURCE_DIR} bike_libraries)
install(TARGETS bike bike-prepare ${bike_libraries}
    RUNTIME DESTINATION ${BIKE_INSTALL_PROGRAM_DIR}
    LIBRARY DESTINATION ${BIKE_INSTALL_PROGRAM_DIR})

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)
file(CREATE_LINK ../${BIKE_INSTALL_PROGRAM_DIR}/bike ${CMAKE_BINARY_DIR}/install/bike SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/install/bike DESTINATION bin)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/dist/ DESTINATION ${BIKE_INSTALL_SHIPPED_DIR}
    PATTERN desktop EXCLUDE)
# The postal data that the set-up fetched into the build's shipped files, when it could.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/dist/postal DESTINATION ${BIKE_INSTALL_SHIPPED_DIR} OPTIONAL
    FILES_MATCHING PATTERN "*.tgz" PATTERN "*.tgz.date")
install(FILES ${PROJECT_SOURCE_DIR}/dist/desktop/bike.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/desktop/bike.svg DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bike)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "bike maintainers <bike@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "customer management for a motorcycle and bicycle shop")
set(CPACK_PACKAGE_DESCRIPTION "バイク顧客管理システム: customers and their families, mopeds, bicycles and
motorcycles with their inspections, insurance policies, makers and insurers; lists and address labels,
inspection and insurance reminders, CSV import and export, a data explorer and LZH backups.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries (Qt, SQLite, liblhasa, libjpeg ...) come from dpkg-shlibdeps; what the program needs
# without linking it is named here: Qt's platform plugins and its Japanese translations, MeCab's
# dictionary for the readings of names, the postal and name dictionaries (skkdic-extra), and the
# Japanese fonts of the windows and the printed forms.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, mecab-ipadic-utf8, skkdic-extra, fonts-ipafont-gothic, fonts-ipafont-mincho")
include(CPack)
