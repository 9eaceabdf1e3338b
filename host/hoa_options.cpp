// The framework's command-line options (see hoa_options.h).
#include "hoa_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bss1.h"
#include "hoa_internal.h"

namespace hoa {

namespace {

// A status distinct from the 1 that zelmain returns when no worker starts, so a bad command line
// can be told apart.
constexpr int kBadCommandLineStatus = 2;

}  // namespace

const char* ProgramName(int argc, char** argv) {
    // Falls back to a fixed name when argv[0] is missing or empty; only '/' counts as a directory
    // separator.
    if (argc < 1 || !argv || !argv[0] || !*argv[0]) return "kx3agent";
    const char* slash = std::strrchr(argv[0], '/');
    return slash ? slash + 1 : argv[0];
}

bool ParseOptions(int argc, char** argv, const char* httpListen, Options* options, std::string* error) {
    // Parsed into a local and copied out only on success, so *options is left untouched when false
    // is returned.
    Options parsed;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i] ? argv[i] : "";
        // An empty argument is what the Windows service thread passes.
        if (*argument == '\0') continue;
#ifdef _WIN32
        // The Windows entry selects console mode with a first word "test...",
        // and passes it on.
        if (i == 1 && std::strncmp(argument, "test", 4) == 0) continue;
#endif
        if (std::strcmp(argument, "--no-console") == 0) {
            parsed.noConsole = true;
            continue;
        }
        *error = "unknown option \"" + std::string(argument) + "\" (zelmain knows --no-console)";
        return false;
    }
    // Checked after the loop, so the position of --no-console among the arguments does not matter.
    if (parsed.noConsole && (!httpListen || !*httpListen)) {
        *error = "--no-console needs KX3_HTTP_LISTEN: without a console the agent is reached only over HTTP";
        return false;
    }
    *options = parsed;
    return true;
}

Options TakeOptionsOrExit(int argc, char** argv) {
    static RAS1_EPB epb(internal::kTraceUnit, "TakeOptionsOrExit");
    Options options;
    std::string error;
    // Output goes to standard error before the trace, so the reason is shown even when tracing is
    // off.
    if (ParseOptions(argc, argv, BSS1_GetEnv("KX3_HTTP_LISTEN", nullptr), &options, &error)) return options;
    std::fprintf(stderr, "%s: %s\n", ProgramName(argc, argv), error.c_str());
    std::fflush(stderr);
    if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR)
        RAS1_Printf(epb, __LINE__, "Error: %s. Ending process with status %d.\n", error.c_str(), kBadCommandLineStatus);
    std::exit(kBadCommandLineStatus);
}

}  // namespace hoa
