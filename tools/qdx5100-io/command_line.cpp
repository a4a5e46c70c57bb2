/*
 * Turns argv into a Request in two getopt passes, and prints help and version text.
 * Parse_Command_Line reads the global options in front of the command, looks up the longest
 * command the remaining words begin with, and hands the rest to Parse_Command_Options, which
 * accepts only that command's options. Both passes use getopt's process-wide variables (optind,
 * opterr, optarg, optopt), so each resets them before its loop and they cannot be interleaved.
 * Print_Help chooses its page from the request's command and family, which the parser therefore
 * fills for help requests too. Parsing, usage lines and help pages draw on Commands() and OPTIONS,
 * so they follow a change of those tables.
 */
#include "command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

#include "QDX5100_IO.h"
#include "board.h"
#include "errors.h"

namespace qdx::tool {
namespace {

const char PROGRAM[] = "qdx5100-io";

std::vector<std::string> Split(const std::string &path)
{
    std::istringstream words(path);
    std::vector<std::string> split;
    for (std::string word; words >> word;)
        split.push_back(word);
    return split;
}

// Joins at most `count` leading words with single spaces; a count beyond the end is cut to the
// size, and 0 gives "".
std::string Join(const std::vector<std::string> &words, size_t count)
{
    std::string joined;
    for (size_t i = 0; i < count && i < words.size(); ++i)
        joined += (i ? " " : "") + words[i];
    return joined;
}

// Compares whole words, so "gpi" is no prefix of "gpio". The size test must come first, as
// std::equal reads prefix.size() elements from `words`. An empty prefix matches everything, which
// Print_Command_List relies on to list all commands.
bool Starts_With(const std::vector<std::string> &words, const std::vector<std::string> &prefix)
{
    return prefix.size() <= words.size() && std::equal(prefix.begin(), prefix.end(), words.begin());
}

bool Asks_For_Help(const std::vector<std::string> &args)
{
    return std::any_of(args.begin(), args.end(), [](const std::string &a) { return a == "-h" || a == "--help"; });
}

// The result of the search is dereferenced directly, so each Option that a command lists must have
// a row in OPTIONS.
const Option_Spec &Spec_Of(Option option)
{
    return *std::find_if(OPTIONS.begin(), OPTIONS.end(), [&](const Option_Spec &s) { return s.option == option; });
}

bool Takes(const Command &command, Option option)
{
    return std::find(command.options.begin(), command.options.end(), option) != command.options.end();
}

// The command whose words begin `args`, the longest if several do.
const Command *Find_Command(const std::vector<std::string> &args)
{
    // Points into the table that Commands() keeps for the life of the program, so a Request may
    // hold it. Stays nullptr for empty `args` or when the words stop short of a full path, as with
    // "gpio dir".
    const Command *found = nullptr;
    size_t found_words = 0;
    for (const Command &command : Commands()) {
        const auto words = Split(command.path);
        if (Starts_With(args, words) && words.size() > found_words) {
            found = &command;
            found_words = words.size();
        }
    }
    return found;
}

// How many leading words of `args` name a family of commands, and the words
// that may follow them.
size_t Family_Words(const std::vector<std::string> &args, std::vector<std::string> &next)
{
    size_t longest = 0;
    for (const Command &command : Commands()) {
        const auto words = Split(command.path);
        size_t common = 0;
        while (common < words.size() && common < args.size() && words[common] == args[common])
            ++common;
        // A longer match makes the words collected so far useless. For "gpio dir", the first row
        // that shares both words raises `longest` to 2 and clears the list, which then gathers
        // "get" and "set".
        if (common > longest) {
            longest = common;
            next.clear();
        }
        // The search avoids doubles: for "gpio" alone, both "gpio dir get" and "gpio dir set"
        // offer "dir", which is listed once.
        if (common == longest && common > 0 && common < words.size() &&
            std::find(next.begin(), next.end(), words[common]) == next.end())
            next.push_back(words[common]);
    }
    return longest;
}

// An option's value that is itself an option of the command: getopt takes
// it as the value, but the user left the value out ("--command -h").
bool Looks_Like_Option(const Command &command, const std::string &value)
{
    if (value == "-h" || value == "--help")
        return true;
    for (Option option : command.options) {
        const Option_Spec &spec = Spec_Of(option);
        // A short option must match the whole value, but a long one only its beginning, so that
        // "--output=x" is caught as well as "--output". A value that merely contains an option
        // further on, such as "prog -h", passes.
        if (value == std::string("-") + spec.short_name || value.rfind(std::string("--") + spec.name, 0) == 0)
            return true;
    }
    return false;
}

// `help` tells whether -h or --help was given as an option, not as a value.
Invocation Parse_Command_Options(const Command &command, const std::vector<std::string> &rest, bool &help)
{
    std::vector<option> long_options = {{"help", no_argument, nullptr, 'h'}};
    // The leading colon makes getopt return ':' for a missing value instead of '?', so the two
    // mistakes can get different messages.
    std::string short_options = ":h";
    for (Option option : command.options) {
        const Option_Spec &spec = Spec_Of(option);
        // getopt returns the short letter for the long form too, so one comparison below serves
        // both. Within one command the letters must therefore differ, and 'h' is taken by help.
        long_options.push_back({spec.name, spec.argument ? required_argument : no_argument, nullptr, spec.short_name});
        short_options += spec.short_name;
        if (spec.argument)
            short_options += ':';
    }
    long_options.push_back({nullptr, 0, nullptr, 0});

    const std::string name = std::string(PROGRAM) + " " + command.path;
    // Stands in for argv[0], which getopt skips. The array borrows pointers from `name` and
    // `rest`, so both must outlive the loop; getopt reorders the pointers but leaves the
    // characters alone, which is why the const_casts are harmless.
    std::vector<char *> argv = {const_cast<char *>(name.c_str())};
    for (const std::string &arg : rest)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size()) - 1;

