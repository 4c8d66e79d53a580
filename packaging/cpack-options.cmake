# Read by cpack for each package it builds. The Debian package's install step
# adds Debian's own files (packaging/debian/install.cmake.in); other packages
# and cmake --install leave them out.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_CUSTOM_INSTALL_VARIABLES "ZARK_DEBIAN_PACKAGE=ON")
endif()
