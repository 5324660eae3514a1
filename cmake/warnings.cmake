# One place for the warning flags every target gets.
function(xelo_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  # GCC 12 at -O3 sees an overlap inside std::string's own copies that
  # cannot happen (its bug 105329), a screenful for each use.
  target_compile_options(
    ${target} PRIVATE
    "$<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>,$<CONFIG:Release>>:-Wno-restrict>")
endfunction()

# A small library of this folder: explicit sources, include root at the repository top.
function(xelo_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  xelo_set_warnings(${name})
endfunction()

# A GoogleTest executable registered with CTest.
function(xelo_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  xelo_set_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# One of the programs: warnings, the version it reports, installed in bin
# and so in the package (with a manual page NAME.1 in man/).
# xelo_program(TARGET [OUTPUT_NAME FILE] SOURCES...): FILE is the program's
# name where its folder's library already has TARGET's.
function(xelo_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_NAME" "")
  set(file ${name})
  if(arg_OUTPUT_NAME)
    set(file ${arg_OUTPUT_NAME})
  endif()
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${file})
  xelo_set_warnings(${name})
  target_compile_definitions(${name} PRIVATE XELO_VERSION="${PROJECT_VERSION}")
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  xelo_installed(${CMAKE_INSTALL_BINDIR}/${file})
  if(CMAKE_OBJCOPY)
    # A stripped program also loses the compiler's notes, as Debian strips.
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${name}>\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()")
  endif()
endfunction()
