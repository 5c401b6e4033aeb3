#pragma once
// A small argument reader: positional words and "--name value" options.
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace bookloom::cli {

class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

struct Options {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // "--name value" and "-o value"
  std::set<std::string> flags;                // "--name" without value
  // Every "--name value" in the order given, for options that may repeat.
  std::vector<std::pair<std::string, std::string>> given;

  std::optional<std::string> Get(const std::string& name) const;
  bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
  std::vector<std::string> GetAll(const std::string& name) const;
};

// value_options: options that take a value ("--nested", "-o", ...);
// flag_options: options without value; aliases: other names of them
// ("--output" for "-o"), stored under the name they stand for. Anything
// else is a usage error that suggests the nearest name. "--" ends the
// options: every word after it is positional, even one that starts with "-".
Options ParseOptions(const std::vector<std::string>& args, const std::set<std::string>& value_options,
                     const std::set<std::string>& flag_options = {},
                     const std::map<std::string, std::string>& aliases = {});

}  // namespace bookloom::cli
