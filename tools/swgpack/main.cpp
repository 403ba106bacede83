// swgpack: builds the asset library file from the sources under assets/.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "LibraryBuilder.h"
#include "tools/swg/SwgWriter.h"

namespace fs = std::filesystem;

namespace {

// Turns the command line into BuildOptions, has LibraryBuilder make the whole library as one
// in-memory record, then passes that record to SwgWriter to be stored. Nothing is built until
// every argument has been parsed and both required paths are present. The exit status is 0 for
// success or help, 1 for an exception during the build or write, and 2 for a bad command line.
const char* kUsage =
    "usage: swgpack --assets DIR --out FILE [options]\n"
    "Builds the asset library FILE from the sources in DIR (pages.json and its SVGs,\n"
    "fonts, animations, particle effects, sounds, strings).\n"
    "\n"
    "  --assets DIR    the assets folder\n"
    "  --out FILE      the library to write (written whole or not at all)\n"
    "  --jobs N        threads for rasterising and encoding (default: all cores)\n"
    "  --work DIR      scratch folder for sound synthesis (default: FILE.work)\n"
    "  --sounds DIR    also write every stored sound to DIR (<name>.mp3 or .wav)\n"
    "  --no-sounds     leave the sound section empty (quick builds)\n"
    "  --quiet         no progress lines\n"
    "  --help          this text\n";

int usage(int code) {
    std::fputs(kUsage, code == 0 ? stdout : stderr);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    swgpack::BuildOptions options;
    // hardware_concurrency() may return 0 when the core count is unknown, so at least one job is
    // kept.
    options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string out;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures i by reference: taking a value also advances the loop, so "--out x" uses up
        // both arguments and x is not then parsed as an option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "swgpack: %s needs a value\n", a.c_str());
                std::exit(usage(2));
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") return usage(0);
        else if (a == "--assets") options.assets = value();
        else if (a == "--out") out = value();
        else if (a == "--work") options.workDir = value();
        else if (a == "--sounds") options.soundDir = value();
        else if (a == "--no-sounds") options.sounds = false;
        else if (a == "--quiet") quiet = true;
        else if (a == "--jobs") {
            const std::string n = value();
            // atoi gives 0 for text with no leading number, so "abc" fails the check below just as
            // "0" and "-2" do, while "4x" passes as 4.
            options.jobs = std::atoi(n.c_str());
            if (options.jobs < 1) {
                std::fprintf(stderr, "swgpack: --jobs needs a count of 1 or more, not \"%s\"\n", n.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "swgpack: unknown option %s\n", a.c_str());
            return usage(2);
        }
    }
    if (options.assets.empty() || out.empty()) return usage(2);
    // Filled in after the loop so that --out and --work may come in either order; "a.swg" gives
    // "a.swg.work".
    if (options.workDir.empty()) options.workDir = out + ".work";

    try {
        const swgpack::LibraryBuilder::Progress progress = [&](const std::string& line) {
            if (!quiet) std::printf("swgpack: %s\n", line.c_str());
            // Flushed per line so progress shows at once even when stdout is a pipe or file.
            std::fflush(stdout);
        };
        const swg::LibraryRecord library = swgpack::LibraryBuilder::build(options, progress);
        fs::remove_all(options.workDir);
        swg::SwgWriter::writeFile(library, out);
        if (!quiet) std::printf("swgpack: wrote %s (%ju bytes)\n", out.c_str(), std::uintmax_t(fs::file_size(out)));
    } catch (const std::exception& e) {
        // The error_code overload keeps a failed cleanup from throwing out of this handler, so the
        // original error is still printed.
        std::error_code ignored;
        fs::remove_all(options.workDir, ignored);
        std::fprintf(stderr, "swgpack: %s\n", e.what());
        return 1;
    }
    return 0;
}
