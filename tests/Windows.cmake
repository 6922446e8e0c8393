# The tests of the Windows build (scripts/cross-windows), run under wine: each folder's tests
# that need neither the toolkit, ALSA, Unix sockets, nor the stand-in process, nor Unix file
# modes, owners, links or resource limits. One CTest test per executable: starting a Windows
# program under wine costs more than most of the tests in it.

# The binaries' folder as a Windows program under wine sees it: the Unix root is drive Z:.
string(REPLACE "/" "\\\\" VANTREL_WINE_BIN_DIR "Z:${CMAKE_BINARY_DIR}/bin")

function(vantrel_windows_tests folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FILES;LIBRARIES;ARGS")
  list(TRANSFORM arg_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/)
  set(target test_${folder})
  add_executable(${target} ${arg_FILES})
  target_link_libraries(${target} PRIVATE vantrel_core GTest::gtest GTest::gmock GTest::gtest_main
                                          ${arg_LIBRARIES})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE
    VANTREL_BIN_DIR="${VANTREL_WINE_BIN_DIR}"
    VANTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME windows.${folder} COMMAND ${target} ${arg_ARGS})
  set_tests_properties(windows.${folder} PROPERTIES TIMEOUT 300 LABELS windows)
endfunction()

vantrel_windows_tests(base FILES NameTreeTest.cpp FileReplacementNamesTest.cpp)
vantrel_windows_tests(shell FILES LanguageTest.cpp ScriptedUserInterfaceTest.cpp)
vantrel_windows_tests(protocol FILES ClockTest.cpp CodecTest.cpp ConnectionTest.cpp EngineTest.cpp
                                     EngineThreadIntegrationTest.cpp MessagesTest.cpp
                                     PortBindingTest.cpp ReplyQueueTest.cpp)
vantrel_windows_tests(card FILES CardFolderTreeTest.cpp CardOperationsTest.cpp)
# CardBackupTest is left out: its restore case needs two names that differ only in case in one
# folder, which a Windows folder cannot hold.
vantrel_windows_tests(transfer FILES CardPaneRulesTest.cpp ReceiveRunTest.cpp
                                     TransmitNamesTest.cpp TransmitRunTest.cpp)
# The card commands against the scripted instrument, in process; but for the case that makes a
# symbolic link, which this C library cannot make.
vantrel_windows_tests(cli FILES CardToolTest.cpp LIBRARIES vantrel_cli_card
                      ARGS --gtest_filter=-*SymbolicLink*)
vantrel_windows_tests(smf FILES ConversionRunNamesTest.cpp SmfConverterTest.cpp)

# The port library: its ports over a recording device layer, the stream parser and buffer
# queue, and the built Portlink.dll as a program loads it, whose export table must hold the
# fourteen entry points and nothing else. The tests of the ALSA and virtual device layers, the
# setup dialog and the mapper file's defaults (PortSelectionTest, which builds on the ALSA
# layer) stay on Linux.
add_executable(test_portlink
  ${CMAKE_CURRENT_SOURCE_DIR}/portlink/InputBufferQueueTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/portlink/LibraryLoadIntegrationTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/portlink/MidiStreamParserTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/portlink/PortsTest.cpp)
target_link_libraries(test_portlink PRIVATE portlink_objects vantrel_core GTest::gtest GTest::gmock
                                            GTest::gtest_main)
target_include_directories(test_portlink PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/portlink)
target_compile_definitions(test_portlink PRIVATE VANTREL_BIN_DIR="${VANTREL_WINE_BIN_DIR}")
add_dependencies(test_portlink Portlink)
add_test(NAME windows.portlink COMMAND test_portlink)
set_tests_properties(windows.portlink PROPERTIES TIMEOUT 300 LABELS windows)

find_program(VANTREL_OBJDUMP NAMES ${VANTREL_MINGW}-objdump objdump REQUIRED)
add_test(NAME windows.portlink.ExportsExactlyTheEntryPoints
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${VANTREL_OBJDUMP} -DLIBRARY=$<TARGET_FILE:Portlink>
          -P ${CMAKE_CURRENT_SOURCE_DIR}/portlink/CheckExports.cmake)
set_tests_properties(windows.portlink.ExportsExactlyTheEntryPoints PROPERTIES LABELS windows)

# The tool itself under wine: a song named in Japanese, and one whose bytes hold CR and LF,
# convert in place byte for byte. The card commands' tests need the stand-in instrument, which
# serves Unix sockets, and stay on Linux.
find_package(Python3 COMPONENTS Interpreter)
if(VANTREL_WINE AND Python3_Interpreter_FOUND AND TARGET vantrel-cli)
  add_test(NAME windows.cli.ConvertsInPlaceByteForByte
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/cli/convert_under_wine.py ${VANTREL_WINE}
            $<TARGET_FILE:vantrel-cli>)
  set_tests_properties(windows.cli.ConvertsInPlaceByteForByte PROPERTIES TIMEOUT 300 LABELS windows)
endif()