    Invocation invocation;
    invocation.command = command.path;
    opterr = 0;
    optind = 0; // start afresh: the global options were parsed before
    for (;;) {
        const int c = getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(), nullptr);
        if (c == -1)
            break;
        const std::string given = argv[optind - 1];
        // For an unknown short option optopt holds its letter, which matters in a cluster such as
        // "-jx", where the word alone would not show which letter is wrong. For an unknown long
        // option optopt is 0 and the whole word is quoted.
        if (c == '?')
            throw Usage_Error("'" + std::string(command.path) + "' has no option '" +
                              (optopt ? std::string("-") + static_cast<char>(optopt) : given) + "'");
        if (c == ':')
            throw Usage_Error("option '" + given + "' needs a value");
        // Parsing goes on after a help option, so a wrong option later on the line is still
        // refused.
        if (c == 'h') {
            help = true;
            continue;
        }
        for (Option option : command.options) {
            const Option_Spec &spec = Spec_Of(option);
            if (spec.short_name != c)
                continue;
            if (optarg && Looks_Like_Option(command, optarg))
                throw Usage_Error(std::string("option '--") + spec.name + "' needs a value, not the option '" +
                                  optarg + "'");
            // Catches "--output=" and an empty quoted word. In the options map "" stands for a
            // flag, so an option with a value must not be stored that way.
            if (optarg && *optarg == '\0')
                throw Usage_Error(std::string("option '--") + spec.name + "' needs a value, not an empty one");
            // Given twice, an option keeps its last value. The value is copied, since optarg only
            // points into `rest`.
            invocation.options[option] = optarg ? optarg : "";
        }
    }
    // getopt has moved the plain words behind the options by now, so "1 --json 2" leaves 1 and 2
    // here in their order. Words after "--" arrive here even if they start with a dash.
    for (int i = optind; i < argc; ++i)
        invocation.args.push_back(argv[i]);
    return invocation;
}

std::string Usage_Line(const Command &command)
{
    std::string usage = command.path;
    if (!command.options.empty())
        usage += " [OPTIONS]";
    if (*command.args)
        usage += std::string(" ") + command.args;
    return usage;
}

// Turns a summary from the command list into a sentence: "stop the watchdog" becomes "Stop the
// watchdog." The cast to unsigned char is needed because toupper is undefined for negative char
// values.
std::string Sentence(const char *summary)
{
    std::string sentence = summary;
    if (!sentence.empty())
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    return sentence + ".";
}

