// Many files through kestle: preprocessing chained in file order, parsing on a pool of large-stack threads.
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include <ostrel/batch.hpp>

#include "framework/keywords.hpp"
#include "framework/top.hpp"
#include "large_stack.hpp"
#include "macro_table.hpp"

namespace ostrel {

namespace {

using Versions = std::vector<int>;

// Whether a file parsed without an error, so that its macros go on to the next file.
bool parsed_clean(const Expected<Parsed>& r) { return r && r.value().diagnostics.empty(); }

// The loop that the threaded run must match result for result.
void kestle_loop(const std::vector<std::filesystem::path>& paths, const Defines& defines,
                 const std::vector<std::filesystem::path>& include_paths, const FileResult& report,
                 const Options& options) {
  Defines current = defines;
  for (size_t k = 0; k < paths.size(); ++k) {
    Expected<Parsed> r = kestle(paths[k], current, include_paths, options);
    report(k, r);
    if (parsed_clean(r)) current = std::move(r.value().defines);
  }
}

// The work on one file, in its present attempt. Every field is read and written under the batch's lock;
// the work itself runs outside it on copies, and a result whose attempt is no longer the slot's is
// dropped.
struct Slot {
  enum class Stage { Waiting, Preprocessing, Preprocessed, Parsing, Done };
  Stage stage = Stage::Waiting;
  uint32_t attempt = 0;
  SharedMacrosPtr defines_in;  // what this attempt started from
  Versions versions_in;
  SharedMacrosPtr defines_guess;  // what the next file was started from: the macros preprocessing left
  bool preprocessed = false;      // false: preprocessing failed, and the result is that failure
  std::optional<Preprocessed> pre;
  std::optional<Expected<Parsed>> result;
  Versions versions_out;  // the keyword versions the work left
  std::exception_ptr error;
  unsigned made_by = 0;  // the worker whose parse (or failed preprocessing) made result

