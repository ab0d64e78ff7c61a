# Run by CPack once the Windows zip is made (CPACK_POST_BUILD_SCRIPTS): beside it, the
# installer of the very files the zip holds, and the winget and Scoop manifests of both,
# each naming its file's download address and SHA-256.
#
# makensis rather than CPack's NSIS generator: the generator's template edits PATH in the
# installer's own strings, which cut it at 1,024 characters, so it would be replaced
# whole; a script of our own and one makensis call are simpler to follow and to test.
set(version ${CPACK_PACKAGE_VERSION})
set(publisher ${CPACK_PACKAGE_VENDOR})
set(files ${CPACK_TEMPORARY_DIRECTORY})
list(GET CPACK_PACKAGE_FILES 0 zip)
get_filename_component(zip_name ${zip} NAME)
get_filename_component(zip_top ${zip} NAME_WLE)
set(setup_name Gorvane-${version}-setup.exe)
set(setup ${CPACK_PACKAGE_DIRECTORY}/${setup_name})

# The size Apps & Features shows, in KiB.
file(GLOB_RECURSE installed ${files}/*)
set(bytes 0)
foreach(file ${installed})
  file(SIZE ${file} size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR size_kib "(${bytes} + 1023) / 1024")

execute_process(
  COMMAND ${CPACK_GORVANE_MAKENSIS} -INPUTCHARSET UTF8 -V2 -DVERSION=${version} "-DPUBLISHER=${publisher}"
          -DFILES=${files} -DICON=${CPACK_GORVANE_ICON} -DSIZE_KB=${size_kib} -DOUTFILE=${setup}
          ${CPACK_GORVANE_WINDOWS_DIR}/gorvane.nsi
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "makensis failed to make ${setup}")
endif()
message(STATUS "Installer: ${setup}")

# The manifests. The zip is hashed where CPack made it: it is copied beside the
# installer unchanged.
file(SHA256 ${zip} zip_sha256_lower)
file(SHA256 ${setup} setup_sha256)
string(TOUPPER ${zip_sha256_lower} zip_sha256)
string(TOUPPER ${setup_sha256} setup_sha256)
string(REPLACE "{version}" ${version} release_url ${CPACK_GORVANE_RELEASE_URL})
set(zip_url ${release_url}/${zip_name})
set(setup_url ${release_url}/${setup_name})
string(REGEX REPLACE "/releases/.*" "" homepage ${CPACK_GORVANE_RELEASE_URL})
# Scoop's autoupdate writes the next version where $version stands.
string(REPLACE "{version}" "$version" autoupdate_url ${CPACK_GORVANE_RELEASE_URL})
string(REPLACE ${version} "$version" autoupdate_zip_top ${zip_top})
set(autoupdate_zip_url ${autoupdate_url}/${autoupdate_zip_top}.zip)

set(manifests ${CPACK_PACKAGE_DIRECTORY}/manifests)
file(GLOB winget_templates ${CPACK_GORVANE_WINDOWS_DIR}/winget/*.yaml.in)
foreach(template ${winget_templates})
  get_filename_component(name ${template} NAME_WLE)
  configure_file(${template} ${manifests}/winget/${name} @ONLY)
endforeach()
configure_file(${CPACK_GORVANE_WINDOWS_DIR}/scoop/gorvane.json.in ${manifests}/scoop/gorvane.json @ONLY)
message(STATUS "Manifests: ${manifests}")
