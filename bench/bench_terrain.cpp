// Terrain benchmarks.
#include <benchmark/benchmark.h>
