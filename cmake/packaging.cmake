# Packages made by cpack in this build: a Debian package on Linux
# (cpack -G DEB) and an archive of the programs for any Linux (cpack -G
# TGZ, cmake/cpack_options.cmake.in) and, in the Windows build, a zip to
# unpack into the folder where the tool will live (cpack -G ZIP).
#
# Each install rule belongs to a component. "program" is what cmake --install
# puts in place and every package holds; "manual" is the plain manual page of
# a cmake --install; the package-only files belong to components left out of
# a plain cmake --install (EXCLUDE_FROM_ALL), and CPACK_COMPONENTS_ALL names
# what goes into the one package a generator makes.

set(CPACK_PACKAGE_NAME kaz)
set(CPACK_PACKAGE_VENDOR "kaz developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "move the shell to a directory named by a short search text")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PROJECT_SOURCE_DIR}/packaging/description)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # The zip holds kaz.cmd and the folder kaz with kaz.exe at its top, the
  # layout of the installed bin folder, so that it unpacks straight into
  # the folder that goes on Path.
  install(TARGETS kaz RUNTIME DESTINATION kaz COMPONENT zip EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_BINARY_DIR}/kaz.cmd DESTINATION . COMPONENT zip EXCLUDE_FROM_ALL)
  # The licence travels with every copy, beside the program, off Path.
  install(FILES LICENSE DESTINATION kaz COMPONENT zip EXCLUDE_FROM_ALL)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL zip)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME kaz-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME kaz-${PROJECT_VERSION}-win32)
  endif()
  include(CPack)
  return()
endif()

# What Debian asks of a package beyond the program: the manual page and the
# changelog compressed with gzip -9n (no name, no time stamp, so the same
# sources give the same bytes), a copyright file, and the reason for the
# one lintian error the package overrides.
set(KAZ_DEBIAN_MAINTAINER "The kaz project <kaz@example.org>" CACHE STRING
    "Maintainer of the Debian package: the project, not a person")
# The copyright file in Debian's machine-readable format, from LICENSE (the
# MIT licence, Expat in Debian's names): its holders, and its text as a
# field's lines, each after a blank, an empty one as a period.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE kaz_licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" kaz_holders "${kaz_licence}")
set(KAZ_PACKAGE_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${kaz_licence}" "Permission is hereby granted" kaz_terms)
string(SUBSTRING "${kaz_licence}" ${kaz_terms} -1 kaz_licence)
string(STRIP "${kaz_licence}" kaz_licence)
string(REPLACE "\n\n" "\n.\n" kaz_licence "${kaz_licence}")
string(REPLACE "\n" "\n " kaz_licence "${kaz_licence}")
set(KAZ_PACKAGE_LICENSE_TEXT " ${kaz_licence}")

find_program(KAZ_GZIP gzip)
if(NOT KAZ_GZIP)
  message(STATUS "gzip not found: cpack -G DEB is not available in this build")
  return()
endif()

set(kaz_package_dir ${CMAKE_BINARY_DIR}/package)
configure_file(packaging/copyright ${kaz_package_dir}/copyright @ONLY)
configure_file(packaging/changelog ${kaz_package_dir}/plain/changelog @ONLY)
add_custom_command(OUTPUT ${kaz_package_dir}/kaz.1.gz ${kaz_package_dir}/changelog.gz
                   COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/kaz.1 ${kaz_package_dir}/plain/changelog
                           ${kaz_package_dir}
                   COMMAND ${KAZ_GZIP} -9nf ${kaz_package_dir}/kaz.1 ${kaz_package_dir}/changelog
                   DEPENDS ${PROJECT_SOURCE_DIR}/docs/kaz.1 ${kaz_package_dir}/plain/changelog
                   VERBATIM)
add_custom_target(package_files ALL DEPENDS ${kaz_package_dir}/kaz.1.gz ${kaz_package_dir}/changelog.gz)
# kaz-shell's own page is kaz's, which describes both.
file(CREATE_LINK kaz.1.gz ${kaz_package_dir}/kaz-shell.1.gz SYMBOLIC)

install(FILES ${kaz_package_dir}/kaz.1.gz ${kaz_package_dir}/kaz-shell.1.gz DESTINATION share/man/man1
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${kaz_package_dir}/copyright ${kaz_package_dir}/changelog.gz DESTINATION share/doc/kaz
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES packaging/lintian-overrides DESTINATION share/lintian/overrides RENAME kaz
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
configure_file(cmake/cpack_options.cmake.in ${CMAKE_BINARY_DIR}/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack_options.cmake)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program debian)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_NAME kaz)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KAZ_DEBIAN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are the shared libraries the programs load (none when
# they are linked whole); kazi picks in fzf when it is there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS fzf)
# A cross build's package is for its processor, not for this machine's.
if(CMAKE_CROSSCOMPILING)
  set(kaz_debian_architectures aarch64=arm64 x86_64=amd64 s390x=s390x armv7l=armhf i686=i386 ppc64le=ppc64el riscv64=riscv64)
  foreach(pair ${kaz_debian_architectures})
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 processor)
    list(GET pair 1 architecture)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL processor)
      set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${architecture})
    endif()
  endforeach()
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
