// Many files through kestle in order, the macros of each going on to the next, parsed on several threads.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include <ostrel/facade.hpp>

namespace ostrel {

// Told of each file's result in file order: its index in the paths and what kestle gave for it.
using FileResult = std::function<void(size_t index, const Expected<Parsed>& result)>;

// Runs kestle over `paths` in order, as a loop would: the first file starts from `defines`, and the
// macro table a file left goes on to the next file only when the file parsed. The calling thread's
// keyword versions go into the first file and come out as the last file left them, as in that loop.
//
// With `threads` at most 1 it is that loop. With more, files are preprocessed in order on one chain
// and parsed on `threads` threads of their own (each with a large stack): a file is preprocessed as
// soon as the one before it was, with the macros its preprocessing left, on the guess that it parses;
// where the guess fails (the file does not parse, or its parse leaves other keyword versions), the
// files after it are preprocessed and parsed again from what it really left. Either way each result
// is what the loop gives, and `report` runs on the calling thread in file order. An exception thrown
// for a file (by the work or by `report`) is thrown here once the threads have stopped.
void kestle_files(const std::vector<std::filesystem::path>& paths, const Defines& defines,
                  const std::vector<std::filesystem::path>& include_paths, unsigned threads,
                  const FileResult& report);
// The same with `options` for every file. A file that has diagnostics counts as one that did not parse:
// its macros do not go on.
void kestle_files(const std::vector<std::filesystem::path>& paths, const Defines& defines,
                  const std::vector<std::filesystem::path>& include_paths, unsigned threads,
                  const FileResult& report, const Options& options);

}  // namespace ostrel
