#include "cli/options.h"

#include "cli/suggest.h"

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
                     const std::set<std::string>& flag_options,
                     const std::map<std::string, std::string>& aliases) {
  Options out;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options_ended && a == "--") {
      options_ended = true;
    } else if (!options_ended && a.size() > 1 && a[0] == '-') {
      std::string name = a, value;
      bool inline_value = false;
      if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
        name = a.substr(0, eq);
        value = a.substr(eq + 1);
        inline_value = true;
      }
      if (const auto alias = aliases.find(name); alias != aliases.end()) name = alias->second;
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
        std::vector<std::string> known(value_options.begin(), value_options.end());
        known.insert(known.end(), flag_options.begin(), flag_options.end());
        for (const auto& [alias, meant] : aliases) known.push_back(alias);
        const auto closest = Closest(name, known);
        throw UsageError("unknown option " + name + (closest ? ", did you mean " + *closest + "?" : ""));
      }
    } else {
      out.positional.push_back(a);
    }
  }
  return out;
}

}  // namespace bookloom::cli
