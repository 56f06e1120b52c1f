# One INTERFACE target carries the compiler settings of every target of the project.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

add_library(tarnvel_settings INTERFACE)
target_compile_features(tarnvel_settings INTERFACE cxx_std_20)
target_compile_options(tarnvel_settings INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -pedantic>
    $<$<CXX_COMPILER_ID:MSVC>:/W4 /utf-8 /permissive->)
target_compile_definitions(tarnvel_settings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    TARNVEL_VERSION="${PROJECT_VERSION}")
target_include_directories(tarnvel_settings INTERFACE "${PROJECT_SOURCE_DIR}/src")