  // Back to waiting, as a new attempt: work of an older attempt may still be running.
  void clear() {
    const uint32_t next = attempt + 1;
    *this = Slot();
    attempt = next;
  }
};

class Batch {
 public:
  Batch(const std::vector<std::filesystem::path>& paths, const Defines& defines,
        const std::vector<std::filesystem::path>& include_paths, unsigned threads, const Options& options)
      : paths_(paths),
        include_paths_(include_paths),
        options_(options),
        slots_(paths.size()),
        window_(4 * size_t{threads}),
        chain_defines_(share_macros(defines)),
        chain_versions_(parser::version_stack()),
        final_versions_(chain_versions_) {
    // Each worker is a parse-stack thread itself. A worker that cannot be made leaves its files to the
    // others, so that every file is read on a stack of the same size whatever the number of workers;
    // where none can be made, one plain thread fails each file with that reason.
    try {
      for (unsigned t = 0; t < threads; ++t) {
        try {
          workers_.push_back(std::make_unique<ParseStackThread>([this, t] { work(t); }));
        } catch (const ParseStackUnavailable&) {
        }
      }
      if (workers_.empty()) {
        stackless_run_ = true;
        stackless_worker_ = std::thread([this] { work(0); });
      }
    } catch (...) {
      stop_workers();  // the workers made so far leave before the batch goes
      throw;
    }
  }
  ~Batch() { stop_workers(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  void report_all(const FileResult& report) {
    for (size_t k = 0; k < slots_.size(); ++k) {
      std::unique_lock lock(mu_);
      confirmed_cv_.wait(lock, [&] { return confirmed_ > k; });
      Slot& s = slots_[k];
      if (s.error) std::rethrow_exception(s.error);
      Expected<Parsed> r = std::move(*s.result);
      final_versions_ = std::move(s.versions_out);
      const unsigned made_by = s.made_by;
      // The tables the file started from and left go outside the lock: the last holder frees them.
      SharedMacrosPtr started_from = std::move(s.defines_in), left = std::move(s.defines_guess);
      s.clear();
      reported_ = k + 1;
      lock.unlock();
      ready_.notify_all();
      started_from.reset();
      left.reset();
      report(k, r);
      lock.lock();
      parsed_garbage_.push_back({std::move(r), made_by});
      lock.unlock();
      ready_.notify_all();
    }
    std::lock_guard lock(mu_);
    stopping_when_idle_ = completed_ = true;
    ready_.notify_all();
  }

  const Versions& final_versions() const { return final_versions_; }

 private:
  void stop_workers() {
    {
      std::lock_guard lock(mu_);
      if (!completed_) stopping_ = true;  // an exception: leave at once, what is left is freed here
    }
    ready_.notify_all();
    workers_.clear();  // joins them
    if (stackless_worker_.joinable()) stackless_worker_.join();
  }

  void work(unsigned me) {
    std::unique_lock lock(mu_);
    while (!stopping_) {
      // The chain first, as every parse waits on it; then freeing, so that memory stays bounded by the
      // window rather than growing with the files: the results this worker made, whose cells then serve
      // its next parses from its own lists, still in its cache; then parsing. A worker with nothing to
      // parse frees what the others made.
      if (!preprocessing_ && next_pre_ < slots_.size() && next_pre_ < reported_ + window_) {
        preprocess_next(lock, me);
      } else if (const size_t g = garbage_made_by(me); g < parsed_garbage_.size()) {
        free_parsed(lock, g, true);
      } else if (!pre_garbage_.empty()) {
        free_preprocessed(lock);
      } else if (size_t k = next_to_parse(); k < next_pre_) {
        parse(lock, k, me);
      } else if (!parsed_garbage_.empty()) {
        free_parsed(lock, parsed_garbage_.size() - 1, false);
      } else if (stopping_when_idle_) {
        return;
      } else {
        ready_.wait(lock);
      }
    }
  }

  // Preprocesses the next file of the chain with the macros and keyword versions the chain holds.
  void preprocess_next(std::unique_lock<std::mutex>& lock, unsigned me) {
    const size_t k = next_pre_;
    Slot& s = slots_[k];
    s.stage = Slot::Stage::Preprocessing;
    s.defines_in = chain_defines_;
    s.versions_in = chain_versions_;
    const uint32_t attempt = s.attempt;
    const SharedMacrosPtr defines = s.defines_in;
    const Versions versions = s.versions_in;
    preprocessing_ = true;
    lock.unlock();
    std::optional<Expected<SharedPreprocessed>> pre;
    std::exception_ptr error;
    try {
      if (stackless_run_) throw ParseStackUnavailable();
      parser::version_stack() = versions;
      pre.emplace(preprocess_shared(paths_[k], defines, include_paths_, options_));
    } catch (const ParseStackUnavailable& e) {
      pre.reset();
      pre.emplace(Error(ErrorKind::OutOfMemory{paths_[k], e.what()}));
    } catch (const std::bad_alloc&) {
      // This file fails; the others go on (memory came back as the work unwound).
      parser::reset_after_exception();
      pre.reset();
      pre.emplace(Error(ErrorKind::OutOfMemory{paths_[k]}));
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    preprocessing_ = false;
    if (s.attempt == attempt) {
      next_pre_ = k + 1;
      if (error) {
        s.error = error;
        s.stage = Slot::Stage::Done;
      } else if (!*pre) {
        s.result.emplace(std::move(*pre).error());
        s.made_by = me;
        s.versions_out = versions;  // preprocessing leaves the versions as it found them
        s.stage = Slot::Stage::Done;
      } else {
        s.preprocessed = true;
        // The table is the guess the chain goes on from; the parse gives its result a copy, on the
        // worker, off the chain.
        s.defines_guess = std::move(pre->value().defines);
        chain_defines_ = s.defines_guess;
        s.pre.emplace(std::move(pre->value().pre));
        s.stage = Slot::Stage::Preprocessed;
      }
      advance();
    } else if (pre && *pre) {
      pre_garbage_.push_back(std::move(pre->value().pre));
    }
    ready_.notify_all();
  }

  // The first preprocessed file waiting for its parse, or next_pre_ when there is none.
  size_t next_to_parse() const {
    for (size_t k = reported_; k < next_pre_; ++k) {
      if (slots_[k].stage == Slot::Stage::Preprocessed) return k;
    }
    return next_pre_;
  }

  void parse(std::unique_lock<std::mutex>& lock, size_t k, unsigned me) {
    Slot& s = slots_[k];
    s.stage = Slot::Stage::Parsing;
    const uint32_t attempt = s.attempt;
    Preprocessed pre = std::move(*s.pre);
    s.pre.reset();
    const Versions versions = s.versions_in;
    const SharedMacrosPtr left = s.defines_guess;
    lock.unlock();
    std::optional<Expected<Parsed>> result;
    Versions versions_left;
    std::exception_ptr error;
    try {
      parser::version_stack() = versions;
      pre.defines = macros_of(*left);
      result.emplace(parse_preprocessed(std::move(pre), options_));
      versions_left = parser::version_stack();
    } catch (const std::bad_alloc&) {
      parser::reset_after_exception();
      result.reset();
      result.emplace(Error(ErrorKind::OutOfMemory{paths_[k]}));
      versions_left = versions;
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (s.attempt == attempt) {
      s.result = std::move(result);
      s.made_by = me;
      s.versions_out = std::move(versions_left);
      s.error = error;
      s.stage = Slot::Stage::Done;
      advance();
    } else if (result) {
      parsed_garbage_.push_back({std::move(*result), me});
    }
    ready_.notify_all();
  }

  // Confirms the finished files whose predecessors are confirmed. A file's result is final once the
  // one before it is confirmed and left what the file was started from; where a confirmed file left
  // something else, every file after it is started again from what it left.
  void advance() {
    const size_t before = confirmed_;
    while (confirmed_ < slots_.size() && slots_[confirmed_].stage == Slot::Stage::Done) {
      const Slot& s = slots_[confirmed_++];
      if (s.error) {
        stopping_when_idle_ = true;  // the caller throws when it reaches this file
        break;
      }
      const bool guess_held = !s.preprocessed || (parsed_clean(*s.result) && s.versions_out == s.versions_in);
      if (!guess_held)
        restart(confirmed_, parsed_clean(*s.result) ? s.defines_guess : s.defines_in, s.versions_out);
    }
    // Only the caller waits for confirmations; the workers are not woken for them.
    if (confirmed_ != before) confirmed_cv_.notify_one();
  }

  void restart(size_t from, SharedMacrosPtr defines, Versions versions) {
    // The file being preprocessed, if any, is next_pre_.
    const size_t end = std::min(slots_.size(), next_pre_ + (preprocessing_ ? 1 : 0));
    for (size_t k = from; k < end; ++k) {
      Slot& s = slots_[k];
      if (s.stage == Slot::Stage::Waiting) continue;
      if (s.pre) pre_garbage_.push_back(std::move(*s.pre));
      if (s.result) parsed_garbage_.push_back({std::move(*s.result), s.made_by});
      s.clear();
    }
    next_pre_ = from;
    chain_defines_ = std::move(defines);
    chain_versions_ = std::move(versions);
  }

  // The place in parsed_garbage_ of a result that worker made, or its size where there is none.
  size_t garbage_made_by(unsigned worker) const {
    for (size_t g = parsed_garbage_.size(); g-- > 0;) {
      if (parsed_garbage_[g].made_by == worker) return g;
    }
    return parsed_garbage_.size();
  }

  // Frees the dropped or reported result at place g outside the lock, so that freeing trees runs on the
  // pool too. The worker that made it keeps its cells on its own lists, for its next parses; another
  // hands them to the shared pool: kept on its lists they would serve only its own parses, and the
  // other workers would take new memory meanwhile.
  void free_parsed(std::unique_lock<std::mutex>& lock, size_t g, bool own) {
    std::optional<Expected<Parsed>> parsed(std::move(parsed_garbage_[g].parsed));
    parsed_garbage_.erase(parsed_garbage_.begin() + std::ptrdiff_t(g));
    lock.unlock();
    if (own) {
      parsed.reset();
    } else {
      cell_pool::FreeToDepot to_depot;
      parsed.reset();
    }
    lock.lock();
  }

  // Frees one dropped preprocessed text outside the lock, its cells handed to the shared pool.
  void free_preprocessed(std::unique_lock<std::mutex>& lock) {
    std::optional<Preprocessed> pre(std::move(pre_garbage_.back()));
    pre_garbage_.pop_back();
    lock.unlock();
    {
      cell_pool::FreeToDepot to_depot;
      pre.reset();
    }
    lock.lock();
  }

  const std::vector<std::filesystem::path>& paths_;
  const std::vector<std::filesystem::path>& include_paths_;
  const Options& options_;
  std::mutex mu_;
  std::condition_variable ready_;         // the workers wait on it for work
  std::condition_variable confirmed_cv_;  // the caller waits on it for the next file's result
  std::vector<Slot> slots_;
  const size_t window_;            // how far preprocessing runs ahead of the files reported
  size_t next_pre_ = 0;            // the next file of the preprocessing chain
  bool preprocessing_ = false;     // a file of the chain is being preprocessed
  size_t confirmed_ = 0;           // the files before it have their final results
  size_t reported_ = 0;            // the files before it went to the caller
  SharedMacrosPtr chain_defines_;  // what the chain's next file starts from
  Versions chain_versions_;
  Versions final_versions_;  // what the last file reported left
  struct Garbage {
    Expected<Parsed> parsed;
    unsigned made_by;
  };
  std::vector<Garbage> parsed_garbage_;
  std::vector<Preprocessed> pre_garbage_;
  bool stopping_when_idle_ = false;  // every file is reported (or the run stops): leave once idle
  bool stopping_ = false;            // leave now
  bool completed_ = false;           // every file went to the caller
  bool stackless_run_ = false;       // no worker has a parse stack: every file fails for want of one
  std::vector<std::unique_ptr<ParseStackThread>> workers_;
  std::thread stackless_worker_;
};

}  // namespace

void kestle_files(const std::vector<std::filesystem::path>& paths, const Defines& defines,
                  const std::vector<std::filesystem::path>& include_paths, unsigned threads,
                  const FileResult& report) {
  kestle_files(paths, defines, include_paths, threads, report, Options{});
}

void kestle_files(const std::vector<std::filesystem::path>& paths, const Defines& defines,
                  const std::vector<std::filesystem::path>& include_paths, unsigned threads,
                  const FileResult& report, const Options& options) {
  if (threads > paths.size()) threads = static_cast<unsigned>(paths.size());
  if (threads <= 1) {
    kestle_loop(paths, defines, include_paths, report, options);
    return;
  }
  Versions versions;
  {
    Batch batch(paths, defines, include_paths, threads, options);
    batch.report_all(report);
    versions = batch.final_versions();
  }
  parser::version_stack() = std::move(versions);
}

}  // namespace ostrel
