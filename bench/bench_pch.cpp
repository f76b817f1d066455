// The source of the benchmark programs' shared precompiled header, bench.hpp.
