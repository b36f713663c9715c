# The version every program prints (--version) and every package carries:
# project()'s VERSION, nowhere else; QUADREL_RELEASE_DATE is its date (the
# packages' change log and the AppStream release). Programs link
# quadrel_version and read QUADREL_VERSION (and QUADREL_RELEASE_DATE).
set(QUADREL_RELEASE_DATE 2026-12-13)
add_library(quadrel_version INTERFACE)
target_compile_definitions(quadrel_version INTERFACE QUADREL_VERSION="${PROJECT_VERSION}"
  QUADREL_RELEASE_DATE="${QUADREL_RELEASE_DATE}")

# Orvalink's application id: the name of its desktop entry, icon and
# AppStream metainfo, and what the running program tells the desktop.
set(ORVALINK_APP_ID org.quadrel.Orvalink)
