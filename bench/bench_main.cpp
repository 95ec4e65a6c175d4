// bench/bench_main.cpp — the one main of frameget_bench.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
