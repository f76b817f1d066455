// Setting this thread's trace sink for a scope.
#include "framework/trace.hpp"

#include "framework/memo.hpp"

namespace ostrel::parser {

TraceScope::TraceScope(TraceSink* sink) : saved_(parser_state().trace), saved_events_(parser_state().events) {
  parser_state().trace = sink;
  parser_state().events = sink;
}
TraceScope::~TraceScope() {
  parser_state().trace = saved_;
  parser_state().events = saved_events_;
}

}  // namespace ostrel::parser
