# Sourced by the scripts. The one place that names the LLVM release whose clang, sanitizer and
# fuzzer runtimes, llvm-cov and clang-format the checks use (Debian 12 ships 14 as its default);
# TARVEK_LLVM_VERSION overrides it.
llvm_version=${TARVEK_LLVM_VERSION:-14}

# The instrumented build of the fuzz targets, which scripts/test's sanitizer stage shares: clang's
# AddressSanitizer and UndefinedBehaviorSanitizer, with the coverage feedback libFuzzer reads
# (fuzzer-no-link). The enum-range check is left out: libavutil's formats travel through the
# descriptions as plain 32-bit integers, so any value is stored and handed back, as libavutil
# itself does.
fuzz_cxx_flags="-O1 -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=enum \
-fno-sanitize-recover=all -fno-omit-frame-pointer"
