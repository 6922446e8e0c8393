# vantrel-cli.exe: the same commands on Windows. The card commands list the system's MIDI devices
# through winmm (card/windows/DeviceList.cpp) in place of the ALSA sequencer and the virtual
# device folder.
file(GLOB CLI_CARD_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/card/*.cpp)
list(FILTER CLI_CARD_SOURCES EXCLUDE REGEX "/DeviceList\\.cpp$")
list(APPEND CLI_CARD_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/card/windows/DeviceList.cpp)
add_library(vantrel_cli_card STATIC ${CLI_CARD_SOURCES})
target_link_libraries(vantrel_cli_card PUBLIC vantrel_core PRIVATE winmm)

file(GLOB CLI_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
add_executable(vantrel-cli ${CLI_SOURCES})
target_link_libraries(vantrel-cli PRIVATE vantrel_core vantrel_cli_card)
