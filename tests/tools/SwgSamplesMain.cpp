// Writes the sample libraries: `swg-samples --game FILE` writes the least a
// game library holds (used where the asset builder is not part of the
// build); `swg-samples DIR` writes every sample into DIR (fuzz seeds).
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/Error.h"
#include "tests/support/SwgSamples.h"
#include "tools/swg/SwgWriter.h"

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "--game") == 0) {
            swg::SwgWriter::writeFile(testsupport::gameLibrary(), argv[2]);
            return 0;
        }
        if (argc == 2) {
            const std::string dir = argv[1];
            swg::SwgWriter::writeFile(testsupport::sampleLibrary(), dir + "/sample.swg");
            swg::SwgWriter::writeFile(testsupport::gameLibrary(), dir + "/game.swg");
            swg::SwgWriter::writeFile(swg::LibraryRecord{}, dir + "/empty.swg");
            return 0;
        }
    } catch (const runtime::Error& e) {
        std::fprintf(stderr, "swg-samples: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: swg-samples --game FILE | swg-samples DIR\n");
    return 2;
}
