# vantrel-cli.exe: the same commands on Windows. The library's devices are the system's winmm
# devices in the system's order (ports/windows/LibraryDevices.cpp), where on Linux they are read
# from the library's own setup dialog.
file(GLOB CLI_CARD_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/card/*.cpp)
add_library(vantrel_cli_card STATIC ${CLI_CARD_SOURCES})
target_link_libraries(vantrel_cli_card PUBLIC vantrel_core)

add_library(vantrel_cli_ports STATIC ${CMAKE_CURRENT_SOURCE_DIR}/ports/windows/LibraryDevices.cpp)
target_link_libraries(vantrel_cli_ports PUBLIC vantrel_cli_card PRIVATE winmm)

file(GLOB CLI_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
add_executable(vantrel-cli ${CLI_SOURCES})
target_link_libraries(vantrel-cli PRIVATE vantrel_core vantrel_cli_card vantrel_cli_ports)
target_compile_definitions(vantrel-cli PRIVATE VANTREL_VERSION="${PROJECT_VERSION}")
