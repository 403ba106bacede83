#pragma once
// Help for AddressSanitizer builds: platform libraries (the GL driver,
// fontconfig, Pango, GLib) keep process-lifetime caches that the leak
// checker would report. Their names are suppressed, and the GL driver is
// kept loaded until exit so that its allocations can be attributed to it.
// Does nothing in normal builds.

namespace runtime {

class SanitizerSupport {
public:
    // Call once a GL context exists (the driver has been loaded by then).
    static void pinGraphicsDrivers();
};

}  // namespace runtime
