// The source of the test programs' shared precompiled header (the header list is in tests/CMakeLists.txt).
