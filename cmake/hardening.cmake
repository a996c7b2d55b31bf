# Hardening for the release build and the Debian package: the flags that
# Debian 12's dpkg-buildflags gives with DEB_BUILD_MAINT_OPTIONS=hardening=+all
# (position-independent executables are the compiler's default there).
# .ci/package checks that the two lists agree.
option(TERVALIS_HARDENING "Build with Debian's hardening flags" OFF)
if(TERVALIS_HARDENING)
  # -U first: some compilers define _FORTIFY_SOURCE themselves.
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                      -Wformat -Werror=format-security)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
