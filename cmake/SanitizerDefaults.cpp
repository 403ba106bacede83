// Built into every program of a sanitizer build (GULPO_SANITIZE).
//
// intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 records the
// dynamic TLS blocks of dlopen'ed libraries so that LeakSanitizer can scan
// them at exit. For a block that starts 16 bytes into a page it guesses an
// old glibc layout and reads the block's start and size from the 16 bytes
// before it; with glibc 2.36 those bytes are the allocator's own chunk
// header, so it records a range like 0x1120-0x1800002222 and LeakSanitizer
// dies scanning it ("Tracer caught signal 11"). Whether a block lands there
// depends only on the heap layout, so any change to what is allocated can
// move the crash from one test to another. Without the interception those
// blocks are not scanned; nothing the programs allocate lives only there.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
