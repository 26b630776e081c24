// The folders and programs the tests reach, each test program's own set
// written by the build into a small file of its own (test_paths() in
// CMakeLists.txt). Only that file names this checkout's folders, so a
// checkout elsewhere compiles every test source to the same object and the
// compiler cache answers for it.
#ifndef QUELVOR_TEST_PATHS_H
#define QUELVOR_TEST_PATHS_H

namespace testpaths {
extern const char* const sourceDir;  // the checkout
extern const char* const buildDir;   // the build folder
extern const char* const failureDir; // where a sweep leaves the frames it failed on
extern const char* const cmake;      // the cmake that configured the build
extern const char* const quelvor;    // the programs under test, and the preloaded helpers
extern const char* const explore;
extern const char* const frames;
extern const char* const winding;
extern const char* const traceShim;
extern const char* const tickCounter;
} // namespace testpaths

#endif
