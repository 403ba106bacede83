# Every platform library the runtime builds on, found through pkg-config.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(nlohmann_json 3 REQUIRED)
find_package(GTest REQUIRED)
if(GULPO_BENCH)
    find_package(benchmark REQUIRED)
endif()
find_library(MP3LAME_LIBRARY mp3lame REQUIRED)

# What the runtime is built on; only the runtime (and its own tests) see them.
set(GULPO_PLATFORM_LIBS PkgConfig::SDL2 PkgConfig::EPOXY PkgConfig::EGL PkgConfig::CAIRO PkgConfig::PANGOCAIRO
    PkgConfig::FONTCONFIG PkgConfig::MPG123 PkgConfig::PNG PkgConfig::JPEG PkgConfig::ZLIB PkgConfig::LIBDEFLATE
    PkgConfig::PUGIXML PkgConfig::LIBZIP nlohmann_json::nlohmann_json)
