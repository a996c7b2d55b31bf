# tervalis-view: the report viewer, its library and its tests.

file(GLOB view_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/view/*.cpp)
list(FILTER view_sources EXCLUDE REGEX "/main\\.cpp$")
add_library(tervalis_view STATIC ${view_sources})
target_include_directories(tervalis_view PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(tervalis_view PUBLIC tervalis_platform)

add_executable(tervalis-view src/view/main.cpp)
target_link_libraries(tervalis-view PRIVATE tervalis_view)
target_compile_definitions(tervalis-view PRIVATE TERVALIS_VERSION_TEXT="V${PROJECT_VERSION}")

if(TERVALIS_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB view_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/view/*.cpp)
  if(view_test_sources)
    add_executable(view_tests ${view_test_sources})
    target_link_libraries(view_tests PRIVATE tervalis_view tervalis_test_support GTest::gtest GTest::gtest_main)
    target_compile_definitions(view_tests PRIVATE TERVALIS_VIEW_BINARY="$<TARGET_FILE:tervalis-view>")
    add_dependencies(view_tests tervalis-view)
    gtest_discover_tests(view_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endif()
