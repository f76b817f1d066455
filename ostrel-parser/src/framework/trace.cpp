// Setting this thread's trace sink for a scope.
#include "framework/trace.hpp"

#include "framework/memo.hpp"

namespace ostrel::parser {

TraceScope::TraceScope(TraceSink* sink) : saved_(parser_state().trace) { parser_state().trace = sink; }
TraceScope::~TraceScope() { parser_state().trace = saved_; }

}  // namespace ostrel::parser