void Print_Option(std::FILE *out, char short_name, const std::string &name, const char *argument, const char *help)
{
    std::string left = std::string("-") + short_name + ", --" + name;
    if (argument)
        left += std::string("=") + argument;
    // The help text starts in column 29: 2 spaces, 26 for the option, 1 space. "-T,
    // --command-timeout=TIME" is exactly 26 long and stays on the line; "-s,
    // --source=internal|external" has 30 and pushes its help to the next line.
    if (left.size() > 26)
        std::fprintf(out, "  %s\n  %-26s %s\n", left.c_str(), "", help);
    else
        std::fprintf(out, "  %-26s %s\n", left.c_str(), help);
}

void Print_Command_List(std::FILE *out, const std::string &family)
{
    const auto prefix = Split(family);
    size_t width = 0;
    // Measured over all commands, not just the family's, so the summaries start in the same column
    // on every page. The 1 is for the space before the arguments.
    for (const Command &command : Commands())
        width = std::max(width, std::string(command.path).size() + 1 + std::string(command.args).size());
    for (const Command &command : Commands()) {
        if (!Starts_With(Split(command.path), prefix))
            continue;
        std::string left = command.path;
        if (*command.args)
            left += std::string(" ") + command.args;
        std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), left.c_str(), command.summary);
    }
}

} // namespace

// `path` must equal a path of the table to the letter; anything else is a mistake in the program,
// not of the user, and so no Usage_Error.
void Throw_Usage(const std::string &path)
{
    for (const Command &command : Commands()) {
        if (path == command.path)
            throw Usage_Error(std::string("usage: ") + PROGRAM + " " + Usage_Line(command));
    }
    throw std::logic_error("usage of an unknown command");
}

Request Parse_Command_Line(int argc, char **argv)
{
    static const option global_options[] = {{"help", no_argument, nullptr, 'h'},
                                            {"version", no_argument, nullptr, 'v'},
                                            {"json", no_argument, nullptr, 'j'},
                                            {"numeric", no_argument, nullptr, 'N'},
                                            {nullptr, 0, nullptr, 0}};
    Request request;
    opterr = 0;
    optind = 0;
    for (;;) {
        // The '+' stops getopt at the first word that is no option. Without it getopt would search
        // the whole line and refuse the command's own options, such as --timeout, as unknown.
        const int c = getopt_long(argc, argv, "+:hvjN", global_options, nullptr);
        if (c == -1)
            break;
        if (c == 'h')
            request.kind = Request::Help;
        else if (c == 'v')
            request.kind = Request::Version;
        else if (c == 'j')
            request.json = true;
        else if (c == 'N')
            request.numeric = true;
        else
            throw Usage_Error("unknown option '" + std::string(argv[optind - 1]) + "'; see '" + PROGRAM + " --help'");
    }
    // Words after --version are not looked at. If both -h and -v are given, the later one decides,
    // as each overwrites `kind`.
    if (request.kind == Request::Version)
        return request;

    std::vector<std::string> args(argv + optind, argv + argc);
    // "help gpo set" is "gpo set --help".
    const bool help_word = !args.empty() && args[0] == "help";
    if (help_word) {
        args.erase(args.begin());
        request.kind = Request::Help;
    }
    request.command = Find_Command(args);
    if (!request.command) {
        std::vector<std::string> next;
        const size_t family = Family_Words(args, next);
        // With the word "help", every following word must be known: 'help gpo foo' matches 1 word
        // of 2 and is refused. A bare 'help' has 0 of 0 and goes on to the general page.
        if (help_word && family < args.size())
            throw Usage_Error("no help on '" + Join(args, args.size()) + "': there is no such command; see '" +
                              PROGRAM + " help'");
        if (request.kind == Request::Help) {
            request.family = Join(args, family);
            return request;
        }
        if (family == 0) {
            if (args.empty())
                throw Usage_Error(std::string("no command given; see '") + PROGRAM + " --help'");
            throw Usage_Error("unknown command '" + args[0] + "'; see '" + PROGRAM + " --help'");
        }
        request.family = Join(args, family);
        // Here no command is known whose options could be parsed, so the words are searched
        // directly, which makes 'gpo --help' work. An unknown first word was refused above, with
        // or without --help.
        if (Asks_For_Help(args)) {
            request.kind = Request::Help;
            return request;
        }
        std::string choices;
        for (const std::string &word : next)
            choices += (choices.empty() ? "" : ", ") + word;
        throw Usage_Error("'" + request.family + "' needs one of: " + choices);
    }

    const Command &command = *request.command;
    // For 'help gpo set' and '--help gpo set' whatever follows the command is ignored, unlike 'gpo
    // set --help', whose options are parsed first.
    if (request.kind == Request::Help)
        return request;
    const std::vector<std::string> rest(args.begin() + static_cast<long>(Split(command.path).size()), args.end());
    bool help = false;
    request.invocation = Parse_Command_Options(command, rest, help);
    // Must come before the count of arguments, or 'gpo set --help' would be refused for lacking a
    // line number.
    if (help) {
        request.kind = Request::Help;
        return request;
    }
    // A -j in front of the command is stored as if --json had followed it, so the prepare function
    // has one place to look.
    if (request.json) {
        if (!Takes(command, Option::Json))
            throw Usage_Error("'" + std::string(command.path) + "' reads nothing to print; --json applies to reads");
        request.invocation.options[Option::Json] = "";
    }
    if (request.numeric) {
        if (!Takes(command, Option::Numeric))
            throw Usage_Error("'" + std::string(command.path) + "' has no numeric output; --numeric applies to reads");
        request.invocation.options[Option::Numeric] = "";
    }
    const int given = static_cast<int>(request.invocation.args.size());
    // 'power gps' gives 1 word where the table asks for 2 and ends in the usage line; 'gpi get'
    // needs at least one.
    if (command.arg_count == ONE_OR_MORE ? given == 0 : given != command.arg_count)
        Throw_Usage(command.path);
    return request;
}

