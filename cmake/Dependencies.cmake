# Every library comes from Debian; scripts/packages.txt names the packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(QRencode REQUIRED IMPORTED_TARGET libqrencode)

find_package(Boost 1.81 REQUIRED)
pkg_check_modules(Quic REQUIRED IMPORTED_TARGET libngtcp2 libngtcp2_crypto_gnutls gnutls)
pkg_check_modules(Upnp REQUIRED IMPORTED_TARGET miniupnpc)
find_library(NatPmp natpmp REQUIRED)

pkg_check_modules(Avahi REQUIRED IMPORTED_TARGET avahi-client)
pkg_check_modules(Secret REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)

pkg_check_modules(Video REQUIRED IMPORTED_TARGET x264 libavcodec libavutil libswscale)

pkg_check_modules(Sound REQUIRED IMPORTED_TARGET opus libpulse)

pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-damage xcb-randr xcb-screensaver xcb-shm xcb-xfixes xcb-xkb
                                               xcb-xtest xkbcommon xkbcommon-x11)

find_package(Qt6 6.4 REQUIRED COMPONENTS Core DBus Gui Network Svg Test Widgets)
add_compile_definitions(QT_NO_KEYWORDS)

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
