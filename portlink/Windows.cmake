# Portlink.dll: the port library for Windows, over the system's MIDI devices (winmm). The same
# ports and entry points as libPortlink.so; the Windows side of what differs is in windows/:
# the device layer, and no setup dialog (this build has no toolkit). The module definition file
# exports the fourteen entry points and nothing else.
file(GLOB PORTLINK_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
                                             ${CMAKE_CURRENT_SOURCE_DIR}/windows/*.cpp)
list(FILTER PORTLINK_SOURCES EXCLUDE REGEX "/(Exports|Alsa[A-Za-z]*|Virtual[A-Za-z]*|SystemDeviceLayer)\\.cpp$")
list(APPEND PORTLINK_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/windows/SystemDeviceLayer.cpp)

add_library(portlink_objects OBJECT ${PORTLINK_SOURCES})
target_include_directories(portlink_objects PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(portlink_objects PUBLIC PORTLINK_BUILDING)
target_link_libraries(portlink_objects PUBLIC vantrel_platform winmm Threads::Threads)

add_library(Portlink SHARED ${CMAKE_CURRENT_SOURCE_DIR}/Exports.cpp ${CMAKE_CURRENT_SOURCE_DIR}/windows/Portlink.def)
# Portlink.dll, not libPortlink.dll: the name the program looks for beside itself.
set_target_properties(Portlink PROPERTIES PREFIX "")
target_link_libraries(Portlink PRIVATE portlink_objects)
