# What `cmake --install` puts under the prefix: the static libraries, the public headers, the CMake
# package (ostrel::ostrel) and a pkg-config file, and the program kestle.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The headers a caller includes: include/ostrel and the generated node headers. Every other header
# stays inside the build.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ostrel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${OSTREL_GEN_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ostrel)

# ostrel links the other four; a caller names ostrel::ostrel alone.
set(OSTREL_LIBRARIES ostrel ostrel-pp ostrel-parser ostrel-syntaxtree ostrel-errors)
install(TARGETS ${OSTREL_LIBRARIES} EXPORT ostrelTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS kestle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(OSTREL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ostrel)
install(EXPORT ostrelTargets NAMESPACE ostrel:: DESTINATION ${OSTREL_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ostrelConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/ostrelConfig.cmake INSTALL_DESTINATION ${OSTREL_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ostrelConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ostrelConfig.cmake ${PROJECT_BINARY_DIR}/ostrelConfigVersion.cmake
        DESTINATION ${OSTREL_PACKAGE_DIR})

# Static libraries in link order: each one before those it uses. The prefix is found from where the file
# lies, so that an install under another prefix (cmake --install --prefix) stays right.
file(RELATIVE_PATH OSTREL_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" OSTREL_PC_PREFIX ${OSTREL_PC_PREFIX})
list(TRANSFORM OSTREL_LIBRARIES PREPEND "-l" OUTPUT_VARIABLE OSTREL_PC_LIBS)
list(JOIN OSTREL_PC_LIBS " " OSTREL_PC_LIBS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ostrel.pc.in ${PROJECT_BINARY_DIR}/ostrel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ostrel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
