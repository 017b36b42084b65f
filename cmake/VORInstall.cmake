# Installing the project: the two libraries and their headers, vorpdi, the
# reference files and the documentation; a CMake package with namespaced
# targets (VORPdiServices::VORPdiServices, VORPdiServices::VORPlatform) and a
# pkg-config file.
include(CMakePackageConfigHelpers)

set(VOR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/VORPdiServices)

# Components, one Debian package each (cmake/VORPackage.cmake): runtime (the
# two libraries and the reference files they read), dev (headers, the links
# to link against, the CMake package, the .pc file, the documentation) and
# tools (vorpdi and what only it uses; the default of every other rule).
install(TARGETS VORPlatform VORPdiServices
        EXPORT VORPdiServicesTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
        INCLUDES DESTINATION ${VOR_INSTALL_INCLUDEDIR})
# The interface of the two libraries: the library's headers include the
# platform's by their bare names, so both go in one folder. The PDM side's
# headers (the vault, its fault injection for tests) are not installed: its
# library is private to vorpdi.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/VORTrellanIntegration/include/
                  ${PROJECT_SOURCE_DIR}/VORPlatform/include/
        DESTINATION ${VOR_INSTALL_INCLUDEDIR} COMPONENT dev
        FILES_MATCHING PATTERN "*.h")
install(TARGETS vorpdi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/reffiles/ DESTINATION ${VOR_INSTALL_DATADIR}/reffiles
        COMPONENT runtime)
# The README links to docs/...: the documentation keeps that layout.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        COMPONENT dev PATTERN "Doxyfile" EXCLUDE)

# vorpdi finds the libraries of its own tree, and its private one, wherever
# the tree is put.
file(RELATIVE_PATH VOR_BIN_TO_LIB /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
set_target_properties(vorpdi PROPERTIES
  INSTALL_RPATH "$ORIGIN/${VOR_BIN_TO_LIB};$ORIGIN/${VOR_BIN_TO_LIB}/VORPdiServices")

install(EXPORT VORPdiServicesTargets
        NAMESPACE VORPdiServices::
        DESTINATION ${VOR_INSTALL_CMAKEDIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VORPdiServicesConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/VORPdiServicesConfig.cmake
                              INSTALL_DESTINATION ${VOR_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VORPdiServicesConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION}
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VORPdiServicesConfig.cmake
              ${PROJECT_BINARY_DIR}/VORPdiServicesConfigVersion.cmake
        DESTINATION ${VOR_INSTALL_CMAKEDIR} COMPONENT dev)

# pkg-config: paths relative to the prefix the file is installed under, and
# the prefix found from the file's own folder, so that a tree installed with
# --prefix elsewhere, or moved, still gives its own paths.
file(RELATIVE_PATH VOR_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VOR_PC_TO_PREFIX "${VOR_PC_TO_PREFIX}")
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(VOR_PC_INCLUDEDIR "${VOR_INSTALL_INCLUDEDIR}")
else()
  set(VOR_PC_INCLUDEDIR "\${prefix}/${VOR_INSTALL_INCLUDEDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(VOR_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(VOR_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vorpdiservices.pc.in
               ${PROJECT_BINARY_DIR}/vorpdiservices.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorpdiservices.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