void Print_Help(std::FILE *out, const Request &request)
{
    if (request.command) {
        const Command &command = *request.command;
        std::fprintf(out, "Usage: %s %s\n\n%s\n", PROGRAM, Usage_Line(command).c_str(), Sentence(command.summary).c_str());
        // Details may be nullptr in the table, when the summary says it all.
        if (command.details)
            std::fprintf(out, "%s\n", command.details);
        std::fprintf(out, "\nOptions:\n");
        Print_Option(out, 'h', "help", nullptr, "show this help");
        for (Option option : command.options) {
            const Option_Spec &spec = Spec_Of(option);
            Print_Option(out, spec.short_name, spec.name, spec.argument, spec.help);
        }
        return;
    }
    if (!request.family.empty()) {
        std::fprintf(out, "Usage: %s %s COMMAND [ARGS]...\n\nCommands:\n", PROGRAM, request.family.c_str());
        Print_Command_List(out, request.family);
        std::fprintf(out, "\nSee '%s %s COMMAND --help' for one command.\n", PROGRAM, request.family.c_str());
        return;
    }
    std::fprintf(out,
                 "Usage: %s [-j|-N] COMMAND [ARGS]...\n"
                 "       %s COMMAND --help\n"
                 "       %s help [COMMAND]\n"
                 "\n"
                 "Reads and switches the on-board I/O of the QDX5100 board.\n"
                 "\n"
                 "Commands:\n",
                 PROGRAM, PROGRAM, PROGRAM);
    Print_Command_List(out, "");
    std::fprintf(out, "\nOptions:\n");
    Print_Option(out, 'h', "help", nullptr, "show this help; after a command, its own help");
    Print_Option(out, 'v', "version", nullptr, "show the versions of the tool and of the library");
    Print_Option(out, 'j', "json", nullptr, "print a read as one JSON object");
    Print_Option(out, 'N', "numeric", nullptr, "print a read as numbers: 1 or 0 for two-state values");
    std::fprintf(out,
                 "\n"
                 "on/off may also be written 1/0, high/low, true/false, yes/no or enable/disable.\n"
                 "Times are written 16s, 5min or 1h. The gets and sets of numbered lines take\n"
                 "several lines in one call: 'gpi get 1 2 3', 'gpo set 1=high 2=low'.\n"
                 "\n"
                 "Exit status: 0 done, 1 the board cannot be reached or lost an access,\n"
                 "2 bad command line, 3 the output could not be written.\n"
                 "See qdx5100-io(1).\n");
}

void Print_Version(std::FILE *out)
{
    // Start at 0 so that the line below prints defined numbers even if the call leaves them unset.
    int major = 0;
    int minor = 0;
    Get_DLL_Version(&major, &minor);
    std::fprintf(out, "%s %s\nQDX5100_IO library %d.%d\n", PROGRAM, QDX_TOOL_VERSION, major, minor);
    const std::string driver = Driver_Description();
    if (!driver.empty())
        std::fprintf(out, "%s\n", driver.c_str());
}

} // namespace qdx::tool
