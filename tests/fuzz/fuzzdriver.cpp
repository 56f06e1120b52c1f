// Replays a seed corpus through one fuzz entry point, then a fixed number of deterministic
// mutations of it, so that the parsers' robustness is checked on every CI run without clang.
//
//   fuzz_<name> [--iterations N] [--seed S] <corpus folder or file>...
//
// A fault (sanitizer report, exception, abort, time-out) leaves the input that caused it in
// crash-<name>-<n>.bin in the working folder and its escaped text on stderr, so it can be
// replayed by passing that file alone.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#if defined(__unix__)
#include <csignal>
#include <unistd.h>
#endif

// With AddressSanitizer its report comes first and the input is saved from its death callback;
// its own handlers keep the fatal signals.
#if defined(__SANITIZE_ADDRESS__)
#define TARNVEL_HAVE_SANITIZER_CALLBACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNVEL_HAVE_SANITIZER_CALLBACK 1
#endif
#endif
#if defined(TARNVEL_HAVE_SANITIZER_CALLBACK)
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

#if defined(TARNVEL_HAVE_SANITIZER_CALLBACK)
// The undefined-behaviour checker may run apart from AddressSanitizer (g++ links two runtimes) and
// would leave by _exit, past every handler; aborting lets the input be saved. The environment's
// UBSAN_OPTIONS still add to or override these.
extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1:abort_on_error=1";
}
#endif

namespace {

namespace fs = std::filesystem;

// The input being run, for the fault handlers; they only read it.
const std::string* g_current = nullptr;
const char* g_name = "fuzz";
unsigned long g_iteration = 0;
bool g_dumped = false;
unsigned g_timeoutSeconds = 10;

void dumpCurrent(const char* why)
{
    if (g_dumped || !g_current)
        return;
    g_dumped = true;
    const std::string file
        = std::string("crash-") + g_name + "-" + std::to_string(g_iteration) + ".bin";
    if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(g_current->data(), 1, g_current->size(), out);
        std::fclose(out);
    }
    std::fprintf(stderr, "\n%s: %s on input %lu (%zu bytes), saved as %s:\n", g_name, why,
        g_iteration, g_current->size(), file.c_str());
    for (unsigned char c : g_current->substr(0, 4096)) {
        if (c >= 0x20 && c < 0x7f && c != '\\')
            std::fputc(c, stderr);
        else
            std::fprintf(stderr, "\\x%02x", c);
    }
    std::fputc('\n', stderr);
}

#if defined(TARNVEL_HAVE_SANITIZER_CALLBACK)
void onSanitizerDeath()
{
    dumpCurrent("sanitizer report");
}
#endif

#if defined(__unix__)
void onSignal(int signal)
{
    dumpCurrent(signal == SIGALRM ? "time-out" : "fatal signal");
    std::signal(signal, SIG_DFL);
    std::raise(signal == SIGALRM ? SIGABRT : signal);
}
#endif

// xorshift64*: the same sequence on every platform and standard library, unlike the
// distributions of <random>.
class Rng {
public:
    explicit Rng(std::uint64_t seed)
        : m_state(seed ? seed : 0x9E3779B97F4A7C15ull)
    {
    }
    std::uint64_t next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1Dull;
    }
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }

private:
    std::uint64_t m_state;
};

// Pieces that steer a JSON, INI, form or expression reader into its less travelled paths.
const std::string_view kTokens[] = {
    "{",
    "}",
    "[",
    "]",
    "\"",
    ",",
    ":",
    "null",
    "true",
    "false",
    "0",
    "-1",
    "1e309",
    "-0.0",
    "18446744073709551616",
    "9223372036854775807",
    "-9223372036854775808",
    "\"\"",
    "{}",
    "[]",
    "\\u0000",
    "\\ud800",
    "\\",
    "\xff",
    "\xe4\xb8\xad",
    "\r\n",
    "\n",
    "=",
    "[section]",
    ";",
    "&",
    "%",
    "%zz",
    "+",
    "'",
    "(",
    ")",
    "[[",
    "]]",
    "<",
    ">",
    "div",
    "mod",
    "not ",
    "A.\"",
    "IIF(",
    "SUM(",
    "Page#",
    "TotalPages#",
    "Line#",
    "/",
    "*",
    "1.5",
    "NaN",
    "==",
    "[[[[[[[[[[[[[[[[",
    "{\"a\":{\"a\":{\"a\":{\"a\":",
    "\"kind\":",
    "\"bands\":",
    "\"objects\":",
    "\"fields\":",
    "\"records\":",
    "\"total\":",
    "\"rows\":",
    "\t",
    " ",
    "\0",
    "\x80",
};

