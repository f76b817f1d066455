// Memory running out in a parse: that file fails with OutOfMemory, and the others of a run go on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <ostrel/batch.hpp>
#include <ostrel/facade.hpp>
#include <ostrel/preprocess.hpp>

#include "tools/temp_dir.hpp"

namespace {

// The largest single allocation that succeeds; larger ones throw std::bad_alloc, as the system's would
// under a limit. Big inputs need allocations in proportion to their size (the text read, the
// preprocessed text, the tree), small ones never come near the limit.
std::atomic<size_t> g_largest{SIZE_MAX};

void* allocate(size_t n, size_t align = 0) {
  if (n > g_largest.load(std::memory_order_relaxed)) throw std::bad_alloc();
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (n + align - 1) / align * align)
                                              : std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// Sets the limit while it lives.
class AllocationLimit {
 public:
  explicit AllocationLimit(size_t largest) { g_largest = largest; }
  ~AllocationLimit() { g_largest = SIZE_MAX; }
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
};

}  // namespace

void* operator new(size_t n) { return allocate(n); }
void* operator new[](size_t n) { return allocate(n); }
void* operator new(size_t n, std::align_val_t a) { return allocate(n, static_cast<size_t>(a)); }
void* operator new[](size_t n, std::align_val_t a) { return allocate(n, static_cast<size_t>(a)); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace ostrel {
namespace {

using testing::TempDir;

constexpr size_t kLimit = size_t{1} << 18;

// A valid file of about `bytes` bytes: too large to read under the limit.
std::string big_module(size_t bytes) {
  std::string text = "module big;\n";
  while (text.size() < bytes) text += "  assign w = a + b * c;\n";
  return text + "endmodule\n";
}

TEST(OutOfMemory, FailsThatFileAndTheParserWorksOnAfterwards) {
  const std::string big = big_module(4 * kLimit);
  {
    AllocationLimit limit(kLimit);
    Expected<Parsed> r = kestle_str(big, "big.sv", {}, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ErrorKind(ErrorKind::OutOfMemory{"big.sv"}));
    EXPECT_EQ(to_string(r.error()), "out of memory while parsing \"big.sv\"");
    // The parser's state is whole again: a small text parses under the same limit.
    EXPECT_TRUE(kestle_str("module m; endmodule\n", "m.sv", {}, {}).ok());
  }
  EXPECT_TRUE(kestle_str(big, "big.sv", {}, {}).ok());
}

// A file that preprocesses within the limit but whose tree does not fit: one long list of items.
std::string wide_module() {
  std::string text = "module wide;\n";
  while (text.size() < kLimit * 3 / 4) text += "wire a;";
  return text + "endmodule\n";
}

TEST(OutOfMemory, InTheParseAfterPreprocessing) {
  const std::string wide = wide_module();
  AllocationLimit limit(kLimit);
  ASSERT_TRUE(preprocess_str(wide, "wide.sv", {}, {}).ok());
  Expected<Parsed> r = kestle_str(wide, "wide.sv", {}, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind(ErrorKind::OutOfMemory{"wide.sv"}));
}

TEST(OutOfMemory, TheOtherFilesOfARunGoOnWithAnyNumberOfThreads) {
  TempDir dir;
  const std::vector<std::filesystem::path> paths = {
      dir.write("a.sv", "`define A\nmodule a; endmodule\n"), dir.write("big.sv", big_module(4 * kLimit)),
      dir.write("b.sv", "`ifdef A\nmodule b; endmodule\n`endif\n"),
      // Read and preprocessed, it runs out in the parse.
      dir.write("wide.sv", wide_module()), dir.write("c.sv", "module c; endmodule\n")};
  for (unsigned threads : {1u, 2u, 4u}) {
    std::vector<std::string> outcomes;
    {
      AllocationLimit limit(kLimit);
      kestle_files(paths, {}, {}, threads, [&](size_t, const Expected<Parsed>& r) {
        outcomes.push_back(r.ok() ? "ok" : to_string(r.error()));
      });
    }
    const std::string oom = "out of memory while parsing ";
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ok", oom + quoted_path(paths[1]), "ok",
                                                  oom + quoted_path(paths[3]), "ok"}))
        << threads << " threads";
  }
}

}  // namespace
}  // namespace ostrel
