# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# What makes an executable a Windows desktop program of ours.

# A GUI-subsystem program (no console window) with our icon, in one file:
# the C and C++ runtimes, Qt and the Qt plugins it needs all go inside.
function(varnok_windows_program target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  varnok_windows_icon(${target})
  target_link_options(${target} PRIVATE -static)
  # The window needs the windows platform and its native style; PNG decoding
  # is built into QtGui, so no image format plugin is wanted.
  qt_import_plugins(${target}
    INCLUDE Qt6::QWindowsIntegrationPlugin Qt6::QWindowsVistaStylePlugin
    EXCLUDE_BY_TYPE imageformats)
endfunction()
