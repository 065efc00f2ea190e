# Per-target compile settings shared by every target of the project.
function(tuvo_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports std::string copies as overlapping memcpy at -O2 and above (a false
    # positive inside libstdc++ itself).
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(TUVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TUVO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# A GoogleTest executable registered with CTest.
#   tuvo_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>])
function(tuvo_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  tuvo_target_settings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE tuvo_test_main engine_testing GTest::gtest GTest::gmock ${T_LIBS})
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
