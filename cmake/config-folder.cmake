# Where an installed brax started by its bare name looks for BRAX.CFG when
# none lies beside the executable: <sysconfdir>/brax, as GNUInstallDirs
# places the sysconfdir for CMAKE_INSTALL_PREFIX.
#
# Inside the prefix (/usr/local/etc/brax, or P/etc/brax) the folder is kept
# relative to the executable's (../etc/brax), so `cmake --install --prefix P`
# of the same build finds P/etc/brax. Outside it (the prefix /usr gives
# /etc/brax, the package's) it is absolute.
#
# Sets BRAX_CONFIG_DIR (absolute, for the install rules), BRAX_CONFIG_INSTALL_DIR
# (the install destination: relative to the prefix, or absolute) and
# BRAX_SYSTEM_CONFIG_DIR (what the program is built with).
include(GNUInstallDirs)

set(BRAX_CONFIG_DIR "${CMAKE_INSTALL_FULL_SYSCONFDIR}/brax")
cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX "${BRAX_CONFIG_DIR}" NORMALIZE brax_config_in_prefix)
if(brax_config_in_prefix)
  set(BRAX_CONFIG_INSTALL_DIR "${CMAKE_INSTALL_SYSCONFDIR}/brax")
  file(RELATIVE_PATH BRAX_SYSTEM_CONFIG_DIR "${CMAKE_INSTALL_FULL_BINDIR}" "${BRAX_CONFIG_DIR}")
else()
  set(BRAX_CONFIG_INSTALL_DIR "${BRAX_CONFIG_DIR}")
  set(BRAX_SYSTEM_CONFIG_DIR "${BRAX_CONFIG_DIR}")
endif()
