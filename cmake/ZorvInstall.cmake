# Install rules: headers, the core library, plug-ins, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS ZorvCore EXPORT ZorvTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The public headers (not the internal ones the subsystems list), and the null render system's
# control interface, which tests and tools use to read its call journal.
list(TRANSFORM ZORV_INSTALLED_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/include/ OUTPUT_VARIABLE zorvHeaderFiles)
install(FILES ${zorvHeaderFiles} ${PROJECT_SOURCE_DIR}/plugins/NullRenderSystem/ZorvNullRenderSystemControl.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Zorv)
install(EXPORT ZorvTargets NAMESPACE Zorv:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Zorv)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZorvConfig.cmake.in
    ${CMAKE_BINARY_DIR}/ZorvConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Zorv
    PATH_VARS ZORV_PLUGIN_INSTALL_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZorvConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/ZorvConfig.cmake ${CMAKE_BINARY_DIR}/ZorvConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Zorv)

configure_file(${PROJECT_SOURCE_DIR}/cmake/zorv.pc.in ${CMAKE_BINARY_DIR}/zorv.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/zorv.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
