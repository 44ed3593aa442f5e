/*
 * Shares a Qt Test program's cases out among several runs by rewriting its arguments before the
 * application is made. The program starts itself once more to list its cases, reads the list
 * through a pipe, and keeps every Nth line as arguments for Qt Test. Shards do not talk to each
 * other: their shares are complete and disjoint only because each run gets the same list in the
 * same order. A failure on the way ends the program with status 1.
 */
#include "TestShards.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kVariable = "SENTIVA_TEST_SHARD";

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n", kVariable, why.c_str());
    std::exit(1);
}

// The program's cases as Qt Test lists them ("Class function[ tag]" a line), read from a run of
// the program itself with -datatags.
std::vector<std::string> listedCases()
{
    // The listing run leaves the program at once, before the test object's temporary folders are
    // removed: they go into one of their own, removed here.
    std::string scratch = (std::filesystem::temp_directory_path() / "test-cases-XXXXXX").string();
    // mkdtemp() writes the final name over the X's in place, so `scratch` is the real path from
    // here on.
    if (!::mkdtemp(scratch.data()))
        fail("cannot make a temporary folder");
    // Listing is no test either: what the sudden exit leaves is no leak of the program's.
    std::vector<std::string> environment;
    // Options already set are kept and the new one goes last, where it wins: "ASAN_OPTIONS=a=1"
    // becomes "ASAN_OPTIONS=a=1:detect_leaks=0".
    std::string sanitizer = "ASAN_OPTIONS=";
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("ASAN_OPTIONS=", 0) == 0)
            sanitizer = variable + ':';
        else if (variable.rfind("TMPDIR=", 0) != 0)
            environment.push_back(variable);
    }
    environment.push_back(sanitizer + "detect_leaks=0");
    environment.push_back(std::string("TMPDIR=") + scratch);
    // These pointers reach into the strings of `environment`, which must not change until
    // execve(). All is built before fork(), so the child has only system calls left to make.
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char option[] = "-datatags";
    char* args[] = {program, option, nullptr};

    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        fail("cannot make a pipe");
    const pid_t child = ::fork();
    if (child < 0)
        fail("cannot start the program to list its cases");
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execve(program, args, envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    // Read to the end before waitpid(): a child with more output than the pipe holds would block
    // in its write, and both would wait for ever. The end comes only because the parent has closed
    // its own write end.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0)
            fail("cannot read the list of cases");
        output.append(buffer, size_t(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    // A failed execve() shows up here as exit status 127.
    const bool listed = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::error_code ignored;
    // Removed before the result is checked, so a failed listing leaves no folder behind.
    std::filesystem::remove_all(scratch, ignored);
    if (!listed)
        fail("the program did not list its cases");
    std::vector<std::string> lines;
    // Empty lines are dropped, and a last line without a newline is kept.
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        if (end > start)
            lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace

void TestShards::select(int& argc, char**& argv)
{
    const char* value = std::getenv(kVariable);
    if (!value || argc != 1)
        return;
    int shard = 0;
    int shards = 0;
    char rest = 0;
    // The %c catches trailing text: "2/3" converts two fields, "2/3x" three and is refused. K runs
    // from 1 to N.
    if (std::sscanf(value, "%d/%d%c", &shard, &shards, &rest) != 2 || shards < 1 || shard < 1 || shard > shards)
        fail(std::string("not K/N: ") + value);
    ::unsetenv(kVariable);

    // Each line names a function and, for a table, one row: "function" or "function:row" on the
    // command line.
    static std::vector<std::string> chosen;
    const std::vector<std::string> lines = listedCases();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t functionStart = line.find(' ');
        if (functionStart == std::string::npos)
            fail("cannot read the case " + line);
        // The rewriting below would turn such a line into "function:__global__ tag", which names
        // no row.
        if (line.find(" __global__ ") != std::string::npos)
            fail("a table of the whole program cannot be shared out: " + line);
        // Round robin over the list: for "2/3" the indices 1, 4, 7 and so on are kept.
        if (int(i % size_t(shards)) != shard - 1)
            continue;
        std::string selection = line.substr(functionStart + 1);
        // Only the first space becomes a colon, as a row's tag may hold spaces itself: "Class
        // function my row" gives "function:my row".
        const size_t tagStart = selection.find(' ');
        if (tagStart != std::string::npos)
            selection[tagStart] = ':';
        chosen.push_back(selection);
    }
    // Without this check the program would go on with no case named, and Qt Test would then run
    // them all.
    if (chosen.empty())
        fail("shard " + std::to_string(shard) + " of " + std::to_string(shards) + " holds no case: fewer shards, please");

    // Static, like `chosen`, because argv points here long after this function returns.
    static std::vector<char*> arguments;
    arguments.push_back(argv[0]);
    for (std::string& selection : chosen)
        arguments.push_back(selection.data());
    arguments.push_back(nullptr);
    // The closing null is not counted: three cases make five entries and an argc of 4.
    argc = int(arguments.size()) - 1;
    argv = arguments.data();
}
