# Included before any library of a fuzz build: everything is compiled with
# AddressSanitizer and UndefinedBehaviorSanitizer and with libFuzzer's
# coverage hooks, so the targets see into the document and media code.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang and libFuzzer: "
                        "configure with -DCMAKE_CXX_COMPILER=clang++-16")
endif()
# Stop at the first report of either sanitizer, whatever the run options say.
add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
