// "bookloom completion": shell scripts made from the command table, so that
// they offer exactly the commands and options the parser takes.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/suggest.h"
#include "core/appearance/theme.h"
#include "core/language/language_file.h"
#include "core/platform/paths.h"
#include "core/platform/tool_folder.h"
#include "core/shell/settings_keys.h"

namespace bookloom::cli {

namespace {

// What the value of an option, or an operand, is completed with.
enum class Kind { kNothing, kFile, kFolder, kProject, kOutline, kChoices, kSkin, kLanguage, kPicture };

struct Completion {
  Kind kind = Kind::kNothing;
  std::string choices;  // for kChoices: the words, blank-separated
};

// Read from the value's name in the table: "PROJECT.ebj", "DIR", "a|b|c".
Completion CompletionOf(std::string_view option, std::string_view value) {
  if (option == "--skin") return {Kind::kSkin, {}};
  if (option == "--language") return {Kind::kLanguage, {}};
  if (option == "--picture") return {Kind::kPicture, {}};
  if (value.find('|') != std::string_view::npos && value.find('.') == std::string_view::npos) {
    std::string words(value);
    for (char& c : words)
      if (c == '|') c = ' ';
    return {Kind::kChoices, words};
  }
  if (value.ends_with(".ebj")) return {Kind::kProject, {}};
  if (value.ends_with(".md")) return {Kind::kOutline, {}};
  if (value.ends_with("DIR")) return {Kind::kFolder, {}};
  if (value == "N" || value == "TEXT" || value == "MASKS" || value == "MEMBER" || value == "PAGE")
    return {Kind::kNothing, {}};
  return {Kind::kFile, {}};
}

// The first operand of a command, from its synopsis.
Completion OperandOf(const CommandEntry& entry) {
  if (entry.name == "completion") return {Kind::kChoices, "bash zsh fish"};
  const std::string_view synopsis = entry.synopsis;
  const std::string_view first = synopsis.substr(0, synopsis.find(' '));
  if (first.find("DIR") != std::string_view::npos) return {Kind::kFolder, {}};
  if (first.find(".ebj") != std::string_view::npos && first.find('|') == std::string_view::npos)
    return {Kind::kProject, {}};
  if (first.find('|') != std::string_view::npos && first.find('.') == std::string_view::npos)
    return CompletionOf("", first);
  if (first == "FILE" || first.find('|') != std::string_view::npos) return {Kind::kFile, {}};
  return {Kind::kNothing, {}};
}

std::string OptionWords(const CommandEntry& entry) {
  std::string words = "--help";
  for (const OptionEntry& o : entry.options) {
    words += " " + std::string(o.name);
    if (!o.alias.empty()) words += " " + std::string(o.alias);
  }
  return words;
}

std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// ---- bash (and zsh through bashcompinit) ----------------------------------

std::string BashReply(const Completion& c) {
  switch (c.kind) {
    case Kind::kFile: return "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\"))";
    case Kind::kFolder: return "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"$cur\"))";
    case Kind::kProject: return "_bookloom_files ebj";
    case Kind::kOutline: return "_bookloom_files md";
    case Kind::kChoices: return "COMPREPLY=($(compgen -W " + Quoted(c.choices) + " -- \"$cur\"))";
    case Kind::kSkin: return "COMPREPLY=($(compgen -W \"$(bookloom completion names skins 2>/dev/null)\" -- \"$cur\"))";
    case Kind::kLanguage:
      return "COMPREPLY=($(compgen -W \"$(bookloom completion names languages 2>/dev/null)\" -- \"$cur\"))";
    case Kind::kPicture:
      return "if [[ $cur == *=* ]]; then compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "
             "\"${cur#*=}\")); else compopt -o nospace 2>/dev/null; COMPREPLY=($(compgen -W \"$(bookloom "
             "completion names pictures 2>/dev/null | sed 's/$/=/')\" -- \"$cur\")); fi";
    case Kind::kNothing: break;
  }
  return "COMPREPLY=()";
}

std::string BashScript() {
  std::string commands;
  for (const CommandEntry& entry : CommandTable()) {
    const std::string name(entry.name);
    if (name.rfind("project ", 0) == 0) {
      if (commands.find(" project") == std::string::npos) commands += " project";
    } else {
      commands += " " + name;
    }
  }
  std::string subcommands;
  for (const CommandEntry& entry : CommandTable())
    if (entry.name.rfind("project ", 0) == 0) subcommands += " " + std::string(entry.name.substr(8));

  std::string out =
      "# bash completion for bookloom; made by 'bookloom completion bash'.\n"
      "_bookloom_files() {\n"
      "  compopt -o filenames 2>/dev/null\n"
      "  COMPREPLY=($(compgen -d -- \"$cur\") $(compgen -f -X \"!*.$1\" -- \"$cur\"))\n"
      "}\n"
      "_bookloom() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= i w\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    w=${COMP_WORDS[i]}\n"
      "    [[ $w == -* ]] && continue\n"
      "    if [[ -z $command ]]; then command=$w; elif [[ $command == project ]]; then command=\"project $w\"; "
      "break; else break; fi\n"
      "  done\n"
      "  if [[ -z $command ]]; then\n"
      "    COMPREPLY=($(compgen -W " + Quoted(commands.substr(1) + " --help --version") + " -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  if [[ $command == project ]]; then\n"
      "    COMPREPLY=($(compgen -W " + Quoted(subcommands.substr(1)) + " -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  local options=\n"
      "  case $command in\n";
  for (const CommandEntry& entry : CommandTable()) {
    out += "    " + Quoted(entry.name) + ")\n      options=" + Quoted(OptionWords(entry)) + "\n      case $prev in\n";
    for (const OptionEntry& o : entry.options) {
      if (o.value.empty()) continue;
      std::string names = std::string(o.name) + (o.alias.empty() ? "" : "|" + std::string(o.alias));
      out += "        " + names + ") " + BashReply(CompletionOf(o.name, o.value)) + "; return ;;\n";
    }
    out += "      esac\n      if [[ $cur != -* ]]; then " + BashReply(OperandOf(entry)) + "; return; fi\n      ;;\n";
  }
  out += "  esac\n"
         "  COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "}\n"
         "complete -F _bookloom bookloom\n";
  return out;
}

// ---- fish -----------------------------------------------------------------

std::string FishArguments(const Completion& c) {
  switch (c.kind) {
    case Kind::kFile: return " -r -F";
    case Kind::kFolder: return " -x -a '(__fish_complete_directories)'";
    case Kind::kProject: return " -r -k -a '(__fish_complete_suffix .ebj)'";
    case Kind::kOutline: return " -r -k -a '(__fish_complete_suffix .md)'";
    case Kind::kChoices: return " -x -a " + Quoted(c.choices);
    case Kind::kSkin: return " -x -a '(bookloom completion names skins 2>/dev/null)'";
    case Kind::kLanguage: return " -x -a '(bookloom completion names languages 2>/dev/null)'";
    case Kind::kPicture: return " -x -a '(bookloom completion names pictures 2>/dev/null | string replace -r \\$ =)'";
    case Kind::kNothing: break;
  }
  return " -x";
}

std::string FishScript() {
  std::string out = "# fish completion for bookloom; made by 'bookloom completion fish'.\n"
                    "complete -c bookloom -f\n";
  std::string top;
  for (const CommandEntry& entry : CommandTable()) {
    const std::string name(entry.name);
    const bool sub = name.rfind("project ", 0) == 0;
    const std::string word = sub ? "project" : name;
    if (top.find(" " + word + " ") == std::string::npos) {
      top += " " + word + " ";
      out += "complete -c bookloom -n __fish_use_subcommand -a " + word + " -d " +
             Quoted(sub ? "projects: new, show, set, contents" : std::string(entry.summary)) + "\n";
    }
    std::string condition;
    if (sub) {
      const std::string subword = name.substr(8);
      out += "complete -c bookloom -n '__fish_seen_subcommand_from project; and not __fish_seen_subcommand_from" +
             [&] {
               std::string all;
               for (const CommandEntry& e : CommandTable())
                 if (e.name.rfind("project ", 0) == 0) all += " " + std::string(e.name.substr(8));
               return all;
             }() +
             "' -a " + subword + " -d " + Quoted(entry.summary) + "\n";
      condition = "'__fish_seen_subcommand_from project; and __fish_seen_subcommand_from " + subword + "'";
    } else {
      condition = "'__fish_seen_subcommand_from " + name + "'";
    }
    const Completion operand = OperandOf(entry);
    if (operand.kind != Kind::kNothing)
      out += "complete -c bookloom -n " + condition + FishArguments(operand) + "\n";
    for (const OptionEntry& o : entry.options) {
      out += "complete -c bookloom -n " + condition;
      for (const std::string_view option : {o.name, o.alias}) {
        if (option.empty()) continue;
        if (option.rfind("--", 0) == 0) out += " -l " + std::string(option.substr(2));
        else out += " -s " + std::string(option.substr(1));
      }
      out += " -d " + Quoted(o.help.substr(0, o.help.find(" (")));
      if (!o.value.empty()) out += FishArguments(CompletionOf(o.name, o.value));
      out += "\n";
    }
  }
  return out;
}

}  // namespace

