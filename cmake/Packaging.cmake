# The Debian packages CPack makes (scripts/setup/package.sh, and the package test
# on the test build): one package per install component.
#   orvalink       the application, its desktop entry, icons, metainfo
#   tavo-lv2       the LV2 bundle, where LV2 hosts look without LV2_PATH
#   quadrel-tools  quadrelctl, quadrel-sim, quadrel-render, tavo-host
# Depends are read from the binaries (dpkg-shlibdeps); the version is
# project()'s.
set(QUADREL_MAINTAINER "Brightholt Quadrel Team <quadrel@brightholt.example>")
set(QUADREL_HOMEPAGE "https://www.brightholt.example/quadrel/")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quadrel)
set(CPACK_PACKAGE_VENDOR "Brightholt, Inc.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL orvalink lv2 tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUADREL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUADREL_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_ORVALINK_PACKAGE_NAME orvalink)
# Qt finds its X11 and Wayland platform plugins at run time: no binary
# names them.
set(CPACK_DEBIAN_ORVALINK_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_ORVALINK_PACKAGE_SUGGESTS "tavo-lv2, quadrel-tools")
set(CPACK_COMPONENT_ORVALINK_DESCRIPTION
"control application for Quadrel microphone pre-amplifiers
Orvalink finds the Quadrel four-channel microphone pre-amplifiers on the
local network and shows each unit as a panel of four channel strips and a
master section. Every change is written into the unit at once; meters,
clip and state are read from it ten times a second. It links channels
across units, saves and loads settings files, backs up and loads the
units' emulations, updates their firmware, serves the Tavo plug-in and
takes remote control over OSC.")

set(CPACK_DEBIAN_LV2_PACKAGE_NAME tavo-lv2)
# The plugins reach the units through a running Orvalink.
set(CPACK_DEBIAN_LV2_PACKAGE_RECOMMENDS orvalink)
set(CPACK_COMPONENT_LV2_DESCRIPTION
"Tavo LV2 plugins for Quadrel microphone pre-amplifiers
Tavo puts a Quadrel unit's channels into an audio workstation: one plugin
per unit channel, with the channel's gain, input, switches and emulation
model as automatable controls, its meter, and an editor that looks like the
unit's front panel. The plugins reach the units through Orvalink, which
must run on the same computer.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME quadrel-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS orvalink)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
"command-line tools for Quadrel microphone pre-amplifiers
quadrelctl finds Quadrel units, shows and edits their settings, watches
their meters, saves and loads settings files, and moves emulations and
firmware in and out of the units. quadrel-sim simulates any number of
units on the network, to try the software without hardware.
quadrel-render draws a unit's panel to a PNG file, and tavo-host drives
the Tavo plug-in module from the command line.")

include(CPack)
