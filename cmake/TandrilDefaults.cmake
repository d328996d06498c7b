# One interface target carries the warnings, the Qt safety defines and the sanitizer flags.
add_library(tandril_defaults INTERFACE)
target_compile_options(tandril_defaults INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    $<$<CXX_COMPILER_ID:Clang>:-Wshadow-uncaptured-local>
    $<$<BOOL:${TANDRIL_WERROR}>:-Werror>)
target_compile_definitions(tandril_defaults INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS
    _GLIBCXX_ASSERTIONS)

if(TANDRIL_SANITIZE)
    set(_tandril_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_compile_options(tandril_defaults INTERFACE ${_tandril_san})
    target_link_options(tandril_defaults INTERFACE ${_tandril_san})
endif()

# The fuzz build instruments everything for coverage and checks it with both sanitizers; only the fuzz targets
# link libFuzzer's main (common/fuzz, core/fuzz).
if(TANDRIL_FUZZ)
    set(_tandril_fuzz -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    target_compile_options(tandril_defaults INTERFACE ${_tandril_fuzz})
    target_link_options(tandril_defaults INTERFACE -fsanitize=address,undefined)
endif()

# Adds a fuzz target named fuzz_*; scripts/fuzz.sh runs every one it finds in bin/.
function(tandril_add_fuzz_target name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE tandril_defaults ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# Adds a test executable that CTest runs; Qt tests get the offscreen platform.
function(tandril_add_qt_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE tandril_defaults Qt6::Test ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
