# Debian packages through CPack (cpack -G DEB in the build folder; run by
# scripts/check-package.sh), split as Debian splits a library:
#   libvorpdiservices<SOVERSION>  the two shared libraries and their reference files
#   libvorpdiservices-dev         headers, the links to link against, the CMake package,
#                                 the pkg-config file, the documentation
#   vorpdi                        vorpdi and vorpdi-gen, the vault engine they alone use,
#                                 the man pages and the bash completion
# Binaries are stripped, each package's Depends comes from dpkg-shlibdeps (plus
# the packages of this project it needs), each has its copyright and changelog.
set(VOR_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(VOR_DEB_RUNTIME libvorpdiservices${VOR_SOVERSION})
set(VOR_DEB_DEV libvorpdiservices-dev)
set(VOR_DEB_TOOLS vorpdi)

# /usr/share/doc/PACKAGE/copyright and changelog.gz of every package.
string(TIMESTAMP VOR_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VOR_DEB_DATE "Thu, 01 Jan 1970 00:00:00 +0000")
endif()
file(READ ${PROJECT_SOURCE_DIR}/LICENSE VOR_LICENSE_TEXT)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" VOR_LICENSE_TEXT "${VOR_LICENSE_TEXT}")
string(REGEX REPLACE "\n\n" "\n.\n" VOR_LICENSE_TEXT "${VOR_LICENSE_TEXT}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" VOR_LICENSE_TEXT " ${VOR_LICENSE_TEXT}")
foreach(component runtime dev tools)
  string(TOUPPER ${component} upper)
  set(VOR_DEB_PACKAGE ${VOR_DEB_${upper}})
  set(folder ${PROJECT_BINARY_DIR}/debian/${VOR_DEB_PACKAGE})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${folder}/copyright @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${folder}/changelog @ONLY)
  file(ARCHIVE_CREATE OUTPUT ${folder}/changelog.gz PATHS ${folder}/changelog FORMAT raw
       COMPRESSION GZip COMPRESSION_LEVEL 9)
  install(FILES ${folder}/copyright ${folder}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VOR_DEB_PACKAGE} COMPONENT ${component})
endforeach()

# The runtime package has the dynamic linker's cache rebuilt
# through dpkg's ldconfig trigger.
file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorpdiservices)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The VORPdiServices authors")
set(CPACK_PACKAGE_CONTACT "The VORPdiServices authors <maintainers@vorpdiservices.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime dev tools)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vorpdiservices.example.org")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${VOR_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "services library of a CAD-PDM integration\n"
    "The layer through which a PDM client sees and handles the data of a CAD\n"
    "application, with the stand-in host platform it runs on. This package holds\n"
    "the shared libraries and their reference files.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${VOR_DEB_DEV})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${VOR_DEB_RUNTIME} (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "services library of a CAD-PDM integration (development files)\n"
    "Headers, the CMake package (find_package(VORPdiServices)), the pkg-config\n"
    "file vorpdiservices and the documentation of the services library.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${VOR_DEB_TOOLS})
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${VOR_DEB_RUNTIME} (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "command-line tool of the VORPdiServices library\n"
    "vorpdi opens CAD document files in a stand-in session and shows what the\n"
    "PDM side sees of them: structure, items, bills of materials, previews,\n"
    "saves, file operations and a local vault (check-in, check-out, revisions).\n"
    "vorpdi-gen writes synthetic workspaces of any size.")
# dpkg-shlibdeps finds the libraries of the runtime package in the build
# folder (the Depends on that package is given above).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
include(CPack)
