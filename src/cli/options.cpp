#include "cli/options.h"

namespace bookloom::cli {

std::optional<std::string> Options::Get(const std::string& name) const {
  const auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> Options::GetAll(const std::string& name) const {
  std::vector<std::string> all;
  for (const auto& [option, value] : given)
    if (option == name) all.push_back(value);
  return all;
}

Options ParseOptions(const std::vector<std::string>& args, const std::set<std::string>& value_options,
                     const std::set<std::string>& flag_options) {
  Options out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 1 && a[0] == '-' && a != "-") {
      std::string name = a, value;
      bool inline_value = false;
      if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
        name = a.substr(0, eq);
        value = a.substr(eq + 1);
        inline_value = true;
      }
      if (value_options.count(name)) {
        if (!inline_value) {
          if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
          value = args[++i];
        }
        out.values[name] = value;
        out.given.emplace_back(name, value);
      } else if (flag_options.count(name) && !inline_value) {
        out.flags.insert(name);
      } else {
        throw UsageError("unknown option " + name);
      }
    } else {
      out.positional.push_back(a);
    }
  }
  return out;
}

}  // namespace bookloom::cli