std::string mutate(const std::vector<std::string>& seeds, Rng& rng)
{
    std::string s = seeds[rng.below(seeds.size())];
    const std::size_t rounds = 1 + rng.below(4);
    for (std::size_t r = 0; r < rounds; ++r) {
        if (rng.below(64) == 0) { // now and then a deep nest, which recursive code cannot take
            struct Nest {
                std::string_view open, middle, close;
            };
            static const Nest kNests[]
                = { { "[", "", "]" }, { "{\"a\":", "1", "}" }, { "(", "1", ")" }, { "-", "1", "" },
                      { "not ", "1", "" }, { "IIF(1,", "1", ",2)" } };
            const Nest& nest = kNests[rng.below(std::size(kNests))];
            const std::size_t depth = 1 + rng.below(20000);
            std::string run;
            for (std::size_t n = 0; n < depth; ++n)
                run += nest.open;
            run += nest.middle;
            for (std::size_t n = 0; n < depth; ++n)
                run += nest.close;
            s.insert(rng.below(s.size() + 1), run);
            continue;
        }
        switch (rng.below(9)) {
        case 0: // flip a bit
            if (!s.empty())
                s[rng.below(s.size())] ^= static_cast<char>(1u << rng.below(8));
            break;
        case 1: // a random byte
            if (!s.empty())
                s[rng.below(s.size())] = static_cast<char>(rng.next() & 0xff);
            break;
        case 2: // truncate
            s.resize(rng.below(s.size() + 1));
            break;
        case 3: // insert a token
        case 4: {
            const std::string_view token = kTokens[rng.below(std::size(kTokens))];
            s.insert(rng.below(s.size() + 1), token.data(), token.size());
            break;
        }
        case 5: { // remove a range
            if (s.empty())
                break;
            const std::size_t at = rng.below(s.size());
            s.erase(at, 1 + rng.below(std::min<std::size_t>(s.size() - at, 64)));
            break;
        }
        case 6: { // duplicate a range
            if (s.empty() || s.size() > (1u << 20))
                break;
            const std::size_t at = rng.below(s.size());
            const std::string piece
                = s.substr(at, 1 + rng.below(std::min<std::size_t>(s.size() - at, 256)));
            s.insert(rng.below(s.size() + 1), piece);
            break;
        }
        case 7: { // splice in part of another seed
            const std::string& other = seeds[rng.below(seeds.size())];
            if (other.empty())
                break;
            const std::size_t at = rng.below(other.size());
            s.insert(rng.below(s.size() + 1), other.substr(at, 1 + rng.below(other.size() - at)));
            break;
        }
        default: { // overwrite a digit or a quote with another, where the structure pivots
            for (std::size_t tries = 0; tries < 8 && !s.empty(); ++tries) {
                const std::size_t at = rng.below(s.size());
                if ((s[at] >= '0' && s[at] <= '9') || s[at] == '"' || s[at] == ',') {
                    static const char kSwap[] = "0123456789\",-.e:{}[]";
                    s[at] = kSwap[rng.below(sizeof kSwap - 1)];
                    break;
                }
            }
            break;
        }
        }
    }
    return s;
}

bool readFile(const fs::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Runs one input; false when the entry point threw, which a parser must never do.
bool runOne(const std::string& input)
{
    g_current = &input;
#if defined(__unix__)
    alarm(g_timeoutSeconds);
#endif
    try {
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    } catch (const std::exception& e) {
        dumpCurrent((std::string("exception escaped: ") + e.what()).c_str());
        return false;
    } catch (...) {
        dumpCurrent("unknown exception escaped");
        return false;
    }
#if defined(__unix__)
    alarm(0);
#endif
    g_current = nullptr;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    g_name = argv[0];
    if (const char* slash = std::strrchr(g_name, '/'))
        g_name = slash + 1;
    unsigned long iterations = 0;
    std::uint64_t seed = 20261214;
    std::vector<fs::path> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--iterations" && i + 1 < argc)
            iterations = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--timeout" && i + 1 < argc)
            g_timeoutSeconds = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else
            paths.emplace_back(arg);
    }
    if (const char* env = std::getenv("TARNVEL_FUZZ_ITERATIONS"))
        iterations = std::strtoul(env, nullptr, 10);

#if defined(TARNVEL_HAVE_SANITIZER_CALLBACK)
    __sanitizer_set_death_callback(onSanitizerDeath);
#endif
#if defined(__unix__)
    std::signal(SIGALRM, onSignal);
    std::signal(SIGABRT, onSignal);
#if !defined(TARNVEL_HAVE_SANITIZER_CALLBACK)
    std::signal(SIGSEGV, onSignal);
    std::signal(SIGFPE, onSignal);
#endif
#endif

    std::vector<fs::path> files;
    for (const fs::path& path : paths) {
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            for (const auto& entry : fs::directory_iterator(path))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else {
            files.push_back(path);
        }
    }
    std::sort(files.begin(), files.end()); // a fixed order keeps the mutations reproducible
    std::vector<std::string> seeds;
    for (const fs::path& file : files) {
        std::string text;
        if (!readFile(file, text)) {
            std::fprintf(stderr, "%s: cannot read %s\n", g_name, file.string().c_str());
            return 2;
        }
        seeds.push_back(std::move(text));
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "%s: no seed inputs given\n", g_name);
        return 2;
    }

    for (const std::string& input : seeds) {
        if (!runOne(input))
            return 1;
        ++g_iteration;
    }
    Rng rng(seed);
    for (unsigned long i = 0; i < iterations; ++i, ++g_iteration) {
        const std::string input = mutate(seeds, rng);
        if (!runOne(input))
            return 1;
    }
    std::printf(
        "%s: %zu seed inputs and %lu mutations ran clean\n", g_name, seeds.size(), iterations);
    return 0;
}
