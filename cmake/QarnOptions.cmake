# The one interface target that carries the language level, warnings and sanitizers.
set(QARN_SANITIZE "" CACHE STRING "Sanitizers: empty, 'address,undefined' or 'thread'")
option(QARN_WERROR "Treat warnings as errors" OFF)

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_library(qarn_options INTERFACE)
add_library(qarn::options ALIAS qarn_options)
target_compile_features(qarn_options INTERFACE cxx_std_17)
# Warnings and sanitizers are ours: a program built on the installed toolkit keeps only C++17.
set(QARN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
if(QARN_WERROR)
    list(APPEND QARN_WARNINGS -Werror)
endif()
target_compile_options(qarn_options INTERFACE
    "$<BUILD_INTERFACE:$<$<COMPILE_LANGUAGE:CXX>:${QARN_WARNINGS}>>")
if(QARN_SANITIZE)
    set(QARN_SANITIZER_FLAGS -fsanitize=${QARN_SANITIZE} -fno-omit-frame-pointer
        -fno-sanitize-recover=all)
    target_compile_options(qarn_options INTERFACE "$<BUILD_INTERFACE:${QARN_SANITIZER_FLAGS}>")
    target_link_options(qarn_options INTERFACE "$<BUILD_INTERFACE:-fsanitize=${QARN_SANITIZE}>")
endif()
install(TARGETS qarn_options EXPORT QuorvelTargets)