int CompletionCommand(const std::vector<std::string>& args, Io& io) {
  const Options options = ParseCommand(*FindCommand("completion"), args);
  const std::vector<std::string>& words = options.positional;
  if (words.size() == 2 && words[0] == "names") {
    // The names the scripts offer, asked for as the user types.
    if (words[1] == "skins") {
      for (const ThemeListEntry& theme : ListThemes(ToolFolder())) io.out << ThemeFolderName(theme.folder) << "\n";
    } else if (words[1] == "languages") {
      for (const LanguageEntry& entry : ListLanguages(LanguageFolder(ToolFolder()))) {
        const std::string file = FileNamePart(entry.path);
        io.out << file.substr(0, file.size() - 4) << "\n";
      }
    } else if (words[1] == "pictures") {
      for (const std::string& slot : PictureSlots()) io.out << slot << "\n";
    } else {
      throw UsageError("completion names takes skins, languages or pictures" +
                       DidYouMean(words[1], {"skins", "languages", "pictures"}));
    }
    return kExitSuccess;
  }
  if (words.size() != 1) throw UsageError("completion needs one shell: bash, zsh or fish");
  if (words[0] == "bash") {
    io.out << BashScript();
  } else if (words[0] == "zsh") {
    // zsh runs the bash script through its own bash emulation.
    io.out << "#compdef bookloom\n# zsh completion for bookloom; made by 'bookloom completion zsh'.\n"
              "autoload -U +X bashcompinit && bashcompinit\n"
           << BashScript();
  } else if (words[0] == "fish") {
    io.out << FishScript();
  } else {
    throw UsageError("no completion for the shell '" + words[0] + "': bash, zsh or fish" +
                     DidYouMean(words[0], {"bash", "zsh", "fish"}));
  }
  return kExitSuccess;
}

}  // namespace bookloom::cli
