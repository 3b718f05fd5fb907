# The hardening Debian builds its packages with (dpkg-buildflags with
# hardening=+all): fortified C library calls, a strong stack protector,
# stack clash and control-flow protection, relocations read-only and bound
# at start-up. Fortifying needs the optimiser, so the optimised builds get
# it; the sanitizer, fuzzing and web builds bring checks of their own.
if(EMSCRIPTEN OR STARFIELD_SANITIZE OR STARFIELD_FUZZ)
  return()
endif()
set(starfield_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
add_compile_definitions("$<${starfield_optimised}:_FORTIFY_SOURCE=2>")
add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection
                    -Wformat -Werror=format-security
                    # No compiler banner in every object (a .comment section
                    # that packages strip).
                    -fno-ident)
add_link_options(-Wl,-z,relro -Wl,-z,now)
