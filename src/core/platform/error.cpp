#include "core/platform/error.h"

#include <cstring>

namespace bookloom {

namespace {
std::string Substitute(std::string_view pattern, std::string_view value) {
  std::string out(pattern);
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '%' && (out[i + 1] == 's' || out[i + 1] == 'd')) {
      out.replace(i, 2, value);
      break;
    }
  }
  return out;
}
}  // namespace

std::string FormatMessage(std::string_view pattern, std::string_view value) {
  return Substitute(pattern, value);
}

std::string FormatMessage(std::string_view pattern, long long value) {
  return Substitute(pattern, std::to_string(value));
}

Error::Error(std::string_view pattern, std::string argument)
    : std::runtime_error(FormatMessage(pattern, argument)), pattern_(pattern), argument_(std::move(argument)) {}

void Raise(std::string_view message) { throw Error(std::string(message)); }

void Raise(std::string_view pattern, std::string_view value) { throw Error(pattern, std::string(value)); }

void Raise(std::string_view pattern, long long value) { throw Error(pattern, std::to_string(value)); }

void RaiseWithErrno(std::string_view pattern, std::string_view value, int error_number) {
  Error error(pattern, std::string(value));
  if (error_number != 0) error.WithReason(std::strerror(error_number));
  throw error;
}

std::string MessageWithReason(const Error& error) {
  std::string text = error.what();
  if (!error.reason().empty()) text += ": " + error.reason();
  return text;
}

}  // namespace bookloom
