#pragma once
// Tests and benchmarks start each case with an empty resource manager; the
// product never forgets its libraries, so this lives with the tests.

namespace qob {

class ResManagerReset {
public:
    // Forgets every library, location, decoder, future and the loader.
    static void reset();
};

}  // namespace qob
