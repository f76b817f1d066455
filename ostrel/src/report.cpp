// The location block of a failure.
#include <ostrel/report.hpp>

namespace ostrel {

size_t utf8_char_length(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (s.size() < n || b(1) < lo || b(1) > hi) return 0;
  for (size_t i = 2; i < n; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  }
  return n;
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const size_t n = utf8_char_length(text);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, n));
      text.remove_prefix(n);
    }
  }
  return out;
}

std::string location_block(std::string_view path, std::string_view text, uint64_t p) {
  if (p > text.size()) return {};
  const std::string_view before = text.substr(0, p);
  uint64_t line = 1;
  for (char c : before) line += c == '\n';
  const size_t last_lf = before.rfind('\n');
  const uint64_t begin = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  const size_t stop = text.find_first_of("\r\n", p);
  const uint64_t end = stop == std::string_view::npos ? text.size() : stop;
  const std::string number = std::to_string(line);
  const std::string bar(number.size() + 1, ' ');

  std::string out = " " + valid_utf8(path) + ":" + number + ":" + std::to_string(p - begin + 1) + "\n";
  out += bar + "|\n";
  out += number + " | " + valid_utf8(text.substr(begin, end - begin)) + "\n";
  out += bar + "| " + std::string(p - begin, ' ') + (p < end ? "^" : "") + "\n";
  return out;
}

}  // namespace ostrel
