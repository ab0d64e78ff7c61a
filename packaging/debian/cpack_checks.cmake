# Read by CPack before each package. Without dpkg-shlibdeps CPack would quietly make a
# Debian package that declares no dependencies.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(GORVANE_SHLIBDEPS dpkg-shlibdeps)
  if(NOT GORVANE_SHLIBDEPS)
    message(FATAL_ERROR "Making the Debian package needs dpkg-shlibdeps (Debian package dpkg-dev)")
  endif()
endif()
