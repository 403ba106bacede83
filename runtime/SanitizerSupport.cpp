/*
 * In AddressSanitizer builds, walks the loaded shared objects to pin those whose path looks like a
 * graphics driver, and hands the leak checker its suppression list. In other builds pinning is an
 * empty function.
 */
#include "runtime/SanitizerSupport.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

// GCC says so with __SANITIZE_ADDRESS__, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define GULPO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GULPO_ADDRESS_SANITIZER 1
#endif
#endif

namespace runtime {

#if defined(GULPO_ADDRESS_SANITIZER)

namespace {

const char* const kDriverNames[] = {"mesa", "gallium", "dri", "glapi", "EGL", "GLES", "llvm", "LLVM"};

// Called by dl_iterate_phdr for each loaded object; a nonzero result would end the walk early, so
// both exits return 0.
int pin(struct dl_phdr_info* info, size_t, void*) {
    const char* path = info->dlpi_name;
    if (!path || !*path) return 0;
    for (const char* name : kDriverNames) {
        // A case-sensitive match anywhere in the path, directories included: "/usr/lib/dri/x.so"
        // matches through "dri".
        if (std::strstr(path, name)) {
            // RTLD_NODELETE on an already loaded object keeps it mapped for good.
            dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
        }
    }
    return 0;
}

}  // namespace

void SanitizerSupport::pinGraphicsDrivers() { dl_iterate_phdr(pin, nullptr); }

// The leak checker finds this function by its unmangled name, hence extern "C".
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa.so\n"
           "leak:libgallium\n"
           "leak:_dri.so\n"
           "leak:libglapi.so\n"
           "leak:libLLVM\n"
           "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n";
}

#else

void SanitizerSupport::pinGraphicsDrivers() {}

#endif

}  // namespace runtime
